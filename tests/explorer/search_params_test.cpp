// tests/explorer/search_params_test.cpp
//
// The search criteria record: defaults and the criteria tests, copy, its stored form byte by
// byte (older versions leaving later fields alone), and the shared criteria file.
#include "archive_bytes.h"
#include "explorer/search_params.h"

#include "album/album_storage.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/path_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using explorer_test::Bytes;

namespace {

// The text part as written, after the two arrays.
Bytes TextPartBytes(const CSearchParams& p, DWORD version = kSearchRecordVersion)
{
    // The two arrays are fixed literals, not taken from p, so a record compared with these bytes
    // must hold exactly this one path and this one name. The version is written as given and
    // nothing else depends on it: the fields a later version adds after these are appended by the
    // caller.
    Bytes b;
    b.Strings({ "/a/one.kda" }).Strings({ "Place" }).Dword(version);
    b.Dword(p.m_textFields).Dword(p.m_reservedA).String(std::string(p.m_searchText));
    b.Dword(p.m_reservedB).Dword(p.m_caseSensitive).Dword(p.m_allCustomFields);
    return b;
}

// The album path and custom field name must stay the same as the literals in TextPartBytes, or the
// byte comparison of the stored form fails. The other values are picked up from p there or
// repeated by hand in that test, so a change here has to be made in both places.
void Fill(CSearchParams& p)
{
    p.m_albumPaths.Add("/a/one.kda");
    p.m_customFieldNames.Add("Place");
    p.m_textFields = kTextKeywords | kTextComments;
    p.m_searchText = "red car";
    p.m_caseSensitive = 1;
    p.m_exifFields = 1;
    // The list holds DWORDs, so -12 goes in as 0xFFFFFFF4 and the expected bytes use the same
    // cast.
    p.m_chosenExifFields.Add(static_cast<DWORD>(-12));
    p.m_useText = 1;
    p.m_textMode = kTextAllWords;
    p.m_without = 1;
    p.m_categoryNames.Add("Family");
    p.m_folderPatterns = "*/trip*";
    p.m_dateRange.m_mode = kDateBetween;
    p.m_dateRange.m_before = 1000000;
    p.m_dateRange.m_after = 2000000;
    p.m_dateRange.m_beforeHasTime = 1;
    p.m_folders = "/photos";
    p.m_sampleImage = "/photos/s.jpg";
    p.m_namePatterns = "*.jpg";
    p.m_similarity = 7;
    p.m_sizeMode = kSizeLess;
    p.m_sizeAtMost = 4096;
    p.m_searchFolders = 1;
    p.m_samplePage = 3;
    p.m_found = 1;
}

} // namespace

TEST(SearchParams, FreshRecordAsksForNothingUntilAnAttributeIsGiven)
{
    CSearchParams p;
    EXPECT_EQ(p.m_useAttributes, 1u);
    EXPECT_EQ(p.m_useCategories, 0u);
    EXPECT_FALSE(p.HasCriteria());
    EXPECT_FALSE(p.IsActive());

    // Each case changes one field of a fresh record. The pattern, date and size cases count
    // because m_useAttributes starts at 1; text and looks-like count by their flags alone.
    struct Case {
        const char* what;
        void (*set)(CSearchParams&);
    } cases[] = {
        { "name pattern", [](CSearchParams& q) { q.m_namePatterns = "*.jpg"; } },
        { "folder pattern", [](CSearchParams& q) { q.m_folderPatterns = "*x*"; } },
        { "date", [](CSearchParams& q) { q.m_dateRange.m_mode = kDateBefore; } },
        { "size", [](CSearchParams& q) { q.m_sizeMode = kSizeMore; } },
        { "text alone, even empty", [](CSearchParams& q) { q.m_useText = 1; } },
        { "looks like", [](CSearchParams& q) { q.m_useLooksLike = 1; } },
    };
    for (const Case& c : cases) {
        CSearchParams q;
        c.set(q);
        EXPECT_TRUE(q.HasCriteria()) << c.what;
    }

    CSearchParams empty;
    empty.m_namePatterns.Empty();
    EXPECT_FALSE(empty.HasCriteria());
    CSearchParams found;
    // A record marked as found is active although it has no criteria, so the two questions can't
    // stand in for each other.
    found.m_found = 1;
    EXPECT_FALSE(found.HasCriteria());
    EXPECT_TRUE(found.IsActive());
}

