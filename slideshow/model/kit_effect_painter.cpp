// slideshow/model/kit_effect_painter.cpp
//
// The kit's transitions behind the effect painter interface (kit_effect_painter.h).
#include "slideshow/model/kit_effect_painter.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/win32/kernel/kernel.h"

namespace {

int AskStatus(void* data)
{
    const EffectStatus& status = *static_cast<const EffectStatus*>(data);
    // An empty status means nobody can stop the effect, so painting goes on; calling it would
    // throw.
    return status ? status() : 1;
}

} // namespace

int CKitEffectPainter::PaintKitPass(const KitEffectPass& pass, const EffectStatus& status)
{
    // The pass number is not handed on: each call paints once, and the caller does the repeating.
    const KitEffectOptions options { static_cast<int>(pass.code), pass.grain, pass.delay,
        pass.wandWidth, pass.wandColor };
    const int rc = KitPaintEffect(
        m_dc, m_picture, &pass.dest, &options, AskStatus, const_cast<EffectStatus*>(&status));
    // Other results pass through unchanged, and PaintKit stops at any result but 1.
    return rc == KIT_SUCCESS ? 1 : rc;
}

void CKitEffectPainter::Wait(DWORD milliseconds)
{
    Sleep(milliseconds);
}
