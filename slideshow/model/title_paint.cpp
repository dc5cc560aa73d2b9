// slideshow/model/title_paint.cpp
//
// The title's choosing of variants and its painting (title_paint.h).
#include "slideshow/model/title_paint.h"

#include "core/color_pairs.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace {

constexpr int kTextPairList = 5; // "colortext"
constexpr int kGradientPairList = 6; // "colorgradienttext"
constexpr DWORD kBackImage = 1;
constexpr DWORD kBackGradient = 2;
constexpr DWORD kNoGradient = 1000;
constexpr DWORD kWordWrapFlag = 0x1000;
using Pair = std::pair<COLORREF, COLORREF>;

// The order flags of the block, by what they order.
enum : int {
    kStyleOrder = 0,
    kBackOrder = 1,
    kGradientOrder = 2,
    kTextPairOrder = 3,
    kGradientPairOrder = 4
};

// The index of the next pick among n entries: at random unless cycling.
int PickIndex(int n, DWORD cycle, const RandomSource& random)
{
    return n > 1 && cycle == 0 ? PickRandomIndex(n, random) : 0;
}

void Refill(DwordList& deck, const SelectionMap& choices)
{
    deck.clear();
    for (const auto& [id, on] : choices) // a map: ascending ids
        if (on == 1)
            deck.push_back(id);
}

// The pairs of the list named by ids, in id order; the default pair when none matches.
void RefillPairs(std::vector<Pair>& deck, int list, const DwordList& ids)
{
    deck.clear();
    if (const ColorPairList* pairs = GetColorPairList(list))
        for (DWORD id : ids)
            for (const ColorPair& pair : *pairs)
                if (pair.dwId == id) {
                    deck.emplace_back(pair.crFirst, pair.crSecond);
                    break;
                }
    if (deck.empty())
        deck.emplace_back(0x0000FF, 0xFF0000);
}

Pair PickPair(std::vector<Pair>& deck, int list, const DwordList& ids, DWORD cycle,
    const RandomSource& random)
{
    if (deck.empty())
        RefillPairs(deck, list, ids);
    const int at = PickIndex(static_cast<int>(deck.size()), cycle, random);
    const Pair picked = deck[static_cast<size_t>(at)];
    deck.erase(deck.begin() + at);
    return picked;
}

