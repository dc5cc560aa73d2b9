// platform/imaging/kit_geometry.cpp
//
// Geometry on the bitmap record: flip, mirror, right-angle rotation, fast (nearest) and
// resampled resizing, trimming and combining. Pictures of 1 and 4 bits are widened to one
// byte per pixel for the operation and packed again; the loops then only move whole pixels.
// The resampler is separable: per output column and row a short list of source positions
// with 16-bit fixed-point weights (area average when shrinking, linear when growing),
// computed once, then plain loops over contiguous rows.
#include "platform/imaging/internal/kit_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace glimmora::kit {
namespace {

// Pixels as whole bytes: the bitmap itself for 8 bits and more, else an unpacked copy.
struct Pixels {
    LONG width = 0, height = 0;
    int bpp = 0; // bytes per pixel
    size_t stride = 0;
    std::vector<BYTE> bytes;
    BYTE* Row(LONG y) { return bytes.data() + size_t(y) * stride; }

    // A blank picture of the given size; false when it would pass the kit's limit.
    bool Allocate(LONG w, LONG h, int bytesPerPixel)
    {
        width = w;
        height = h;
        bpp = bytesPerPixel;
        stride = size_t(w) * size_t(bpp);
        if (stride > kMaxImageBytes / size_t(h))
            return false;
        bytes.resize(stride * size_t(h));
        return true;
    }
};

bool Unpack(const KitBitmap* b, Pixels* p)
{
    if (!p->Allocate(b->Width, b->Height, b->BitsPerPixel >= 8 ? b->BitsPerPixel / 8 : 1))
        return false;
    for (LONG y = 0; y < b->Height; ++y) {
        if (b->BitsPerPixel >= 8)
            std::memcpy(p->Row(y), RowPtr(b, y), p->stride);
        else
            UnpackIndices(RowPtr(b, y), p->Row(y), b->Width, b->BitsPerPixel);
    }
    return true;
}

// Replaces the bitmap's pixels with p (new size), top-left perspective.
int Repack(KitBitmap* b, Pixels& p)
{
    KitBitmap out = *b;
    out.Data = nullptr;
    out.Allocated = FALSE;
    out.Size = 0;
    out.Width = p.width;
    out.Height = p.height;
    out.ViewPerspective = KIT_VIEW_TOP_LEFT;
    int rc = KitAllocateBitmap(&out, KIT_MEMORY_CONVENTIONAL);
    if (rc != KIT_SUCCESS)
        return rc;
    for (LONG y = 0; y < p.height; ++y) {
        if (b->BitsPerPixel >= 8)
            std::memcpy(RowPtr(&out, y), p.Row(y), p.stride);
        else
            PackIndices(p.Row(y), RowPtr(&out, y), p.width, b->BitsPerPixel);
    }
    KitFreeBitmap(b);
    *b = out;
    return KIT_SUCCESS;
}

struct Contribution {
    LONG first; // first source index
    std::vector<int32_t> weights; // 16.16, sum 65536
};

std::vector<Contribution> Contributions(LONG srcSize, LONG dstSize)
{
    std::vector<Contribution> out(static_cast<size_t>(dstSize));
    const double scale = double(srcSize) / double(dstSize);
    for (LONG i = 0; i < dstSize; ++i) {
        std::vector<double> w;
        LONG first;
        if (scale >= 1.0) {
            // Area average: the source interval [i*scale, (i+1)*scale).
            double a = i * scale, b = (i + 1) * scale;
            first = LONG(std::floor(a));
            LONG last = std::min(LONG(std::ceil(b)) - 1, srcSize - 1);
            for (LONG s = first; s <= last; ++s)
                w.push_back(std::min(b, double(s + 1)) - std::max(a, double(s)));
        } else {
            double c = (i + 0.5) * scale - 0.5;
            c = std::clamp(c, 0.0, double(srcSize - 1));
            first = LONG(std::floor(c));
            double f = c - first;
            w.push_back(1.0 - f);
            if (first + 1 < srcSize)
                w.push_back(f);
        }
        double sum = 0;
        for (double v : w)
            sum += v;
        Contribution& c = out[size_t(i)];
        c.first = first;
        int32_t acc = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            int32_t v = int32_t(std::lround(w[k] / sum * 65536.0));
            c.weights.push_back(v);
            acc += v;
        }
        // Keep the exact sum so flat areas stay flat.
        size_t big
            = size_t(std::max_element(c.weights.begin(), c.weights.end()) - c.weights.begin());
        c.weights[big] += 65536 - acc;
    }
    return out;
}

