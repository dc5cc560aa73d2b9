// tests/core/file_rename_journal_test.cpp
//
// The journal of the renames the program made: entries numbered in order and read back as
// written (paths with tabs, line ends and backslashes too), a line cut short ignored, the
// entries every listed album has seen dropped while the numbers go on, and where a path lies
// after a file or folder above it moved.
#include "core/album_list.h"
#include "core/data_folders.h"
#include "core/file_rename_journal.h"
#include "core/path_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

std::vector<std::string> Entries(DWORD after)
{
    std::vector<FileRenameEntry> entries;
    EXPECT_TRUE(ReadFileRenames(after, entries));
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(std::to_string(e.number) + " " + std::string(e.oldPath) + " > "
            + std::string(e.newPath));
    return out;
}

std::string JournalPath()
{
    return std::string(CombinePath(GetDataFolder(), "renames.txt"));
}

} // namespace

TEST(FileRenameJournal, EntriesComeBackInOrderAsTheyWereWritten)
{
    EXPECT_TRUE(Entries(0).empty()) << "no journal is an empty one";
    RecordFileRename("/p/a.jpg", "/p/b.jpg");
    RecordFileRename("/p/odd\tname\\x.jpg", "/p/two\nlines.jpg");
    RecordFileRename("/p/same.jpg", "/p/same.jpg"); // nothing moved
    RecordFileRename("", "/p/c.jpg");
    EXPECT_EQ(Entries(0),
        (std::vector<std::string> {
            "1 /p/a.jpg > /p/b.jpg", "2 /p/odd\tname\\x.jpg > /p/two\nlines.jpg" }));
    EXPECT_EQ(Entries(1), std::vector<std::string> { "2 /p/odd\tname\\x.jpg > /p/two\nlines.jpg" });

    // A line a crash cut short is no entry; the next one still gets the next number.
    WriteFileBytes(JournalPath(), ReadFileBytes(JournalPath()) + "3\t/p/half");
    RecordFileRename("/p/b.jpg", "/p/d.jpg");
    EXPECT_EQ(Entries(2), std::vector<std::string> { "3 /p/b.jpg > /p/d.jpg" });
}

TEST(FileRenameJournal, EntriesEveryListedAlbumHasSeenAreDropped)
{
    CPtrArray albums;
    for (const char* path : { "/albums/one.kda", "/albums/two.kda" }) {
        auto* entry = new CAlbumListEntry;
        entry->path = path;
        albums.Add(entry);
    }
    ASSERT_TRUE(SaveAlbumList(albums));
    for (INT_PTR i = 0; i < albums.GetSize(); ++i)
        delete static_cast<CAlbumListEntry*>(albums[i]);

    RecordFileRename("/p/1.jpg", "/p/2.jpg");
    RecordFileRename("/p/2.jpg", "/p/3.jpg");
    SetSeenFileRename("/albums/one.kda", 2);
    EXPECT_EQ(GetSeenFileRename("/albums/one.kda"), 2u);
    EXPECT_EQ(GetSeenFileRename("/albums/two.kda"), 0u);
    EXPECT_EQ(Entries(0).size(), 2u) << "the second album has seen none";
    SetSeenFileRename("/albums/two.kda", 1);
    EXPECT_EQ(Entries(0), std::vector<std::string> { "2 /p/2.jpg > /p/3.jpg" });
    SetSeenFileRename("/albums/one.kda", 1); // never back
    EXPECT_EQ(GetSeenFileRename("/albums/one.kda"), 2u);
    SetSeenFileRename("/albums/two.kda", 2);
    EXPECT_TRUE(Entries(0).empty());
    // The numbers go on where they were, so that no album takes a new entry for a seen one.
    RecordFileRename("/p/3.jpg", "/p/4.jpg");
    EXPECT_EQ(Entries(2), std::vector<std::string> { "3 /p/3.jpg > /p/4.jpg" });
}

TEST(FileRenameJournal, APathFollowsTheFileOrFolderAboveIt)
{
    struct Case {
        const char* path;
        const char* from;
        const char* to;
        const char* after;
    };
    const Case cases[] = {
        { "/a/b.jpg", "/a/b.jpg", "/a/c.jpg", "/a/c.jpg" },
        { "/a/b/c.jpg", "/a/b", "/x/y", "/x/y/c.jpg" },
        { "/a/b/c/d.jpg", "/a/b", "/a/B", "/a/B/c/d.jpg" },
        { "/a/b10/c.jpg", "/a/b1", "/a/b2", "" }, // another folder
        { "/a/B.jpg", "/a/b.jpg", "/a/c.jpg", "" }, // names keep their case
        { "/a/b.jpg", "", "/a/c.jpg", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(PathAfterRename(c.path, c.from, c.to)), c.after) << c.path;
}
