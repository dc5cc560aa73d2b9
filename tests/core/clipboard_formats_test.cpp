// tests/core/clipboard_formats_test.cpp
//
// The clipboard and drop blocks: the dropped-file block, the data-source kind, the drop
// effect, URLs, and saving dropped virtual files, where a name that would reach outside the
// target folder refuses the whole drop.
#include "core/clipboard_formats.h"

#include "core/path_functions.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Builds raw global-memory blocks from strings, passes them to the clipboard and drop functions,
// and checks the returned values, the path lists or the files written under the test home.
// Descriptor and Contents stand for the two halves of a virtual file drop: entry i of one names
// the data at index i of the other, so both must list files in the same order. A block passed
// straight to a function stays the test's to free, while one given to SetClipboardData belongs to
// the clipboard. The clipboard and the type name resolver outlive a single test, so the tests that
// use them reset them.
HGLOBAL BlockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies the whole block by its GlobalSize, nulls included, so a test can compare header bytes as
// well as text.
std::string BytesOf(HGLOBAL block)
{
    const auto* data = static_cast<const char*>(GlobalLock(block));
    std::string bytes(data, GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// A "FileGroupDescriptor" block naming the files.
HGLOBAL Descriptor(const std::vector<std::string>& names)
{
    // The layout is a 4-byte count, then 332 bytes per file with the name 72 bytes into each
    // entry. For two names that is 668 bytes, and the second name starts at 4 + 332 + 72 = 408.
    // The zero fill ends each name, so a name must stay below the 260 bytes left in its entry.
    std::string bytes(4 + 332 * names.size(), '\0');
    const DWORD count = static_cast<DWORD>(names.size());
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(bytes.data() + 4 + 332 * i + 72, names[i].data(), names[i].size());
    return BlockOf(bytes);
}

// The contents a drop offers: one memory stream per entry.
class Contents final : public IDroppedFileContents {
public:
    explicit Contents(std::vector<std::string> data)
        : m_data(std::move(data))
    {
    }
    IStream* GetFileContents(int index) override
    {
        // An index outside the list gives null and is not counted, so asked holds just the
        // requests that matched an entry.
        if (index < 0 || static_cast<size_t>(index) >= m_data.size())
            return nullptr;
        ++asked;
        IStream* stream = nullptr;
        // TRUE hands the block to the stream, which frees it on its last release; the caller
        // receives the stream's reference.
        CreateStreamOnHGlobal(BlockOf(m_data[index]), TRUE, &stream);
        return stream;
    }
    // Tests read this to prove that a refused drop never got as far as asking for data.
    int asked = 0;

private:
    std::vector<std::string> m_data;
};

// Sets the type name whatever the extension is, so only the return value tells a known type from
// an unknown one.
BOOL KnowsJpeg(LPCTSTR extension, CString& name)
{
    name = "JPEG";
    return CString(extension).CompareNoCase("jpg") == 0;
}

// Lists folders as well as files, relative to the given folder. The sort is needed because
// directory iteration has no fixed order.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ClipboardFormats, DropFilesBlock)
{
    CStringArray none;
    HGLOBAL empty = MakeDropFilesHandle(none);
    ASSERT_NE(empty, nullptr);
    // An empty list still gives a 20-byte header plus the one null that ends the list. The first
    // four header bytes hold the offset of the names, 20; the 17 bytes after them are the rest of
    // the header and that null, all zero.
    EXPECT_EQ(GlobalSize(empty), 21u);
    const std::string header = BytesOf(empty);
    DWORD offset = 0;
    std::memcpy(&offset, header.data(), 4);
    EXPECT_EQ(offset, 20u);
    EXPECT_EQ(header.substr(4), std::string(17, '\0'));
    GlobalFree(empty);

    SetImageTypeNameResolver(&KnowsJpeg);
    CStringArray paths;
    paths.Add("/photos/a.jpg");
    paths.Add("/photos/notes.txt");
    paths.Add("/photos/trip.kda");
    // This name ends in .jpg but is longer than MAX_PATH, so it tests the length limit and not the
    // type check.
    paths.Add(CString('x', MAX_PATH + 1) + ".jpg");
    HGLOBAL drop = MakeDropFilesHandle(paths);
    ASSERT_NE(drop, nullptr);
    CStringArray images;
    GetDroppedImageFiles(drop, images);
    // Two of the four paths remain: the text file and the overlong name drop out, while the .kda
    // file is kept although KnowsJpeg does not accept its extension.
    ASSERT_EQ(images.GetSize(), 2);
    EXPECT_EQ(images[0], "/photos/a.jpg");
    EXPECT_EQ(images[1], "/photos/trip.kda");
    GlobalFree(drop);
    SetImageTypeNameResolver(nullptr);

    // One empty path makes the whole block fail, even though the other paths are the ones accepted
    // above.
    paths.Add("");
    EXPECT_EQ(MakeDropFilesHandle(paths), nullptr);
}

TEST(ClipboardFormats, CollectFilesFromDropAndFileName)
{
    const std::string folder = HomePath("Drop");
    std::filesystem::create_directories(folder + "/sub");
    WriteFileBytes(folder + "/sub/b.jpg", "b");
    WriteFileBytes(HomePath("a.jpg"), "a");
    CStringArray paths;
    paths.Add(HomePath("a.jpg").c_str());
    paths.Add(folder.c_str());
    HGLOBAL drop = MakeDropFilesHandle(paths);
    CStringArray files;
    CollectFilesFromHDrop(drop, files);
    GlobalFree(drop);
    // The folder itself is not listed; it is replaced by the file found in its subfolder, after
    // the file that was dropped before it.
    ASSERT_EQ(files.GetSize(), 2);
    EXPECT_EQ(files[1], (folder + "/sub/b.jpg").c_str());

    // BlockOf copies only the string's own bytes, so the null that ends the path has to be added
    // here.
    HGLOBAL fileName = BlockOf(folder + std::string(1, '\0'));
    CStringArray one;
    CollectFilesFromFileName(fileName, one);
    GlobalFree(fileName);
    EXPECT_EQ(one.GetSize(), 1);
}

TEST(ClipboardFormats, DataSourceKindAndUrls)
{
    for (DWORD kind :
        { kSourceBaseDocument, kSourceFolderMosaic, kSourceAlbum, kSourceParkingAlbum }) {
        HGLOBAL block = MakeDataSourceTypeData(kind);
        EXPECT_EQ(GlobalSize(block), 8u);
        EXPECT_EQ(ReadDataSourceTypeData(block), kind);
        GlobalFree(block);
    }
    // Five bytes are fewer than the 8 of a full block, so the reader returns 0, the same answer as
    // for a null handle.
    HGLOBAL shortBlock = BlockOf(std::string("\x09\x00\x01\x00\x02", 5));
    EXPECT_EQ(ReadDataSourceTypeData(shortBlock), 0u);
    GlobalFree(shortBlock);
    EXPECT_EQ(ReadDataSourceTypeData(nullptr), 0u);

    CString url = "before";
    // The URL ends at the line break, so the markup after it must not show up in the result.
    HGLOBAL html = BlockOf("Version:0.9\r\nSourceURL:http://example.org/a.jpg\r\n<html>");
    EXPECT_TRUE(ReadHtmlSourceUrl(url, html));
    EXPECT_EQ(url, "http://example.org/a.jpg");
    GlobalFree(html);
    url = "before";
    HGLOBAL noSource = BlockOf("Version:0.9\r\n<html>");
    EXPECT_FALSE(ReadHtmlSourceUrl(url, noSource));
    // On failure the caller's string keeps its old value.
    EXPECT_EQ(url, "before");
    GlobalFree(noSource);
    // A block that ends inside the URL gives what it holds, nothing beyond.
    HGLOBAL cut = BlockOf("SourceURL:http://ex");
    EXPECT_TRUE(ReadHtmlSourceUrl(url, cut));
    EXPECT_EQ(url, "http://ex");
    GlobalFree(cut);

    // The explicit length of 24 keeps the embedded null and the text after it in the block: 19
    // bytes of URL, the null and 4 more. Without it the string would stop at the null and the test
    // would not show that reading ends there.
    HGLOBAL link = BlockOf(std::string("http://example.org/\0junk", 24));
    EXPECT_TRUE(ReadUrlData(url, link));
    EXPECT_EQ(url, "http://example.org/");
    GlobalFree(link);
    HGLOBAL emptyLink = BlockOf(std::string(1, '\0'));
    EXPECT_FALSE(ReadUrlData(url, emptyLink));
    GlobalFree(emptyLink);
}

TEST(ClipboardFormats, ConcatenatedItemListsNameTheChildBelowTheParent)
{
    const std::string folder = HomePath("Photos");
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder + "/a.jpg", "a");
    LPITEMIDLIST parent = ILCreateFromPath(folder.c_str());
    LPITEMIDLIST file = ILCreateFromPath((folder + "/a.jpg").c_str());
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(file, nullptr);
    // ILFindLastID returns a pointer into the list it is given, so the last item is cloned to get
    // a list that can be freed by itself.
    LPITEMIDLIST child = ILClone(ILFindLastID(file));

    LPITEMIDLIST joined = ConcatItemIdLists(parent, child);
    ASSERT_NE(joined, nullptr);
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDList(joined, path));
    EXPECT_EQ(std::string(path), folder + "/a.jpg");
    // Each list ends in a 2-byte terminator and the joined one needs only one of the two, hence
    // the 2 taken off.
    EXPECT_EQ(ILGetSize(joined), ILGetSize(parent) + ILGetSize(child) - 2);
    // A missing parent is allowed and gives a list the size of the child, but a missing child
    // gives null.
    LPITEMIDLIST alone = ConcatItemIdLists(nullptr, child);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(ILGetSize(alone), ILGetSize(child));
    EXPECT_EQ(ConcatItemIdLists(parent, nullptr), nullptr);
    for (LPITEMIDLIST list : { parent, file, child, joined, alone })
        ILFree(list);
}

