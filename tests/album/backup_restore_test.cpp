// tests/album/backup_restore_test.cpp
//
// The backup file and CD package, and restore and merge: a backup restored into an empty
// album gives back its records, categories, thumbnails and image files; merge remaps
// categories and never erases the album's values; damaged backups are refused with the
// album untouched; a failed or cancelled run never replaces an older file.
#include "album/maintenance/album_backup.h"
#include "album/maintenance/album_restore.h"
#include "album/maintenance/path_repair.h"

#include "album/internal/maintenance_helpers.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/win32/user/automation.h"
#include "tests/album/fake_album_doc.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

using album_test::FakeAlbumDoc;
using album_test::NewAlbumPath;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;
namespace automation = glimmora::automation;

namespace {

// Gives back the absolute path under the test home. The result of CreateFolderPath is not looked
// at, so a folder that could not be made shows up later, in the step that uses it.
std::string MakeFolder(const std::string& relative)
{
    const std::string path = HomePath(relative);
    CreateFolderPath(nullptr, path.c_str(), FALSE, FALSE);
    return path;
}

// Lists the names in one folder without going into subfolders. A folder that cannot be opened
// gives an empty list, the same as an empty folder.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            // Hidden files stay in the list, because just the two dot entries are skipped. That
            // lets callers notice temporary files left behind.
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        }
        closedir(dir);
    }
    // readdir promises no order, and callers compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Looks for a part of the text, and in the newest message box alone. An earlier box with the same
// words does not count, and with no box shown the answer is false.
bool LastBoxSays(const char* text)
{
    const auto boxes = automation::ShownMessageBoxes();
    return !boxes.empty() && boxes.back().text.find(text) != std::string::npos;
}

// An album of three photos with categories, a custom field, sounds and thumbnails; the
// photos' bytes are their names.
struct SourceAlbum {
    // Both members are set in this order before the constructor body runs, and the body relies on
    // both.
    std::string path = NewAlbumPath("source.kda");
    std::string photos = MakeFolder("photos");

    // The document lives just as long as this constructor, so the album is closed by the time a
    // test opens the same path again.
    SourceAlbum()
    {
        FakeAlbumDoc doc(path);
        const DWORD dogs = doc.AddCategory("Dogs");
        const DWORD cats = doc.AddCategory("Cats");
        // Custom values are matched to custom field names by position: "Place" is name 0, so the
        // "Garden" added first to an item below is its Place.
        doc.GetDocumentSettings().customFieldNames.Add("Place");
        // Settings in the document and settings in the storage are separate. A change in memory
        // has to be saved explicitly, here and for the album name below, or a later session would
        // not find it.
        doc.GetAlbumStorage()->SaveFieldNames(doc.GetDocumentSettings().customFieldNames);
        doc.GetDocumentSettings().albumName = "Pets";
        doc.GetAlbumStorage()->SaveSettings(doc.GetDocumentSettings());
        const char* names[] = { "a.jpg", "b.jpg", "c.jpg" };
        for (int i = 0; i < 3; ++i) {
            const std::string file = photos + "/" + names[i];
            WriteFileBytes(file, std::string("bytes of ") + names[i]);
            doc.AddItem(file, [&](CImageItem& item) {
                item.m_fields.thumbLabel = names[i];
                item.m_fields.keywords = "pet";
                item.m_fields.customValues.Add("Garden");
                // a.jpg gets Dogs, b.jpg and c.jpg get Cats. The round trip test relies on this
                // split to tell whether ids were mapped to the right category.
                item.m_fields.categoryIds.Add(i == 0 ? dogs : cats);
                item.SetThumbnailBitmap(album_test::MakeThumbnailBitmap(8, 6));
            });
        }
        const std::string sound = photos + "/a.wav";
        WriteFileBytes(sound, "sound bytes");
        // The sound is set after AddItem has returned, so the record has to be written again for
        // the change to reach the album file.
        doc.Item(photos + "/a.jpg")->m_fields.sound = sound.c_str();
        doc.WriteItem(doc.Item(photos + "/a.jpg"));
    }
};

// Turns on the four content switches and leaves every other option at its default. The target is a
// file path for Backup but a folder for PrepareForCD.
CBackupOptions AllOptions(const std::string& target)
{
    CBackupOptions options;
    options.SetTargetPath(target.c_str());
    options.SetThumbnails(1);
    options.SetImages(1);
    options.SetCategories(1);
    options.SetSounds(1);
    return options;
}

// Runs a whole backup in its own document session over the album file and gives back what Backup
// returned. Without a progress object the run cannot be cancelled through one.
BOOL BackUp(const std::string& album, const CBackupOptions& options,
    IMaintenanceProgress* progress = nullptr)
{
    FakeAlbumDoc doc(album);
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    CAlbumBackup backup(doc, nullptr, progress);
    // The result is kept in a variable instead of being returned at once, so that the item
    // references are released after a failed run too.
    const BOOL ok = backup.Backup(items, options);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) // the references GetAllItems handed out
        ComPtr<CImageItem>::Adopt(items[i]).Reset();
    return ok;
}

// Answers "not cancelled" n times and "cancelled" from then on, which places the stop at a fixed
// point of the run without any timing.
struct CancelAfter : IMaintenanceProgress {
    int left;
    explicit CancelAfter(int n)
        : left(n)
    {
    }
    void SetText(LPCTSTR) override { }
    // The value is tested before it is lowered. With n = 1 the first query sees 1 and goes on, the
    // second sees 0 and cancels.
    BOOL IsCancelled() override { return left-- <= 0; }
};

} // namespace

