// tests/album/keyword_item_index_test.cpp
//
// The keyword-to-items index: its answers over an item list, its stream form and the damage
// it refuses, and CAlbumStorage trusting a stored index only while it describes the file's
// records (written items, removed items, copies of the file, damaged or foreign streams,
// albums from before the index).
#include "album/album_storage.h"
#include "album/keyword_item_index.h"

#include "core/settings.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/old_keyword_items.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using glimmora::test::HomePath;

namespace {

KeywordItemsQuery Query(std::vector<const char*> words, BOOL whole = TRUE, BOOL all = FALSE)
{
    KeywordItemsQuery q;
    for (const char* w : words)
        q.words.Add(w);
    q.wholeWords = whole;
    q.allWords = all;
    return q;
}

CDWordArray Ids(std::vector<DWORD> ids)
{
    CDWordArray a;
    for (DWORD id : ids)
        a.Add(id);
    return a;
}

std::vector<BYTE> ReadFlags(CKeywordItemIndex& index, const CDWordArray& ids,
    const KeywordItemsQuery& q, BOOL* known = nullptr)
{
    std::vector<BYTE> read;
    const BOOL all = index.ItemsToRead(ids, q, read);
    if (known)
        *known = all;
    return read;
}

// Records 1..5 with their paths and keywords; 4 shares its path with 2.
void NoteSample(CKeywordItemIndex& index)
{
    index.NoteRecord(1, "/p/1.jpg", "Sea, sunset");
    index.NoteRecord(2, "/p/2.jpg", "mountain;snow");
    index.NoteRecord(3, "/p/3.jpg", "seaside\tholiday");
    index.NoteRecord(4, "/p/2.jpg", "city");
    index.NoteNoRecord(5);
}

} // namespace