// n channels of bytes, resampled from src (sw x sh) to dst (dw x dh).
void ResampleBytes(const BYTE* src, size_t srcStride, LONG sw, LONG sh, BYTE* dst, size_t dstStride,
    LONG dw, LONG dh, int n)
{
    auto cx = Contributions(sw, dw);
    auto cy = Contributions(sh, dh);
    const size_t rowLen = size_t(dw) * size_t(n);
    // Horizontal pass for every source row needed, kept in 16.16 fixed point.
    std::vector<uint32_t> horiz(size_t(sh) * rowLen);
    for (LONG y = 0; y < sh; ++y) {
        const BYTE* __restrict s = src + size_t(y) * srcStride;
        uint32_t* __restrict h = horiz.data() + size_t(y) * rowLen;
        for (LONG x = 0; x < dw; ++x) {
            const Contribution& c = cx[size_t(x)];
            const BYTE* base = s + size_t(c.first) * size_t(n);
            for (int k = 0; k < n; ++k) {
                uint32_t acc = 0;
                for (size_t t = 0; t < c.weights.size(); ++t)
                    acc += uint32_t(c.weights[t]) * base[t * size_t(n) + size_t(k)];
                h[size_t(x) * size_t(n) + size_t(k)] = acc >> 8; // 8.8 kept
            }
        }
    }
    std::vector<uint64_t> acc(rowLen);
    for (LONG y = 0; y < dh; ++y) {
        const Contribution& c = cy[size_t(y)];
        std::fill(acc.begin(), acc.end(), 0);
        for (size_t t = 0; t < c.weights.size(); ++t) {
            const uint32_t* __restrict h = horiz.data() + size_t(c.first + LONG(t)) * rowLen;
            const uint64_t w = uint64_t(c.weights[t]);
            uint64_t* __restrict a = acc.data();
            for (size_t i = 0; i < rowLen; ++i)
                a[i] += w * h[i];
        }
        BYTE* __restrict d = dst + size_t(y) * dstStride;
        for (size_t i = 0; i < rowLen; ++i) {
            uint64_t v = (acc[i] + (uint64_t(1) << 23)) >> 24;
            d[i] = BYTE(v > 255 ? 255 : v);
        }
    }
}

} // namespace
} // namespace glimmora::kit

using namespace glimmora::kit;

int KitFlipBitmap(KitBitmap* bitmap)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    // The stored rows stay; reading them the other way round is the flip.
    bitmap->ViewPerspective ^= 2;
    return KitChangeViewPerspective(bitmap, bitmap->ViewPerspective ^ 2);
}

int KitReverseBitmap(KitBitmap* bitmap)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    const LONG w = bitmap->Width;
    if (bitmap->BitsPerPixel < 8) {
        std::vector<BYTE> idx(static_cast<size_t>(w)), rev(static_cast<size_t>(w));
        for (LONG y = 0; y < bitmap->Height; ++y) {
            BYTE* row = bitmap->Data + size_t(y) * size_t(bitmap->BytesPerLine);
            UnpackIndices(row, idx.data(), w, bitmap->BitsPerPixel);
            for (LONG x = 0; x < w; ++x)
                rev[size_t(x)] = idx[size_t(w - 1 - x)];
            PackIndices(rev.data(), row, w, bitmap->BitsPerPixel);
        }
        return KIT_SUCCESS;
    }
    const int n = bitmap->BitsPerPixel / 8;
    for (LONG y = 0; y < bitmap->Height; ++y) {
        BYTE* row = bitmap->Data + size_t(y) * size_t(bitmap->BytesPerLine);
        for (LONG a = 0, b = w - 1; a < b; ++a, --b)
            for (int k = 0; k < n; ++k)
                std::swap(
                    row[size_t(a) * size_t(n) + size_t(k)], row[size_t(b) * size_t(n) + size_t(k)]);
    }
    return KIT_SUCCESS;
}

