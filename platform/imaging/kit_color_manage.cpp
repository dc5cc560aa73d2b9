// platform/imaging/kit_color_manage.cpp
//
// Colour management of loaded pictures: the conversion from the profile a file carries to the
// screen's (or sRGB), the screen's profile read once from the display layer (through the
// display's parts, kit_display_parts.cpp), and the lcms2 transforms kept per source profile.
// The codecs only find the profile (LoadRequest::iccProfile); the load entry point in
// kit_file.cpp calls ManageLoadedColors after every codec, so a reader added later is managed
// without more code. lcms2 is loaded at the first conversion (codecs/lcms_imports.cpp): an
// untagged picture on an sRGB screen never maps it.
//
// What is converted: 24- and 32-bit pixels (alpha kept) and the palettes of indexed ones,
// against an RGB profile; palettes and 24/32-bit grey pixels against a grey profile. Any other
// pairing (a CMYK profile of a picture the JPEG reader already made RGB, a profile lcms2
// refuses) leaves the stored numbers: a damaged profile must not cost the picture.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/codecs/lcms_imports.h"
#include "platform/imaging/kit_file.h"

#include <lcms2.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>

namespace glimmora::kit {

namespace {

std::atomic<bool> g_managing { true };

// Pixel layouts a transform is made for.
enum class Layout { Bgr, Rgb, Bgra, Rgba, GreyInBgr, GreyInBgrx, PaletteRgb, PaletteGrey };

// One transform: from a source profile (its bytes; empty: sRGB) to a target (the screen's
// bytes; empty: sRGB) for one layout. transform is null when lcms2 could not make one (the
// profile is damaged or of another colour space): remembered so that a broken file is not
// parsed again at every thumbnail. Shared: a load keeps it while it converts, after the list
// may have let it go.
struct Transform {
    size_t sourceHash = 0; // of source's bytes: most lookups end at it
    std::vector<BYTE> source;
    std::vector<BYTE> target;
    Layout layout;
    cmsHTRANSFORM transform = nullptr;

    ~Transform()
    {
        if (transform)
            cmsDeleteTransform(transform);
    }
};
using TransformPtr = std::shared_ptr<const Transform>;

// Guards everything below. Loads of many threads (the thumbnail workers) meet here; a
// transform made with cmsFLAGS_NOCACHE may then be used by all of them at once outside it.
std::mutex g_lock;
bool g_screenRead = false;
std::vector<BYTE> g_screen; // the screen's profile; empty: sRGB
// The transforms, the most recently used first; a few dozen profiles at most in a run of the program.
// Never destroyed: a transform's end calls into lcms2, whose loader may be gone at exit.
std::list<TransformPtr>& Transforms()
{
    static auto* transforms = new std::list<TransformPtr>;
    return *transforms;
}
constexpr size_t kMostTransforms = 32;

size_t HashOf(const std::vector<BYTE>& bytes)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const std::vector<BYTE>& ScreenProfileLocked()
{
    if (!g_screenRead) {
        // A program without the display's parts (one that only decodes) has no screen: sRGB.
        const auto read = CurrentDisplayParts().screenProfile;
        g_screen = read ? read() : std::vector<BYTE>();
        g_screenRead = true;
    }
    return g_screen;
}

cmsHPROFILE OpenProfile(const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return cmsCreate_sRGBProfile();
    return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
}

cmsUInt32Number TypeOf(Layout layout, bool input)
{
    switch (layout) {
    case Layout::Bgr:
        return TYPE_BGR_8;
    case Layout::Rgb:
        return TYPE_RGB_8;
    case Layout::Bgra:
    case Layout::PaletteRgb: // RGBQUAD: blue, green, red, reserved
        return TYPE_BGRA_8;
    case Layout::Rgba:
        return TYPE_RGBA_8;
    case Layout::GreyInBgr: // the grey value read from the first of three equal bytes
        return input ? (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2))
                     : TYPE_BGR_8;
    case Layout::GreyInBgrx:
    case Layout::PaletteGrey:
        return input ? (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3))
                     : TYPE_BGRA_8;
    }
    return 0;
}

