// platform/afx/ole_drag_drop.cpp
//
// COleDataObject, COleDataSource, COleDropSource and COleDropTarget over the component layer's
// drag and drop. The COM objects the layer calls (a drop target registered for the window, a
// drop source for each drag) are small sites that hold a plain pointer back to their framework
// object, which clears it when it goes; no exception leaves them.
//
// Edge scrolling of a target, per window (m_nScrollCode):
//
//   normal --pointer within the inset of an edge it can scroll to--> scrolling
//            (the window hears OnDragLeave; a line is scrolled after nScrollDelay ms)
//   scrolling --still there--> a line every nScrollInterval ms
//   scrolling --pointer away from the edges--> normal (the window hears OnDragEnter again)
//   any --leave or drop--> normal
#include "platform/afx/ole_drag_drop.h"

#include "platform/afx/exceptions.h"
#include "platform/afx/view.h"
#include "platform/afx/wnd.h"
#include "platform/ole/ref_counted.h"

#include <utility>

// Carries drags between the component layer and the framework's windows, in both directions. For a
// target, a call arrives at its site, passes through Guarded to Enter, Over, Leave or Dropped, and
// from there to the On... hooks, which by default forward to the window when it is a CView. The
// data object given on entry is held until leave, drop or Revoke, because the calls in between
// don't bring it. The effect word holds what the source allows on the way in and the answer on the
// way out. For a source, cached global memory goes into a data object, which DoDragDrop offers
// until the drag ends.
int COleDropTarget::nScrollInset = 11;
// Both times are in milliseconds, compared with GetTickCount differences: the delay runs before
// the first line at an edge, the interval between later lines.
UINT COleDropTarget::nScrollDelay = 50;
UINT COleDropTarget::nScrollInterval = 50;

namespace {

// Equals MAKEWORD(kNoLine, kNoLine), so a pointer near no edge yields this code without a special
// case. Zero couldn't stand for "none", as SB_LINEUP is 0.
constexpr WORD kNoScroll = 0xFFFF;
constexpr BYTE kNoLine = 0xFF;
// Differs from DROPEFFECT_NONE, which is a real answer from OnDropEx: the drop was dealt with and
// nothing was taken.
constexpr DROPEFFECT kNotHandled = static_cast<DROPEFFECT>(-1);

// Runs a framework call for a COM caller: an exception becomes a failure.
template <class F> HRESULT Guarded(DWORD* effect, F&& call)
{
    try {
        return call();
    } catch (CException* e) {
        // Framework exceptions are thrown by pointer, so the handler has to dispose of the object.
        e->Delete();
    } catch (...) {
    }
    // The word still holds the allowed effects at this point; left alone, it would read as an
    // accepted drop.
    if (effect)
        *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
}

// Counted separately from its owner, because the component layer may hold a reference after the
// COleDropTarget has gone. Detached, it still answers calls, but refuses every drag.
class CDropTargetSite final : public CRefCounted<Implements<IDropTarget, IID_IDropTarget>> {
public:
    explicit CDropTargetSite(COleDropTarget* owner)
        : m_owner(owner)
    {
    }
    void Detach() { m_owner = nullptr; }

    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        if (!m_owner)
            return NoTarget(effect);
        return Guarded(effect, [&] { return m_owner->Enter(data, keys, pt, effect); });
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL pt, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        if (!m_owner)
            return NoTarget(effect);
        return Guarded(effect, [&] { return m_owner->Over(keys, pt, effect); });
    }
    STDMETHODIMP DragLeave() override
    {
        if (!m_owner)
            return S_OK;
        return Guarded(nullptr, [&] { return m_owner->Leave(); });
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        if (!m_owner)
            return NoTarget(effect);
        return Guarded(effect, [&] { return m_owner->Dropped(data, keys, pt, effect); });
    }

private:
    static HRESULT NoTarget(DWORD* effect)
    {
        *effect = DROPEFFECT_NONE;
        // Success with no effect is how a target declines; an error code would report a failure
        // instead.
        return S_OK;
    }
    COleDropTarget* m_owner;
};

// Has no way to detach, so the owner must outlive every call made on it. DoDragDrop meets this by
// making one for the length of a single drag.
class CDropSourceSite final : public CRefCounted<Implements<IDropSource, IID_IDropSource>> {
public:
    explicit CDropSourceSite(COleDropSource* owner)
        : m_owner(owner)
    {
    }
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        return Guarded(nullptr, [&] { return m_owner->QueryContinueDrag(escape, keys); });
    }
    STDMETHODIMP GiveFeedback(DWORD effect) override
    {
        return Guarded(nullptr, [&] { return m_owner->GiveFeedback(effect); });
    }