TEST(SearchParams, AttributesOffIgnoreAttributeCriteria)
{
    CSearchParams p;
    p.m_useAttributes = 0;
    p.m_namePatterns = "*.jpg";
    p.m_sizeMode = kSizeLess;
    EXPECT_FALSE(p.HasCriteria());
}

TEST(SearchParams, ResetKeepsFolderPatternsAndChosenLists)
{
    CSearchParams p;
    p.m_folderPatterns = "*trip*";
    p.m_categoryNames.Add("Family");
    p.m_chosenExifFields.Add(5);
    p.m_chosenCustomFields.Add(1);
    p.m_searchText = "x";
    p.m_sizeMode = 2;
    // Besides clearing the text and the size mode, this call turns the attributes off and the
    // categories on, which is why the flags are swapped back further down.
    p.Reset(TRUE);
    EXPECT_EQ(p.m_useAttributes, 0u);
    EXPECT_EQ(p.m_useCategories, 1u);
    EXPECT_TRUE(p.m_searchText.IsEmpty());
    EXPECT_EQ(p.m_sizeMode, 0u);
    EXPECT_EQ(p.m_categoryNames.GetSize(), 1);
    EXPECT_EQ(p.m_chosenExifFields.GetSize(), 1);
    EXPECT_EQ(p.m_chosenCustomFields.GetSize(), 1);
    // With categories off and the text and size already cleared, only the folder pattern that
    // survived the reset can make HasCriteria true.
    p.m_useCategories = 0;
    p.m_useAttributes = 1;
    EXPECT_TRUE(p.HasCriteria()); // the kept folder pattern
}

TEST(SearchParams, CopyBorrowsAnOwnedCategoryMap)
{
    CSearchParams owner;
    Fill(owner);
    owner.m_pCategoryMap = new CMapStringToPtr;
    // With this flag set the record frees the map itself, so the test has no delete of its own. A
    // second delete would free the map twice.
    owner.m_ownsCategoryMap = 1;
    {
        CSearchParams copy;
        copy.Copy(owner);
        // Only the pointer is copied, not the map, so a copy must not use it after its owner is
        // gone.
        EXPECT_EQ(copy.m_pCategoryMap, owner.m_pCategoryMap);
        EXPECT_EQ(copy.m_ownsCategoryMap, 0u);
        EXPECT_EQ(copy.m_searchText, owner.m_searchText);
        EXPECT_EQ(copy.m_dateRange.m_sectionName, CString("GlobalSearch"));
        EXPECT_EQ(copy.m_dateRange.m_before, owner.m_dateRange.m_before);
        EXPECT_EQ(copy.m_albumPaths.GetSize(), 1);
        EXPECT_EQ(copy.m_folderPatterns, owner.m_folderPatterns);
    } // destroying the copy leaves the map to its owner (AddressSanitizer would see a double free)
    // Writing to the map after the copy has gone shows that it is still alive.
    owner.m_pCategoryMap->SetAt("a", nullptr);
}

