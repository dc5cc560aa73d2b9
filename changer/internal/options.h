// changer/internal/options.h
//
// The engine's options (SKdxChangerOptions held with owned texts) and their stream form:
// version 1, the seven numbers (the origin as x then y), the wallpaper text (length 0 when
// missing), the pattern text (a missing pattern written as an empty one), then the desktop's
// own tile and style. A version 0 stream ends after the pattern: its tile and style stand for
// both placements, as they did when one pair served for both.
#pragma once

#include "changer/changer.h"

#include <optional>
#include <string>

namespace corvace {

struct ChangerOptions {
    ULONG dwOptions = 0;
    ULONG dwCaptions = 0;
    ULONG clrCaptions = 0xFFFFFFFFu;
    // How the changer shows its pictures: the person's choice (Center, Tile, Stretch).
    ULONG dwTile = 0;
    ULONG dwStyle = 0;
    POINT ptOrigin { 0, 0 };
    // The user's own desktop placement, captured with the wallpaper and pattern below and
    // given back with them. Kept apart from dwTile and dwStyle: a capture that wrote over the
    // person's choice showed every later picture as the desktop had placed its own.
    ULONG desktopTile = 0;
    ULONG desktopStyle = 0;
    std::optional<std::u16string> wallpaper;
    std::optional<std::u16string> pattern;

    bool operator==(const ChangerOptions& o) const
    {
        return dwOptions == o.dwOptions && dwCaptions == o.dwCaptions
            && clrCaptions == o.clrCaptions && dwTile == o.dwTile && dwStyle == o.dwStyle
            && desktopTile == o.desktopTile && desktopStyle == o.desktopStyle
            && ptOrigin.x == o.ptOrigin.x && ptOrigin.y == o.ptOrigin.y && wallpaper == o.wallpaper
            && pattern == o.pattern;
    }
};

// The record carries no desktop placement: it is the engine's own, taken from keep.
ChangerOptions OptionsFromRecord(const SKdxChangerOptions& record, const ChangerOptions& keep = {});
// New BSTRs the caller frees; E_OUTOFMEMORY (and nothing allocated) when they can't be made.
HRESULT OptionsToRecord(const ChangerOptions& options, SKdxChangerOptions& record);

HRESULT WriteOptionsStream(IStream* stream, const ChangerOptions& options);
// S_OK with the options read; on a cut or damaged stream the error, and options untouched.
HRESULT ReadOptionsStream(IStream* stream, ChangerOptions& options);

} // namespace corvace
