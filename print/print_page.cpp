// print/print_page.cpp
//
// Recording pages, replaying them onto a device, and drawing their pictures: loaded from
// files (with the removable-volume prompt and the item's thumbnail as fall-backs) or given as
// bitmaps, by one of four picture methods on a printer, or through the preview's cache.
#include "print/print_page.h"

#include "core/picture_frame.h"
#include "core/volume_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_handlers.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The string asking for the removable volume of a picture to print.
constexpr UINT IDS_PRINT_INSERT_DISK = 59866;

// A rectangle with swapped edges counts as empty too, not only one without area.
bool EmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Sharing an edge is not meeting: a rectangle ending at x = 100 and one starting at 100 give
// false.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// This and SetAlign wrap the GDI calls in plain functions whose type fits the template parameter
// below; the GDI ones carry their own calling convention on 32-bit Windows.
COLORREF SetColour(HDC hdc, COLORREF colour)
{
    return ::SetTextColor(hdc, colour);
}
UINT SetAlign(HDC hdc, UINT align)
{
    return ::SetTextAlign(hdc, align);
}

// A text colour or alignment: set on the DC; the first change of a replay keeps the DC's
// own value for Restore.
template <typename Value, Value (*Set)(HDC, Value), DWORD Bit, Value RenderContext::*Saved>
class TextStateCommand final : public RenderCommand {
public:
    explicit TextStateCommand(Value value)
        : m_value(value)
    {
    }
    int Apply(RenderContext& c) override
    {
        // The setter returns the previous value. Only the first one is the DC's own; later ones
        // were set by this replay and must not overwrite it.
        const Value old = Set(c.hdc, m_value);
        if (!(c.saved & Bit)) {
            c.*Saved = old;
            c.saved |= Bit;
        }
        return 1;
    }

private:
    Value m_value;
};

using TextColorCommand
    = TextStateCommand<COLORREF, SetColour, PPS_TEXTCOLOR, &RenderContext::savedTextColor>;
using TextAlignCommand
    = TextStateCommand<UINT, SetAlign, PPS_TEXTALIGN, &RenderContext::savedTextAlign>;

// Selects an object made for the replay: the first of its kind keeps the DC's own for
// Restore, a later one deletes the one it replaces.
template <typename Handle>
void SelectMade(RenderContext& c, Handle made, DWORD bit, Handle& saved, Handle& created)
{
    if (!made)
        return; // the previous one stays selected
    // The new object is selected before the old one is deleted, because GDI does not properly
    // delete an object that is still selected in a DC.
    HGDIOBJ old = SelectObject(c.hdc, made);
    if (!(c.saved & bit)) {
        saved = reinterpret_cast<Handle>(old);
        c.saved |= bit;
    } else if (created) {
        DeleteObject(created);
    }
    // From here the context owns the object, until a later command of the same kind replaces it or
    // Restore deletes it.
    created = made;
}

// Creates a GDI object from its record for the replay's device.
HFONT MakeFont(const LOGFONT& record, const RenderContext& c)
{
    LOGFONT lf = record;
    // A point is 20 page units, hence the factor. At 600 dpi with a scale of 600/1440, a height of
    // -12 becomes -12 * 12000 / 1440 = -100 pixels.
    lf.lfHeight = MulDiv(record.lfHeight, c.scaleYNum * 20, c.scaleYDen);
    return CreateFontIndirect(&lf);
}
HPEN MakePen(const LOGPEN& record, const RenderContext&)
{
    // The width goes to GDI as recorded; unlike font heights it is not scaled.
    return CreatePenIndirect(&record);
}
HBRUSH MakeBrush(const LOGBRUSH& record, const RenderContext&)
{
    return CreateBrushIndirect(&record);
}

// A font, pen or brush command: the object made from its record and selected.
template <typename Record, typename Handle, Handle (*Make)(const Record&, const RenderContext&),
    DWORD Bit, Handle RenderContext::*Saved, Handle RenderContext::*Created>
class ObjectCommand final : public RenderCommand {
public:
    explicit ObjectCommand(const Record& record)
        : m_record(record)
    {
    }
    int Apply(RenderContext& c) override
    {
        // The GDI object is made anew in each replay, so one recorded page can go to devices of
        // different resolution.
        SelectMade(c, Make(m_record, c), Bit, c.*Saved, c.*Created);
        return 1;
    }

private:
    Record m_record;
};

// Font heights are points: the replay scales them to the device.
using FontCommand = ObjectCommand<LOGFONT, HFONT, MakeFont, PPS_FONT, &RenderContext::savedFont,
    &RenderContext::createdFont>;
using PenCommand = ObjectCommand<LOGPEN, HPEN, MakePen, PPS_PEN, &RenderContext::savedPen,
    &RenderContext::createdPen>;
using BrushCommand = ObjectCommand<LOGBRUSH, HBRUSH, MakeBrush, PPS_BRUSH,
    &RenderContext::savedBrush, &RenderContext::createdBrush>;

