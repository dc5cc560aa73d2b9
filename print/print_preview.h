// print/print_preview.h
//
// The print preview: a resizable modal dialog over a print job that has the job lay out its
// pages inside its own message loop (so Stop, repaints and resizing keep working), shows one
// page or two side by side, and ends with "&Print" (1) or "Close" (2). Each page is drawn by
// a page window that replays the recorded page at its own size, with three zoom levels and
// panning. The "Go to page" dialog serves its navigation.
#pragma once

#include "platform/afx/dialog.h"
#include "print/print_job.h"

#include <memory>

// One page of the preview: a child window of class "CORVA_WCN_PPREVIEWPAGE" that replays
// its page (not owned) scaled to the client area, magnified 1, 2 or 4 times around the pan.
class CPreviewPageWnd : public CWnd {
public:
    // The window shown, or null when the class cannot be registered or the window made.
    static std::unique_ptr<CPreviewPageWnd> Create(
        CWnd* parent, const RECT& rect, SIZE pageSize, PrintPageList* pages, const SIZE* limit);
    ~CPreviewPageWnd() override;

    // Another page repaints the whole window; the same page, while still being laid out,
    // repaints the changed part (page units) or, without one, the whole window.
    void SetPage(PrintPage* page, const RECT* changed);
    PrintPage* GetPage() const { return m_page; }
    int GetZoomLevel() const { return m_level; }
    POINT GetPan() const { return POINT { m_panX, m_panY }; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CPreviewPageWnd() = default;
    void Paint();
    void OnZoom(int x, int y);
    void OnCentre(int x, int y);
    void ClampPan();
    // The replay context of the client area at the current zoom and pan.
    void InitContext(struct RenderContext& context, HDC hdc) const;

    PrintPage* m_page = nullptr; // not owned: the job's list holds it
    PrintPageList* m_pages = nullptr; // for its picture cache
    int m_pageWidth = 12240; // twips
    int m_pageHeight = 15840;
    int m_panX = 0; // page units: the page point at the client's top-left
    int m_panY = 0;
    int m_level = 0; // 0, 1 or 3; the magnification is level + 1
    bool m_hasLimit = false;
    SIZE m_limit {}; // the pictures' largest size in the preview, when m_hasLimit
};

// The registered message that starts the preparation once the dialog is on screen.
UINT PrintPreviewMessage();

class CPrintPreviewDlg : public CDialog {
public:
    //  not started (0) --WM_CORVA_PRINTPREVIEW 1--> preparing (1) --> completed (2)
    //                                                      \--Stop--> interrupted (3)
    //  interrupted --"Continue"--> not started --> preparing again from the first page
    // The dialog ends only from a state other than preparing.
    enum State { kNotStarted = 0, kPreparing = 1, kCompleted = 2, kInterrupted = 3 };

    CPrintPreviewDlg(CWnd* parent, IPrintJob* job);
    ~CPrintPreviewDlg() override;
    // 1: print; 2 otherwise.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    State GetState() const { return m_state; }
    int GetCurrentPage() const { return m_current; }
    BOOL IsTwoPages() const { return m_twoPages; }
    CPreviewPageWnd* GetPageWindow(int side) const
    {
        return side == 0 ? m_left.get() : m_right.get();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFirst();
    void OnLast();
    void OnNext();
    void OnBack();
    void OnGoto();
    void OnOneTwo();
    void ShowTwoPages(BOOL two);
    DECLARE_MESSAGE_MAP()

private:
    void Prepare();
    static BOOL LayoutCallback(void* data, int total, const RECT* changed);
    void SetStatus(LPCTSTR text);
    void RefreshPages(const RECT* changed);
    void UpdateNavigation();
    void MoveTo(int index, int focusedId);
    int PageCount() const;
    // The page windows' rectangles in client coordinates: [0] left (or the only one), [1] right.
    void PageRects(RECT rects[2]) const;
    void CreatePageWindows();
    void PlacePageWindows();
    void PlaceShadows();
    void RepaintArea();
    void OnSize(UINT type, int cx, int cy);
    void Centre();
    void LoadSettings();
    void SaveSettings();

    IPrintJob* m_job; // not counted: the caller holds it
    State m_state = kNotStarted;
    BOOL m_stop = FALSE; // PumpDialogMessages watches it while preparing
    BOOL m_single = FALSE; // the source lays out one page: no navigation, no second page
    BOOL m_onePage = FALSE; // the completed job has one page: shown alone, no switching
    int m_first = 0;
    int m_current = 0; // the page on the left, from 0
    BOOL m_twoPages = FALSE;
    SIZE m_pageSize { 12240, 15840 }; // twips, turned for landscape
    bool m_hasLimit = false;
    SIZE m_limit {};
    BOOL m_posted = FALSE;
    BOOL m_initialised = FALSE;
    // PrintPreview settings
    RECT m_placed { 100, 100, 400, 300 };
    BOOL m_default = TRUE;
    BOOL m_maximized = FALSE;
    BOOL m_storedTwoPages = TRUE;
    std::unique_ptr<CPreviewPageWnd> m_left;
    std::unique_ptr<CPreviewPageWnd> m_right;
};

// "Go to page": a number from lowest to highest, starting at current.
class CGotoPageDlg : public CDialog {
public:
    CGotoPageDlg(CWnd* parent, UINT lowest, UINT highest, UINT current);
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    UINT m_number;

private:
    UINT m_lowest;
    UINT m_highest;
};
