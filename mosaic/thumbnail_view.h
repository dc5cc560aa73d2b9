// mosaic/thumbnail_view.h
//
// CThumbnailView: the mosaic view that shows each item as a cell, a picture area with the
// item's thumbnail, an optional number above it, an optional caption below it, small state
// marks, a selection ring and a focus rectangle. It owns the cell geometry (computed once per
// layout change), the pens and brushes, and the one cell painter that both the list-view and
// the list-box realisations call with a draw-item record. Its worker makes the thumbnails.
#pragma once

#include "mosaic/mosaic_base_view.h"

class CThumbnailView : public CMosaicBaseView {
    DECLARE_DYNAMIC(CThumbnailView)
public:
    // Colours of the badges a test can look for.
    static constexpr COLORREF kCoverSky = RGB(90, 170, 240);
    static constexpr COLORREF kSoundBlue = RGB(20, 40, 200);
    static constexpr COLORREF kPagesYellow = RGB(250, 220, 60);
    static constexpr COLORREF kNotImageSheet = RGB(200, 215, 240);
    static constexpr COLORREF kAdjustedDark = RGB(0, 0, 0);

    CThumbnailView(LPCTSTR lpszClass, DWORD dwStyle);
    ~CThumbnailView() override;

    // ---- own operations ----------------------------------------------------------------------
    virtual void ComputeMargins() { }
    virtual void DrawPicture(HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected);
    virtual void DrawPictureRaised(
        HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected);
    virtual void DrawCaption(HDC hdc, const RECT& box, HBRUSH brush, LPCTSTR text, COLORREF color);
    virtual void DrawGrid(HDC hdc, const RECT& rect);
    virtual void DrawCaptionBand(
        HDC hdc, const RECT& box, HBRUSH brush, LPCTSTR text, COLORREF color);
    virtual void GetCellBox(RECT* box, const RECT& item, BOOL isFirst);
    virtual void DrawCellExtra(HDC hdc, const RECT& box, CImageItem* item)
    {
        (void)hdc, (void)box, (void)item;
    }
    // Both realisations paint every cell through here.
    void PaintCell(const DRAWITEMSTRUCT& dis);
    // The picture box of a row's cell, in client coordinates.
    RECT GetItemBox(int index)
    {
        RECT box {};
        GetCellBox(&box, CellRectOf(index), FALSE);
        return box;
    }

    // ---- overrides -------------------------------------------------------------------------
    void RedrawSelection() override;
    void GetCellSize(SIZE* size) override { *size = SIZE { m_cxCell, m_cyCell }; }
    void ApplyColors() override;
    void SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid) override;
    void ItemChanged(CImageItem* item) override;
    void InvalidateItem(int index) override;
    WorkChoice ChooseItemWork(CImageItem* item, int index) override;
    void DrawBlink() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    int m_cxCell = 0, m_cyCell = 0;
    int m_cxBox = 0, m_cyBox = 0;
    int m_nMarginLeft = 0, m_nMarginTop = 0, m_nMarginRight = 0, m_nMarginBottom = 0;
    int m_nStateInset = 0;
    int m_cyText = 0;
    BOOL m_bShowNumber = TRUE;
    BOOL m_bShowName = TRUE;

protected:
    // The margins, picture and caption of the views whose cells carry the item's name under
    // the picture (the grid and the columns).
    void ComputeCaptionedMargins();
    void DrawCaptionedPicture(HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected);
    void DrawCaptionedPictureRaised(
        HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected);
    // The caption under a box, in the cell or the selection colours.
    void DrawItemCaption(HDC hdc, const RECT& box, CImageItem* item, BOOL selected);
    // The picture area of a box: the box without the margins.
    RECT PictureArea(const RECT& box) const;
    // The rectangle the item's picture takes in the picture area (the whole area without one).
    RECT PictureRect(const RECT& area, CImageItem* item) const;
    void DrawNumber(HDC hdc, const RECT& box, int index);
    void DrawFrame(HDC hdc, const RECT& pic, CImageItem* item);
    void DrawStateMarks(HDC hdc, const RECT& box, CImageItem* item);
    // The badges, each 10 pixels square at (x, y) (the not-an-image sheet 17).
    void DrawAdjustedBadge(HDC hdc, int x, int y);
    void DrawCoverBadge(HDC hdc, int x, int y);
    void DrawSoundBadge(HDC hdc, int x, int y);
    void DrawPagesBadge(HDC hdc, int x, int y);
    void DrawNotImageBadge(HDC hdc, int x, int y);
    static BOOL IsNotImage(const CImageItem* item);
    // A cut item's picture, half covered by the background.
    void DimCut(HDC hdc, const RECT& painted);
    void DrawBookmarkFlag(HDC hdc, const RECT& box, BOOL alternate);
    // The rectangle the painter gets for a row (the cell inside the control's item rectangle).
    virtual RECT CellRectOf(int index);
    void DrawFocus(HDC hdc, const RECT& box, CImageItem* item);
    // The view is its frame's active view in the active window.
    BOOL IsActiveSelection();
    void DeletePaintObjects();

    HBRUSH m_hbrBk = nullptr, m_hbrCellBk = nullptr, m_hbrSelActive = nullptr,
           m_hbrSelInactive = nullptr, m_hbrShadow = nullptr;
    HPEN m_hpenLight = nullptr, m_hpenShadow = nullptr, m_hpenText = nullptr, m_hpenGrid = nullptr;
};