TEST(KeywordItemIndex, NamesWhatCanMatchWhatItDoesNotKnowAndItemsOfTheSamePath)
{
    CKeywordItemIndex index;
    NoteSample(index);
    const CDWordArray ids = Ids({ 1, 2, 0, 3, 4, 5, 6 });
    struct Case {
        const char* what;
        KeywordItemsQuery query;
        std::vector<BYTE> read;
    };
    const Case cases[] = {
        // 6 is unknown: always read. 0 and the absent 5 never are.
        { "whole word, case folded", Query({ "SEA" }), { 1, 0, 0, 0, 0, 0, 1 } },
        { "part of a word", Query({ "SEA" }, FALSE), { 1, 0, 0, 1, 0, 0, 1 } },
        // A tab is no separator: "seaside\tholiday" is one word.
        { "tab keeps one word", Query({ "HOLIDAY" }), { 0, 0, 0, 0, 0, 0, 1 } },
        { "semicolon separates", Query({ "SNOW" }), { 0, 1, 0, 0, 1, 0, 1 } },
        { "any of two", Query({ "SUNSET", "CITY" }), { 1, 1, 0, 0, 1, 0, 1 } },
        { "all of two", Query({ "SEA", "SUNSET" }, TRUE, TRUE), { 1, 0, 0, 0, 0, 0, 1 } },
        { "all, one missing", Query({ "SEA", "CITY" }, TRUE, TRUE), { 0, 0, 0, 0, 0, 0, 1 } },
        { "nothing", Query({ "VOLCANO" }), { 0, 0, 0, 0, 0, 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BOOL known = TRUE;
        EXPECT_EQ(ReadFlags(index, ids, c.query, &known), c.read);
        EXPECT_FALSE(known);
    }
    BOOL known = FALSE;
    ReadFlags(index, Ids({ 3, 1, 5 }), Query({ "SEA" }), &known);
    EXPECT_TRUE(known);

    // A later note replaces an earlier one; a forgotten record is read again.
    index.NoteRecord(1, "/p/1.jpg", "forest");
    index.Forget(3);
    EXPECT_EQ(ReadFlags(index, Ids({ 1, 3 }), Query({ "FOREST" })), (std::vector<BYTE> { 1, 1 }));
    EXPECT_EQ(ReadFlags(index, Ids({ 1, 3 }), Query({ "SEA" })), (std::vector<BYTE> { 0, 1 }));
}

TEST(KeywordItemIndex, StreamRoundTripsAndDamagedBytesAreRefused)
{
    CKeywordItemIndex index;
    NoteSample(index);
    const std::vector<BYTE> bytes = index.Store(0x1122334455667788ULL);
    CKeywordItemIndex back;
    std::uint64_t stamp = 0;
    ASSERT_TRUE(CKeywordItemIndex::Load(bytes.data(), bytes.size(), stamp, back));
    EXPECT_EQ(stamp, 0x1122334455667788ULL);
    const CDWordArray ids = Ids({ 1, 2, 3, 4, 5 });
    for (const KeywordItemsQuery& q :
        { Query({ "SEA" }), Query({ "SEA" }, FALSE), Query({ "SNOW", "SUNSET" }, TRUE, TRUE) })
        EXPECT_EQ(ReadFlags(back, ids, q), ReadFlags(index, ids, q));
    EXPECT_EQ(back.Store(0x1122334455667788ULL), bytes);

    struct Damage {
        const char* what;
        std::vector<BYTE> bytes;
    };
    auto cut = [&](size_t keep) { return std::vector<BYTE>(bytes.begin(), bytes.begin() + keep); };
    auto flipped = [&](size_t at) {
        std::vector<BYTE> b = bytes;
        b[at] ^= 0x40;
        return b;
    };
    std::vector<BYTE> longer = bytes;
    longer.push_back(0);
    const Damage damages[] = {
        { "empty", {} },
        { "magic only", cut(4) },
        { "header only", cut(28) },
        { "last byte missing", cut(bytes.size() - 1) },
        { "a byte more", longer },
        { "wrong magic", flipped(0) },
        { "wrong version", flipped(4) },
        { "payload changed", flipped(bytes.size() - 3) },
        { "garbage", std::vector<BYTE>(bytes.size(), 0xA5) },
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        CKeywordItemIndex out;
        NoteSample(out);
        EXPECT_FALSE(CKeywordItemIndex::Load(d.bytes.data(), d.bytes.size(), stamp, out));
        BOOL known = TRUE;
        // Refused bytes leave nothing known: every item is read.
        EXPECT_EQ(
            ReadFlags(out, Ids({ 1, 2 }), Query({ "SEA" }), &known), (std::vector<BYTE> { 1, 1 }));
        EXPECT_FALSE(known);
    }
}

namespace {

// A generated album's records: ids 1..n with some gaps and some known to have no record,
// keywords drawn from a small vocabulary in mixed case and every separator, a few paths
// used by two records.
struct SampleRecord {
    DWORD id;
    bool present;
    std::string path;
    std::string keywords;
};

std::vector<SampleRecord> GeneratedRecords(DWORD n)
{
    static const char* const vocabulary[] = { "sea", "Sea", "SEASIDE", "beach", "sunset",
        "mountain", "snow", "city", "Harbour", "st.louis", "tab\tword", "n\xC3\xA4he", "x" };
    static const char* const separators[] = { " ", ",", ", ", ";", ".", "!", "?", ":" };
    std::vector<SampleRecord> records;
    unsigned x = 12345;
    auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16; };
    for (DWORD id = 1; id <= n; ++id) {
        if (id % 37 == 0)
            continue; // never noted: unknown
        SampleRecord r { id, id % 29 != 0, "/p/" + std::to_string(id % 41 == 0 ? id - 1 : id), "" };
        for (unsigned k = next() % 4; k > 0; --k) {
            if (!r.keywords.empty())
                r.keywords += separators[next() % std::size(separators)];
            r.keywords += vocabulary[next() % std::size(vocabulary)];
        }
        records.push_back(r);
    }
    return records;
}

void NoteRecords(CKeywordItemIndex& index, const std::vector<SampleRecord>& records)
{
    for (const SampleRecord& r : records) {
        if (r.present)
            index.NoteRecord(r.id, r.path.c_str(), r.keywords.c_str());
        else
            index.NoteNoRecord(r.id);
    }
}

std::vector<BYTE> OldStream(std::uint64_t stamp, const std::vector<SampleRecord>& records)
{
    std::vector<glimmora::test::OldKeywordRecord> old;
    for (const SampleRecord& r : records) {
        glimmora::test::OldKeywordRecord o;
        o.id = r.id;
        o.present = r.present;
        if (r.present) {
            o.pathHash = CKeywordItemIndex::HashPath(r.path.c_str());
            CKeywordItemIndex::SplitWords(r.keywords.c_str(), o.words);
        }
        old.push_back(o);
    }
    return glimmora::test::OldKeywordItemsStream(stamp, old);
}

// Reads from bytes, counting what was asked for; fails every read once broken is set.
struct CountingSource {
    const std::vector<BYTE>* bytes;
    size_t asked = 0;
    bool broken = false;
    KeywordItemsSource Source()
    {
        return [this](size_t offset, size_t size, BYTE* out) -> BOOL {
            if (broken || offset > bytes->size() || size > bytes->size() - offset)
                return FALSE;
            std::memcpy(out, bytes->data() + offset, size);
            asked += size;
            return TRUE;
        };
    }
};

const std::vector<KeywordItemsQuery>& QueryTable()
{
    static const std::vector<KeywordItemsQuery> queries = {
        Query({ "SEA" }),
        Query({ "SEA" }, FALSE),
        Query({ "BEACH", "CITY" }),
        Query({ "BEACH", "SUNSET" }, TRUE, TRUE),
        Query({ "EA", "UN" }, FALSE, TRUE),
        Query({ "EA", "ZZ" }, FALSE),
        Query({ "ST" }),
        Query({ "ST.LOUIS" }, FALSE),
        Query({ "TAB\tWORD" }),
        Query({ "N\xC3\xA4HE" }),
        Query({ "N\xC3\x84HE" }),
        Query({ "X" }),
        Query({ "VOLCANO" }),
        Query({ "VOLCANO", "SNOW" }, TRUE, TRUE),
        Query({ "SNOW", "SNOW" }, TRUE, TRUE),
        Query({ "HARBOUR" }, FALSE),
    };
    return queries;
}

// Every listed id, then unknown ones, 0 and an id listed twice.
CDWordArray ListOf(const std::vector<SampleRecord>& records)
{
    CDWordArray ids;
    for (const SampleRecord& r : records)
        ids.Add(r.id);
    for (DWORD id : { 0u, 37u, 5u, 100000u, 0xFFFFFFFFu })
        ids.Add(id);
    return ids;
}

} // namespace

TEST(KeywordItemIndex, OpenedIndexAndOldFormAnswerAsTheNotesDoAndReadOnlyWhatTheyNeed)
{
    const std::vector<SampleRecord> records = GeneratedRecords(3000);
    CKeywordItemIndex notes;
    NoteRecords(notes, records);
    const std::vector<BYTE> bytes = notes.Store(7);
    const std::vector<BYTE> old = OldStream(7, records);
    const CDWordArray ids = ListOf(records);

    for (const KeywordItemsQuery& q : QueryTable()) {
        SCOPED_TRACE(std::string(q.words[0]) + (q.wholeWords ? " whole" : " part")
            + (q.allWords ? " all" : " any"));
        BOOL expectedKnown = TRUE;
        const std::vector<BYTE> expected = ReadFlags(notes, ids, q, &expectedKnown);
        EXPECT_FALSE(expectedKnown);

        CountingSource counting { &bytes };
        CKeywordItemIndex opened;
        std::uint64_t stamp = 0;
        ASSERT_TRUE(CKeywordItemIndex::Open(counting.Source(), bytes.size(), stamp, opened));
        EXPECT_EQ(stamp, 7u);
        BOOL known = TRUE;
        EXPECT_EQ(ReadFlags(opened, ids, q, &known), expected);
        EXPECT_EQ(known, expectedKnown);
        EXPECT_FALSE(opened.Damaged());
        EXPECT_EQ(opened.BytesRead(), counting.asked);
        if (q.wholeWords)
            EXPECT_LT(counting.asked, bytes.size() / 3); // one word's records, not every record

        CKeywordItemIndex fromOld;
        ASSERT_TRUE(CKeywordItemIndex::Load(old.data(), old.size(), stamp, fromOld));
        EXPECT_TRUE(fromOld.OldForm());
        EXPECT_EQ(ReadFlags(fromOld, ids, q), expected);
    }

    // The old form is written as the index of today writes the same records.
    CKeywordItemIndex fromOld;
    std::uint64_t stamp = 0;
    ASSERT_TRUE(CKeywordItemIndex::Load(old.data(), old.size(), stamp, fromOld));
    EXPECT_EQ(fromOld.Store(7), bytes);

    // A note read the opened index whole first: it then answers as the notes with it do.
    CountingSource counting { &bytes };
    CKeywordItemIndex opened;
    ASSERT_TRUE(CKeywordItemIndex::Open(counting.Source(), bytes.size(), stamp, opened));
    EXPECT_TRUE(opened.Knows(1));
    EXPECT_FALSE(opened.Knows(37));
    for (CKeywordItemIndex* index : { &notes, &opened }) {
        index->NoteRecord(37, "/p/37", "volcano sea");
        index->NoteNoRecord(2);
        index->Forget(3);
    }
    EXPECT_EQ(counting.asked, bytes.size());
    for (const KeywordItemsQuery& q : QueryTable()) {
        BOOL known = FALSE, expectedKnown = TRUE;
        EXPECT_EQ(ReadFlags(opened, ids, q, &known), ReadFlags(notes, ids, q, &expectedKnown));
        EXPECT_EQ(known, expectedKnown);
    }
    EXPECT_EQ(opened.Store(9), notes.Store(9));
}

namespace {

// The stream after the writes changes asks for.
std::vector<BYTE> Applied(std::vector<BYTE> bytes, const KeywordItemsChanges& changes)
{
    EXPECT_EQ(bytes.size(), changes.expectedSize);
    std::copy(changes.header.begin(), changes.header.end(), bytes.begin());
    bytes.resize(changes.notesAt);
    bytes.insert(bytes.end(), changes.notes.begin(), changes.notes.end());
    return bytes;
}

// Changes of records of all kinds: a new record with a new word, records rewritten (one
// losing its words, one taking another's path), removed and forgotten ones.
void NoteChanges(CKeywordItemIndex& index, DWORD round)
{
    const std::string base = std::to_string(round);
    index.NoteRecord(5000 + round, ("/p/new" + base).c_str(), ("volcano sea w" + base).c_str());
    index.NoteRecord(10 + round, ("/p/ten" + base).c_str(), "");
    index.NoteRecord(20 + round, "/p/1", "Harbour, snow");
    index.NoteNoRecord(30 + round);
    index.Forget(40 + round);
}

} // namespace

// An index opened from the stream and then changed puts only what changed into it (its
// header, and notes of the changed records after the rest): round after round, the stream so
// changed, opened for a query or read whole, answers as an index that saw every note, and is
// written whole as that one writes itself. Notes grown past an eighth of the index are not
// stored: the index is then written whole again.
TEST(KeywordItemIndex, ChangesStoredIntoTheStreamAnswerAsTheWholeIndex)
{
    const std::vector<SampleRecord> records = GeneratedRecords(3000);
    CKeywordItemIndex all;
    NoteRecords(all, records);
    std::vector<BYTE> bytes = all.Store(7);
    CDWordArray ids = ListOf(records);
    for (DWORD extra : { 5001u, 5002u, 5003u })
        ids.Add(extra);
    std::uint64_t stamp = 0;
    for (DWORD round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        CKeywordItemIndex opened;
        ASSERT_TRUE(CKeywordItemIndex::Load(bytes.data(), bytes.size(), stamp, opened));
        NoteChanges(opened, round);
        NoteChanges(all, round);
        KeywordItemsChanges changes;
        ASSERT_TRUE(opened.StoreChanges(100 + round, changes));
        opened.KeepStored(TRUE);
        // What is written: the header, and the notes of this round and the ones before.
        EXPECT_EQ(changes.header.size(), 64u);
        EXPECT_LT(changes.notes.size(), 2048u);
        EXPECT_TRUE(std::equal(bytes.begin() + 64, bytes.begin() + changes.notesAt,
            Applied(bytes, changes).begin() + 64));
        bytes = Applied(bytes, changes);
        for (const KeywordItemsQuery& q : QueryTable()) {
            SCOPED_TRACE(std::string(q.words[0]) + (q.wholeWords ? " whole" : " part"));
            BOOL known = FALSE, expectedKnown = TRUE;
            const std::vector<BYTE> expected = ReadFlags(all, ids, q, &expectedKnown);
            CountingSource counting { &bytes };
            CKeywordItemIndex query;
            ASSERT_TRUE(CKeywordItemIndex::Open(counting.Source(), bytes.size(), stamp, query));
            EXPECT_EQ(stamp, 100u + round);
            EXPECT_EQ(ReadFlags(query, ids, q, &known), expected);
            EXPECT_EQ(known, expectedKnown);
            EXPECT_FALSE(query.Damaged());
            CKeywordItemIndex whole;
            ASSERT_TRUE(CKeywordItemIndex::Load(bytes.data(), bytes.size(), stamp, whole));
            EXPECT_EQ(ReadFlags(whole, ids, q), expected);
        }
        CKeywordItemIndex whole;
        ASSERT_TRUE(CKeywordItemIndex::Load(bytes.data(), bytes.size(), stamp, whole));
        EXPECT_EQ(whole.Store(9), all.Store(9));
    }

    // Damage in the notes or their trailer leaves the stream refused.
    for (size_t back : { size_t { 1 }, size_t { 12 }, size_t { 20 }, size_t { 30 } }) {
        SCOPED_TRACE(back);
        std::vector<BYTE> damaged = bytes;
        damaged[damaged.size() - back] ^= 0x21;
        CKeywordItemIndex out;
        EXPECT_FALSE(CKeywordItemIndex::Load(damaged.data(), damaged.size(), stamp, out));
    }

    // Notes of many records: the index is to be written whole.
    CKeywordItemIndex opened;
    ASSERT_TRUE(CKeywordItemIndex::Load(bytes.data(), bytes.size(), stamp, opened));
    for (DWORD id = 1; id < 1500; ++id)
        opened.NoteRecord(id, "/p/again", "again and again");
    KeywordItemsChanges changes;
    EXPECT_FALSE(opened.StoreChanges(11, changes));
    const std::vector<BYTE> stored = opened.Store(11);
    opened.KeepStored(TRUE);
    opened.NoteRecord(2, "/p/2", "once more");
    ASSERT_TRUE(opened.StoreChanges(12, changes)) << "built on the index written whole";
    EXPECT_EQ(changes.notesAt, stored.size());
}

// The opened index walks the item list beside its sorted tables: lists in any order, with
// gaps, unknown ids, repeats and 0 among them, get the answers the notes give.
TEST(KeywordItemIndex, OpenedIndexAnswersListsInAnyOrder)
{
    const std::vector<SampleRecord> records = GeneratedRecords(3000);
    CKeywordItemIndex notes;
    NoteRecords(notes, records);
    const std::vector<BYTE> bytes = notes.Store(7);
    std::vector<DWORD> rising;
    for (const SampleRecord& r : records)
        if (r.id % 3 != 0) // gaps of listed ids the index knows
            rising.push_back(r.id);
    for (DWORD id : { 37u, 74u, 5000u, 0xFFFFFFFFu }) // unknown, between and past the runs
        rising.insert(std::upper_bound(rising.begin(), rising.end(), id), id);
    unsigned x = 99;
    auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16; };
    struct Order {
        const char* name;
        std::function<std::vector<DWORD>()> make;
    };
    const Order orders[] = {
        { "falling", [&] { return std::vector<DWORD>(rising.rbegin(), rising.rend()); } },
        { "shuffled",
            [&] {
                std::vector<DWORD> v = rising;
                for (size_t i = v.size(); i > 1; --i)
                    std::swap(v[i - 1], v[next() % i]);
                return v;
            } },
        { "from both ends",
            [&] {
                std::vector<DWORD> v;
                for (size_t lo = 0, hi = rising.size(); lo < hi;) {
                    v.push_back(rising[lo++]);
                    if (lo < hi)
                        v.push_back(rising[--hi]);
                }
                return v;
            } },
        { "rising with steps back, repeats and 0",
            [&] {
                std::vector<DWORD> v;
                for (size_t i = 0; i < rising.size(); ++i) {
                    v.push_back(rising[i]);
                    if (i % 50 == 49)
                        v.insert(
                            v.end(), { rising[i], rising[i - 40], 0u, rising[i], rising[i / 2] });
                }
                return v;
            } },
    };
    for (const Order& order : orders) {
        const std::vector<DWORD> list = order.make();
        const CDWordArray ids = Ids(list);
        for (const KeywordItemsQuery& q : QueryTable()) {
            SCOPED_TRACE(std::string(order.name) + ": " + std::string(q.words[0])
                + (q.wholeWords ? " whole" : " part") + (q.allWords ? " all" : " any"));
            CountingSource counting { &bytes };
            CKeywordItemIndex opened;
            std::uint64_t stamp = 0;
            ASSERT_TRUE(CKeywordItemIndex::Open(counting.Source(), bytes.size(), stamp, opened));
            BOOL known = TRUE, expectedKnown = TRUE;
            EXPECT_EQ(ReadFlags(opened, ids, q, &known), ReadFlags(notes, ids, q, &expectedKnown));
            EXPECT_EQ(known, expectedKnown);
            EXPECT_FALSE(opened.Damaged());
        }
    }
}

