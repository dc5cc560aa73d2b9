// imagewindow/selection/selection_tracker.h
//
// The interaction machinery of the editor's selection: CSelectionTracker, an eight-handle
// tracker with its own hit test, cursors and XOR drag feedback kept inside a limit rectangle,
// and CHotZoneList, the zones on the picture with the tracker around the selected ones. The
// geometry of a zone belongs to the owner window (the image view): the list asks for it and
// hands back drag results through WM_CORVA_HOTZONELIST (core/registered_messages.h):
//
//   wParam  lParam                       owner's answer
//   1       RECT* of a finished drag     takes it (a new zone, or the moved or resized one)
//   2       HotZoneQuery*                fills the zone's rectangle, non-zero; 0 unknown zone
//   3       RECT*                        fills the rectangle drags stay in, non-zero; 0 none
//
// Unlike the framework's CRectTracker there is no modal loop: the owner feeds the list its
// button and mouse-move events, and the feedback is drawn straight onto the owner's client
// area. Drag states: idle -> pressed (active, not dragging) -> dragging -> idle (result or
// cancel). All coordinates are the owner's client coordinates.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

// Hit codes of the tracker (also the index of its cursors).
constexpr int kHitNothing = -1;
constexpr int kHitTopLeft = 0;
constexpr int kHitTopRight = 1;
constexpr int kHitBottomRight = 2;
constexpr int kHitBottomLeft = 3;
constexpr int kHitTop = 4;
constexpr int kHitRight = 5;
constexpr int kHitBottom = 6;
constexpr int kHitLeft = 7;
constexpr int kHitInside = 8;

// Requests of WM_CORVA_HOTZONELIST.
constexpr WPARAM kHotZoneResult = 1;
constexpr WPARAM kHotZoneQueryRect = 2;
constexpr WPARAM kHotZoneQueryLimits = 3;

// Feedback shapes.
constexpr int kFeedbackRectangle = 0;
constexpr int kFeedbackEllipse = 1;

// Zone flag: the zone may only be moved.
constexpr DWORD kZoneMoveOnly = 1;

// lParam of request 2.
struct HotZoneQuery {
    DWORD zoneId;
    RECT rect;
};

class CSelectionTracker {
public:
    CSelectionTracker();

    // The handle square of handle 0..7 (hit codes 0..7).
    void GetHandleRect(int handle, RECT* out) const;
    // The first handle holding the point, else kHitInside in the rectangle, else kHitNothing.
    int HitTest(int x, int y) const;
    // XOR: a second call with the same rectangle takes them away.
    void DrawHandles(HDC dc) const;
    // The rectangle a drag from start to current with the hit code produces, normalised and
    // kept inside the limits; drawn in XOR when dc is given.
    void DrawDragFeedback(
        HDC dc, int startX, int startY, int curX, int curY, int hit, RECT* out) const;
    // Only for HTCLIENT: the cursor of the part under the mouse; FALSE over nothing.
    BOOL SetHitCursor(HWND window, UINT hitTestCode) const;
    void InvalidateHandles(HWND window) const;
    // Null: no limits.
    void SetLimits(const RECT* limits);

    RECT m_rect {};
    int m_handleOffset = -1; // handle centres lie this far outside the rectangle
    int m_handleSize = 6;
    BOOL m_moveOnly = FALSE;
    RECT m_limits {}; // all 0: no limits
    int m_shape = kFeedbackRectangle;
    HCURSOR m_cursors[10] {};

private:
    BOOL HasLimits() const;
};

class CHotZoneList : public CPtrList {
public:
    CHotZoneList();
    ~CHotZoneList() override;
    CHotZoneList(const CHotZoneList&) = delete;
    CHotZoneList& operator=(const CHotZoneList&) = delete;

    void SetOwner(HWND owner) { m_owner = owner; }
    HWND GetOwner() const { return m_owner; }
    CSelectionTracker& GetTracker() { return m_tracker; }
    const CSelectionTracker& GetTracker() const { return m_tracker; }

    // After the given entry, or first for null; id -1 adds nothing and answers null.
    POSITION AddZone(POSITION after, DWORD zoneId, DWORD flags);
    // FALSE for an unknown id, the zone already selected, or a zone the owner does not know.
    BOOL SelectZone(DWORD zoneId);
    // The id of the first selected zone; FALSE when none is selected.
    BOOL GetCurrentZone(DWORD* zoneId) const;
    void RemoveAllZones();
    // The union of the owner's rectangles of the selected zones becomes the tracker's
    // rectangle; TRUE when it is not empty.
    BOOL RecalcSelectionRect(RECT* out);

    int HitTest(int x, int y) const;
    void DrawHandles(HDC dc) const;

    // A left-button press. Over nothing, every zone goes and a new one of newShape starts
    // (with newShape -1 nothing starts: FALSE). The owner takes the mouse capture.
    BOOL BeginDrag(int x, int y, int newShape);
    // FALSE when no drag is active.
    BOOL DragTo(int x, int y);
    // Sends the result to the owner unless the mouse stayed within the tolerance (a click).
    // FALSE when no drag is active.
    BOOL EndDrag(int x, int y);
    // Ends a drag without a result; FALSE when none was active.
    BOOL CancelDrag();
    BOOL IsDragActive() const { return m_active; }
    BOOL OnSetCursor(UINT hitTestCode);

private:
    struct Zone {
        DWORD id;
        DWORD flags;
        BOOL selected;
    };
    Zone* ZoneAt(POSITION pos) const { return static_cast<Zone*>(GetAt(pos)); }
    void DrawFeedback(RECT* out);

    CSelectionTracker m_tracker;
    BOOL m_active = FALSE;
    BOOL m_dragging = FALSE;
    int m_hit = kHitNothing;
    POINT m_current {};
    POINT m_start {};
    POINT m_end {};
    int m_tolerance = 2;
    HWND m_owner = nullptr;
};

// A name of letters and digits of the C locale, blanks and underscores (the empty text too).
BOOL IsValidNameText(LPCTSTR text);