// Text at a point in page units. The alignment is kept only for Describe; during a replay it comes
// from the TextAlignCommand recorded earlier.
class TextCommand final : public RenderCommand {
public:
    TextCommand(int x, int y, std::string text, UINT align)
        : m_x(x)
        , m_y(y)
        , m_text(std::move(text))
        , m_align(align)
    {
    }
    void Describe(PageContents& c) const override
    {
        c.texts.push_back({ m_x, m_y, m_align, m_text });
    }
    int Apply(RenderContext& c) override
    {
        const POINT p = c.Map(m_x, m_y);
        // The length is passed, so the text is not cut at a zero character inside it.
        return TextOut(c.hdc, p.x, p.y, m_text.data(), static_cast<int>(m_text.size()));
    }

private:
    int m_x;
    int m_y;
    std::string m_text;
    UINT m_align; // the alignment recorded before it
};

// A line in page units, drawn with the pen then selected. LineTo leaves out the end point itself.
class LineCommand final : public RenderCommand {
public:
    LineCommand(int x1, int y1, int x2, int y2)
        : m_from { x1, y1 }
        , m_to { x2, y2 }
    {
    }
    void Describe(PageContents& c) const override { ++c.lines; }
    int Apply(RenderContext& c) override
    {
        const POINT a = c.Map(m_from.x, m_from.y);
        const POINT b = c.Map(m_to.x, m_to.y);
        MoveToEx(c.hdc, a.x, a.y, nullptr);
        return LineTo(c.hdc, b.x, b.y);
    }

private:
    POINT m_from;
    POINT m_to;
};

// A rectangle outlined with the selected pen and filled with the selected brush; an outline alone
// needs the hollow brush selected before it.
class RectangleCommand final : public RenderCommand {
public:
    explicit RectangleCommand(const RECT& r)
        : m_rect(r)
    {
    }
    void Describe(PageContents& c) const override { c.rectangles.push_back(m_rect); }
    int Apply(RenderContext& c) override
    {
        // Swapped edges are refused before mapping, as GDI would draw them all the same. A
        // rectangle of no width or height still passes.
        if (m_rect.left > m_rect.right || m_rect.top > m_rect.bottom)
            return 0;
        const RECT r = c.MapRect(m_rect);
        return Rectangle(c.hdc, r.left, r.top, r.right, r.bottom);
    }

private:
    RECT m_rect;
};

// The thumbnail an album keeps for the item, or null.
KitBitmap* StoredThumbnail(CBaseItem* item)
{
    // Gives null for a null item and for items that are not images.
    auto* image = dynamic_cast<CImageItem*>(item);
    return image ? image->GetThumbnailBitmap() : nullptr;
}

// The picture of an image file command on a printer.
int PrintImageFile(RenderContext& c, const std::string& path, const CImageAdjust* adjust,
    const RECT& frame, WORD flags, DWORD method, DWORD imagePage, BYTE noPrompt, BYTE useItem,
    CBaseItem* item, const DWORD fit[2])
{
    // Results follow DrawBitmapToPrinter: 1 drawn, 0 nothing to draw, -1 failed or placeholder
    // drawn, -2 bad arguments. Replay does not look at them; what stops it is c.status.
    if (path.empty() || !c.hdc)
        return -2;
    if (EmptyRect(frame))
        return 0;
    KitBitmapPtr picture;
    // A non-zero kind is not loaded as an image file at all; it goes straight to the thumbnail
    // below.
    const int kind = GetCustomMediaKind(path.c_str(), nullptr);
    if (kind == 0) {
        int answer = 0;
        // The prompt needs the item for its label and serial, and is skipped for later pages of a
        // multi-page file.
        if (!noPrompt && imagePage <= 1 && useItem && item) {
            CString label;
            item->GetVolumeLabel(label);
            answer = PromptInsertVolume(c.owner, path.c_str(), item->GetVolumeSerial(), label,
                MB_ABORTRETRYIGNORE, IDS_PRINT_INSERT_DISK);
            // The answer is left in the context, where Replay finds a 2 and drops the rest of the
            // page.
            if (answer != 0)
                c.status = static_cast<DWORD>(answer);
            if (answer == 2)
                return 0;
        }
        // Ignoring the prompt leaves this picture out; the next one is tried again.
        if (answer != 1)
            picture = LoadImageFilePage(path.c_str(), static_cast<int>(imagePage), item);
    }
    if (picture) {
        // The corrections and the fit work on the bitmap loaded just above, so neither the file
        // nor the album item changes.
        if (adjust)
            adjust->Apply(picture.Get());
        ApplyFitOptions(picture.Get(), fit, frame.right - frame.left, frame.bottom - frame.top);
        return DrawBitmapToPrinter(picture.Get(), c.hdc, &frame, flags, method, path.c_str());
    }
    // Reached when nothing was loaded. The thumbnail is drawn without corrections or fit, since it
    // belongs to the item and must not be altered; with no thumbnail either, the missing-image
    // mark is drawn.
    KitBitmap* thumbnail = useItem ? StoredThumbnail(item) : nullptr;
    return DrawBitmapToPrinter(thumbnail, c.hdc, &frame, flags, method, path.c_str());
}