private:
    COleDropSource* m_owner;
};

// The effect the keys ask for where a window leaves the choice to them.
DROPEFFECT EffectOfKeys(DWORD keys)
{
    // Tested before Ctrl alone, which would otherwise match this pair too and give a copy.
    if ((keys & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT))
        return DROPEFFECT_LINK;
    if (keys & MK_CONTROL)
        return DROPEFFECT_COPY;
    return DROPEFFECT_MOVE; // Shift, Alt or nothing
}

} // namespace

// --- COleDataObject ----------------------------------------------------------------------------

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    // No reference is added here. TRUE hands the caller's reference to this object; with FALSE the
    // pointer is borrowed and the caller must keep the data object alive meanwhile.
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach()
{
    // Nothing is released: a reference this object owned is now the caller's to release.
    return std::exchange(m_lpDataObject, nullptr);
}

void COleDataObject::Release()
{
    // The member is emptied before the release, so nothing reached from that call finds the old
    // pointer here.
    LPDATAOBJECT data = std::exchange(m_lpDataObject, nullptr);
    if (data && m_bAutoRelease)
        data->Release();
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef)
{
    if (m_lpDataObject && bAddRef)
        m_lpDataObject->AddRef();
    return m_lpDataObject;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    // Without a format from the caller, asks for the whole content (index -1) in global memory. A
    // given one is copied, so the caller's structure isn't changed when cfFormat replaces its
    // format.
    FORMATETC f { cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    if (lpFormatEtc) {
        f = *lpFormatEtc;
        f.cfFormat = cfFormat;
    }
    return m_lpDataObject->QueryGetData(&f) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    (void)lpFormatEtc; // only global memory on the content aspect travels here
    return glimmora::GetGlobalDataCopy(m_lpDataObject, cfFormat);
}

// --- COleDropSource ----------------------------------------------------------------------------

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    // The cancel test runs before the release test, so Escape wins even when the button is already
    // up. In a left-button drag, the left button alone continues, both buttons cancel and none
    // drops.
    const DWORD buttons = dwKeyState & (MK_LBUTTON | MK_RBUTTON);
    // Escape, or the other button pressed as well, gives up.
    if (bEscapePressed || buttons == (MK_LBUTTON | MK_RBUTTON))
        return DRAGDROP_S_CANCEL;
    return buttons ? S_OK : DRAGDROP_S_DROP;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// --- COleDataSource ----------------------------------------------------------------------------

COleDataSource::COleDataSource() = default;
COleDataSource::~COleDataSource() = default;

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC)
{
    // Returning before the data object is made keeps a source with nothing cached empty, so
    // DoDragDrop then declines to start.
    if (!hGlobal)
        return;
    if (!m_data)
        m_data = glimmora::CreateDataObject();
    glimmora::SetGlobalData(m_data.Get(), cfFormat, hGlobal);
}

void COleDataSource::Empty()
{
    m_data = nullptr;
}

DROPEFFECT COleDataSource::DoDragDrop(
    DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource)
{
    (void)lpRectStartDrag;
    if (!m_data)
        return DROPEFFECT_NONE;
    // May live on the stack, as the system call below returns only once the drag is over.
    COleDropSource standard;
    auto site = MakeComObject<CDropSourceSite>(pDropSource ? pDropSource : &standard);
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = ::DoDragDrop(m_data.Get(), site.Get(), dwEffects, &effect);
    // A cancelled drag also returns a success code, so the test is for DRAGDROP_S_DROP itself, not
    // for success.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// --- COleDropTarget ----------------------------------------------------------------------------

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    // One target serves one window at a time; it must be revoked before it can be registered
    // again.
    if (!pWnd || !pWnd->m_hWnd || m_hWnd)
        return FALSE;
    auto site = MakeComObject<CDropTargetSite>(this);
    if (FAILED(RegisterDragDrop(pWnd->m_hWnd, site.Get()))) {
        site->Detach();
        return FALSE;
    }
    // Set after registration has succeeded, so that Revoke finds either both members or neither.
    m_xDropTarget = site;
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // The site is cut off before the window is revoked, so a late call can't reach this object.
    // Each step tests its member, which lets the destructor call this again after an explicit
    // Revoke.
    if (m_xDropTarget)
        static_cast<CDropTargetSite*>(m_xDropTarget.Get())->Detach();
    if (m_hWnd)
        RevokeDragDrop(m_hWnd);
    m_xDropTarget = nullptr;
    m_hWnd = nullptr;
    m_lpDataObject.Reset();
}

