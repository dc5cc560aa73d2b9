// platform/ole/drag_drop.cpp
//
// The data object over global memory blocks, the table of registered drop targets, the
// modal drag loop, and the hand-over of files other programs drop to a registered target.
//
// The drag loop, per message taken from the calling thread's queue:
//
//   mouse message --> key state from it --> source: QueryContinueDrag
//   key message  --> Escape / Ctrl / Shift / Alt noted --> source: QueryContinueDrag
//       S_OK             --> Track: the target under the pointer hears DragLeave (the one
//                            left), DragEnter (the one entered) or DragOver; the source hears
//                            GiveFeedback with the answer
//       DRAGDROP_S_DROP  --> Track, then Drop on the target when it answered an effect (else
//                            DragLeave); the loop ends
//       anything else    --> DragLeave on the target; the loop ends cancelled
//   other messages are dispatched as usual (paint, timers, sends).
// Where no window of the process is under the pointer, a CF_HDROP file list is offered to
// another program's window there instead (where the display lets programs exchange drags).
//
// The loop takes every mouse message of the thread, whichever window it was meant for, and
// reads its point on the screen: no window of the thread sees the mouse while a drag runs,
// which is what capturing it would give, and the display's own grab of a held button keeps
// the pointer's reports coming when it leaves the window the drag began in.
//
// A target is called on the thread that registered it (through a relay window of that thread
// when the drag runs on another one), so the objects behind it see only their own thread.
//
// Lock: TargetTable::mutex guards the table only; no target is called while it is held.
#include "platform/ole/drag_drop.h"

#include "platform/ole/ref_counted.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/kernel/stub.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <utility>

const IID IID_IDataObject
    = { 0x0000010E, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const IID IID_IDropSource
    = { 0x00000121, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const IID IID_IDropTarget
    = { 0x00000122, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

void ReleaseStgMedium(LPSTGMEDIUM pmedium)
{
    if (!pmedium)
        return;
    if (pmedium->pUnkForRelease)
        pmedium->pUnkForRelease->Release();
    else if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal)
        GlobalFree(pmedium->hGlobal);
    else if (pmedium->tymed == TYMED_FILE && pmedium->lpszFileName)
        CoTaskMemFree(pmedium->lpszFileName);
    pmedium->tymed = TYMED_NULL;
    pmedium->hGlobal = nullptr;
    pmedium->pUnkForRelease = nullptr;
}

namespace {

HGLOBAL CopyBlock(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    const void* from = GlobalLock(block);
    if (!from)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size ? size : 1);
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (to) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
    } else if (copy) {
        GlobalFree(copy);
        copy = nullptr;
    }
    GlobalUnlock(block);
    return copy;
}

bool AsksForContent(const FORMATETC* f)
{
    return f && f->dwAspect == DVASPECT_CONTENT && (f->tymed & TYMED_HGLOBAL);
}

// Global memory blocks by format, in the order they were set. Lock: m_lock guards m_blocks;
// the object may be read by a target on another thread while its source still fills it.
class CDataObject final : public CRefCounted<Implements<IDataObject, IID_IDataObject>> {
public:
    ~CDataObject() override
    {
        for (auto& [format, block] : m_blocks)
            GlobalFree(block);
    }

    STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* medium) override
    {
        if (!medium)
            return E_POINTER;
        medium->tymed = TYMED_NULL;
        medium->hGlobal = nullptr;
        medium->pUnkForRelease = nullptr;
        if (!AsksForContent(f))
            return f ? DV_E_TYMED : E_POINTER;
        std::lock_guard lock(m_lock);
        HGLOBAL block = Find(f->cfFormat);
        if (!block)
            return DV_E_FORMATETC;
        HGLOBAL copy = CopyBlock(block);
        if (!copy)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return GLIMMORA_STUB(); }
    STDMETHODIMP QueryGetData(FORMATETC* f) override
    {
        if (!f)
            return E_POINTER;
        if (!AsksForContent(f))
            return DV_E_TYMED;
        std::lock_guard lock(m_lock);
        return Find(f->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return GLIMMORA_STUB();
    }
    STDMETHODIMP SetData(FORMATETC* f, STGMEDIUM* medium, BOOL fRelease) override
    {
        if (!f || !medium)
            return E_POINTER;
        if (!AsksForContent(f) || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
            return DV_E_TYMED;
        // A block someone else frees (pUnkForRelease) is copied, as one the caller keeps.
        const bool take = fRelease && !medium->pUnkForRelease;
        HGLOBAL block = take ? medium->hGlobal : CopyBlock(medium->hGlobal);
        if (fRelease && !take)
            ReleaseStgMedium(medium);
        if (!block)
            return E_OUTOFMEMORY;
        std::lock_guard lock(m_lock);
        for (auto& [format, held] : m_blocks)
            if (format == f->cfFormat) {
                GlobalFree(held);
                held = block;
                return S_OK;
            }
        m_blocks.emplace_back(f->cfFormat, block);
        return S_OK;
    }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** out) override
    {
        if (out)
            *out = nullptr;
        return GLIMMORA_STUB();
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** out) override
    {
        if (out)
            *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    HGLOBAL Find(CLIPFORMAT format) const
    {
        for (const auto& [f, block] : m_blocks)
            if (f == format)
                return block;
        return nullptr;
    }

    std::mutex m_lock;
    std::vector<std::pair<CLIPFORMAT, HGLOBAL>> m_blocks; // offering order
};

// --- Registered targets --------------------------------------------------------------------------

// A target is called on the thread that registered it, as its window's objects expect: from
// another thread the call is sent to a message-only window of that thread (its relay), and the
// caller serves its own sends while it waits.
constexpr UINT kRelayCall = WM_USER + 0x0D0D;
constexpr char kRelayClass[] = "GlimmoraDropTargetRelay";

LRESULT CALLBACK RelayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRelayCall && lParam) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The calling thread's relay window, made on first use; null when it cannot be made.
HWND RelayOfThisThread()
{
    thread_local HWND relay = nullptr;
    if (relay && IsWindow(relay))
        return relay;
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = RelayProc;
        wc.lpszClassName = kRelayClass;
        RegisterClass(&wc);
    });
    relay = CreateWindowEx(
        0, kRelayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return relay;
}