TEST(ClipboardFormats, DropEffectOnTheClipboard)
{
    // Earlier tests may have left data on the clipboard, so it is emptied before the defaults are
    // checked.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GetClipboardDropEffect(), 1u); // absent: copy
    EXPECT_FALSE(HasFileDropData());

    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardDropEffect(2);
    CStringArray paths;
    paths.Add("/photos/a.jpg");
    // The clipboard takes over this block, so it must not be freed here.
    SetClipboardData(CF_HDROP, MakeDropFilesHandle(paths));
    CloseClipboard();
    EXPECT_EQ(GetClipboardDropEffect(), 2u);
    EXPECT_TRUE(HasFileDropData());
    EXPECT_FALSE(IsVirtualFileDrop());

    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardDropEffect(1);
    // EmptyClipboard is not called in this round, so the earlier CF_HDROP data is still there; the
    // drop counts as virtual all the same once a descriptor is present.
    SetClipboardData(g_cfFileGroupDescriptor, Descriptor({ "a.jpg" }));
    CloseClipboard();
    EXPECT_TRUE(IsVirtualFileDrop());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

TEST(ClipboardFormats, DroppedVirtualFilesAreWrittenIntoTheFolder)
{
    const std::string folder = HomePath("Target");
    std::filesystem::create_directories(folder);
    // The second name holds the single byte E9, which is not valid UTF-8 by itself; the file must
    // appear under exactly those bytes.
    HGLOBAL descriptor = Descriptor({ "one.jpg", "caf\xe9.jpg", "empty.jpg" });
    Contents contents({ "first", "second", "" });
    CStringArray names;
    // Starts as TRUE so that the FALSE checked below proves the function wrote it.
    BOOL absolute = TRUE;
    EXPECT_TRUE(
        SaveDroppedFileContents(descriptor, names, folder.c_str(), &absolute, &contents, nullptr));
    EXPECT_FALSE(absolute);
    EXPECT_EQ(names.GetSize(), 3);
    EXPECT_EQ(ReadFileBytes(folder + "/one.jpg"), "first");
    EXPECT_EQ(ReadFileBytes(folder + "/caf\xe9.jpg"), "second");
    EXPECT_EQ(ReadFileBytes(folder + "/empty.jpg"), "");

    // The same drop again: the files exist, which is an error with its message.
    automation::ClearShownMessageBoxes();
    names.RemoveAll();
    EXPECT_FALSE(
        SaveDroppedFileContents(descriptor, names, folder.c_str(), &absolute, &contents, nullptr));
    auto boxes = automation::ShownMessageBoxes();
    // Three files already exist but only one message appears, so the save stops at the first one
    // it cannot create.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot create the file \"" + folder + "/one.jpg\"!");
    EXPECT_EQ(ReadFileBytes(folder + "/one.jpg"), "first");
    GlobalFree(descriptor);
}

TEST(ClipboardFormats, DroppedNamesThatEscapeTheFolderAreRefused)
{
    const std::string folder = HomePath("Target");
    // The subfolder exists so that names such as "a/x" cannot fail merely because their folder is
    // absent. That name stays inside the target and is refused even so.
    std::filesystem::create_directories(folder + "/a");
    const std::vector<std::string> escaping
        = { "../x", "a/../../x", "a/x", "..", ".", "a\\..\\..\\x", "sub/", "" };
    for (const std::string& bad : escaping) {
        SCOPED_TRACE("name \"" + bad + "\"");
        // The refused name comes after a good one, so a drop is refused whole, not in part.
        HGLOBAL descriptor = Descriptor({ "good.jpg", bad });
        Contents contents({ "good", "bad" });
        CStringArray names;
        BOOL absolute = TRUE;
        automation::ClearShownMessageBoxes();
        EXPECT_FALSE(SaveDroppedFileContents(
            descriptor, names, folder.c_str(), &absolute, &contents, nullptr));
        EXPECT_FALSE(absolute);
        // Zero requests, even for the good first name, show that the names are all checked before
        // any data is fetched.
        EXPECT_EQ(contents.asked, 0);
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
        GlobalFree(descriptor);
    }
    // An absolute name after a relative first one is refused as well.
    HGLOBAL descriptor = Descriptor({ "good.jpg", HomePath("outside.jpg") });
    Contents contents({ "good", "bad" });
    CStringArray names;
    BOOL absolute = TRUE;
    EXPECT_FALSE(
        SaveDroppedFileContents(descriptor, names, folder.c_str(), &absolute, &contents, nullptr));
    GlobalFree(descriptor);

    // After nine refused drops only the subfolder made at the start is left, so good.jpg was not
    // written by any of them.
    EXPECT_EQ(Entries(folder), std::vector<std::string> { "a" });
    EXPECT_FALSE(std::filesystem::exists(HomePath("x")));
    EXPECT_FALSE(std::filesystem::exists(HomePath("outside.jpg")));
}

TEST(ClipboardFormats, AbsoluteFirstNameMeansRealPathsAndWritesNothing)
{
    const std::string folder = HomePath("Target");
    std::filesystem::create_directories(folder);
    // The first name decides how the drop is read. As it is absolute, the names come back as
    // paths, and "../y" does not cause the refusal it would after a relative first name.
    HGLOBAL descriptor = Descriptor({ "/etc/x", "../y" });
    Contents contents({ "a", "b" });
    CStringArray names;
    BOOL absolute = FALSE;
    EXPECT_TRUE(
        SaveDroppedFileContents(descriptor, names, folder.c_str(), &absolute, &contents, nullptr));
    EXPECT_TRUE(absolute);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], "/etc/x");
    EXPECT_EQ(contents.asked, 0);
    EXPECT_TRUE(Entries(folder).empty());
    GlobalFree(descriptor);
}

TEST(ClipboardFormats, DamagedDescriptorsGiveNothing)
{
    CStringArray names;
    BOOL absolute = FALSE;
    Contents contents({ "a" });
    const std::string folder = HomePath("");
    // Too short for its count, no count at all, no block.
    std::string bytes(4 + 100, '\0');
    // A count of 5 needs 4 + 5 * 332 = 1664 bytes, but the block has 104. The other damaged block
    // is a single byte, too short even to hold the count.
    const DWORD count = 5;
    std::memcpy(bytes.data(), &count, 4);
    for (const std::string& damaged : { bytes, std::string("\x01", 1) }) {
        HGLOBAL block = BlockOf(damaged);
        EXPECT_FALSE(
            SaveDroppedFileContents(block, names, folder.c_str(), &absolute, &contents, nullptr));
        GlobalFree(block);
    }
    EXPECT_FALSE(
        SaveDroppedFileContents(nullptr, names, folder.c_str(), &absolute, &contents, nullptr));
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(contents.asked, 0);
}

} // namespace