// The picture of an image file command in the preview.
int DrawImageFromProvider(RenderContext& c, const std::string& path, const CImageAdjust* adjust,
    const RECT& frame, WORD flags, DWORD imagePage, BYTE useItem, CBaseItem* item,
    const DWORD fit[2])
{
    if (path.empty() || !c.hdc || !c.provider.get)
        return -2;
    // An empty clip means no clipping. Testing before the provider is called spares loading
    // pictures outside the area being repainted.
    if (EmptyRect(frame) || (!EmptyRect(c.clip) && !Meets(frame, c.clip)))
        return 0;
    // The frame is already in device units here; it lets the provider turn or crop the picture to
    // the frame's proportions.
    KitBitmap* bitmap
        = c.provider.get(path.c_str(), c.provider.data, adjust, item, imagePage, fit, &frame);
    // Remembered because the thumbnail below belongs to the item and must never reach the
    // provider's free.
    const bool fromProvider = bitmap != nullptr;
    if (!bitmap && useItem)
        bitmap = StoredThumbnail(item);
    const int result = DrawBitmapToScreen(bitmap, c.hdc, &frame, &c.clip, flags, c.scaleXNum,
        c.scaleXDen, c.scaleYNum, c.scaleYDen, path.c_str());
    // Runs after the drawing whatever its result, so that a bitmap from the provider is given back
    // on failure as well.
    if (fromProvider) {
        if (c.provider.touch)
            c.provider.touch(bitmap, c.provider.data);
        if (c.provider.free)
            c.provider.free(bitmap, c.provider.data);
    }
    return result;
}

// A picture named by its path and loaded only at replay, so a recorded page stays small. It keeps
// its own copies of the path, corrections and fit options and a reference to the item, so the
// caller may drop its own after recording.
class ImageFileCommand final : public RenderCommand {
public:
    ImageFileCommand(std::string path, const CImageAdjust* adjust, const RECT& frame, WORD flags,
        DWORD method, DWORD imagePage, BYTE noPrompt, BYTE useItem, CBaseItem* item,
        const DWORD* fit)
        : m_path(std::move(path))
        , m_frame(frame)
        , m_flags(flags)
        , m_method(method)
        , m_imagePage(imagePage)
        , m_noPrompt(noPrompt)
        , m_useItem(useItem)
        , m_item(item)
    {
        if (adjust)
            m_adjust = std::make_unique<CImageAdjust>(*adjust);
        // Without fit options both stay 0, which means no turning and no cropping.
        if (fit) {
            m_fit[0] = fit[0];
            m_fit[1] = fit[1];
        }
    }
    void Describe(PageContents& c) const override
    {
        c.pictures.push_back({ m_frame, m_flags, m_path, m_imagePage });
    }
    int Apply(RenderContext& c) override
    {
        const RECT frame = c.MapRect(m_frame);
        // On a printer the file is loaded directly, with prompt and picture method; in the preview
        // it comes through the provider, which may cache it, and nobody is prompted.
        if (c.printing)
            return PrintImageFile(c, m_path, m_adjust.get(), frame, m_flags, m_method, m_imagePage,
                m_noPrompt, m_useItem, m_item.Get(), m_fit);
        return DrawImageFromProvider(
            c, m_path, m_adjust.get(), frame, m_flags, m_imagePage, m_useItem, m_item.Get(), m_fit);
    }

private:
    std::string m_path;
    std::unique_ptr<CImageAdjust> m_adjust;
    RECT m_frame;
    WORD m_flags;
    DWORD m_method;
    DWORD m_imagePage;
    BYTE m_noPrompt;
    BYTE m_useItem;
    ComPtr<CBaseItem> m_item;
    DWORD m_fit[2] = { 0, 0 };
};

// A picture given as a ready bitmap. Only the pointer is kept, so the caller's bitmap must outlive
// every replay of the page.
class BitmapCommand final : public RenderCommand {
public:
    BitmapCommand(KitBitmap* bitmap, const RECT& frame, WORD flags, DWORD method)
        : m_bitmap(bitmap)
        , m_frame(frame)
        , m_flags(flags)
        , m_method(method)
    {
    }
    void Describe(PageContents& c) const override
    {
        // An empty path and page 0 mark a picture that did not come from a file.
        c.pictures.push_back({ m_frame, m_flags, std::string(), 0 });
    }
    int Apply(RenderContext& c) override
    {
        const RECT frame = c.MapRect(m_frame);
        if (c.printing)
            return DrawBitmapToPrinter(m_bitmap, c.hdc, &frame, m_flags, m_method, nullptr);
        return DrawBitmapToScreen(m_bitmap, c.hdc, &frame, &c.clip, m_flags, c.scaleXNum,
            c.scaleXDen, c.scaleYNum, c.scaleYDen, nullptr);
    }

private:
    KitBitmap* m_bitmap; // the caller's
    RECT m_frame;
    WORD m_flags;
    DWORD m_method;
};

KitBitmap* ProviderGet(LPCTSTR path, void* data, const CImageAdjust* adjust, CBaseItem* item,
    DWORD imagePage, const DWORD fit[2], const RECT* frame)
{
    return LoadPrintBitmap(path, data, adjust, item, imagePage, fit, frame);
}

// Matches ProviderGet, which hands over a bitmap of its own on each call.
void ProviderFree(KitBitmap* bitmap, void*)
{
    FreeBitmap(bitmap);
}