// A 32-bit top-down memory surface with its pixels at hand.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr;
    LONG width = 0, height = 0;

    Surface(LONG w, LONG h)
    {
        if (w <= 0 || h <= 0)
            return;
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0) : nullptr;
        if (!bitmap || !pixels)
            return;
        old = SelectObject(dc, bitmap);
        bits = static_cast<DWORD*>(pixels);
        width = w;
        height = h;
    }
    ~Surface()
    {
        if (old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    bool Valid() const { return bits != nullptr; }
};

// The face fill of an image or gradient background, at the size of the text rectangle.
bool PaintFaceFill(const CTextBlock& block, Surface& fill)
{
    const RECT all { 0, 0, fill.width, fill.height };
    if (block.backStyle == kBackGradient) {
        const int steps = static_cast<int>(std::clamp<DWORD>(block.stepsFrom, 1, 256));
        return KitGradientFill(fill.dc, &all, static_cast<int>(block.gradientId),
                   block.gradientColor1, block.gradientColor2, steps)
            == KIT_SUCCESS;
    }
    // Before a show deals a picture (the preview, a first paint) a single file is its own.
    const CString path = !block.currentImage.IsEmpty() ? block.currentImage
        : block.imageSource == 1                       ? block.imagePath
                                                       : CString();
    if (block.backStyle != kBackImage || path.IsEmpty())
        return false;
    KitBitmap picture {};
    if (KitLoadFile(path, &picture, 24, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
        != KIT_SUCCESS)
        return false;
    HBRUSH free = CreateSolidBrush(block.freeSpaceColor);
    FillRect(fill.dc, &all, free);
    DeleteObject(free);
    const RECT source { 0, 0, picture.Width, picture.Height };
    if (block.imageTiled && picture.Width > 0 && picture.Height > 0) {
        for (LONG y = 0; y < fill.height; y += picture.Height)
            for (LONG x = 0; x < fill.width; x += picture.Width) {
                const RECT tile { x, y, x + picture.Width, y + picture.Height };
                KitPaintDC(fill.dc, &picture, &source, nullptr, &tile, nullptr, SRCCOPY);
            }
    } else {
        KitPaintDC(fill.dc, &picture, &source, nullptr, &all, nullptr, SRCCOPY);
    }
    KitFreeBitmap(&picture);
    return true;
}

// The picture files of a folder, in the order the folder lists them.
std::vector<CString> FolderPictures(const CString& folder)
{
    static const char* const kExtensions[]
        = { ".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".gif", ".tif", ".tiff" };
    std::vector<CString> found;
    WIN32_FIND_DATA data {};
    HANDLE search = FindFirstFile(folder + "/*", &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = data.cFileName;
        const int dot = name.ReverseFind('.');
        CString extension = dot >= 0 ? name.Mid(dot) : CString();
        extension.MakeLower();
        for (const char* known : kExtensions)
            if (extension == known) {
                found.push_back(folder + "/" + name);
                break;
            }
    } while (FindNextFile(search, &data));
    FindClose(search);
    return found;
}

} // namespace

// ---- choosing ----------------------------------------------------------------------------------

void CTextBlock::ChooseNext(const RandomSource& random)
{
    if (!canChoose) {
        textStyle = 0;
        stylesExhausted = TRUE;
        return;
    }
    const Pair text
        = PickPair(textPairDeck, kTextPairList, textPairIds, orderFlags[kTextPairOrder], random);
    textColor = text.first;
    borderColor = text.second;
    const Pair gradient = PickPair(gradientPairDeck, kGradientPairList, gradientPairIds,
        orderFlags[kGradientPairOrder], random);
    gradientColor1 = gradient.first;
    gradientColor2 = gradient.second;

    if (styleDeck.empty() && !stylesExhausted)
        Refill(styleDeck, textStyleChoices);
    if (styleDeck.empty()) {
        textStyle = 0;
        stylesExhausted = TRUE;
        return;
    }
    const int style
        = PickIndex(static_cast<int>(styleDeck.size()), orderFlags[kStyleOrder], random);
    textStyle = styleDeck[static_cast<size_t>(style)];
    styleDeck.erase(styleDeck.begin() + style);

    if (!backsExhausted) {
        if (backDeck.empty())
            Refill(backDeck, backChoices);
        if (backDeck.empty()) {
            backStyle = 0;
            backsExhausted = TRUE;
        } else {
            // The gradient entry weighs as much as the gradients it stands for together.
            const int n = static_cast<int>(backDeck.size());
            const bool withGradient
                = std::find(backDeck.begin(), backDeck.end(), kBackGradient) != backDeck.end();
            const int g = withGradient ? static_cast<int>(gradientDeck.size()) : 0;
            const int at = PickIndex(n + g, orderFlags[kBackOrder], random);
            if (at < n) {
                backStyle = backDeck[static_cast<size_t>(at)];
                backDeck.erase(backDeck.begin() + at);
            } else {
                backStyle = kBackGradient;
            }
        }
    }
    // A background picture: the file itself, or one of a folder's pictures at random. An
    // album as the source names no files here: the face keeps the text colour.
    if (backStyle == kBackImage) {
        currentImage.Empty();
        if (imageSource == 1) {
            currentImage = imagePath;
        } else if (imageSource == 2) {
            const std::vector<CString> pictures = FolderPictures(imagePath);
            if (!pictures.empty())
                currentImage = pictures[static_cast<size_t>(
                    PickRandomIndex(static_cast<int>(pictures.size()), random))];
        }
    }
    if (backStyle == kBackGradient && !gradientsExhausted) {
        if (gradientDeck.empty())
            Refill(gradientDeck, gradientChoices);
        if (gradientDeck.empty()) {
            gradientId = kNoGradient;
            gradientsExhausted = TRUE;
        } else {
            const int at = PickIndex(
                static_cast<int>(gradientDeck.size()), orderFlags[kGradientOrder], random);
            gradientId = gradientDeck[static_cast<size_t>(at)];
            gradientDeck.erase(gradientDeck.begin() + at);
        }
    }
}

// ---- painting ----------------------------------------------------------------------------------

CString TitleText(const CTextBlock& block, const CString* fieldText)
{
    if (block.textSource == 0)
        return block.text;
    if (!fieldText || block.fieldId == -1)
        return "Sample";
    return *fieldText;
}

RECT TitleTextRect(const CTextBlock& block, const RECT& area)
{
    const LONG percent = static_cast<LONG>(std::min<DWORD>(block.occupyPercent, 100));
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    const LONG nw = w * percent / 100, nh = h * percent / 100;
    RECT r;
    r.left = std::max<LONG>(area.left + (w - nw) / 2, 0);
    r.top = std::max<LONG>(area.top + (h - nh) / 2, 0);
    r.right = r.left + nw;
    r.bottom = r.top + nh;
    return r;
}

BOOL PaintTitle(
    HDC dc, const CTextBlock& block, const RECT& target, const RECT* image, LPCTSTR text)
{
    if (!dc || !text || !*text)
        return FALSE;
    const RECT area = block.fitToImage && image ? *image : target;
    const RECT rect = TitleTextRect(block, area);
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return FALSE;
    LOGFONT lf = block.font.lf;
    if (lf.lfHeight == 0)
        lf.lfHeight = -std::max<LONG>(12, (area.bottom - area.top) / 10);
    HFONT font = CreateFontIndirect(&lf);
    const DWORD flags = (block.textStyle & KIT_TEXT_KIND_MASK) | block.hAlignFlags
        | block.vAlignFlags | (block.wordWrap ? kWordWrapFlag : 0);
    const auto draw = [&](HDC into, const RECT& where, DWORD style, COLORREF face) {
        return block.angle == 0
            ? KitDrawEffectText(into, text, &where, style, block.shadowX, block.shadowY, face,
                block.shadowColor, block.borderColor, font, nullptr)
            : KitDrawRotatedEffectText(into, text, &where, style,
                static_cast<int>(block.angle * 10), block.shadowX, block.shadowY, face,
                block.shadowColor, block.borderColor, font, nullptr);
    };
    const BOOL drawn = draw(dc, rect, flags, block.textColor) == KIT_SUCCESS;
    // An image or a gradient fills the letters' face: the face drawn white on black gives
    // the mask through which the fill replaces what the text colour painted.
    if (drawn && (block.backStyle == kBackImage || block.backStyle == kBackGradient)) {
        Surface fill(w, h), mask(w, h), slide(w, h);
        if (fill.Valid() && mask.Valid() && slide.Valid() && PaintFaceFill(block, fill)) {
            const RECT local { 0, 0, w, h };
            FillRect(mask.dc, &local, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            const DWORD faceOnly = (flags & ~KIT_TEXT_KIND_MASK);
            draw(mask.dc, local, faceOnly, RGB(255, 255, 255));
            BitBlt(slide.dc, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
            const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
            for (size_t i = 0; i < count; ++i)
                if (mask.bits[i] & 0x00FFFFFF)
                    slide.bits[i] = fill.bits[i];
            BitBlt(dc, rect.left, rect.top, w, h, slide.dc, 0, 0, SRCCOPY);
        }
    }
    DeleteObject(font);
    return drawn;
}
