// tests/album/saved_settings_files_test.cpp
//
// Saved searches ("search.sav") and slideshow profiles ("sldshow.sav").
#include "album/saved_settings_files.h"

#include "album/stored_blob.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/path_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

CStoredBlob Blob(std::initializer_list<BYTE> bytes)
{
    CStoredBlob blob;
    blob.bytes = bytes;
    return blob;
}

// Sorts the names so that the checks do not depend on listing order. The comparison is by
// character code, which puts "Mine" before "default".
std::vector<std::string> Names(const CStringArray& a)
{
    std::vector<std::string> out;
    for (const CString& s : a)
        out.push_back(s.GetString());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(SavedSearches, SaveReplaceListLoadDelete)
{
    CStoredBlob first = Blob({ 1, 2 });
    CStoredBlob second = Blob({ 3 });
    EXPECT_TRUE(SaveSavedSearch("Beach", first));
    // Saving under a name already in use replaces the entry: "Beach" is listed once below and
    // loads as { 3 }, not { 1, 2 }.
    EXPECT_TRUE(SaveSavedSearch("Beach", second));
    EXPECT_TRUE(SaveSavedSearch("City", first));
    CStringArray names;
    ListSavedSearches(names);
    EXPECT_EQ(Names(names), (std::vector<std::string> { "Beach", "City" }));
    // The blob starts out filled to show that loading replaces its content instead of appending to
    // it.
    CStoredBlob read = Blob({ 9 });
    EXPECT_TRUE(LoadSavedSearch("Beach", read));
    EXPECT_EQ(read.bytes, std::vector<BYTE> { 3 });
    // A failed load must leave the caller's blob as it was, so a preset value survives an unknown
    // name.
    CStoredBlob untouched = Blob({ 9 });
    EXPECT_FALSE(LoadSavedSearch("Nowhere", untouched));
    EXPECT_EQ(untouched.bytes, std::vector<BYTE> { 9 });
    DeleteSavedSearch("Beach");
    names.RemoveAll();
    ListSavedSearches(names);
    EXPECT_EQ(Names(names), std::vector<std::string> { "City" });
}

TEST(SlideshowProfiles, ReservedNamesAreNotListed)
{
    CStoredBlob profile = Blob({ 4, 5, 6 });
    // Reserved names are matched with case: "Default" is hidden from the list, but "default"
    // counts as an ordinary profile.
    for (const char* name : { "Default", "Default for this album", "__SSGen__", "default", "Mine" })
        EXPECT_TRUE(SaveSlideshowProfile(name, profile)) << name;
    CStringArray names;
    ListSlideshowProfiles(names);
    EXPECT_EQ(Names(names), (std::vector<std::string> { "Mine", "default" }));
    CStoredBlob read;
    // Hiding a name affects the list only; the profile is still saved and can be loaded by name.
    EXPECT_TRUE(LoadSlideshowProfile("Default", read));
    EXPECT_EQ(read.bytes, (std::vector<BYTE> { 4, 5, 6 }));
    EXPECT_FALSE(LoadSlideshowProfile("Missing", read));
    DeleteSlideshowProfile("Mine");
    names.RemoveAll();
    ListSlideshowProfiles(names);
    EXPECT_EQ(Names(names), std::vector<std::string> { "default" });
}

TEST(SlideshowProfiles, SavingReplacesTheWholeProfile)
{
    CStoredBlob profile = Blob({ 1 });
    ASSERT_TRUE(SaveSlideshowProfile("P", profile));
    // Another element in the profile's storage goes with the replacement.
    const CString path = CombinePath(GetConfigFolder(), "sldshow.sav");
    IStorage* file = OpenStorageFile(path);
    IStorage* child = OpenSubStorage(file, "P");
    // The stream is released at once because only its existence matters, not its content.
    ReleaseStorageObject(CreateStorageStream(child, "extra"));
    ReleaseStorageObject(child);
    // The added stream is committed and the file released before the next save works on the same
    // file.
    CommitStorage(file);
    ReleaseStorageObject(file);
    ASSERT_TRUE(SaveSlideshowProfile("P", profile));
    file = OpenStorageFile(path);
    child = OpenSubStorage(file, "P");
    IStream* extra = OpenStorageStream(child, "extra");
    // Had the save merely rewritten its own data inside the existing storage, "extra" would still
    // be found here.
    EXPECT_EQ(extra, nullptr);
    ReleaseStorageObject(extra);
    ReleaseStorageObject(child);
    ReleaseStorageObject(file);

    // A file that only holds the general settings lists nothing.
    CStringArray names;
    // "P" was the only profile, so deleting it leaves a file without any to list.
    DeleteSlideshowProfile("P");
    ListSlideshowProfiles(names);
    EXPECT_EQ(names.GetSize(), 0);
}

TEST(SavedSearches, ADamagedFileIsKeptBesideTheNewOne)
{
    const std::string path = CombinePath(GetDataFolder(), "search.sav").GetString();
    // 800 letters are no valid compound file, so the save cannot open it and has to start a new
    // one.
    glimmora::test::WriteFileBytes(path, std::string(800, 'z'));
    CStoredBlob criteria = Blob({ 1 });
    EXPECT_TRUE(SaveSavedSearch("New", criteria));
    // The unreadable content survives byte for byte under the same name with "_" appended.
    EXPECT_EQ(glimmora::test::ReadFileBytes(path + "_"), std::string(800, 'z'));
    CStringArray names;
    ListSavedSearches(names);
    EXPECT_EQ(Names(names), std::vector<std::string> { "New" });
}
