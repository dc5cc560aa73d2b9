// tests/core/album_files_test.cpp
//
// The library's small files outside any album: the album list, the custom-field templates
// and the colour-pair lists in "sldshow.sav".
#include "core/album_list.h"
#include "core/color_pairs.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/field_templates.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "platform/afx/archive.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::RunInChild;
using glimmora::test::WriteFileBytes;

namespace {

// CPtrArray holds bare void pointers, so each one is cast back to its entry type before delete,
// which lets the entry's destructor run. The array is left empty, so the caller can pass it on to
// another load.
void FreeEntries(CPtrArray& entries)
{
    for (void* p : entries)
        delete static_cast<CAlbumListEntry*>(p);
    entries.RemoveAll();
}

// An album file whose "Settings" stream begins with its version and name.
std::string AlbumNamed(const char* file, const char* name)
{
    const std::string path = HomePath(file);
    auto album = ComPtr<IStorage>::Adopt(CreateStorageFile(path.c_str()));
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(album.Get(), "Settings"));
    CStreamFile out(stream.Get());
    {
        // The inner scope ends the archive's life before the file beneath it is detached.
        CArchive ar(&out, CArchive::store);
        ar << DWORD(0x10009) << CString(name);
        ar.Close();
    }
    // `out` lives until the function returns, so it lets go of the stream before the stream's
    // reference is dropped.
    out.Detach();
    stream.Reset();
    // The stream is released first, then the storage is committed and released, so the album is
    // complete on disk before a caller opens it by the returned path.
    CommitStorage(album.Get());
    album.Reset();
    return path;
}

} // namespace

TEST(AlbumList, EntriesRoundTripAndEachAlbumIsListedOnce)
{
    const std::string trip = AlbumNamed("Trip.kda", "Summer trip");
    EXPECT_TRUE(AddAlbumToList(trip.c_str()));
    EXPECT_FALSE(AddAlbumToList(trip.c_str()));
    // The same file by another way is the same album.
    EXPECT_FALSE(AddAlbumToList(HomePath("./Trip.kda").c_str()));
    // A file whose name differs only in case is another album here.
    EXPECT_TRUE(AddAlbumToList(AlbumNamed("trip.kda", "").c_str()));

    // Loading in a child process checks what was written to disk, not what this process still has
    // in memory.
    const int status = RunInChild([&]() {
        CPtrArray entries;
        LoadAlbumList(entries);
        EXPECT_EQ(entries.GetSize(), 2);
        // Stops before the indexing below, which needs both entries.
        if (entries.GetSize() != 2)
            return 1;
        auto* first = static_cast<CAlbumListEntry*>(entries[0]);
        EXPECT_EQ(first->name, "Summer trip");
        EXPECT_EQ(first->path, trip.c_str()); // the case is kept
        EXPECT_EQ(static_cast<CAlbumListEntry*>(entries[1])->name, "");
        FreeEntries(entries);
        // Expectations that fail in the child don't reach the parent's test result, so they are
        // passed back as a nonzero status.
        return ::testing::Test::HasFailure() ? 2 : 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(AlbumList, DamagedFileGivesWhatCouldBeRead)
{
    CPtrArray entries;
    auto* entry = new CAlbumListEntry;
    entry->name = "A";
    entry->path = "/a.kda";
    entry->size = 5;
    // Low part 1, high part 2; the high part is checked after the reload.
    entry->created = { 1, 2 };
    entries.Add(entry);
    entry = new CAlbumListEntry;
    entry->name = "B";
    entries.Add(entry);
    ASSERT_TRUE(SaveAlbumList(entries));
    FreeEntries(entries);

    const std::string path = CombinePath(GetDataFolder(), "albums.sav").GetString();
    std::string bytes = ReadFileBytes(path);
    // The lost 3 bytes belong to the second entry, so only the first can still be read whole.
    WriteFileBytes(path, bytes.substr(0, bytes.size() - 3));
    LoadAlbumList(entries);
    ASSERT_EQ(entries.GetSize(), 1);
    auto* first = static_cast<CAlbumListEntry*>(entries[0]);
    EXPECT_EQ(first->path, "/a.kda");
    EXPECT_EQ(first->size, 5u);
    EXPECT_EQ(first->created.dwHighDateTime, 2u);
    FreeEntries(entries);

    // An empty file must load as no entries; the array was emptied just above, so nothing is left
    // over to count.
    WriteFileBytes(path, "");
    LoadAlbumList(entries);
    EXPECT_EQ(entries.GetSize(), 0);
}

TEST(FieldTemplates, NamesAreCutTo30Characters)
{
    const std::string longName(40, 'T');
    CStringArray fields;
    fields.Add("Place");
    fields.Add("People");
    SaveFieldTemplate(longName.c_str(), fields);
    SaveFieldTemplate("Short", fields);
    CStringArray names;
    ListFieldTemplates(names);
    ASSERT_EQ(names.GetSize(), 2);
    CStringArray read;
    // This stale element must go: the load replaces the array's content, giving 2 fields and not
    // 3.
    read.Add("old");
    // The 40-character name was stored as its first 30 characters, so it is found under those.
    EXPECT_TRUE(LoadFieldTemplate(std::string(30, 'T').c_str(), read));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[1], "People");
    EXPECT_FALSE(LoadFieldTemplate("Missing", read));

    CStringArray keep;
    keep.Add("Short");
    // The cut name isn't in `keep`, so its template is deleted and only "Short" remains.
    DeleteFieldTemplatesExcept(keep);
    names.RemoveAll();
    ListFieldTemplates(names);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], "Short");
}

TEST(ColorPairs, ListsLiveInTheSlideshowFile)
{
    ColorPairList pairs;
    pairs.push_back({ 0x112233, 0x445566, 77, 0 });
    pairs.push_back({ 0x010203, 0x040506, 78, 0 });
    // List 9 can be saved, while list 10 is refused.
    EXPECT_TRUE(SaveColorPairs(pairs, 9));
    EXPECT_FALSE(SaveColorPairs(pairs, 10));

    ColorPairList read;
    // One pair is already present, so the two loaded pairs land at indexes 1 and 2.
    read.push_back({ 1, 2, 3, 1 });
    LoadColorPairs(read, 9);
    ASSERT_EQ(read.size(), 3u); // appended, not replaced
    EXPECT_EQ(read[1].crFirst, 0x112233u);
    EXPECT_EQ(read[2].dwId, 78u);
    // Saved with 0, the tick reads back as 1.
    EXPECT_EQ(read[2].dwTicked, 1u);

    // Numbers 0 and 10, and list 3, which this test never saved, all leave the output empty.
    for (int list : { 0, 10, 3 }) {
        ColorPairList none;
        LoadColorPairs(none, list);
        EXPECT_TRUE(none.empty()) << list;
    }

    // The options keep lists 1 to 6 in the same file across a save and a load.
    LoadOptions();
    GetColorPairList(2)->push_back({ 0xABCDEF, 0, 5, 1 });
    SaveOptions();
    const int status = RunInChild([]() {
        LoadOptions();
        const ColorPairList& list = *GetColorPairList(2);
        // The pair added above is expected at index 1, behind the one the list already held after
        // the first load.
        return list.size() == 2 && list[1].crFirst == 0xABCDEF ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}
