// slideshow/presentation/pane_image.cpp
//
// A pane's contents, its zoom and its scroll position (pane_image.h).
#include "slideshow/presentation/pane_image.h"

#include "album/item_records.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// Computes where pictures lie in a presentation's cells and keeps the bitmaps each pane draws
// from. Inside a pane the pictures form a chain: the loaded one, its adjusted copy, the
// slideshow's zoomed copy and the resampled copy for painting, each made from the one before. A
// change early in the chain drops or outdates what follows, so a pane is filled in the order
// SetItem, SetBitmap, MakeAdjusted, ApplySlideZoom. m_version is raised with these changes and
// lets the resampled copy be recognised as stale. Zoom and scroll go together: the scroll is
// measured in zoomed pixels and is clamped again after either changes.
RECT GetPaneCell(const RECT& show, int count, int index)
{
    // columns and rows of each layout
    int columns = 1, rows = 1;
    switch (count) {
    case 2:
        columns = 2;
        break;
    case 4:
        columns = rows = 2;
        break;
    case 6:
        columns = 3;
        rows = 2;
        break;
    case 9:
        columns = rows = 3;
        break;
    // Any other count is laid out as a single cell.
    default:
        break;
    }
    // An index past the layout gives an empty rectangle, so a caller can tell there is no such
    // cell.
    if (index < 0 || index >= columns * rows)
        return RECT {};
    const LONG w = (show.right - show.left) / columns, h = (show.bottom - show.top) / rows;
    // For 6 panes over 1000 by 700, w is 333 and h is 350; index 4 is column 1 of row 1, which
    // gives 333, 350 to 666, 700.
    const LONG x = show.left + (index % columns) * w, y = show.top + (index / columns) * h;
    return RECT { x, y, x + w, y + h };
}

BOOL PlanSlideZoom(
    SIZE image, SIZE client, int itemZoom, BOOL zoomSmall, int limit, SlideZoomPlan& plan)
{
    // Reset first, so that every FALSE return leaves a plan of 100 percent with empty rectangles,
    // which ApplySlideZoom refuses.
    plan = SlideZoomPlan {};
    if (image.cx <= 0 || image.cy <= 0 || client.cx <= 0 || client.cy <= 0)
        return FALSE;
    // 64 bits, because a picture side times a percentage, or times a cell side, can pass 32 bits.
    const int64_t iw = image.cx, ih = image.cy, cw = client.cx, ch = client.cy;
    // Rounded down, so that a picture scaled to fit never passes the cell by a pixel.
    const int64_t widthRatio = cw * 100 / iw, heightRatio = ch * 100 / ih;
    int64_t percent = std::clamp(itemZoom, 1, 1000);
    if (percent == 100) {
        if (!zoomSmall || iw > cw || ih > ch)
            return FALSE;
        // The larger ratio makes the picture cover the cell. A 400 by 300 picture in a 1000 by 900
        // cell has ratios 250 and 300, so it goes to 300 if the limit allows.
        percent
            = std::min<int64_t>(std::max(widthRatio, heightRatio), std::clamp(limit, 100, 1000));
    } else if (iw * percent / 100 > cw || ih * percent / 100 > ch) {
        // The item's own zoom would pass the cell, so the smaller ratio makes the whole picture
        // fit: 800 by 600 at 200 percent in a 1000 by 900 cell becomes 125. The floor of 1 covers
        // a picture over a hundred times the cell's size.
        percent = std::max<int64_t>(1, std::min(widthRatio, heightRatio));
    }
    // The ratios can come out at 100 too, for instance when the picture is exactly as wide as the
    // cell; a copy would then gain nothing.
    if (percent == 100)
        return FALSE;
    const int64_t tw = std::max<int64_t>(1, iw * percent / 100);
    const int64_t th = std::max<int64_t>(1, ih * percent / 100);
    // Only what the cell shows is kept: a picture zoomed to cover its cell loses its edges
    // evenly, and its copy is never larger than the cell.
    const int64_t sw = tw > cw ? std::clamp<int64_t>(cw * iw / tw, 1, iw) : iw;
    // Continuing with 400 by 300 at 300 percent: the zoomed size is 1200 by 900, so 1000 * 400 /
    // 1200 = 333 columns and all 300 rows are kept. The part starts at column 33 and is resampled
    // to 1000 by 900.
    const int64_t sh = th > ch ? std::clamp<int64_t>(ch * ih / th, 1, ih) : ih;
    const LONG sx = static_cast<LONG>((iw - sw) / 2), sy = static_cast<LONG>((ih - sh) / 2);
    plan.percent = static_cast<int>(percent);
    plan.part = RECT { sx, sy, sx + static_cast<LONG>(sw), sy + static_cast<LONG>(sh) };
    plan.size = SIZE { static_cast<LONG>(std::min(tw, cw)), static_cast<LONG>(std::min(th, ch)) };
    return TRUE;
}