// Restores in one document session and checks the result in a second one, so the expectations on
// the records hold for what was saved and not just for what was in memory.
TEST(AlbumBackup, RoundTripIntoAnEmptyAlbumGivesBackRecordsCategoriesThumbnailsAndFiles)
{
    SourceAlbum source;
    const std::string backupFile = HomePath("backups/pets.kdb");
    ASSERT_TRUE(BackUp(source.path, AllOptions(backupFile)));
    EXPECT_TRUE(LastBoxSays("Operation complete."));
    // The exact listing also shows that no temporary file stays beside the finished backup.
    EXPECT_EQ(FolderEntries(HomePath("backups")), std::vector<std::string> { "pets.kdb" });

    // This folder differs from the photos folder of the source, so a file found here can only have
    // come out of the backup.
    const std::string restored = MakeFolder("restored");
    const std::string target = NewAlbumPath("empty.kda");
    {
        FakeAlbumDoc doc(target);
        CRestoreOptions options;
        options.SetSourceFile(backupFile.c_str());
        options.SetImageFolder(restored.c_str());
        options.SetSoundFolder(restored.c_str());
        options.SetThumbnails(1);
        options.SetImages(1);
        options.SetCategories(1);
        options.SetData(1);
        options.SetSounds(1);
        CAlbumRestore restore(doc, nullptr);
        ASSERT_TRUE(restore.Restore(options, TRUE));
        // This checks the settings of the live document. The checks after this scope read the
        // album file again.
        EXPECT_STREQ(doc.GetDocumentSettings().albumName, "Pets");
    }

    FakeAlbumDoc doc(target);
    ASSERT_EQ(doc.ItemCount(), 3u);
    ASSERT_EQ(doc.GetDocumentSettings().customFieldNames.GetSize(), 1);
    EXPECT_STREQ(doc.GetDocumentSettings().customFieldNames[0], "Place");
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" }) {
        // Restored items must point into the chosen image folder, not to the path they had in the
        // source album. Looking them up by the new path proves that.
        const std::string path = restored + "/" + name;
        CImageItem* item = doc.Item(path);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(ReadFileBytes(path), std::string("bytes of ") + name);
        EXPECT_STREQ(item->m_fields.thumbLabel, name);
        EXPECT_STREQ(item->m_fields.keywords, "pet");
        ASSERT_EQ(item->m_fields.customValues.GetSize(), 1);
        EXPECT_STREQ(item->m_fields.customValues[0], "Garden");
        ASSERT_EQ(item->m_fields.categoryIds.GetSize(), 1);
        // The expected id is looked up by name in the restored album, so the test does not depend
        // on ids being the same as in the source.
        const DWORD expected = doc.CategoryId(std::string(name) == "a.jpg" ? "Dogs" : "Cats");
        // Zero is ruled out first, so that the comparison below is made with a real category id.
        EXPECT_NE(expected, 0u);
        EXPECT_EQ(item->m_fields.categoryIds[0], expected);
        ASSERT_NE(item->GetThumbnailBitmap(), nullptr) << name;
    }
    // The sound path is rewritten like the image paths: it names the copy in the restore folder,
    // and that copy holds the original bytes.
    const CString sound = doc.Item(restored + "/a.jpg")->m_fields.sound;
    EXPECT_STREQ(sound, (restored + "/a.wav").c_str());
    EXPECT_EQ(ReadFileBytes(std::string(sound)), "sound bytes");
    // The source album was only read.
    FakeAlbumDoc original(source.path);
    EXPECT_NE(original.Item(source.photos + "/a.jpg"), nullptr);
}

// Positions act as insertion points, taken in item order. Item 0 at position 0 gives [0], item 1
// at position 0 gives [1, 0], and item 2 at position 1 gives [1, 2, 0], which is the order
// expected at the end.
TEST(AlbumBackup, DirectoryPlacesIdsByOrderPosition)
{
    const std::string album = NewAlbumPath("order.kda");
    {
        FakeAlbumDoc doc(album);
        const DWORD positions[] = { 0, 0, 1 };
        for (int i = 0; i < 3; ++i) {
            doc.AddItem("/p/" + std::to_string(i) + ".jpg",
                [&](CImageItem& item) { item.m_orderPosition = positions[i]; });
        }
    }
    CBackupOptions options;
    options.SetTargetPath(HomePath("order.kdb").c_str());
    ASSERT_TRUE(BackUp(album, options));
    // A backup file has the same layout as an album, so it can be opened as a document and its id
    // list read directly.
    FakeAlbumDoc backup(HomePath("order.kdb"));
    CDWordArray ids;
    ASSERT_TRUE(backup.GetAlbumStorage()->LoadItemIds(ids));
    ASSERT_EQ(ids.GetSize(), 3);
    std::vector<std::string> order;
    for (DWORD id : ids) {
        // LoadItem hands over a reference, and Adopt takes it without adding another, so the item
        // is freed at the end of each round.
        auto item = ComPtr<CImageItem>::Adopt(backup.GetAlbumStorage()->LoadItem(id, nullptr));
        order.emplace_back(item->m_path);
    }
    EXPECT_EQ(order, (std::vector<std::string> { "/p/1.jpg", "/p/2.jpg", "/p/0.jpg" }));
}