TEST(KeywordItemIndex, DamageFoundAfterOpeningLeavesNothingKnown)
{
    const std::vector<SampleRecord> records = GeneratedRecords(400);
    CKeywordItemIndex notes;
    NoteRecords(notes, records);
    const std::vector<BYTE> bytes = notes.Store(7);
    const CDWordArray ids = ListOf(records);
    // The sections lie after the 64-byte header in the order words, postings, tail, paths;
    // their sizes are the header's DWORDs at 16, 20, 24 and 28.
    auto size = [&](int k) {
        const BYTE* at = bytes.data() + 16 + 4 * k;
        return static_cast<size_t>(
            at[0] | at[1] << 8 | at[2] << 16 | static_cast<DWORD>(at[3]) << 24);
    };
    const size_t postingsAt = 64 + size(0), pathsAt = postingsAt + size(1) + size(2);
    ASSERT_EQ(pathsAt + size(3), bytes.size());

    struct Case {
        const char* what;
        size_t flip; // a byte changed, or none
        bool breakReads; // every read after opening fails
        bool opens;
        bool queryFinds; // the query meets the damage (else reading whole does)
    };
    const Case cases[] = {
        { "header", 10, false, false, false },
        { "a word", 70, false, false, false },
        { "a posting list", postingsAt + 1, false, true, true },
        { "the last posting list", postingsAt + size(1) - 1, false, true, true },
        { "the tail", pathsAt - 1, false, false, false },
        { "a path", pathsAt + 2, false, true, false },
        { "reads fail", SIZE_MAX, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> damaged = bytes;
        if (c.flip != SIZE_MAX)
            damaged[c.flip] ^= 0x21;
        CountingSource counting { &damaged };
        CKeywordItemIndex index;
        std::uint64_t stamp = 0;
        ASSERT_EQ(
            CKeywordItemIndex::Open(counting.Source(), damaged.size(), stamp, index), c.opens);
        counting.broken = c.breakReads;
        // Parts of words that every word of the vocabulary holds: every list is read.
        BOOL known = TRUE;
        const std::vector<BYTE> read
            = ReadFlags(index, ids, Query({ "A", "E", "I", "O", "U", "T", "X" }, FALSE), &known);
        if (!c.opens || c.queryFinds) {
            std::vector<BYTE> every;
            for (DWORD id : ids)
                every.push_back(id != 0 ? 1 : 0);
            EXPECT_EQ(read, every) << "every listed item is read";
            EXPECT_FALSE(known);
            EXPECT_EQ(index.Damaged(), c.opens);
            continue;
        }
        EXPECT_FALSE(index.Damaged());
        EXPECT_FALSE(index.ReadWhole());
        EXPECT_TRUE(index.Damaged());
        EXPECT_FALSE(index.Knows(1));
        EXPECT_FALSE(CKeywordItemIndex::Load(damaged.data(), damaged.size(), stamp, index));
    }
}

namespace {

class KeywordItemsStorageTest : public ::testing::Test {
protected:
    void SetUp() override { path = HomePath("words.kda"); }

    CAlbumStorage* Open(BOOL readOnly = FALSE)
    {
        auto* storage = new CAlbumStorage;
        EXPECT_TRUE(storage->Open(path.c_str(), TRUE, FALSE, readOnly));
        return storage;
    }
    static void Close(CAlbumStorage* storage)
    {
        CString ignored;
        storage->Release(ignored);
    }
    // An album of items with these keywords, ids 2, 3, ... in the list's order.
    void Make(const std::vector<const char*>& keywords)
    {
        ASSERT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
        CAlbumStorage* album = Open();
        CDWordArray ids;
        for (size_t i = 0; i < keywords.size(); ++i) {
            auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
            item->m_path.Format("/p/%d.jpg", static_cast<int>(i));
            item->m_fields.keywords = keywords[i];
            ASSERT_TRUE(album->StoreItem(item.Get()));
            ids.Add(item->m_id);
        }
        ASSERT_TRUE(album->SaveItemIds(ids));
        Close(album);
    }
    // What the album's index answers for one whole word over its item list.
    std::vector<BYTE> Flags(const char* word, BOOL* known, BOOL readOnly = TRUE)
    {
        CAlbumStorage* album = Open(readOnly);
        CDWordArray ids;
        album->LoadItemIds(ids);
        std::vector<BYTE> read;
        *known = album->KeywordItemsToRead(ids, Query({ word }), read);
        Close(album);
        return read;
    }
    // Runs change on the album file's root as the raw compound file.
    void Tamper(const std::function<void(IStorage*)>& change)
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        ASSERT_NE(file.Get(), nullptr);
        change(file.Get());
        ASSERT_TRUE(CommitStorage(file.Get()));
    }
    static std::vector<BYTE> ReadStream(IStorage* root, const char* name)
    {
        auto stream = ComPtr<IStream>::Adopt(OpenStorageStream(root, name));
        std::vector<BYTE> bytes(stream ? GetStreamLength(stream.Get()) : 0);
        if (stream && !bytes.empty())
            ReadStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
        return bytes;
    }
    static void PutStream(IStorage* root, const char* name, const std::vector<BYTE>& bytes)
    {
        auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(root, name));
        ASSERT_NE(stream.Get(), nullptr);
        if (!bytes.empty())
            WriteStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
    }

    std::string path;
};

} // namespace

