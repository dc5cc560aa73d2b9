// changer/producers.cpp
//
// The periodic and calendar event producers and their worker threads.
#include "changer/internal/producers.h"

#include "changer/internal/changer_dialogs.h"
#include "changer/internal/stream_io.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

namespace corvace {

namespace {

// The caller owns the BSTR and frees it; on failure the out pointer is null.
HRESULT ReturnText(const std::u16string& text, BSTR* out)
{
    *out = BstrFromText(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The caller frees the array with CoTaskMemFree. The outputs are cleared first, so an empty list
// and a failed allocation both leave count 0 and a null array, and only the result tells them
// apart.
HRESULT ReturnIds(const std::vector<ULONG>& ids, ULONG* pdwCount, ULONG** ppdwIDs)
{
    *pdwCount = 0;
    *ppdwIDs = nullptr;
    if (ids.empty())
        return S_OK;
    auto* array = static_cast<ULONG*>(CoTaskMemAlloc(ids.size() * sizeof(ULONG)));
    if (!array)
        return E_OUTOFMEMORY;
    std::copy(ids.begin(), ids.end(), array);
    *pdwCount = static_cast<ULONG>(ids.size());
    *ppdwIDs = array;
    return S_OK;
}

const char* const kMonths[] = { "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December" };
const char* const kProducersWeekdays[]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

// SYSTEMTIME counts months from 1, so 3 gives "March". A month outside 1 to 12 gives "?" instead
// of reading past the table.
std::string MonthName(WORD month)
{
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "?";
}

// Atomic because worker threads read it while another thread may be setting it.
std::atomic<ChangerClock> g_clock { nullptr };

// A dialog's run as a result: its own, or the failure of a step that threw.
template <class Run> HRESULT GuardedEdit(Run&& run)
{
    // No C++ exception may cross a COM method's boundary, so whatever the dialog or the schedule
    // copies throw ends here as an HRESULT.
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

std::string TimeText(const SYSTEMTIME& t)
{
    // Large enough for any pair of WORDs: even 65535:65535 takes 11 characters and the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", t.wHour, t.wMinute);
    return text;
}

} // namespace

std::u16string FormatScheduleText(const ChangerSchedule& s)
{
    const SYSTEMTIME local = ToLocal(s.reference);
    // For the kinds whose pattern already holds "at". The once and yearly patterns have no such
    // word before the time, so they put in "at startup" themselves.
    const std::string at = s.atStartup ? "startup" : TimeText(local);
    char text[160];
    switch (s.kind) {
    // A reference of 5 March 2024, 08:00 local time, reads "March 5, 2024 08:00", or "March 5,
    // 2024 at startup" when atStartup is set.
    case kScheduleOnce:
        std::snprintf(text, sizeof text, "%s %u, %u %s", MonthName(local.wMonth).c_str(),
            local.wDay, local.wYear, s.atStartup ? "at startup" : TimeText(local).c_str());
        break;
    case kScheduleEveryMinutes:
        std::snprintf(text, sizeof text, "Every %u minute(s)", s.minutes);
        break;
    case kScheduleDaily:
        std::snprintf(text, sizeof text, "Every day at %s", at.c_str());
        break;
    // The clamp to 6 keeps a day of the week that is out of range inside the seven names.
    case kScheduleWeekly:
        std::snprintf(text, sizeof text, "Every %s at %s",
            kProducersWeekdays[std::min<WORD>(s.reference.wDayOfWeek, 6)], at.c_str());
        break;
    case kScheduleMonthly:
        std::snprintf(text, sizeof text, "%u day every month at %s", s.reference.wDay, at.c_str());
        break;
    case kScheduleYearly:
        std::snprintf(text, sizeof text, "Every year at %s %02u %s",
            MonthName(local.wMonth).c_str(), local.wDay,
            s.atStartup ? "at startup" : TimeText(local).c_str());
        break;
    default:
        std::snprintf(text, sizeof text, "Never");
        break;
    }
    return TextFromUtf8(text);
}

void SetChangerClock(ChangerClock clock)
{
    g_clock.store(clock);
}

// ---- the common part

CChangerProducerBase::~CChangerProducerBase()
{
    StopWorker();
}

// Null detaches the consumer. Fire calls the consumer under the same lock, so once this returns
// the former one gets no further events.
STDMETHODIMP CChangerProducerBase::SetConsumer(IUnknown* pConsumer)
{
    ComPtr<IKdxChangerEventConsumer> consumer;
    if (pConsumer)
        consumer = ComPtr<IUnknown>(pConsumer).As<IKdxChangerEventConsumer>();
    std::lock_guard<std::mutex> lock(m_lock);
    m_consumer = std::move(consumer);
    return S_OK;
}

// Starts the worker for 1, stops and joins it for 0. The state is stored only after that has
// worked, so a failed start leaves the old state. Setting the current state again does nothing.
STDMETHODIMP CChangerProducerBase::SetState(ULONG dwState)
{
    if (dwState == m_state)
        return S_OK;
    if (dwState == 1) {
        // Assigning to a std::thread that is still joinable would end the process through
        // std::terminate, so an unjoined worker refuses the start.
        if (m_worker.joinable())
            return E_FAIL;
        try {
            {
                // Both flags are set before the thread exists: Run returns as soon as it finds
                // m_running false, and m_wakeUp lets it take its first step without waiting.
                std::lock_guard<std::mutex> wake(m_wakeLock);
                m_running = true;
                m_wakeUp = true; // the first wait is 0
            }
            m_worker = std::thread([this] { Run(); });
        } catch (...) {
            m_running = false;
            return E_FAIL;
        }
    } else if (dwState == 0) {
        StopWorker();
    }
    m_state = dwState;
    return S_OK;
}

STDMETHODIMP CChangerProducerBase::GetState(ULONG* pdwState)
{
    if (!pdwState)
        return E_INVALIDARG;
    *pdwState = m_state;
    return S_OK;
}

// Both answers are success codes, so callers must compare with S_OK; SUCCEEDED can't tell changed
// from unchanged.
STDMETHODIMP CChangerProducerBase::IsDirty()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dirty ? S_OK : S_FALSE;
}

STDMETHODIMP CChangerProducerBase::Load(IStream* pStm)
{
    if (!pStm)
        return E_INVALIDARG;
    // A running producer refuses to load: it has to be set to state 0 first, so the worker never
    // steps through a schedule that is being replaced.
    if (m_state == 1)
        return E_FAIL;
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        const HRESULT hr = LoadLocked(pStm);
        if (SUCCEEDED(hr))
            m_dirty = false;
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Makes the worker work out its wait again. It is called after a change to the schedules, as the
// worker may be sleeping up to an hour on a wait taken from the old ones. The flag is set under
// m_wakeLock, so a wake that comes while Step is running is kept for the next wait.
void CChangerProducerBase::Wake()
{
    {
        std::lock_guard<std::mutex> wake(m_wakeLock);
        m_wakeUp = true;
    }
    m_wakeSignal.notify_one();
}

// The firing is recorded before the consumer is told, and also when there is no consumer.
// EventOccurred runs with m_lock held, and std::mutex is not recursive, so the consumer must not
// call back on this thread into methods that take the lock.
void CChangerProducerBase::Fire(ChangerSchedule& s, const SYSTEMTIME& now)
{
    s.lastFired = now;
    s.pending &= ~kSchedulePending;
    if (m_consumer)
        m_consumer->EventOccurred(static_cast<IKdxChangerEventProducer*>(this), s.id);
}

// Waits for a step in progress to end. The caller must not hold m_lock, which Step needs to
// finish, and must not be the worker itself, which can't join its own thread. It does no harm when
// no worker was started.
void CChangerProducerBase::StopWorker()
{
    {
        std::lock_guard<std::mutex> wake(m_wakeLock);
        m_running = false;
        m_wakeUp = true;
    }
    m_wakeSignal.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void CChangerProducerBase::Run()
{
    ULONG wait = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> wake(m_wakeLock);
            // The flag is tested before sleeping, so a wake sent earlier ends the wait at once,
            // and a spurious wakeup goes back to waiting. The wait is a plain duration: a change
            // of the system time doesn't shorten it, which is why kChangerTimeChanged wakes the
            // worker.
            m_wakeSignal.wait_for(wake, std::chrono::seconds(wait), [this] { return m_wakeUp; });
            m_wakeUp = false;
            if (!m_running)
                return;
        }
        SYSTEMTIME now {};
        const ChangerClock clock = g_clock.load();
        if (clock)
            clock(&now);
        else
            GetSystemTime(&now);
        // Runs without m_wakeLock, so Wake and StopWorker can set their flags while a step is
        // busy.
        wait = Step(now);
    }
}

// ---- periodic

KdxChangerPeriodicProducer::KdxChangerPeriodicProducer()
    : m_schedule(NewSchedule(kScheduleEveryMinutes))
{
    m_schedule.id = 1;
}

// For the next picture the event is only marked pending here; the worker fires it in its next
// step, so with no worker running the mark waits until one starts. A changed time needs no mark,
// only a new look at the schedule.
STDMETHODIMP KdxChangerPeriodicProducer::Action(ULONG dwAction)
{
    if (dwAction == kChangerNextPicture) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_schedule.pending |= kSchedulePending;
        }
        Wake();
        return S_OK;
    }
    if (dwAction == kChangerTimeChanged) {
        Wake();
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP KdxChangerPeriodicProducer::GetProperties(SKdxChangerProducerProperties* pProps)
{
    if (!pProps)
        return E_INVALIDARG;
    pProps->dwFlags = 0;
    return ReturnText(u"Periodic", &pProps->bstrName);
}

STDMETHODIMP KdxChangerPeriodicProducer::EnumEvents(ULONG* pdwCount, ULONG** ppdwIDs)
{
    if (!pdwCount || !ppdwIDs)
        return E_INVALIDARG;
    return ReturnIds({ 1 }, pdwCount, ppdwIDs);
}

STDMETHODIMP KdxChangerPeriodicProducer::GetEventDesc(ULONG dwEventID, SKdxChangerEvent* pEvent)
{
    if (!pEvent || dwEventID != 1)
        return E_INVALIDARG;
    try {
        // Schedule gives a copy taken under the lock, so the text is built without holding up the
        // worker.
        const ChangerSchedule s = Schedule();
        pEvent->dwID = 1;
        pEvent->dwFlags = KDX_EVENT_CONFIGURABLE;
        pEvent->hIcon = nullptr;
        pEvent->bstrName = BstrFromText(u"Periodic: " + FormatScheduleText(s));
        pEvent->bstrDescription = BstrFromText(s.description);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChangerPeriodicProducer::Configure(HWND hwndParent, ULONG* pdwEventID, ULONG dwCfg)
{
    if (!pdwEventID || *pdwEventID != 1)
        return E_INVALIDARG;
    // In the calendar producer 1 adds and 2 deletes an event. Here there is exactly one event, so
    // both are refused, and other values open the editing dialog.
    if (dwCfg == 1 || dwCfg == 2)
        return E_FAIL;
    // The dialog edits a copy outside the lock: the worker keeps running meanwhile.
    return GuardedEdit([&]() -> HRESULT {
        ChangerSchedule edited = Schedule();
        if (!EditPeriodicSchedule(hwndParent, edited))
            return S_FALSE;
        SetSchedule(edited);
        return S_OK;
    });
}

STDMETHODIMP KdxChangerPeriodicProducer::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_INVALIDARG;
    *pClassID = CLSID_KdxChangerPeriodicProducer;
    return S_OK;
}

// The flag is cleared only when every write has succeeded and the caller asked for it, so after a
// failed save the producer still counts as changed.
STDMETHODIMP KdxChangerPeriodicProducer::Save(IStream* pStm, BOOL fClearDirty)
{
    if (!pStm)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    HRESULT hr = WriteDword(pStm, kStreamVersion);
    if (SUCCEEDED(hr))
        hr = WriteSchedule(pStm, m_schedule);
    if (SUCCEEDED(hr) && fClearDirty)
        m_dirty = false;
    return hr;
}

HRESULT KdxChangerPeriodicProducer::LoadLocked(IStream* stream)
{
    ULONG version = 0;
    HRESULT hr = ReadDword(stream, version);
    // Read into a local, so a cut stream leaves the present schedule in place.
    ChangerSchedule s;
    if (SUCCEEDED(hr))
        hr = ReadSchedule(stream, s);
    if (SUCCEEDED(hr)) {
        s.id = 1; // the periodic producer owns exactly event 1, whatever the stream says
        m_schedule = std::move(s);
    }
    return hr;
}

// Waits at most an hour at a time: due in 90 seconds gives 90, due in 7200 gives 3600 and then
// another look. A pending mark fires at once even when the due time is ahead, but a schedule that
// doesn't apply returns first and keeps its mark.
ULONG KdxChangerPeriodicProducer::Step(const SYSTEMTIME& now)
{
    std::lock_guard<std::mutex> lock(m_lock);
    LONGLONG seconds = 0;
    if (!SecondsUntilDue(m_schedule, now, seconds))
        return 3600;
    if (!(m_schedule.pending & kSchedulePending)) {
        if (seconds > 0)
            return static_cast<ULONG>(std::min<LONGLONG>(seconds, 3600));
        m_schedule.pending |= kSchedulePending;
    }
    // Fire clears the pending mark and sets lastFired, so the step 5 seconds later judges the
    // schedule anew.
    Fire(m_schedule, now);
    return 5;
}

// Clearing lastFired makes the schedule count as never fired, whatever the copy passed in had
// recorded. Wake comes after the lock is released, so the worker doesn't wake only to block on it.
void KdxChangerPeriodicProducer::SetSchedule(const ChangerSchedule& s)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_schedule = s;
        m_schedule.id = 1;
        m_schedule.pending = 0;
        m_schedule.lastFired = SYSTEMTIME {};
        m_dirty = true;
    }
    Wake();
}

ChangerSchedule KdxChangerPeriodicProducer::Schedule()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_schedule;
}

// ---- calendar

STDMETHODIMP KdxChangerCalendarProducer::Action(ULONG dwAction)
{
    if (dwAction == kChangerTimeChanged) {
        Wake();
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP KdxChangerCalendarProducer::GetProperties(SKdxChangerProducerProperties* pProps)
{
    if (!pProps)
        return E_INVALIDARG;
    pProps->dwFlags = 1;
    return ReturnText(u"Calendar", &pProps->bstrName);
}

STDMETHODIMP KdxChangerCalendarProducer::EnumEvents(ULONG* pdwCount, ULONG** ppdwIDs)
{
    if (!pdwCount || !ppdwIDs)
        return E_INVALIDARG;
    try {
        std::vector<ULONG> ids;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The ids are copied under the lock and the array for the caller is made after it is
            // released.
            for (const auto& e : m_events)
                ids.push_back(e.id);
        }
        return ReturnIds(ids, pdwCount, ppdwIDs);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChangerCalendarProducer::GetEventDesc(ULONG dwEventID, SKdxChangerEvent* pEvent)
{
    if (!pEvent)
        return E_INVALIDARG;
    try {
        ChangerSchedule s;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const auto it = std::find_if(m_events.begin(), m_events.end(),
                [dwEventID](const ChangerSchedule& e) { return e.id == dwEventID; });
            if (it == m_events.end())
                return E_FAIL;
            // A copy, because an iterator into m_events is good only while the lock is held.
            s = *it;
        }
        SYSTEMTIME now {};
        GetSystemTime(&now);
        pEvent->dwID = s.id;
        // Expiry is worked out at each call and not stored, so the same event can gain the flag
        // between two calls.
        pEvent->dwFlags = KDX_EVENT_DELETABLE | KDX_EVENT_CONFIGURABLE
            | (ScheduleExpired(s, now) ? KDX_EVENT_EXPIRED : 0u);
        pEvent->hIcon = nullptr;
        pEvent->bstrName = BstrFromText(FormatScheduleText(s));
        pEvent->bstrDescription = BstrFromText(s.description);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// For 2 the id names the event to delete, for 3 the one to edit; for 1 it is an output, written
// only when the dialog ends with OK. A cancelled dialog gives S_FALSE, which SUCCEEDED also
// accepts.
STDMETHODIMP KdxChangerCalendarProducer::Configure(HWND hwndParent, ULONG* pdwEventID, ULONG dwCfg)
{
    if (!pdwEventID)
        return E_INVALIDARG;
    if (dwCfg == 2) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            const auto it = std::find_if(m_events.begin(), m_events.end(),
                [id = *pdwEventID](const ChangerSchedule& e) { return e.id == id; });
            if (it == m_events.end())
                return E_FAIL;
            m_events.erase(it);
            m_dirty = true;
        }
        Wake();
        return S_OK;
    }
    if (dwCfg == 1)
        return GuardedEdit([&] { return AddWithDialog(hwndParent, *pdwEventID); });
    if (dwCfg == 3)
        return GuardedEdit([&] { return EditWithDialog(hwndParent, *pdwEventID); });
    return E_FAIL;
}

HRESULT KdxChangerCalendarProducer::AddWithDialog(HWND parent, ULONG& id)
{
    ChangerSchedule added = NewSchedule(kScheduleOnce);
    if (!EditCalendarSchedule(parent, added))
        return S_FALSE;
    id = AddEvent(added);
    return S_OK;
}

HRESULT KdxChangerCalendarProducer::EditWithDialog(HWND parent, ULONG id)
{
    // The dialog works on a copy with the lock released, so the worker goes on firing while it is
    // open. The event is looked up again afterwards because the list may have changed and the
    // first iterator may no longer be valid.
    ChangerSchedule edited;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = std::find_if(m_events.begin(), m_events.end(),
            [id](const ChangerSchedule& e) { return e.id == id; });
        if (it == m_events.end())
            return E_FAIL;
        edited = *it;
    }
    if (!EditCalendarSchedule(parent, edited))
        return S_FALSE;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = std::find_if(m_events.begin(), m_events.end(),
            [id](const ChangerSchedule& e) { return e.id == id; });
        if (it == m_events.end())
            return E_FAIL; // deleted while the dialog was open
        *it = edited;
        it->id = id;
        it->pending = 0;
        it->lastFired = SYSTEMTIME {}; // an edited event fires anew
        m_dirty = true;
    }
    Wake();
    return S_OK;
}

STDMETHODIMP KdxChangerCalendarProducer::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_INVALIDARG;
    *pClassID = CLSID_KdxChangerCalendarProducer;
    return S_OK;
}

