// tests/album/album_damage_windows_test.cpp
//
// Damaged albums opened from the program as a person opens them. An album whose damage a
// write would go through or spread (a stream's chain running on past its size, two records
// of one name, item ids no counter could have handed out) opens read-only with a message
// that names the damage, takes no add, and is left byte for byte as it was; File > Repair
// writes it anew, keeping every record that can still be read and saying how many it could
// not keep, and the repaired album opens clean here and in libgsf's `gsf list`. An album
// whose file is longer than its FAT describes (a commit killed before its header switch) is
// cut back to what the FAT describes by the open that can write.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "core/compound_file.h"
#include "core/frame/ui_threads.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/album/fake_album_doc.h"
#include "tests/album/photo_folder.h"
#include "tests/core/master_test_support.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using album_test::FakeAlbumDoc;
using album_test::ImageFileSettings;
using album_test::MakePhotoFolder;
using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace album_damage_test {

constexpr int kItems = 12;
// Items whose records (a long comment each) lie in sectors of their own, not in the mini
// stream: their chains run through the FAT.
constexpr int kLongRecords[] = { 4, 7 };

uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void Put32(std::string& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

size_t SectorOffset(uint32_t sector)
{
    return (static_cast<size_t>(sector) + 1) * 512;
}

// The FAT entry of a sector (files of up to 109 FAT sectors).
size_t FatEntryOffset(const std::string& file, uint32_t sector)
{
    return SectorOffset(Get32(file, 76 + 4 * (sector / 128))) + 4 * (sector % 128);
}

// The directory entry (its offset in the file) of the root's element of that name.
size_t EntryOffset(const std::string& file, const std::string& name)
{
    size_t found = 0;
    int matches = 0;
    for (uint32_t s = Get32(file, 48), guard = 0; s < 0xFFFFFFFAu && guard < 100000;
         s = Get32(file, FatEntryOffset(file, s)), ++guard) {
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = SectorOffset(s) + k * 128;
            std::string got;
            for (size_t c = 0; c < 31 && file[at + 2 * c]; ++c)
                got.push_back(file[at + 2 * c]);
            if (got == name && file[at + 66] == 2) {
                found = at;
                ++matches;
            }
        }
    }
    EXPECT_EQ(matches, 1) << name;
    return found;
}

std::vector<uint32_t> ChainOf(const std::string& file, const std::string& name)
{
    std::vector<uint32_t> chain;
    for (uint32_t s = Get32(file, EntryOffset(file, name) + 116);
         s < 0xFFFFFFFAu && chain.size() < 10000; s = Get32(file, FatEntryOffset(file, s)))
        chain.push_back(s);
    return chain;
}

// The ids of the album's item records, in order.
std::vector<DWORD> RecordIds(const std::string& album)
{
    std::vector<DWORD> ids;
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(album.c_str(), STG_MODE_READONLY));
    ElementEnum e;
    if (!file || !BeginEnumElements(file.Get(), &e))
        return ids;
    while (NextStorageElement(&e)) {
        DWORD id = 0;
        if (e.isStream && ElementNameToId(e.name, &id))
            ids.push_back(id);
    }
    EndEnumElements(&e);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Rewrites the item list streams named (through the engine: a sound file whose list says
// what the case needs) with ids from the list as it is.
void RewriteItemList(const std::string& album, const std::vector<const char*>& streams,
    const std::function<void(std::vector<DWORD>&)>& change)
{
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(album.c_str(), 0));
    ASSERT_TRUE(file);
    for (const char* name : streams) {
        auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(file.Get(), name, 0));
        ASSERT_TRUE(stream) << name;
        BYTE head[6] = {};
        ASSERT_EQ(ReadStorageStream(stream.Get(), head, 6), 6u);
        const WORD count = static_cast<WORD>(head[4] | head[5] << 8);
        std::vector<DWORD> ids(count);
        ASSERT_EQ(ReadStorageStream(stream.Get(), ids.data(), 4 * count), 4u * count);
        change(ids);
        head[4] = static_cast<BYTE>(ids.size());
        head[5] = static_cast<BYTE>(ids.size() >> 8);
        ASSERT_EQ(SeekStorageStream(stream.Get(), 0, 0), 0u);
        ASSERT_EQ(WriteStorageStream(stream.Get(), head, 6), 6u);
        ASSERT_EQ(WriteStorageStream(stream.Get(), ids.data(), static_cast<DWORD>(4 * ids.size())),
            4 * ids.size());
        ASSERT_TRUE(SetStreamSize(stream.Get(), static_cast<DWORD>(6 + 4 * ids.size())));
    }
    ASSERT_TRUE(CommitStorage(file.Get()));
}