CPaneImage::~CPaneImage()
{
    Clear();
}

void CPaneImage::Clear()
{
    // Raised, not set back to zero, so a painter that remembers an earlier number cannot take the
    // emptied pane for the old one.
    ++m_version;
    m_source.Reset();
    m_adjusted.Reset();
    m_zoomed.Reset();
    m_slideZoom = 100;
    m_resampled.Reset();
    m_item.Reset();
    m_index = -1;
    m_page = 1;
    m_pageCount = 1;
    m_itemSettings.reset();
    m_scroll = POINT { 0, 0 };
}

void CPaneImage::TakeFrom(CPaneImage& other)
{
    // Taking from itself would clear the pane before anything was moved.
    if (&other == this)
        return;
    Clear();
    ++other.m_version;
    // The resampled copy is not handed over: it is stamped with the other pane's version count,
    // which means nothing in this one.
    other.m_resampled.Reset();
    m_source = std::move(other.m_source);
    m_adjusted = std::move(other.m_adjusted);
    m_zoomed = std::move(other.m_zoomed);
    m_slideZoom = std::exchange(other.m_slideZoom, 100);
    m_item = std::move(other.m_item);
    m_index = std::exchange(other.m_index, -1);
    m_page = std::exchange(other.m_page, 1);
    m_pageCount = std::exchange(other.m_pageCount, 1);
    m_itemSettings = std::move(other.m_itemSettings);
    m_zoom = other.m_zoom;
    m_scroll = std::exchange(other.m_scroll, POINT { 0, 0 });
}

void CPaneImage::SetItem(CImageItem* item, int index)
{
    ++m_version;
    m_item = ComPtr<CImageItem>(item);
    m_index = item ? index : -1;
    // The settings belonged to the previous item, so SetItemSettings has to follow this call. The
    // pictures are left as they are until SetBitmap or Clear.
    m_itemSettings.reset();
}

void CPaneImage::SetBitmap(KitBitmap& loaded, int page, int pageCount)
{
    ++m_version;
    // Both copies were made from the old picture and would otherwise still be shown in place of
    // the new one.
    m_adjusted.Reset();
    m_zoomed.Reset();
    m_slideZoom = 100;
    KitMoveBitmap(m_source.ReleaseAndGetRecord(), &loaded);
    m_page = std::max(1, page);
    m_pageCount = std::max(1, pageCount);
    m_scroll = POINT { 0, 0 };
}

void CPaneImage::MakeAdjusted(BOOL on)
{
    ++m_version;
    // Dropped even when on is TRUE, so the adjustments are applied to a fresh copy of the loaded
    // picture and do not add up over repeated calls.
    m_adjusted.Reset();
    m_zoomed.Reset();
    m_slideZoom = 100;
    if (!on || !m_item || !Held(m_source) || m_item->m_adjust.IsEmpty())
        return;
    if (KitCopyBitmap(m_adjusted.ReleaseAndGetRecord(), m_source.Get()) != KIT_SUCCESS) {
        // A failed copy is let go, and GetUnzoomedBitmap falls back to the loaded picture.
        m_adjusted.Reset();
        return;
    }
    m_item->m_adjust.Apply(m_adjusted.Get());
}

const KitBitmap* CPaneImage::GetUnzoomedBitmap() const
{
    if (const KitBitmap* adjusted = Held(m_adjusted))
        return adjusted;
    return Held(m_source);
}

