// tests/explorer/search_matching_test.cpp
//
// The matching tests of the search criteria: words and phrases, whole words, the field order
// and "without", categories, wildcards, file and folder names, dates and sizes, EXIF values.
#include "explorer/search_params.h"

#include "album/item_records.h"
#include "imagefile/metadata/exif_fields.h"
#include "platform/imaging/kit.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Each test builds its own item, so fields set in one test cannot leak into another.
ComPtr<CAlbumItem> MakeItem()
{
    return ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
}

// Runs one full round on fresh criteria: set the inputs, PrepareText, match, ReleasePrepared.
// Whatever is not passed in keeps its default, so a row of the words table depends only on its own
// values.
BOOL WordsMatch(
    DWORD mode, BOOL exact, const char* search, const char* text, BOOL caseSensitive = FALSE)
{
    CSearchParams p;
    p.m_useText = 1;
    p.m_textMode = mode;
    p.m_exactWords = exact;
    p.m_caseSensitive = caseSensitive;
    p.m_searchText = search;
    p.PrepareText();
    // Taken before the release, because the match works on the words that PrepareText set up.
    const BOOL result = p.MatchWords(text);
    p.ReleasePrepared();
    return result;
}

// A FILETIME counts 100 ns steps from 1601 and time_t counts seconds from 1970, so the seconds are
// scaled by 10,000,000 and shifted by the distance between the two epochs. For t = 0 the result is
// just that distance, 116444736000000000.
FILETIME SearchMatchingFileTimeOf(time_t t)
{
    const ULONGLONG ticks = static_cast<ULONGLONG>(t) * 10000000ULL + 116444736000000000ULL;
    // The cast to DWORD keeps the low 32 bits; the shift supplies the high half.
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

time_t LocalTime(int year, int month, int day, int h, int m, int s)
{
    // std::tm counts years from 1900 and months from 0, so 2024 and 5 are stored as 124 and 4.
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving applies on that date. A fixed
    // 0 or 1 could move the result by an hour in some time zones.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace

TEST(SearchMatching, WordsTable)
{
    // "All words" ignores the order in the text, and without the exact flag "redcar" holds both
    // words. With "any word", one failing word does not end the search: in "bobcat and dog" the
    // cat is not whole, but the dog is. A search of blanks yields no words, so "any" has nothing
    // to find and fails, while "all" has nothing left unmet and passes.
    struct Case {
        DWORD mode;
        BOOL exact;
        const char* search;
        const char* text;
        BOOL caseSensitive;
        BOOL expected;
    } cases[] = {
        { kTextAllWords, FALSE, "red car", "the car is red", FALSE, TRUE },
        { kTextAllWords, TRUE, "red car", "the car is red", FALSE, TRUE },
        { kTextAllWords, TRUE, "red car", "redcar red", FALSE, FALSE }, // first red is not whole
        { kTextAllWords, FALSE, "red car", "redcar", FALSE, TRUE },
        { kTextAllWords, FALSE, "red car", "the car", FALSE, FALSE },
        { kTextAnyWord, TRUE, "cat", "a cat.", FALSE, TRUE },
        { kTextAnyWord, TRUE, "cat", "cats", FALSE, FALSE },
        { kTextAnyWord, TRUE, "cat", "cat food", FALSE, TRUE },
        { kTextAnyWord, TRUE, "cat", "bobcat", FALSE, FALSE },
        { kTextAnyWord, TRUE, "dog cat", "bobcat and dog", FALSE, TRUE },
        { kTextAnyWord, FALSE, "cat", "bobcat", FALSE, TRUE },
        { kTextAnyWord, FALSE, "  ", "anything", FALSE, FALSE }, // no words at all
        { kTextAllWords, FALSE, "  ", "anything", FALSE, TRUE },
        { kTextExactPhrase, TRUE, "red car", "a red car.", FALSE, TRUE },
        { kTextExactPhrase, TRUE, "red car", "a redcar", FALSE, FALSE },
        { kTextExactPhrase, TRUE, "ed ca", "a red car", FALSE, TRUE }, // no whole-word rule
        { kTextExactPhrase, TRUE, "Red", "RED", FALSE, TRUE },
        { kTextExactPhrase, TRUE, "Red", "RED", TRUE, FALSE },
        { kTextExactPhrase, TRUE, "Red", "a Red one", TRUE, TRUE },
        { 7, TRUE, "red", "red", FALSE, FALSE }, // an unknown mode adds no words
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordsMatch(c.mode, c.exact, c.search, c.text, c.caseSensitive), c.expected)
            << c.mode << " '" << c.search << "' in '" << c.text << "'";
}

// The last argument is the index where the word was found. The start and end of the text, a blank
// or punctuation such as ";" and "!" bound a word, but "-" counts as part of it: "a-cat" fails on
// the left side and "cat-a" on the right.
TEST(SearchMatching, WholeWordLooksOnlyAtTheGivenOccurrence)
{
    EXPECT_TRUE(IsWholeWordAt("cat", "cat", 0));
    EXPECT_TRUE(IsWholeWordAt("cat", "a;cat!", 2));
    EXPECT_FALSE(IsWholeWordAt("cat", "a-cat", 2));
    EXPECT_FALSE(IsWholeWordAt("cat", "cat-a", 0));
}

TEST(SearchMatching, ItemFieldsInOrderWithWithout)
{
    auto item = MakeItem();
    item->m_path = "/photos/Beach.jpg";
    item->m_fields.keywords = "sea; sun";
    item->m_fields.comments = "";
    // The position in customValues is the field index that the criteria choose by: Rome is 0 and
    // Paris is 1.
    item->m_fields.customValues.Add("Rome");
    item->m_fields.customValues.Add("Paris");
    // Searched as text, the number becomes two hex halves with a dash between them: 0x12AB34CD is
    // found as "12AB-34CD".
    item->m_volumeSerial = 0x12AB34CD;
    item->m_volumeLabel = "DISK";

    // "Without" turns the result round only after at least one field was tried. Comments are
    // empty, so "sun" is absent there and "without" gives TRUE; the keywords hold "sun", so it
    // gives FALSE. An empty field does not end the search either: comments together with keywords
    // still find "sun".
    struct Case {
        DWORD fields;
        const char* text;
        BOOL albumFields;
        BOOL without;
        BOOL expected;
    } cases[] = {
        { kTextKeywords, "sun", TRUE, FALSE, TRUE },
        { kTextKeywords, "sun", FALSE, FALSE, FALSE }, // keywords count in albums only
        { kTextName, "beach", TRUE, FALSE, TRUE },
        { kTextVolumeId, "12AB-34CD", TRUE, FALSE, TRUE },
        { kTextVolumeLabel, "disk", TRUE, FALSE, TRUE },
        { kTextComments, "sun", TRUE, FALSE, FALSE },
        { kTextComments | kTextKeywords, "sun", TRUE, FALSE, TRUE },
        { kTextCustom, "paris", TRUE, FALSE, FALSE }, // index 1 not chosen
        { kTextKeywords, "sun", TRUE, TRUE, FALSE },
        { kTextComments, "sun", TRUE, TRUE, TRUE },
        { 0, "sun", TRUE, TRUE, FALSE }, // nothing tried: without does not invert
        { 0, "sun", TRUE, FALSE, FALSE },
    };
    for (const Case& c : cases) {
        CSearchParams p;
        p.m_useText = 1;
        p.m_textMode = kTextAnyWord;
        p.m_textFields = c.fields;
        p.m_searchText = c.text;
        p.m_without = c.without;
        p.m_chosenCustomFields.Add(0);
        p.m_chosenCustomFields.Add(9); // beyond the item's values: passed over
        p.PrepareText();
        EXPECT_EQ(p.MatchText(item.Get(), c.albumFields), c.expected) << c.fields << " " << c.text;
        p.ReleasePrepared();
    }

    // With all custom fields on, no index has to be chosen: the list stays empty, yet "paris" is
    // found at index 1.
    CSearchParams all;
    all.m_useText = 1;
    all.m_textFields = kTextCustom;
    all.m_allCustomFields = 1;
    all.m_searchText = "paris";
    all.PrepareText();
    EXPECT_TRUE(all.MatchText(item.Get(), TRUE));
    all.ReleasePrepared();
}

TEST(SearchMatching, EmptyCriteriaAndNotEmpty)
{
    auto item = MakeItem();
    item->m_fields.url = "http://x";
    CSearchParams p;
    p.m_useText = 1;
    p.m_textFields = kTextUrl | kTextComments;
    p.PrepareText();
    EXPECT_TRUE(p.MatchText(item.Get(), TRUE)); // empty text: everything
    p.ReleasePrepared();

    // "Not empty" asks whether a field has any content, so it needs no words. The url alone is
    // enough here, although the comments are empty.
    p.m_notEmpty = 1;
    p.PrepareText();
    EXPECT_EQ(p.m_preparedWords.GetSize(), 0);
    EXPECT_TRUE(p.MatchText(item.Get(), TRUE));
    // Changed without preparing again: MatchText reads this flag at the time of the match.
    p.m_without = 1;
    EXPECT_FALSE(p.MatchText(item.Get(), TRUE));
    item->m_fields.url.Empty();
    EXPECT_TRUE(p.MatchText(item.Get(), TRUE)); // every tried field empty
    p.ReleasePrepared();
}

TEST(SearchMatching, ExifValues)
{
    auto item = MakeItem();
    const int makeField = MetaFieldId(kMetaMake);
    // The item has no path, so the values to be searched are the ones set here.
    item->SetMetadataValue(makeField, "Canon");
    item->SetMetadataRead();

    CSearchParams chosen;
    chosen.m_useText = 1;
    chosen.m_exifFields = 1;
    chosen.m_chosenExifFields.Add(static_cast<DWORD>(makeField));
    chosen.m_searchText = "canon";
    chosen.PrepareText();
    // With chosen fields the prepared pointer refers to the criteria's own list and owns nothing.
    // ReleasePrepared may therefore only reset the pointer; the checks below make sure that the
    // user's choice of one field survives it.
    EXPECT_EQ(chosen.m_pPreparedExif, &chosen.m_chosenExifFields);
    // EXIF values match with the album flag FALSE, unlike keywords.
    EXPECT_TRUE(chosen.MatchText(item.Get(), FALSE));
    chosen.m_searchText = "nikon";
    // The words come from the text as it was at PrepareText, so new search text needs a release
    // and a new preparation.
    chosen.ReleasePrepared();
    chosen.PrepareText();
    EXPECT_FALSE(chosen.MatchText(item.Get(), FALSE));
    chosen.ReleasePrepared();
    EXPECT_EQ(chosen.m_pPreparedExif, nullptr);
    EXPECT_EQ(chosen.m_chosenExifFields.GetSize(), 1);

    CSearchParams all;
    all.m_useText = 1;
    all.m_exifFields = 1;
    all.m_allExifFields = 1;
    all.m_searchText = "canon";
    all.PrepareText();
    ASSERT_NE(all.m_pPreparedExif, nullptr);
    // For all fields a separate list is prepared, so the user's own choice is not overwritten.
    EXPECT_NE(all.m_pPreparedExif, &all.m_chosenExifFields);
    EXPECT_TRUE(all.MatchText(item.Get(), FALSE));
    all.ReleasePrepared();
}

TEST(SearchMatching, Categories)
{
    auto item = MakeItem();
    item->m_fields.categoryIds.Add(1);
    item->m_fields.categoryIds.Add(3);
    // The item is in categories 1 and 3. For { 1, 2 } the "all" rule fails because 2 is missing,
    // while "any" is content with 1. "Without" rejects an item as soon as one chosen category is
    // present, even when "any" is off: { 2, 3 } fails because of 3, and { 2, 4 } passes.
    struct Case {
        std::vector<DWORD> chosen;
        BOOL any;
        BOOL without;
        BOOL expected;
    } cases[] = {
        { { 1, 3 }, FALSE, FALSE, TRUE },
        { { 1, 2 }, FALSE, FALSE, FALSE },
        { { 1, 2 }, TRUE, FALSE, TRUE },
        { { 2, 4 }, TRUE, FALSE, FALSE },
        { { 2, 4 }, FALSE, TRUE, TRUE },
        { { 2, 3 }, FALSE, TRUE, FALSE },
        { {}, FALSE, FALSE, FALSE }, // nothing chosen matches nothing
        { {}, FALSE, TRUE, FALSE },
    };
    for (const Case& c : cases) {
        CSearchParams p;
        p.m_useCategories = 1;
        p.m_anyCategory = c.any;
        p.m_withoutCategories = c.without;
        // The ids go straight into the prepared list, so this test needs no preparation step
        // before the match.
        for (DWORD id : c.chosen)
            p.m_preparedCategoryIds.Add(id);
        EXPECT_EQ(p.MatchCategories(item.Get()), c.expected);
    }
    // Criteria that do not use categories let every item through, whatever it belongs to.
    CSearchParams off;
    EXPECT_TRUE(off.MatchCategories(item.Get()));
}

TEST(SearchMatching, WildcardsTable)
{
    // The pattern must cover the whole name, ignoring case, so "photo" does not match "photo.jpg".
    // A trailing ".*" also accepts a name with no dot. "*" can span dots and can stand for
    // nothing, but "?" needs a character: "?bc?" fails on "abc" because nothing is left for the
    // last one. An empty pattern does not match "abc".
    struct Case {
        const char* name;
        const char* pattern;
        BOOL expected;
    } cases[] = {
        { "photo", "photo.*", TRUE },
        { "photo", "*.*", TRUE },
        { "Photo.JPG", "*.jpg", TRUE },
        { "a.b.c", "*.c", TRUE },
        { "abc", "?bc?", FALSE },
        { "abcd", "?bc?", TRUE },
        { "abcd", "%bc%", TRUE },
        { "abc", "a*", TRUE },
        { "abc", "*", TRUE },
        { "", "*", TRUE },
        { "abc", "", FALSE },
        { "abc", "abd", FALSE },
        { "photo.jpg", "photo", FALSE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.expected) << c.name << " ~ " << c.pattern;
}

TEST(SearchMatching, FileAndFolderNames)
{
    CSearchParams p;
    // Patterns are separated by ";" and one match is enough, in any letter case.
    p.m_namePatterns = "*.png;*.jpg";
    EXPECT_TRUE(p.MatchFileName("x.JPG"));
    EXPECT_FALSE(p.MatchFileName("x.gif"));
    EXPECT_TRUE(p.MatchPathNames("/a/trip/x.jpg"));
    // Folder patterns are held against the folder part, here "/a/trip", and the file name must
    // match as well. While the list was empty, the folder set no limit.
    p.m_folderPatterns = "*/other;*/TRIP";
    EXPECT_TRUE(p.MatchPathNames("/a/trip/x.jpg"));
    EXPECT_FALSE(p.MatchPathNames("/a/home/x.jpg"));
    // With the attributes off, neither list counts: this path fails both the folder and the name
    // patterns and still passes.
    p.m_useAttributes = 0;
    EXPECT_TRUE(p.MatchPathNames("/a/home/x.gif"));
}

// Single bounds are inclusive to the second. A "before" bound stored as midnight lets through only
// the first second of its day, and an "after" bound stored as 23:59:59 only the last, so in effect
// the chosen day itself is left out.
TEST(SearchMatching, DateBoundsAsTheDatePageStoresThem)
{
    CDateRange before;
    before.m_mode = kDateBefore;
    before.m_before = LocalTime(2024, 5, 10, 0, 0, 0);
    EXPECT_TRUE(before.Match(LocalTime(2024, 5, 10, 0, 0, 0)));
    EXPECT_FALSE(before.Match(LocalTime(2024, 5, 10, 0, 0, 1)));

    CDateRange after;
    after.m_mode = kDateAfter;
    after.m_after = LocalTime(2024, 5, 10, 23, 59, 59);
    EXPECT_FALSE(after.Match(LocalTime(2024, 5, 10, 23, 59, 58)));
    EXPECT_TRUE(after.Match(LocalTime(2024, 5, 10, 23, 59, 59)));
    EXPECT_TRUE(after.MatchFileTime(SearchMatchingFileTimeOf(LocalTime(2024, 6, 1, 12, 0, 0))));

    // In this mode the two fields swap roles: m_before is the start of the range and m_after its
    // end. Both ends belong to it, so 100 and 200 match and 201 does not.
    CDateRange between;
    between.m_mode = kDateBetween;
    between.m_before = 100;
    between.m_after = 200;
    EXPECT_TRUE(between.Match(100));
    EXPECT_TRUE(between.Match(200));
    EXPECT_FALSE(between.Match(201));

    // Combining the two flags is not the same as "between": m_before is the upper end again, and
    // the lower end is excluded. With 100 and 200, the time 200 matches and 100 does not.
    CDateRange both;
    both.m_mode = kDateBefore | kDateAfter;
    both.m_before = 200;
    both.m_after = 100;
    EXPECT_TRUE(both.Match(200));
    EXPECT_FALSE(both.Match(100));

    // Mode 0 sets no date limit, so even time 0 matches, whereas a mode with an unknown value
    // matches nothing.
    CDateRange none;
    none.m_mode = 0;
    EXPECT_TRUE(none.Match(0));
    CDateRange odd;
    odd.m_mode = 8;
    EXPECT_FALSE(odd.Match(0));
}

// The size reaches the criteria in three forms: a plain number, a find entry with its two halves,
// and a file time with a 64-bit size. The upper bound is inclusive for the plain number but
// exclusive for the find entry, so a change to one comparison must not be copied to the other.
TEST(SearchMatching, SizesOfAlbumItemsAndFolderEntries)
{
    CSearchParams p;
    p.m_sizeMode = kSizeLess | kSizeMore;
    p.m_sizeAtMost = 10 * 1024;
    p.m_sizeAtLeast = 2 * 1024;
    WIN32_FIND_DATA entry {};
    entry.nFileSizeLow = 10 * 1024;
    EXPECT_TRUE(p.MatchSize(10 * 1024)); // an album search finds exactly 10 KB
    EXPECT_FALSE(p.MatchFindDataSize(entry)); // a folder search does not

    p.m_sizeMode = kSizeLess;
    // The low half alone, 100, would pass the limit of 10,240 bytes. Only with the high half added
    // does the size become 4,294,967,396, which is 0x100000064, the value passed as one number
    // below.
    entry.nFileSizeLow = 100;
    entry.nFileSizeHigh = 1; // 4 GiB + 100 bytes is not "less than 10 KB"
    EXPECT_FALSE(p.MatchFindDataSize(entry));
    EXPECT_FALSE(p.MatchFindData(entry));
    EXPECT_FALSE(p.MatchFileTimeAndSize(entry.ftLastWriteTime, 0x100000064ULL));

    // As with dates, "between" swaps the roles: m_sizeAtMost holds the lower end, 10, and
    // m_sizeAtLeast the upper end, 20, both inclusive.
    p.m_sizeMode = kSizeBetween;
    p.m_sizeAtMost = 10;
    p.m_sizeAtLeast = 20;
    EXPECT_TRUE(p.MatchSize(10));
    EXPECT_TRUE(p.MatchSize(20));
    EXPECT_FALSE(p.MatchSize(21));
    p.m_sizeMode = kSizeMore;
    EXPECT_TRUE(p.MatchSize(20));
    EXPECT_FALSE(p.MatchSize(19));
    p.m_useAttributes = 0;
    EXPECT_TRUE(p.MatchFindData(entry));
}

TEST(SearchMatching, LooksLikeWithoutSampleOrSwitchedOff)
{
    CSearchParams p;
    EXPECT_TRUE(p.MatchSimilarImage("/x.jpg", nullptr)); // no sample
    EXPECT_FALSE(p.PrepareSimilarImage());
    // The flags are settled even when the preparation fails: both calls here return FALSE, yet the
    // flags go from 3 to 0 once m_moreCareful is set.
    EXPECT_EQ(p.m_comparisonFlags, 3u);
    p.m_sampleImage = "/no/such/file.jpg";
    p.m_moreCareful = 1;
    EXPECT_FALSE(p.PrepareSimilarImage());
    EXPECT_EQ(p.m_comparisonFlags, 0u);
    EXPECT_TRUE(p.MatchSimilarImage("/x.jpg", nullptr)); // use looks like is off
    // Once the switch is on, the missing sample no longer means that everything passes.
    p.m_useLooksLike = 1;
    EXPECT_FALSE(p.MatchSimilarImage("", nullptr));
}

namespace {

// A 96 x 64 picture of the colour function, saved as a BMP file or added as a TIFF page.
void SavePicture(
    const std::string& path, COLORREF (*color)(LONG x, LONG y), int format = KIT_FMT_BMP)
{
    KitBitmap bitmap {};
    // A failed ASSERT in a helper leaves only this function. The calling test carries on, and its
    // later checks then fail for lack of the picture.
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 96, 64, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // Three bytes for each of the 96 pixels, 288 in a row. The bitmap was created in BGR order, so
    // blue goes first.
    std::vector<BYTE> row(96 * 3);
    for (LONG y = 0; y < 64; ++y) {
        for (LONG x = 0; x < 96; ++x) {
            const COLORREF c = color(x, y);
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
        KitPutBitmapRow(&bitmap, row.data(), y, row.size());
    }
    // Appending is what builds a multi-page TIFF: a second call with the same path adds a page,
    // while a BMP is simply replaced.
    const DWORD mode = format == KIT_FMT_BMP ? KIT_SAVE_OVERWRITE : KIT_SAVE_APPEND;
    ASSERT_EQ(KitSaveFile(
                  path.c_str(), &bitmap, format, format == KIT_FMT_BMP ? 0 : 24, 0, mode, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// Red and green rise from left to right, from 0 at x = 0 to 255 at x = 95. Blue rises downwards to
// 63 * 3 = 189, which still fits a byte. The left and right halves differ clearly, so a mirrored
// copy is not the same picture.
COLORREF Ramp(LONG x, LONG y)
{
    const BYTE v = static_cast<BYTE>(x * 255 / 95);
    return RGB(v, v, static_cast<BYTE>(y * 3));
}

// Only x is reversed: column 0 takes the colour of column 95, and the rows stay where they are.
COLORREF MirroredRamp(LONG x, LONG y)
{
    return Ramp(95 - x, y);
}

// Squares of 16 pixels, 6 across and 4 down, starting dark at the top left: (0, 0) gives 10 and
// (16, 0) gives 250.
COLORREF Checks(LONG x, LONG y)
{
    return ((x / 16 + y / 16) % 2) ? RGB(250, 250, 250) : RGB(10, 10, 10);
}

} // namespace

TEST(SearchMatching, LooksLikeComparesWithTheSampleAndItsMirror)
{
    const std::string home = glimmora::test::TempHome();
    SavePicture(home + "/sample.bmp", &Ramp);
    SavePicture(home + "/same.bmp", &Ramp);
    SavePicture(home + "/mirror.bmp", &MirroredRamp);
    SavePicture(home + "/other.bmp", &Checks);

    CSearchParams p;
    p.m_useLooksLike = 1;
    p.m_sampleImage = (home + "/sample.bmp").c_str();
    p.m_similarity = 1;
    ASSERT_TRUE(p.PrepareSimilarImage());
    // The search for flipped pictures is on by default, so preparing the sample also makes a
    // signature of its mirror image. The mirror match below depends on it.
    ASSERT_NE(p.m_pMirroredSignature, nullptr);
    EXPECT_TRUE(p.MatchSimilarImage((home + "/same.bmp").c_str(), nullptr));
    EXPECT_FALSE(p.MatchSimilarImage((home + "/other.bmp").c_str(), nullptr));
    EXPECT_TRUE(p.MatchSimilarImage((home + "/mirror.bmp").c_str(), nullptr));
    // Switched off after the preparation and effective at once: the mirrored signature may still
    // exist, but the match no longer accepts it.
    p.m_findFlipped = 0;
    EXPECT_FALSE(p.MatchSimilarImage((home + "/mirror.bmp").c_str(), nullptr));
    // A file that cannot be opened is simply no match.
    EXPECT_FALSE(p.MatchSimilarImage((home + "/missing.bmp").c_str(), nullptr));
    p.ReleaseSimilarImage();
    EXPECT_EQ(p.m_pSampleSignature, nullptr);
}

// The sample page counts from 1, and every page of a multi-page file is compared, the last
// one included.
TEST(SearchMatching, LooksLikeTakesTheSamplePageAndComparesEveryPage)
{
    const std::string home = glimmora::test::TempHome();
    const std::string checksThenRamp = home + "/two.tif";
    // The order of these two calls fixes the page numbers: the checks become page 1 and the ramp
    // page 2.
    SavePicture(checksThenRamp, &Checks, KIT_FMT_TIF);
    SavePicture(checksThenRamp, &Ramp, KIT_FMT_TIF);
    SavePicture(home + "/ramp.bmp", &Ramp);
    SavePicture(home + "/checks.bmp", &Checks);

    CSearchParams p;
    p.m_useLooksLike = 1;
    p.m_findFlipped = 0;
    p.m_similarity = 1;
    p.m_sampleImage = checksThenRamp.c_str();
    // Page 2 is the ramp, so the ramp picture must match and the checks must not. If the page
    // number were ignored and page 1 used, both answers would be reversed.
    p.m_samplePage = 2;
    ASSERT_TRUE(p.PrepareSimilarImage());
    EXPECT_TRUE(p.MatchSimilarImage((home + "/ramp.bmp").c_str(), nullptr));
    EXPECT_FALSE(p.MatchSimilarImage((home + "/checks.bmp").c_str(), nullptr));

    // Now the sample is the single ramp picture and the two-page file is the candidate. Its first
    // page shows the checks, so a match is possible only if the comparison goes on to the last
    // page.
    p.m_sampleImage = (home + "/ramp.bmp").c_str();
    p.m_samplePage = 1;
    ASSERT_TRUE(p.PrepareSimilarImage());
    {
        // Every page through one descriptor: the file is opened once for all of them.
        glimmora::test::FileReadCounter counter(checksThenRamp);
        // The counter is created after the sample was prepared and lives only in this block, so it
        // covers this one match.
        EXPECT_TRUE(p.MatchSimilarImage(checksThenRamp.c_str(), nullptr));
        EXPECT_EQ(counter.Opens(), 1);
        EXPECT_EQ(counter.BytesReadAgain(), 0u);
    }
    p.ReleaseSimilarImage();
}
