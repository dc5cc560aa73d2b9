// tests/changer/streams_test.cpp
//
// The changer's stream forms byte for byte: the options, a schedule, the producers' streams,
// the album producer's url; and damaged streams refused whole.
#include "changer/internal/album_producer.h"
#include "changer/internal/options.h"
#include "changer/internal/producers.h"
#include "changer/internal/schedule.h"
#include "tests/changer/changer_test_util.h"

#include <gtest/gtest.h>

using namespace corvace;
using changer_test::Bytes;
using changer_test::BytesOf;
using changer_test::StreamOf;

namespace {

// Pins down the bytes that options, schedules and producers write to a stream, and what loading
// does with damaged ones. Expected bytes are built by hand, compared with what was saved and, for
// the options and the periodic producer, loaded back. Damage is made by cutting a stream short or
// overwriting a length, and such a load has to fail. What remains afterwards differs: options and
// the periodic schedule keep their earlier values, while the calendar ends up empty.
ChangerOptions SampleOptions()
{
    ChangerOptions o;
    o.dwOptions = 1;
    o.dwCaptions = 2;
    o.clrCaptions = 0x00A0B0C0;
    o.dwTile = 1;
    o.dwStyle = 2;
    // The negative x checks that the sign survives: -3 is stored as the dword 0xFFFFFFFD.
    o.ptOrigin = POINT { -3, 7 };
    o.wallpaper = u"/p/sea.bmp";
    o.pattern = u"";
    o.desktopTile = 1;
    // Differs from dwStyle, so mixing up the two placements would show in the bytes.
    o.desktopStyle = 0;
    return o;
}

} // namespace

TEST(ChangerStreams, OptionsStreamLayout)
{
    auto stream = StreamOf({});
    ASSERT_EQ(WriteOptionsStream(stream.Get(), SampleOptions()), S_OK);
    Bytes expected;
    // The leading 1 is the stream version, which tells the reader whether the two desktop dwords
    // follow the pattern.
    expected.Dword(1)
        .Dword(1)
        .Dword(2)
        .Dword(0x00A0B0C0)
        .Dword(1)
        .Dword(2)
        .Dword(0xFFFFFFFDu)
        .Dword(7);
    expected.Text("/p/sea.bmp").Text("");
    expected.Dword(1).Dword(0); // the desktop's own placement
    EXPECT_EQ(BytesOf(stream.Get()), expected.v);

    // No wallpaper: length 0 and no text; no pattern: written as an empty one.
    ChangerOptions bare;
    auto second = StreamOf({});
    ASSERT_EQ(WriteOptionsStream(second.Get(), bare), S_OK);
    Bytes empty;
    // The caption colour of untouched options is 0xFFFFFFFF, not 0, so the fourth dword stands out
    // among the zeros.
    empty.Dword(1).Dword(0).Dword(0).Dword(0xFFFFFFFFu).Dword(0).Dword(0).Dword(0).Dword(0);
    empty.Dword(0).Text("").Dword(0).Dword(0);
    EXPECT_EQ(BytesOf(second.Get()), empty.v);

    ChangerOptions back;
    auto reread = StreamOf(expected.v);
    ASSERT_EQ(ReadOptionsStream(reread.Get(), back), S_OK);
    EXPECT_EQ(back, SampleOptions());

    // A version 0 stream ends after the pattern; its one placement stands for both.
    Bytes older;
    older.Dword(0)
        .Dword(1)
        .Dword(2)
        .Dword(0x00A0B0C0)
        .Dword(1)
        .Dword(2)
        .Dword(0xFFFFFFFDu)
        .Dword(7);
    older.Text("/p/sea.bmp").Text("");
    auto old = StreamOf(older.v);
    // The target still holds desktopStyle 0 from the read above, so finding 2 afterwards shows
    // that the older form copies dwStyle into it.
    ASSERT_EQ(ReadOptionsStream(old.Get(), back), S_OK);
    EXPECT_EQ(back.dwTile, 1u);
    EXPECT_EQ(back.dwStyle, 2u);
    EXPECT_EQ(back.desktopTile, 1u);
    EXPECT_EQ(back.desktopStyle, 2u);
}