// A backup asked for thumbnails must fill in the missing ones, yet leave the items of the open
// album as they were.
TEST(AlbumBackup, ItemsWithoutThumbnailsGetThemFromTheDocument)
{
    const std::string album = NewAlbumPath("plain.kda");
    {
        FakeAlbumDoc doc(album);
        // No callback fills this item, so it has no thumbnail of its own.
        doc.AddItem("/p/a.jpg");
    }
    CBackupOptions options;
    options.SetTargetPath(HomePath("plain.kdb").c_str());
    options.SetThumbnails(1);
    {
        FakeAlbumDoc doc(album);
        // Lets the fake document supply a thumbnail on request. It is set on this session's
        // document because that is the one handed to the backup.
        doc.makeThumbnails = true;
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        CAlbumBackup backup(doc, nullptr);
        ASSERT_TRUE(backup.Backup(items, options));
        ComPtr<CImageItem>::Adopt(items[0]).Reset(); // GetAllItems's reference
        // The thumbnail made for the backup must not be attached to the album's own item, which
        // would change the open album as a side effect.
        EXPECT_EQ(doc.Item("/p/a.jpg")->GetThumbnailBitmap(), nullptr); // the album's item
    }
    FakeAlbumDoc backup(HomePath("plain.kdb"));
    CImageItem* item = backup.Item("/p/a.jpg");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetThumbnailBitmap(), nullptr);
    EXPECT_EQ(item->GetThumbnailBitmap()->Width, 80);
}

// Covers two ways to fail: the user stops the run, and the finished file cannot be put in place.
// In both cases what stood at the target stays and no partial file remains.
TEST(AlbumBackup, CancelledOrFailedRunsNeverReplaceAnOlderFile)
{
    SourceAlbum source;
    const std::string target = HomePath("keep/pets.kdb");
    MakeFolder("keep");
    WriteFileBytes(target, "the older backup");

    // The target already exists, so the run asks before replacing it. The answer has to be queued
    // before the run starts.
    automation::PushMessageBoxAnswer(IDYES); // replace it? yes
    // One query is let through, so the run is stopped after it has begun and not at its first
    // check.
    CancelAfter cancel(1);
    EXPECT_FALSE(BackUp(source.path, AllOptions(target), &cancel));
    EXPECT_TRUE(LastBoxSays("Stopped by user."));
    EXPECT_EQ(ReadFileBytes(target), "the older backup");
    // With the older file as the single entry, the cancelled run has also cleared away whatever it
    // wrote beside it.
    EXPECT_EQ(FolderEntries(HomePath("keep")), std::vector<std::string> { "pets.kdb" });

    // A target that cannot take the new file: a folder stands at its path.
    MakeFolder("blocked.kdb");
    EXPECT_FALSE(BackUp(source.path, AllOptions(HomePath("blocked.kdb"))));
    EXPECT_TRUE(LastBoxSays("Error writing"));
    // IsExistingFile is false for a folder, so this shows that the folder was not swapped for a
    // file.
    EXPECT_FALSE(IsExistingFile(HomePath("blocked.kdb").c_str()));
    // blocked.kdb stands directly in the home folder, so a leftover with ".~kdb" in its name would
    // be among these entries.
    for (const std::string& name : FolderEntries(glimmora::test::TempHome()))
        EXPECT_EQ(name.find(".~kdb"), std::string::npos) << name;
}

// A CD package is a folder with a copy of the album and an Images subfolder. The items in the copy
// point to the copied images, while the album that was open keeps its original paths.
TEST(AlbumBackup, CDPackagePointsToCopiesAndIsReadOnly)
{
    SourceAlbum source;
    const std::string package = HomePath("cd");
    MakeFolder("cd/Images");
    // A file with the same name but other content takes b.jpg's place in advance. The copy of
    // b.jpg then has to go to a Dup0 subfolder instead of overwriting it.
    WriteFileBytes(package + "/Images/b.jpg", "already there");
    {
        FakeAlbumDoc doc(source.path);
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        // Here the target path is the package folder, not a file.
        CBackupOptions options = AllOptions(package);
        CAlbumBackup backup(doc, nullptr);
        ASSERT_TRUE(backup.PrepareForCD(items, options));
        for (INT_PTR i = 0; i < items.GetSize(); ++i) // the references GetAllItems handed out
            ComPtr<CImageItem>::Adopt(items[i]).Reset();
        EXPECT_TRUE(LastBoxSays("Now you can copy"));
        // The album's own items still point to the originals.
        EXPECT_NE(doc.Item(source.photos + "/a.jpg"), nullptr);
    }
    const std::string copy = package + "/source.kda";
    struct stat st { };
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    // The mask 0222 holds the write bits of owner, group and others, so zero means that nobody has
    // write permission.
    EXPECT_EQ(st.st_mode & 0222, 0u);

    // The copy is read through the storage alone, without a document. The object is given up with
    // Release below, not with delete.
    CAlbumStorage* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(copy.c_str(), TRUE, TRUE, TRUE));
    CDWordArray ids;
    ASSERT_TRUE(storage->LoadItemIds(ids));
    std::vector<std::string> paths;
    for (DWORD id : ids) {
        auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(id, nullptr));
        paths.emplace_back(item->m_path);
        // The source photos hold "bytes of " plus their file name, so the expected content follows
        // from the last part of the path. Package file Dup0/b.jpg must therefore hold "bytes of
        // b.jpg", not "already there".
        EXPECT_EQ(
            ReadFileBytes(paths.back()), "bytes of " + std::string(GetFileName(item->m_path)));
    }
    CString ignored;
    storage->Release(ignored);
    EXPECT_EQ(paths,
        (std::vector<std::string> { package + "/Images/a.jpg", package + "/Images/Dup0/b.jpg",
            package + "/Images/c.jpg" }));
    // The file that was in the way keeps its content.
    EXPECT_EQ(ReadFileBytes(package + "/Images/b.jpg"), "already there");
}