STDMETHODIMP KdxChangerCalendarProducer::Save(IStream* pStm, BOOL fClearDirty)
{
    if (!pStm)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    HRESULT hr = WriteDword(pStm, kStreamVersion);
    if (SUCCEEDED(hr))
        hr = WriteDword(pStm, static_cast<ULONG>(m_events.size()));
    // Once a write fails the remaining events are skipped, but what was already written stays in
    // the stream.
    for (const auto& e : m_events)
        if (SUCCEEDED(hr))
            hr = WriteSchedule(pStm, e);
    // Saved is saved: the calendar clears its flag as the periodic producer does.
    if (SUCCEEDED(hr) && fClearDirty)
        m_dirty = false;
    return hr;
}

// Unlike the periodic producer, a failed load leaves no events at all: the old list goes first and
// a half-read one is dropped at the end.
HRESULT KdxChangerCalendarProducer::LoadLocked(IStream* stream)
{
    m_events.clear();
    ULONG version = 0;
    ULONG count = 0;
    HRESULT hr = ReadDword(stream, version);
    if (SUCCEEDED(hr))
        hr = ReadDword(stream, count);
    // The count is not used to reserve memory, so a damaged, huge count just ends at the first
    // read that fails.
    for (ULONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
        ChangerSchedule s;
        hr = ReadSchedule(stream, s);
        if (SUCCEEDED(hr))
            m_events.push_back(std::move(s));
    }
    if (FAILED(hr))
        m_events.clear();
    return hr;
}