// Where a w x h picture goes in a frame; empty when nowhere.
RECT Place(const RECT& frame, LONG w, LONG h, WORD flags)
{
    RECT placed {};
    // Fills the frame exactly, even if that distorts the picture; the other flags are left to
    // FitRectToFrame.
    if ((flags & FIT_FRAME) != 0)
        return frame;
    FitRectToFrame(&placed, &frame, w, h, flags);
    return placed;
}

} // namespace

// --- RenderContext ------------------------------------------------------------------------------

void RenderContext::Init(HDC dc, BOOL isPrinting, const RECT* clipRect, int sxNum, int sxDen,
    int syNum, int syDen, int orgX, int orgY, int offX, int offY, HWND ownerWindow)
{
    *this = RenderContext {};
    hdc = dc;
    printing = isPrinting ? 1 : 0;
    // Without a clip the rectangle stays all zeros, which the drawing code takes as no clipping.
    if (clipRect)
        clip = *clipRect;
    scaleXNum = sxNum;
    // A zero denominator becomes 1, because MulDiv fails on a division by zero.
    scaleXDen = sxDen ? sxDen : 1;
    scaleYNum = syNum;
    scaleYDen = syDen ? syDen : 1;
    originX = orgX;
    originY = orgY;
    offsetX = offX;
    offsetY = offY;
    owner = ownerWindow;
    // Set on every Init, so a caller with a provider of its own has to put it in afterwards.
    provider = DefaultBitmapProvider();
}

// Scales from page units of 1/1440 inch to device pixels: at 600 dpi, x = 720 maps to 720 * 600 /
// 1440 = 300. Replay later takes off the unprintable edge.
void RenderContext::InitForPrinting(HDC dc, HWND ownerWindow)
{
    Init(dc, TRUE, nullptr, GetDeviceCaps(dc, LOGPIXELSX), 1440, GetDeviceCaps(dc, LOGPIXELSY),
        1440, 0, 0, 0, 0, ownerWindow);
}

POINT RenderContext::Map(LONG x, LONG y) const
{
    // The origin is in page units and comes off before scaling; the offset is in device units and
    // is added after it.
    return POINT { MulDiv(x - originX, scaleXNum, scaleXDen) + offsetX,
        MulDiv(y - originY, scaleYNum, scaleYDen) + offsetY };
}

RECT RenderContext::MapRect(const RECT& r) const
{
    // Both corners are mapped instead of scaling width and height, so rectangles that share an
    // edge on the page share it on the device too, without gaps from rounding.
    const POINT a = Map(r.left, r.top);
    const POINT b = Map(r.right, r.bottom);
    return RECT { a.x, a.y, b.x, b.y };
}

// Gives the DC back the state it had before the replay, touching only what the commands changed.
// As saved ends at 0, a second call does nothing.
void RenderContext::Restore()
{
    if (saved & PPS_TEXTCOLOR)
        ::SetTextColor(hdc, savedTextColor);
    if (saved & PPS_TEXTALIGN)
        ::SetTextAlign(hdc, savedTextAlign);
    auto putBack = [&](DWORD bit, HGDIOBJ original, HGDIOBJ& made) {
        if (!(saved & bit))
            return;
        // The DC's own object goes back in first, which frees the made one for deletion.
        SelectObject(hdc, original);
        if (made)
            DeleteObject(made);
        made = nullptr;
    };
    // Copies of the generic handle type, since the lambda's reference cannot bind to an HFONT,
    // HPEN or HBRUSH member; that is why the members are cleared separately below.
    auto font = reinterpret_cast<HGDIOBJ>(createdFont);
    auto pen = reinterpret_cast<HGDIOBJ>(createdPen);
    auto brush = reinterpret_cast<HGDIOBJ>(createdBrush);
    putBack(PPS_FONT, reinterpret_cast<HGDIOBJ>(savedFont), font);
    putBack(PPS_PEN, reinterpret_cast<HGDIOBJ>(savedPen), pen);
    putBack(PPS_BRUSH, reinterpret_cast<HGDIOBJ>(savedBrush), brush);
    createdFont = nullptr;
    createdPen = nullptr;
    createdBrush = nullptr;
    saved = 0;
}

// Loads a picture on each request and frees it after drawing, with no caching and no touch
// callback.
BitmapProvider DefaultBitmapProvider()
{
    return BitmapProvider { ProviderGet, ProviderFree, nullptr, nullptr };
}

// --- PrintPage ----------------------------------------------------------------------------------

void PrintPage::SetTextColor(COLORREF color)
{
    // The page remembers the state it has recorded and skips a command that would change nothing.
    // The flag matters: without it, a first colour equal to the member's initial value would be
    // lost.
    if ((m_state & PPS_TEXTCOLOR) && m_textColor == color)
        return;
    m_state |= PPS_TEXTCOLOR;
    m_textColor = color;
    Add(std::make_unique<TextColorCommand>(color));
}

void PrintPage::SetTextAlign(UINT align)
{
    if ((m_state & PPS_TEXTALIGN) && m_textAlign == align)
        return;
    m_state |= PPS_TEXTALIGN;
    m_textAlign = align;
    Add(std::make_unique<TextAlignCommand>(align));
}

