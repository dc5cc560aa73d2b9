// platform/imaging/kit_color.cpp
//
// Depth changes: any depth to any other through 32-bit working rows; to 1, 4 or 8 bits with
// a fixed, web, user or optimised (median cut) palette, with or without error diffusion. The
// palette is chosen first, then a row kernel converts or dithers row by row. The table's
// "depth" row declares the common case; KitColorResBitmap keeps its own checks for the
// palette kinds and the two-record form and runs the same kernels. Also the 8-bit grey
// conversion (a row of the table, one kernel per kind of pixel) and the change of stored row
// order (a plain function).
#include "platform/imaging/internal/kit_operation_model.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace glimmora::kit {
namespace {

// Median cut over a 5-5-5 histogram of the picture.
struct Box {
    int lo[3], hi[3]; // inclusive bin bounds per channel (b, g, r)
    uint64_t count;
};

int OptimisedPalette(const KitBitmap* src, RGBQUAD* palette, int wanted)
{
    std::vector<uint32_t> hist(32768, 0);
    std::vector<BYTE> bgra(size_t(src->Width) * 4);
    for (LONG y = 0; y < src->Height; ++y) {
        RowToBgra(src, RowPtr(src, y), bgra.data());
        for (LONG x = 0; x < src->Width; ++x) {
            const BYTE* p = &bgra[size_t(x) * 4];
            ++hist[size_t(p[0] >> 3) | size_t(p[1] >> 3) << 5 | size_t(p[2] >> 3) << 10];
        }
    }
    // Few enough distinct colours: take them exactly (first pass on exact 24-bit colours).
    {
        std::map<uint32_t, int> exact;
        for (LONG y = 0; y < src->Height && int(exact.size()) <= wanted; ++y) {
            RowToBgra(src, RowPtr(src, y), bgra.data());
            for (LONG x = 0; x < src->Width && int(exact.size()) <= wanted; ++x) {
                const BYTE* p = &bgra[size_t(x) * 4];
                exact[uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16] = 1;
            }
        }
        if (int(exact.size()) <= wanted) {
            int n = 0;
            for (auto& [key, unused] : exact)
                palette[n++] = RGBQUAD { BYTE(key), BYTE(key >> 8), BYTE(key >> 16), 0 };
            for (int i = n; i < wanted; ++i)
                palette[i] = RGBQUAD { 0, 0, 0, 0 };
            return n;
        }
    }
    auto shrink = [&](Box& box) {
        int lo[3] = { 31, 31, 31 }, hi[3] = { 0, 0, 0 };
        uint64_t count = 0;
        for (int r = box.lo[2]; r <= box.hi[2]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[0]; b <= box.hi[0]; ++b) {
                    uint32_t c = hist[size_t(b) | size_t(g) << 5 | size_t(r) << 10];
                    if (!c)
                        continue;
                    count += c;
                    int v[3] = { b, g, r };
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                }
        box.count = count;
        if (count)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = lo[k];
                box.hi[k] = hi[k];
            }
    };
    std::vector<Box> boxes;
    boxes.push_back(Box { { 0, 0, 0 }, { 31, 31, 31 }, 0 });
    shrink(boxes[0]);
    while (int(boxes.size()) < wanted) {
        int pick = -1;
        int widest = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                int span = boxes[i].hi[k] - boxes[i].lo[k];
                if (span > widest) {
                    widest = span;
                    pick = int(i);
                }
            }
        if (pick < 0)
            break;
        Box box = boxes[size_t(pick)];
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
                axis = k;
        // Split at the median along the axis.
        std::vector<uint64_t> plane(32, 0);
        for (int r = box.lo[2]; r <= box.hi[2]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[0]; b <= box.hi[0]; ++b) {
                    int v[3] = { b, g, r };
                    plane[size_t(v[axis])] += hist[size_t(b) | size_t(g) << 5 | size_t(r) << 10];
                }
        uint64_t half = box.count / 2, acc = 0;
        int cut = box.lo[axis];
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            acc += plane[size_t(v)];
            cut = v;
            if (acc >= half)
                break;
        }
        Box a = box, b = box;
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        shrink(a);
        shrink(b);
        boxes[size_t(pick)] = a;
        if (b.count)
            boxes.push_back(b);
        if (!a.count)
            boxes.erase(boxes.begin() + pick);
    }
    int n = 0;
    for (const Box& box : boxes) {
        uint64_t sum[3] = { 0, 0, 0 }, count = 0;
        for (int r = box.lo[2]; r <= box.hi[2]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[0]; b <= box.hi[0]; ++b) {
                    uint64_t c = hist[size_t(b) | size_t(g) << 5 | size_t(r) << 10];
                    sum[0] += c * uint64_t(b * 8 + 4);
                    sum[1] += c * uint64_t(g * 8 + 4);
                    sum[2] += c * uint64_t(r * 8 + 4);
                    count += c;
                }
        if (!count)
            continue;
        palette[n++]
            = RGBQUAD { BYTE(sum[0] / count), BYTE(sum[1] / count), BYTE(sum[2] / count), 0 };
    }
    for (int i = n; i < wanted; ++i)
        palette[i] = RGBQUAD { 0, 0, 0, 0 };
    return n;
}

