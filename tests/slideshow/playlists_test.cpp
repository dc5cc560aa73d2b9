// tests/slideshow/playlists_test.cpp
//
// ".m3u" and ".pls" playlists: recognising, reading, writing, and expanding a music list in
// which playlists name missing files, themselves or each other.
#include "slideshow/model/playlists.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Builds the absolute paths that the expectations compare with; a bare name in a playlist written
// to Home must come back as exactly this string.
std::string Home(const std::string& name)
{
    return HomePath(name);
}

TEST(Playlists, Recognised)
{
    // The match ignores case and looks only at the end of the last path component, so a folder
    // called "music.m3u" does not make the song inside it a playlist.
    EXPECT_TRUE(IsPlaylistFile("/music/LIST.M3U"));
    EXPECT_TRUE(IsPlaylistFile("list.pls"));
    EXPECT_FALSE(IsPlaylistFile("list.m3u8"));
    EXPECT_FALSE(IsPlaylistFile("list"));
    EXPECT_FALSE(IsPlaylistFile("/music.m3u/song.mp3"));
    EXPECT_FALSE(IsPlaylistFile(nullptr));
    EXPECT_FALSE(IsPlaylistFile(""));
}

TEST(Playlists, M3uEntriesResolveAgainstThePlaylistFolder)
{
    const std::string path = Home("list.m3u");
    // One file holds the awkward cases together: a UTF-8 byte order mark before the first comment,
    // "#" lines, a blank line, both line endings, and a last entry with no line ending.
    WriteFileBytes(path,
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.mp3\r\n\r\n/music/b.mp3\r\n"
        "sub/c.mp3\nlast.mp3");
    // Reading appends, so the entry already in the list must survive in front.
    StringList list = { "kept" };
    EXPECT_TRUE(ReadPlaylist(path.c_str(), &list));
    // Only a bare name gets the playlist's folder put before it: "a.mp3" becomes Home("a.mp3"),
    // while "sub/c.mp3", which has a slash, stays relative as written.
    EXPECT_EQ(list,
        (StringList { "kept", CString((Home("a.mp3")).c_str()), "/music/b.mp3", "sub/c.mp3",
            CString(Home("last.mp3").c_str()) }));

    StringList none;
    // The result tells whether the name is that of a playlist, not whether anything was read;
    // callers can't take TRUE as proof that the file exists.
    EXPECT_TRUE(ReadPlaylist(Home("missing.m3u").c_str(), &none)) << "a playlist, if unreadable";
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(ReadPlaylist(Home("list.txt").c_str(), &none));
    EXPECT_FALSE(ReadPlaylist(nullptr, &none));
}

TEST(Playlists, PlsReadsOnlyTheNumbersThatArePresent)
{
    const std::string path = Home("list.pls");
    // NumberOfEntries bounds the key numbers: File2 is absent and leaves no gap in the list, and
    // File4 lies beyond the count of 3 and is dropped.
    WriteFileBytes(path,
        "[playlist]\nNumberOfEntries=3\nFile1=one.mp3\nFile3=/music/three.mp3\nFile4=four.mp3\n");
    StringList list;
    EXPECT_TRUE(ReadPlaylist(path.c_str(), &list));
    EXPECT_EQ(list, (StringList { CString(Home("one.mp3").c_str()), "/music/three.mp3" }));

    // A count in the billions costs no more than the keys that are there.
    WriteFileBytes(path, "[playlist]\nNumberOfEntries=2000000000\nFile1999999999=far.mp3\n");
    list.clear();
    EXPECT_TRUE(ReadPlaylist(path.c_str(), &list));
    EXPECT_EQ(list, (StringList { CString(Home("far.mp3").c_str()) }));
}

