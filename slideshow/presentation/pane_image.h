// slideshow/presentation/pane_image.h
//
// CPaneImage: what one pane of a presentation shows. The slideshow player keeps one per pane
// of the screen layout and fills them; the slide painter composes them into their cells of
// the frame. A pane holds its item (one reference) and the item's index in the player's
// list, the page on show of a multi-page file, the loaded picture and its adjusted copy (the
// item's display adjustments applied), a slideshow's zoomed copy of it (the profile's zoom of
// small pictures or the item's own zoom), the item's own slideshow settings, and where the
// picture lies: the zoom setting and the scroll position of a picture larger than its cell.
//
// Used on the presentation frame's thread only; no lock.
#pragma once

#include "slideshow/model/slideshow_profile.h"

#include "show/image_zoom.h"

#include "platform/imaging/kit_bitmap.h"

#include <memory>

class CImageItem;

// The cell of pane index in a layout of count panes over the show rectangle: 2 side by side,
// 4 in two rows of 2, 6 in two rows of 3, 9 in three rows of 3, row by row from the top left.
// Cells are anchored at whole fractions of the width and height, so a remainder of the
// division stays uncovered at the right and the bottom.
RECT GetPaneCell(const RECT& show, int count, int index);

// How a slideshow sizes a still picture in its cell: the part of the picture that is shown,
// the size it is resampled to and the zoom that makes, in percent of the picture.
struct SlideZoomPlan {
    int percent = 100;
    RECT part {};
    SIZE size {};
};
// The slideshow's zoom of a picture of size image in a cell of size client. itemZoom is the
// item's own zoom (100 when it has none): any other value scales the picture, but never
// beyond the cell. At 100, zoomSmall enlarges a picture that fits the cell until it covers
// the cell, at most to limit percent; a picture larger than its cell is left to the best fit.
// Values a damaged profile may hold are taken as the nearest sound one (item zoom 1 to 1000,
// limit 100 to 1000). FALSE when the picture is shown as it is.
BOOL PlanSlideZoom(
    SIZE image, SIZE client, int itemZoom, BOOL zoomSmall, int limit, SlideZoomPlan& plan);

class CPaneImage {
public:
    static constexpr int kMaxZoom = 6000;

    CPaneImage() = default;
    ~CPaneImage();
    CPaneImage(const CPaneImage&) = delete;
    CPaneImage& operator=(const CPaneImage&) = delete;

    // Frees the pictures and the item: an empty pane at page 1. The zoom setting stays.
    void Clear();
    // Takes other's contents (other is left empty); the zoom setting moves with them.
    void TakeFrom(CPaneImage& other);
    // The item (a reference is taken) and its index in the player's list.
    void SetItem(CImageItem* item, int index);
    // The picture loaded for the page (moved out of loaded); the adjusted copy is dropped and
    // the scroll position reset.
    void SetBitmap(KitBitmap& loaded, int page, int pageCount);
    // The adjusted copy from the item's display adjustments, or none (on FALSE, or for an item
    // without adjustments).
    void MakeAdjusted(BOOL on);
    // The slideshow's zoom: the plan's part of the displayed picture resampled to its size is
    // shown in its place until the picture or its adjusted copy changes. FALSE (nothing
    // changed) when the resampling fails.
    BOOL ApplySlideZoom(const SlideZoomPlan& plan);
    // The slideshow's zoom of the picture in percent; 100 when it is shown as loaded.
    int GetSlideZoom() const { return m_slideZoom; }
    void SetItemSettings(std::unique_ptr<CSlideShowProfile> settings)
    {
        m_itemSettings = std::move(settings);
    }

    BOOL IsEmpty() const { return m_item == nullptr; }
    CImageItem* GetItem() const { return m_item.Get(); }
    int GetIndex() const { return m_index; }
    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    BOOL IsMultiPage() const { return m_pageCount > 1; }
    // The slideshow's zoomed copy, else the adjusted copy when there is one, else the loaded
    // picture; null without one.
    const KitBitmap* GetDisplayBitmap() const;
    // The adjusted copy when there is one, else the loaded picture: what the zoom starts from.
    const KitBitmap* GetUnzoomedBitmap() const;
    const KitBitmap* GetSourceBitmap() const { return Held(m_source); }
    BOOL HasAdjusted() const { return Held(m_adjusted) != nullptr; }
    const CSlideShowProfile* GetItemSettings() const { return m_itemSettings.get(); }

    // ---- zoom and panning; client is the pane's cell with its origin at 0, 0
    int GetZoomSetting() const { return m_zoom; }
    // 0 best fit, -1 fit to width, -2 fit to height, 1..6000 percent; other values change
    // nothing. Between two percentages the point at the centre of the cell stays there.
    void SetZoom(int value, const RECT& client);
    // The zoom the picture is drawn at, in percent; 0 without a picture.
    int GetZoomPercent(const RECT& client) const;
    // Doubling and halving (the menu's zoom in and out) and the keypad's steps: one percent
    // at 100 or below, a hundredth of the zoom above. Each stays within 1..6000.
    void ZoomIn(const RECT& client);
    void ZoomOut(const RECT& client);
    void ZoomStep(BOOL up, const RECT& client);
    // The smallest zoom that shows rect (cell coordinates) over the whole cell, scrolled to it.
    void ZoomToRect(const RECT& rect, const RECT& client);
    // The picture at its zoom is wider or higher than the cell.
    BOOL Exceeds(const RECT& client) const;
    // Moves the view over a picture larger than the cell; FALSE when it did not move.
    BOOL Scroll(LONG dx, LONG dy, const RECT& client);
    POINT GetScroll() const { return m_scroll; }
    // Grows with every change of what the pane shows, so a painter can tell a kept picture of
    // the pane from a stale one.
    unsigned GetVersion() const { return m_version; }
    // Where the whole picture lies in the cell, and what of it the cell shows: the source
    // rectangle of the picture and its place in the cell.
    RECT GetImageRect(const RECT& client) const;
    void GetPaintRects(const RECT& client, RECT& dest, RECT& source) const;
    // The part source of the displayed picture resampled to the size of dest (high-quality
    // drawing: area averages when shrinking, bilinear when enlarging). Made once for each
    // zoom and position and kept until they or the picture change; null when it cannot be
    // made, and the picture is then stretched as usual.
    const KitBitmap* GetResampled(const RECT& source, const RECT& dest);

private:
    // The picture an owner holds, or null when it holds none.
    static const KitBitmap* Held(const KitBitmapPtr& bitmap)
    {
        return bitmap && bitmap->Allocated ? bitmap.Get() : nullptr;
    }
    CImageZoom ZoomFor() const;
    SIZE ScaledSize(const RECT& client) const;
    void ClampScroll(const RECT& client);

    ComPtr<CImageItem> m_item;
    int m_index = -1; // in the player's list; -1 empty
    int m_page = 1; // 1-based
    int m_pageCount = 1;
    KitBitmapPtr m_source;
    KitBitmapPtr m_adjusted; // the display adjustments applied, or empty
    KitBitmapPtr m_zoomed; // the slideshow's zoom of the picture shown, or empty
    int m_slideZoom = 100;
    KitBitmapPtr m_resampled; // GetResampled's copy, or empty
    unsigned m_resampledVersion = 0; // m_version when m_resampled was made
    RECT m_resampledSource {}; // the part of the picture it holds
    std::unique_ptr<CSlideShowProfile> m_itemSettings; // the item's own, if any
    int m_zoom = CImageZoom::kBestFit;
    POINT m_scroll { 0, 0 }; // of the picture's top-left, at its zoom
    unsigned m_version = 0;
};