TEST(ChangerStreams, DamagedOptionsStreamsAreRefusedWhole)
{
    auto good = StreamOf({});
    WriteOptionsStream(good.Get(), SampleOptions());
    const std::vector<BYTE> bytes = BytesOf(good.Get());
    // Every cut, an odd length, and a length far beyond the cap.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ChangerOptions options = SampleOptions();
        // A marker that the stream does not contain, so a partly filled result would be noticed.
        options.dwStyle = 99;
        auto stream = StreamOf(std::vector<BYTE>(bytes.begin(), bytes.begin() + cut));
        EXPECT_TRUE(FAILED(ReadOptionsStream(stream.Get(), options))) << "cut at " << cut;
        EXPECT_EQ(options.dwStyle, 99u) << "nothing taken over from a cut stream";
    }
    // 3 cannot be a whole number of two-byte characters. 0x7FFFFFF0 is even, so it has to be
    // refused for its size.
    for (ULONG length : { 3u, 0x7FFFFFF0u }) {
        std::vector<BYTE> damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[32 + i] = static_cast<BYTE>(length >> (8 * i));
        ChangerOptions options;
        auto stream = StreamOf(damaged);
        EXPECT_EQ(ReadOptionsStream(stream.Get(), options), E_FAIL) << length;
    }
}