struct RegisteredTarget {
    ComPtr<IDropTarget> target;
    HWND relay = nullptr; // a message-only window of the registering thread
    DWORD thread = 0; // the registering thread

    explicit operator bool() const { return target != nullptr; }
    bool operator==(const RegisteredTarget& other) const { return target == other.target; }

    // Runs call on the target's thread; false when that thread cannot be reached.
    bool Call(const std::function<void()>& call) const
    {
        if (thread == GetCurrentThreadId()) {
            call();
            return true;
        }
        return relay && IsWindow(relay)
            && SendMessage(relay, kRelayCall, 0, reinterpret_cast<LPARAM>(&call)) == 1;
    }
};

struct TargetTable {
    std::mutex mutex;
    std::map<HWND, RegisteredTarget> targets;
};

TargetTable& Targets()
{
    static auto* table = new TargetTable; // lives until exit: windows may revoke late
    return *table;
}

RegisteredTarget TargetOf(HWND hwnd)
{
    auto& t = Targets();
    std::lock_guard lock(t.mutex);
    auto it = t.targets.find(hwnd);
    return it == t.targets.end() ? RegisteredTarget {} : it->second;
}

// The window itself or its nearest parent with a target, or null; a disabled window takes
// nothing. A window that takes files the older way (WS_EX_ACCEPTFILES) ends the search when
// stopAtFileWindows is set, since a drop from another program is then its.
HWND FindTargetWindow(HWND hwnd, bool stopAtFileWindows)
{
    for (HWND h = hwnd; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) {
        if (TargetOf(h))
            return IsWindowEnabled(h) ? h : nullptr;
        if (stopAtFileWindows && (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
            return nullptr;
    }
    return nullptr;
}

// Files another program dropped on the window at a screen point: a registered target up the
// parent chain gets them as a data object offering CF_HDROP, allowed every effect.
BOOL DeliverForeignDrop(HWND window, POINT screen, HANDLE block)
{
    HWND at = FindTargetWindow(window, true);
    const RegisteredTarget target = at ? TargetOf(at) : RegisteredTarget {};
    if (!target)
        return FALSE;
    ComPtr<IDataObject> data = glimmora::CreateDataObject();
    if (!data) {
        GlobalFree(block);
        return TRUE;
    }
    if (auto* header = static_cast<LONG*>(GlobalLock(block))) {
        POINT client = screen;
        ScreenToClient(at, &client);
        header[1] = client.x;
        header[2] = client.y;
        header[3] = FALSE;
        GlobalUnlock(block);
    }
    if (FAILED(glimmora::SetGlobalData(data.Get(), CF_HDROP, static_cast<HGLOBAL>(block))))
        return TRUE;
    const POINTL pt { screen.x, screen.y };
    const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target.Call([&] {
        DWORD effect = offered;
        if (FAILED(target.target->DragEnter(data.Get(), 0, pt, &effect)) || !(effect & offered)) {
            target.target->DragLeave();
            return;
        }
        effect &= offered;
        target.target->Drop(data.Get(), 0, pt, &effect);
    });
    return TRUE;
}

// --- The drag loop -------------------------------------------------------------------------------

constexpr DWORD kMouseButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

DWORD ModifierState()
{
    DWORD keys = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    if (GetKeyState(VK_MENU) < 0)
        keys |= MK_ALT;
    return keys;
}

class DragLoop {
public:
    DragLoop(IDataObject* data, IDropSource* source, DWORD okEffects)
        : m_data(data)
        , m_source(source)
        , m_ok(okEffects)
    {
    }

    HRESULT Run(DWORD* effect)
    {
        // The button that holds the drag; the left one unless only the right one is down.
        m_buttons = (GetKeyState(VK_RBUTTON) < 0 && GetKeyState(VK_LBUTTON) >= 0) ? MK_RBUTTON
                                                                                  : MK_LBUTTON;
        m_modifiers = ModifierState();
        GetCursorPos(&m_at);
        // The mouse belongs to the drag wherever it goes: over another top-level window the
        // display would otherwise hand the moves and the release to that window's thread,
        // and the loop would never see the pointer reach it.
        HWND holder = GetCapture();
        if (!holder)
            holder = GetFocus();
        if (!holder)
            holder = GetActiveWindow();
        if (holder && GetCapture() != holder)
            SetCapture(holder);
        struct CaptureEnd {
            HWND holder;
            ~CaptureEnd()
            {
                if (holder && GetCapture() == holder)
                    ReleaseCapture();
            }
        } end { holder };
        MSG msg;
        for (;;) {
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                // The thread is asked to end: the drag ends with it and the quit goes on.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return Finish(DRAGDROP_S_CANCEL, effect);
            }
            BOOL escape = FALSE;
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST
                && msg.message != WM_MOUSEWHEEL) {
                POINT p { GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam) };
                if (msg.hwnd)
                    ClientToScreen(msg.hwnd, &p);
                m_at = p;
                m_buttons = static_cast<DWORD>(msg.wParam) & kMouseButtons;
                m_modifiers = (m_modifiers & MK_ALT)
                    | (static_cast<DWORD>(msg.wParam) & (MK_CONTROL | MK_SHIFT));
            } else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP
                || msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) {
                const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
                escape = down && msg.wParam == VK_ESCAPE;
                NoteModifier(static_cast<UINT>(msg.wParam), down);
            } else {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
                continue;
            }
            const HRESULT hr = m_source->QueryContinueDrag(escape, KeyState());
            if (hr == S_OK) {
                Track();
                continue;
            }
            if (hr == DRAGDROP_S_DROP) {
                Track();
                return Finish(Drop(), effect);
            }
            return Finish(DRAGDROP_S_CANCEL, effect);
        }
    }