void FixedPalette(int bits, bool web, RGBQUAD* palette)
{
    if (bits == 1) {
        palette[0] = RGBQUAD { 0, 0, 0, 0 };
        palette[1] = RGBQUAD { 255, 255, 255, 0 };
        return;
    }
    if (bits == 4) {
        static const BYTE kVga[16][3] = { { 0, 0, 0 }, { 128, 0, 0 }, { 0, 128, 0 },
            { 128, 128, 0 }, { 0, 0, 128 }, { 128, 0, 128 }, { 0, 128, 128 }, { 192, 192, 192 },
            { 128, 128, 128 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 }, { 0, 0, 255 },
            { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 } };
        for (int i = 0; i < 16; ++i)
            palette[i] = RGBQUAD { kVga[i][2], kVga[i][1], kVga[i][0], 0 };
        return;
    }
    int n = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette[n++] = RGBQUAD { BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0 };
    // The rest: greys (not for the web palette, which keeps black there).
    for (int i = n; i < 256; ++i) {
        BYTE v = web ? 0 : BYTE((i - n) * 255 / (255 - n));
        palette[i] = RGBQUAD { v, v, v, 0 };
    }
}

BYTE Clamp(int v)
{
    return BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
}

// --- Grey ------------------------------------------------------------------------------------

inline BYTE Luminance(unsigned r, unsigned g, unsigned b)
{
    return BYTE((r * 77u + g * 150u + b * 29u + 128u) >> 8);
}

