// tests/album/album_storage_sharing_test.cpp
//
// Album storages lent out by the master window: two window threads sharing one album file
// (reference counts, user lists, release order, the file closed after the last user), one
// file reached by two spellings, read-only first openers, finding a document by kind,
// documents that acquire twice, the screen saver's close and reopen, the senders without
// a master window, and a document's own storage where there is none.
#include "album/album_document.h"
#include "album/album_storage_sharing.h"
#include "album/document_settings.h"

#include "core/album_list.h"
#include "core/compound_file.h"
#include "core/frame/master_frame.h"
#include "core/registered_messages.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/album/master_here.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::MasterHere;

namespace {

// A document that shows whatever folder its window browses (the explorer's kind).
class CBrowsingDoc : public CMosaicDoc {
public:
    CBrowsingDoc() { m_browser = 1; }
};

std::string NewAlbum(const char* name)
{
    const std::string path = HomePath(name);
    EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    return path;
}

// TRUE when another opener could take the file for writing: nobody holds it open.
bool FileIsFree(const std::string& path)
{
    HRESULT hr = S_OK;
    const auto storage = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), 0, &hr));
    return storage != nullptr;
}

// One window thread: borrows the album for its document when told, gives it back when told.
class WindowThread {
public:
    explicit WindowThread(std::string path)
        : m_path(std::move(path))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~WindowThread()
    {
        m_step = 3;
        m_thread.join();
    }
    void Acquire() { m_step = 1; }
    void Release() { m_step = 2; }
    bool Acquired() const { return m_done.load() >= 1; }
    bool Released() const { return m_done.load() >= 2; }
    CAlbumStorage* storage = nullptr;
    CAlbumDoc* doc = nullptr;

private:
    void Run()
    {
        doc = NewAlbumDoc();
        while (m_step.load() < 1)
            Sleep(1);
        storage = OpenSharedStorage(m_path.c_str(), TRUE, FALSE, doc, FALSE);
        m_done = 1;
        while (m_step.load() < 2)
            Sleep(1);
        ReleaseSharedStorage(storage, doc);
        m_done = 2;
        while (m_step.load() < 3)
            Sleep(1);
        ComPtr<CAlbumDoc>::Adopt(doc).Reset(); // the reference NewAlbumDoc made
    }
    std::string m_path;
    std::atomic<int> m_step { 0 };
    std::atomic<int> m_done { 0 };
    std::thread m_thread;
};

} // namespace

TEST(StorageSharing, TwoWindowThreadsShareOneAlbumAndTheLastReleaseClosesIt)
{
    MasterHere here;
    const std::string album = NewAlbum("shared.kda");
    // The second window names the same file through another spelling of its folder.
    ASSERT_EQ(symlink(HomePath("").c_str(), HomePath("link").c_str()), 0);
    WindowThread first(album);
    WindowThread second(HomePath("link/shared.kda"));

    first.Acquire();
    ASSERT_TRUE(here.Pump([&] { return first.Acquired(); }));
    second.Acquire();
    ASSERT_TRUE(here.Pump([&] { return second.Acquired(); }));

    ASSERT_NE(first.storage, nullptr);
    EXPECT_EQ(first.storage, second.storage);
    EXPECT_EQ(first.storage->GetRefCount(), 2);
    EXPECT_EQ(CountStorageUsers(first.storage), 2u);
    EXPECT_EQ(first.doc->GetRefCount(), 2); // its own and the acquisition's
    EXPECT_EQ(second.doc->GetRefCount(), 2);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 1);
    EXPECT_FALSE(FileIsFree(album));

    // Released in the order they came: the storage lives on for the second.
    first.Release();
    ASSERT_TRUE(here.Pump([&] { return first.Released(); }));
    EXPECT_EQ(second.storage->GetRefCount(), 1);
    EXPECT_EQ(CountStorageUsers(second.storage), 1u);
    EXPECT_EQ(first.doc->GetRefCount(), 1);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 1);
    EXPECT_FALSE(FileIsFree(album));

    second.Release();
    ASSERT_TRUE(here.Pump([&] { return second.Released(); }));
    EXPECT_EQ(second.doc->GetRefCount(), 1);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 0);
    EXPECT_EQ(here.master->m_storageToDocuments.GetCount(), 0);
    EXPECT_TRUE(FileIsFree(album));

    // A following acquisition opens the file anew.
    CAlbumStorage* again = OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRefCount(), 1);
    EXPECT_EQ(CountStorageUsers(again), 0u); // acquired without a document
    ReleaseSharedStorage(again, nullptr);
    EXPECT_TRUE(FileIsFree(album));
}

