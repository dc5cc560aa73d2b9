// player/engine/image_loader.cpp
//
// The loader, its requests and the registry of pending notifications. Every request decodes
// on a worker thread of its own (loads at normal priority, preloads below it), so cancelling
// one is "set its flag, wait for its thread": a JPEG decode stops at its next progress call.
#include "player/engine/image_loader.h"

#include "player/engine/image_decoders.h"

#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>

namespace {

// Decodes pictures on background threads and shares each result between the windows that asked for
// it. A load either meets an existing cache entry and gains a lock on it, or opens a stream and
// starts a request; the worker posts progress and the final result to the registry, where the
// window fetches them. ReleaseRequest then hands the picture to the entry and ends the request
// once no window waits, and UnlockImage later makes the entry idle or drops it. Workers hold a raw
// pointer to the registry, so they must end before it does.
void EraseFirst(std::vector<HWND>& windows, HWND window)
{
    auto it = std::find(windows.begin(), windows.end(), window);
    if (it != windows.end())
        windows.erase(it);
}

} // namespace

UINT GetImageLoadNotifyMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_IMAGELOADNOTIFY");
    return message;
}

// Notifications waiting to be fetched, by request id, in posting order; each record keeps
// the windows that have not fetched it yet.
struct CImageLoader::Registry : CNotifyRegistry<LoadNotification> {
    Registry()
        : CNotifyRegistry(&GetImageLoadNotifyMessage)
    {
    }
};

struct CImageLoader::Request {
    Request(DWORD requestId, IPageStream* source, const EntityFileInfo& part, int workPriority,
        Registry* owner)
        : id(requestId)
        , priority(workPriority)
        , stream(source)
        , file(part)
        , registry(owner)
    {
    }
    ~Request() { GLIMMORA_ASSERT(!thread); }

    HRESULT Start()
    {
        if (thread)
            return E_FAIL;
        thread = CreateThread(nullptr, 0, Routine, this, 0, nullptr);
        if (!thread)
            return E_FAIL;
        if (priority != 0)
            SetThreadPriority(thread, priority);
        return S_OK;
    }

    void Cancel() { cancelled = true; }

    void WaitDone()
    {
        if (!thread)
            return;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }

    // The result lock makes joining and finishing exclusive: a window is either listed before the
    // final post, or finds done set and gets that post on its own. It stays listed even then, so
    // that RemoveWindow can count its release.
    DWORD AddWindow(HWND window)
    {
        std::lock_guard<std::mutex> hold(resultLock);
        windows.push_back(window);
        if (done)
            registry->Post(id, LoadNotification { status, 100, result }, { window });
        return id;
    }

    // TRUE when the window was waiting and none is left.
    BOOL RemoveWindow(HWND window)
    {
        std::lock_guard<std::mutex> hold(resultLock);
        // A window that was not waiting leaves the size unchanged and gives FALSE, so a repeated
        // release cannot detach the request again.
        const size_t before = windows.size();
        EraseFirst(windows, window);
        return windows.size() < before && windows.empty();
    }

    static DWORD WINAPI Routine(LPVOID parameter)
    {
        static_cast<Request*>(parameter)->Execute();
        return 0;
    }

    void Execute()
    {
        {
            std::lock_guard<std::mutex> hold(resultLock);
            done = false;
            lastPercent = 0;
            result.Reset();
        }
        ComPtr<IPlayerImage> image;
        EntityImageInfo scratch;
        const HRESULT decoded
            = DecodeImage(stream.Get(), FALSE, &scratch, Progress, this, image.GetAddressOf());
        std::lock_guard<std::mutex> hold(resultLock);
        stream.Reset();
        status = decoded;
        result = std::move(image);
        // Posting and setting done share one hold of the lock; if it were released between them, a
        // joining window could miss the post and not see done. A failed or cancelled decode posts
        // too, with its error status.
        registry->Post(id, LoadNotification { status, 100, result }, windows);
        done = true;
    }

    static BOOL Progress(int percent, void* cookie)
    {
        auto* self = static_cast<Request*>(cookie);
        if (self->cancelled)
            return FALSE;
        // The cast keeps the subtraction signed: a drop from 20 to 5 gives -15 and posts nothing,
        // where unsigned arithmetic would wrap to a huge step. Steps count from the last posted
        // value: after 12, 21 is silent and 22 posts.
        if (percent - static_cast<int>(self->lastPercent) >= 10) {
            self->lastPercent = static_cast<DWORD>(percent);
            std::lock_guard<std::mutex> hold(self->resultLock);
            self->registry->Post(self->id,
                LoadNotification { E_PENDING, static_cast<DWORD>(percent), nullptr },
                self->windows);
        }
        return TRUE;
    }

