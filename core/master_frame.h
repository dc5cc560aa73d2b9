// core/master_frame.h
//
// The master window: a hidden frame on the master thread (the thread of kdxStartCorvan). A
// second instance finds it by its class and hands it requests; every top-level window
// registers with it and broadcasts through it; it counts the live user-interface threads and
// closes the application after the last; it reacts to the screen saver, the end of the logon,
// the boss key and volumes that come and go. Every other thread reaches it only by posting or
// sending messages, so its registry and records are used by the master thread alone.
//
//   created (running, 0 threads) --AddThread/RemoveThread--> ... live threads 0 --> WM_CLOSE
//   WM_CLOSE: threads left -> stays; none -> running FALSE, DestroyWindow
//   WM_DESTROY: hot key and icon away, WM_QUIT 0 -> the start entry's loop ends
//   WM_ENDSESSION: no more posts reach it, running FALSE
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>

// A broadcast's arguments, made on the heap by the sender. pending counts the receivers that
// have not acknowledged it; the master thread frees it at a later broadcast once that is 0.
struct BroadcastRecord {
    DWORD pending = 0;
    HWND sender = nullptr; // does not receive its own broadcast
    CStringArray strings;
    CDWordArray values;

    // A receiver is done reading: one fewer pending, never below 0.
    void MarkReceived();
    DWORD GetPending() const;
};

// The registered top-level windows (in registration order, duplicates kept) and the records
// still in delivery.
class RegisteredWindows {
public:
    RegisteredWindows() = default;
    ~RegisteredWindows(); // frees the records still held
    RegisteredWindows(const RegisteredWindows&) = delete;
    RegisteredWindows& operator=(const RegisteredWindows&) = delete;

    CDWordArray windows;
    CPtrArray records;
};

constexpr int kBossHotKeyId = 2066;
constexpr UINT kBossIconId = 149;
constexpr UINT_PTR kVolumeTimerId = 1;
constexpr UINT kVolumeSettleMs = 2000;
constexpr DWORD kBroadcastVolumesChanged = 17;
constexpr DWORD kBroadcastOptionsChanged = 21;

// WM_DEVICECHANGE events and the header of their records (until the user layer has them).
#ifndef DBT_DEVICEARRIVAL
#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u
#define DBT_DEVTYP_VOLUME 0x00000002u
struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
#endif

class CMasterFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CMasterFrame)
public:
    CMasterFrame();
    ~CMasterFrame() override;

    // Threads (and the magnifier) count themselves in and out; the last one out closes the
    // application.
    void AddThread();
    void RemoveThread();
    LONG GetLiveThreads() const { return m_liveThreads; }
    BOOL IsRunning() const { return m_running.load(); }
    BOOL IsBossHidden() const { return m_bossHidden; }
    BOOL IsBossIconShown() const { return m_bossIconShown; }

    RegisteredWindows m_registry; // master thread only
    CRITICAL_SECTION m_storageLock; // guards the two storage maps
    CMapStringToPtr m_pathToStorage;
    CMapPtrToPtr m_storageToDocuments;

    int OnCreate(LPCREATESTRUCT lpcs);
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    LRESULT OnNotificator(WPARAM wParam, LPARAM lParam);
    LRESULT OnScreenSaver(WPARAM wParam, LPARAM lParam);
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    void OnTimer(UINT_PTR nIDEvent);
    void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    void OnClose();
    void OnDestroy();
    void OnEndSession(BOOL bEnding);
    void PostNcDestroy() override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Relay(DWORD code, BroadcastRecord* record);
    void ToggleBossKey();

    std::atomic<BOOL> m_running { TRUE };
    volatile LONG m_liveThreads = 0;
    BYTE m_bossHidden = FALSE;
    BOOL m_bossIconShown = FALSE;
};

// Registers "CorvaMasterWindow" and creates the hidden master frame; null when the class
// cannot be registered or the window cannot be made.
CMasterFrame* CreateMasterFrame();
// The class goes when the application ends, so that a later start in the same process can
// register it again.
void UnregisterMasterClass();
// The master frame of this process while it exists, and its window (null before it is made
// and after the end of the logon).
CMasterFrame* GetMasterFrame();
HWND GetMasterWindow();

// Post to the master window; FALSE (and nothing posted) when there is none.
BOOL RegisterWindow(HWND hWnd);
BOOL UnregisterWindow(HWND hWnd);
// code 3 and above; the caller keeps the record when this returns FALSE.
BOOL PostBroadcast(DWORD code, HWND sender, BroadcastRecord* record);
