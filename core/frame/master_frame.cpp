// core/frame/master_frame.cpp
//
// CMasterFrame: window registry and broadcast relay, live-thread count, requests from another
// instance, volume changes, the boss key and the end of the application.
#include "core/frame/master_frame.h"

#include "core/corva_doc.h"
#include "core/frame/splash.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/registered_messages.h"
#include "platform/afx/win_thread.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>
#include <vector>

IMPLEMENT_DYNAMIC(CMasterFrame, CFrameWnd)

namespace {

const char kMasterClassName[] = "CorvaMasterWindow";

std::atomic<CMasterFrame*> g_pMasterFrame { nullptr };
std::atomic<HWND> g_hwndMaster { nullptr };

BOOL PostToMaster(WPARAM wParam, LPARAM lParam)
{
    HWND master = g_hwndMaster.load();
    if (!master)
        return FALSE;
    return ::PostMessage(master, WM_CORVA_NOTIFICATOR, wParam, lParam);
}

} // namespace

// ---- records --------------------------------------------------------------------------------

void BroadcastRecord::MarkReceived()
{
    std::atomic_ref<DWORD> count(pending);
    DWORD v = count.load();
    while (v > 0 && !count.compare_exchange_weak(v, v - 1)) { }
}

DWORD BroadcastRecord::GetPending() const
{
    return std::atomic_ref<DWORD>(const_cast<DWORD&>(pending)).load();
}

RegisteredWindows::~RegisteredWindows()
{
    for (INT_PTR i = 0; i < records.GetSize(); ++i)
        delete static_cast<BroadcastRecord*>(records[i]);
}

// ---- posting to the master ------------------------------------------------------------------

CMasterFrame* GetMasterFrame()
{
    return g_pMasterFrame.load();
}

HWND GetMasterWindow()
{
    return g_hwndMaster.load();
}

BOOL RegisterWindow(HWND hWnd)
{
    return PostToMaster(1, reinterpret_cast<LPARAM>(hWnd));
}

BOOL UnregisterWindow(HWND hWnd)
{
    return PostToMaster(2, reinterpret_cast<LPARAM>(hWnd));
}

BOOL PostBroadcast(DWORD code, HWND sender, BroadcastRecord* record)
{
    if (!g_hwndMaster.load())
        return FALSE;
    if (record)
        record->sender = sender;
    return PostToMaster(code, reinterpret_cast<LPARAM>(record));
}

// ---- the frame --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMasterFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_COPYDATA()
ON_REGISTERED_MESSAGE(WM_CORVA_NOTIFICATOR, OnNotificator)
ON_REGISTERED_MESSAGE(WM_CORVA_SCREENSAVER, OnScreenSaver)
ON_REGISTERED_MESSAGE(WM_CORVA_STORAGE_OPER, OnStorageOper)
ON_WM_DEVICECHANGE()
ON_WM_TIMER()
ON_WM_HOTKEY()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_ENDSESSION()
END_MESSAGE_MAP()

CMasterFrame::CMasterFrame()
{
    InitializeCriticalSection(&m_storageLock);
}

CMasterFrame::~CMasterFrame()
{
    DeleteCriticalSection(&m_storageLock);
}

CMasterFrame* CreateMasterFrame()
{
    WNDCLASS wc {};
    wc.style = 0;
    wc.lpfnWndProc = &AfxWndProc;
    wc.lpszClassName = kMasterClassName;
    if (!RegisterClass(&wc))
        return nullptr;
    auto* frame = new CMasterFrame;
    // A frame that fails has deleted itself.
    if (!frame->Create(kMasterClassName, nullptr, WS_THICKFRAME, CFrameWnd::rectDefault)) {
        UnregisterMasterClass();
        return nullptr;
    }
    return frame;
}

int CMasterFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    g_pMasterFrame = this;
    g_hwndMaster = m_hWnd;
    // Another program may hold Ctrl+F12: the boss key is then unavailable.
    RegisterHotKey(m_hWnd, kBossHotKeyId, MOD_CONTROL, VK_F12);
    return 0;
}

void CMasterFrame::AddThread()
{
    InterlockedIncrement(&m_liveThreads);
}

void CMasterFrame::RemoveThread()
{
    if (InterlockedDecrement(&m_liveThreads) == 0)
        ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}

