// tests/album/document_settings_test.cpp
//
// Document settings, window layout and synchronisation records: current round trips and
// the older versions the readers still accept.
#include "album/document_settings.h"
#include "tests/album/record_bytes.h"

#include <gtest/gtest.h>

using album_test::LoadBytes;
using album_test::RecordBytes;

namespace {

// The bytes come from the current FieldMaskSet writer rather than a fixed table, so the mask
// record embedded in an old settings stream follows any change to that writer.
std::vector<BYTE> FieldMaskBytes()
{
    FieldMaskSet set(1);
    return album_archive::StoreToBytes([&](CArchive& ar) { set.Serialize(ar); });
}

// A "Settings" stream of an old version (below 0x10005), with the given size code.
std::vector<BYTE> OldSettings(DWORD version, WORD sizeCode)
{
    // The reader takes fields by position, so a DWORD added or dropped here shifts everything
    // after it. The 12 is what comes back as pictureItem, and the size code takes only 16 bits.
    RecordBytes b;
    b.Dword(version).String("Old album").Word(sizeCode).String("/").Dword(1).Dword(12).Dword(0);
    b.Dword(1).String("/drop").Dword(0);
    // From 0x10004 on, the stream holds a DWORD and the profile name, which an album reads back as
    // slideshowSource 2 and "Travel". Before that come 36 zero bytes and a string that must not
    // surface as the profile: the album row for 0x10003 expects "Default for this album".
    if (version >= 0x10004)
        b.Dword(2).String("Travel");
    else
        b.Zeros(36).String("ignored");
    b.Dword(0x10001).Dword(0).Dword(100).Dword(100); // the retired record, version 0x10001
    b.Dword(1); // compression
    b.Bytes(FieldMaskBytes());
    b.Dword(0).Dword(0); // two ignored DWORDs
    return b.Get();
}

} // namespace

TEST(DocumentSettings, CurrentFormRoundTrips)
{
    DocumentSettings settings(1);
    settings.albumName = "Holidays";
    settings.sizeCX = 160;
    settings.sizeCY = 120;
    settings.itemRoot = "/media/disk";
    settings.categoriesFromFolders = 1;
    settings.pictureItem = 9;
    settings.optionWord = 0x55;
    settings.saveThumbs = 0;
    settings.defaultFolder = "/drop";
    settings.slideshowSource = 2;
    settings.profileName = "Fast";
    // The two values differ, 0 and 1, so what is read back shows which of them wins.
    settings.compression = 0;
    settings.compressionCopy = 1;
    settings.lastSortKey = 8;
    settings.lastDescending = 1;
    settings.foundFilterA = 1;
    settings.foundFilterB = 2;
    settings.soundFolder = "/snd";
    settings.currentOrderName = "Mine";
    settings.currentResultsName = "Found";
    settings.extraValue = 77;
    // The sync record is an owned pointer that stays null in settings read from old streams, so it
    // has to be made before its fields can be set.
    settings.sync = std::make_unique<SyncSettings>();
    settings.sync->monitoring = 1;
    settings.sync->period = 15;
    settings.sync->filter = "*.jpg";
    auto folder = std::make_unique<SyncFolder>();
    folder->path = "/Photos/New";
    folder->selected = 0;
    // Ownership moves into the list and leaves folder null, so its fields must be filled in before
    // this line.
    settings.sync->folders.push_back(std::move(folder));
    settings.sync->initialValues.keywords = "new";
    settings.sync->initialValues.fieldValues["Place"] = "Home";
    settings.sync->initialValues.chosenCategories.Add("Inbox");

    // Writer and reader get the same album flag. The older versions tested below show that the
    // flag changes what a reader makes of a stream.
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { settings.Serialize(ar, TRUE); });
    DocumentSettings back(1);
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar, TRUE); }));
    EXPECT_EQ(back.albumName, "Holidays");
    EXPECT_EQ(back.sizeCX, 160u);
    // viewSizeCY was not set above, yet it reads back as 120, the value given to sizeCY.
    EXPECT_EQ(back.viewSizeCY, 120u);
    EXPECT_EQ(back.itemRoot, "/media/disk");
    EXPECT_EQ(back.pictureItem, 9u);
    EXPECT_EQ(back.optionWord, 0x55u);
    EXPECT_EQ(back.saveThumbs, 0u);
    EXPECT_EQ(back.slideshowSource, 2u);
    EXPECT_EQ(back.profileName, "Fast");
    // Compression and its copy both come back with the copy's value.
    EXPECT_EQ(back.compression, 1u);
    EXPECT_EQ(back.compressionCopy, 1u);
    EXPECT_EQ(back.lastSortKey, 8u);
    EXPECT_EQ(back.foundFilterB, 2u);
    EXPECT_EQ(back.soundFolder, "/snd");
    EXPECT_EQ(back.currentOrderName, "Mine");
    EXPECT_EQ(back.extraValue, 77u);
    // This is an ASSERT because the lines after it dereference the pointer, and a null one would
    // end the whole run instead of failing this test.
    ASSERT_TRUE(back.sync);
    EXPECT_EQ(back.sync->period, 15u);
    EXPECT_EQ(back.sync->filter, "*.jpg");
    ASSERT_EQ(back.sync->folders.size(), 1u);
    EXPECT_EQ(back.sync->folders[0]->path, "/Photos/New");
    EXPECT_EQ(back.sync->folders[0]->selected, 0u);
    CString place;
    EXPECT_TRUE(back.sync->initialValues.fieldValues.Lookup("Place", place));
    EXPECT_EQ(place, "Home");
    EXPECT_EQ(back.sync->initialValues.chosenCategories[0], "Inbox");
}

