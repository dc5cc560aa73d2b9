// changer/internal/options.h
//
// The engine's options (SKdxChangerOptions held with owned texts) and their stream form:
// version 0, the seven numbers (the origin as x then y), the wallpaper text (length 0 when
// missing) and the pattern text (a missing pattern written as an empty one).
#pragma once

#include "changer/changer.h"

#include <optional>
#include <string>

namespace corvace {

struct ChangerOptions {
    ULONG dwOptions = 0;
    ULONG dwCaptions = 0;
    ULONG clrCaptions = 0xFFFFFFFFu;
    ULONG dwTile = 0;
    ULONG dwStyle = 0;
    POINT ptOrigin { 0, 0 };
    std::optional<std::u16string> wallpaper;
    std::optional<std::u16string> pattern;

    bool operator==(const ChangerOptions& o) const
    {
        return dwOptions == o.dwOptions && dwCaptions == o.dwCaptions
            && clrCaptions == o.clrCaptions && dwTile == o.dwTile && dwStyle == o.dwStyle
            && ptOrigin.x == o.ptOrigin.x && ptOrigin.y == o.ptOrigin.y && wallpaper == o.wallpaper
            && pattern == o.pattern;
    }
};

ChangerOptions OptionsFromRecord(const SKdxChangerOptions& record);
// New BSTRs the caller frees; E_OUTOFMEMORY (and nothing allocated) when they can't be made.
HRESULT OptionsToRecord(const ChangerOptions& options, SKdxChangerOptions& record);

HRESULT WriteOptionsStream(IStream* stream, const ChangerOptions& options);
// S_OK with the options read; on a cut or damaged stream the error, and options untouched.
HRESULT ReadOptionsStream(IStream* stream, ChangerOptions& options);

} // namespace corvace
