// core/frame/master_frame.h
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

#include "core/broadcast_codes.h"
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
constexpr UINT kBossIconResource = 391; // the icon shown while the boss key hides the windows
constexpr UINT_PTR kVolumeTimerId = 1;
constexpr UINT kVolumeSettleMs = 2000;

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

class CCorvaDoc;

// One request of the registered message WM_CORVA_STORAGE_OPER (wParam: a StorageOper code),
// made on the sender's stack; the senders fill the fields their operation reads.
struct StorageRequest {
    LPCTSTR path = nullptr; // an album file or a folder
    BOOL noMarker = FALSE; // handed to the storage's open
    CCorvaDoc* document = nullptr; // the requesting or releasing document, or null
    BOOL isAlbum = FALSE;
    void* storage = nullptr; // the shared storage object
    BOOL readOnly = FALSE;
    DWORD kind = 0; // find: bit 0 the explorer flag wanted
    HRESULT openResult = S_OK; // acquire, out: why nothing was opened
};

enum StorageOper : WPARAM {
    kStorageAcquire = 1,
    kStorageRelease = 2,
    kStorageFind = 3,
    kStorageCompact = 4,
    kStorageCount = 5,
};

// The storage objects belong to the album layer above this one; it installs what the master
// window needs of them here before its first request.
struct SharedStorageOps {
    // A new object with one reference, or null (result tells why).
    void* (*open)(LPCTSTR path, BOOL album, BOOL noMarker, BOOL readOnly, HRESULT* result);
    void (*addRef)(void* storage);
    // TRUE when that was the last reference: the object is gone and path is its path.
    BOOL (*release)(void* storage, CString& path);
    void (*close)(void* storage);
    void (*reopen)(void* storage);
    LRESULT (*compact)(void* storage);
};
void SetSharedStorageOps(const SharedStorageOps* ops);
// The key under which a path's storage is shared: the canonical path of an existing file or
// folder (so that one file reached by two spellings is opened once), else the path as given.
// Case is kept: the file system tells names apart by case.
CString SharedStorageKey(LPCTSTR path);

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
    CMapStringToPtr m_pathToStorage; // SharedStorageKey -> storage
    // storage -> CPtrArray of its documents, one entry per acquisition not yet given back (a
    // document that acquired twice is listed twice, so that each release drops what its
    // acquisition added); an entry exists only while its array is not empty.
    CMapPtrToPtr m_storageToDocuments;

    // ---- shared album storages (master thread; see StorageRequest) -----------------------
    LRESULT OnStorageOper(WPARAM wParam, LPARAM lParam);
    void* AcquireStorage(StorageRequest& request);
    void ReturnStorage(StorageRequest& request);
    CCorvaDoc* FindStorageDocument(StorageRequest& request);
    LRESULT CompactStorage(StorageRequest& request);
    // The number of distinct documents that use the storage.
    LRESULT StorageUserCount(StorageRequest& request);
    void AddStorageUser(void* storage, CCorvaDoc* document);
    void RemoveStorageUser(void* storage, CCorvaDoc* document);
    void CloseAllStorages();
    void ReopenAllStorages();
    void ForEachSharedStorage(void (*operation)(void* storage));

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