// Each kind of damage must be found before anything is changed: the run fails with a message, the
// document and its file stay the same, and no image is written.
TEST(AlbumRestore, DamagedBackupIsRefusedAndTheAlbumStaysUntouched)
{
    SourceAlbum source;
    const std::string good = HomePath("good.kdb");
    ASSERT_TRUE(BackUp(source.path, AllOptions(good)));
    // The good bytes are kept in memory, so each row starts from an intact backup even though all
    // rows write to the same damaged.kdb.
    const std::string goodBytes = ReadFileBytes(good);

    // Each row makes a damaged copy of the good backup.
    struct Damage {
        const char* what;
        // The return type must be void because two of the rows use ASSERT_TRUE, which leaves the
        // function with a plain return. It ends just the lambda, not the test.
        std::function<void(const std::string&)> make;
    };
    const Damage damages[] = {
        { "truncated",
            [&](const std::string& p) {
                WriteFileBytes(p, goodBytes.substr(0, goodBytes.size() / 2));
            } },
        { "garbage header",
            [&](const std::string& p) {
                std::string bytes = goodBytes;
                // Overwrites at most the first 512 bytes and leaves the rest as it was. The second
                // condition keeps the loop inside a shorter file.
                for (size_t i = 0; i < 512 && i < bytes.size(); ++i)
                    bytes[i] = static_cast<char>(0xA5);
                WriteFileBytes(p, bytes);
            } },
        { "damaged item record",
            [&](const std::string& p) {
                WriteFileBytes(p, goodBytes);
                // The damage is made through the storage functions, so the container itself stays
                // readable and just one record in it is bad. This reaches checks that a truncated
                // file would not.
                auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(p.c_str()));
                ASSERT_TRUE(file);
                auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "2"));
                WriteStorageStream(stream.Get(), "\x09\x00\x01\x00\xff", 5);
                // The stream is let go before the storage is committed.
                stream.Reset();
                CommitStorage(file.Get());
            } },
        { "list names a missing record",
            [&](const std::string& p) {
                WriteFileBytes(p, goodBytes);
                auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(p.c_str()));
                ASSERT_TRUE(file);
                // The record goes but the id list is not touched, so the list still names id 3.
                DeleteStorageElement(file.Get(), "3");
                CommitStorage(file.Get());
            } },
    };
    // The target has a category and an item of its own, so there is something that a refused
    // restore could have harmed.
    const std::string target = NewAlbumPath("target.kda");
    {
        FakeAlbumDoc doc(target);
        doc.AddCategory("Birds");
        doc.AddItem("/mine/x.jpg", [](CImageItem& i) { i.m_fields.thumbLabel = "mine"; });
    }
    // Taken after the scope above has closed the document, so it is the settled state of the file.
    const std::string before = ReadFileBytes(target);
    for (const Damage& damage : damages) {
        const std::string damaged = HomePath("damaged.kdb");
        damage.make(damaged);
        {
            FakeAlbumDoc doc(target);
            CRestoreOptions options;
            // The stored settings are loaded first and the paths of this test are set on top of
            // them.
            options.LoadRestoreSettings();
            options.SetSourceFile(damaged.c_str());
            options.SetImageFolder(MakeFolder("out").c_str());
            CAlbumRestore restore(doc, nullptr);
            EXPECT_FALSE(restore.Restore(options, TRUE)) << damage.what;
            // Find returns -1 when the text is absent, so any other value means that the message
            // contains it.
            EXPECT_NE(restore.GetMessage().Find("Cannot open backup file"), -1) << damage.what;
            EXPECT_EQ(doc.ItemCount(), 1u) << damage.what;
            // No hint was recorded, so the refusal came before the document announced any change.
            EXPECT_TRUE(doc.hints.empty()) << damage.what;
        }
        // Compared byte for byte after the document is closed, so a write made on closing would be
        // noticed too.
        EXPECT_EQ(ReadFileBytes(target), before) << damage.what;
        EXPECT_TRUE(FolderEntries(HomePath("out")).empty()) << damage.what;
    }
}

namespace {

// Answers every conflict with "Set" and the mode given, keeping the offered text.
struct AnswerConflicts : IDataConflictResolver {
    int mode;
    // Tests read this count to check which differences are treated as conflicts.
    int asked = 0;
    explicit AnswerConflicts(int m)
        : mode(m)
    {
    }
    // The last two parameters carry the answer back: m receives the mode for the run to go on
    // with, value the text to store. IDOK accepts both.
    int ResolveConflict(
        LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR newValue, int& m, CString& value) override
    {
        ++asked;
        m = mode;
        value = newValue;
        return IDOK;
    }
};

} // namespace