TEST(StorageSharing, NamesThatDifferInCaseAreDifferentFiles)
{
    MasterHere here;
    const std::string lower = NewAlbum("trip.kda");
    const std::string upper = NewAlbum("Trip.kda");
    CAlbumStorage* a = OpenSharedStorage(lower.c_str(), TRUE, FALSE, nullptr, FALSE);
    CAlbumStorage* b = OpenSharedStorage(upper.c_str(), TRUE, FALSE, nullptr, FALSE);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ReleaseSharedStorage(a, nullptr);
    ReleaseSharedStorage(b, nullptr);
}

TEST(StorageSharing, TheFirstOpenersReadOnlyChoiceStaysAndSurvivesTheScreenSaver)
{
    MasterHere here;
    const std::string album = NewAlbum("cd.kda");
    CAlbumStorage* reader = OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, TRUE);
    CAlbumStorage* writer = OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE);
    ASSERT_EQ(reader, writer);
    EXPECT_TRUE(writer->IsReadOnly());

    // The screen saver closes every shared file and opens it again after.
    ::SendMessage(here.master->m_hWnd, WM_CORVA_SCREENSAVER, 1, 0);
    EXPECT_FALSE(reader->HasStorage());
    EXPECT_TRUE(FileIsFree(album));
    ::SendMessage(here.master->m_hWnd, WM_CORVA_SCREENSAVER, 0, 0);
    EXPECT_TRUE(reader->HasStorage());
    EXPECT_TRUE(reader->IsReadOnly());
    EXPECT_EQ(reader->GetRefCount(), 2);

    ReleaseSharedStorage(writer, nullptr);
    ReleaseSharedStorage(reader, nullptr);
}

TEST(StorageSharing, FindADocumentByKind)
{
    MasterHere here;
    const std::string album = NewAlbum("kinds.kda");
    auto explorer = ComPtr<CBrowsingDoc>::Adopt(new CBrowsingDoc);
    auto albumDoc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());

    CAlbumStorage* s1 = OpenSharedStorage(album.c_str(), TRUE, FALSE, explorer.Get(), FALSE);
    // One user answers whatever its kind.
    auto found = ComPtr<CCorvaDoc>::Adopt(FindOpenAlbumDocument(album.c_str(), 0));
    EXPECT_EQ(found.Get(), explorer.Get());
    EXPECT_EQ(explorer->GetRefCount(), 3);
    found.Reset();

    CAlbumStorage* s2 = OpenSharedStorage(album.c_str(), TRUE, FALSE, albumDoc.Get(), FALSE);
    found.Attach(FindOpenAlbumDocument(album.c_str(), 0));
    EXPECT_EQ(found.Get(), albumDoc.Get());
    found.Reset();
    found.Attach(FindOpenAlbumDocument(album.c_str(), 1));
    EXPECT_EQ(found.Get(), explorer.Get());
    found.Reset();
    EXPECT_EQ(FindOpenAlbumDocument(HomePath("other.kda").c_str(), 0), nullptr);

    ReleaseSharedStorage(s1, explorer.Get());
    ReleaseSharedStorage(s2, albumDoc.Get());
    EXPECT_EQ(explorer->GetRefCount(), 1);
    EXPECT_EQ(albumDoc->GetRefCount(), 1);
    explorer.Reset();
    albumDoc.Reset();
}

