// tests/album/album_document_test.cpp
//
// The album document over a real album file borrowed from the master window: order positions
// of added files, categories made from folder names, paths that follow an album opened
// read-only from another root, folder scans (names that are not UTF-8 included), albums that
// cannot be opened, records whose ids collide, linking records into an album file, removing
// and checking items, the hints the views receive, and the maintenance engines run through the
// document: keyword index, synchronisation, import, backup and restore, path repair, and an
// album of a hundred thousand items that loads whole.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/document_helpers.h"

#include "album/internal/archive_helpers.h"
#include "album/keyword_item_index.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/album/master_here.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

using glimmora::test::CHintRecorder;
using glimmora::test::HomePath;
using glimmora::test::kGuardMs;
using glimmora::test::MasterHere;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// JPEG and PNG files are images; everything else is not (the image-file layer is above).
BOOL KnownImageTypes(LPCTSTR extension, CString& name)
{
    const CString ext = extension;
    if (ext.CompareNoCase("jpg") != 0 && ext.CompareNoCase("png") != 0)
        return FALSE;
    name = ext;
    return TRUE;
}

class AlbumDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetImageTypeNameResolver(&KnownImageTypes);
        albumPath = HomePath("album.kda");
        ASSERT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
    }
    void TearDown() override { SetImageTypeNameResolver(nullptr); }

    // A loaded album document (not yet closed).
    CAlbumDoc* Open(BOOL readOnly = FALSE, const std::string& path = std::string())
    {
        CAlbumDoc* doc = NewAlbumDoc();
        doc->SetPathName((path.empty() ? albumPath : path).c_str(), FALSE);
        doc->SetOpenReadOnly(readOnly);
        if (doc->LoadContents())
            doc->Rescan(0, TRUE);
        return doc;
    }
    // A new empty album in the mode given, loaded.
    CAlbumDoc* OpenNew(DWORD transacted)
    {
        WriteSettingDword("General", "Transacted", transacted);
        std::filesystem::remove(albumPath);
        EXPECT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
        return Open();
    }
    // Takes the test's reference to the document.
    static void Close(CAlbumDoc* doc)
    {
        doc->CloseContents();
        ComPtr<CAlbumDoc>::Adopt(doc).Reset();
    }
    static CStringArray Paths(std::initializer_list<std::string> list)
    {
        CStringArray out;
        for (const auto& p : list)
            out.Add(p.c_str());
        return out;
    }
    static ComPtr<CImageItem> Find(CAlbumDoc* doc, const std::string& path)
    {
        return ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem(path.c_str())));
    }
    // Item paths in the album's stored directory order.
    // Runs read over the album at path, opened shared as the program opens it to read.
    static void ReadStored(const std::string& path, const std::function<void(CAlbumStorage*)>& read)
    {
        CAlbumStorage* storage = OpenSharedStorage(path.c_str(), TRUE, FALSE, nullptr, TRUE);
        EXPECT_NE(storage, nullptr);
        if (!storage)
            return;
        read(storage);
        ReleaseSharedStorage(storage, nullptr);
    }

    std::vector<std::string> StoredOrder()
    {
        std::vector<std::string> out;
        ReadStored(albumPath, [&](CAlbumStorage* storage) {
            CDWordArray ids;
            storage->LoadItemIds(ids);
            for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
                CString path;
                GetItemPathById(path, storage, ids[i]);
                if (!path.IsEmpty())
                    out.emplace_back(path);
            }
        });
        return out;
    }

    // The keyword list stored in the album at path.
    static std::set<std::string> StoredKeywords(const std::string& path)
    {
        std::set<std::string> words;
        ReadStored(path, [&](CAlbumStorage* storage) {
            CMapStringToPtr stored;
            EXPECT_TRUE(storage->LoadKeywords(stored));
            for (const auto* entry = stored.PGetFirstAssoc(); entry;
                 entry = stored.PGetNextAssoc(entry))
                words.emplace(entry->key);
        });
        return words;
    }
    // The bytes of a stream at the top of the album file at path.
    static std::vector<BYTE> StreamBytes(const std::string& path, const char* name)
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
        auto stream
            = ComPtr<IStream>::Adopt(OpenStorageStreamEx(file.Get(), name, STG_MODE_READONLY));
        std::vector<BYTE> bytes(stream ? GetStreamLength(stream.Get()) : 0);
        if (!bytes.empty())
            ReadStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
        return bytes;
    }

    MasterHere here;
    std::string albumPath;
};

} // namespace

TEST_F(AlbumDocTest, AddedFilesFollowTheHighestPositionAndAPathIsAddedOnce)
{
    CAlbumDoc* doc = Open();
    ASSERT_NE(doc->GetStorage(), nullptr);
    ASSERT_TRUE(doc->AddFiles(
        Paths({ "/p/0.jpg", "/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg" }), nullptr));
    Close(doc);

    doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 5);
    EXPECT_TRUE(doc->AddFiles(Paths({ "/p/new-a.jpg", "/p/2.jpg", "/p/new-b.jpg" }), nullptr));
    EXPECT_FALSE(doc->AddFiles(Paths({ "/p/4.jpg" }), nullptr)); // already there: nothing
    EXPECT_EQ(Find(doc, "/p/new-a.jpg")->m_orderPosition, 5u);
    EXPECT_EQ(Find(doc, "/p/new-b.jpg")->m_orderPosition, 6u);
    Close(doc);

    const std::vector<std::string> expected = { "/p/0.jpg", "/p/1.jpg", "/p/2.jpg", "/p/3.jpg",
        "/p/4.jpg", "/p/new-a.jpg", "/p/new-b.jpg" };
    EXPECT_EQ(StoredOrder(), expected);
}

TEST_F(AlbumDocTest, CategoriesFromFolderNames)
{
    CAlbumDoc* doc = Open();
    CHintRecorder view;
    doc->AddView(&view);
    doc->GetSettings().categoriesFromFolders = 1;
    const std::string a = HomePath("Photos/Trip/a.jpg");
    const std::string b = HomePath("Photos/Trip/b.jpg");
    ASSERT_TRUE(doc->AddFiles(Paths({ a }), nullptr));
    EXPECT_TRUE(view.Saw(kHintCategoriesChanged));

    // One category per folder level below the root, each the running join of the names.
    CString rest;
    GetPathWithoutRoot(GetFileFolder(a.c_str()), rest);
    std::vector<std::string> expected;
    std::string running;
    for (int start = 0; start <= rest.GetLength();) {
        int end = rest.Find('/', start);
        if (end < 0)
            end = rest.GetLength();
        const CString field = rest.Mid(start, end - start);
        start = end + 1;
        if (!field.IsEmpty())
            expected.push_back(running += "_" + std::string(field));
    }
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(
        expected[expected.size() - 2].substr(expected[expected.size() - 2].size() - 7), "_Photos");
    EXPECT_EQ(expected.back().substr(expected.back().size() - 12), "_Photos_Trip");

    CStringArray& names = doc->GetCategoryNames();
    ASSERT_EQ(names.GetSize(), static_cast<INT_PTR>(expected.size()));
    std::set<DWORD> ids;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(names[static_cast<INT_PTR>(i)], expected[i].c_str());
        void* id = nullptr;
        ASSERT_TRUE(doc->GetCategoryMap().Lookup(expected[i].c_str(), id));
        ids.insert(static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(id)));
    }
    EXPECT_EQ(ids.size(), expected.size()); // distinct ids
    auto itemA = Find(doc, a);
    EXPECT_EQ(std::set<DWORD>(itemA->m_fields.categoryIds.GetData(),
                  itemA->m_fields.categoryIds.GetData() + itemA->m_fields.categoryIds.GetSize()),
        ids);

    // A second file of the same folder reuses them.
    ASSERT_TRUE(doc->AddFiles(Paths({ b }), nullptr));
    EXPECT_EQ(names.GetSize(), static_cast<INT_PTR>(expected.size()));
    EXPECT_EQ(Find(doc, b)->m_fields.categoryIds.GetSize(), static_cast<INT_PTR>(ids.size()));
    doc->RemoveView(&view);
    Close(doc);

    // The categories were stored with the album.
    CString name;
    CStringArray stored;
    ASSERT_TRUE(ReadAlbumNameList(albumPath.c_str(), 1, name, stored));
    EXPECT_EQ(stored.GetSize(), static_cast<INT_PTR>(expected.size()));
}