TEST(SearchParams, StoredFormIsTheDocumentedLayout)
{
    CSearchParams p;
    Fill(p);
    const std::vector<BYTE> stored = explorer_test::Store([&](CArchive& ar) { p.Serialize(ar); });

    Bytes expected = TextPartBytes(p);
    // From here on the values are spelled out by hand. Those that Fill does not set, such as exact
    // words 1 here or the 1024 after 4096 below, are what a fresh record holds.
    expected.Dword(1).Dword(0).Dwords({ static_cast<DWORD>(-12) }); // EXIF fields, all, chosen
    expected
        .Dword(1) // use text
        .Dword(kTextAllWords)
        .Dword(1) // without
        .Dword(1) // exact words
        .Dword(0) // not empty
        .Dword(1) // use attributes
        .Dword(0) // use looks like
        .Dword(0) // use categories
        .Dword(0) // any category
        .Dword(0) // without categories
        .Strings({ "Family" })
        .Dword(1) // found
        .String("*/trip*");
    // The text part ends with the folder patterns. The rest of the record then starts with a
    // version of its own, so one stream carries three version words, each read separately.
    expected.Dword(kSearchRecordVersion)
        .Dword(kSearchRecordVersion) // the date range's own version
        .Dword(kDateBetween)
        .Dword(1000000)
        .Dword(2000000)
        .Dword(1)
        .Dword(1)
        .String("/photos")
        .String("/photos/s.jpg")
        .String("*.jpg")
        .Dword(7)
        .Dword(kSizeLess)
        .Dword(4096)
        .Dword(1024)
        .Dword(1)
        .Dword(0)
        .Dword(0)
        .Dword(1)
        .Dword(3);
    EXPECT_EQ(stored, expected.Get());
}

