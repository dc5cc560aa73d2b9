// tests/changer/schedule_test.cpp
//
// When a schedule is due, over every kind at a fixed clock, and the producers' worker steps.
#include "changer/internal/producers.h"
#include "changer/internal/schedule.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace corvace;

namespace {

// Checks how the seconds until a schedule is due are worked out, and the producer steps built on
// that, with the clock passed in so that results are exact. A table covers the schedule kinds,
// then two tests drive producers by calling Step by hand with later and later times. Step tells
// the attached consumer of a due event, remembers the firing and returns the seconds to wait, so
// the calls within a test depend on their order. The last test lets a real worker do the stepping
// and reads the results after it has been joined.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0)
{
    // The third field, the weekday, stays 0 whatever the date, so a weekly schedule has to work
    // out its weekday from the date itself.
    return SYSTEMTIME { year, month, 0, day, hour, minute, second, 0 };
}

// As lastFired, a zero year means that the schedule has not fired yet.
constexpr SYSTEMTIME kNever {};

ChangerSchedule Make(
    ULONG kind, SYSTEMTIME reference, SYSTEMTIME lastFired, BYTE atStartup = 0, ULONG minutes = 60)
{
    ChangerSchedule s;
    s.kind = kind;
    s.reference = reference;
    s.lastFired = lastFired;
    s.atStartup = atStartup;
    s.minutes = minutes;
    return s;
}

// A consumer that counts the events it is told of.
class CountingConsumer final
    : public CRefCounted<Implements<IKdxChangerEventConsumer, IID_IKdxChangerEventConsumer>> {
public:
    STDMETHODIMP EventOccurred(IUnknown*, ULONG dwEventID) override
    {
        ids.push_back(dwEventID);
        return S_OK;
    }
    // Filled without a lock by whichever thread runs the producer's step, so a test with a live
    // worker has to stop it before reading.
    std::vector<ULONG> ids;
};

} // namespace

TEST(ChangerSchedule, SecondsUntilDueOverEveryKind)
{
    // Wednesday 15 March 2023, 09:00:00 UTC.
    const SYSTEMTIME now = At(2023, 3, 15, 9, 0);
    const SYSTEMTIME yesterday = At(2023, 3, 14, 12, 0);
    const SYSTEMTIME earlierToday = At(2023, 3, 15, 1, 0);
    struct Case {
        const char* what;
        ChangerSchedule s;
        bool applicable;
        // Negative when overdue; not compared when applicable is false.
        LONGLONG seconds;
    };
    // Daily drops the seconds of its reference: 17:45:33 seen from 09:00 gives 31500, not 31533.
    // Once keeps them, so 10:30:15 gives 5415. Minutes count from lastFired: 08:50 plus 60 minutes
    // is 09:50, 3000 seconds ahead. A firing in the current day (daily) or year (yearly) rules out
    // another, even one before the set date, as 1 January does for 15 March. At startup makes an
    // event that is still open today due at 0 seconds, whatever its hour.
    const Case cases[] = {
        { "never", Make(0, now, kNever), false, 0 },
        { "once, ahead", Make(1, At(2023, 3, 15, 10, 30, 15), kNever), true, 5415 },
        { "once, overdue", Make(1, At(2023, 3, 15, 8, 0), kNever), true, -3600 },
        { "once, fired", Make(1, At(2023, 3, 15, 10, 0), yesterday), false, 0 },
        { "minutes, never fired", Make(2, now, kNever), true, 0 },
        { "minutes, fired 10 min ago", Make(2, now, At(2023, 3, 15, 8, 50), 0, 60), true, 3000 },
        { "minutes, overdue", Make(2, now, At(2023, 3, 15, 7, 0), 0, 60), true, -3600 },
        { "minutes 0 counts as 1", Make(2, now, At(2023, 3, 15, 8, 59, 30), 0, 0), true, 30 },
        { "daily, later today", Make(3, At(2020, 1, 1, 17, 45, 33), yesterday), true, 31500 },
        { "daily, overdue", Make(3, At(2020, 1, 1, 8, 0), kNever), true, -3600 },
        { "daily, fired today", Make(3, At(2020, 1, 1, 17, 0), earlierToday), false, 0 },
        { "daily at startup", Make(3, At(2020, 1, 1, 17, 0), yesterday, 1), true, 0 },
        { "weekly, today (Wednesday)", Make(4, At(2023, 3, 8, 10, 0), kNever), true, 3600 },
        { "weekly, other day", Make(4, At(2023, 3, 9, 10, 0), kNever), false, 0 },
        { "monthly, today", Make(5, At(2022, 11, 15, 9, 30), yesterday), true, 1800 },
        { "monthly, other day", Make(5, At(2022, 11, 16, 9, 30), kNever), false, 0 },
        { "yearly, today", Make(6, At(2000, 3, 15, 12, 0), At(2022, 3, 15, 12, 0)), true, 10800 },
        { "yearly, fired this year", Make(6, At(2000, 3, 15, 12, 0), At(2023, 1, 1, 0, 0)), false,
            0 },
        { "yearly, other date", Make(6, At(2000, 3, 16, 12, 0), kNever), false, 0 },
        { "yearly at startup", Make(6, At(2000, 3, 15, 23, 0), kNever, 1), true, 0 },
        { "damaged reference", Make(3, At(2023, 13, 40, 9, 0), kNever), false, 0 },
        { "unknown kind", Make(7, now, kNever), false, 0 },
    };
    for (const auto& c : cases) {
        LONGLONG seconds = 0;
        EXPECT_EQ(SecondsUntilDue(c.s, now, seconds), c.applicable) << c.what;
        if (c.applicable)
            EXPECT_EQ(seconds, c.seconds) << c.what;
    }
}