// Both albums use category id 1 for different names, so copying ids unchanged would file the dogs
// under Cats. The merge has to match categories by name, add the missing one under a free id and
// translate the ids in every merged item.
TEST(AlbumRestore, MergeRemapsCategoriesAndNeverErasesTheAlbumsValues)
{
    // The other album: Dogs has id 1; one photo shared with this album, one new.
    const std::string other = NewAlbumPath("other.kda");
    {
        FakeAlbumDoc doc(other);
        const DWORD dogs = doc.AddCategory("Dogs");
        doc.AddItem("/shared/x.jpg", [&](CImageItem& i) {
            i.m_fields.keywords = "new words";
            i.m_fields.categoryIds.Add(dogs);
        }); // no label, no custom field "Place"
        doc.AddItem("/other/y.jpg", [&](CImageItem& i) {
            i.m_fields.thumbLabel = "y";
            i.m_fields.categoryIds.Add(dogs);
        });
        doc.GetSlideShowSettings().bytes = { 1, 2, 3 };
        doc.GetAlbumStorage()->SaveSlideshowSettings(doc.GetSlideShowSettings());
    }
    // This album: Cats has id 1, the highest id is 4, the shared photo has values.
    const std::string album = NewAlbumPath("album.kda");
    {
        FakeAlbumDoc doc(album);
        // The four names get the ids 1 to 4 in this order, which leaves 5 as the next free id.
        for (const char* name : { "Cats", "A", "B", "C" })
            doc.AddCategory(name);
        doc.GetDocumentSettings().customFieldNames.Add("Place");
        doc.GetAlbumStorage()->SaveFieldNames(doc.GetDocumentSettings().customFieldNames);
        doc.AddItem("/shared/x.jpg", [&](CImageItem& i) {
            i.m_fields.thumbLabel = "keep me";
            i.m_fields.keywords = "old words";
            i.m_fields.customValues.Add("Paris");
            i.m_fields.categoryIds.Add(1);
        });
        // One byte here against three in the other album, so the last check can tell whose
        // slideshow settings survived.
        doc.GetSlideShowSettings().bytes = { 9 };
        doc.GetAlbumStorage()->SaveSlideshowSettings(doc.GetSlideShowSettings());
    }
    {
        FakeAlbumDoc doc(album);
        CRestoreOptions options;
        options.LoadMergeSettings(other.c_str());
        AnswerConflicts takeNew(kConflictTakeNew);
        CAlbumRestore merge(doc, nullptr, nullptr, nullptr, &takeNew);
        ASSERT_TRUE(merge.Merge(options));
        EXPECT_EQ(takeNew.asked, 1); // keywords only: the other values are empty there
    }
    FakeAlbumDoc doc(album);
    // Dogs was id 1 in the other album. That id belongs to Cats here and the highest in use is 4,
    // so Dogs becomes 4 + 1 = 5, while Cats keeps its id.
    EXPECT_EQ(doc.CategoryId("Dogs"), 5u);
    EXPECT_EQ(doc.CategoryId("Cats"), 1u);
    CImageItem* shared = doc.Item("/shared/x.jpg");
    ASSERT_NE(shared, nullptr);
    // The other album has no label for this photo. An empty incoming value neither replaces the
    // current one nor counts as a conflict.
    EXPECT_STREQ(shared->m_fields.thumbLabel, "keep me");
    EXPECT_STREQ(shared->m_fields.keywords, "new words");
    ASSERT_EQ(shared->m_fields.customValues.GetSize(), 1);
    EXPECT_STREQ(shared->m_fields.customValues[0], "Paris");
    // Category lists are joined, not replaced: the item keeps its own 1 and gains 5, the
    // translated id of Dogs.
    EXPECT_EQ(std::vector<DWORD>(
                  shared->m_fields.categoryIds.begin(), shared->m_fields.categoryIds.end()),
        (std::vector<DWORD> { 1, 5 }));
    CImageItem* added = doc.Item("/other/y.jpg");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->m_fields.thumbLabel, "y");
    ASSERT_EQ(added->m_fields.categoryIds.GetSize(), 1);
    // An item that is new to this album gets the translated id as well, not the 1 stored in the
    // other album.
    EXPECT_EQ(added->m_fields.categoryIds[0], 5u);
    // The shared photo was recognised by its path and merged in place, so just one item was added.
    EXPECT_EQ(doc.ItemCount(), 2u);
    // The merged album's slideshow settings take the place of the album's.
    EXPECT_EQ(doc.GetSlideShowSettings().bytes, (std::vector<BYTE> { 1, 2, 3 }));
}

// Both photos have differing keywords, so two conflicts are possible. The table shows how the mode
// and the button given for the first one decide about the second.
TEST(AlbumRestore, ConflictModesAndCancel)
{
    const std::string other = NewAlbumPath("other.kda");
    {
        FakeAlbumDoc doc(other);
        doc.AddItem("/s/a.jpg", [](CImageItem& i) { i.m_fields.keywords = "theirs"; });
        doc.AddItem("/s/b.jpg", [](CImageItem& i) { i.m_fields.keywords = "theirs"; });
    }
    // The first two fields are what the resolver answers. The others are the expected keywords of
    // a.jpg and b.jpg and the expected number of questions.
    struct Case {
        int answerMode;
        int answer;
        const char* a;
        const char* b;
        int asked;
    };
    // Keep-current settles both conflicts with one question. Ask takes the new text but comes back
    // for the second photo, so it asks twice. Cancel ends the run at the first question with both
    // photos unchanged.
    const Case cases[] = {
        { kConflictKeepCurrent, IDOK, "mine", "mine", 1 },
        { kConflictAsk, IDOK, "theirs", "theirs", 2 },
        { kConflictAsk, IDCANCEL, "mine", "mine", 1 },
    };
    int run = 0;
    for (const Case& c : cases) {
        // The counter gives each case a fresh album, so no case sees the keywords left by the one
        // before.
        const std::string album = NewAlbumPath(("album" + std::to_string(run++) + ".kda").c_str());
        FakeAlbumDoc doc(album);
        doc.AddItem("/s/a.jpg", [](CImageItem& i) { i.m_fields.keywords = "mine"; });
        doc.AddItem("/s/b.jpg", [](CImageItem& i) { i.m_fields.keywords = "mine"; });
        struct Resolver : IDataConflictResolver {
            const Case* c;
            int asked = 0;
            int ResolveConflict(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR current, LPCTSTR newValue,
                int& mode, CString& value) override
            {
                ++asked;
                mode = c->answerMode;
                // In the cancel case this hands back the new text too. The photos must still say
                // "mine", so the value must be ignored when the answer is IDCANCEL.
                value = mode == kConflictKeepCurrent ? current : newValue;
                return c->answer;
            }
        } resolver;
        // Must be set before Merge runs, because ResolveConflict reads its answers through this
        // pointer.
        resolver.c = &c;
        CRestoreOptions options;
        options.LoadMergeSettings(other.c_str());
        CAlbumRestore merge(doc, nullptr, nullptr, nullptr, &resolver);
        // The comparison is between a BOOL and a bool, so Merge has to return exactly 1 on
        // success.
        EXPECT_EQ(merge.Merge(options), c.answer != IDCANCEL);
        EXPECT_EQ(resolver.asked, c.asked);
        EXPECT_STREQ(doc.Item("/s/a.jpg")->m_fields.keywords, c.a);
        EXPECT_STREQ(doc.Item("/s/b.jpg")->m_fields.keywords, c.b);
        EXPECT_EQ(doc.ItemCount(), 2u);
    }
}

