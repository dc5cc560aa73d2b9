// tests/player/engine/sound_playlist_test.cpp
//
// The music playlist: the order of tracks in sequence and shuffled, once and repeating, with
// skipped tracks; the mode changes that restart it; and the extraction of stored sounds into
// numbered files and the one slide-sound file, their names, contents and removal.
#include "player/engine/item_path.h"
#include "player/engine/sound_playlist.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace glimmora::test;

namespace {

// Up to n tracks as GetNext gives them (fewer when it answers FALSE).
std::vector<std::string> Take(CSoundPlaylist& list, int n)
{
    std::vector<std::string> out;
    CString path;
    for (int i = 0; i < n && list.GetNext(path); ++i)
        out.push_back(path.GetString());
    return out;
}

using Names = std::vector<std::string>;

TEST(SoundPlaylist, OrderInSequence)
{
    struct Case {
        const char* what;
        DWORD mode;
        std::vector<int> skipped;
        Names expected; // the first seven answers
    };
    const Case kCases[] = {
        { "once", 0, {}, { "A", "B", "C" } },
        { "repeating", SOUNDPLAYLIST_REPEAT, {}, { "A", "B", "C", "A", "B", "C", "A" } },
        { "once, B skipped", 0, { 1 }, { "A", "C" } },
        { "repeating, B skipped", SOUNDPLAYLIST_REPEAT, { 1 },
            { "A", "C", "A", "C", "A", "C", "A" } },
        { "repeating, A and C skipped", SOUNDPLAYLIST_REPEAT, { 0, 2 },
            { "B", "B", "B", "B", "B", "B", "B" } },
        { "all skipped", SOUNDPLAYLIST_REPEAT, { 0, 1, 2 }, {} },
        { "random, all skipped", SOUNDPLAYLIST_REPEAT | SOUNDPLAYLIST_RANDOM, { 0, 1, 2 }, {} },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CSoundPlaylist list;
        list.SetMode(c.mode);
        for (const char* p : { "A", "B", "C" })
            list.AddItem(p);
        for (int index : c.skipped)
            list.SetSkip(index, TRUE);
        EXPECT_EQ(Take(list, 7), c.expected);
    }
    CSoundPlaylist empty;
    empty.SetMode(SOUNDPLAYLIST_REPEAT | SOUNDPLAYLIST_RANDOM);
    empty.AddItem(nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(Take(empty, 3).empty());
}

TEST(SoundPlaylist, RandomPlaysEachTrackOncePerRound)
{
    CSoundPlaylist list;
    list.SetMode(SOUNDPLAYLIST_RANDOM | SOUNDPLAYLIST_REPEAT);
    const Names all = { "A", "B", "C", "D", "E" };
    for (const auto& p : all)
        list.AddItem(p.c_str());
    list.SetSkip(3, TRUE);
    const Names played = Take(list, 12);
    ASSERT_EQ(played.size(), 12u);
    for (size_t round = 0; round < 3; ++round) {
        Names one(played.begin() + round * 4, played.begin() + round * 4 + 4);
        std::sort(one.begin(), one.end());
        EXPECT_EQ(one, (Names { "A", "B", "C", "E" })) << "round " << round;
    }

    // Without repeat one round, then nothing.
    list.SetMode(SOUNDPLAYLIST_RANDOM);
    EXPECT_EQ(Take(list, 10).size(), 4u);
}

// Every order may come: with two tracks, both orders show up (a shuffle that always moves
// every track would give the same order each time).
TEST(SoundPlaylist, RandomOrderCanKeepATrackInPlace)
{
    std::set<Names> seen;
    for (int i = 0; i < 200 && seen.size() < 2; ++i) {
        CSoundPlaylist list;
        list.SetMode(SOUNDPLAYLIST_RANDOM);
        list.AddItem("A");
        list.AddItem("B");
        seen.insert(Take(list, 2));
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST(SoundPlaylist, ModeChangeRestartsButTheSameModeKeepsThePosition)
{
    CSoundPlaylist list;
    for (const char* p : { "A", "B", "C" })
        list.AddItem(p);
    EXPECT_EQ(Take(list, 2), (Names { "A", "B" }));
    list.SetMode(0);
    EXPECT_EQ(list.GetMode(), 0u);
    EXPECT_EQ(Take(list, 1), (Names { "C" }));
    list.SetMode(SOUNDPLAYLIST_REPEAT);
    EXPECT_EQ(list.GetMode(), SOUNDPLAYLIST_REPEAT);
    EXPECT_EQ(Take(list, 1), (Names { "A" }));
    CString current;
    ASSERT_TRUE(list.GetItem(-1, current));
    EXPECT_STREQ(current, "A");
    EXPECT_FALSE(list.GetItem(3, current));
    list.Rewind();
    EXPECT_FALSE(list.GetItem(-1, current));
    EXPECT_EQ(Take(list, 1), (Names { "A" }));
    list.SetMode(SOUNDPLAYLIST_REPEAT | SOUNDPLAYLIST_RANDOM);
    EXPECT_EQ(list.GetMode(), 3u);
}

// A stream over a file on disk, as the show's streams are read.
ComPtr<IPageStream> StreamOver(const std::string& path)
{
    ComPtr<IPageStream> stream;
    EXPECT_EQ(OpenFileStream(path.c_str(), stream.GetAddressOf()), S_OK);
    return stream;
}

std::string SoundFolder()
{
    return glimmora::RuntimeHome() + "/KdxShowSounds";
}

TEST(SoundPlaylist, ExtractsTracksAndTheSlideSoundIntoTheirFiles)
{
    const std::string one = HomePath("one.bin"), two = HomePath("two.bin");
    WriteFileBytes(one, "first track bytes");
    WriteFileBytes(two, std::string(70000, 'z'));
    CSoundPlaylist list;
    list.AddItem("kdx:db:music\\Intro.WAV?0000000000000001");
    list.AddItem("kdx:db:music/second.ogg?0000000000000002");
    list.AddItem("kdx:db:music/noext?0000000000000003");

    CString file;
    EXPECT_FALSE(list.FindExtractedFile("kdx:db:music\\intro.wav?0000000000000001", file));
    ASSERT_EQ(list.ExtractItem(
                  "kdx:db:music\\Intro.WAV?0000000000000001", StreamOver(one).Get(), 17, file),
        S_OK);
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/00000000.WAV");
    EXPECT_EQ(ReadFileBytes(file.GetString()), "first track bytes");
    ASSERT_EQ(list.ExtractItem(
                  "kdx:db:music/second.ogg?0000000000000002", StreamOver(two).Get(), 70000, file),
        S_OK);
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/00000001.ogg");
    EXPECT_EQ(ReadFileBytes(file.GetString()), std::string(70000, 'z'));
    // Found again by its path in any letter case.
    ASSERT_TRUE(list.FindExtractedFile("KDX:DB:MUSIC\\INTRO.WAV?0000000000000001", file));
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/00000000.WAV");
    // A short stream leaves zeros at the end of a file of the size asked for.
    ASSERT_EQ(
        list.ExtractItem("kdx:db:music/noext?0000000000000003", StreamOver(one).Get(), 20, file),
        S_OK);
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/00000002");
    EXPECT_EQ(
        ReadFileBytes(file.GetString()), std::string("first track bytes") + std::string(3, '\0'));

    // The slide sound has one file, replaced by the next slide's.
    ASSERT_EQ(list.ExtractSingle(
                  "kdx:db:sounds/hello.wav?00000000000000a0", StreamOver(one).Get(), 17, file),
        S_OK);
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/KdxSingle.wav");
    ASSERT_EQ(list.ExtractSingle(
                  "kdx:db:sounds/bye.ogg?00000000000000a1", StreamOver(two).Get(), 70000, file),
        S_OK);
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/KdxSingle.ogg");
    EXPECT_FALSE(std::filesystem::exists(SoundFolder() + "/KdxSingle.wav"));

    // Clear removes every file; the folder stays and the numbers go on.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(SoundFolder()));
    list.AddItem("a.wav");
    ASSERT_EQ(list.ExtractItem("a.wav", StreamOver(one).Get(), 17, file), S_OK);
    EXPECT_EQ(std::string(file.GetString()), SoundFolder() + "/00000003.wav");
}

TEST(SoundPlaylist, ExtractionRefusesBadArgumentsAndUnknownTracks)
{
    const std::string one = HomePath("one.bin");
    WriteFileBytes(one, "bytes");
    CSoundPlaylist list;
    list.AddItem("a.wav");
    CString file = "untouched";
    const ComPtr<IPageStream> stream = StreamOver(one);
    EXPECT_EQ(list.ExtractItem(nullptr, stream.Get(), 5, file), E_INVALIDARG);
    EXPECT_EQ(list.ExtractItem("a.wav", nullptr, 5, file), E_INVALIDARG);
    EXPECT_EQ(list.ExtractItem("a.wav", stream.Get(), 0, file), E_INVALIDARG);
    EXPECT_EQ(list.ExtractItem("b.wav", stream.Get(), 5, file), E_FAIL);
    EXPECT_EQ(list.ExtractSingle("s.wav", nullptr, 5, file), E_INVALIDARG);
    EXPECT_STREQ(file, "untouched");
    EXPECT_FALSE(list.FindExtractedFile("a.wav", file));
    // A stream that fails leaves no file behind.
    ComPtr<IPageStream> broken;
    OpenFileStream(HomePath("missing.bin").c_str(), broken.GetAddressOf());
    ASSERT_TRUE(broken);
    EXPECT_TRUE(FAILED(list.ExtractItem("a.wav", broken.Get(), 5, file)));
    EXPECT_FALSE(list.FindExtractedFile("a.wav", file));
    EXPECT_TRUE(
        !std::filesystem::exists(SoundFolder()) || std::filesystem::is_empty(SoundFolder()));
}

} // namespace