BOOL CPaneImage::ApplySlideZoom(const SlideZoomPlan& plan)
{
    // Starts from the unzoomed picture, so a second plan replaces the first and does not multiply
    // with it.
    const KitBitmap* shown = GetUnzoomedBitmap();
    const LONG partWidth = plan.part.right - plan.part.left;
    const LONG partHeight = plan.part.bottom - plan.part.top;
    if (!shown || plan.size.cx <= 0 || plan.size.cy <= 0 || partWidth <= 0 || partHeight <= 0)
        return FALSE;
    // Built in a local, so the members change only once every step has succeeded. Trimming is
    // skipped when the plan keeps the whole picture.
    KitBitmapPtr zoomed = KitBitmapPtr::New();
    if (KitCopyBitmap(zoomed.Get(), shown) != KIT_SUCCESS
        || ((partWidth != zoomed->Width || partHeight != zoomed->Height)
            && KitTrimBitmap(zoomed.Get(), plan.part.left, plan.part.top, partWidth, partHeight)
                != KIT_SUCCESS)
        || KitResampleBitmap(zoomed.Get(), plan.size.cx, plan.size.cy) != KIT_SUCCESS)
        return FALSE;
    ++m_version;
    m_resampled.Reset();
    m_zoomed = std::move(zoomed);
    m_slideZoom = plan.percent;
    m_scroll = POINT { 0, 0 };
    return TRUE;
}

const KitBitmap* CPaneImage::GetDisplayBitmap() const
{
    if (const KitBitmap* zoomed = Held(m_zoomed))
        return zoomed;
    return GetUnzoomedBitmap();
}

// ---- zoom --------------------------------------------------------------------------------------

CImageZoom CPaneImage::ZoomFor() const
{
    CImageZoom zoom;
    if (const KitBitmap* bitmap = GetDisplayBitmap())
        zoom.SetImageSize(SIZE { bitmap->Width, bitmap->Height });
    zoom.SetZoom(m_zoom);
    return zoom;
}

// The scroll is subtracted: a view moved 200 pixels to the right puts the picture's left edge 200
// further left.
RECT CPaneImage::GetImageRect(const RECT& client) const
{
    const KitBitmap* bitmap = GetDisplayBitmap();
    if (!bitmap)
        return RECT {};
    RECT image { 0, 0, bitmap->Width, bitmap->Height };
    ZoomFor().GetImageRect(1, image, 0, 0, client.right - client.left, client.bottom - client.top);
    OffsetRect(&image, -m_scroll.x, -m_scroll.y);
    return image;
}

// The scroll shifts both edges alike and cancels out, so ClampScroll can use this while the scroll
// is still out of range.
SIZE CPaneImage::ScaledSize(const RECT& client) const
{
    const RECT image = GetImageRect(client);
    return SIZE { image.right - image.left, image.bottom - image.top };
}

void CPaneImage::GetPaintRects(const RECT& client, RECT& dest, RECT& source) const
{
    dest = source = RECT {};
    const KitBitmap* bitmap = GetDisplayBitmap();
    if (!bitmap)
        return;
    const RECT cell { 0, 0, client.right - client.left, client.bottom - client.top };
    RECT whole {};
    ZoomFor().GetPaintRects(cell, cell, m_scroll, dest, source, whole);
}