BOOL CMasterFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    if (pCopyDataStruct && pCopyDataStruct->dwData == kOpenRequestCopyData
        && pCopyDataStruct->lpData) {
        COpenRequest request;
        // A request that breaks off part-way is dispatched as far as it was read.
        request.LoadFromBytes(
            static_cast<const BYTE*>(pCopyDataStruct->lpData), pCopyDataStruct->cbData);
        request.Dispatch();
    }
    return CFrameWnd::OnCopyData(pWnd, pCopyDataStruct);
}

LRESULT CMasterFrame::OnNotificator(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 1) {
        if (lParam)
            m_registry.windows.Add(HandleToDword(reinterpret_cast<HWND>(lParam)));
        return 0;
    }
    if (wParam == 2) {
        const DWORD h = HandleToDword(reinterpret_cast<HWND>(lParam));
        for (INT_PTR i = m_registry.windows.GetSize() - 1; i >= 0; --i) {
            if (m_registry.windows[i] == h)
                m_registry.windows.RemoveAt(i);
        }
        return 0;
    }
    Relay(static_cast<DWORD>(wParam), reinterpret_cast<BroadcastRecord*>(lParam));
    return 0;
}

void CMasterFrame::Relay(DWORD code, BroadcastRecord* record)
{
    if (!record)
        return;
    const INT_PTR n = m_registry.windows.GetSize();
    std::atomic_ref<DWORD>(record->pending).store(static_cast<DWORD>(n));
    for (INT_PTR i = 0; i < n; ++i) {
        HWND target = DwordToHandle<HWND>(m_registry.windows[i]);
        const BOOL deliver = target != record->sender && ::IsWindow(target);
        // A window that died between the test and the post counts as skipped too, so its
        // share of the count does not keep the record forever.
        if (!deliver
            || !::PostMessage(
                target, WM_CORVA_BROADCAST_NOTIFICATION, code, reinterpret_cast<LPARAM>(record)))
            record->MarkReceived();
    }
    for (INT_PTR i = m_registry.records.GetSize() - 1; i >= 0; --i) {
        auto* held = static_cast<BroadcastRecord*>(m_registry.records[i]);
        if (held->GetPending() == 0) {
            delete held;
            m_registry.records.RemoveAt(i);
        }
    }
    m_registry.records.Add(record);
}

LRESULT CMasterFrame::OnScreenSaver(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // The shared album storages close their files while the screen saver (another process)
    // reads the albums, and reopen them after.
    if (wParam == 1)
        CloseAllStorages();
    else
        ReopenAllStorages();
    return 0;
}

BOOL CMasterFrame::OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
{
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(dwData);
    if ((nEventType == DBT_DEVICEARRIVAL || nEventType == DBT_DEVICEREMOVECOMPLETE) && header
        && header->dbch_devicetype == DBT_DEVTYP_VOLUME)
        SetTimer(kVolumeTimerId, kVolumeSettleMs); // a further change starts it again
    return CFrameWnd::OnDeviceChange(nEventType, dwData);
}

void CMasterFrame::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    CFrameWnd::OnTimer(nIDEvent);
    PostBroadcast(kBroadcastVolumesChanged, m_hWnd, new BroadcastRecord);
}

void CMasterFrame::OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2)
{
    (void)nKey2;
    if (nHotKeyId == kBossHotKeyId && (nKey1 & MOD_CONTROL))
        ToggleBossKey();
}

void CMasterFrame::ToggleBossKey()
{
    m_bossHidden = !m_bossHidden;
    struct Walk {
        DWORD process;
        std::vector<HWND> windows;
    } walk { GetCurrentProcessId(), {} };
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(l);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid == w->process)
                w->windows.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    for (HWND h : walk.windows)
        ::SendMessage(h, WM_CORVA_BOSSKEY, 0, m_bossHidden ? 1 : 0);
    // While hidden, an icon in the notification area says the program still runs; it answers
    // no click: only Ctrl+F12 brings the windows back.
    NOTIFYICONDATA data {};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = kBossIconId;
    if (m_bossHidden && !m_bossIconShown) {
        data.uFlags = NIF_ICON;
        data.hIcon
            = static_cast<HICON>(::LoadImage(AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr,
                MAKEINTRESOURCE(kBossIconResource), IMAGE_ICON, 16, 16, 0));
        Shell_NotifyIcon(NIM_ADD, &data);
        if (data.hIcon)
            ::DestroyIcon(data.hIcon); // the shell keeps its own copy of the pixels
    } else if (!m_bossHidden && m_bossIconShown) {
        Shell_NotifyIcon(NIM_DELETE, &data);
    }
    m_bossIconShown = m_bossHidden;
}