int KitRotateBitmap(KitBitmap* bitmap, int angle, DWORD flags, COLORREF fill)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (angle % 9000 != 0)
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    int quarter = ((angle / 9000) % 4 + 4) % 4;
    if (quarter == 0)
        return KIT_SUCCESS;
    if (quarter == 2) {
        int rc = KitReverseBitmap(bitmap);
        return rc == KIT_SUCCESS ? KitFlipBitmap(bitmap) : rc;
    }
    Pixels src;
    if (!Unpack(bitmap, &src))
        return KIT_ERROR_NO_MEMORY;
    Pixels dst;
    if (!dst.Allocate(src.height, src.width, src.bpp))
        return KIT_ERROR_NO_MEMORY;
    const int n = src.bpp;
    for (LONG y = 0; y < dst.height; ++y) {
        BYTE* __restrict d = dst.Row(y);
        if (quarter == 1) {
            // Clockwise: destination (x, y) comes from source (y, H - 1 - x).
            for (LONG x = 0; x < dst.width; ++x)
                std::memcpy(d + size_t(x) * size_t(n),
                    src.Row(src.height - 1 - x) + size_t(y) * size_t(n), size_t(n));
        } else {
            for (LONG x = 0; x < dst.width; ++x)
                std::memcpy(d + size_t(x) * size_t(n),
                    src.Row(x) + size_t(src.width - 1 - y) * size_t(n), size_t(n));
        }
    }
    std::swap(bitmap->XResolution, bitmap->YResolution);
    if (flags & KIT_ROTATE_RESIZE)
        return Repack(bitmap, dst);
    // Keep the canvas: centre the turned picture on a filled canvas of the old size.
    KitBitmap turned = *bitmap;
    turned.Data = nullptr;
    turned.Allocated = FALSE;
    int rc = KitCopyBitmap(&turned, bitmap);
    if (rc != KIT_SUCCESS)
        return rc;
    rc = Repack(&turned, dst);
    if (rc == KIT_SUCCESS)
        rc = KitFillBitmap(bitmap, fill);
    if (rc == KIT_SUCCESS)
        rc = KitCombineBitmap(bitmap, (bitmap->Width - turned.Width) / 2,
            (bitmap->Height - turned.Height) / 2, turned.Width, turned.Height, &turned, 0, 0,
            KIT_CB_OP_COPY);
    KitFreeBitmap(&turned);
    return rc;
}

int KitSizeBitmap(KitBitmap* bitmap, LONG width, LONG height, DWORD flags)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    if (width == bitmap->Width && height == bitmap->Height)
        return KIT_SUCCESS;
    const bool resample = (flags & (KIT_SIZE_RESAMPLE | KIT_SIZE_BICUBIC)) != 0;
    const int bits = bitmap->BitsPerPixel;
    const bool greyIndexed = bits == 8 && IsGreyRamp(bitmap->Palette, 256);
    if (resample && (bits >= 24 || greyIndexed)) {
        const int n = bits >= 24 ? bits / 8 : 1;
        KitBitmap out = *bitmap;
        out.Data = nullptr;
        out.Allocated = FALSE;
        out.Width = width;
        out.Height = height;
        out.ViewPerspective = KIT_VIEW_TOP_LEFT;
        int rc = KitAllocateBitmap(&out, KIT_MEMORY_CONVENTIONAL);
        if (rc != KIT_SUCCESS)
            return rc;
        if (bitmap->ViewPerspective & 2)
            KitChangeViewPerspective(bitmap, KIT_VIEW_TOP_LEFT);
        ResampleBytes(bitmap->Data, size_t(bitmap->BytesPerLine), bitmap->Width, bitmap->Height,
            out.Data, size_t(out.BytesPerLine), width, height, n);
        KitFreeBitmap(bitmap);
        *bitmap = out;
        return KIT_SUCCESS;
    }
    if (resample && bits == 16) {
        // Through 24 bits and back.
        int rc = KitColorResBitmap(bitmap, bitmap, 24, 0, nullptr, 0);
        if (rc == KIT_SUCCESS)
            rc = KitSizeBitmap(bitmap, width, height, flags);
        if (rc == KIT_SUCCESS)
            rc = KitColorResBitmap(bitmap, bitmap, 16, 0, nullptr, 0);
        return rc;
    }
    // Nearest pixel: plain index tables.
    Pixels src;
    if (!Unpack(bitmap, &src))
        return KIT_ERROR_NO_MEMORY;
    Pixels dst;
    if (!dst.Allocate(width, height, src.bpp))
        return KIT_ERROR_INV_RANGE;
    std::vector<size_t> xs(static_cast<size_t>(width));
    for (LONG x = 0; x < width; ++x)
        xs[size_t(x)] = size_t((int64_t(x) * src.width * 2 + src.width) / (int64_t(width) * 2))
            * size_t(src.bpp);
    const int n = src.bpp;
    for (LONG y = 0; y < height; ++y) {
        LONG sy = LONG((int64_t(y) * src.height * 2 + src.height) / (int64_t(height) * 2));
        const BYTE* __restrict s = src.Row(sy);
        BYTE* __restrict d = dst.Row(y);
        if (n == 1) {
            for (LONG x = 0; x < width; ++x)
                d[x] = s[xs[size_t(x)]];
        } else {
            for (LONG x = 0; x < width; ++x)
                std::memcpy(d + size_t(x) * size_t(n), s + xs[size_t(x)], size_t(n));
        }
    }
    return Repack(bitmap, dst);
}