void PrintPage::SelectFont(const LOGFONT* font)
{
    // The records are compared byte for byte, so leftovers after the face name's terminator count
    // as a difference; that only costs one more command.
    if (!font || ((m_state & PPS_FONT) && std::memcmp(&m_font, font, sizeof m_font) == 0))
        return;
    m_state |= PPS_FONT;
    m_font = *font;
    Add(std::make_unique<FontCommand>(*font));
}

void PrintPage::SelectPen(const LOGPEN* pen)
{
    if (!pen || ((m_state & PPS_PEN) && std::memcmp(&m_pen, pen, sizeof m_pen) == 0))
        return;
    m_state |= PPS_PEN;
    m_pen = *pen;
    Add(std::make_unique<PenCommand>(*pen));
}

void PrintPage::SelectPen(UINT style, int width, COLORREF color)
{
    // Zeroed first, so that equal pens also compare equal in the memcmp of the other overload.
    LOGPEN pen {};
    pen.lopnStyle = style;
    pen.lopnWidth = POINT { width, 0 };
    pen.lopnColor = color;
    SelectPen(&pen);
}

void PrintPage::SelectBrush(const LOGBRUSH* brush)
{
    if (!brush || ((m_state & PPS_BRUSH) && std::memcmp(&m_brush, brush, sizeof m_brush) == 0))
        return;
    m_state |= PPS_BRUSH;
    m_brush = *brush;
    Add(std::make_unique<BrushCommand>(*brush));
}

// Makes the rectangles that follow outlines only, leaving what lies under them visible.
void PrintPage::SelectHollowBrush()
{
    LOGBRUSH hollow {};
    hollow.lbStyle = BS_HOLLOW;
    SelectBrush(&hollow);
}

// Records text with a copy of its characters. A negative length means up to the terminator; with a
// positive one the text need not be terminated, but must hold that many characters.
void PrintPage::AddText(int x, int y, LPCTSTR text, int length)
{
    if (!text || length == 0)
        return;
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // TA_LEFT is the alignment a DC starts with, so it stands for a page that has not set one.
    Add(std::make_unique<TextCommand>(
        x, y, std::string(text, n), (m_state & PPS_TEXTALIGN) ? m_textAlign : TA_LEFT));
}

void PrintPage::AddLine(int x1, int y1, int x2, int y2)
{
    Add(std::make_unique<LineCommand>(x1, y1, x2, y2));
}

void PrintPage::AddRectangle(const RECT* rect)
{
    if (rect)
        Add(std::make_unique<RectangleCommand>(*rect));
}

// Does not open the file: a picture that cannot be loaded shows up only at replay, as the
// thumbnail or the missing-image mark.
void PrintPage::AddImageFile(LPCTSTR path, const CImageAdjust* adjust, const RECT* frame,
    WORD flags, DWORD pictureMethod, BYTE useItem, CBaseItem* item, DWORD imagePage, BYTE noPrompt,
    const DWORD* fitOptions)
{
    if (!path || !*path || !frame)
        return;
    Add(std::make_unique<ImageFileCommand>(path, adjust, *frame, flags, pictureMethod, imagePage,
        noPrompt, useItem, item, fitOptions));
}

// A null bitmap records nothing, so unlike a missing file it leaves no mark on the page.
void PrintPage::AddBitmap(KitBitmap* bitmap, const RECT* frame, WORD flags, DWORD pictureMethod)
{
    if (!bitmap || !frame)
        return;
    Add(std::make_unique<BitmapCommand>(bitmap, *frame, flags, pictureMethod));
}

// Runs the commands in recorded order, which matters because text, lines and rectangles use
// whatever font, pen and brush were selected before them. For printing it shifts the context's
// offsets in place, so such a context needs a new Init before the next page. The return of 1 also
// covers a replay cut short; status tells the difference.
int PrintPage::Replay(RenderContext* context) const
{
    if (!context || !context->hdc)
        return 0;
    if (context->printing) {
        // Page units start at the paper's edge, the device at its printable area.
        context->offsetX -= GetDeviceCaps(context->hdc, PHYSICALOFFSETX);
        // With an unprintable edge of 100 pixels at 600 dpi, a point at 720 page units lands on
        // device pixel 300 - 100 = 200.
        context->offsetY -= GetDeviceCaps(context->hdc, PHYSICALOFFSETY);
    }
    for (const auto& command : m_commands) {
        command->Apply(*context);
        // Status 2 comes from the volume prompt and ends this page.
        if (context->status == 2)
            break;
    }
    // Also needed after an early stop, or the DC would keep objects this replay made.
    context->Restore();
    return 1;
}

// Gathers texts, pictures, rectangles and the number of lines in page units, without a device and
// without loading a picture.
PageContents PrintPage::Describe() const
{
    PageContents contents;
    for (const auto& command : m_commands)
        command->Describe(contents);
    return contents;
}

// --- PrintPageList ------------------------------------------------------------------------------

int PrintPageList::GetCompleteCount() const
{
    const int n = GetCount();
    // Only the last page can still be in the making: three pages with the last one unfinished give
    // 2. The test for n guards back() on an empty list.
    return n > 0 && !m_pages.back()->m_complete ? n - 1 : n;
}