DROPEFFECT COleDropTarget::OnDragEnter(
    CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point)
{
    auto* view = DYNAMIC_DOWNCAST(CView, pWnd);
    return view ? view->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(
    CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point)
{
    auto* view = DYNAMIC_DOWNCAST(CView, pWnd);
    return view ? view->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(
    CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, POINT point)
{
    auto* view = DYNAMIC_DOWNCAST(CView, pWnd);
    return view ? view->OnDrop(pDataObject, dropEffect, point) : FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
    DROPEFFECT dropList, POINT point)
{
    auto* view = DYNAMIC_DOWNCAST(CView, pWnd);
    // For a window that isn't a view this sends Dropped on to OnDrop, where the drop is refused.
    return view ? view->OnDropEx(pDataObject, dropDefault, dropList, point) : kNotHandled;
}

void COleDropTarget::OnDragLeave(CWnd* pWnd)
{
    if (auto* view = DYNAMIC_DOWNCAST(CView, pWnd))
        view->OnDragLeave();
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, POINT point)
{
    auto* view = DYNAMIC_DOWNCAST(CView, pWnd);
    if (!view)
        return DROPEFFECT_NONE;
    const DROPEFFECT answer = view->OnDragScroll(dwKeyState, point);
    // Exactly DROPEFFECT_SCROLL asks for the edge test below. Any other value goes straight back
    // to Answer, which takes it as final if it has the scroll bit and otherwise asks OnDragEnter
    // or OnDragOver.
    if (answer != DROPEFFECT_SCROLL)
        return answer;
    // The view leaves it to the edges: which way could it scroll from here?
    RECT client {};
    ::GetClientRect(pWnd->m_hWnd, &client);
    const LONG style = ::GetWindowLong(pWnd->m_hWnd, GWL_STYLE);
    BYTE across = kNoLine, down = kNoLine;
    if (::PtInRect(&client, point)) {
        // A direction counts only if the window has that scroll bar. With a client width of 200
        // and an inset of 11, x from 0 to 10 scrolls left and from 189 to 199 right.
        if (style & WS_HSCROLL) {
            if (point.x < client.left + nScrollInset)
                across = SB_LINEUP;
            else if (point.x >= client.right - nScrollInset)
                across = SB_LINEDOWN;
        }
        if (style & WS_VSCROLL) {
            if (point.y < client.top + nScrollInset)
                down = SB_LINEUP;
            else if (point.y >= client.bottom - nScrollInset)
                down = SB_LINEDOWN;
        }
    }
    // Across is the low byte and down the high one, so a corner scrolls both ways at once. The
    // bottom edge alone gives 0x01FF.
    const WORD code = MAKEWORD(across, down);
    if (code == kNoScroll) {
        // True just on the step out of scrolling, so the window hears one enter. Its answer is
        // ignored here, because Answer asks again as soon as this returns without the scroll bit.
        if (m_nScrollCode != kNoScroll) {
            m_nScrollCode = kNoScroll;
            COleDataObject data;
            data.Attach(m_lpDataObject.Get(), FALSE);
            OnDragEnter(pWnd, &data, dwKeyState, point);
        }
        return DROPEFFECT_NONE;
    }
    const DWORD now = ::GetTickCount();
    // Moving to another edge or into a corner also starts the delay afresh. Reaching an edge at
    // tick 1000 gives the first line at 1050 or later.
    if (code != m_nScrollCode) {
        m_dwLastTick = now;
        m_nWait = nScrollDelay;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. No timer runs here, so a call scrolls at most one line each way.
    if (now - m_dwLastTick >= m_nWait) {
        // SB_LINEUP and SB_LINEDOWN have the same values as SB_LINELEFT and SB_LINERIGHT, so they
        // serve for the horizontal bar too.
        if (across != kNoLine)
            pWnd->SendMessage(WM_HSCROLL, MAKEWPARAM(across, 0), 0);
        if (down != kNoLine)
            pWnd->SendMessage(WM_VSCROLL, MAKEWPARAM(down, 0), 0);
        m_dwLastTick = now;
        m_nWait = nScrollInterval;
    }
    // Reads the previous code, so it must come before the assignment below; afterwards the step
    // into scrolling could no longer be told from staying there.
    if (m_nScrollCode == kNoScroll)
        OnDragLeave(pWnd);
    m_nScrollCode = code;
    return DROPEFFECT_SCROLL | EffectOfKeys(dwKeyState);
}

POINT COleDropTarget::ClientPoint(POINTL pt) const
{
    POINT p { pt.x, pt.y };
    ::ScreenToClient(m_hWnd, &p);
    return p;
}

DROPEFFECT COleDropTarget::AllowedEffect(DROPEFFECT wanted, DWORD allowed)
{
    // Set aside because it is a flag on the answer, not an operation to match against what the
    // source allows.
    const DROPEFFECT scroll = wanted & DROPEFFECT_SCROLL;
    wanted &= ~DROPEFFECT_SCROLL;
    if (wanted & allowed)
        return scroll | (wanted & allowed);
    DROPEFFECT instead = DROPEFFECT_NONE;
    // Copy and move stand in for each other, then link for either. A wanted move with copy and
    // link allowed becomes a copy; with link alone, a link. A wanted link has no substitute.
    if (wanted == DROPEFFECT_COPY || wanted == DROPEFFECT_MOVE) {
        const DROPEFFECT other = wanted == DROPEFFECT_COPY ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        instead = (allowed & other) ? other : (allowed & DROPEFFECT_LINK);
    }
    // With no operation left the scroll flag goes as well, and the answer is a plain refusal.
    return instead ? (scroll | instead) : DROPEFFECT_NONE;
}

HRESULT COleDropTarget::Enter(LPDATAOBJECT data, DWORD keys, POINTL pt, DWORD* effect)
{
    m_lpDataObject = ComPtr<IDataObject>(data);
    // Reset before Answer runs, as OnDragScroll compares against it and could take an earlier
    // drag's code for this one's.
    m_nScrollCode = kNoScroll;
    *effect = Answer(keys, pt, *effect, true);
    return S_OK;
}

HRESULT COleDropTarget::Over(DWORD keys, POINTL pt, DWORD* effect)
{
    *effect = Answer(keys, pt, *effect, false);
    return S_OK;
}

DROPEFFECT COleDropTarget::Answer(DWORD keys, POINTL pt, DWORD allowed, bool entering)
{
    CWnd* wnd = CWnd::FromHandle(m_hWnd);
    COleDataObject object;
    object.Attach(m_lpDataObject.Get(), FALSE);
    const POINT p = ClientPoint(pt);
    // Scrolling is asked first: while it goes on, the window hears neither OnDragEnter nor
    // OnDragOver from here.
    DROPEFFECT answer = OnDragScroll(wnd, keys, p);
    if (!(answer & DROPEFFECT_SCROLL))
        answer = entering ? OnDragEnter(wnd, &object, keys, p) : OnDragOver(wnd, &object, keys, p);
    return AllowedEffect(answer, allowed);
}

HRESULT COleDropTarget::Leave()
{
    m_nScrollCode = kNoScroll;
    OnDragLeave(CWnd::FromHandle(m_hWnd));
    // Let go after the hook, so the data object is still held while the window reacts.
    m_lpDataObject.Reset();
    return S_OK;
}

HRESULT COleDropTarget::Dropped(LPDATAOBJECT data, DWORD keys, POINTL pt, DWORD* effect)
{
    m_nScrollCode = kNoScroll;
    CWnd* wnd = CWnd::FromHandle(m_hWnd);
    COleDataObject object;
    object.Attach(data, FALSE);
    const POINT p = ClientPoint(pt);
    // Read before the hooks run, since the same word is overwritten with the result at the end.
    const DWORD allowed = *effect;
    // Asks the window once more with the keys and point of the release, so the effect doesn't rest
    // on an earlier move.
    DROPEFFECT done = AllowedEffect(OnDragOver(wnd, &object, keys, p), allowed);
    // Called even when the effect so far is none. Its answer is used as it stands, without
    // AllowedEffect, so an override has to keep to dropList itself.
    const DROPEFFECT extended = OnDropEx(wnd, &object, done, allowed, p);
    if (extended != kNotHandled)
        done = extended;
    else if (done != DROPEFFECT_NONE && !OnDrop(wnd, &object, done, p))
        done = DROPEFFECT_NONE;
    m_lpDataObject.Reset();
    *effect = done;
    return S_OK;
}
