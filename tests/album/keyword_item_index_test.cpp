// tests/album/keyword_item_index_test.cpp
//
// The keyword-to-items index: its answers over an item list, its stream form and the damage
// it refuses, and CAlbumStorage trusting a stored index only while it describes the file's
// records (written items, removed items, copies of the file, damaged or foreign streams,
// albums from before the index).
#include "album/album_storage.h"
#include "album/keyword_item_index.h"

#include "core/settings.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