// The mapping has one entry per target field, in target order. "Thumb label" finds "Thumb_label"
// (id 3) and "Place" finds "place" (id 48). "Other" has no partner and gets kNoSourceField.
TEST(AlbumRestore, AutomaticMappingPairsNamesIgnoringCaseAndUnderscores)
{
    std::vector<CFieldListEntry> sources { { "Thumb_label", 3 }, { "place", 48 } };
    std::vector<CFieldListEntry> targets { { "Thumb label", 10 }, { "Place", 48 },
        { "Other", 49 } };
    std::vector<CFieldMapping> mapping;
    BuildAutoMapping(sources, targets, mapping);
    ASSERT_EQ(mapping.size(), targets.size());
    EXPECT_EQ(mapping[0].sourceId, 3u);
    EXPECT_EQ(mapping[1].sourceId, 48u);
    EXPECT_EQ(mapping[2].sourceId, CFieldMapping::kNoSourceField);
}

// WriteUniqueFile changes its path argument to the place where the file was really written, so
// callers must use the path they get back. NextUniqueTick gives ids that do not repeat even when
// the clock has not moved on.
TEST(AlbumBackup, UniqueFilesAndTicks)
{
    const std::string folder = MakeFolder("files");
    const BYTE bytes[] = { 'x' };
    CString first = (folder + "/a.jpg").c_str();
    ASSERT_TRUE(WriteUniqueFile(first, folder.c_str(), "", bytes, 1, nullptr));
    // The path is taken since the first call, so the file goes into a numbered subfolder. An empty
    // base name means "Dup", which with number 0 gives Dup0.
    CString second = (folder + "/a.jpg").c_str();
    ASSERT_TRUE(WriteUniqueFile(second, folder.c_str(), "", bytes, 1, nullptr));
    EXPECT_STREQ(second, (folder + "/Dup0/a.jpg").c_str());
    CString third = (folder + "/a.jpg").c_str();
    ASSERT_TRUE(WriteUniqueFile(third, folder.c_str(), "Copies", bytes, 1, nullptr));
    EXPECT_STREQ(third, (folder + "/Copies0/a.jpg").c_str());
    // These paths end in "..", in "." or in nothing, so there is no file name to write to and the
    // call must fail.
    for (const char* bad : { "/..", "/.", "/" }) {
        CString path = (folder + bad).c_str();
        EXPECT_FALSE(WriteUniqueFile(path, folder.c_str(), "", bytes, 1, nullptr)) << bad;
    }
    // The first call finds b.jpg free and needs no subfolder, so the base name "../.." does not
    // come into play. The second call is the one that has to deal with it and must stay inside the
    // folder.
    CString escape = (folder + "/b.jpg").c_str();
    ASSERT_TRUE(WriteUniqueFile(escape, folder.c_str(), "../..", bytes, 1, nullptr));
    CString again = (folder + "/b.jpg").c_str();
    ASSERT_TRUE(WriteUniqueFile(again, folder.c_str(), "../..", bytes, 1, nullptr));
    EXPECT_STREQ(again, (folder + "/Dup0/b.jpg").c_str()); // not a name: "Dup" stands in

    DWORD tick = GetTickCount() + 100000; // ahead of the clock: each id is the last + 1
    const DWORD a = NextUniqueTick(tick);
    // Each call is given the id returned before it, which is how the ids form a rising chain: tick
    // + 1, then tick + 2.
    const DWORD b = NextUniqueTick(a);
    EXPECT_EQ(a, tick + 1);
    EXPECT_EQ(b, tick + 2);
}

namespace {

// An import filter over a table of texts: row 0 names the fields (nullptr: unreadable).
struct TableSource : IImportDataSource {
    std::vector<const char*> names;
    std::vector<std::vector<const char*>> rows;
    // Null means that the filter has no category list of its own, and GetCategories then returns
    // FALSE.
    const char* categories = nullptr;
    // Starts before the first row, because GetNextRecord steps forward before a value is read.
    int row = -1;
    bool started = false;
    bool stopped = false;