TEST_F(KeywordItemsStorageTest, StoredIndexIsTrustedOnlyUnderItsStampAndWhole)
{
    struct Case {
        const char* what;
        std::function<void(IStorage*)> change;
    };
    const Case cases[] = {
        { "from before the index",
            [](IStorage* root) {
                DeleteStorageElement(root, "KeywordItems");
                DeleteStorageElement(root, "ItemsStamp");
            } },
        { "cut short",
            [](IStorage* root) {
                std::vector<BYTE> b = ReadStream(root, "KeywordItems");
                b.resize(b.size() / 2);
                PutStream(root, "KeywordItems", b);
            } },
        { "garbage",
            [](IStorage* root) { PutStream(root, "KeywordItems", std::vector<BYTE>(200, 0x5A)); } },
        { "another stamp in the album",
            [](IStorage* root) {
                std::vector<BYTE> b = ReadStream(root, "ItemsStamp");
                b[0] ^= 1;
                PutStream(root, "ItemsStamp", b);
            } },
        { "an intact index of another stamp",
            [](IStorage* root) {
                CKeywordItemIndex other;
                other.NoteRecord(2, "/p/0.jpg", "beach");
                PutStream(root, "KeywordItems", other.Store(42));
            } },
        { "stamp missing", [](IStorage* root) { DeleteStorageElement(root, "ItemsStamp"); } },
        // Found only when a query reads the list ("BEACH" is the first word, its list the
        // first after the words) or when a writer reads the index whole.
        { "a posting list damaged",
            [](IStorage* root) {
                std::vector<BYTE> b = ReadStream(root, "KeywordItems");
                ASSERT_GT(b.size(), 64u);
                b[64 + byte_order::LoadLE32(b.data() + 16) + 1] ^= 0x10;
                PutStream(root, "KeywordItems", b);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        Make({ "beach", "city", "beach sunset" });
        BOOL known = FALSE;
        ASSERT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 1, 0, 1 }));
        ASSERT_TRUE(known);

        Tamper(c.change);
        // Not trusted: every item is read.
        EXPECT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 1, 1, 1 }));
        EXPECT_FALSE(known);

        // A read-only reading learns but writes nothing; a writable one that reads every
        // record writes the index again.
        CAlbumStorage* album = Open();
        CDWordArray ids;
        album->LoadItemIds(ids);
        for (DWORD id : ids)
            auto loaded = ComPtr<CImageItem>::Adopt(album->LoadItem(id, nullptr));
        std::vector<BYTE> read;
        EXPECT_TRUE(album->KeywordItemsToRead(ids, Query({ "SUNSET" }), read));
        EXPECT_EQ(read, (std::vector<BYTE> { 0, 0, 1 }));
        Close(album);
        EXPECT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 1, 0, 1 }));
        EXPECT_TRUE(known);
    }
}