TEST_F(AlbumDocTest, ItemPathsFollowAReadOnlyAlbumToAnotherRoot)
{
    CAlbumDoc* doc = Open();
    doc->GetSettings().itemRoot = "/media/olddisc";
    ASSERT_TRUE(
        doc->AddFiles(Paths({ "/media/olddisc/photos/a.jpg", "/elsewhere/b.jpg" }), nullptr));
    Close(doc);

    const CString currentRoot = GetPathRoot(albumPath.c_str());
    const CString moved = CombinePath(currentRoot, "photos/a.jpg");

    // Opened read-only (a disc): stored paths under the item root move to the album's root.
    doc = Open(TRUE);
    ASSERT_TRUE(doc->IsStorageReadOnly());
    EXPECT_STREQ(doc->GetCurrentRoot(), currentRoot);
    CString resolved;
    doc->ResolveItemPath(resolved, "/media/olddisc/photos/a.jpg");
    EXPECT_STREQ(resolved, moved);
    doc->ResolveItemPath(resolved, "/media/olddisc2/x.jpg"); // another root that only starts alike
    EXPECT_STREQ(resolved, "/media/olddisc2/x.jpg");
    doc->ResolveItemPath(resolved, "/elsewhere/b.jpg");
    EXPECT_STREQ(resolved, "/elsewhere/b.jpg");
    auto found = Find(doc, std::string(moved));
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->m_path, "/media/olddisc/photos/a.jpg");
    // A read-only album takes no edits that it could not keep.
    EXPECT_FALSE(doc->AddFiles(Paths({ "/x/c.jpg" }), nullptr));
    EXPECT_FALSE(doc->AddFileItem("/x/c.jpg", nullptr, nullptr, nullptr, FALSE));
    Close(doc);
    EXPECT_EQ(StoredOrder().size(), 2u);

    // The same album opened writable uses the stored paths as they are.
    doc = Open(FALSE);
    doc->ResolveItemPath(resolved, "/media/olddisc/photos/a.jpg");
    EXPECT_STREQ(resolved, "/media/olddisc/photos/a.jpg");
    Close(doc);
}

TEST_F(AlbumDocTest, FolderScanTakesKnownTypesAndKeepsNamesThatAreNotUtf8)
{
    const std::string folder = HomePath("scan");
    const std::string oddName = "caf\xE9-\xFF.jpg"; // Latin-1 bytes: not UTF-8
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    WriteFileBytes(folder + "/one.jpg", "1");
    WriteFileBytes(folder + "/notes.txt", "not an image");
    WriteFileBytes(folder + "/" + oddName, "odd");
    WriteFileBytes(folder + "/sub/two.png", "2");

    CAlbumDoc* doc = Open();
    CHintRecorder view;
    doc->AddView(&view);
    ASSERT_TRUE(doc->ScanFolderWithProgress(nullptr, folder.c_str(), TRUE, "*", nullptr));
    EXPECT_TRUE(view.Saw(kHintBeginUpdate));
    EXPECT_TRUE(view.Saw(kHintDisplayChanged));
    EXPECT_EQ(doc->GetItemCount(), 3);
    doc->RemoveView(&view);
    Close(doc);

    doc = Open();
    auto odd = Find(doc, folder + "/" + oddName);
    ASSERT_TRUE(odd);
    EXPECT_EQ(std::string(odd->m_path), folder + "/" + oddName); // byte for byte
    EXPECT_EQ(odd->m_fileSize, 3u);
    EXPECT_TRUE(Find(doc, folder + "/sub/two.png"));
    EXPECT_FALSE(Find(doc, folder + "/notes.txt"));
    // Without recursion a second scan adds nothing new.
    EXPECT_FALSE(doc->ScanFolder(folder.c_str(), FALSE, "*", nullptr));
    Close(doc);
    // The folder's files by name, then its subfolder's.
    EXPECT_EQ(StoredOrder(),
        (std::vector<std::string> {
            folder + "/" + oddName, folder + "/one.jpg", folder + "/sub/two.png" }));
}

TEST_F(AlbumDocTest, AnAlbumThatCannotBeOpenedIsReportedAndLeftAsItWas)
{
    namespace automation = glimmora::automation;
    const std::string bad = HomePath("damaged-\xC3\x28.kda"); // the name is not UTF-8 either
    WriteFileBytes(bad, "this is not a compound file");
    automation::ClearShownMessageBoxes();
    CAlbumDoc* doc = Open(FALSE, bad);
    EXPECT_EQ(doc->GetStorage(), nullptr);
    EXPECT_TRUE(doc->IsStorageReadOnly()); // nothing can be edited
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Cannot open the album"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("damaged-\xEF\xBF\xBD("), std::string::npos); // shown readable
    EXPECT_FALSE(doc->AddFiles(Paths({ "/x/a.jpg" }), nullptr));
    Close(doc);
    EXPECT_EQ(ReadFileBytes(bad), "this is not a compound file");
}

namespace {

uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The album file with the record of id `lost` in use but linked to by nothing, as a
// directory written over in part leaves one (the sector with the link to it not written
// yet): the link to it is cut. For files of up to 109 FAT sectors.
std::string WithUnlinkedRecord(std::string file, DWORD lost)
{
    auto sectorAt = [](uint32_t s) { return (size_t { s } + 1) * 512; };
    auto next = [&](uint32_t s) {
        return Get32(file, sectorAt(Get32(file, 76 + 4 * (s / 128))) + 4 * (s % 128));
    };
    const std::string text = std::to_string(lost);
    const std::u16string name(text.begin(), text.end());
    std::vector<size_t> entries; // offsets, by directory id
    for (uint32_t s = Get32(file, 48); s < 0xFFFFFFFAu && entries.size() < 100000; s = next(s))
        for (size_t k = 0; k < 4; ++k)
            entries.push_back(sectorAt(s) + 128 * k);
    uint32_t id = 0;
    while (id < entries.size()
        && std::memcmp(file.data() + entries[id], name.data(), 2 * name.size() + 2) != 0)
        ++id;
    EXPECT_LT(id, entries.size()) << "no record " << lost;
    for (size_t at : entries)
        for (size_t link : { 68, 72, 76 })
            if (file[at + 66] != 0 && Get32(file, at + link) == id)
                std::memset(file.data() + at + link, 0xFF, 4);
    return file;
}

} // namespace

// An album whose directory holds a record nothing links to (its last change half written,
// the journal that would have undone it lost) is refused as damaged, the person told so,
// and the file left as it was: read, it would show a list and a counter that no longer hold
// together, and the next item would take an id in use.
TEST_F(AlbumDocTest, AnAlbumWithARecordNothingLinksToIsRefusedAsDamaged)
{
    namespace automation = glimmora::automation;
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" }), nullptr));
    const DWORD idC = Find(doc, "/p/c.jpg")->m_id;
    Close(doc);
    const std::string damaged = WithUnlinkedRecord(ReadFileBytes(albumPath), idC);
    WriteFileBytes(albumPath, damaged);

    automation::ClearShownMessageBoxes();
    doc = Open();
    EXPECT_EQ(doc->GetStorage(), nullptr);
    EXPECT_EQ(doc->GetStorageOpenResult(), STG_E_DOCFILECORRUPT);
    EXPECT_FALSE(doc->AddFiles(Paths({ "/p/d.jpg" }), nullptr));
    Close(doc);
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Cannot open the album"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("damaged"), std::string::npos);
    EXPECT_TRUE(ReadFileBytes(albumPath) == damaged);
}

// An album whose list names items that have no record, whose counter lags behind the ids in
// use and which holds a record its list lost: it opens with the items it has, the person is
// told how many were lost, the list is saved without them at once, and the items added next
// take ids no list, record or thumbnail has: none is given twice, no record written over.
TEST_F(AlbumDocTest, AnAlbumWhoseListNamesMissingRecordsIsRepairedAndTheLossTold)
{
    namespace automation = glimmora::automation;
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(
        Paths({ "/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg" }), nullptr));
    std::map<std::string, DWORD> ids;
    for (const char* name : { "a", "b", "c", "d", "e" })
        ids[name] = Find(doc, std::string("/p/") + name + ".jpg")->m_id;
    Close(doc);
    const DWORD highest = ids["e"];
    const DWORD lost = highest + 2; // a record no list names
    {
        const auto root = ComPtr<IStorage>::Adopt(OpenStorageFileEx(albumPath.c_str(), 0));
        ASSERT_TRUE(root);
        ASSERT_TRUE(DeleteStorageElementById(root.Get(), ids["c"]));
        ASSERT_TRUE(DeleteStorageElementById(root.Get(), ids["e"]));
        const auto stream = ComPtr<IStream>::Adopt(CreateStorageStreamById(root.Get(), lost, 0));
        ASSERT_TRUE(stream);
        const auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path = "/p/lost.jpg";
        item->m_id = lost;
        EXPECT_TRUE(album_archive::RunArchive(
            stream.Get(), CArchive::store, [&](CArchive& ar) { item->Serialize(ar); }));
        ASSERT_TRUE(SetItemCounter(root.Get(), ids["a"]));
    }

    automation::ClearShownMessageBoxes();
    doc = Open();
    ASSERT_NE(doc->GetStorage(), nullptr);
    {
        const auto boxes = automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("damaged"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("2 items"), std::string::npos) << boxes[0].text;
    }
    EXPECT_EQ(doc->GetItemCount(), 3);
    // The list on the disk already names only what the album has.
    EXPECT_EQ(StoredOrder(), (std::vector<std::string> { "/p/a.jpg", "/p/b.jpg", "/p/d.jpg" }));
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/f.jpg", "/p/g.jpg", "/p/h.jpg" }), nullptr));
    std::set<DWORD> given { ids["a"], ids["b"], ids["c"], ids["d"], ids["e"], lost };
    for (const char* name : { "f", "g", "h" }) {
        const DWORD id = Find(doc, std::string("/p/") + name + ".jpg")->m_id;
        EXPECT_GT(id, highest) << name;
        EXPECT_TRUE(given.insert(id).second) << name << " took an id in use: " << id;
    }
    Close(doc);

    automation::ClearShownMessageBoxes();
    doc = Open();
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "told once";
    EXPECT_EQ(doc->GetItemCount(), 6);
    for (const char* name : { "a", "b", "d", "f", "g", "h" })
        EXPECT_TRUE(Find(doc, std::string("/p/") + name + ".jpg")) << name;
    Close(doc);
    const std::vector<std::string> order = StoredOrder();
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
    EXPECT_EQ(order.size(), 6u);
}

