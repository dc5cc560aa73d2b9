// imagewindow/frame_positions_dialog.h
//
// The positions of a frame picture: where the picture to be framed goes (the inner rectangle)
// and where its edges are cut (the markers of each edge). CCutMarkerEditor shows the picture
// between four 20-pixel rulers with a tracker for the inner rectangle and a small tracker per
// marker that moves along its ruler; CFramePositionsDlg ("Positions") holds the editor, adds,
// deletes and counts markers, centres the inner rectangle and shows the dragged object's place.
//
// Coordinates: the editor draws the picture at (20, 20) of a scrolling area 40 pixels wider and
// higher than the picture, so editor coordinates are picture coordinates plus 20; the dialog
// converts on the way in and out. While a tracker is dragged, it and WM_CORVA_TRACKING (core/
// registered_messages.h; wParam the kind below, lParam a RECT*) speak client coordinates; the
// editor hands them on to the dialog in picture coordinates.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/frame/scrolling_wnd.h"
#include "platform/afx/dialog.h"
#include "platform/afx/rect_tracker.h"
#include "platform/imaging/kit_bitmap.h"

#include <memory>
#include <vector>

// What is dragged (the wParam of WM_CORVA_TRACKING).
constexpr int kTrackInner = 0;
constexpr int kTrackTop = 1; // a marker's position is an x
constexpr int kTrackRight = 2; // ... a y
constexpr int kTrackBottom = 4;
constexpr int kTrackLeft = 8;

constexpr int kRulerSize = 20;
constexpr int kMarkerHalfWidth = 4;

// The middle of the rectangle along an edge: x for top (1) and bottom (4), y for right (2) and
// left (8), 0 for any other code.
int RectMidCoord(int edge, const RECT* rect);

class CCutMarkerEditor;

// The inner rectangle's tracker: kept inside the picture while it is dragged.
class CInnerRectTracker : public CRectTracker {
public:
    explicit CInnerRectTracker(CCutMarkerEditor* editor);
    void AdjustRect(int nHandle, LPRECT lpRect) override;
    void OnChangedRect(const RECT& rectOld) override;

private:
    CCutMarkerEditor* m_editor;
};

// One cut marker: moved only, along its ruler, between the inner rectangle's edges.
class CCutMarker : public CRectTracker {
public:
    CCutMarker(CCutMarkerEditor* editor, int kind, DWORD position);
    int GetKind() const { return m_kind; }
    // In picture coordinates.
    DWORD GetPosition() const;
    void SetPosition(LONG position);
    void DrawIcon(HDC hdc);
    // Back between the inner rectangle's edges.
    void Constrain();
    void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, HDC hdc, CWnd* pWnd) override;
    void AdjustRect(int nHandle, LPRECT lpRect) override;
    void OnChangedRect(const RECT& rectOld) override;

private:
    // The marker's rectangle kept in its band and its middle within the inner rectangle
    // (editor coordinates).
    void Clamp(RECT& r) const;

    CCutMarkerEditor* m_editor;
    int m_kind;
    RECT m_iconRect {}; // where its icon was last drawn
};

class CCutMarkerEditor : public CScrollingWnd {
public:
    // The lists (picture coordinates) are the dialog's; inner is in editor coordinates.
    CCutMarkerEditor(const KitBitmap* picture, std::vector<DWORD>* top, std::vector<DWORD>* right,
        std::vector<DWORD>* bottom, std::vector<DWORD>* left, const RECT* inner, BOOL stretch);
    ~CCutMarkerEditor() override;

    BOOL CreateEditor(CWnd* parent, const RECT& rect, UINT id);

    // The new number of markers of the kind.
    int AddMarker(int kind);
    int DeleteMarker(int kind);
    int CountMarkers(int kind) const;
    // Moves the inner rectangle's middle to the picture's, across or down.
    void Center(BOOL horizontal);
    // The dialog's lists from the markers.
    void CollectMarkers();

    const RECT& GetInnerRect() const { return m_inner.m_rect; } // editor coordinates
    const std::vector<std::unique_ptr<CCutMarker>>& GetMarkers() const { return m_markers; }
    SIZE GetPictureSize() const { return SIZE { m_picture->Width, m_picture->Height }; }

    void OnDraw(HDC hdc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The tracker under a client point: the inner rectangle first, then the markers.
    CRectTracker* TrackerAt(POINT client);
    void ConstrainMarkers();
    void BeginTrack(POINT client);

    const KitBitmap* m_picture;
    std::vector<DWORD>* m_lists[4]; // top, right, bottom, left
    BOOL m_stretch;
    CInnerRectTracker m_inner;
    std::vector<std::unique_ptr<CCutMarker>> m_markers; // in creation order
    BOOL m_pressed = FALSE; // the left button went down on a tracker and is not up yet
    POINT m_pressPoint {};
};

class CFramePositionsDlg : public CContextHelpDialog {
public:
    // In stretch mode the caller's lists are neither shown nor changed.
    CFramePositionsDlg(std::vector<DWORD>* left, std::vector<DWORD>* top, std::vector<DWORD>* right,
        std::vector<DWORD>* bottom, RECT* inner, BOOL stretch, CWnd* parent);
    ~CFramePositionsDlg() override;

    CString m_path; // the frame picture; set before DoModal
    CCutMarkerEditor* GetEditor() const { return m_editor.get(); }

    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowCounts();
    void ShowPlace(int kind, const RECT* rect);

    KitBitmapPtr m_picture; // outlives the editor, which draws it
    std::unique_ptr<CCutMarkerEditor> m_editor;
    std::vector<DWORD> m_left, m_top, m_right, m_bottom; // local copies
    std::vector<DWORD>* m_callerLists[4] {}; // left, top, right, bottom; null in stretch mode
    RECT m_inner {};
    RECT* m_callerInner;
    BOOL m_stretch;
};