TEST_F(KeywordItemsStorageTest, OldFormIndexIsTrustedAndAWritableBorrowingWritesItAnew)
{
    const std::vector<const char*> keywords = { "beach", "city", "Beach, sunset" };
    Make(keywords);
    CAlbumStorage* album = Open(TRUE);
    CDWordArray ids;
    album->LoadItemIds(ids);
    Close(album);
    Tamper([&](IStorage* root) {
        // The same records as the old form held them, under the album's stamp.
        const std::vector<BYTE> stamp = ReadStream(root, "ItemsStamp");
        ASSERT_EQ(stamp.size(), 8u);
        std::vector<glimmora::test::OldKeywordRecord> records;
        for (size_t i = 0; i < keywords.size(); ++i) {
            glimmora::test::OldKeywordRecord r;
            r.id = ids[static_cast<INT_PTR>(i)];
            CString itemPath;
            itemPath.Format("/p/%d.jpg", static_cast<int>(i));
            r.pathHash = CKeywordItemIndex::HashPath(itemPath);
            CKeywordItemIndex::SplitWords(keywords[i], r.words);
            records.push_back(r);
        }
        PutStream(root, "KeywordItems",
            glimmora::test::OldKeywordItemsStream(byte_order::LoadLE64(stamp.data()), records));
    });
    auto version = [&] {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        const std::vector<BYTE> b
            = file ? ReadStream(file.Get(), "KeywordItems") : std::vector<BYTE>();
        return b.size() > 8 ? byte_order::LoadLE32(b.data() + 4) : 0u;
    };
    ASSERT_EQ(version(), 1u);

    // Read-only: trusted as it stands, and left as it stands.
    BOOL known = FALSE;
    EXPECT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 1, 0, 1 }));
    EXPECT_TRUE(known);
    album = Open(TRUE);
    EXPECT_TRUE(album->HasStoredKeywordItems());
    EXPECT_TRUE(album->StoredKeywordItemsOld());
    Close(album);
    EXPECT_EQ(version(), 1u);

    // A writable opening that learns every record (the search's borrowing after it, through
    // RefreshKeywordItems) writes it in the current form.
    album = Open();
    EXPECT_TRUE(album->LearnAllKeywordItems());
    Close(album);
    EXPECT_EQ(version(), 2u);
    album = Open(TRUE);
    EXPECT_TRUE(album->HasStoredKeywordItems());
    EXPECT_FALSE(album->StoredKeywordItemsOld());
    Close(album);
    EXPECT_EQ(Flags("SUNSET", &known), (std::vector<BYTE> { 0, 0, 1 }));
    EXPECT_TRUE(known);
    EXPECT_EQ(Flags("CITY", &known), (std::vector<BYTE> { 0, 1, 0 }));
    EXPECT_TRUE(known);

    // Read-only, a query reads the index only as far as its word: not the other words' lists
    // nor the paths.
    size_t whole = 0;
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        ASSERT_NE(file.Get(), nullptr);
        whole = ReadStream(file.Get(), "KeywordItems").size();
    }
    album = Open(TRUE);
    std::vector<BYTE> read;
    EXPECT_TRUE(album->KeywordItemsToRead(ids, Query({ "CITY" }), read));
    EXPECT_GT(album->KeywordItemsBytesRead(), 64u);
    EXPECT_LT(album->KeywordItemsBytesRead(), whole);
    Close(album);
}