// Fires at most one event in each step. Every event that is due gets its pending mark, the first
// in list order is fired, and the others keep their marks for the step 5 seconds later. With
// nothing due, events 40 and 600 seconds away give a wait of 40.
ULONG KdxChangerCalendarProducer::Step(const SYSTEMTIME& now)
{
    std::lock_guard<std::mutex> lock(m_lock);
    LONGLONG shortest = 3600;
    ChangerSchedule* firstDue = nullptr;
    for (auto& e : m_events) {
        LONGLONG seconds = 0;
        if (!SecondsUntilDue(e, now, seconds))
            continue;
        if ((e.pending & kSchedulePending) || seconds < 1) {
            e.pending |= kSchedulePending;
            if (!firstDue)
                firstDue = &e;
        } else {
            shortest = std::min(shortest, seconds);
        }
    }
    if (firstDue) {
        // The pointer into m_events is still good here, as the lock has been held since the loop
        // and the list hasn't changed.
        Fire(*firstDue, now);
        return 5;
    }
    return static_cast<ULONG>(shortest);
}

// The id follows the last entry's, not the number of entries: after events 0, 1 and 4 the new one
// gets 5. New events must therefore go at the end of the list.
ULONG KdxChangerCalendarProducer::AddEvent(const ChangerSchedule& s)
{
    ULONG id = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_events.empty())
            id = m_events.back().id + 1;
        ChangerSchedule added = s;
        added.id = id;
        added.pending = 0;
        added.lastFired = SYSTEMTIME {};
        m_events.push_back(std::move(added));
        m_dirty = true;
    }
    Wake();
    return id;
}

std::vector<ChangerSchedule> KdxChangerCalendarProducer::Events()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
}

} // namespace corvace
