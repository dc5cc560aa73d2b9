// mosaic/mosaic_view.h
//
// CMosaic: the thumbnail grid. A list view in icon mode whose cells the view paints itself
// through custom draw; the list view lays the cells out by the icon spacing (the cell size
// plus a gap), keeps the selection and the focus, and answers the mouse and the keyboard.
// The view restarts its thumbnail worker whenever the top of the view moves, so the cells in
// sight are filled first.
#pragma once

#include "mosaic/thumbnail_view.h"

class CMosaic : public CThumbnailView {
    DECLARE_DYNCREATE(CMosaic)
public:
    CMosaic();
    ~CMosaic() override;

    void ComputeMargins() override;
    void DrawPicture(HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected) override;
    void DrawPictureRaised(
        HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected) override;
    void DrawGrid(HDC, const RECT&) override { } // drawn along the item rectangle instead
    void GetCellBox(RECT* box, const RECT& item, BOOL isFirst) override;
    void CreateStateImages() override;
    RECT CellRectOf(int index) override;
    void ApplyColors() override;
    void BeginFill(int count) override;
    void EndFill() override { m_nInsertIndex = -1; }
    DWORD GetViewStyle() override { return 0; }
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult);
    LRESULT OnGetCtlColor(WPARAM, LPARAM);

    HIMAGELIST m_ilIconSize = nullptr;

    DECLARE_MESSAGE_MAP()
};