TEST_F(KeywordItemsStorageTest, ChangedRemovedAndAddedItemsKeepTheIndexTrue)
{
    Make({ "beach", "city", "forest" });
    CAlbumStorage* album = Open();
    CDWordArray ids;
    album->LoadItemIds(ids);
    auto changed = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[1], nullptr));
    changed->m_fields.keywords = "beach, harbour";
    ASSERT_TRUE(album->WriteItem(changed.Get(), TRUE));
    ASSERT_TRUE(album->DeleteItem(ids[0]));
    auto added = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    added->m_path = "/p/new.jpg";
    added->m_fields.keywords = "Beach";
    ASSERT_TRUE(album->StoreItem(added.Get()));
    CDWordArray now;
    now.Add(ids[0]); // a list that still names a removed item
    now.Add(ids[1]);
    now.Add(ids[2]);
    now.Add(added->m_id);
    ASSERT_TRUE(album->SaveItemIds(now));
    // While open, the index follows every write.
    std::vector<BYTE> read;
    EXPECT_TRUE(album->KeywordItemsToRead(now, Query({ "BEACH" }), read));
    EXPECT_EQ(read, (std::vector<BYTE> { 0, 1, 0, 1 }));
    Close(album);

    BOOL known = FALSE;
    EXPECT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 0, 1, 0, 1 }));
    EXPECT_TRUE(known);
    EXPECT_EQ(Flags("FOREST", &known), (std::vector<BYTE> { 0, 0, 1, 0 }));
    EXPECT_TRUE(known);
}