int KitResampleBitmap(KitBitmap* bitmap, LONG width, LONG height)
{
    return KitSizeBitmap(bitmap, width, height, KIT_SIZE_RESAMPLE);
}

int KitTrimBitmap(KitBitmap* bitmap, LONG left, LONG top, LONG width, LONG height)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left > bitmap->Width - width
        || top > bitmap->Height - height)
        return KIT_ERROR_INV_RANGE;
    Pixels src;
    if (!Unpack(bitmap, &src))
        return KIT_ERROR_NO_MEMORY;
    Pixels dst;
    if (!dst.Allocate(width, height, src.bpp))
        return KIT_ERROR_NO_MEMORY;
    for (LONG y = 0; y < height; ++y)
        std::memcpy(dst.Row(y), src.Row(top + y) + size_t(left) * size_t(src.bpp), dst.stride);
    return Repack(bitmap, dst);
}

int KitCombineBitmap(KitBitmap* dst, LONG dstX, LONG dstY, LONG width, LONG height,
    const KitBitmap* src, LONG srcX, LONG srcY, DWORD operation)
{
    if (!IsValidBitmap(dst) || !IsValidBitmap(src))
        return KIT_ERROR_INV_BITMAP;
    if (operation != KIT_CB_OP_COPY)
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    // Clip the rectangle to both pictures.
    if (srcX < 0) {
        dstX -= srcX;
        width += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        dstY -= srcY;
        height += srcY;
        srcY = 0;
    }
    if (dstX < 0) {
        srcX -= dstX;
        width += dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        srcY -= dstY;
        height += dstY;
        dstY = 0;
    }
    width = std::min({ width, src->Width - srcX, dst->Width - dstX });
    height = std::min({ height, src->Height - srcY, dst->Height - dstY });
    if (width <= 0 || height <= 0)
        return KIT_SUCCESS;
    std::vector<BYTE> s(size_t(src->Width) * 4), d(size_t(dst->Width) * 4);
    PaletteMatcher matcher(dst->Palette, dst->Colors);
    const bool same = src->BitsPerPixel == dst->BitsPerPixel && dst->BitsPerPixel >= 8
        && (dst->BitsPerPixel == 16 || src->Order == dst->Order)
        && (dst->BitsPerPixel != 8
            || std::memcmp(src->Palette, dst->Palette, sizeof(dst->Palette)) == 0);
    for (LONG y = 0; y < height; ++y) {
        if (same) {
            const int n = dst->BitsPerPixel / 8;
            std::memcpy(RowPtr(dst, dstY + y) + size_t(dstX) * size_t(n),
                RowPtr(src, srcY + y) + size_t(srcX) * size_t(n), size_t(width) * size_t(n));
            continue;
        }
        RowToBgra(src, RowPtr(src, srcY + y), s.data());
        RowToBgra(dst, RowPtr(dst, dstY + y), d.data());
        std::memcpy(&d[size_t(dstX) * 4], &s[size_t(srcX) * 4], size_t(width) * 4);
        BgraToRow(dst, d.data(), RowPtr(dst, dstY + y), &matcher);
    }
    return KIT_SUCCESS;
}
