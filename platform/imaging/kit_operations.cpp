// platform/imaging/kit_operations.cpp
//
// The operation table. Each row's runner only forwards validated values to the kit function
// that does the work; ranges here are the ones those functions accept.
#include "platform/imaging/kit_operations.h"

#include "platform/imaging/internal/kit_internal.h"

#include <cstring>

namespace {

using glimmora::kit::kMaxSide;

int RunFlip(KitBitmap* b, const long*)
{
    return KitFlipBitmap(b);
}
int RunMirror(KitBitmap* b, const long*)
{
    return KitReverseBitmap(b);
}
int RunRotate(KitBitmap* b, const long* v)
{
    return KitRotateBitmap(b, int(v[0]), v[1] ? KIT_ROTATE_RESIZE : 0, COLORREF(v[2]));
}
int RunResize(KitBitmap* b, const long* v)
{
    return KitSizeBitmap(b, LONG(v[0]), LONG(v[1]), v[2] ? KIT_SIZE_RESAMPLE : KIT_SIZE_NORMAL);
}
int RunTrim(KitBitmap* b, const long* v)
{
    return KitTrimBitmap(b, LONG(v[0]), LONG(v[1]), LONG(v[2]), LONG(v[3]));
}
int RunGrey(KitBitmap* b, const long*)
{
    return KitGrayscaleBitmap(b);
}
int RunInvert(KitBitmap* b, const long*)
{
    return KitInvertBitmap(b);
}
int RunDepth(KitBitmap* b, const long* v)
{
    return KitColorResBitmap(b, b, int(v[0]),
        KIT_CRF_OPTIMIZED_PALETTE | (v[1] ? KIT_CRF_FLOYD_STEIN_DITHERING : 0), nullptr, 0);
}
int RunFill(KitBitmap* b, const long* v)
{
    return KitFillBitmap(b, COLORREF(v[0]));
}

const KitOperation kOperations[] = {
    // name, description, parameters { name, minimum, maximum, default }, runner
    { "flip", "Turn upside down", 0, {}, RunFlip },
    { "mirror", "Mirror left to right", 0, {}, RunMirror },
    { "rotate", "Turn by a right angle (hundredths of a degree, clockwise)", 3,
        { { "angle", -36000, 36000, 9000 }, { "resize", 0, 1, 1 }, { "fill", 0, 0xFFFFFF, 0 } },
        RunRotate },
    { "resize", "Change the size", 3,
        { { "width", 1, kMaxSide, 100 }, { "height", 1, kMaxSide, 100 }, { "resample", 0, 1, 1 } },
        RunResize },
    { "trim", "Keep a rectangle", 4,
        { { "left", 0, kMaxSide, 0 }, { "top", 0, kMaxSide, 0 }, { "width", 1, kMaxSide, 1 },
            { "height", 1, kMaxSide, 1 } },
        RunTrim },
    { "grey", "Convert to 8-bit grey", 0, {}, RunGrey },
    { "invert", "Invert the colours", 0, {}, RunInvert },
    { "depth", "Change the bits per pixel", 2, { { "bits", 1, 32, 24 }, { "dither", 0, 1, 1 } },
        RunDepth },
    { "fill", "Fill with a colour", 1, { { "color", 0, 0xFFFFFF, 0xFFFFFF } }, RunFill },
};

} // namespace

const KitOperation* KitOperations(size_t* count)
{
    if (count)
        *count = sizeof(kOperations) / sizeof(kOperations[0]);
    return kOperations;
}

const KitOperation* KitFindOperation(const char* name)
{
    if (!name)
        return nullptr;
    for (const KitOperation& op : kOperations)
        if (std::strcmp(op.Name, name) == 0)
            return &op;
    return nullptr;
}

int KitRunOperation(const char* name, KitBitmap* bitmap, const long* values, int valueCount)
{
    const KitOperation* op = KitFindOperation(name);
    if (!op || (values && valueCount != op->ParameterCount))
        return KIT_ERROR_INV_PARAMETER;
    if (!glimmora::kit::IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    long checked[KIT_MAX_OPERATION_PARAMETERS] = {};
    for (int i = 0; i < op->ParameterCount; ++i) {
        const KitParameter& p = op->Parameters[i];
        checked[i] = values ? values[i] : p.Default;
        if (checked[i] < p.Minimum || checked[i] > p.Maximum)
            return KIT_ERROR_INV_PARAMETER;
    }
    return op->Run(bitmap, checked);
}