void PrintPageList::Clear()
{
    // The cache knows its entries by page address, so it goes first; a later page at the same
    // address could otherwise be given old pictures.
    m_cache.Clear();
    m_pages.clear();
}

// --- PreviewBitmapCache -------------------------------------------------------------------------

void PreviewBitmapCache::FreeEntry(Entry& entry)
{
    // Lets go of the bitmaps the entry owns but leaves the entry in the list; removing it is the
    // caller's step.
    entry.bitmaps.clear();
}

// Every pointer handed out by Get is invalid after this.
void PreviewBitmapCache::Clear()
{
    for (auto& entry : m_entries)
        FreeEntry(entry);
    m_entries.clear();
}

bool PreviewBitmapCache::Holds(const PrintPage* page) const
{
    // Compares addresses only and never looks into the page.
    return std::any_of(
        m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.page == page; });
}

// Moves a page's entry to the front, the most recently used end, so it is dropped last. A page
// without an entry is ignored.
void PreviewBitmapCache::Touch(const PrintPage* page)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->page == page) {
            // The splice relinks the node without copying its bitmaps; the return follows at once,
            // as the search is over.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return;
        }
}

// Finds or loads a picture for a page. The cache keeps ownership: the caller must not free the
// result, which lasts until its page is dropped or the cache is cleared.
KitBitmap* PreviewBitmapCache::Get(LPCTSTR path, const PrintPage* page, const CImageAdjust* adjust,
    CBaseItem* item, const SIZE* limit, DWORD imagePage, const DWORD fitOptions[2],
    const RECT* frame)
{
    if (!path)
        return nullptr;
    auto entryGet = [&](Entry& entry) -> KitBitmap* {
        // Lower case, as Windows file names ignore case and two spellings of one path should share
        // a bitmap.
        std::string key(path);
        std::transform(key.begin(), key.end(), key.begin(),
            [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        auto& bitmaps = entry.bitmaps[key];
        // Image pages 0 and 1 both mean the first slot; page 3 uses index 2, and the slots before
        // it stay null until asked for.
        const size_t index = imagePage <= 1 ? 0 : imagePage - 1;
        if (bitmaps.size() <= index)
            bitmaps.resize(index + 1);
        // A failed load leaves the slot null, so the next request tries again.
        if (!bitmaps[index])
            bitmaps[index] = KitBitmapPtr::Adopt(
                LoadPrintBitmap(path, nullptr, adjust, item, imagePage, fitOptions, frame));
        return bitmaps[index].Get();
    };
    KitBitmap* bitmap = nullptr;
    auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.page == page; });
    if (found != m_entries.end()) {
        bitmap = entryGet(*found);
        // The entry was found, so it becomes the most recently used. The bitmap pointer stays
        // valid, as the node itself does not move in memory.
        m_entries.splice(m_entries.begin(), m_entries, found);
    } else {
        // Makes room by dropping the page at the back, the one unused for longest, together with
        // its bitmaps.
        if (m_entries.size() >= kMaxPages) {
            FreeEntry(m_entries.back());
            m_entries.pop_back();
        }
        Entry entry { page, {} };
        bitmap = entryGet(entry);
        // The new entry is not in the list yet, so a page whose first picture fails takes up no
        // place.
        if (!bitmap)
            return nullptr;
        m_entries.push_front(std::move(entry));
    }
    // Shrinks the held bitmap itself, so later requests find it within the limit already and skip
    // this step.
    if (bitmap && limit && (bitmap->Width > limit->cx || bitmap->Height > limit->cy)) {
        RECT box { 0, 0, limit->cx, limit->cy };
        RECT fitted {};
        FitRectToFrame(&fitted, &box, bitmap->Width, bitmap->Height, 0);
        // At least one pixel, since the short side of a very long, thin picture can round down to
        // nothing.
        const LONG w = std::max<LONG>(1, fitted.right - fitted.left);
        const LONG h = std::max<LONG>(1, fitted.bottom - fitted.top);
        KitSizeBitmap(
            bitmap, w, h, bitmap->BitsPerPixel == 1 ? KIT_SIZE_NORMAL : KIT_SIZE_RESAMPLE);
    }
    return bitmap;
}

// --- Pictures -----------------------------------------------------------------------------------

