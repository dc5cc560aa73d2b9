// player/engine/notify_registry.h
//
// CNotifyRegistry: records handed from one thread to windows of another. A record is a
// payload under a 32-bit key with the windows that have still to fetch it; posting one
// tells each window with a registered message (wParam the key, lParam 0), and each window
// fetches the oldest record of the key that lists it, on its own thread. The image loader
// hands its results to the windows waiting for a picture this way, and the player's master
// window learns of the frames whose threads it must join.
//
// A key has at least one record. A record lists at least one window, except one added
// without windows (Add with an empty list): nobody fetches it, it waits for TakeAll.
//
// Lock: m_lock guards the records and the poster. Windows are told outside it, and payloads
// taken out are let go outside it, so a payload's release may wait for another thread.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// How a record reaches a window: SendNotifyMessage(window, message, key, 0) by default.
using NotifyPoster = std::function<void(HWND window, UINT message, DWORD key)>;

template <class Payload> class CNotifyRegistry {
public:
    // message: the registered message number, asked when a record is posted.
    explicit CNotifyRegistry(UINT (*message)())
        : m_message(message)
    {
    }
    CNotifyRegistry(const CNotifyRegistry&) = delete;
    CNotifyRegistry& operator=(const CNotifyRegistry&) = delete;

    void SetPoster(NotifyPoster poster)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_poster = std::move(poster);
    }

    // Appends the record without telling anyone.
    void Add(DWORD key, Payload payload, std::vector<HWND> windows)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_records[key].push_back(Record { std::move(payload), std::move(windows) });
    }

    // Appends the record, then tells each of its windows. Nothing without a window.
    void Post(DWORD key, Payload payload, const std::vector<HWND>& windows)
    {
        if (windows.empty())
            return;
        Add(key, std::move(payload), windows);
        Tell(key, windows);
    }

    // Tells each window that a record of key waits for it.
    void Tell(DWORD key, const std::vector<HWND>& windows)
    {
        NotifyPoster post;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            post = m_poster;
        }
        const UINT message = m_message();
        for (HWND window : windows) {
            if (post)
                post(window, message, key);
            else
                SendNotifyMessage(window, message, key, 0);
        }
    }

    // The oldest record of key that lists window; the window is struck off it, and a record
    // nobody waits for any more goes. FALSE when there is none.
    BOOL Get(DWORD key, HWND window, Payload* out)
    {
        Payload last {}; // a record's own copy, let go outside the lock
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_records.find(key);
        if (found == m_records.end())
            return FALSE;
        auto& list = found->second;
        for (auto record = list.begin(); record != list.end(); ++record) {
            auto listed = std::find(record->windows.begin(), record->windows.end(), window);
            if (listed == record->windows.end())
                continue;
            *out = record->payload;
            record->windows.erase(listed);
            if (record->windows.empty()) {
                last = std::move(record->payload);
                list.erase(record);
            }
            if (list.empty())
                m_records.erase(found);
            return TRUE;
        }
        return FALSE;
    }

    // Strikes window off every record of key.
    void Forget(DWORD key, HWND window)
    {
        std::list<Record> gone;
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_records.find(key);
        if (found == m_records.end())
            return;
        auto& list = found->second;
        for (auto record = list.begin(); record != list.end();) {
            std::erase(record->windows, window);
            auto next = std::next(record);
            if (record->windows.empty())
                gone.splice(gone.end(), list, record);
            record = next;
        }
        if (list.empty())
            m_records.erase(found);
    }

    // Every record's payload, oldest first within a key; the registry is empty after it.
    std::vector<Payload> TakeAll()
    {
        std::map<DWORD, std::list<Record>> taken;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            taken.swap(m_records);
        }
        std::vector<Payload> payloads;
        for (auto& [key, list] : taken)
            for (Record& record : list)
                payloads.push_back(std::move(record.payload));
        return payloads;
    }

    void Clear() { TakeAll(); }

    size_t Count()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        size_t count = 0;
        for (const auto& [key, list] : m_records)
            count += list.size();
        return count;
    }

private:
    struct Record {
        Payload payload;
        std::vector<HWND> windows; // still to fetch it, in the order they were named
    };

    UINT (*const m_message)();
    std::mutex m_lock; // guards the fields below
    std::map<DWORD, std::list<Record>> m_records;
    NotifyPoster m_poster;
};