void CMasterFrame::OnClose()
{
    if (m_liveThreads != 0)
        return;
    // The documents that still use a shared storage belonged to threads that have ended: their
    // templates are gone. Each gives its storage back the usual way (which drops the reference
    // its acquisition added); the walk works on a copy, since giving back changes the maps.
    std::vector<ComPtr<CCorvaDoc>> documents;
    EnterCriticalSection(&m_storageLock);
    for (POSITION pos = m_storageToDocuments.GetStartPosition(); pos;) {
        void* storage = nullptr;
        void* users = nullptr;
        m_storageToDocuments.GetNextAssoc(pos, storage, users);
        auto* list = static_cast<CPtrArray*>(users);
        for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
            auto* doc = static_cast<CCorvaDoc*>((*list)[i]);
            if (std::find(documents.begin(), documents.end(), doc) == documents.end())
                documents.emplace_back(doc);
        }
    }
    LeaveCriticalSection(&m_storageLock);
    for (const auto& doc : documents) {
        doc->DetachTemplate();
        doc->ReleaseStorage();
    }
    // Acquisitions nobody will give back any more: the references they added go.
    EnterCriticalSection(&m_storageLock);
    std::vector<CPtrArray*> left;
    for (POSITION pos = m_storageToDocuments.GetStartPosition(); pos;) {
        void* storage = nullptr;
        void* users = nullptr;
        m_storageToDocuments.GetNextAssoc(pos, storage, users);
        left.push_back(static_cast<CPtrArray*>(users));
    }
    m_storageToDocuments.RemoveAll();
    m_running = FALSE;
    LeaveCriticalSection(&m_storageLock);
    for (CPtrArray* list : left) {
        for (INT_PTR i = 0; i < list->GetSize(); ++i) // each entry holds a reference
            ComPtr<CCorvaDoc>::Adopt(static_cast<CCorvaDoc*>((*list)[i])).Reset();
        delete list;
    }
    documents.clear();
    // What is still open is closed, so that its last changes reach the file.
    CloseAllStorages();
    DestroyWindow();
}

void CMasterFrame::OnDestroy()
{
    // Posts from now on fail, and their senders keep their records; the records of broadcasts
    // still queued here would go with the window's messages unread.
    g_hwndMaster = nullptr;
    MSG queued {};
    while (::PeekMessage(
        &queued, m_hWnd, WM_CORVA_NOTIFICATOR, WM_CORVA_NOTIFICATOR, PM_REMOVE))
        if (queued.wParam != 1 && queued.wParam != 2)
            delete reinterpret_cast<BroadcastRecord*>(queued.lParam);
    HideSplashWindow();
    if (m_bossIconShown) {
        NOTIFYICONDATA data {};
        data.cbSize = sizeof data;
        data.hWnd = m_hWnd;
        data.uID = kBossIconId;
        Shell_NotifyIcon(NIM_DELETE, &data);
    }
    m_bossIconShown = FALSE;
    UnregisterHotKey(m_hWnd, kBossHotKeyId);
    CloseMagnifierWindow();
    CFrameWnd::OnDestroy();
    PostQuitMessage(0);
}

void CMasterFrame::OnEndSession(BOOL bEnding)
{
    if (bEnding) {
        g_hwndMaster = nullptr;
        m_running = FALSE;
        OnScreenSaver(1, 0);
        CloseMagnifierWindow();
    }
    CFrameWnd::OnEndSession(bEnding);
}

void CMasterFrame::PostNcDestroy()
{
    CMasterFrame* self = this;
    if (g_pMasterFrame.compare_exchange_strong(self, nullptr))
        g_hwndMaster = nullptr; // posts from now on fail instead of reaching a dead window
    CFrameWnd::PostNcDestroy();
}

void UnregisterMasterClass()
{
    UnregisterClass(kMasterClassName, nullptr);
}