void ApplyFitOptions(KitBitmap* bitmap, const DWORD fit[2], LONG fw, LONG fh)
{
    // Only the frame's proportions count below, not its unit.
    if (!bitmap || !fit)
        return;
    if (fit[0]) {
        const LONG bw = bitmap->Width;
        const LONG bh = bitmap->Height;
        // Turns an upright picture for a wide frame and a wide one for an upright frame. Square
        // pictures and square frames never cause a turn.
        if ((fw > fh && bw < bh) || (fw < fh && bw > bh))
            KitRotateBitmap(bitmap, fit[0] == 1 ? 9000 : -9000, KIT_ROTATE_RESIZE, 0);
    }
    if (fit[1] && fw > 0 && fh > 0) {
        // Read again, because the rotation may have swapped the sides.
        const LONG bw = bitmap->Width;
        const LONG bh = bitmap->Height;
        // Compares the two aspect ratios by cross-multiplying, free of rounding; 64 bits because
        // 50000 * 50000 already exceeds a LONG.
        const long long across = static_cast<long long>(bw) * fh;
        const long long down = static_cast<long long>(bh) * fw;
        if (across > down) {
            // Too wide: a 4000 x 3000 picture in a 1000 x 1000 frame keeps w = 3000 and loses
            // (4000 - 3000) / 2 = 500 columns on the left and as many on the right.
            const LONG w = MulDiv(bh, fw, fh);
            KitTrimBitmap(bitmap, (bw - w) / 2, 0, w, bh);
        } else if (across < down) {
            // Too tall: 3000 x 4000 in the same frame keeps h = 3000 and starts 500 rows down.
            const LONG h = MulDiv(bw, fh, fw);
            KitTrimBitmap(bitmap, 0, (bh - h) / 2, bw, h);
        }
    }
}

// Loads one picture ready to draw, corrected first and then turned and cropped for the frame. The
// unnamed parameter is there for the provider's signature. Files with a custom media kind give
// null, and the preview then falls back on the thumbnail.
KitBitmap* LoadPrintBitmap(LPCTSTR path, void*, const CImageAdjust* adjust, CBaseItem* item,
    DWORD imagePage, const DWORD fitOptions[2], const RECT* frame)
{
    if (!path || !*path || GetCustomMediaKind(path, nullptr) != 0)
        return nullptr;
    KitBitmapPtr picture = LoadImageFilePage(path, static_cast<int>(imagePage), item);
    if (!picture)
        return nullptr;
    if (adjust)
        adjust->Apply(picture.Get());
    if (frame)
        ApplyFitOptions(
            picture.Get(), fitOptions, frame->right - frame->left, frame->bottom - frame->top);
    return picture.Detach(); // the provider's free frees it
}

// Draws a black frame with a red cross where a picture could not be had, and leaves the DC's pen
// and brush as they were.
void DrawMissingImage(HDC hdc, const RECT* frame)
{
    if (!hdc || !frame)
        return;
    const RECT& f = *frame;
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, f.left, f.top, f.right, f.bottom);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(hdc, red);
    // Rectangle and LineTo both leave out the far edge. In a frame from 0 to 100 the border lies
    // on 0 and 99, and the diagonals run from (1,1) to (98,98) and from (1,98) to (98,1), just
    // inside it.
    MoveToEx(hdc, f.left + 1, f.top + 1, nullptr);
    LineTo(hdc, f.right - 1, f.bottom - 1);
    MoveToEx(hdc, f.left + 1, f.bottom - 2, nullptr);
    LineTo(hdc, f.right - 1, f.top);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    // Possible only now that the old pen is back in the DC.
    DeleteObject(red);
}

// Draws one picture on a printer DC: 1 when drawn, 0 when there is nothing to draw, -1 on failure
// or when the mark was drawn instead, -2 without a DC or frame.
int DrawBitmapToPrinter(
    KitBitmap* bitmap, HDC hdc, const RECT* frame, WORD flags, DWORD pictureMethod, LPCTSTR)
{
    if (!hdc || !frame)
        return -2;
    if (EmptyRect(*frame))
        return 0;
    if (!bitmap || !bitmap->Allocated) {
        DrawMissingImage(hdc, frame);
        return -1;
    }
    LONG w = bitmap->Width;
    LONG h = bitmap->Height;
    if (!(flags & (FIT_ENLARGE | FIT_FRAME))) {
        // Pictures without a scale of their own print as 96-dpi pixels.
        w = MulDiv(w, GetDeviceCaps(hdc, LOGPIXELSX), 96);
        h = MulDiv(h, GetDeviceCaps(hdc, LOGPIXELSY), 96);
    }
    RECT dst = Place(*frame, w, h, flags);
    if (EmptyRect(dst))
        return 0;
    // A picture against the very edge of the printable area would lose its first row or
    // column on some printers.
    if (dst.left == 0)
        OffsetRect(&dst, 1, 0);
    // Moves the whole rectangle, so its size, and with it the scale of the picture, stays the
    // same.
    if (dst.top == 0)
        OffsetRect(&dst, 0, 1);
    const LONG dw = dst.right - dst.left;
    const LONG dh = dst.bottom - dst.top;
    // Pages (paper and PDF) are sRGB; pictures are held in the screen's colours, which differ
    // only where the desktop gives the screen a profile.
    KitScopedBitmap srgb;
    // Converts a copy, because the bitmap may belong to the caller, an item or a cache. If copying
    // or converting fails, the unconverted picture is printed. The copy is declared outside the
    // condition since bitmap points to it until the end.
    if (KitScreenHasColorProfile() && KitCopyBitmap(&srgb, bitmap) == KIT_SUCCESS
        && KitScreenToSrgb(&srgb) == KIT_SUCCESS)
        bitmap = &srgb;
    switch (pictureMethod) {
    case 2:
    case 3: {
        KitScopedBitmap copy;
        const KitBitmap* source = bitmap;
        // Method 3 sizes the picture to the exact device pixels here and sends it unscaled; method
        // 2 leaves the stretching to GDI or the driver.
        if (pictureMethod == 3 && (bitmap->Width != dw || bitmap->Height != dh)) {
            if (KitCopyBitmap(&copy, bitmap) != KIT_SUCCESS
                || KitSizeBitmap(&copy, dw, dh, KIT_SIZE_RESAMPLE) != KIT_SUCCESS)
                return -1;
            source = &copy;
        }
        // The memory handle is this function's to free, once the bits have been sent.
        HGLOBAL dib = KitConvertToDIB(source);
        if (!dib)
            return -1;
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        int colours = static_cast<int>(header->biClrUsed);
        // A count of 0 with 8 bits or fewer means a full table: 8 bits give 256 entries of 4
        // bytes, so after a 40-byte header the bits start at 1064.
        if (colours == 0 && header->biBitCount <= 8)
            colours = 1 << header->biBitCount;
        const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize
            + static_cast<size_t>(colours) * sizeof(RGBQUAD);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
        int result;
        if (pictureMethod == 2) {
            const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
            // The height of a DIB is negative when its rows run from the top, so the absolute
            // value is the row count.
            result = StretchDIBits(hdc, dst.left, dst.top, dw, dh, 0, 0, header->biWidth,
                std::abs(header->biHeight), bits, info, DIB_RGB_COLORS, SRCCOPY);
            SetStretchBltMode(hdc, oldMode);
        } else {
            result = SetDIBitsToDevice(hdc, dst.left, dst.top, header->biWidth,
                std::abs(header->biHeight), 0, 0, 0, std::abs(header->biHeight), bits, info,
                DIB_RGB_COLORS);
        }
        GlobalUnlock(dib);
        GlobalFree(dib);
        // Both calls return the number of scan lines they set, so 0 counts as a failure.
        return result > 0 ? 1 : -1;
    }
    default:
        // Methods 0 and 1: the kit paints the picture scaled into the destination.
        return KitPaintDC(hdc, bitmap, nullptr, nullptr, &dst, nullptr, SRCCOPY) == KIT_SUCCESS
            ? 1
            : -1;
    }
}

