// player/engine/image_loader.h
//
// CImageLoader decodes slide pictures on worker threads, keeps the pictures in use and the
// last few shown ones in a cache, lets several windows wait for one picture, and tells each
// waiting window about progress and the result through WM_KDX_IMAGELOADNOTIFY (wParam the
// request id); the window then fetches the payload with GetNotification on its own thread.
// One loader per process (GetImageLoader).
//
// A cache entry is
//   in use   lock count > 0 (LoadImage calls not yet matched by UnlockImage), at the front;
//   idle     lock count 0, with a picture, at the back; at most kIdleLimit of them, the
//            oldest idle one evicted first;
//   removed  evicted, flushed, released without a picture, or at the loader's end.
// A request is made -> started (its own worker thread) -> done (final notification posted)
// -> deleted (cancelled and waited for first, never deleted under a running decode).
//
// Locks: the cache lock guards the counter, the idle count and the entries; each request's
// result lock guards its windows, done flag and result; the registry lock guards the pending
// notifications. Order: cache, then request, then registry. The work never takes the cache
// lock, so waiting for a request while holding it cannot block.
#pragma once

#include "player/engine/notify_registry.h"
#include "player/engine/show_database.h"

#include "show/player_image.h"
#include "storage/kdstg.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// "The data is not there yet": a request running, or a progress notification.
#ifndef E_PENDING
#define E_PENDING (static_cast<HRESULT>(0x8000000Au))
#endif

// The show player's opener of an item's stream (a container stream or a file on disk).
struct IItemStreamSource {
    virtual HRESULT OpenItemStream(LPCSTR itemPath, IPageStream** stream) = 0;

protected:
    ~IItemStreamSource() = default;
};

struct LoadNotification {
    HRESULT status = S_OK; // E_PENDING for progress, else the decode's result
    DWORD percent = 0;
    ComPtr<IPlayerImage> image; // the picture of a successful final notification
};

// RegisterWindowMessage("WM_KDX_IMAGELOADNOTIFY"), asked once.
UINT GetImageLoadNotifyMessage();

// How a notification reaches a window: SendNotifyMessage(window, message, id, 0) by default.
using LoadNotifyPoster = NotifyPoster;

class CImageLoader {
public:
    static constexpr LONG kIdleLimit = 3;

    CImageLoader();
    virtual ~CImageLoader();
    CImageLoader(const CImageLoader&) = delete;
    CImageLoader& operator=(const CImageLoader&) = delete;

    // The window that receives the results of preloads.
    virtual void SetNotifyWindow(HWND window);
    // S_OK with the cached picture, or E_PENDING with the id of the request whose results
    // will reach window. E_INVALIDARG for a null opener, window or out pointer; the opener's
    // error when the item cannot be opened. Either success is matched by one UnlockImage.
    virtual HRESULT LoadImage(IItemStreamSource* opener, const EntityFileInfo& file, HWND window,
        DWORD* id, IPlayerImage** image);
    // S_OK with the picture of a finished entry (a preload that arrived, or one kept idle),
    // matched by one UnlockImage; S_FALSE, with nothing started, when there is none yet.
    // E_INVALIDARG for a null out pointer.
    virtual HRESULT TakeCachedImage(const EntityFileInfo& file, IPlayerImage** image);
    // The window's oldest pending notification of the request; FALSE when there is none.
    virtual BOOL GetNotification(DWORD id, HWND window, LoadNotification* notification);
    // The window waits no longer; image (the delivered one, or null) becomes the entry's.
    virtual void ReleaseRequest(DWORD id, HWND window, IPlayerImage* image);
    virtual void UnlockImage(const EntityFileInfo& file);
    // Stops every request and drops every pending notification.
    virtual void CancelAll();
    // Decodes in the background, below normal priority, into the idle cache; the notify
    // window gets the result and hands it back through ReleaseRequest.
    virtual void PreloadImage(IPageStream* stream, const EntityFileInfo& file);
    virtual void EnableCache(BOOL enable);
    virtual BOOL IsCacheEnabled();
    // Drops the idle pictures.
    virtual void FlushCache();

    void SetPoster(LoadNotifyPoster poster);

    struct Request;
    struct Registry;

private:
    struct Entry {
        EntityFileInfo file;
        ComPtr<IPlayerImage> image;
        ULONG locks = 0;
        std::unique_ptr<Request> request;
    };

    std::list<Entry>::iterator Find(const EntityFileInfo& file);
    std::unique_ptr<Request> MakeRequest(
        IPageStream* stream, const EntityFileInfo& file, HWND window, int priority);
    BOOL AddIdleEntry(Entry&& entry);
    static void EndRequest(std::unique_ptr<Request>& request);

    std::mutex m_cacheLock; // guards everything below but the registry
    DWORD m_counter = 0; // the last request id handed out
    HWND m_notifyWindow = nullptr;
    LONG m_idleCount = 0; // entries with lock count 0; -1 when the cache is off
    std::list<Entry> m_cache; // in use at the front, idle towards the back
    std::unique_ptr<Registry> m_registry;
};

CImageLoader* GetImageLoader();