bool IsGreyLayout(Layout layout)
{
    return layout == Layout::GreyInBgr || layout == Layout::GreyInBgrx
        || layout == Layout::PaletteGrey;
}

cmsHTRANSFORM MakeTransform(
    const std::vector<BYTE>& source, const std::vector<BYTE>& target, Layout layout)
{
    cmsHPROFILE in = OpenProfile(source);
    if (!in)
        return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(in);
    if (space != (IsGreyLayout(layout) ? cmsSigGrayData : cmsSigRgbData)) {
        cmsCloseProfile(in);
        return nullptr;
    }
    cmsHPROFILE out = OpenProfile(target);
    if (out && cmsGetColorSpace(out) != cmsSigRgbData) {
        // A screen profile that is not an RGB one describes no screen we draw on.
        cmsCloseProfile(out);
        out = nullptr;
    }
    if (!out)
        out = cmsCreate_sRGBProfile();
    cmsUInt32Number flags = cmsFLAGS_NOCACHE;
    if (layout == Layout::Bgra || layout == Layout::Rgba)
        flags |= cmsFLAGS_COPY_ALPHA;
    cmsHTRANSFORM transform = cmsCreateTransform(
        in, TypeOf(layout, true), out, TypeOf(layout, false), INTENT_PERCEPTUAL, flags);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return transform;
}

// The transform for the pair, made at its first use; its transform is null when none can be.
TransformPtr FindTransform(
    const std::vector<BYTE>& source, const std::vector<BYTE>& target, Layout layout)
{
    const size_t hash = HashOf(source);
    std::lock_guard<std::mutex> lock(g_lock);
    std::list<TransformPtr>& transforms = Transforms();
    for (auto it = transforms.begin(); it != transforms.end(); ++it)
        if ((*it)->sourceHash == hash && (*it)->layout == layout && (*it)->source == source
            && (*it)->target == target) {
            transforms.splice(transforms.begin(), transforms, it);
            return *it;
        }
    auto made = std::make_shared<Transform>();
    made->sourceHash = hash;
    made->source = source;
    made->target = target;
    made->layout = layout;
    if (LcmsLibrary().Available())
        made->transform = MakeTransform(source, target, layout);
    transforms.push_front(made);
    if (transforms.size() > kMostTransforms)
        transforms.pop_back();
    return made;
}

void ConvertRows(KitBitmap* b, cmsHTRANSFORM transform, int bytesPerPixel)
{
    std::vector<BYTE> row(size_t(b->Width) * size_t(bytesPerPixel));
    for (LONG y = 0; y < b->Height; ++y) {
        BYTE* line = b->Data + size_t(y) * size_t(b->BytesPerLine);
        std::memcpy(row.data(), line, row.size());
        cmsDoTransform(transform, row.data(), line, cmsUInt32Number(b->Width));
    }
}

void ConvertPalette(KitBitmap* b, cmsHTRANSFORM transform)
{
    const int entries = b->BitsPerPixel <= 8 ? 1 << b->BitsPerPixel : 0;
    RGBQUAD before[256];
    std::memcpy(before, b->Palette, sizeof(RGBQUAD) * size_t(entries));
    cmsDoTransform(transform, before, b->Palette, cmsUInt32Number(entries));
    for (int i = 0; i < entries; ++i)
        b->Palette[i].rgbReserved = before[i].rgbReserved;
}

// The space a load with this target gives: the screen's profile (empty: sRGB), or false for
// the stored numbers.
bool TargetOf(int target, std::vector<BYTE>* profile)
{
    if (target == KIT_COLOR_DEFAULT)
        target = g_managing.load() ? KIT_COLOR_SCREEN : KIT_COLOR_STORED;
    profile->clear();
    if (target == KIT_COLOR_SRGB)
        return true;
    if (target != KIT_COLOR_SCREEN)
        return false;
    std::lock_guard<std::mutex> lock(g_lock);
    *profile = ScreenProfileLocked();
    return true;
}