TEST(SearchParams, RoundTripKeepsEveryStoredFieldAndTheLoadersSubfolderFlag)
{
    CSearchParams p;
    Fill(p);
    const std::vector<BYTE> stored = explorer_test::Store([&](CArchive& ar) { p.Serialize(ar); });
    CSearchParams back;
    // Loading must leave this flag as the loading record has it, so it is set beforehand and
    // checked on its own.
    back.m_includeSubfolders = 0;
    ASSERT_TRUE(explorer_test::Load(stored, [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_EQ(back.m_includeSubfolders, 0u);
    // Storing the loaded record again and comparing the bytes covers all stored fields without
    // naming them.
    const std::vector<BYTE> again = explorer_test::Store([&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(again, stored);
}

TEST(SearchParams, OlderTextPartsLeaveLaterFieldsAlone)
{
    CSearchParams p;
    p.m_searchText = "cat";
    struct Case {
        DWORD version;
        DWORD useTextAfter; // the loading record starts with use text 0
    } cases[] = { { 0x10004, 0 }, { 0x10005, 1 } };
    // A part of 0x10004 stops after the custom field flags. One of 0x10005 adds the EXIF flag, the
    // all flag and the chosen list, but still no use text word; loading it turns use text on all
    // the same.
    for (const Case& c : cases) {
        Bytes b = TextPartBytes(p, c.version);
        if (c.version > 0x10004)
            b.Dword(1).Dword(1).Dwords({ 7 });
        CSearchParams back;
        back.m_textMode = 2;
        back.m_folderPatterns = "kept";
        ASSERT_TRUE(
            explorer_test::Load(b.Get(), [&](CArchive& ar) { back.SerializeTextPart(ar); }));
        EXPECT_EQ(back.m_searchText, CString("cat"));
        EXPECT_EQ(back.m_useText, c.useTextAfter) << std::hex << c.version;
        EXPECT_EQ(back.m_textMode, 2u);
        EXPECT_EQ(back.m_folderPatterns, CString("kept"));
        EXPECT_EQ(back.m_exifFields, c.version > 0x10004 ? 1u : 0u);
    }
}

TEST(SearchParams, OlderDateRangeAndWholeRecordKeepLaterDefaults)
{
    CSearchParams p;
    // Three ages are mixed here: a text part of 0x10004, a record of 0x10002 and a date range of
    // 0x10001. Each must be read by its own version, or the words after it are taken out of step.
    Bytes b = TextPartBytes(p, 0x10004);
    b.Dword(0x10002) // whole record of 0x10002: no sample page
        .Dword(0x10001) // date range of 0x10001: no time flags
        .Dword(kDateAfter)
        .Dword(10)
        .Dword(20)
        .String("")
        .String("")
        .String("*.png")
        .Dword(2)
        .Dword(0)
        .Dword(1)
        .Dword(2)
        .Dword(0)
        .Dword(1)
        .Dword(0)
        .Dword(0);
    CSearchParams back;
    // The sample page of 9 differs from the fresh record's 1, and the after flag of 0 from its 1,
    // so a loader that put defaults into absent fields would be noticed.
    back.m_samplePage = 9;
    back.m_dateRange.m_beforeHasTime = 1;
    back.m_dateRange.m_afterHasTime = 0;
    ASSERT_TRUE(explorer_test::Load(b.Get(), [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_EQ(back.m_samplePage, 9u);
    EXPECT_EQ(back.m_dateRange.m_mode, kDateAfter);
    EXPECT_EQ(back.m_dateRange.m_after, 20);
    EXPECT_EQ(back.m_dateRange.m_beforeHasTime, 1u);
    EXPECT_EQ(back.m_dateRange.m_afterHasTime, 0u);
    EXPECT_EQ(back.m_namePatterns, CString("*.png"));
    // This is the sixth word after the name pattern: 2, 0, 1, 2, 0, then 1.
    EXPECT_EQ(back.m_searchAlbums, 1u);
}

TEST(SearchParams, NewerVersionReadsAsCurrentAndShortDataFails)
{
    CSearchParams p;
    Fill(p);
    std::vector<BYTE> stored = explorer_test::Store([&](CArchive& ar) { p.Serialize(ar); });
    std::vector<BYTE> newer = stored;
    // The text part's version stands after the two arrays.
    const size_t at = 2 + 1 + 10 + 2 + 1 + 5;
    // The offset is 21: a two-byte count, a length byte and the 10 characters of the path, then a
    // count, a length byte and the 5 characters of "Place". The version's low byte comes first.
    ASSERT_EQ(newer[at], 0x09);
    newer[at] = 0x0A;
    CSearchParams back;
    EXPECT_TRUE(explorer_test::Load(newer, [&](CArchive& ar) { back.Serialize(ar); }));
    // The sample page is the last value stored, so getting 3 shows that the reader stayed in step
    // to the end.
    EXPECT_EQ(back.m_samplePage, 3u);

    // Cut 0 is an empty stream, and every other cut lacks at least the last byte, so none may load
    // as complete.
    for (size_t cut = 0; cut < stored.size(); cut += 7) {
        std::vector<BYTE> shorter(stored.begin(), stored.begin() + cut);
        CSearchParams part;
        EXPECT_FALSE(explorer_test::Load(shorter, [&](CArchive& ar) { part.Serialize(ar); }));
    }
}

TEST(SearchParams, OlderAlbumStreamReadsTheTextPartAlone)
{
    CSearchParams p;
    p.m_searchText = "dog";
    Bytes b = TextPartBytes(p, 0x10007);
    // The words a 0x10007 part adds are the EXIF flag, the all flag, an empty chosen list and,
    // last, use text.
    b.Dword(1).Dword(0).Dwords({}).Dword(1);
    CSearchParams back;
    IOlderFormReader& older = back;
    ASSERT_TRUE(
        explorer_test::Load(b.Get(), [&](CArchive& ar) { older.SerializeOlderForm(ar, 0x10007); }));
    EXPECT_EQ(back.m_searchText, CString("dog"));
    EXPECT_EQ(back.m_useText, 1u);
}

TEST(SearchParams, GlobalFileRoundTripsAndEndsHidden)
{
    const CString path = CombinePath(GetDataFolder(), "srcparam.sav");
    CSearchParams missing;
    missing.m_searchText = "untouched";
    // No file has been saved yet in this test, and loading must then leave the record as it was.
    LoadGlobalSearchParams(&missing);
    EXPECT_EQ(missing.m_searchText, CString("untouched"));

    CSearchParams p;
    Fill(p);
    // The long text is saved first so that the second, shorter save has old content to get rid of.
    // The texts are 43 and 5 characters, so a file that was not cut would be 38 bytes too long.
    p.m_searchText = "a much longer search text than the next one";
    SaveGlobalSearchParams(&p);
    p.m_searchText = "short";
    // The second save has to get past the read-only attribute, and the attribute must be gone
    // afterwards.
    SetFileAttributes(path, FILE_ATTRIBUTE_READONLY);
    SaveGlobalSearchParams(&p);
    CSearchParams back;
    LoadGlobalSearchParams(&back);
    EXPECT_EQ(back.m_searchText, CString("short"));
    EXPECT_EQ(back.m_samplePage, 3u);
    // The file holds its version word and the record, nothing of the longer former content.
    const std::string bytes = glimmora::test::ReadFileBytes(std::string(path));
    const std::vector<BYTE> record = explorer_test::Store([&](CArchive& ar) { p.Serialize(ar); });
    EXPECT_EQ(bytes.size(), record.size() + 4);
    EXPECT_EQ(GetFileAttributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(SearchParams, DamagedGlobalFileKeepsWhatWasRead)
{
    CSearchParams p;
    Fill(p);
    std::vector<BYTE> record = explorer_test::Store([&](CArchive& ar) { p.Serialize(ar); });
    // The length is given because the version word contains zero bytes, at which a plain literal
    // would end.
    std::string bytes("\x09\x00\x01\x00", 4);
    // Forty bytes end inside the search text: 21 for the arrays, 12 for three words, one length
    // byte and 6 of the 7 characters of "red car".
    bytes.append(reinterpret_cast<const char*>(record.data()), 40);
    glimmora::test::WriteFileBytes(
        std::string(CombinePath(GetDataFolder(), "srcparam.sav")), bytes);
    CSearchParams back;
    LoadGlobalSearchParams(&back);
    EXPECT_EQ(back.m_albumPaths.GetSize(), 1); // read before the damage
    EXPECT_EQ(back.m_samplePage, 1u); // never reached
}

TEST(SearchParams, AlbumSearchStreamKeepsTheRecordAndReadsOlderTextParts)
{
    const std::string path = glimmora::test::HomePath("criteria.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    auto* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(path.c_str(), TRUE, FALSE, FALSE));
    CSearchParams p;
    Fill(p);
    EXPECT_TRUE(storage->SaveSearch(p));
    CSearchParams back;
    EXPECT_TRUE(storage->LoadSearch(back));
    // The stored forms are compared, so whatever the record does not store plays no part.
    EXPECT_EQ(explorer_test::Store([&](CArchive& ar) { back.Serialize(ar); }),
        explorer_test::Store([&](CArchive& ar) { p.Serialize(ar); }));
    CString released;
    // The album is released before the block below opens the same file directly, and that block
    // lets go of it before the album is opened again.
    storage->Release(released);

    // A stream of 0x10007 holds the text part alone after its version word.
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "SEARCH"));
        CSearchParams text;
        text.m_searchText = "older";
        Bytes b;
        // The version appears twice, once for the stream and once inside the text part after its
        // arrays.
        b.Dword(0x10007).Append(TextPartBytes(text, 0x10007).Get());
        b.Dword(1).Dword(0).Dwords({}).Dword(1);
        WriteStorageStream(stream.Get(), b.Get().data(), static_cast<DWORD>(b.Get().size()));
        stream.Reset();
        CommitStorage(file.Get());
    }
    storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(path.c_str(), TRUE, FALSE, FALSE));
    CSearchParams older;
    // The older stream has no sample page, so the 5 set here must still be there after loading.
    older.m_samplePage = 5;
    EXPECT_TRUE(storage->LoadSearch(older));
    EXPECT_EQ(older.m_searchText, CString("older"));
    EXPECT_EQ(older.m_samplePage, 5u);
    storage->Release(released);
}