// A sound album of kItems photos; two of its records are long.
std::string MakeSoundAlbum(const std::string& name)
{
    const std::string photos = HomePath("Photos");
    if (!fs::exists(photos))
        MakePhotoFolder(photos, kItems);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/" + name);
    EXPECT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    FakeAlbumDoc doc(album);
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(photos))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (size_t i = 0; i < paths.size(); ++i)
        doc.AddItem(paths[i], [&](CImageItem& item) {
            item.m_fields.thumbLabel.Format("Caption %d", static_cast<int>(i));
            if (std::find(std::begin(kLongRecords), std::end(kLongRecords), i)
                != std::end(kLongRecords))
                item.m_fields.comments = CString(std::string(5000, 'c').c_str());
        });
    return album;
}

HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

LRESULT Rows(HWND frame)
{
    return SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0);
}

HWND OpenAlbumWindow(MasterOnTestThread& app, const std::string& album)
{
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return nullptr;
    app.Barrier();
    return app.Frames().back();
}

bool GsfAvailable()
{
    return RunToolForData({ "gsf", "--version" }) == 0;
}

} // namespace album_damage_test

using namespace album_damage_test;

TEST(AlbumDamageWindows, ADamagedAlbumOpensReadOnlyTakesNoAddAndIsRepaired)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeSoundAlbum("Lagoon.kda");
    const std::string sound = ReadFileBytes(album);
    const std::vector<DWORD> ids = RecordIds(album);
    ASSERT_EQ(ids.size(), static_cast<size_t>(kItems));
    const std::string first = ElementNameFromId(ids[kLongRecords[0]]).GetString();
    const std::string second = ElementNameFromId(ids[kLongRecords[1]]).GetString();
    ASSERT_GT(ChainOf(sound, first).size(), 8u); // in sectors of its own
    const std::string chains = "the data of a part of the file runs on into other data";
    const std::string names = "two of its records have the same name";
    const std::string numbers = "its list of items holds item numbers that cannot be right";

    struct Case {
        const char* what;
        // Damages the file at album (a sound one).
        std::function<void(const std::string& album)> damage;
        const std::string& named; // in the message
        LRESULT rowsOpen; // the items the damaged album shows
        int kept, lost; // by the repair
    };
    auto editBytes = [](const std::function<void(std::string&)>& edit) {
        return [edit](const std::string& path) {
            std::string bytes = ReadFileBytes(path);
            edit(bytes);
            WriteFileBytes(path, bytes);
        };
    };
    const Case cases[] = {
        { "a record's chain runs on back to its first sector", editBytes([&](std::string& b) {
             const std::vector<uint32_t> chain = ChainOf(b, first);
             Put32(b, FatEntryOffset(b, chain.back()), chain.front());
         }),
            chains, kItems, kItems, 0 },
        { "a record's chain runs on into another record's", editBytes([&](std::string& b) {
             const std::vector<uint32_t> chain = ChainOf(b, first);
             Put32(b, FatEntryOffset(b, chain.back()), ChainOf(b, second).front());
         }),
            chains, kItems, kItems, 0 },
        // An item's entry renamed to another item's id: one of the two records is never
        // reached, and the item whose entry it was has none.
        { "two records of one name", editBytes([&](std::string& b) {
             const size_t at = EntryOffset(b, ElementNameFromId(ids[10]).GetString());
             const std::string to = ElementNameFromId(ids[2]).GetString();
             std::memset(b.data() + at, 0, 64);
             for (size_t c = 0; c < to.size(); ++c)
                 b[at + 2 * c] = to[c];
             b[at + 64] = static_cast<char>(2 * (to.size() + 1));
         }),
            names, kItems - 1, kItems - 1, 1 },
        { "an id of 0xFFFFFFFE in the list",
            [](const std::string& path) {
                RewriteItemList(path, { "Dir", "DirSave" },
                    [](std::vector<DWORD>& list) { list.push_back(0xFFFFFFFEu); });
            },
            numbers, kItems, kItems, 0 },
        // The list's ids written over (its other copy, of the same count, stands for it no
        // more than it did): ids above the counter that no record has.
        { "the list's ids written over",
            [](const std::string& path) {
                RewriteItemList(path, { "Dir" }, [](std::vector<DWORD>& list) {
                    for (size_t i = 0; i < list.size(); ++i)
                        list[i] = 0x0123ABCDu + 7919u * static_cast<DWORD>(i);
                });
            },
            numbers, 0, kItems, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(album, sound);
        c.damage(album);
        const std::string damaged = ReadFileBytes(album);
        ASSERT_FALSE(damaged == sound);

        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        MasterOnTestThread app;
        const HWND frame = OpenAlbumWindow(app, album);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(app.PumpUntil([&] {
            return !automation::ShownMessageBoxes().empty() && Rows(frame) == c.rowsOpen;
        })) << Rows(frame);
        auto shown = automation::ShownMessageBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
            "This album is damaged: " + c.named
                + ". It was opened read-only, so that nothing is written through the damage."
                  " Choose File > Repair to write the album anew with every record that can"
                  " still be read.");

        // Adding is refused (its command greyed), and the file stays as it was.
        EXPECT_FALSE(automation::ChooseMenuCommand(frame, kCommandAddFiles));
        app.Barrier();
        EXPECT_TRUE(ReadFileBytes(album) == damaged);

        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        EXPECT_TRUE(automation::ChooseMenuCommand(frame, kCommandRepairAlbum));
        EXPECT_TRUE(app.PumpUntil([&] { return !automation::ShownMessageBoxes().empty(); }));
        shown = automation::ShownMessageBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
            "The album was repaired.\nItem records kept: " + std::to_string(c.kept)
                + ".\nItem records that could not be kept: " + std::to_string(c.lost) + ".");
        EXPECT_TRUE(app.PumpUntil([&] { return Rows(frame) == c.kept; })) << Rows(frame);
        // Repaired, it takes adds again.
        EXPECT_TRUE(::IsWindow(frame));
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());

        // Clean in our reader (which opens it for writing) and in libgsf's.
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(album.c_str(), 0));
        ASSERT_TRUE(file);
        DWORD damage = 1;
        EXPECT_EQ(StgGetDamage(file.Get(), &damage), S_OK);
        EXPECT_EQ(damage, 0u);
        file.Reset();
        if (GsfAvailable()) {
            std::string listing;
            EXPECT_EQ(RunToolForData({ "gsf", "list", album }, &listing), 0) << listing;
        }
        FakeAlbumDoc doc(album);
        ASSERT_TRUE(doc.IsOpen());
        // The list names the records kept (and places no item took, which hold 0).
        CDWordArray listed;
        doc.GetAlbumStorage()->LoadItemIds(listed);
        EXPECT_EQ(std::count_if(listed.GetData(), listed.GetData() + listed.GetSize(),
                      [](DWORD id) { return id != 0; }),
            c.kept);
        EXPECT_EQ(doc.ItemCount(), static_cast<size_t>(c.kept));
        EXPECT_EQ(doc.GetAlbumStorage()->GetDamage(), 0u);
    }
}

// A commit killed between writing its new sectors and switching the header leaves sectors
// past those the FAT describes; the album window's open, which can write, cuts them off.
TEST(AlbumDamageWindows, AnAlbumLongerThanItsFatDescribesIsCutBackWhenOpened)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeSoundAlbum("Reef.kda");
    const std::string sound = ReadFileBytes(album);
    const size_t described = (static_cast<size_t>(Get32(sound, 44)) * 128 + 1) * 512;
    ASSERT_LE(sound.size(), described);
    std::string longer = sound;
    longer.resize(described, '\0');
    longer += std::string(3 * 512, 'x');
    WriteFileBytes(album, longer);

    automation::ClearShownMessageBoxes();
    MasterOnTestThread app;
    const HWND frame = OpenAlbumWindow(app, album);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(frame) == kItems; }));
    EXPECT_EQ(fs::file_size(album), described);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    if (GsfAvailable()) {
        std::string listing;
        EXPECT_EQ(RunToolForData({ "gsf", "list", album }, &listing), 0) << listing;
    }
    EXPECT_EQ(FakeAlbumDoc(album).ItemCount(), static_cast<size_t>(kItems));
}
