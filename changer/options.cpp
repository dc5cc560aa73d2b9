// changer/options.cpp
//
// The options record and its stream form.
#include "changer/internal/options.h"

#include "changer/internal/stream_io.h"

namespace corvace {

ChangerOptions OptionsFromRecord(const SKdxChangerOptions& record)
{
    ChangerOptions options;
    options.dwOptions = record.dwOptions;
    options.dwCaptions = record.dwCaptions;
    options.clrCaptions = record.clrCaptions;
    options.dwTile = record.dwTile;
    options.dwStyle = record.dwStyle;
    options.ptOrigin = record.ptOrigin;
    options.wallpaper = TextFromBstr(record.bstrWallpaper);
    options.pattern = TextFromBstr(record.bstrPattern);
    return options;
}

HRESULT OptionsToRecord(const ChangerOptions& options, SKdxChangerOptions& record)
{
    BSTR wallpaper = BstrFromText(options.wallpaper);
    BSTR pattern = BstrFromText(options.pattern);
    if ((options.wallpaper && !wallpaper) || (options.pattern && !pattern)) {
        SysFreeString(wallpaper);
        SysFreeString(pattern);
        return E_OUTOFMEMORY;
    }
    record.dwOptions = options.dwOptions;
    record.dwCaptions = options.dwCaptions;
    record.clrCaptions = options.clrCaptions;
    record.dwTile = options.dwTile;
    record.dwStyle = options.dwStyle;
    record.ptOrigin = options.ptOrigin;
    record.bstrWallpaper = wallpaper;
    record.bstrPattern = pattern;
    return S_OK;
}

HRESULT WriteOptionsStream(IStream* stream, const ChangerOptions& options)
{
    HRESULT hr = WriteDword(stream, 0);
    const ULONG numbers[] = { options.dwOptions, options.dwCaptions, options.clrCaptions,
        options.dwTile, options.dwStyle, static_cast<ULONG>(options.ptOrigin.x),
        static_cast<ULONG>(options.ptOrigin.y) };
    for (ULONG n : numbers)
        if (SUCCEEDED(hr))
            hr = WriteDword(stream, n);
    if (SUCCEEDED(hr))
        hr = WriteText(stream, options.wallpaper);
    if (SUCCEEDED(hr))
        hr = WriteText(stream, options.pattern, true);
    return hr;
}

HRESULT ReadOptionsStream(IStream* stream, ChangerOptions& options)
{
    ChangerOptions read;
    ULONG version = 0;
    ULONG x = 0;
    ULONG y = 0;
    ULONG* numbers[] = { &version, &read.dwOptions, &read.dwCaptions, &read.clrCaptions,
        &read.dwTile, &read.dwStyle, &x, &y };
    HRESULT hr = S_OK;
    for (ULONG* n : numbers)
        if (SUCCEEDED(hr))
            hr = ReadDword(stream, *n);
    if (SUCCEEDED(hr))
        hr = ReadText(stream, read.wallpaper);
    if (SUCCEEDED(hr))
        hr = ReadText(stream, read.pattern);
    if (FAILED(hr))
        return hr;
    read.ptOrigin = POINT { static_cast<LONG>(x), static_cast<LONG>(y) };
    options = std::move(read);
    return S_OK;
}

} // namespace corvace