TEST(ChangerStreams, ScheduleLayoutAndPeriodicStream)
{
    ChangerSchedule s;
    s.id = 1;
    s.kind = 3;
    s.minutes = 15;
    s.atStartup = 1;
    // The third value is the weekday. It is stored as given, along with the other seven words.
    s.reference = SYSTEMTIME { 2023, 3, 3, 15, 8, 30, 0, 0 };
    s.description = u"";
    auto producer = ComPtr<KdxChangerPeriodicProducer>::Adopt(new KdxChangerPeriodicProducer());
    producer->SetSchedule(s);
    // Setting a schedule marks the producer as changed; the save below, with TRUE passed, clears
    // the mark.
    EXPECT_EQ(producer->IsDirty(), S_OK);
    auto stream = StreamOf({});
    ASSERT_EQ(producer->Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(producer->IsDirty(), S_FALSE);
    Bytes expected;
    // The startup flag takes a single byte with no padding after it, so the reference time begins
    // at the odd offset 21.
    expected.Dword(0x00010009).Dword(0x00010009).Dword(1).Dword(3).Dword(15).Byte(1);
    for (WORD w : { 2023, 3, 3, 15, 8, 30, 0, 0 })
        expected.Word(w);
    // The time of the last firing, eight zero words because the schedule has not fired.
    for (int i = 0; i < 8; ++i)
        expected.Word(0);
    expected.Text(""); // an empty description is written with n = 2
    EXPECT_EQ(BytesOf(stream.Get()), expected.v);

    auto back = ComPtr<KdxChangerPeriodicProducer>::Adopt(new KdxChangerPeriodicProducer());
    auto reread = StreamOf(expected.v);
    ASSERT_EQ(back->Load(reread.Get()), S_OK);
    EXPECT_EQ(back->Schedule().kind, 3u);
    EXPECT_EQ(back->Schedule().reference.wMinute, 30);

    // A cut stream leaves the schedule as it was.
    auto cut = StreamOf(std::vector<BYTE>(expected.v.begin(), expected.v.end() - 3));
    auto other = ComPtr<KdxChangerPeriodicProducer>::Adopt(new KdxChangerPeriodicProducer());
    EXPECT_TRUE(FAILED(other->Load(cut.Get())));
    // 2 is the kind a new producer starts with. The stream's 3 could be read in full, but must not
    // be taken over when a later field fails.
    EXPECT_EQ(other->Schedule().kind, 2u);
}

TEST(ChangerStreams, CalendarStreamDropsEverythingWhenARecordIsDamaged)
{
    auto producer = ComPtr<KdxChangerCalendarProducer>::Adopt(new KdxChangerCalendarProducer());
    ChangerSchedule s;
    s.kind = 1;
    s.description = u"Birthday";
    // Both calls pass the same schedule; the producer numbers the copies itself, so the second
    // comes back with id 1.
    producer->AddEvent(s);
    producer->AddEvent(s);
    auto stream = StreamOf({});
    ASSERT_EQ(producer->Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(producer->IsDirty(), S_FALSE);
    const auto bytes = BytesOf(stream.Get());

    auto back = ComPtr<KdxChangerCalendarProducer>::Adopt(new KdxChangerCalendarProducer());
    auto whole = StreamOf(bytes);
    ASSERT_EQ(back->Load(whole.Get()), S_OK);
    ASSERT_EQ(back->Events().size(), 2u);
    EXPECT_EQ(back->Events()[1].id, 1u);
    EXPECT_EQ(back->Events()[1].description, u"Birthday");

    // One missing byte spoils just the last record, yet the intact first one is dropped as well,
    // and so are the two events loaded before.
    auto cut = StreamOf(std::vector<BYTE>(bytes.begin(), bytes.end() - 1));
    EXPECT_TRUE(FAILED(back->Load(cut.Get())));
    EXPECT_TRUE(back->Events().empty());
    // While running, a producer refuses to load.
    ASSERT_EQ(back->SetState(1), S_OK);
    // The bytes are the undamaged ones, so the running state is the sole reason for the refusal.
    auto again = StreamOf(bytes);
    EXPECT_EQ(back->Load(again.Get()), E_FAIL);
    // Stops the worker before the producer is released.
    back->SetState(0);
}

TEST(ChangerStreams, AlbumProducerUrl)
{
    auto producer = ComPtr<KdxChangerAlbumProducer>::Adopt(new KdxChangerAlbumProducer());
    auto none = StreamOf({});
    ASSERT_EQ(producer->Save(none.Get(), TRUE), S_OK);
    // Having no url is written as a bare length of 0, unlike an empty description, which has
    // length 2 and a terminator.
    EXPECT_EQ(BytesOf(none.Get()), Bytes().Dword(0x00010009).Dword(0).v);

    BSTR url = SysAllocString(reinterpret_cast<const OLECHAR*>(u"/a/b.jpg"));
    producer->SetUrl(url);
    // Freed before the save, which must still write the url, so the producer cannot rely on the
    // caller's string.
    SysFreeString(url);
    auto withUrl = StreamOf({});
    ASSERT_EQ(producer->Save(withUrl.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(withUrl.Get()), Bytes().Dword(0x00010009).Text("/a/b.jpg").v);

    auto back = ComPtr<KdxChangerAlbumProducer>::Adopt(new KdxChangerAlbumProducer());
    // The length promises 40 bytes but a single two-byte character follows.
    auto cut = StreamOf(Bytes().Dword(0x00010009).Dword(40).Word('x').v);
    EXPECT_EQ(back->Load(cut.Get()), E_FAIL);
    BSTR got = nullptr;
    back->GetUrl(&got);
    // Null shows that the one character that could be read was not kept as a url.
    EXPECT_EQ(got, nullptr);

    SKdxChangerImageActionDesc desc {};
    EXPECT_EQ(back->GetActionDesc(2, &desc), E_INVALIDARG);
    ASSERT_EQ(back->GetActionDesc(1, &desc), S_OK);
    EXPECT_EQ(desc.dwFlags, static_cast<ULONG>(KDX_ACTION_USES_URL));
    // The name in a filled description belongs to the caller, who has to free it.
    SysFreeString(desc.bstrName);
}