    const DWORD id;
    const int priority; // of the worker thread: 0 loads, -1 preloads
    HANDLE thread = nullptr; // the worker, until WaitDone; touched by the request's owner only
    std::atomic<bool> cancelled { false };
    ComPtr<IPageStream> stream; // released as soon as the decode has ended
    const EntityFileInfo file;
    Registry* const registry;
    DWORD lastPercent = 0; // the worker's own

    std::mutex resultLock; // guards the fields below
    bool done = false; // the final notification has been posted
    std::vector<HWND> windows; // waiting, in the order they came
    HRESULT status = E_PENDING;
    ComPtr<IPlayerImage> result;
};

CImageLoader::CImageLoader()
    : m_registry(std::make_unique<Registry>())
{
}

CImageLoader::~CImageLoader()
{
    // Workers must end while the registry exists: m_registry is the last member and so the first
    // destroyed.
    CancelAll();
    std::lock_guard<std::mutex> hold(m_cacheLock);
    m_cache.clear();
}

void CImageLoader::SetPoster(LoadNotifyPoster poster)
{
    m_registry->SetPoster(std::move(poster));
}

void CImageLoader::SetNotifyWindow(HWND window)
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    m_notifyWindow = window;
}

std::list<CImageLoader::Entry>::iterator CImageLoader::Find(const EntityFileInfo& file)
{
    return std::find_if(
        m_cache.begin(), m_cache.end(), [&](const Entry& e) { return file.SameFile(e.file); });
}

std::unique_ptr<CImageLoader::Request> CImageLoader::MakeRequest(
    IPageStream* stream, const EntityFileInfo& file, HWND window, int priority)
{
    auto request = std::make_unique<Request>(++m_counter, stream, file, priority, m_registry.get());
    request->windows.push_back(window);
    return request;
}

void CImageLoader::EndRequest(std::unique_ptr<Request>& request)
{
    if (!request)
        return;
    request->Cancel();
    request->WaitDone();
    request.reset();
}

HRESULT CImageLoader::LoadImage(IItemStreamSource* opener, const EntityFileInfo& file, HWND window,
    DWORD* id, IPlayerImage** image)
{
    if (!opener || !window || !image)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_cacheLock);
    auto entry = Find(file);
    if (entry != m_cache.end()) {
        HRESULT hr;
        // An entry counts as unfinished until its request is released, even if the decode has
        // ended; AddWindow then posts the result at once.
        if (entry->request) {
            const DWORD requestId = entry->request->AddWindow(window);
            if (id)
                *id = requestId;
            hr = E_PENDING;
        } else {
            *image = ComPtr<IPlayerImage>(entry->image).Detach();
            hr = S_OK;
        }
        // The first lock takes an idle entry out of the idle count, say from 2 to 1; the test for
        // a positive count keeps the -1 of a switched-off cache intact.
        if (entry->locks++ == 0 && m_idleCount > 0)
            --m_idleCount;
        return hr;
    }
    ComPtr<IPageStream> stream;
    // The opener runs under the cache lock, which is not recursive, so it must not call back into
    // the loader.
    HRESULT hr = opener->OpenItemStream(file.path, stream.GetAddressOf());
    if (FAILED(hr))
        return hr;
    if (!stream)
        return E_FAIL;
    std::unique_ptr<Request> request = MakeRequest(stream.Get(), file, window, 0);
    hr = request->Start();
    if (FAILED(hr))
        return hr;
    if (id)
        *id = request->id;
    m_cache.push_front(Entry { file, nullptr, 1, std::move(request) });
    return E_PENDING;
}

HRESULT CImageLoader::TakeCachedImage(const EntityFileInfo& file, IPlayerImage** image)
{
    if (!image)
        return E_INVALIDARG;
    *image = nullptr;
    std::lock_guard<std::mutex> hold(m_cacheLock);
    auto entry = Find(file);
    if (entry == m_cache.end() || entry->request || !entry->image)
        return S_FALSE;
    *image = ComPtr<IPlayerImage>(entry->image).Detach();
    if (entry->locks++ == 0 && m_idleCount > 0)
        --m_idleCount;
    return S_OK;
}

BOOL CImageLoader::GetNotification(DWORD id, HWND window, LoadNotification* notification)
{
    if (!notification)
        return FALSE;
    return m_registry->Get(id, window, notification);
}