TEST_F(AlbumDocTest, RecordsWhoseIdsCollideAreAllKept)
{
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg", "/p/b.jpg" }), nullptr));
    const DWORD idA = Find(doc, "/p/a.jpg")->m_id;
    const DWORD idB = Find(doc, "/p/b.jpg")->m_id;
    Close(doc);
    ASSERT_NE(idA, idB);

    // b's stream now holds a record that claims a's id.
    {
        const auto root = ComPtr<IStorage>::Adopt(OpenStorageFileEx(albumPath.c_str(), 0));
        ASSERT_NE(root.Get(), nullptr);
        const auto stream = ComPtr<IStream>::Adopt(CreateStorageStreamById(root.Get(), idB, 0));
        ASSERT_NE(stream.Get(), nullptr);
        const auto b = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        b->m_path = "/p/b.jpg";
        b->m_id = idA;
        b->m_fields.comments = "b's own note";
        EXPECT_TRUE(album_archive::RunArchive(
            stream.Get(), CArchive::store, [&](CArchive& ar) { b->Serialize(ar); }));
    }

    doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 2);
    EXPECT_EQ(Find(doc, "/p/a.jpg")->m_id, idA);
    EXPECT_EQ(Find(doc, "/p/b.jpg")->m_id, idB);
    Find(doc, "/p/a.jpg")->m_fields.comments = "a's note";
    Find(doc, "/p/a.jpg")->m_dirty = 1;
    Close(doc);

    doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 2);
    EXPECT_STREQ(Find(doc, "/p/a.jpg")->m_fields.comments, "a's note");
    EXPECT_STREQ(Find(doc, "/p/b.jpg")->m_fields.comments, "b's own note");
    Close(doc);
}

TEST_F(AlbumDocTest, LinkingRecordsIntoAnAlbumFile)
{
    CPtrArray records;
    for (const char* path : { "a.jpg", "b.jpg" }) {
        auto* item = new CImageItem;
        item->m_path = path;
        item->m_fields.thumbLabel = CString("label of ") + path;
        records.Add(item);
    }
    ASSERT_TRUE(LinkItemsToAlbumFile(albumPath.c_str(), records, nullptr, "/pictures"));

    // An album that is not there: asked Retry or Cancel; nobody answers, nothing is made.
    glimmora::automation::ClearShownMessageBoxes();
    EXPECT_FALSE(LinkItemsToAlbumFile(HomePath("gone.kda").c_str(), records, nullptr, nullptr));
    ASSERT_EQ(glimmora::automation::ShownMessageBoxes().size(), 1u);
    EXPECT_FALSE(IsExistingFile(HomePath("gone.kda").c_str()));
    ReleaseItems(records);

    const std::vector<std::string> expected = { "/pictures/a.jpg", "/pictures/b.jpg" };
    EXPECT_EQ(StoredOrder(), expected);
    CAlbumDoc* doc = Open();
    EXPECT_STREQ(Find(doc, "/pictures/b.jpg")->m_fields.thumbLabel, "label of b.jpg");
    Close(doc);
}

TEST_F(AlbumDocTest, RemovingAndCheckingItems)
{
    const std::string kept = HomePath("kept.jpg");
    WriteFileBytes(kept, "12345");
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(
        doc->AddFiles(Paths({ kept, "/p/gone.jpg", "/p/drop.jpg", "/p/remove.jpg" }), nullptr));
    CHintRecorder view;
    doc->AddView(&view);
    doc->RemoveItem("/p/remove.jpg");
    EXPECT_TRUE(view.Saw(kHintItemRemoved));
    doc->RemoveFiles(Paths({ "/p/drop.jpg" }));
    WriteFileBytes(kept, "1234567"); // changed on disk since it was added
    doc->CheckItemFiles(TRUE);
    auto gone = Find(doc, "/p/gone.jpg");
    ASSERT_TRUE(gone); // a missing file keeps its item
    EXPECT_EQ(gone->m_dirty, 1u);
    EXPECT_EQ(Find(doc, kept)->m_fileSize, 7u);
    doc->RemoveView(&view);
    Close(doc);

    const std::vector<std::string> expected = { kept, "/p/gone.jpg" };
    EXPECT_EQ(StoredOrder(), expected);
}

// A disk that takes no more writes: the shortened item order is not written, and the caller
// hears so (the album would otherwise show the removed item again at its next open with no
// word); once the disk takes writes again the order is saved.
TEST_F(AlbumDocTest, AnItemOrderThatCannotBeWrittenIsReportedToTheCaller)
{
    // Each change committed as it is made, so that the disk's refusal is met at once.
    WriteSettingDword("General", "Transacted", 1);
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" }), nullptr));
    {
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 1, ENOSPC, 0);
        glimmora::os::ScopedFailure fullP(glimmora::os::Call::PWrite, 1, ENOSPC, 0);
        EXPECT_FALSE(doc->RemoveFiles(Paths({ "/p/b.jpg" })));
        EXPECT_FALSE(doc->SaveItemOrder());
        EXPECT_FALSE(doc->SaveAllItems());
        EXPECT_GT(full.Failures() + fullP.Failures(), 0u);
    }
    EXPECT_TRUE(doc->SaveItemOrder());
    Close(doc);

    const std::vector<std::string> expected = { "/p/a.jpg", "/p/c.jpg" };
    EXPECT_EQ(StoredOrder(), expected);
}

TEST_F(AlbumDocTest, OneAcquiredFileIsWrittenWithTheNextSave)
{
    CAlbumDoc* doc = Open();
    CHintRecorder view;
    doc->AddView(&view);
    EXPECT_TRUE(doc->AddFileItem("/cam/shot.jpg", nullptr, nullptr, "/cam/shot.wav", TRUE));
    EXPECT_FALSE(doc->AddFileItem("/cam/shot.jpg", nullptr, nullptr, nullptr, FALSE));
    EXPECT_TRUE(view.Saw(kHintItemAdded));
    doc->RemoveView(&view);
    Close(doc);

    doc = Open();
    auto item = Find(doc, "/cam/shot.jpg");
    ASSERT_TRUE(item);
    EXPECT_STREQ(item->m_fields.sound, "/cam/shot.wav");
    EXPECT_EQ(item->m_bookmark, 1u);
    Close(doc);
}

