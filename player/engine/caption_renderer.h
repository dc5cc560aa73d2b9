// player/engine/caption_renderer.h
//
// The caption renderer draws a slide's caption into a rectangle of a device context: in the
// style's font and colour, at the top, centre or bottom, aligned left, centre or right, on a
// background colour, transparently, or on a translucent box blended over the picture. It also
// measures a caption so that a view can reserve room for it. The image view owns one; the
// show player gives it the show's style. Used on the frame's thread.
//
// The translucency of every box is one process-wide value (the player setting
// "RealCaptionsTransparency"; its low byte is the constant alpha).
#pragma once

#include "player/engine/show_settings.h"

#include "platform/ole/guid.h"
#include "platform/ole/unknown.h"
#include "platform/win32/gdi/gdi.h"

extern const IID IID_ICaptionRenderer; // {07E2C5D3-A6E1-44F8-AD81-F30EB0BF9AD7}

struct ICaptionRenderer : IUnknown {
    // Copies the style; null restores the defaults. The font is made again on the next Draw.
    STDMETHOD_(void, SetStyle)(const CaptionStyle* style) PURE;
    STDMETHOD_(void, GetStyle)(CaptionStyle* style) PURE;
    // Draws text into rect, or with measure only measures it: measure becomes rect with the
    // bottom where the wrapped text ends. A null text does nothing.
    STDMETHOD_(void, Draw)(HDC hdc, const RECT* rect, RECT* measure, LPCSTR text) PURE;

protected:
    virtual ~ICaptionRenderer() = default;
};

HRESULT CreateCaptionRenderer(ICaptionRenderer** renderer);

// Opacity at or above this draws no translucent box.
inline constexpr DWORD kOpaqueCaption = 255;
DWORD GetCaptionsTransparency(); // 96 until set
void SetCaptionsTransparency(DWORD value);