private:
    DWORD KeyState() const { return m_buttons | m_modifiers; }

    void NoteModifier(UINT key, bool down)
    {
        DWORD bit = 0;
        if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL)
            bit = MK_CONTROL;
        else if (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT)
            bit = MK_SHIFT;
        else if (key == VK_MENU || key == VK_LMENU || key == VK_RMENU)
            bit = MK_ALT;
        m_modifiers = down ? (m_modifiers | bit) : (m_modifiers & ~bit);
    }

    // The pointer is at m_at: the target under it hears of it, the source of the answer.
    void Track()
    {
        HWND under = WindowFromPoint(m_at);
        HWND window = under ? FindTargetWindow(under, false) : nullptr;
        const RegisteredTarget target = window ? TargetOf(window) : RegisteredTarget {};
        const POINTL pt { m_at.x, m_at.y };
        const DWORD keys = KeyState();
        DWORD effect = m_ok;
        HRESULT hr = E_FAIL;
        if (!(target == m_target)) {
            Leave();
            m_target = target;
            if (m_target)
                m_target.Call([&] { hr = m_target.target->DragEnter(m_data, keys, pt, &effect); });
        } else if (m_target) {
            m_target.Call([&] { hr = m_target.target->DragOver(keys, pt, &effect); });
        }
        if (m_target)
            m_effect = SUCCEEDED(hr) ? effect : DROPEFFECT_NONE;
        if (!m_target && !under) {
            m_effect = OfferOutside(keys);
        } else {
            LeaveOutside();
            if (!m_target)
                m_effect = DROPEFFECT_NONE;
        }
        // A target may only answer what the source allows (and say that it scrolls).
        m_effect &= m_ok | DROPEFFECT_SCROLL;
        if (m_source->GiveFeedback(m_effect) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursor(nullptr, (m_effect & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
    }

    // Beyond the process's windows files may go to another program: copied, or moved with
    // Shift (or when the source allows no copy).
    DWORD OfferOutside(DWORD keys)
    {
        if (!m_files) {
            FORMATETC f { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
            if (m_data->QueryGetData(&f) != S_OK || !(m_ok & (DROPEFFECT_COPY | DROPEFFECT_MOVE)))
                return DROPEFFECT_NONE;
            m_files = glimmora::GetGlobalDataCopy(m_data, CF_HDROP);
            if (!m_files)
                return DROPEFFECT_NONE;
        }
        const bool move = (m_ok & DROPEFFECT_MOVE)
            && (((keys & MK_SHIFT) && !(keys & MK_CONTROL)) || !(m_ok & DROPEFFECT_COPY));
        m_outsideEffect = move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        m_outside = true;
        return glimmora::user::DragFilesOutOver(m_at, m_files, move) ? m_outsideEffect
                                                                     : DROPEFFECT_NONE;
    }

    void LeaveOutside()
    {
        if (m_outside)
            glimmora::user::DragFilesOutLeave();
        m_outside = false;
    }

    void Leave()
    {
        if (m_target)
            m_target.Call([&] { m_target.target->DragLeave(); });
        m_target = RegisteredTarget {};
        m_effect = DROPEFFECT_NONE;
    }

    HRESULT Drop()
    {
        DWORD effect = m_effect & ~DROPEFFECT_SCROLL;
        if (m_outside) {
            // The other program's last answer may still be on its way: the display waits.
            m_outside = false;
            m_result = glimmora::user::DropFilesOut() ? m_outsideEffect : DROPEFFECT_NONE;
            return DRAGDROP_S_DROP;
        }
        if (!m_target || effect == DROPEFFECT_NONE) {
            Leave();
            m_result = DROPEFFECT_NONE;
            return DRAGDROP_S_DROP;
        }
        const RegisteredTarget target = std::exchange(m_target, RegisteredTarget {});
        const POINTL pt { m_at.x, m_at.y };
        const DWORD keys = KeyState();
        HRESULT hr = E_FAIL;
        target.Call([&] { hr = target.target->Drop(m_data, keys, pt, &effect); });
        m_result = SUCCEEDED(hr) ? (effect & m_ok) : DROPEFFECT_NONE;
        return DRAGDROP_S_DROP;
    }

    HRESULT Finish(HRESULT hr, DWORD* effect)
    {
        if (hr != DRAGDROP_S_DROP) {
            Leave();
            LeaveOutside();
            m_result = DROPEFFECT_NONE;
        }
        if (m_files)
            GlobalFree(std::exchange(m_files, nullptr));
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        *effect = m_result;
        return hr;
    }

    IDataObject* m_data;
    IDropSource* m_source;
    DWORD m_ok;
    DWORD m_buttons = MK_LBUTTON;
    DWORD m_modifiers = 0;
    POINT m_at {};
    RegisteredTarget m_target; // the target under the pointer, entered
    DWORD m_effect = DROPEFFECT_NONE; // its last answer
    DWORD m_result = DROPEFFECT_NONE; // what the drop did
    HGLOBAL m_files = nullptr; // the data's file list, once offered to another program
    bool m_outside = false; // the files are offered to another program
    DWORD m_outsideEffect = DROPEFFECT_NONE; // what was offered
};

} // namespace

HANDLE OleDuplicateData(HANDLE hSrc, CLIPFORMAT cfFormat, UINT uiFlags)
{
    (void)cfFormat, (void)uiFlags;
    return hSrc ? CopyBlock(hSrc) : nullptr;
}

HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget)
{
    if (!pDropTarget)
        return E_INVALIDARG;
    if (!IsWindow(hwnd))
        return DRAGDROP_E_INVALIDHWND;
    static std::once_flag hook;
    std::call_once(hook, [] { glimmora::user::SetDropTargetHook(DeliverForeignDrop); });
    RegisteredTarget entry;
    entry.target = ComPtr<IDropTarget>(pDropTarget);
    entry.thread = GetCurrentThreadId();
    entry.relay = RelayOfThisThread();
    auto& t = Targets();
    std::lock_guard lock(t.mutex);
    auto [it, added] = t.targets.emplace(hwnd, std::move(entry));
    (void)it;
    return added ? S_OK : DRAGDROP_E_ALREADYREGISTERED;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    RegisteredTarget gone;
    {
        auto& t = Targets();
        std::lock_guard lock(t.mutex);
        auto it = t.targets.find(hwnd);
        if (it == t.targets.end())
            return DRAGDROP_E_NOTREGISTERED;
        gone = std::move(it->second);
        t.targets.erase(it);
    }
    return S_OK; // the reference goes outside the lock
}

HRESULT DoDragDrop(
    LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect)
{
    if (!pDataObj || !pDropSource || !pdwEffect
        || !(dwOKEffects & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)))
        return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    // The loop holds its own references, so a source may let go of them meanwhile.
    ComPtr<IDataObject> data(pDataObj);
    ComPtr<IDropSource> source(pDropSource);
    DragLoop loop(data.Get(), source.Get(), dwOKEffects);
    return loop.Run(pdwEffect);
}

namespace glimmora {

ComPtr<IDataObject> CreateDataObject()
{
    return ComPtr<IDataObject>::Adopt(new (std::nothrow) CDataObject);
}

HRESULT SetGlobalData(IDataObject* data, CLIPFORMAT format, HGLOBAL block)
{
    if (!block)
        return E_INVALIDARG;
    if (!data) {
        GlobalFree(block);
        return E_INVALIDARG;
    }
    FORMATETC f { format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    STGMEDIUM medium {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    HRESULT hr = data->SetData(&f, &medium, TRUE);
    if (FAILED(hr))
        GlobalFree(block);
    return hr;
}

HGLOBAL GetGlobalDataCopy(IDataObject* data, CLIPFORMAT format)
{
    if (!data)
        return nullptr;
    FORMATETC f { format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    STGMEDIUM medium {};
    if (FAILED(data->GetData(&f, &medium)))
        return nullptr;
    if (medium.tymed == TYMED_HGLOBAL && !medium.pUnkForRelease)
        return medium.hGlobal;
    HGLOBAL copy = medium.tymed == TYMED_HGLOBAL ? CopyBlock(medium.hGlobal) : nullptr;
    ReleaseStgMedium(&medium);
    return copy;
}

} // namespace glimmora