void CImageLoader::ReleaseRequest(DWORD id, HWND window, IPlayerImage* image)
{
    // Declared outside the locked block so that the wait for the worker happens after the cache
    // lock is released.
    std::unique_ptr<Request> detached;
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        auto entry = std::find_if(m_cache.begin(), m_cache.end(),
            [&](const Entry& e) { return e.request && e.request->id == id; });
        if (entry != m_cache.end()) {
            if (entry->request->RemoveWindow(window))
                detached = std::move(entry->request);
            // A last release that leaves the entry without a picture erases it, even while it is
            // locked; the later UnlockImage then finds nothing and returns.
            if (image)
                entry->image = ComPtr<IPlayerImage>(image);
            else if (!entry->image && detached) {
                if (entry->locks == 0 && m_idleCount > 0)
                    --m_idleCount; // a preload entry that never got its picture
                m_cache.erase(entry);
            }
        }
    }
    EndRequest(detached);
    // Comes last, after the window has left the list and a detached worker has ended, so that late
    // posts are dropped as well.
    m_registry->Forget(id, window);
}

void CImageLoader::UnlockImage(const EntityFileInfo& file)
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    auto entry = Find(file);
    if (entry == m_cache.end() || entry->locks == 0)
        return;
    if (--entry->locks > 0)
        return;
    // The last unlock stops a decode still running; an entry without a picture is then dropped
    // instead of kept idle.
    EndRequest(entry->request);
    // Taken out of the list first, or AddIdleEntry would find this very entry and treat it as a
    // duplicate.
    Entry taken = std::move(*entry);
    m_cache.erase(entry);
    if (taken.image)
        AddIdleEntry(std::move(taken));
}

BOOL CImageLoader::AddIdleEntry(Entry&& entry)
{
    if (m_idleCount < 0)
        return FALSE;
    auto same = Find(entry.file);
    // On FALSE the argument is not moved from, so the caller still owns its request. A known file
    // only has its entry moved to the back, last in line for eviction.
    if (same != m_cache.end()) {
        m_cache.splice(m_cache.end(), m_cache, same);
        return FALSE;
    }
    // Evicts from the front, skipping locked entries, until there is room: with 3 idle, one goes,
    // leaving 2, and the new entry makes 3 again.
    for (auto it = m_cache.begin(); m_idleCount >= kIdleLimit && it != m_cache.end();) {
        if (it->locks != 0) {
            ++it;
            continue;
        }
        EndRequest(it->request);
        it = m_cache.erase(it);
        --m_idleCount;
    }
    m_cache.push_back(std::move(entry));
    ++m_idleCount;
    return TRUE;
}

void CImageLoader::PreloadImage(IPageStream* stream, const EntityFileInfo& file)
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    if (!stream || !m_notifyWindow)
        return;
    Entry entry { file, nullptr, 0, MakeRequest(stream, file, m_notifyWindow, -1) };
    // The request's address survives the move of its owning pointer into the list.
    Request* request = entry.request.get();
    if (!AddIdleEntry(std::move(entry))) {
        EndRequest(entry.request);
        return;
    }
    if (FAILED(request->Start())) {
        // Nobody would ever hand this entry a picture: it goes at once.
        auto kept = std::find_if(m_cache.begin(), m_cache.end(),
            [&](const Entry& e) { return e.request.get() == request; });
        m_cache.erase(kept);
        --m_idleCount;
    }
}

void CImageLoader::CancelAll()
{
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        for (Entry& entry : m_cache)
            EndRequest(entry.request);
    }
    // Cleared after the workers have ended, or one of them could post again afterwards.
    m_registry->Clear();
}

void CImageLoader::EnableCache(BOOL enable)
{
    // Called before the lock is taken, because it locks the same mutex, and before the count
    // becomes -1, at which it does nothing.
    if (!enable)
        FlushCache();
    std::lock_guard<std::mutex> hold(m_cacheLock);
    if (enable && m_idleCount < 0)
        m_idleCount = 0;
    else if (!enable)
        m_idleCount = -1;
}

BOOL CImageLoader::IsCacheEnabled()
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    return m_idleCount != -1;
}

void CImageLoader::FlushCache()
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    if (m_idleCount < 0)
        return;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->locks != 0) {
            ++it;
        } else if (it->request) {
            // Only flagged here, without a wait: the entry stays counted until its request is
            // released, and goes then if no picture came.
            it->request->Cancel();
            ++it;
        } else {
            it = m_cache.erase(it);
            --m_idleCount;
        }
    }
}

CImageLoader* GetImageLoader()
{
    static CImageLoader loader; // made on first use; its end cancels and waits for the work
    return &loader;
}
