// slideshow/model/kit_effect_painter.h
//
// CKitEffectPainter: the effect painter of a slide over a device context, painting the new
// picture through the imaging kit's transitions (KitPaintEffect). The kit paints the effects
// of the catalogue in steps and any other code at once; plug-in transforms
// are not the kit's, so a transform cannot be prepared here and the caller paints the slide
// plainly.
#pragma once

#include "slideshow/model/effect_paint.h"

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"

class CKitEffectPainter : public IEffectPainter {
public:
    // Paints picture (not owned) into dc; both must outlive the painter.
    CKitEffectPainter(HDC dc, const KitBitmap* picture)
        : m_dc(dc)
        , m_picture(picture)
    {
    }

    // 1 when every step was painted, else the kit's result (KIT_ERROR_USER_ABORT when the
    // status stopped it).
    int PaintKitPass(const KitEffectPass& pass, const EffectStatus& status) override;
    BOOL PrepareTransform(const EffectKey&, DWORD, IStream*) override { return FALSE; }
    BOOL DrawTransformStep(DWORD, const RECT&) override { return FALSE; }
    void ReleaseTransform() override { }
    void Wait(DWORD milliseconds) override;

private:
    HDC m_dc;
    const KitBitmap* m_picture;
};