const KitBitmap* CPaneImage::GetResampled(const RECT& source, const RECT& dest)
{
    const KitBitmap* shown = GetDisplayBitmap();
    const LONG width = dest.right - dest.left, height = dest.bottom - dest.top;
    const LONG sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    if (!shown || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return nullptr;
    // The copy is reused only for the same version, source part and target size. The place of dest
    // does not matter, only its width and height.
    if (Held(m_resampled) && m_resampledVersion == m_version
        && EqualRect(&m_resampledSource, &source) && m_resampled->Width == width
        && m_resampled->Height == height)
        return m_resampled.Get();
    KitBitmap* resampled = m_resampled.ReleaseAndGetRecord();
    if (KitCopyBitmap(resampled, shown) != KIT_SUCCESS
        || KitTrimBitmap(resampled, source.left, source.top, sourceWidth, sourceHeight)
            != KIT_SUCCESS
        || KitResampleBitmap(resampled, width, height) != KIT_SUCCESS) {
        // Dropped, so that a half-made picture is not taken for a finished one on the next call.
        m_resampled.Reset();
        return nullptr;
    }
    // Stamped only after success. The pointer returned stays valid until the copy is remade or
    // dropped.
    m_resampledVersion = m_version;
    m_resampledSource = source;
    return resampled;
}

int CPaneImage::GetZoomPercent(const RECT& client) const
{
    return ZoomFor().GetZoomPercent(0, 0, client.right - client.left, client.bottom - client.top);
}

BOOL CPaneImage::Exceeds(const RECT& client) const
{
    const SIZE scaled = ScaledSize(client);
    return scaled.cx > client.right - client.left || scaled.cy > client.bottom - client.top;
}

// Keeps the view on the picture: 1500 pixels in a 1000 wide cell allow 0 to 500, and a side that
// fits allows only 0. It measures at m_zoom, so a new zoom must be stored before the call.
void CPaneImage::ClampScroll(const RECT& client)
{
    const SIZE scaled = ScaledSize(client);
    const LONG maxX = std::max<LONG>(0, scaled.cx - (client.right - client.left));
    const LONG maxY = std::max<LONG>(0, scaled.cy - (client.bottom - client.top));
    m_scroll.x = std::clamp<LONG>(m_scroll.x, 0, maxX);
    m_scroll.y = std::clamp<LONG>(m_scroll.y, 0, maxY);
}

void CPaneImage::SetZoom(int value, const RECT& client)
{
    if (value < CImageZoom::kFitHeight || value > kMaxZoom)
        return;
    const LONG w = client.right - client.left, h = client.bottom - client.top;
    // Between two percentages the picture's point at the cell's centre stays there.
    const BOOL keepCentre = m_zoom > 0 && value > 0;
    const POINT centre { m_scroll.x + w / 2, m_scroll.y + h / 2 };
    const int before = m_zoom;
    ++m_version;
    m_zoom = value;
    m_scroll = POINT { 0, 0 };
    if (keepCentre && before != value) {
        // In a 1000 wide cell scrolled to 300, the centre is at 800. Going from 100 to 200 percent
        // moves it to 1600, so the scroll becomes 1100.
        m_scroll.x = MulDiv(centre.x, value, before) - w / 2;
        m_scroll.y = MulDiv(centre.y, value, before) - h / 2;
    } else if (keepCentre) {
        m_scroll = POINT { centre.x - w / 2, centre.y - h / 2 };
    }
    ClampScroll(client);
}

void CPaneImage::ZoomIn(const RECT& client)
{
    // Starts from the percentage actually drawn, not from the setting, so a best fit drawn at 37
    // percent goes to 74.
    SetZoom(std::min(kMaxZoom, GetZoomPercent(client) * 2), client);
}

void CPaneImage::ZoomOut(const RECT& client)
{
    // Halving 1 gives 0, which SetZoom would take as best fit; the floor prevents that.
    SetZoom(std::max(1, GetZoomPercent(client) / 2), client);
}

void CPaneImage::ZoomStep(BOOL up, const RECT& client)
{
    const int zoom = GetZoomPercent(client);
    // Without a picture there is no percentage to step from, and the setting is left alone.
    if (zoom <= 0)
        return;
    // At 250 percent the step is 2, so up gives 252 and down 248.
    const int step = zoom <= 100 ? 1 : zoom / 100;
    SetZoom(std::clamp(up ? zoom + step : zoom - step, 1, kMaxZoom), client);
}

void CPaneImage::ZoomToRect(const RECT& rect, const RECT& client)
{
    const LONG rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    if (rw <= 0 || rh <= 0 || !GetDisplayBitmap())
        return;
    const LONG w = client.right - client.left, h = client.bottom - client.top;
    // The rectangle's top-left in picture pixels, before the zoom changes.
    const RECT image = GetImageRect(client);
    const int before = std::max(1, GetZoomPercent(client));
    // The image rectangle already includes the scroll, so the difference is the distance from the
    // picture's own edge. At 50 percent, a left edge at 300 with the picture at 100 is pixel 400.
    const LONG px = MulDiv(rect.left - image.left, 100, before);
    const LONG py = MulDiv(rect.top - image.top, 100, before);
    const int percent = std::clamp(std::min(MulDiv(w, 100, rw), MulDiv(h, 100, rh)), 1, kMaxZoom);
    // Set directly, since SetZoom would work out a scroll around the cell's centre and not from
    // the rectangle's corner.
    m_zoom = percent;
    ++m_version;
    m_scroll = POINT { MulDiv(px, percent, 100), MulDiv(py, percent, 100) };
    ClampScroll(client);
}

BOOL CPaneImage::Scroll(LONG dx, LONG dy, const RECT& client)
{
    const POINT before = m_scroll;
    m_scroll.x += dx;
    m_scroll.y += dy;
    ClampScroll(client);
    // Compared after clamping: a push against the edge counts as no movement, and the version
    // stays, so the resampled copy remains usable.
    if (m_scroll.x == before.x && m_scroll.y == before.y)
        return FALSE;
    ++m_version;
    return TRUE;
}