    BOOL Start() override { return started = true; }
    void Stop() override { stopped = true; }
    BOOL GetCategories(CString& text) override
    {
        if (!categories)
            return FALSE;
        text = categories;
        return TRUE;
    }
    BOOL GetFieldCount(LONG& count) override
    {
        count = static_cast<LONG>(names.size());
        return TRUE;
    }
    BOOL GetFieldName(int index, CString& name) override
    {
        if (!names[index])
            return FALSE;
        name = names[index];
        return TRUE;
    }
    // With three rows this is TRUE for rows 0, 1 and 2 and FALSE at 3. The cast keeps the
    // comparison between signed numbers.
    BOOL GetNextRecord() override { return ++row < static_cast<int>(rows.size()); }
    // Valid only after GetNextRecord has returned TRUE, and for an index within the row. A null
    // cell is reported as unreadable, which is not the same as an empty text.
    BOOL GetFieldValue(int index, CString& value) override
    {
        if (!rows[row][index])
            return FALSE;
        value = rows[row][index];
        return TRUE;
    }
};

} // namespace

// One import that adds a new photo, merges into a known one and passes over a record without a
// file name.
TEST(AlbumImport, RecordsAreMappedAddedAndMergedWithoutErasingValues)
{
    FakeAlbumDoc doc(NewAlbumPath("album.kda"));
    doc.GetDocumentSettings().customFieldNames.Add("Place");
    doc.AddItem("/known/a.jpg", [](CImageItem& i) {
        i.m_fields.thumbLabel = "kept";
        i.m_fields.customValues.Add("Rome");
    });
    TableSource filter;
    // The third name cannot be read, so the "x" in that column belongs to no field. The import
    // must go on with the remaining columns.
    filter.names = { "Name", "Thumb_label", nullptr, "Categories", "Place" };
    // The first row is new and names two categories separated by a semicolon. The second meets a
    // known photo with an empty label and an empty Place. The third has no path, so it cannot
    // become an item.
    filter.rows = {
        { "/new/b.jpg", "b", "x", "Sea;Beach", "Oslo" },
        { "/known/a.jpg", "", "x", "Sea", "" },
        { "", "nameless", "x", "", "" },
    };
    CAlbumRestore import(doc, nullptr);
    ASSERT_TRUE(import.Import(filter));
    // The filter must be told to stop once the records have been read.
    EXPECT_TRUE(filter.stopped);
    // The known photo plus the new one. The record without a path was dropped without making the
    // import fail.
    EXPECT_EQ(doc.ItemCount(), 2u);

    CImageItem* added = doc.Item("/new/b.jpg");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->m_fields.thumbLabel, "b");
    ASSERT_EQ(added->m_fields.customValues.GetSize(), 1);
    EXPECT_STREQ(added->m_fields.customValues[0], "Oslo");
    // The album had no categories before, so both were created by the import from the text of the
    // record.
    const DWORD sea = doc.CategoryId("Sea");
    const DWORD beach = doc.CategoryId("Beach");
    EXPECT_NE(sea, 0u);
    EXPECT_NE(beach, 0u);
    EXPECT_EQ(
        std::vector<DWORD>(added->m_fields.categoryIds.begin(), added->m_fields.categoryIds.end()),
        (std::vector<DWORD> { sea, beach }));

    CImageItem* known = doc.Item("/known/a.jpg");
    // The empty label and Place in the record leave the existing values alone.
    EXPECT_STREQ(known->m_fields.thumbLabel, "kept");
    EXPECT_STREQ(known->m_fields.customValues[0], "Rome");
    ASSERT_EQ(known->m_fields.categoryIds.GetSize(), 1);
    // Both records name Sea and both items end up with the same id, so the category was created
    // once and then reused.
    EXPECT_EQ(known->m_fields.categoryIds[0], sea);
}

TEST(AlbumImport, FilterListAlwaysOffersTheBuiltInFilters)
{
    CStringArray ids;
    GetImportFilterList(ids);
    // No filter is registered by the test, so these two are the built-in ones.
    ASSERT_EQ(ids.GetSize(), 2);
    CStringArray again;
    GetImportFilterList(again); // their subkeys were made: the list reads the same
    EXPECT_EQ(again.GetSize(), 2);
}