TEST_F(KeywordItemsStorageTest, CopyOfTheFileTakenAfterAChangeDoesNotTrustTheOldIndex)
{
    // A backup copies the album file while it is open: what was committed since the index
    // was written must not meet an index that still claims to describe it.
    WriteSettingDword("General", "Transacted", 1);
    Make({ "beach", "city" });
    CAlbumStorage* album = Open();
    CDWordArray ids;
    album->LoadItemIds(ids);
    auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[1], nullptr));
    item->m_fields.keywords = "beach";
    ASSERT_TRUE(album->WriteItem(item.Get(), TRUE));
    const std::string copy = HomePath("copy.kda");
    std::filesystem::copy_file(path, copy);
    Close(album);
    WriteSettingDword("General", "Transacted", 0);

    const std::string original = path;
    path = copy;
    BOOL known = TRUE;
    EXPECT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 1, 1 }));
    EXPECT_FALSE(known);
    path = original;
    EXPECT_EQ(Flags("BEACH", &known), (std::vector<BYTE> { 1, 1 }));
    EXPECT_TRUE(known);
}

namespace {

glimmora::os::OsCallTable g_keywordWritesReal;
uint64_t g_keywordWritesBytes = 0;
ssize_t CountingKeywordPWrite(int fd, const void* buf, size_t n, off_t at)
{
    const ssize_t done = g_keywordWritesReal.pwrite(fd, buf, n, at);
    if (done > 0)
        g_keywordWritesBytes += static_cast<uint64_t>(done);
    return done;
}

} // namespace