bool GreyPalette(const KitBitmap* b)
{
    const int entries = 1 << b->BitsPerPixel;
    for (int i = 0; i < entries; ++i)
        if (b->Palette[i].rgbRed != b->Palette[i].rgbGreen
            || b->Palette[i].rgbGreen != b->Palette[i].rgbBlue)
            return false;
    return true;
}

void Convert(KitBitmap* b, const std::vector<BYTE>& source, const std::vector<BYTE>& target)
{
    if (!b || !b->Data || b->Width <= 0 || b->Height <= 0)
        return;
    cmsColorSpaceSignature space = cmsSigRgbData;
    if (!source.empty()) {
        // The colour space is in the header (bytes 16..19); no need to load lcms2 to learn
        // that a CMYK profile does not fit RGB pixels.
        if (source.size() < 128)
            return;
        space = cmsColorSpaceSignature(uint32_t(source[16]) << 24 | uint32_t(source[17]) << 16
            | uint32_t(source[18]) << 8 | uint32_t(source[19]));
    }
    const bool grey = space == cmsSigGrayData;
    if (!grey && space != cmsSigRgbData)
        return;
    const bool rgbOrder = b->Order == KIT_ORDER_RGB;
    switch (b->BitsPerPixel) {
    case 24:
    case 32: {
        const bool four = b->BitsPerPixel == 32;
        Layout layout = four ? (rgbOrder ? Layout::Rgba : Layout::Bgra)
                             : (rgbOrder ? Layout::Rgb : Layout::Bgr);
        if (grey)
            layout = four ? Layout::GreyInBgrx : Layout::GreyInBgr;
        const TransformPtr t = FindTransform(source, target, layout);
        if (t->transform)
            ConvertRows(b, t->transform, four ? 4 : 3);
        return;
    }
    case 1:
    case 4:
    case 8: {
        if (grey && !GreyPalette(b))
            return;
        const TransformPtr t
            = FindTransform(source, target, grey ? Layout::PaletteGrey : Layout::PaletteRgb);
        if (t->transform)
            ConvertPalette(b, t->transform);
        return;
    }
    default:
        return; // 16-bit pixels stay as stored
    }
}

} // namespace

void ManageLoadedColors(KitBitmap* bitmap, const std::vector<BYTE>& profile, int target)
{
    std::vector<BYTE> into;
    if (!TargetOf(target, &into))
        return;
    // Untagged and bound for sRGB: nothing to do, and lcms2 stays unloaded.
    if (profile.empty() && into.empty())
        return;
    if (profile == into)
        return;
    Convert(bitmap, profile, into);
}

bool HasScreenProfile()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return !ScreenProfileLocked().empty();
}

} // namespace glimmora::kit

using namespace glimmora::kit;

void KitSetColorManagement(BOOL on)
{
    g_managing.store(on != FALSE);
}

BOOL KitGetColorManagement()
{
    return g_managing.load() ? TRUE : FALSE;
}

void KitForgetScreenProfile()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_screenRead = false;
    g_screen.clear();
}

BOOL KitConvertsFromProfile(const BYTE* profile, size_t size)
{
    if (!g_managing.load() || !profile || size < 128)
        return FALSE;
    const std::vector<BYTE> bytes(profile, profile + size);
    const bool grey = bytes[16] == 'G' && bytes[17] == 'R' && bytes[18] == 'A' && bytes[19] == 'Y';
    const TransformPtr t = FindTransform(bytes, {}, grey ? Layout::PaletteGrey : Layout::Bgr);
    return t->transform ? TRUE : FALSE;
}

BOOL KitScreenHasColorProfile()
{
    return g_managing.load() && HasScreenProfile() ? TRUE : FALSE;
}

int KitScreenToSrgb(KitBitmap* bitmap)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (!g_managing.load())
        return KIT_SUCCESS;
    std::vector<BYTE> screen;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        screen = ScreenProfileLocked();
    }
    if (!screen.empty())
        Convert(bitmap, screen, {});
    return KIT_SUCCESS;
}