// Follows the media files named in the slideshow settings, and those named inside a playlist, from
// one album through a backup into another. Paths must be rewritten on both levels.
TEST(AlbumBackup, SlideshowMusicPlaylistsAndTextureTravelThroughABackup)
{
    const std::string media = MakeFolder("media");
    WriteFileBytes(media + "/paper.png", "texture bytes");
    WriteFileBytes(media + "/song.mp3", "song bytes");
    WriteFileBytes(media + "/one.mp3", "one bytes");
    WriteFileBytes(media + "/two.mp3", "two bytes");
    // The list mixes a name relative to its own folder with an absolute path, so both forms have
    // to be resolved when the backup collects the files.
    WriteFileBytes(media + "/list.m3u", "one.mp3\n" + media + "/two.mp3\n");
    // Declared out here because two documents hold a pointer to it, one for the backup and one for
    // the restore. It has to outlive both.
    album_test::FakeSlideShowMedia slideshow;
    const std::string album = NewAlbumPath("show.kda");
    {
        FakeAlbumDoc doc(album);
        doc.GetSlideShowSettings() = album_test::FakeSlideShowMedia::Profile(
            { media + "/paper.png", media + "/song.mp3", media + "/list.m3u" });
        doc.GetAlbumStorage()->SaveSlideshowSettings(doc.GetSlideShowSettings());
        // The test writes no file for this photo, and the backup is still expected to succeed.
        doc.AddItem(media + "/photo.jpg");
    }
    const std::string backupFile = HomePath("show.kdb");
    {
        FakeAlbumDoc doc(album);
        // Has to be set before the backup runs, since the paths are packed into the bytes of the
        // slideshow settings and this object is what can read them.
        doc.m_media = &slideshow;
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        CAlbumBackup backup(doc, nullptr);
        ASSERT_TRUE(backup.Backup(items, AllOptions(backupFile)));
        ComPtr<CImageItem>::Adopt(items[0]).Reset(); // GetAllItems's reference
    }
    const std::string restored = MakeFolder("restored");
    const std::string target = NewAlbumPath("target.kda");
    {
        FakeAlbumDoc doc(target);
        doc.m_media = &slideshow;
        CRestoreOptions options;
        options.LoadRestoreSettings();
        options.SetSourceFile(backupFile.c_str());
        options.SetImageFolder(restored.c_str());
        options.SetSoundFolder(restored.c_str());
        CAlbumRestore restore(doc, nullptr);
        ASSERT_TRUE(restore.Restore(options, FALSE));
    }
    FakeAlbumDoc doc(target);
    const auto lines = album_test::FakeSlideShowMedia::Lines(doc.GetSlideShowSettings());
    // Texture, song and playlist keep their order and now point into the restore folder.
    EXPECT_EQ(lines,
        (std::vector<std::string> {
            restored + "/paper.png", restored + "/song.mp3", restored + "/list.m3u" }));
    EXPECT_EQ(ReadFileBytes(restored + "/paper.png"), "texture bytes");
    EXPECT_EQ(ReadFileBytes(restored + "/song.mp3"), "song bytes");
    EXPECT_EQ(ReadFileBytes(restored + "/one.mp3"), "one bytes");
    EXPECT_EQ(ReadFileBytes(restored + "/two.mp3"), "two bytes");
    // The restored playlist is rewritten as well: its relative and its absolute entry both become
    // absolute paths to the restored copies.
    EXPECT_EQ(
        ReadFileBytes(restored + "/list.m3u"), restored + "/one.mp3\n" + restored + "/two.mp3\n");
}

// Replacing /old by /new turns /old/music/a.mp3 into /new/music/a.mp3. The empty texture line and
// /other/b.mp3, which is not under /old, stay as they are.
TEST(PathRepairMedia, MusicOfTheSlideshowIsRelinkedToo)
{
    album_test::FakeSlideShowMedia slideshow;
    const std::string album = NewAlbumPath("music.kda");
    {
        FakeAlbumDoc doc(album);
        doc.GetSlideShowSettings()
            = album_test::FakeSlideShowMedia::Profile({ "", "/old/music/a.mp3", "/other/b.mp3" });
        doc.GetAlbumStorage()->SaveSlideshowSettings(doc.GetSlideShowSettings());
    }
    {
        FakeAlbumDoc doc(album);
        doc.m_media = &slideshow;
        CRelinkOptions options;
        options.images = 0;
        options.music = 1;
        options.replaceDrive = 1;
        // The result is 0 although a music path is changed, so music does not count towards it.
        EXPECT_EQ(ChangeImagePath(doc, options, nullptr, "/old", "/new"), 0);
    }
    // Opened again, so the check reads the slideshow settings that the relink saved to the file.
    FakeAlbumDoc doc(album);
    EXPECT_EQ(album_test::FakeSlideShowMedia::Lines(doc.GetSlideShowSettings()),
        (std::vector<std::string> { "", "/new/music/a.mp3", "/other/b.mp3" }));
}

TEST(PathRepairMedia, ShowItemInFolderNeedsTheFolder)
{
    CAlbumItem item;
    // The folder "nowhere" is not made by this test, so the path names a folder that does not
    // exist.
    item.m_path = HomePath("nowhere/a.jpg").c_str();
    EXPECT_FALSE(ShowItemInFolder(&item, nullptr));
    EXPECT_TRUE(LastBoxSays("Source folder not found!"));
    item.m_path = "a.jpg"; // no folder: nothing to show, nothing said
    // The box from the first half would otherwise still be listed and the check for silence would
    // fail.
    automation::ClearShownMessageBoxes();
    EXPECT_FALSE(ShowItemInFolder(&item, nullptr));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

TEST(AlbumRestore, AFileThatCannotBeWrittenEndsTheRunWithItsError)
{
    SourceAlbum source;
    const std::string backupFile = HomePath("pets.kdb");
    ASSERT_TRUE(BackUp(source.path, AllOptions(backupFile)));
    // An ordinary file takes the place where a parent folder would be needed, so the image folder
    // below it cannot be created.
    WriteFileBytes(HomePath("plain-file"), "x");
    FakeAlbumDoc doc(NewAlbumPath("target.kda"));
    CRestoreOptions options;
    options.LoadRestoreSettings();
    options.SetSourceFile(backupFile.c_str());
    options.SetImageFolder(HomePath("plain-file/images").c_str()); // no folder can be made
    CAlbumRestore restore(doc, nullptr);
    // Drops the boxes of the successful backup, so the loop below looks at those of the restore
    // alone.
    automation::ClearShownMessageBoxes();
    EXPECT_FALSE(restore.Restore(options, FALSE));
    EXPECT_NE(restore.GetMessage().Find("Error writing to the file"), -1);
    // A write error ends the run early just as a cancel does, but it must not be reported to the
    // user as one.
    for (const auto& box : automation::ShownMessageBoxes())
        EXPECT_EQ(box.text.find("Stopped by user."), std::string::npos);
    // The backup holds three photos. A count of 1 shows that the run ended at the first file it
    // could not write and did not go on to the others.
    EXPECT_EQ(doc.ItemCount(), 1u); // the item being restored is kept, pointing where it was
}