TEST(DocumentSettings, OlderVersionsForAlbumsAndMosaics)
{
    // Each row: version, size code, album?, expected size, source, profile name.
    const struct {
        DWORD version;
        // The code is not the size itself: the rows map 1 to 80, 3 to 100, 6 to 200 and 9 to 64,
        // so a higher code need not mean a larger size.
        WORD code;
        BOOL album;
        DWORD size;
        // Documents that are not albums do not take the stored source and profile: the last row's
        // stream holds 2 and "Travel", but 0 and "Default" are expected.
        DWORD source;
        const char* profile;
    } kRows[] = {
        { 0x10003, 1, TRUE, 80, 1, "Default for this album" },
        { 0x10003, 1, FALSE, 80, 0, "Default" },
        { 0x10004, 3, TRUE, 100, 2, "Travel" },
        { 0x10004, 9, TRUE, 64, 2, "Travel" },
        { 0x10004, 6, FALSE, 200, 0, "Default" },
    };
    for (const auto& row : kRows) {
        // The last two digits of the trace number are the size code: version 0x10003 is 65539, so
        // with code 1 a failure shows 6553901.
        SCOPED_TRACE(row.version * 100 + row.code);
        // The constructor argument and the flag given to Serialize come from the same row, so both
        // describe the same kind of document.
        DocumentSettings settings(row.album ? 1 : 0);
        ASSERT_TRUE(LoadBytes(OldSettings(row.version, row.code),
            [&](CArchive& ar) { settings.Serialize(ar, row.album); }));
        EXPECT_EQ(settings.albumName, "Old album");
        EXPECT_EQ(settings.pictureItem, 12u);
        EXPECT_EQ(settings.sizeCX, row.size);
        EXPECT_EQ(settings.sizeCY, row.size);
        // One size code fills the stored width and height and the view size as well.
        EXPECT_EQ(settings.viewSizeCX, row.size);
        EXPECT_EQ(settings.slideshowSource, row.source);
        EXPECT_EQ(settings.profileName, row.profile);
        EXPECT_EQ(settings.compression, 1u);
        EXPECT_FALSE(settings.sync);
    }
}