TEST_F(AlbumDocTest, FromTwainAcquiresIntoTheAlbumsFolder)
{
    static std::string folder;
    static int calls = 0;
    static int chosen = 0;
    static const MosaicAcquireHooks hooks = { [](HWND, LPCTSTR where) {
                                                 folder = where;
                                                 ++calls;
                                             },
        [](HWND) { ++chosen; } };
    CAlbumDoc* doc = Open();
    // Without the image-file layer the command does nothing.
    SetMosaicAcquireHooks(nullptr);
    EXPECT_TRUE(doc->OnCmdMsg(kCommandTwain, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(calls, 0);
    SetMosaicAcquireHooks(&hooks);
    EXPECT_TRUE(doc->OnCmdMsg(kCommandTwain, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(doc->OnCmdMsg(kCommandTwainSource, CN_COMMAND, nullptr, nullptr));
    SetMosaicAcquireHooks(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(folder, glimmora::test::TempHome());
    Close(doc);
}

TEST_F(AlbumDocTest, TheAcquisitionWizardsPicturesJoinTheAlbumWithTheirSoundsAndValues)
{
    static std::string folder;
    static const MosaicAcquireWizardHooks hooks = {
        [](HWND, CMosaicDoc*, AcquireWizardRun* run) {
            folder = run->folder;
            run->pictures.Add("/scans/001.jpg");
            run->pictures.Add("/scans/002.jpg");
        },
        [](HWND, CMosaicDoc*, AcquireWizardRun* run) {
            // What the destination page's "Set values..." and bookmark box would leave.
            ASSERT_NE(run->initialValues, nullptr);
            run->initialValues->keywords = "camera";
            run->bookmark = TRUE;
            run->pictures.Add("/cam/img_0012.jpg");
            run->sounds.Add("/cam/snd_0012.wav");
            run->pictures.Add("/cam/img_0013.jpg");
            run->sounds.Add("");
        },
    };
    CAlbumDoc* doc = Open();
    SetMosaicAcquireWizardHooks(&hooks);
    EXPECT_TRUE(doc->OnCmdMsg(kCommandTwainBatch, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(doc->OnCmdMsg(kCommandFromCamera, CN_COMMAND, nullptr, nullptr));
    SetMosaicAcquireWizardHooks(nullptr);
    EXPECT_EQ(folder, glimmora::test::TempHome());
    Close(doc);

    // Stored: every picture, the camera's with its sound, none lost for want of one.
    doc = Open();
    for (const char* path : { "/scans/001.jpg", "/scans/002.jpg", "/cam/img_0013.jpg" }) {
        auto item = Find(doc, path);
        ASSERT_TRUE(item) << path;
        EXPECT_STREQ(item->m_fields.sound, "") << path;
    }
    auto withSound = Find(doc, "/cam/img_0012.jpg");
    ASSERT_TRUE(withSound);
    EXPECT_STREQ(withSound->m_fields.sound, "/cam/snd_0012.wav");
    // Each wizard's values and bookmark choice reach its own pictures only.
    EXPECT_STREQ(withSound->m_fields.keywords, "camera");
    EXPECT_EQ(withSound->m_bookmark, 1u);
    auto scanned = Find(doc, "/scans/001.jpg");
    ASSERT_TRUE(scanned);
    EXPECT_STREQ(scanned->m_fields.keywords, "");
    EXPECT_EQ(scanned->m_bookmark, 0u);
    Close(doc);
    // Each run's pictures follow what the album held, in the order the wizard wrote them.
    EXPECT_EQ(StoredOrder(),
        (std::vector<std::string> {
            "/scans/001.jpg", "/scans/002.jpg", "/cam/img_0012.jpg", "/cam/img_0013.jpg" }));
}

TEST_F(AlbumDocTest, AnswersOfTheAlbumKind)
{
    CAlbumDoc* doc = Open();
    EXPECT_TRUE(doc->IsAlbum());
    EXPECT_EQ(doc->GetKindFamily(), 2u);
    EXPECT_EQ(doc->GetDocumentKind(), 3u);
    EXPECT_EQ(doc->GetDefaultDropEffect(MK_CONTROL), 1u);
    EXPECT_EQ(doc->GetDefaultDropEffect(MK_SHIFT), 2u);
    EXPECT_EQ(doc->GetDefaultDropEffect(0), 4u);
    doc->SetDataEntryLayout(3, 120, 300);
    doc->SetDataEntryLayout(7, 1, 1); // no such kind
    DWORD label = 0, data = 0;
    EXPECT_TRUE(doc->GetDataEntryLayout(3, label, data));
    EXPECT_EQ(label, 120u);
    EXPECT_EQ(data, 300u);
    EXPECT_FALSE(doc->GetDataEntryLayout(7, label, data));
    doc->GetSettings().customFieldNames.Add("Place");
    doc->GetSettings().customFieldNames.Add("");
    doc->GetSettings().customFieldNames.Add("Who");
    EXPECT_STREQ(doc->JoinCustomFieldNames(), "Place;Who");
    EXPECT_TRUE(doc->HasCustomField("place"));
    EXPECT_FALSE(doc->HasCustomField(nullptr));
    CStringArray own;
    doc->CollectPaths(&own, nullptr, nullptr);
    ASSERT_EQ(own.GetSize(), 1);
    EXPECT_STREQ(own[0], albumPath.c_str());
    Close(doc);
}

TEST_F(AlbumDocTest, LinkCommandsConnectingAndAdjustmentBroadcasts)
{
    namespace automation = glimmora::automation;
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->m_path = "/p/a.jpg";
    CPtrArray items;
    items.Add(item.Get());

    // A command of the map links to its album; the parking command to the parking album,
    // made when missing.
    AlbumCommandMap commands;
    commands.SetAt(36000, albumPath.c_str());
    EXPECT_STREQ(GetAlbumPathForCommand(commands, 36000), albumPath.c_str());
    EXPECT_TRUE(GetAlbumPathForCommand(commands, 36001).IsEmpty());
    LinkItemsToAlbum(nullptr, 0, commands, items, 36000);
    LinkItemsToAlbum(nullptr, 0, commands, items, 36001); // no album: nothing
    LinkItemsToAlbum(nullptr, 0, commands, items, kCommandLinkToParking);
    EXPECT_EQ(StoredOrder(), std::vector<std::string> { "/p/a.jpg" });
    const std::string parking = std::string(CombinePath(GetConfigFolder(), "parking.kdr"));
    CAlbumDoc* park = Open(TRUE, parking);
    EXPECT_TRUE(ComPtr<CBaseItem>::Adopt(park->FindItem("/p/a.jpg")));
    Close(park);

    // Connecting twice: the second time the user is told, and nothing is broadcast.
    automation::ClearShownMessageBoxes();
    EXPECT_TRUE(ConnectAlbum(nullptr, albumPath.c_str()));
    EXPECT_FALSE(ConnectAlbum(nullptr, albumPath.c_str()));
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("already connected"), std::string::npos);

    // Adjustments travel to the other windows and are taken only for their own path.
    CImageAdjust sent(5, -3, 2, 1, TRUE, FALSE, 270);
    sent.m_dwFlags = 1;
    const INT_PTR before = here.master->m_registry.records.GetSize();
    sent.Broadcast(nullptr, "/p/a.jpg");
    ASSERT_TRUE(here.Pump([&] { return here.master->m_registry.records.GetSize() > before; }));
    const auto* record = static_cast<const BroadcastRecord*>(
        here.master->m_registry.records[here.master->m_registry.records.GetSize() - 1]);
    CImageAdjust taken;
    EXPECT_FALSE(taken.TakeBroadcast(record, "/p/A.jpg"));
    EXPECT_TRUE(taken.IsEmpty());
    EXPECT_TRUE(taken.TakeBroadcast(record, "/p/a.jpg"));
    EXPECT_TRUE(taken.Equals(sent));
    BroadcastRecord shortRecord;
    shortRecord.strings.Add("/p/a.jpg");
    shortRecord.values.Add(1);
    EXPECT_FALSE(taken.TakeBroadcast(&shortRecord, "/p/a.jpg"));
}

TEST_F(AlbumDocTest, EditingCommandsAreEnabledOnlyWhileTheAlbumTakesEdits)
{
    const auto enabled = [](CAlbumDoc* doc, UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(ui.DoUpdate(doc, FALSE));
        return ui.m_bEnabled;
    };
    CAlbumDoc* doc = Open();
    for (UINT id : { kCommandAddFiles, kCommandAlbumSetup, kCommandNewLink, kCommandSynchronize,
             kCommandImport })
        EXPECT_TRUE(enabled(doc, id)) << id;
    EXPECT_FALSE(enabled(doc, kCommandDetectBrokenLinks)); // no items yet
    EXPECT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg" }), nullptr));
    EXPECT_TRUE(enabled(doc, kCommandDetectBrokenLinks));
    Close(doc);

    doc = Open(TRUE);
    for (UINT id : { kCommandAddFiles, kCommandAlbumSetup, kCommandNewLink, kCommandSynchronize,
             kCommandImport, kCommandFromClipboard })
        EXPECT_FALSE(enabled(doc, id)) << id;
    EXPECT_TRUE(enabled(doc, kCommandSendAlbum));
    EXPECT_TRUE(enabled(doc, kCommandDetectBrokenLinks));
    Close(doc);
}

TEST_F(AlbumDocTest, AddFilesRereadsOnlyTheRecordsThatChanged)
{
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(
        Paths({ "/p/0.jpg", "/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg" }), nullptr));
    Close(doc);
    doc = Open();
    ASSERT_EQ(doc->GetItemCount(), 5);
    const ComPtr<CImageItem> untouched = Find(doc, "/p/0.jpg");
    const ComPtr<CImageItem> rewritten = Find(doc, "/p/1.jpg");
    // Another user of the album's storage writes one record.
    {
        auto copy
            = ComPtr<CImageItem>::Adopt(doc->GetStorage()->LoadItem(rewritten->m_id, nullptr));
        ASSERT_TRUE(copy);
        copy->m_fields.comments = "written elsewhere";
        ASSERT_TRUE(doc->GetStorage()->WriteItem(copy.Get(), TRUE));
    }

    const std::string folder = HomePath("new");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFileBytes(folder + "/b.jpg", "b");
    WriteFileBytes(folder + "/a.jpg", "a");
    CHintRecorder view;
    doc->AddView(&view);
    ASSERT_TRUE(doc->ScanFolderWithProgress(nullptr, folder.c_str(), FALSE, "*", nullptr));
    EXPECT_TRUE(view.Saw(kHintDisplayChanged));
    doc->RemoveView(&view);

    // The unchanged item is the one the window had; the other is read again as the file has it.
    EXPECT_EQ(Find(doc, "/p/0.jpg").Get(), untouched.Get());
    EXPECT_NE(Find(doc, "/p/1.jpg").Get(), rewritten.Get());
    EXPECT_EQ(Find(doc, "/p/1.jpg")->m_fields.comments, "written elsewhere");
    EXPECT_EQ(doc->ItemsLookedAtByLastLoad(), 3); // the new records and the rewritten one
    // The window shows what a reload from the file shows: every item at its stored place, the
    // new ones after the old in the folder's order.
    const std::vector<std::string> expected = { "/p/0.jpg", "/p/1.jpg", "/p/2.jpg", "/p/3.jpg",
        "/p/4.jpg", folder + "/a.jpg", folder + "/b.jpg" };
    ASSERT_EQ(doc->GetItemCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const ComPtr<CImageItem> item = Find(doc, expected[i]);
        ASSERT_TRUE(item) << expected[i];
        EXPECT_EQ(item->m_orderPosition, static_cast<DWORD>(i)) << expected[i];
        EXPECT_FALSE(item->m_dirty) << expected[i];
    }
    Close(doc);
    EXPECT_EQ(StoredOrder(), expected);
}

// An item changed in memory and not yet written when Add Files reloads the album: the reload
// keeps it with its change, which reaches the album file when the album closes.
TEST_F(AlbumDocTest, AddFilesKeepsAnItemsUnsavedChange)
{
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/0.jpg", "/p/1.jpg" }), nullptr));
    Close(doc);
    doc = Open();
    const ComPtr<CImageItem> edited = Find(doc, "/p/1.jpg");
    ASSERT_TRUE(edited);
    edited->m_fields.keywords = "not yet saved";
    edited->m_dirty = 1;

    const std::string folder = HomePath("more");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFileBytes(folder + "/c.jpg", "c");
    ASSERT_TRUE(doc->ScanFolderWithProgress(nullptr, folder.c_str(), FALSE, "*", nullptr));
    ASSERT_EQ(doc->GetItemCount(), 3);
    EXPECT_EQ(Find(doc, "/p/1.jpg").Get(), edited.Get());
    EXPECT_EQ(edited->m_fields.keywords, "not yet saved");
    EXPECT_EQ(edited->m_orderPosition, 1u);
    Close(doc);

    doc = Open();
    EXPECT_EQ(Find(doc, "/p/1.jpg")->m_fields.keywords, "not yet saved");
    Close(doc);
    EXPECT_EQ(
        StoredOrder(), (std::vector<std::string> { "/p/0.jpg", "/p/1.jpg", folder + "/c.jpg" }));
}

// Each added item has its own file's time and size (a name with wildcard characters
// included, whose siblings match it as a pattern) and the serial and label of the disc the
// folder is on.
TEST_F(AlbumDocTest, AddFilesGivesEachItemItsFilesTimeSizeAndVolume)
{
    CAlbumDoc* doc = Open();
    WriteFileBytes(HomePath("device"), "");
    for (const char* kind : { "links", "links/by-uuid", "links/by-label", "disc" })
        ASSERT_EQ(mkdir(HomePath(kind).c_str(), 0700), 0);
    ASSERT_EQ(symlink(HomePath("device").c_str(), HomePath("links/by-uuid/1234-ABCD").c_str()), 0);
    ASSERT_EQ(symlink(HomePath("device").c_str(), HomePath("links/by-label/TRIP").c_str()), 0);
    // "*.jpg" taken as a pattern matches each of its siblings, all of other sizes, and a
    // directory lists them in an order of its own.
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    for (int i = 0; i < 100; ++i)
        files.emplace_back("p" + std::to_string(i) + ".jpg", std::string(2 + i, 's'));
    files.emplace_back("*.jpg", "w");
    files.emplace_back("p?.jpg", "");
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = HomePath("disc/" + files[i].first);
        WriteFileBytes(path, files[i].second);
        const timespec times[2] = { { 0, UTIME_OMIT },
            { static_cast<time_t>(1000000000 + 86400 * i), static_cast<long>(i) } };
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    WriteFileBytes(HomePath("mounts"),
        "/dev/root / ext4 rw 0 0\n" + HomePath("device") + " " + HomePath("disc")
            + " iso9660 ro 0 0\n");
    glimmora::SetMountTableFileForTesting(HomePath("mounts").c_str());
    glimmora::SetDiskLinkFolderForTesting(HomePath("links").c_str());
    const BOOL added
        = doc->ScanFolderWithProgress(nullptr, HomePath("disc").c_str(), FALSE, "*", nullptr);
    glimmora::SetMountTableFileForTesting(nullptr);
    glimmora::SetDiskLinkFolderForTesting(nullptr);
    ASSERT_TRUE(added);
    ASSERT_EQ(doc->GetItemCount(), static_cast<int>(files.size()));
    for (const auto& [name, bytes] : files) {
        const std::string path = HomePath("disc/" + name);
        const ComPtr<CImageItem> item = Find(doc, path);
        ASSERT_TRUE(item) << name;
        WIN32_FILE_ATTRIBUTE_DATA data {};
        ASSERT_TRUE(GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(item->m_fileSize, static_cast<DWORD>(bytes.size())) << name;
        EXPECT_EQ(CompareFileTime(&item->m_fileTime, &data.ftLastWriteTime), 0) << name;
        EXPECT_EQ(item->GetVolumeSerial(), 0x1234ABCDu) << name;
        CString label;
        item->GetVolumeLabel(label);
        EXPECT_STREQ(label, "TRIP") << name;
    }
    Close(doc);
}

// The album file reached through a link is no item; a copy of it with the same size and
// time is another file, and one.
TEST_F(AlbumDocTest, AddFilesLeavesOutTheAlbumThroughALinkButNotItsCopy)
{
    CAlbumDoc* doc = Open();
    const std::string folder = HomePath("beside");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(symlink(albumPath.c_str(), (folder + "/link.kda").c_str()), 0);
    WriteFileBytes(folder + "/copy.kda", ReadFileBytes(albumPath));
    struct stat album { };
    ASSERT_EQ(stat(albumPath.c_str(), &album), 0);
    const timespec times[2] = { { 0, UTIME_OMIT }, album.st_mtim };
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/copy.kda").c_str(), times, 0), 0);
    ASSERT_TRUE(doc->ScanFolder(folder.c_str(), FALSE, "*", nullptr));
    EXPECT_TRUE(Find(doc, folder + "/copy.kda"));
    EXPECT_FALSE(Find(doc, folder + "/link.kda"));
    EXPECT_EQ(doc->GetItemCount(), 1);
    Close(doc);
}

TEST_F(AlbumDocTest, TheAlbumItselfIsNoItemAndAReloadFindsItGone)
{
    // An album kept among the pictures it lists.
    const std::string folder = HomePath("pics");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string inside = folder + "/pics.kda";
    ASSERT_TRUE(CreateAlbumFile(nullptr, inside.c_str()));
    WriteFileBytes(folder + "/pics.jpg", "p"); // its name occurs in the album's path
    WriteFileBytes(folder + "/other.kda", "");
    CAlbumDoc* doc = Open(FALSE, inside);
    CHintRecorder view;
    doc->AddView(&view);
    ASSERT_TRUE(doc->ScanFolder(folder.c_str(), FALSE, "*", nullptr));
    EXPECT_TRUE(Find(doc, folder + "/pics.jpg"));
    EXPECT_TRUE(Find(doc, folder + "/other.kda")); // another album is an item like any
    EXPECT_FALSE(Find(doc, inside));
    EXPECT_EQ(Find(doc, folder + "/other.kda")->m_albumFile, 1u);

    // The file goes while the window is open: a reload leaves an empty path and says so.
    doc->SaveContents();
    doc->ReleaseStorage();
    ASSERT_EQ(unlink(inside.c_str()), 0);
    doc->Reload(FALSE, 0, FALSE);
    EXPECT_TRUE(view.Saw(kHintCurrentItem));
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_EQ(doc->GetItemCount(), 0);
    doc->RemoveView(&view);
    Close(doc);
}

namespace {

// An import filter's source over a table: the first row names the fields.
struct TableSource : IImportDataSource {
    std::vector<std::vector<const char*>> rows;
    int row = 0;
    BOOL Start() override { return TRUE; }
    void Stop() override { }
    BOOL GetCategories(CString&) override { return FALSE; }
    BOOL GetFieldCount(LONG& count) override
    {
        count = static_cast<LONG>(rows[0].size());
        return TRUE;
    }
    BOOL GetFieldName(int index, CString& name) override
    {
        name = rows[0][index];
        return TRUE;
    }
    BOOL GetNextRecord() override { return ++row < static_cast<int>(rows.size()); }
    BOOL GetFieldValue(int index, CString& value) override
    {
        value = rows[row][index];
        return TRUE;
    }
};

} // namespace

TEST_F(AlbumDocTest, TheKeywordIndexRebuildsAndItsListIsWrittenOnClose)
{
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg", "/p/b.jpg" }), nullptr));
    Find(doc, "/p/a.jpg")->m_fields.keywords = "Sea, sun";
    Find(doc, "/p/b.jpg")->m_fields.keywords = "sea";
    doc->StartKeywordIndex();
    ASSERT_TRUE(doc->WaitForKeywords(kGuardMs));
    CStringArray words;
    doc->GetKeywords(words);
    std::set<std::string> got(words.begin(), words.end());
    EXPECT_EQ(got, (std::set<std::string> { "Sea", "sea", "sun" }));
    Close(doc); // stops the thread and writes the list

    CAlbumStorage* storage = OpenSharedStorage(albumPath.c_str(), TRUE, FALSE, nullptr, TRUE);
    ASSERT_NE(storage, nullptr);
    CMapStringToPtr stored;
    EXPECT_TRUE(storage->LoadKeywords(stored));
    void* ignored = nullptr;
    EXPECT_TRUE(stored.Lookup("sun", ignored));
    EXPECT_TRUE(stored.Lookup("Sea", ignored));
    ReleaseSharedStorage(storage, nullptr);
}

// The Add Files command on an album whose keyword index was already built: the new items'
// keywords reach the list written at the close.
TEST_F(AlbumDocTest, KeywordsOfFilesAddedAfterTheIndexWasBuiltAreWrittenAtTheClose)
{
    const std::string folder = HomePath("scan");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFileBytes(folder + "/one.jpg", "1");
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg" }), nullptr));
    Find(doc, "/p/a.jpg")->m_fields.keywords = "sea";
    doc->StartKeywordIndex();
    ASSERT_TRUE(doc->WaitForKeywords(kGuardMs));
    ItemInitialValues initial;
    initial.keywords = "harbour, boat";
    ASSERT_TRUE(doc->ScanFolderWithProgress(nullptr, folder.c_str(), FALSE, "*", &initial));
    Close(doc);
    EXPECT_EQ(StoredKeywords(albumPath), (std::set<std::string> { "boat", "harbour", "sea" }));
}

// The list written at the close is the same, byte for byte, whether the set followed the
// items as they were added or was rebuilt from every item; items removed and keywords changed
// leave the set to a rebuild.
TEST_F(AlbumDocTest, TheKeywordListWrittenAfterChangesIsTheOneARebuildWrites)
{
    // Enough words that the set's buckets hold several, and items stored in the opposite
    // order to the map's, so that the order the words come in differs between the two.
    const std::pair<const char*, const char*> items[] = {
        { "/p/e.jpg", "sea, sun, sand, surf, shell" },
        { "/p/d.jpg", "Sea, wave, tide, dune" },
        { "/p/c.jpg", "harbour boat mast sail rope" },
        { "/p/b.jpg", "" },
        { "/p/a.jpg", "sun moon star comet" },
    };
    {
        CAlbumDoc* doc = Open();
        for (const auto& [path, keywords] : items) {
            ASSERT_TRUE(doc->AddFiles(Paths({ path }), nullptr));
            ComPtr<CImageItem> item = Find(doc, path);
            item->m_fields.keywords = keywords;
            ASSERT_TRUE(doc->WriteItem(item.Get()));
        }
        Close(doc);
    }
    const std::set<std::string> before = { "sea", "sun", "sand", "surf", "shell", "Sea", "wave",
        "tide", "dune", "harbour", "boat", "mast", "sail", "rope", "moon", "star", "comet" };
    auto with
        = [&](std::initializer_list<const char*> added, std::initializer_list<const char*> gone) {
              std::set<std::string> words = before;
              words.insert(added.begin(), added.end());
              for (const char* word : gone)
                  words.erase(word);
              return words;
          };
    auto add = [](CAlbumDoc* doc, const char* path, const char* keywords) {
        ItemInitialValues initial;
        initial.keywords = keywords;
        ASSERT_TRUE(doc->AddFiles(Paths({ path }), &initial));
    };
    auto rewrite = [](CAlbumDoc* doc, const char* path, const char* keywords) {
        ComPtr<CImageItem> item = Find(doc, path);
        ASSERT_TRUE(item);
        item->m_fields.keywords = keywords;
        ASSERT_TRUE(doc->WriteItem(item.Get()));
    };
    struct Case {
        const char* what;
        std::function<void(CAlbumDoc*)> change;
        BOOL staysWhole;
        std::set<std::string> words;
    };
    const Case cases[] = {
        { "nothing changed", [](CAlbumDoc*) {}, TRUE, before },
        { "files added",
            [&](CAlbumDoc* doc) {
                add(doc, "/p/new.jpg", "lake, Sea, kite");
                add(doc, "/p/plain.jpg", "");
            },
            TRUE, with({ "lake", "kite" }, {}) },
        { "an item removed", [](CAlbumDoc* doc) { doc->RemoveItem("/p/c.jpg"); }, FALSE,
            with({}, { "harbour", "boat", "mast", "sail", "rope" }) },
        { "keywords changed", [&](CAlbumDoc* doc) { rewrite(doc, "/p/d.jpg", "river wave"); },
            FALSE, with({ "river" }, { "Sea", "tide", "dune" }) },
        { "an added item's keywords changed",
            [&](CAlbumDoc* doc) {
                add(doc, "/p/new.jpg", "lake");
                rewrite(doc, "/p/new.jpg", "pond");
            },
            FALSE, with({ "pond" }, {}) },
        { "added, then another removed",
            [&](CAlbumDoc* doc) {
                add(doc, "/p/new.jpg", "lake");
                doc->RemoveItem("/p/e.jpg");
            },
            FALSE, with({ "lake" }, { "sea", "sand", "surf", "shell" }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same album changed twice: the set as it followed the change, and the set
        // rebuilt from every item before the close.
        std::vector<BYTE> written[2];
        for (int rebuilt = 0; rebuilt < 2; ++rebuilt) {
            const std::string path = HomePath(rebuilt ? "rebuilt.kda" : "followed.kda");
            std::filesystem::copy_file(
                albumPath, path, std::filesystem::copy_options::overwrite_existing);
            CAlbumDoc* doc = Open(FALSE, path);
            EXPECT_TRUE(doc->KeywordSetIsWhole()); // from the items as they were read
            c.change(doc);
            if (rebuilt) {
                doc->StartKeywordIndex();
                EXPECT_TRUE(doc->WaitForKeywords(kGuardMs));
            } else if (c.staysWhole) {
                EXPECT_TRUE(doc->KeywordSetIsWhole()); // the close rebuilds nothing
            }
            Close(doc);
            EXPECT_EQ(StoredKeywords(path), c.words);
            written[rebuilt] = StreamBytes(path, "Keywords_List");
        }
        EXPECT_FALSE(written[0].empty());
        EXPECT_EQ(written[0], written[1]);
    }
}

TEST_F(AlbumDocTest, SynchronisationOnStartAndOnCommandAddsTheFoldersNewFilesInOneBatch)
{
    const std::string photos = HomePath("photos");
    std::filesystem::create_directories(photos);
    CAlbumDoc* doc = Open();
    DocumentSettings& settings = doc->GetDocumentSettings();
    if (!settings.sync)
        settings.sync = std::make_unique<SyncSettings>();
    auto folder = std::make_unique<SyncFolder>();
    folder->path = photos.c_str();
    settings.sync->folders.push_back(std::move(folder));
    settings.sync->onAlbumStart = 1;
    settings.settingsChanged = 1;
    Close(doc);

    WriteFileBytes(photos + "/a.jpg", "a");
    WriteFileBytes(photos + "/notes.txt", "not a picture");
    doc = Open(); // synchronised as it opens
    EXPECT_TRUE(Find(doc, photos + "/a.jpg"));
    EXPECT_EQ(doc->GetItemCount(), 1);

    CHintRecorder view;
    doc->AddView(&view);
    doc->EndUpdate();
    view.codes.clear();
    WriteFileBytes(photos + "/b.jpg", "b");
    EXPECT_EQ(doc->Synchronise(TRUE, TRUE), 0);
    EXPECT_TRUE(Find(doc, photos + "/b.jpg"));
    ASSERT_GE(view.codes.size(), 2u);
    EXPECT_EQ(view.codes.front(), kHintBeginUpdate);
    EXPECT_EQ(view.codes.back(), kHintEndUpdate);
    doc->RemoveView(&view);
    Close(doc);
    EXPECT_EQ(StoredOrder().size(), 2u);
}

TEST_F(AlbumDocTest, ImportRunsThroughTheInstalledFilterInOneBatch)
{
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/known/a.jpg" }), nullptr));
    Find(doc, "/known/a.jpg")->m_fields.thumbLabel = "kept";
    doc->StoreItem(static_cast<CBaseItem*>(Find(doc, "/known/a.jpg").Get()));
    CHintRecorder view;
    doc->AddView(&view);
    doc->EndUpdate();
    view.codes.clear();

    // Without an opener installed the album's own asks for the filter and its file; the
    // person cancels: nothing happens.
    bool asked = false;
    glimmora::automation::PushDialogResponder([&](HWND chooser) {
        asked = true;
        ::SendMessage(chooser, WM_COMMAND, IDCANCEL, 0);
    });
    const bool com = SUCCEEDED(CoInitialize(nullptr)); // the filters are components
    doc->Import();
    if (com)
        CoUninitialize();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(view.codes.empty());

    int opened = 0;
    SetImportFilterOpener([&](HWND, const std::function<BOOL(IImportDataSource&)>& import) {
        ++opened;
        TableSource table;
        table.rows = { { "Name", "Thumb_label" }, { "/new/b.jpg", "b" }, { "/known/a.jpg", "" } };
        return import(table);
    });
    // The fields are paired by name in the mapping dialog, which is taken as offered.
    glimmora::automation::PushDialogResponder(
        [](HWND dialog) { ::SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    doc->OnImportCommand();
    SetImportFilterOpener(nullptr);
    EXPECT_EQ(glimmora::automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(opened, 1);
    auto added = Find(doc, "/new/b.jpg"); // mapped at once, no reload needed
    ASSERT_TRUE(added);
    EXPECT_STREQ(added->m_fields.thumbLabel, "b");
    EXPECT_STREQ(Find(doc, "/known/a.jpg")->m_fields.thumbLabel, "kept");
    ASSERT_FALSE(view.codes.empty());
    EXPECT_EQ(view.codes.front(), kHintBeginUpdate);
    EXPECT_TRUE(view.Saw(kHintEndUpdate));
    EXPECT_TRUE(view.Saw(kHintDisplayChanged));
    doc->RemoveView(&view);
    Close(doc);

    const std::vector<std::string> expected = { "/known/a.jpg", "/new/b.jpg" };
    EXPECT_EQ(StoredOrder(), expected);
}

TEST_F(AlbumDocTest, ABackupRestoredIntoAnotherAlbumThroughItsDocument)
{
    const std::string photos = HomePath("photos");
    std::filesystem::create_directories(photos);
    WriteFileBytes(photos + "/a.jpg", "bytes of a");
    WriteFileBytes(photos + "/b.jpg", "bytes of b");
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ photos + "/a.jpg", photos + "/b.jpg" }), nullptr));
    Find(doc, photos + "/a.jpg")->m_fields.thumbLabel = "first";
    doc->StoreItem(static_cast<CBaseItem*>(Find(doc, photos + "/a.jpg").Get()));
    CArray<CImageItem*, CImageItem*> items;
    doc->GetAllItems(items);
    ASSERT_EQ(items.GetSize(), 2);
    CBackupOptions backup;
    const std::string backupFile = HomePath("backups/album.kdb");
    backup.SetTargetPath(backupFile.c_str());
    backup.SetImages(1);
    EXPECT_TRUE(doc->Backup(items, backup));
    for (CImageItem* item : items) // the references GetAllItems handed out
        ComPtr<CImageItem>::Adopt(item).Reset();
    Close(doc);
    ASSERT_TRUE(IsExistingFile(backupFile.c_str()));

    const std::string otherPath = HomePath("other.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, otherPath.c_str()));
    const std::string restored = HomePath("restored");
    std::filesystem::create_directories(restored);
    CAlbumDoc* other = Open(FALSE, otherPath);
    CRestoreOptions options;
    options.SetSourceFile(backupFile.c_str());
    options.SetImageFolder(restored.c_str());
    options.SetImages(1);
    options.SetData(1);
    EXPECT_TRUE(other->Restore(options, FALSE));
    EXPECT_EQ(other->GetItemCount(), 2);
    auto first = Find(other, restored + "/a.jpg");
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->m_fields.thumbLabel, "first");
    EXPECT_EQ(ReadFileBytes(restored + "/b.jpg"), "bytes of b");
    Close(other);

    // A read-only album takes no restore.
    other = Open(TRUE, otherPath);
    EXPECT_FALSE(other->Restore(options, FALSE));
    Close(other);
}

TEST_F(AlbumDocTest, OrderPositionsBeyondSixteenBitsKeepTheirPlaceThroughSaveAndBackup)
{
    // The tail of an album of some 70,000 items: a 16-bit copy of these positions would fold
    // c onto a's place and put d ahead of b, and an item added after them at the head.
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg" }), nullptr));
    const std::pair<std::string, DWORD> kPlaces[] = { { "/p/d.jpg", 70000 }, { "/p/c.jpg", 65536 },
        { "/p/b.jpg", 65535 }, { "/p/a.jpg", 0 } };
    for (const auto& [path, position] : kPlaces)
        Find(doc, path)->m_orderPosition = position;
    doc->SaveItemOrder();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/p/e.jpg" }), nullptr));
    EXPECT_EQ(Find(doc, "/p/e.jpg")->m_orderPosition, 70001u);

    const std::vector<std::string> expected
        = { "/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg" };
    auto shownOrder = [](CAlbumDoc* album) {
        CArray<CImageItem*, CImageItem*> items;
        album->GetAllItems(items);
        std::vector<std::string> paths;
        for (CImageItem* item : items) {
            const auto held = ComPtr<CImageItem>::Adopt(item); // GetAllItems's reference
            paths.emplace_back(item->m_path);
        }
        return paths;
    };
    EXPECT_EQ(shownOrder(doc), expected);

    CArray<CImageItem*, CImageItem*> items;
    doc->GetAllItems(items);
    CBackupOptions backup;
    const std::string backupFile = HomePath("backups/album.kdb");
    backup.SetTargetPath(backupFile.c_str());
    EXPECT_TRUE(doc->Backup(items, backup));
    for (CImageItem* item : items) // the references GetAllItems handed out
        ComPtr<CImageItem>::Adopt(item).Reset();
    Close(doc);
    EXPECT_EQ(StoredOrder(), expected);

    doc = Open();
    EXPECT_EQ(shownOrder(doc), expected);
    Close(doc);

    const std::string otherPath = HomePath("other.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, otherPath.c_str()));
    CAlbumDoc* other = Open(FALSE, otherPath);
    CRestoreOptions options;
    options.SetSourceFile(backupFile.c_str());
    options.SetData(1);
    EXPECT_TRUE(other->Restore(options, FALSE));
    EXPECT_EQ(shownOrder(other), expected);
    Close(other);
}

TEST_F(AlbumDocTest, PathRepairRemapsItemsAndFlagsBrokenLinks)
{
    const std::string present = HomePath("present.jpg");
    WriteFileBytes(present, "x");
    CAlbumDoc* doc = Open();
    ASSERT_TRUE(doc->AddFiles(Paths({ "/old/a.jpg", "/old/b.jpg", present }), nullptr));
    CHintRecorder view;
    doc->AddView(&view);

    CRelinkOptions relink;
    relink.images = 1;
    relink.replaceDrive = 1;
    EXPECT_EQ(doc->ChangeImagePath(relink, nullptr, "/old", "/new"), 2);
    EXPECT_TRUE(Find(doc, "/new/a.jpg"));
    EXPECT_FALSE(Find(doc, "/old/a.jpg"));
    EXPECT_EQ(doc->GetItemCount(), 3);

    EXPECT_EQ(doc->DetectBrokenLinks(), 2);
    EXPECT_TRUE(view.Saw(kHintRedrawAll));
    EXPECT_EQ(Find(doc, present)->m_brokenLink, 0u);

    auto link = ComPtr<CImageItem>::Adopt(doc->NewLink());
    ASSERT_TRUE(link);
    EXPECT_EQ(Find(doc, std::string(link->m_path)).Get(), link.Get());
    doc->RemoveView(&view);
    Close(doc);

    const std::vector<std::string> order = StoredOrder();
    EXPECT_EQ(order.size(), 4u);
    EXPECT_NE(std::find(order.begin(), order.end(), "/new/b.jpg"), order.end());
}

TEST_F(AlbumDocTest, TwentyThousandItemsAllLoadWithTheirRecords)
{
    // Written through the storage directly, as an album grown over years would be. Enough
    // items to span many blocks of every stored list; albums of 100,000 items are measured
    // by the album benchmark, where a sanitized two-core machine does not bound the run.
    constexpr long kItems = 20000;
    auto ItemPath = [](long i) {
        CString path;
        path.Format("/photos/%ld/img_%06ld.jpg", i / 1000, i);
        return path;
    };
    std::vector<DWORD> storedIds;
    {
        // What is tested is the loading: the album is written without a flush per stored
        // item, which on a busy disk made the writing alone take minutes.
        glimmora::os::OsCallTable& calls = glimmora::os::Calls();
        const glimmora::os::OsCallTable kept = calls;
        calls.fsync = [](int) { return 0; };
        calls.fdatasync = [](int) { return 0; };
        struct Restore {
            glimmora::os::OsCallTable& calls;
            glimmora::os::OsCallTable kept;
            ~Restore() { calls = kept; }
        } restore { calls, kept };
        auto* storage = new CAlbumStorage;
        ASSERT_TRUE(storage->Open(albumPath.c_str(), TRUE, TRUE, FALSE));
        CDWordArray ids;
        for (long i = 0; i < kItems; ++i) {
            const auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
            item->m_path = ItemPath(i);
            item->m_fileSize = static_cast<DWORD>(1000 + i);
            item->m_orderPosition = static_cast<DWORD>(i);
            ASSERT_TRUE(storage->StoreItem(item.Get()));
            ids.Add(item->m_id);
            storedIds.push_back(item->m_id);
        }
        ASSERT_TRUE(storage->SaveItemIds(ids));
        CString path;
        storage->Release(path);
    }
    ASSERT_EQ(std::set<DWORD>(storedIds.begin(), storedIds.end()).size(), storedIds.size());

    CAlbumDoc* doc = Open();
    EXPECT_EQ(doc->GetItemCount(), kItems);
    for (long i = 0; i < kItems; ++i) {
        const ComPtr<CImageItem> item = Find(doc, std::string(ItemPath(i)));
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->m_id, storedIds[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(item->m_orderPosition, static_cast<DWORD>(i));
        EXPECT_EQ(item->m_fileSize, static_cast<DWORD>(1000 + i));
        EXPECT_FALSE(item->m_dirty) << i; // nothing to write back at close
    }
    CPtrArray all;
    doc->GetAllItems(all);
    EXPECT_EQ(all.GetSize(), kItems);
    ReleaseItems(all);
    Close(doc);
}

// The close walks the items once: among many items nobody touched, each kind of change made
// in memory only reaches the file, in either mode: a field edited, a thumbnail made, a new
// item that never had a record (its thumbnail with it), an item removed, the order changed.
TEST_F(AlbumDocTest, TheCloseWritesEachKindOfChangeAmongManyUnchangedItems)
{
    const int kItems = 40;
    auto pathOf = [](int i) { return "/p/" + std::to_string(i) + ".jpg"; };
    const std::vector<BYTE> thumb = { 0xFF, 0xD8, 1, 2, 3, 4, 5, 0xFF, 0xD9 };
    for (DWORD transacted : { 0u, 1u }) {
        SCOPED_TRACE(transacted ? "transacted" : "direct");
        CAlbumDoc* doc = OpenNew(transacted);
        CStringArray paths;
        for (int i = 0; i < kItems; ++i)
            paths.Add(pathOf(i).c_str());
        ASSERT_TRUE(doc->AddFiles(paths, nullptr));
        Close(doc);

        doc = Open();
        ASSERT_EQ(doc->GetItemCount(), kItems);
        const ComPtr<CImageItem> edited = Find(doc, pathOf(7));
        edited->m_fields.comments = "edited in memory";
        edited->m_dirty = 1;
        const ComPtr<CImageItem> pictured = Find(doc, pathOf(23));
        pictured->m_encodedThumb = thumb;
        pictured->m_thumbDirty = 1;
        ASSERT_TRUE(doc->AddFileItem("/cam/new.jpg", nullptr, nullptr, nullptr, FALSE));
        const ComPtr<CImageItem> added = Find(doc, "/cam/new.jpg");
        ASSERT_TRUE(added);
        ASSERT_EQ(added->m_id, 0u);
        added->m_encodedThumb = thumb;
        added->m_thumbDirty = 1;
        doc->RemoveItem(pathOf(31).c_str());
        // The first and the last item change places.
        const ComPtr<CImageItem> first = Find(doc, pathOf(0));
        const ComPtr<CImageItem> last = Find(doc, pathOf(kItems - 1));
        std::swap(first->m_orderPosition, last->m_orderPosition);
        Close(doc);

        std::vector<std::string> expected;
        for (int i = 0; i < kItems; ++i)
            if (i != 31)
                expected.push_back(pathOf(i == 0 ? kItems - 1 : i == kItems - 1 ? 0 : i));
        const std::vector<std::string> order = StoredOrder();
        ASSERT_EQ(order.size(), expected.size() + 1);
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.end() - 1), expected);
        EXPECT_EQ(order.back(), "/cam/new.jpg");

        CAlbumStorage* storage = OpenSharedStorage(albumPath.c_str(), TRUE, FALSE, nullptr, TRUE);
        ASSERT_NE(storage, nullptr);
        const auto record = ComPtr<CImageItem>::Adopt(storage->LoadItem(edited->m_id, nullptr));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_fields.comments, "edited in memory");
        EXPECT_NE(added->m_id, 0u);
        for (const CImageItem* item : { pictured.Get(), added.Get() }) {
            SCOPED_TRACE(item->m_path.GetString());
            BYTE* data = nullptr;
            DWORD size = 0;
            ASSERT_TRUE(storage->ReadThumbnailData(item->m_id, &data, &size));
            EXPECT_EQ(std::vector<BYTE>(data, data + size), thumb);
            delete[] data;
        }
        ReleaseSharedStorage(storage, nullptr);
    }
    WriteSettingDword("General", "Transacted", 0);
}

TEST_F(AlbumDocTest, FilesAddedThroughTheDocumentReachTheKeywordIndexAtTheClose)
{
    for (DWORD transacted : { 0u, 1u }) {
        SCOPED_TRACE(transacted ? "transacted" : "direct");
        CAlbumDoc* doc = OpenNew(transacted);
        ASSERT_TRUE(doc->AddFiles(Paths({ "/p/0.jpg", "/p/1.jpg" }), nullptr));
        ComPtr<CImageItem> item = Find(doc, "/p/1.jpg");
        item->m_fields.keywords = "harbour";
        ASSERT_TRUE(doc->WriteItem(item.Get()));
        Close(doc);

        CAlbumStorage* storage = OpenSharedStorage(albumPath.c_str(), TRUE, FALSE, nullptr, TRUE);
        ASSERT_NE(storage, nullptr);
        CDWordArray ids;
        storage->LoadItemIds(ids);
        KeywordItemsQuery query;
        query.words.Add("HARBOUR");
        std::vector<BYTE> read;
        EXPECT_TRUE(storage->KeywordItemsToRead(ids, query, read));
        EXPECT_EQ(std::count(read.begin(), read.end(), 1), 1);
        ReleaseSharedStorage(storage, nullptr);
    }
    WriteSettingDword("General", "Transacted", 0);
}

// Add Files on a large album: the reload after the batch looks at the records that changed,
// not at every item, while the map stands for the list the batch saved; when it does not (an
// item moved onto another's position and not saved), the whole reload puts every item back
// at its stored place.
TEST_F(AlbumDocTest, AddFilesReloadLooksAtWhatChangedWhileTheMapStandsForTheSavedList)
{
    constexpr int kItems = 300;
    CStringArray paths;
    for (int i = 0; i < kItems; ++i) {
        CString path;
        path.Format("/p/%03d.jpg", i);
        paths.Add(path);
    }
    struct Case {
        const char* name;
        bool moveOntoAnother; // an unsaved move that gives two items one position
    };
    for (const Case& c : { Case { "in step", false }, Case { "two at one position", true } }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(albumPath);
        ASSERT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
        CAlbumDoc* doc = Open();
        ASSERT_TRUE(doc->AddFiles(paths, nullptr));
        Close(doc);
        doc = Open();
        ASSERT_EQ(doc->GetItemCount(), kItems);
        if (c.moveOntoAnother)
            Find(doc, "/p/005.jpg")->m_orderPosition = 9;

        const std::string folder = HomePath(c.moveOntoAnother ? "moved" : "step");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteFileBytes(folder + "/b.jpg", "b");
        WriteFileBytes(folder + "/a.jpg", "a");
        ASSERT_TRUE(doc->ScanFolderWithProgress(nullptr, folder.c_str(), FALSE, "*", nullptr));
        ASSERT_EQ(doc->GetItemCount(), kItems + 2);
        if (c.moveOntoAnother)
            EXPECT_GE(doc->ItemsLookedAtByLastLoad(), kItems);
        else
            EXPECT_EQ(doc->ItemsLookedAtByLastLoad(), 2); // the two new records, read back

        // Every item where the stored list has it (a list rebuilt around a shared position
        // may hold empty places).
        CDWordArray ids;
        ASSERT_TRUE(doc->GetStorage()->LoadItemIds(ids));
        std::vector<std::string> order;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            if (ids[i] == 0)
                continue;
            CString path;
            GetItemPathById(path, doc->GetStorage(), ids[i]);
            order.emplace_back(path);
            const ComPtr<CImageItem> item = Find(doc, order.back());
            ASSERT_TRUE(item) << order.back();
            EXPECT_EQ(item->m_id, ids[i]) << order.back();
            EXPECT_EQ(item->m_orderPosition, static_cast<DWORD>(i)) << order.back();
            EXPECT_FALSE(item->m_dirty) << order.back();
        }
        ASSERT_EQ(order.size(), static_cast<size_t>(kItems + 2));
        EXPECT_EQ(order[kItems], folder + "/a.jpg");
        EXPECT_EQ(order[kItems + 1], folder + "/b.jpg");
        Close(doc);
        // The close saves the order by the items' positions, which a list with empty places
        // may change; every item stays.
        std::vector<std::string> stored = StoredOrder();
        if (c.moveOntoAnother) {
            std::sort(stored.begin(), stored.end());
            std::sort(order.begin(), order.end());
        }
        EXPECT_EQ(stored, order);
    }
}