// A direct-mode album whose close follows a change of one record's keywords writes what
// changed of its index, not the index: the words of thousands of items, one of them given a
// word of its own, cost the close a few sectors, and the index read back from the file, for
// a query or whole, answers as before with the change.
TEST_F(KeywordItemsStorageTest, TheCloseWritesWhatChangedOfTheIndex)
{
    WriteSettingDword("General", "Transacted", 0);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i)
        words.push_back("beach w" + std::to_string(i % 400) + (i % 7 ? "" : " forest"));
    std::vector<const char*> keywords;
    for (const std::string& w : words)
        keywords.push_back(w.c_str());
    Make(keywords);
    size_t indexSize = 0;
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        indexSize = ReadStream(file.Get(), "KeywordItems").size();
    }
    ASSERT_GT(indexSize, 16u * 1024);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CAlbumStorage* album = Open();
        CDWordArray ids;
        album->LoadItemIds(ids);
        auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[10 + round], nullptr));
        item->m_fields.keywords = round ? "volcano" : "beach, harbour";
        ASSERT_TRUE(album->WriteItem(item.Get(), TRUE));
        auto& calls = glimmora::os::Calls();
        g_keywordWritesReal = calls;
        g_keywordWritesBytes = 0;
        calls.pwrite = CountingKeywordPWrite;
        Close(album);
        calls = g_keywordWritesReal;
        EXPECT_LT(g_keywordWritesBytes, indexSize / 2);
        EXPECT_LT(g_keywordWritesBytes, 16u * 1024);
    }
    for (const BOOL readOnly : { TRUE, FALSE }) {
        BOOL known = FALSE;
        std::vector<BYTE> expected(words.size(), 0);
        expected[10] = 1;
        EXPECT_EQ(Flags("HARBOUR", &known, readOnly), expected);
        EXPECT_TRUE(known);
        expected[10] = 0;
        expected[11] = 1;
        EXPECT_EQ(Flags("VOLCANO", &known, readOnly), expected);
        for (size_t i = 0; i < words.size(); ++i)
            expected[i] = i % 7 == 0 && i != 10 && i != 11 ? 1 : 0;
        EXPECT_EQ(Flags("FOREST", &known, readOnly), expected);
        EXPECT_TRUE(known);
    }
}