// The preview's counterpart, with the same results. It also clips and has to cope with the DC's
// palette and mapping mode, which it puts back before returning.
int DrawBitmapToScreen(KitBitmap* bitmap, HDC hdc, const RECT* frame, const RECT* clip, WORD flags,
    int sxNum, int sxDen, int syNum, int syDen, LPCTSTR)
{
    if (!hdc || !frame)
        return -2;
    const bool clipped = clip && !EmptyRect(*clip);
    if (EmptyRect(*frame) || (clipped && !Meets(*frame, *clip)))
        return 0;
    if (!bitmap || !bitmap->Allocated) {
        DrawMissingImage(hdc, frame);
        return -1;
    }
    LONG w = bitmap->Width;
    LONG h = bitmap->Height;
    if (!(flags & (FIT_ENLARGE | FIT_FRAME))) {
        // A pixel at 96 dpi is 15 page units, which the scale turns into device units: 960 pixels
        // at a scale of 48/1440 give 960 * 48 * 1440 / (1440 * 96) = 480.
        w = MulDiv(w, sxNum * 1440, sxDen * 96);
        h = MulDiv(h, syNum * 1440, syDen * 96);
    }
    RECT dst = Place(*frame, w, h, flags);
    if (EmptyRect(dst))
        return 0;
    HPALETTE palette = KitCreatePaintPalette(hdc, bitmap);
    HPALETTE oldPalette = nullptr;
    // Null means that no palette needs selecting; otherwise it has to be realized before the
    // picture is painted.
    if (palette) {
        oldPalette = SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
    }
    const int mode = GetMapMode(hdc);
    if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
        POINT corners[2] = { { dst.left, dst.top }, { dst.right, dst.bottom } };
        // The painting below runs in MM_TEXT, so the corners are turned into device units while
        // the old mapping is still in force.
        LPtoDP(hdc, corners, 2);
        dst = RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
    }
    SIZE windowExt;
    SIZE viewportExt;
    POINT windowOrg;
    // Kept because switching to MM_TEXT resets both extents.
    GetWindowExtEx(hdc, &windowExt);
    GetViewportExtEx(hdc, &viewportExt);
    GetWindowOrgEx(hdc, &windowOrg);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetMapMode(hdc, MM_TEXT);
    const int result
        = KitPaintDC(hdc, bitmap, nullptr, nullptr, &dst, clipped ? clip : nullptr, SRCCOPY);
    // The mode goes first, since the extents can be set only in the isotropic and anisotropic
    // modes; the window extent comes before the viewport's, as isotropic mapping requires.
    SetMapMode(hdc, mode);
    SetWindowExtEx(hdc, windowExt.cx, windowExt.cy, nullptr);
    SetViewportExtEx(hdc, viewportExt.cx, viewportExt.cy, nullptr);
    SetWindowOrgEx(hdc, windowOrg.x, windowOrg.y, nullptr);
    if (palette) {
        // The old palette goes back in before the made one is deleted.
        SelectPalette(hdc, oldPalette, FALSE);
        DeleteObject(palette);
    }
    return result == KIT_SUCCESS ? 1 : -1;
}
