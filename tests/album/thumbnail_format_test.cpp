// tests/album/thumbnail_format_test.cpp
//
// The "GlimmoraThumbnailFormat" block: folder and album sources read back by folder and album
// documents, item paths moved to the receiver's root, the older form without the album path,
// and damaged blocks that give the items read before the damage and nothing more, and are
// told apart from a whole block.
#include "album/document_helpers.h"
#include "album/thumbnails/thumbnail_format.h"

#include "core/path_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using glimmora::test::HomePath;

namespace {

// The reader calls CreateItem for each record it accepts, so the template argument decides whether
// a test plays a folder document (CImageItem) or an album document (CAlbumItem).
template <class Item> class Creator final : public IItemCreator {
public:
    CImageItem* CreateItem() const override { return new Item; }
};

// The array is emptied after the release so that it keeps no pointers to items that may be gone.
void ReleaseAll(CPtrArray& items)
{
    ReleaseItems(items);
    items.RemoveAll();
}

// Copies GlobalSize bytes. The tests that trim or cut the block count on that being exactly the
// length written, with no padding at the end.
std::string BytesOf(HGLOBAL block)
{
    const auto* at = static_cast<const char*>(GlobalLock(block));
    std::string bytes(at, GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// The caller frees the block. An empty string skips the copy but still goes through GlobalAlloc,
// which the cut at 0 in the damage test uses.
HGLOBAL BlockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Gathers what one read gives back. The destructor releases the items, so a test that leaves early
// through a failed ASSERT drops them too.
struct Read {
    CPtrArray items;
    CStringArray paths;
    CString folder, root, albumPath;
    DWORD album = 0;
    BOOL whole = FALSE;
    ~Read() { ReleaseAll(items); }
};

// Nothing in out is cleared first, so a test can preset a field and see whether the reader wrote
// to it.
void ReadBlock(HGLOBAL block, const IItemCreator& creator, LPCTSTR receiverRoot, Read& out)
{
    out.album = ReadThumbnailFormatData(block, out.items, out.paths, out.folder, out.root, creator,
        receiverRoot, out.albumPath, &out.whole);
}

// Two folder items with bare names.
HGLOBAL FolderBlock(const CString& folder)
{
    CPtrArray items;
    for (const char* name : { "a.jpg", "b.jpg" }) {
        auto* item = new CImageItem;
        item->m_path = name;
        // The keywords repeat the name, so a test can tell that a record's fields came through and
        // not just its path.
        item->m_fields.keywords = name;
        items.Add(item);
    }
    ThumbnailFormatSource source;
    source.folder = folder;
    source.itemRoot = GetPathRoot(folder);
    HGLOBAL block = MakeThumbnailFormatData(items, source);
    // The block is finished by now and does not need the items, so they go before the handle is
    // returned.
    ReleaseAll(items);
    return block;
}

TEST(ThumbnailFormat, FolderItemsComeBackUnderTheSourceFolder)
{
    const CString folder = HomePath("Photos").c_str();
    HGLOBAL block = FolderBlock(folder);
    ASSERT_NE(block, nullptr);
    Read read;
    // The receiver's root equals the source's root here, so the paths must come back unmoved.
    ReadBlock(block, Creator<CImageItem>(), GetPathRoot(folder), read);
    EXPECT_EQ(read.album, 0u);
    EXPECT_EQ(read.folder, folder);
    ASSERT_EQ(read.items.GetSize(), 2);
    EXPECT_EQ(read.paths[0], CombinePath(folder, "a.jpg"));
    EXPECT_EQ(static_cast<CImageItem*>(read.items[1])->m_fields.keywords, "b.jpg");
    EXPECT_TRUE(read.albumPath.IsEmpty());
    GlobalFree(block);
}

TEST(ThumbnailFormat, AlbumItemsMoveToTheReceiversRootAndCarryTheirNames)
{
    const CString path = HomePath("Photos/a.jpg").c_str();
    const CString root = GetPathRoot(path);
    CPtrArray items;
    auto* item = new CAlbumItem;
    item->m_path = path;
    // A name already on the item. The single "Holidays" expected below shows that the block takes
    // its names from the source's callback and does not add to this one.
    item->m_fields.carriedCategoryNames.Add("old");
    items.Add(item);
    ThumbnailFormatSource source;
    source.album = TRUE;
    source.itemRoot = root;
    source.albumPath = HomePath("trip.kda").c_str();
    source.names = [](const CImageItem&, CStringArray& categories, CStringArray& fields) {
        categories.Add("Holidays");
        fields.Add("Place");
    };
    HGLOBAL block = MakeThumbnailFormatData(items, source);
    ReleaseAll(items);
    ASSERT_NE(block, nullptr);

    // A folder document reading album data makes folder items that keep their album paths.
    for (const char* receiverRoot : { static_cast<LPCTSTR>(root), "/mnt/elsewhere" }) {
        Read read;
        ReadBlock(block, Creator<CImageItem>(), receiverRoot, read);
        EXPECT_EQ(read.album, 1u);
        EXPECT_EQ(read.albumPath, HomePath("trip.kda").c_str());
        ASSERT_EQ(read.items.GetSize(), 1);
        CString expected = path;
        // With the source's own root this changes nothing; with "/mnt/elsewhere" the expected path
        // moves to that root.
        ReplacePathRoot(expected, receiverRoot);
        EXPECT_EQ(read.paths[0], expected);
        const auto* got = static_cast<CImageItem*>(read.items[0]);
        ASSERT_EQ(got->m_fields.carriedCategoryNames.GetSize(), 1);
        EXPECT_EQ(got->m_fields.carriedCategoryNames[0], "Holidays");
        EXPECT_EQ(got->m_fields.carriedCustomFieldNames[0], "Place");
    }
    GlobalFree(block);
}

TEST(ThumbnailFormat, OlderBlockWithoutTheAlbumPath)
{
    HGLOBAL current = FolderBlock(HomePath("Photos").c_str());
    std::string bytes = BytesOf(current);
    GlobalFree(current);
    ASSERT_EQ(bytes.back(), '\0'); // the empty album path
    bytes.pop_back();
    const DWORD older = 0x10001;
    // The reader tells the two forms apart by the first four bytes, so the trimmed block also
    // needs the older number there.
    std::memcpy(bytes.data(), &older, 4);
    HGLOBAL block = BlockOf(bytes);
    Read read;
    // A preset value proves that the reader leaves the album path alone when the block has none;
    // an empty one could not show the difference.
    read.albumPath = "untouched";
    ReadBlock(block, Creator<CAlbumItem>(), nullptr, read);
    EXPECT_EQ(read.items.GetSize(), 2);
    EXPECT_TRUE(read.whole) << "the older form ends after the records";
    EXPECT_EQ(read.albumPath, "untouched");
    GlobalFree(block);
}

TEST(ThumbnailFormat, DamagedBlocksGiveTheWholeItemsBeforeTheDamage)
{
    HGLOBAL whole = FolderBlock(HomePath("Photos").c_str());
    const std::string bytes = BytesOf(whole);
    GlobalFree(whole);
    INT_PTR last = 0;
    // Runs from an empty block up to and including the full one. Since each step adds one byte,
    // the number of items may grow but must not fall, which last checks.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        HGLOBAL block = BlockOf(bytes.substr(0, cut));
        Read read;
        ReadBlock(block, Creator<CImageItem>(), nullptr, read);
        GlobalFree(block);
        ASSERT_GE(read.items.GetSize(), last) << "cut at " << cut;
        ASSERT_LE(read.items.GetSize(), 2);
        // Paths and items are parallel arrays, so a record broken off halfway must not leave an
        // entry in just one of them.
        EXPECT_EQ(read.paths.GetSize(), read.items.GetSize());
        // Only the block to its last byte is whole.
        EXPECT_EQ(read.whole, cut == bytes.size()) << "cut at " << cut;
        last = read.items.GetSize();
    }
    EXPECT_EQ(last, 2);

    // A count far beyond what the block holds.
    std::string lying = bytes;
    // The count follows the four-byte number, the folder text with one extra byte, and four more
    // bytes: a folder of 20 characters puts it at 4 + 1 + 20 + 4 = 29. A change to the block's
    // layout must be followed here.
    const size_t countAt = 4 + 1 + HomePath("Photos").size() + 4;
    const DWORD huge = 0xFFFFFFF0;
    std::memcpy(lying.data() + countAt, &huge, 4);
    HGLOBAL block = BlockOf(lying);
    Read read;
    ReadBlock(block, Creator<CImageItem>(), nullptr, read);
    // The two real records are still read; the reader must stop where the bytes end, whatever the
    // count says.
    EXPECT_EQ(read.items.GetSize(), 2);
    EXPECT_FALSE(read.whole);
    GlobalFree(block);
    Read none;
    ReadBlock(nullptr, Creator<CImageItem>(), nullptr, none);
    // album is assigned from the reader's return value, so this checks what a null block returns.
    EXPECT_EQ(none.album, 0u);
    EXPECT_EQ(none.items.GetSize(), 0);
}

} // namespace
