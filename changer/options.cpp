// changer/options.cpp
//
// The options record and its stream form.
#include "changer/internal/options.h"

#include "changer/internal/stream_io.h"

namespace corvace {

namespace {

// The stream's version: 1 added the desktop's own placement after the pattern.
constexpr ULONG kOptionsVersion = 1;

} // namespace

// The result owns its texts, so the record's BSTRs stay the caller's to free. A caller that
// replaces live options passes them as keep; with the default, both desktop values come out as 0.
ChangerOptions OptionsFromRecord(const SKdxChangerOptions& record, const ChangerOptions& keep)
{
    ChangerOptions options;
    options.desktopTile = keep.desktopTile;
    options.desktopStyle = keep.desktopStyle;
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

// Both BSTRs are made before the record is touched, so a failure leaves it as it was. BSTRs
// already in the record are overwritten without being freed, so it must not own any on entry.
HRESULT OptionsToRecord(const ChangerOptions& options, SKdxChangerOptions& record)
{
    BSTR wallpaper = BstrFromText(options.wallpaper);
    BSTR pattern = BstrFromText(options.pattern);
    // Null counts as a failure only where there was a text to convert. SysFreeString accepts null,
    // so both can be freed without asking which one was made.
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
    HRESULT hr = WriteDword(stream, kOptionsVersion);
    // The order must match the list in ReadOptionsStream. The signed origin travels as its bit
    // pattern: -1 is written as 0xFFFFFFFF and cast back to -1 on reading.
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
    if (SUCCEEDED(hr))
        hr = WriteDword(stream, options.desktopTile);
    if (SUCCEEDED(hr))
        hr = WriteDword(stream, options.desktopStyle);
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
    // Set before the version is looked at: a version 0 stream with tile 1 and style 2 keeps 1 and
    // 2 for the desktop as well, while from version 1 on the two reads below replace them.
    read.desktopTile = read.dwTile;
    read.desktopStyle = read.dwStyle;
    if (SUCCEEDED(hr) && version >= 1)
        hr = ReadDword(stream, read.desktopTile);
    if (SUCCEEDED(hr) && version >= 1)
        hr = ReadDword(stream, read.desktopStyle);
    if (FAILED(hr))
        return hr;
    read.ptOrigin = POINT { static_cast<LONG>(x), static_cast<LONG>(y) };
    options = std::move(read);
    return S_OK;
}

} // namespace corvace
