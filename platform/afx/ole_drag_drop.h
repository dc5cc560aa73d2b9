// platform/afx/ole_drag_drop.h
//
// The framework's side of drag and drop: COleDataObject reads a data object, COleDataSource
// offers global memory blocks and starts a drag (with COleDropSource's rules: Escape cancels,
// the button let go drops), and COleDropTarget turns a window's drop-target calls into
// virtual functions in client coordinates; for a view it hands them to the view's OnDrag*
// functions and scrolls a view with scroll bars while the pointer rests near its edge.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/drag_drop.h"

class CWnd;

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // bAutoRelease: the object gives the reference up when released or destroyed.
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    // The interface, with a reference added when bAddRef is set.
    LPDATAOBJECT GetIDataObject(BOOL bAddRef);

    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // A copy of the format's block the caller frees, or NULL when it is not offered.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

private:
    LPDATAOBJECT m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

class COleDropSource : public CCmdTarget {
public:
    COleDropSource() = default;
    // Escape: cancel; the button that holds the drag let go (or another pressed): drop.
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    // The loop's own cursors.
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
};

class COleDataSource : public CCmdTarget {
public:
    COleDataSource();
    ~COleDataSource() override;

    // The source takes the block over (also when it cannot keep it).
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
    void Empty();
    // Carries a drag of what is cached; the effect the target carried out, DROPEFFECT_NONE
    // when the drag was cancelled or nobody took the data. lpRectStartDrag is not waited on:
    // callers start a drag once the pointer has moved far enough.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
        LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);
    LPDATAOBJECT GetDataObject() const { return m_data.Get(); }

private:
    ComPtr<IDataObject> m_data;
};

class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget();
    ~COleDropTarget() override; // revokes

    // Makes this the window's drop target; FALSE when the window has one or is not there.
    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    // Points are in the window's client coordinates. For a view the defaults ask the view.
    virtual DROPEFFECT OnDragEnter(
        CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
    virtual DROPEFFECT OnDragOver(
        CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
    virtual BOOL OnDrop(
        CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, POINT point);
    // (DROPEFFECT)-1: not handled here, OnDrop is called.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
        DROPEFFECT dropList, POINT point);
    virtual void OnDragLeave(CWnd* pWnd);
    // For a view, the view's answer; when that is DROPEFFECT_SCROLL (the view's default), a
    // view with scroll bars scrolls a line towards the edge the pointer is within
    // nScrollInset pixels of, first after nScrollDelay ms there and then every
    // nScrollInterval ms, answering DROPEFFECT_SCROLL with the keys' effect; elsewhere
    // DROPEFFECT_NONE.
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, POINT point);

    static int nScrollInset; // 11
    static UINT nScrollDelay; // 50 ms
    static UINT nScrollInterval; // 50 ms

    // The window's drop-target calls (the COM side), in screen points.
    HRESULT Enter(LPDATAOBJECT data, DWORD keys, POINTL pt, DWORD* effect);
    HRESULT Over(DWORD keys, POINTL pt, DWORD* effect);
    HRESULT Leave();
    HRESULT Dropped(LPDATAOBJECT data, DWORD keys, POINTL pt, DWORD* effect);

protected:
    HWND m_hWnd = nullptr;

private:
    POINT ClientPoint(POINTL pt) const;
    // The window's answer for the data over it (edge scrolling first), as the source allows.
    DROPEFFECT Answer(DWORD keys, POINTL pt, DWORD allowed, bool entering);
    // The effect answered, or the nearest the source allows (a copy for a move, a move for
    // a copy, else a link; never a link put in place of another), or none.
    static DROPEFFECT AllowedEffect(DROPEFFECT wanted, DWORD allowed);

    ComPtr<IDropTarget> m_xDropTarget; // the COM object the window is registered with
    ComPtr<IDataObject> m_lpDataObject; // the data over the window
    WORD m_nScrollCode = 0xFFFF; // while scrolling: MAKEWORD(horizontal, vertical) SB_* codes
    DWORD m_dwLastTick = 0;
    UINT m_nWait = 0; // ms before the next scroll
};