TEST(StorageSharing, ADocumentThatAcquiresTwiceGetsBothReferencesBack)
{
    MasterHere here;
    const std::string album = NewAlbum("twice.kda");
    auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    CAlbumStorage* a = OpenSharedStorage(album.c_str(), TRUE, FALSE, doc.Get(), FALSE);
    CAlbumStorage* b = OpenSharedStorage(album.c_str(), TRUE, FALSE, doc.Get(), FALSE);
    EXPECT_EQ(CountStorageUsers(a), 1u); // one document
    EXPECT_EQ(doc->GetRefCount(), 3);
    ReleaseSharedStorage(a, doc.Get());
    EXPECT_EQ(doc->GetRefCount(), 2);
    ReleaseSharedStorage(b, doc.Get());
    EXPECT_EQ(doc->GetRefCount(), 1);
    EXPECT_EQ(here.master->m_storageToDocuments.GetCount(), 0);
    doc.Reset();
}

TEST(StorageSharing, FailuresAnswerNothing)
{
    MasterHere here;
    HRESULT why = S_OK;
    EXPECT_EQ(OpenSharedStorage(HomePath("missing.kda").c_str(), TRUE, FALSE, nullptr, FALSE, &why),
        nullptr);
    EXPECT_EQ(why, STG_E_FILENOTFOUND);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 0);

    // A file that is not an album is not shown as an empty one.
    glimmora::test::WriteFileBytes(HomePath("junk.kda"), "not an album at all");
    EXPECT_EQ(OpenSharedStorage(HomePath("junk.kda").c_str(), TRUE, FALSE, nullptr, FALSE, &why),
        nullptr);
    EXPECT_TRUE(FAILED(why));

    // Compacting a path that is not open does nothing and says nothing.
    glimmora::automation::ClearShownMessageBoxes();
    EXPECT_EQ(CompactSharedStorage(HomePath("missing.kda").c_str()), 0);
    EXPECT_TRUE(glimmora::automation::ShownMessageBoxes().empty());

    // After the end of the logon nothing more is handed out, though the path is still open.
    const std::string album = NewAlbum("late.kda");
    CAlbumStorage* open = OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE);
    ASSERT_NE(open, nullptr);
    here.master->OnEndSession(TRUE);
    StorageRequest request;
    request.path = album.c_str();
    request.isAlbum = TRUE;
    EXPECT_EQ(here.master->AcquireStorage(request), nullptr);
    EXPECT_EQ(OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE), nullptr);
    request.storage = open;
    here.master->ReturnStorage(request);
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 0);
}

TEST(StorageSharing, NoMasterWindowNoStorage)
{
    HRESULT why = S_OK;
    const std::string album = NewAlbum("alone.kda");
    EXPECT_EQ(OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE, &why), nullptr);
    EXPECT_EQ(why, E_FAIL);
    EXPECT_EQ(FindOpenAlbumDocument(album.c_str(), 0), nullptr);
    EXPECT_EQ(CountStorageUsers(nullptr), 0u);
}

// A process without a master window (the screen saver's settings) gives its document a
// storage of its own: it holds the file while open, writes through it, and lets go of it when
// given back or when the document goes; the master window never hears of it.
TEST(StorageSharing, WithoutAMasterWindowADocumentOpensAStorageOfItsOwn)
{
    const std::string album = NewAlbum("own.kda");
    auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    ASSERT_FALSE(doc->OpenStorage(album.c_str(), FALSE));
    ASSERT_TRUE(doc->OpenOwnStorage(album.c_str(), FALSE));
    EXPECT_EQ(doc->GetStorageOpenResult(), S_OK);
    EXPECT_FALSE(doc->IsStorageReadOnly());
    EXPECT_FALSE(FileIsFree(album));
    CStringArray fields;
    fields.Add("Place");
    EXPECT_TRUE(doc->GetStorage()->SaveFieldNames(fields));
    doc->ReleaseStorage();
    EXPECT_EQ(doc->GetStorage(), nullptr);
    EXPECT_TRUE(FileIsFree(album));

    // What was written is in the file for the next opener; the document's end lets go too.
    ASSERT_TRUE(doc->OpenOwnStorage(album.c_str(), FALSE));
    EXPECT_FALSE(FileIsFree(album));
    CStringArray read;
    doc->GetStorage()->LoadFieldNames(read);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_STREQ(read[0], "Place");
    doc.Reset();
    EXPECT_TRUE(FileIsFree(album));

    // A path that cannot be opened leaves the document without a storage and says why.
    auto other = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    EXPECT_FALSE(other->OpenOwnStorage(HomePath("missing.kda").c_str(), FALSE));
    EXPECT_EQ(other->GetStorageOpenResult(), STG_E_FILENOTFOUND);
    EXPECT_EQ(other->GetStorage(), nullptr);
    EXPECT_FALSE(other->OpenOwnStorage("", FALSE));
}

