// imageedit/caption_painter.h
//
// CCaptionPainter: draws one caption text over a picture with the caption options of the
// application (core/options.h): its box in percent of the picture area, font, text colour,
// alignment, and a background band that is blended translucently where blending works and
// drawn as an opaque text background where it does not. Kind 1 takes the image view's
// options, kind 2 the slideshow's, kind 3 the slideshow's colours in a small font over the
// whole area from the top left.
//
// A small counted object (CCounted) without interfaces: the last Release deletes it.
#pragma once

#include "platform/ole/unknown.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/counted.h"

class CCaptionPainter : public CCounted<CCaptionPainter> {
public:
    CCaptionPainter();
    CCaptionPainter(const CCaptionPainter&) = delete;
    CCaptionPainter& operator=(const CCaptionPainter&) = delete;

    // There is nothing to ask for: always E_NOTIMPL.
    virtual HRESULT QueryInterface(REFIID iid, void** object);
    // Stores 1, 2 or 3 and ignores any other value; returns the argument.
    virtual int SetKind(int kind);
    // Draws text into the caption box of area; textRect (may be null) receives the rectangle
    // the text was placed in. E_INVALIDARG for a null area or text, else S_OK.
    virtual HRESULT Draw(HDC dc, const RECT* area, RECT* textRect, const char* text);

    int Kind() const { return m_kind; }

protected:
    friend class CCounted<CCaptionPainter>;
    virtual ~CCaptionPainter() = default;

private:
    int m_kind = 1;
};

// A new painter of kind 1 with one reference for the caller. E_INVALIDARG for a null out,
// E_OUTOFMEMORY, else S_OK.
HRESULT CreateCaptionPainter(CCaptionPainter** out);

// TRUE once blending has failed (or the system is too old for it) in this process; captions
// are then drawn on an opaque background. The reset is for tests.
BOOL IsCaptionBlendingUnavailable();
void ResetCaptionBlending();