TEST(Playlists, WrittenListsReadBack)
{
    // The paths are absolute because a bare name would gain the playlist's folder on reading and
    // no longer equal what was written.
    const StringList three = { "/music/a.mp3", "/music/b b.mp3", "/other/c.wav" };
    for (const char* name : { "out.pls", "out.m3u" }) {
        const std::string path = Home(name);
        ASSERT_TRUE(WritePlaylist(path.c_str(), &three)) << name;
        StringList back;
        ASSERT_TRUE(ReadPlaylist(path.c_str(), &back));
        EXPECT_EQ(back, three) << name;
    }
    // CR LF stands between entries and not after the last, which is why an empty list gives an
    // empty file.
    EXPECT_EQ(ReadFileBytes(Home("out.m3u")), "/music/a.mp3\r\n/music/b b.mp3\r\n/other/c.wav");

    const StringList empty;
    ASSERT_TRUE(WritePlaylist(Home("empty.m3u").c_str(), &empty));
    EXPECT_EQ(ReadFileBytes(Home("empty.m3u")), "");

    // The extension is refused before the file is touched, so its old contents must remain.
    WriteFileBytes(Home("keep.txt"), "untouched");
    EXPECT_FALSE(WritePlaylist(Home("keep.txt").c_str(), &three));
    EXPECT_EQ(ReadFileBytes(Home("keep.txt")), "untouched");
    EXPECT_FALSE(WritePlaylist(Home("x.m3u").c_str(), nullptr));
    EXPECT_FALSE(WritePlaylist(nullptr, &three));
    EXPECT_FALSE(WritePlaylist(Home("no/such/folder/x.m3u").c_str(), &three));
}

TEST(Playlists, ExpansionSkipsMissingFilesAndLoops)
{
    for (const char* song : { "a.mp3", "b.mp3", "c.mp3" })
        WriteFileBytes(Home(song), "sound");
    // self.m3u names itself; outer.pls names inner.m3u, which names outer.pls again.
    WriteFileBytes(Home("self.m3u"), "a.mp3\nself.m3u\nb.mp3\n");
    WriteFileBytes(Home("outer.pls"),
        "[playlist]\nNumberOfEntries=3\nFile1=inner.m3u\nFile2=c.mp3\nFile3=gone.mp3\n");
    WriteFileBytes(Home("inner.m3u"), "b.mp3\n" + Home("outer.pls") + "\nnowhere.m3u\n");

    const StringList music = { Home("self.m3u").c_str(), "", Home("outer.pls").c_str(),
        Home("a.mp3").c_str(), Home("lost.wav").c_str() };
    // self.m3u gives a and b, outer.pls gives b through inner.m3u and then c, and the last a is
    // named directly. Songs may therefore repeat; only a playlist met again inside itself is cut
    // off and reported. The empty entry lands in no list.
    const MusicListExpansion result = ExpandMusicList(music);
    EXPECT_EQ(result.files,
        (StringList { Home("a.mp3").c_str(), Home("b.mp3").c_str(), Home("b.mp3").c_str(),
            Home("c.mp3").c_str(), Home("a.mp3").c_str() }));
    EXPECT_EQ(
        result.repeated, (StringList { Home("self.m3u").c_str(), Home("outer.pls").c_str() }));
    EXPECT_EQ(result.missing, (StringList { Home("gone.mp3").c_str(), Home("lost.wav").c_str() }));
    EXPECT_EQ(result.unreadable, (StringList { Home("nowhere.m3u").c_str() }));
    EXPECT_FALSE(result.truncated);

    // Without the file check every named sound stays (the export reports them itself).
    const MusicListExpansion unchecked = ExpandMusicList({ Home("lost.wav").c_str() }, FALSE);
    EXPECT_EQ(unchecked.files, (StringList { Home("lost.wav").c_str() }));
}

TEST(Playlists, ExpansionOfAWidePlaylistTreeIsCapped)
{
    // Each level names the next ten times: 10^6 files if followed to the end.
    std::string songs;
    for (int i = 0; i < 10; ++i)
        songs += "song.mp3\n";
    WriteFileBytes(Home("song.mp3"), "sound");
    WriteFileBytes(Home("l0.m3u"), songs);
    // l0 holds ten songs and l5 leads to l0 by 10^5 paths. Naming a playlist ten times side by
    // side is no loop: if it counted as one, only ten songs would come out and the cap would never
    // be reached.
    for (int level = 1; level <= 5; ++level) {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += "l" + std::to_string(level - 1) + ".m3u\n";
        WriteFileBytes(Home("l" + std::to_string(level) + ".m3u"), text);
    }
    const MusicListExpansion result = ExpandMusicList({ Home("l5.m3u").c_str() });
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.files.size(), kMaxMusicFiles);
}

} // namespace