TEST(ChangerSchedule, DifferencesTruncateTowardZero)
{
    // The 900 ms make both differences fractional. Rounding down would turn -0.9 into -1, and so
    // report the event as a second overdue.
    const SYSTEMTIME now { 2023, 3, 0, 15, 9, 0, 0, 900 };
    LONGLONG seconds = 0;
    ASSERT_TRUE(SecondsUntilDue(Make(1, At(2023, 3, 15, 9, 0, 0), kNever), now, seconds));
    EXPECT_EQ(seconds, 0); // -0.9 s
    ASSERT_TRUE(SecondsUntilDue(Make(1, At(2023, 3, 15, 9, 0, 2), kNever), now, seconds));
    EXPECT_EQ(seconds, 1); // 1.1 s
}

TEST(ChangerProducers, PeriodicFiresAtOnceThenWaitsFiveThenTheCap)
{
    ComPtr<KdxChangerPeriodicProducer> producer
        = ComPtr<KdxChangerPeriodicProducer>::Adopt(new KdxChangerPeriodicProducer());
    auto consumer = ComPtr<CountingConsumer>::Adopt(new CountingConsumer());
    producer->SetConsumer(static_cast<IKdxChangerEventConsumer*>(consumer.Get()));
    const SYSTEMTIME now = At(2023, 3, 15, 9, 0);
    // A new producer has not fired, so it is due at once. The 5 is the short wait after a firing;
    // the schedule's own wait is returned by the next step.
    EXPECT_EQ(producer->Step(now), 5u);
    EXPECT_EQ(consumer->ids, std::vector<ULONG>({ 1 }));
    // The interval runs from the firing at 09:00:00, not from this check: 10:00:00 less 09:00:05
    // is 3595, and at 09:10 there are 3000 left.
    EXPECT_EQ(producer->Step(At(2023, 3, 15, 9, 0, 5)), 3595u);
    EXPECT_EQ(producer->Step(At(2023, 3, 15, 9, 10)), 3000u);
    // Next picture: fires at the next check whatever the schedule says.
    EXPECT_EQ(producer->Action(2), S_OK);
    // The interval still has 49 minutes to run, so this firing comes from the action alone.
    EXPECT_EQ(producer->Step(At(2023, 3, 15, 9, 11)), 5u);
    EXPECT_EQ(consumer->ids.size(), 2u);
    producer->SetConsumer(nullptr);
}

TEST(ChangerProducers, CalendarFiresDueEventsOneAfterAnother)
{
    auto producer = ComPtr<KdxChangerCalendarProducer>::Adopt(new KdxChangerCalendarProducer());
    auto consumer = ComPtr<CountingConsumer>::Adopt(new CountingConsumer());
    producer->SetConsumer(static_cast<IKdxChangerEventConsumer*>(consumer.Get()));
    const SYSTEMTIME now = At(2023, 3, 15, 9, 0);
    // AddEvent returns the id it gave, counting up from 0; the consumer is later told that same
    // id.
    EXPECT_EQ(producer->AddEvent(Make(1, At(2023, 3, 15, 8, 0), kNever)), 0u);
    EXPECT_EQ(producer->AddEvent(Make(3, At(2023, 3, 1, 8, 30), kNever)), 1u);
    EXPECT_EQ(producer->AddEvent(Make(1, At(2023, 3, 15, 9, 20), kNever)), 2u);
    // Events 0 and 1 are both overdue, yet one step fires one of them and asks for 5 seconds,
    // leaving the other to the next step.
    EXPECT_EQ(producer->Step(now), 5u);
    EXPECT_EQ(consumer->ids, std::vector<ULONG>({ 0 }));
    EXPECT_EQ(producer->Step(At(2023, 3, 15, 9, 0, 5)), 5u);
    EXPECT_EQ(consumer->ids, std::vector<ULONG>({ 0, 1 }));
    // Event 0 was a single occasion and event 1 has fired today, which leaves event 2: 1200
    // seconds less the 10 already gone.
    EXPECT_EQ(producer->Step(At(2023, 3, 15, 9, 0, 10)), 1190u); // the 09:20 event
    EXPECT_EQ(producer->Action(2), E_FAIL);

    ULONG id = 0;
    // Command 2 takes out the event whose id is passed in, so the same call fails the second time.
    EXPECT_EQ(producer->Configure(nullptr, &id, 2), S_OK);
    EXPECT_EQ(producer->Configure(nullptr, &id, 2), E_FAIL);
    EXPECT_EQ(producer->AddEvent(Make(1, now, kNever)), 3u); // after the last, not a reuse
    producer->SetConsumer(nullptr);
}

TEST(ChangerProducers, ARunningProducerReportsToItsConsumerAndStops)
{
    auto producer = ComPtr<KdxChangerPeriodicProducer>::Adopt(new KdxChangerPeriodicProducer());
    auto consumer = ComPtr<CountingConsumer>::Adopt(new CountingConsumer());
    producer->SetConsumer(static_cast<IKdxChangerEventConsumer*>(consumer.Get()));
    // From here the worker supplies the time, which does not matter: a schedule that has not fired
    // is due at any time.
    ASSERT_EQ(producer->SetState(1), S_OK);
    // Only the schedule is polled while the worker runs; the consumer's ids wait until it has been
    // joined.
    glimmora::test::WaitUntil([&] { return producer->Schedule().lastFired.wYear != 0; });
    ASSERT_EQ(producer->SetState(0), S_OK); // joins the worker
    EXPECT_EQ(consumer->ids, std::vector<ULONG>({ 1 }));
    // 9 is neither of the states used here, so reading 0 proves that GetState wrote the value.
    ULONG state = 9;
    producer->GetState(&state);
    EXPECT_EQ(state, 0u);
}
