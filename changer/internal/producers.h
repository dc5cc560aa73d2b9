// changer/internal/producers.h
//
// The two event producers that come with the engine: the periodic one (one event, id 1, a
// repeating schedule) and the calendar one (a list of dated events). Each runs a worker
// thread while its state is 1 that sleeps until an event is due and reports it to the
// consumer with EventOccurred. The step functions take the time so tests can drive them.
#pragma once

#include "changer/changer.h"
#include "changer/internal/schedule.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvace {

class CChangerProducerBase
    : public CRefCounted<Implements<IKdxChangerEventProducer, IID_IKdxChangerEventProducer>,
          Implements<IPersistStream, IID_IPersistStream, IID_IPersist>> {
public:
    STDMETHODIMP SetConsumer(IUnknown* pConsumer) override;
    STDMETHODIMP SetState(ULONG dwState) override;
    STDMETHODIMP GetState(ULONG* pdwState) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Load(IStream* pStm) override;

    // One worker step at now (UTC): fires what is due and gives the seconds to wait.
    virtual ULONG Step(const SYSTEMTIME& now) = 0;

protected:
    CChangerProducerBase() = default;
    ~CChangerProducerBase() override;
    void Wake();
    // Reads the producer's stream form under the lock.
    virtual HRESULT LoadLocked(IStream* stream) = 0;
    void Fire(ChangerSchedule& s, const SYSTEMTIME& now); // under the lock

    std::mutex m_lock;
    ComPtr<IKdxChangerEventConsumer> m_consumer;
    bool m_dirty = false;

private:
    void StopWorker();
    void Run();

    ULONG m_state = 0;
    std::thread m_worker;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_wakeUp = false;
    bool m_running = false;
    glimmora::CModuleObject m_alive;
};

class KdxChangerPeriodicProducer final : public CChangerProducerBase {
public:
    KdxChangerPeriodicProducer();
    STDMETHODIMP Action(ULONG dwAction) override;
    STDMETHODIMP GetProperties(SKdxChangerProducerProperties* pProps) override;
    STDMETHODIMP EnumEvents(ULONG* pdwCount, ULONG** ppdwIDs) override;
    STDMETHODIMP GetEventDesc(ULONG dwEventID, SKdxChangerEvent* pEvent) override;
    STDMETHODIMP Configure(HWND hwndParent, ULONG* pdwEventID, ULONG dwCfg) override;
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    ULONG Step(const SYSTEMTIME& now) override;

    // What the editing dialog would take over: the schedule, fired anew.
    void SetSchedule(const ChangerSchedule& s);
    ChangerSchedule Schedule();

private:
    HRESULT LoadLocked(IStream* stream) override;
    ChangerSchedule m_schedule;
};

class KdxChangerCalendarProducer final : public CChangerProducerBase {
public:
    STDMETHODIMP Action(ULONG dwAction) override;
    STDMETHODIMP GetProperties(SKdxChangerProducerProperties* pProps) override;
    STDMETHODIMP EnumEvents(ULONG* pdwCount, ULONG** ppdwIDs) override;
    STDMETHODIMP GetEventDesc(ULONG dwEventID, SKdxChangerEvent* pEvent) override;
    STDMETHODIMP Configure(HWND hwndParent, ULONG* pdwEventID, ULONG dwCfg) override;
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    ULONG Step(const SYSTEMTIME& now) override;

    // What the event dialog's OK does for a new event: the id after the last one (0 for the
    // first), appended, fired anew.
    ULONG AddEvent(const ChangerSchedule& s);
    std::vector<ChangerSchedule> Events();

private:
    HRESULT LoadLocked(IStream* stream) override;
    // Dialog 203 for a new event (its id in id on OK) or for the event of id.
    HRESULT AddWithDialog(HWND parent, ULONG& id);
    HRESULT EditWithDialog(HWND parent, ULONG id);
    std::vector<ChangerSchedule> m_events;
};

// The time the workers read, UTC: the system's, unless a test gives a clock of its own (null:
// the system's again). A test moves its clock, then wakes the workers as a change of the
// system time does (the engine's Action(6)).
using ChangerClock = void (*)(SYSTEMTIME* now);
void SetChangerClock(ChangerClock clock);

// The schedule in words, in the user's local time ("Every 60 minute(s)", "Every day at 08:00").
std::u16string FormatScheduleText(const ChangerSchedule& s);

} // namespace corvace
