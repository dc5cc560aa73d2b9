// batch/resize_params_form.cpp
//
// ResizeParams through an archive, field by field at 32 bits.
#include "batch/resize_params_form.h"

// Moves a ResizeParams through an archive in one fixed field order. The storing and the loading
// branch must list the same fields in the same sequence, so a change to one needs the same change
// in the other.
void SerializeResizeParams(CArchive& ar, ResizeParams& p)
{
    if (ar.IsStoring()) {
        ar << DWORD(0x10009) << p.highQuality << p.width << p.height << p.fitSide << p.keepAspect
           << p.allowGrow << p.padToSize << DWORD(p.fillColor) << p.borderKind << p.lightCorner
           << p.borderSize << p.litVertical << p.shadowVertical << p.shadowHorizontal;
        return;
    }
    DWORD version = 0;
    // The colour is stored as a DWORD, so it is read into one and converted after the load.
    DWORD fill = 0;
    ar >> version >> p.highQuality >> p.width >> p.height >> p.fitSide >> p.keepAspect
        >> p.allowGrow >> p.padToSize >> fill >> p.borderKind >> p.lightCorner >> p.borderSize
        >> p.litVertical >> p.shadowVertical >> p.shadowHorizontal;
    p.fillColor = fill;
}

void ClearRotateFlipOptions(RotateFlipOptions& options)
{
    options.rotation = 0;
    options.flip = FALSE;
    options.mirror = FALSE;
}