TEST(StorageSharing, AlbumNamesThroughABorrowedStorage)
{
    MasterHere here;
    const std::string album = NewAlbum("named.kda");
    ASSERT_TRUE(SetAlbumNameInFile(album.c_str(), "Summer"));
    CString name;
    ASSERT_TRUE(ReadAlbumName(album.c_str(), name));
    EXPECT_STREQ(name, "Summer");

    {
        CAlbumStorage* storage = OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE);
        CStringArray fields;
        fields.Add("Place");
        storage->SaveFieldNames(fields);
        ReleaseSharedStorage(storage, nullptr);
    }
    CStringArray list;
    ASSERT_TRUE(ReadAlbumNameList(album.c_str(), 0, name, list));
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_STREQ(list[0], "Place");
    EXPECT_EQ(here.master->m_pathToStorage.GetCount(), 0);
    EXPECT_EQ(GetStorageAlbumInfo(nullptr, name), static_cast<DWORD>(-1));
}

// An album is listed by the name kept in it: read from the file in a process without the
// master window, and from the storage the master window holds while a window has the album
// open (no one else can open the file then).
TEST(StorageSharing, AnAlbumIsListedByItsNameAlsoWhileAWindowHoldsIt)
{
    auto listedName = [](const std::string& album) {
        CPtrArray entries;
        LoadAlbumList(entries);
        CString name = "<not listed>";
        for (void* p : entries) {
            auto* entry = static_cast<CAlbumListEntry*>(p);
            if (entry->path == album.c_str())
                name = entry->name;
            delete entry;
        }
        return std::string(name.GetString());
    };
    {
        ASSERT_EQ(GetMasterWindow(), nullptr);
        const std::string album = NewAlbum("alone.kda");
        auto* storage = new CAlbumStorage;
        ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
        DocumentSettings settings(1);
        storage->LoadSettings(settings);
        settings.albumName = "Lighthouse";
        EXPECT_TRUE(storage->SaveSettings(settings));
        CString released;
        storage->Release(released);
        EXPECT_TRUE(AddAlbumToList(album.c_str()));
        EXPECT_EQ(listedName(album), "Lighthouse");
    }
    MasterHere here;
    const std::string album = NewAlbum("held.kda");
    ASSERT_TRUE(SetAlbumNameInFile(album.c_str(), "Harbour"));
    CAlbumStorage* held = OpenSharedStorage(album.c_str(), TRUE, FALSE, nullptr, FALSE);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(AddAlbumToList(album.c_str()));
    ReleaseSharedStorage(held, nullptr);
    EXPECT_EQ(listedName(album), "Harbour");
}

TEST(StorageSharing, TheMasterClosingGivesBackWhatEndedWindowsHeld)
{
    const std::string album = NewAlbum("left.kda");
    {
        MasterHere here;
        auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
        doc->SetPathName(album.c_str(), FALSE);
        ASSERT_TRUE(doc->LoadContents());
        CStringArray paths;
        paths.Add("/p/a.jpg");
        ASSERT_TRUE(doc->AddFiles(paths, nullptr));
        // The window's thread ends without closing the document: the master holds the last
        // reference, through the acquisition.
        EXPECT_EQ(doc.Reset(), 1);
        ::SendMessage(here.master->m_hWnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(GetMasterFrame(), nullptr);
        here.Pump([] { return false; }, 200); // the end of the loop it posted
    }
    EXPECT_TRUE(FileIsFree(album));
    auto* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, TRUE));
    CDWordArray ids;
    EXPECT_TRUE(storage->LoadItemIds(ids));
    EXPECT_EQ(ids.GetSize(), 1);
    CString ignored;
    storage->Release(ignored);
}