TEST(WindowLayout, PanesAndVersions)
{
    CWindowLayout layout;
    // The three answers fit pane numbers that are single bits: 8 is 1 << 3 and gives panes[3], 3
    // has two bits set, and 16 would be index 4. The last two give null, so a caller has to check
    // the result.
    EXPECT_EQ(layout.GetPane(3), nullptr);
    EXPECT_EQ(layout.GetPane(16), nullptr);
    EXPECT_EQ(layout.GetPane(8), &layout.panes[3]);

    layout.placement.showCmd = 3;
    layout.layoutMosaic = 0x20001;
    layout.splitter[2] = 240;
    layout.panes[1].sortKey = 7;
    layout.panes[1].topItem = 0x12345; // past a 16-bit row number
    layout.panes[1].valueList.Add(99);
    layout.dockedPane.viewStyle = 2;
    layout.dockState.Add(1);
    layout.dockState.Add(2);
    layout.spare[3] = 44;
    layout.colorGrid = 0x123456;
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { layout.Serialize(ar); });
    CWindowLayout back;
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_EQ(back.placement.showCmd, 3u);
    EXPECT_EQ(back.layoutMosaic, 0x20001u);
    EXPECT_EQ(back.splitter[2], 240);
    EXPECT_EQ(back.panes[1].sortKey, 7u);
    EXPECT_EQ(back.panes[1].topItem, 0x12345u);
    EXPECT_EQ(back.panes[1].valueList[0], 99u);
    EXPECT_EQ(back.dockedPane.viewStyle, 2u);
    EXPECT_EQ(back.dockState.GetSize(), 2);
    EXPECT_EQ(back.spare[3], 44u);
    EXPECT_EQ(back.colorGrid, 0x123456u);

    // A 0x10007 stream has neither spare words nor colours: they keep their values.
    std::vector<BYTE> old(bytes.begin(), bytes.end() - 13 * 4);
    // The version is the first DWORD, lowest byte first, so changing this one byte makes it
    // 0x10007. The 13 DWORDs dropped from the end, 52 bytes, are the spare words and colours; the
    // cut must change if anything is added to the end of the record.
    old[0] = 0x07;
    CWindowLayout fresh;
    ASSERT_TRUE(LoadBytes(old, [&](CArchive& ar) { fresh.Serialize(ar); }));
    EXPECT_EQ(fresh.spare[3], 0u);
    // Comparing with a newly made layout keeps this check right if the default colour changes.
    EXPECT_EQ(fresh.colorGrid, CWindowLayout().colorGrid);
    EXPECT_EQ(fresh.panes[1].sortKey, 7u);
}

TEST(WindowLayout, PaneRecordsBefore0x10002HaveNoShowStates)
{
    RecordBytes b;
    // In stream order, 3 is the sort key, the word 5 the top item and the 2 after it the thumb
    // style. Count(0) is an empty value list, and the record ends there, while the 0x10009 records
    // below go on with one more DWORD.
    b.Dword(0x10001).Dword(3).Dword(1).Dword(0).Dword(0).Word(5);
    b.Dword(0).Dword(0).Dword(2).Dword(1).Dword(0).Dword(0).Dword(0).Count(0);
    PaneRecord pane;
    // Cleared before loading, so that the check at the end can tell a field left alone from one
    // the reader fills in.
    pane.showStates = 0;
    ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { pane.Serialize(ar); }));
    EXPECT_EQ(pane.sortKey, 3u);
    EXPECT_EQ(pane.topItem, 5u);
    EXPECT_EQ(pane.thumbStyle, 2u);
    EXPECT_EQ(pane.showStates, 0u);

    // Copy must carry over whatever Differs looks at, or a fresh copy would count as changed. One
    // changed field is enough to make the panes differ.
    PaneRecord other;
    other.Copy(pane);
    EXPECT_FALSE(pane.Differs(other));
    other.drawGrid = 1;
    EXPECT_TRUE(pane.Differs(other));
}

// The top item's low half stays in its word, where earlier readers find it; its high half is
// the DWORD before, which earlier writers left 0 and which a value wider than a half word
// never came from.
TEST(WindowLayout, TopItemKeepsItsHighHalfInTheWordBeforeIt)
{
    struct Case {
        const char* what;
        DWORD before; // the DWORD ahead of the top item's word
        WORD low;
        DWORD want;
    };
    // The expected value is before * 0x10000 + low as long as before fits 16 bits: 1 and 0x2345
    // give 0x12345. With 0x10000 it does not fit, so it is dropped and the low word 7 stands
    // alone.
    const Case kCases[] = {
        { "an earlier layout", 0, 5, 5 },
        { "past row 65,535", 1, 0x2345, 0x12345 },
        { "the last row a DWORD counts", 0xFFFF, 0xFFFF, 0xFFFFFFFF },
        { "not a half word", 0x10000, 7, 7 },
    };
    for (const Case& c : kCases) {
        RecordBytes b;
        b.Dword(0x10009).Dword(2).Dword(0).Dword(0).Dword(c.before).Word(c.low);
        b.Dword(1).Dword(1).Dword(5).Dword(0).Dword(0).Dword(1).Dword(0).Count(0).Dword(1);
        PaneRecord pane;
        ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { pane.Serialize(ar); })) << c.what;
        EXPECT_EQ(pane.topItem, c.want) << c.what;
        // The thumb style follows the top item in the stream, so reading 5 here shows that the
        // reader stayed in step, even when it dropped the high half.
        EXPECT_EQ(pane.thumbStyle, 5u) << c.what;
    }

    // Written, the record is as long as before and its word holds the low half.
    PaneRecord pane;
    // 0x12345 is split into 1 for the DWORD and 0x2345 for the word. The other numbers expected
    // below are those of a new pane, so a changed default fails this comparison too.
    pane.topItem = 0x12345;
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { pane.Serialize(ar); });
    RecordBytes b;
    b.Dword(0x10009).Dword(2).Dword(0).Dword(0).Dword(1).Word(0x2345);
    b.Dword(1).Dword(1).Dword(5).Dword(0).Dword(0).Dword(1).Dword(0).Count(0).Dword(1);
    EXPECT_EQ(bytes, b.Get());
}