// N bytes a pixel with red first (Rgb) or blue first.
template <int N, bool Rgb> struct GreyRow final : RowKernel {
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const BYTE* __restrict s = RowPtr(&src, y);
        BYTE* __restrict out = d;
        const LONG w = src.Width;
        constexpr int r = Rgb ? 0 : 2, b = Rgb ? 2 : 0;
        for (LONG x = 0; x < w; ++x)
            out[x] = Luminance(s[N * x + r], s[N * x + 1], s[N * x + b]);
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

struct Grey16Row final : RowKernel {
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const BYTE* __restrict s = RowPtr(&src, y);
        BYTE* __restrict out = d;
        const LONG w = src.Width;
        for (LONG x = 0; x < w; ++x) {
            const unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
            const unsigned bl = v & 31, gr = (v >> 5) & 31, rd = (v >> 10) & 31;
            out[x] = Luminance(rd << 3 | rd >> 2, gr << 3 | gr >> 2, bl << 3 | bl >> 2);
        }
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

// Indices to the grey level of their palette entry, looked up in a table made once.
struct GreyIndexedRow final : RowKernel {
    BYTE level[256];
    explicit GreyIndexedRow(const KitBitmap* src)
    {
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& q = src->Palette[i];
            level[i] = Luminance(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        UnpackIndices(RowPtr(&src, y), d, src.Width, src.BitsPerPixel);
        const LONG w = src.Width;
        for (LONG x = 0; x < w; ++x)
            d[x] = level[d[x]];
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

int PrepareGrey(const KitBitmap* b, const long*, OperationPlan* plan)
{
    plan->kind = OperationPlan::kNewOutput;
    plan->freshHeader = true;
    plan->perspective = b->ViewPerspective & 2;
    const bool rgb = b->Order == KIT_ORDER_RGB;
    switch (b->BitsPerPixel) {
    case 16:
        plan->kernel = std::make_unique<Grey16Row>();
        break;
    case 24:
        plan->kernel = rgb ? std::unique_ptr<RowKernel>(std::make_unique<GreyRow<3, true>>())
                           : std::make_unique<GreyRow<3, false>>();
        break;
    case 32:
        plan->kernel = rgb ? std::unique_ptr<RowKernel>(std::make_unique<GreyRow<4, true>>())
                           : std::make_unique<GreyRow<4, false>>();
        break;
    default:
        plan->kernel = std::make_unique<GreyIndexedRow>(b);
        break;
    }
    return KIT_SUCCESS;
}

// --- Depth ---------------------------------------------------------------------------------

// The output's header and palette, chosen before any row: the palette kind of the flags, the
// byte order (BGR below 24 bits or when asked, else the input's) and alpha for 32 bits.
struct DepthHeader {
    int order = KIT_ORDER_BGR;
    BOOL hasAlpha = FALSE;
    RGBQUAD palette[256] = {};

    void Apply(KitBitmap* out) const
    {
        out->Order = order;
        out->HasAlpha = hasAlpha;
        if (IsIndexedDepth(out->BitsPerPixel))
            std::memcpy(out->Palette, palette, sizeof(RGBQUAD) * size_t(out->Colors));
    }
};

// Any depth through working rows; indexed outputs take the nearest palette entry.
struct ConvertRow final : RowKernel {
    DepthHeader header;
    KitBitmap* out = nullptr;
    std::unique_ptr<PaletteMatcher> matcher;
    std::vector<BYTE> bgra;
    void Begin(KitBitmap* o) override
    {
        out = o;
        header.Apply(out);
        matcher = std::make_unique<PaletteMatcher>(out->Palette, out->Colors);
        bgra.resize(size_t(out->Width) * 4);
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        RowToBgra(&src, RowPtr(&src, y), bgra.data());
        BgraToRow(out, bgra.data(), d, matcher.get());
    }
};

// Floyd-Steinberg to an indexed depth. The error rows (this one and the next, 3 channels, one
// pixel of padding each side) carry from row to row, so rows run in order.
struct DitherRow final : RowKernel {
    DepthHeader header;
    KitBitmap* out = nullptr;
    std::unique_ptr<PaletteMatcher> matcher;
    std::vector<BYTE> bgra, idx;
    std::vector<int> err0, err1;
    void Begin(KitBitmap* o) override
    {
        out = o;
        header.Apply(out);
        matcher = std::make_unique<PaletteMatcher>(out->Palette, out->Colors);
        const size_t w = size_t(out->Width);
        bgra.resize(w * 4);
        idx.resize(w);
        err0.assign((w + 2) * 3, 0);
        err1.assign((w + 2) * 3, 0);
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const LONG w = src.Width;
        RowToBgra(&src, RowPtr(&src, y), bgra.data());
        std::fill(err1.begin(), err1.end(), 0);
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = &bgra[size_t(x) * 4];
            int* e = &err0[size_t(x + 1) * 3];
            BYTE c[3]
                = { Clamp(p[0] + e[0] / 16), Clamp(p[1] + e[1] / 16), Clamp(p[2] + e[2] / 16) };
            int i = matcher->Match(c[0], c[1], c[2]);
            idx[size_t(x)] = BYTE(i);
            const RGBQUAD& q = out->Palette[i];
            int diff[3] = { c[0] - q.rgbBlue, c[1] - q.rgbGreen, c[2] - q.rgbRed };
            for (int k = 0; k < 3; ++k) {
                err0[size_t(x + 2) * 3 + size_t(k)] += diff[k] * 7;
                err1[size_t(x) * 3 + size_t(k)] += diff[k] * 3;
                err1[size_t(x + 1) * 3 + size_t(k)] += diff[k] * 5;
                err1[size_t(x + 2) * 3 + size_t(k)] += diff[k];
            }
        }
        PackIndices(idx.data(), d, w, out->BitsPerPixel);
        std::swap(err0, err1);
    }
};

// Chooses the palette (for 1, 4 and 8 bits) and the kernel of a change to `bits` (a depth the
// kit keeps). KIT_ERROR_INV_PARAMETER for a user palette of no entries or more than 2^bits.
int PrepareDepthChange(const KitBitmap* src, int bits, DWORD flags, const RGBQUAD* palette,
    int colors, OperationPlan* plan)
{
    DepthHeader header;
    header.order = (flags & KIT_CRF_BYTE_ORDER_BGR) || bits < 24 ? KIT_ORDER_BGR : src->Order;
    header.hasAlpha = bits == 32 && src->HasAlpha;
    const bool indexed = IsIndexedDepth(bits);
    if (indexed) {
        const int entries = 1 << bits;
        RGBQUAD* out = header.palette;
        if ((flags & KIT_CRF_USER_PALETTE) && palette) {
            if (colors <= 0 || colors > entries)
                return KIT_ERROR_INV_PARAMETER;
            std::memcpy(out, palette, sizeof(RGBQUAD) * size_t(colors));
            for (int i = colors; i < entries; ++i)
                out[i] = palette[colors - 1];
        } else if (IsIndexedDepth(src->BitsPerPixel) && src->BitsPerPixel <= bits
            && !(flags & (KIT_CRF_FIXED_PALETTE | KIT_CRF_NETSCAPE_PALETTE))) {
            // Widening an indexed picture keeps its palette.
            std::memcpy(out, src->Palette, sizeof(RGBQUAD) * size_t(1 << src->BitsPerPixel));
        } else if (flags & (KIT_CRF_FIXED_PALETTE | KIT_CRF_NETSCAPE_PALETTE)) {
            FixedPalette(bits, (flags & KIT_CRF_NETSCAPE_PALETTE) != 0, out);
        } else {
            OptimisedPalette(src, out, entries);
        }
    }
    plan->kind = OperationPlan::kNewOutput;
    plan->freshHeader = true;
    plan->perspective = src->ViewPerspective & 2;
    if (indexed && (flags & KIT_CRF_DITHER_MASK)) {
        auto kernel = std::make_unique<DitherRow>();
        kernel->header = header;
        plan->kernel = std::move(kernel);
    } else {
        auto kernel = std::make_unique<ConvertRow>();
        kernel->header = header;
        plan->kernel = std::move(kernel);
    }
    return KIT_SUCCESS;
}

// The table's depth change: an optimised palette below 16 bits, dithered on request.
int PrepareDepth(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    return PrepareDepthChange(b, RoundDepth(int(v[0])),
        KIT_CRF_OPTIMIZED_PALETTE | (v[1] ? KIT_CRF_FLOYD_STEIN_DITHERING : 0), nullptr, 0, plan);
}

} // namespace

const KitOperationModel kGreyModel = { nullptr, PrepareGrey };
const KitOperationModel kDepthModel = { nullptr, PrepareDepth };

} // namespace glimmora::kit

using namespace glimmora::kit;

int KitColorResBitmap(const KitBitmap* src, KitBitmap* dst, int bitsPerPixel, DWORD flags,
    const RGBQUAD* palette, int colors)
{
    if (!IsValidBitmap(src) || !dst)
        return KIT_ERROR_INV_BITMAP;
    const int bits = RoundDepth(bitsPerPixel);
    if (bits == 0)
        return KIT_ERROR_BITS_PER_PIXEL;
    OperationPlan plan;
    int rc = PrepareDepthChange(src, bits, flags, palette, colors, &plan);
    if (rc != KIT_SUCCESS)
        return rc;
    KitBitmap out;
    rc = RunIntoNewOutput(src, KitShape { src->Width, src->Height, bits }, plan, &out);
    if (rc != KIT_SUCCESS)
        return rc;
    // dst may be src: the rows are all made before the old ones go.
    KitFreeBitmap(dst);
    *dst = out;
    return KIT_SUCCESS;
}

int KitGrayscaleBitmap(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("grey");
    return ApplyOperation(op, bitmap, nullptr);
}

int KitChangeViewPerspective(KitBitmap* bitmap, int viewPerspective)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (viewPerspective < 0 || viewPerspective > 3)
        return KIT_ERROR_INV_PARAMETER;
    int from = bitmap->ViewPerspective & 3;
    if (from == viewPerspective)
        return KIT_SUCCESS;
    // Mirrored perspectives: turn the stored columns round so the picture stays as seen.
    if ((from ^ viewPerspective) & 1) {
        int saved = bitmap->ViewPerspective;
        bitmap->ViewPerspective = 0;
        KitReverseBitmap(bitmap);
        bitmap->ViewPerspective = saved;
    }
    if ((from ^ viewPerspective) & 2) {
        std::vector<BYTE> tmp(static_cast<size_t>(bitmap->BytesPerLine));
        for (LONG y = 0; y < bitmap->Height / 2; ++y) {
            BYTE* a = bitmap->Data + size_t(y) * size_t(bitmap->BytesPerLine);
            BYTE* b = bitmap->Data + size_t(bitmap->Height - 1 - y) * size_t(bitmap->BytesPerLine);
            std::memcpy(tmp.data(), a, tmp.size());
            std::memcpy(a, b, tmp.size());
            std::memcpy(b, tmp.data(), tmp.size());
        }
    }
    bitmap->ViewPerspective = viewPerspective;
    return KIT_SUCCESS;
}