TEST(DocumentSettings, DamagedStreamsKeepWhatWasRead)
{
    DocumentSettings settings(1);
    settings.albumName = "Name";
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { settings.Serialize(ar, TRUE); });
    // keep stays below the full length, so each stream lacks at least one byte and its load has to
    // fail. The lengths tried are 0, 5, 10 and so on.
    for (size_t keep = 0; keep < bytes.size(); keep += 5) {
        DocumentSettings back(1);
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        EXPECT_FALSE(LoadBytes(cut, [&](CArchive& ar) { back.Serialize(ar, TRUE); })) << keep;
        // The version takes 4 bytes, the length of the name 1 and "Name" itself 4, so the name is
        // complete after 9 bytes. Shorter cuts promise nothing about it.
        if (keep > 9)
            EXPECT_EQ(back.albumName, "Name");
    }
}

TEST(SyncSettings, CopyReplacesTheFoldersAndKeepsNothingShared)
{
    const auto addFolder = [](SyncSettings& s, const char* path, DWORD selected) {
        auto folder = std::make_unique<SyncFolder>();
        folder->path = path;
        folder->selected = selected;
        s.folders.push_back(std::move(folder));
    };
    SyncSettings source;
    source.monitoring = 1;
    source.period = 30;
    source.filter = "*.png";
    source.initialValues.keywords = "synced";
    addFolder(source, "/Photos/A", 1);
    addFolder(source, "/Photos/B", 0);

    SyncSettings target;
    // The target starts with more folders than the source, so a Copy that appended would end with
    // five, and one that only overwrote would leave the third behind.
    addFolder(target, "/Old/One", 1);
    addFolder(target, "/Old/Two", 1);
    addFolder(target, "/Old/Three", 1);
    for (int round = 0; round < 2; ++round) { // copying twice gives the same as once
        SCOPED_TRACE(round);
        target.Copy(source);
        ASSERT_EQ(target.folders.size(), 2u);
        EXPECT_EQ(target.folders[0]->path, "/Photos/A");
        EXPECT_EQ(target.folders[1]->path, "/Photos/B");
        EXPECT_EQ(target.folders[1]->selected, 0u);
        EXPECT_EQ(target.monitoring, 1u);
        EXPECT_EQ(target.period, 30u);
        EXPECT_EQ(target.filter, "*.png");
        EXPECT_EQ(target.initialValues.keywords, "synced");
    }
    // The folders are the copy's own.
    source.folders[0]->path = "/Elsewhere";
    // Copy has to duplicate each SyncFolder: with shared objects, the new path given to the
    // source's folder would show up here.
    EXPECT_EQ(target.folders[0]->path, "/Photos/A");

    // Copying onto itself changes nothing.
    target.Copy(target);
    // A Copy that empties its own folders before reading the source's would lose them here, as
    // both are the same list.
    ASSERT_EQ(target.folders.size(), 2u);
    EXPECT_EQ(target.folders[1]->path, "/Photos/B");

    // A copy of settings without folders leaves none.
    target.Copy(SyncSettings());
    EXPECT_TRUE(target.folders.empty());
    // The filter goes back to "*.*", the value of newly made settings, so the plain fields are
    // replaced even when there are no folders to copy.
    EXPECT_EQ(target.filter, "*.*");
}
