// tests/platform/win32/shell/drop_files_test.cpp
//
// Dropped-file lists: made and read back (counts, lengths, short buffers cut at character
// boundaries, the drop point), wide lists from other programs, and damaged blocks that give
// fewer names or none, never a read past the block.
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

HDROP AsDrop(HGLOBAL block)
{
    return reinterpret_cast<HDROP>(block);
}

// Index 0xFFFFFFFF asks for the number of names. For each name, a call with a null buffer gives
// its length without the NUL, and a second call copies it and must report that same length.
std::vector<std::string> Names(HDROP drop)
{
    std::vector<std::string> out;
    UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        // One byte more than the length, because the copy ends in a NUL; the resize below drops
        // that byte again so the names compare equal to plain strings.
        std::string name(length + 1, '\0');
        EXPECT_EQ(DragQueryFile(drop, i, name.data(), length + 1), length);
        name.resize(length);
        out.push_back(name);
    }
    return out;
}

// A block holding exactly these bytes.
HGLOBAL Block(const std::vector<unsigned char>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* p = GlobalLock(block);
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// pFiles is the offset of the first name from the start of the block. The header takes 20 bytes (4
// + 8 + 4 + 4), so 20 puts the names right behind it, 8 inside it and 400 far past a small block.
std::vector<unsigned char> Header(DWORD pFiles, BOOL wide)
{
    DROPFILES header { pFiles, { 3, 4 }, FALSE, wide };
    std::vector<unsigned char> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

TEST(DropFiles, MadeAndReadBack)
{
    const std::vector<std::string> paths
        = { "/photos/a.jpg", "/my photos/\xC3\xA9t\xC3\xA9.jpg", "/x/new\nline;$(y).jpg" };
    HDROP drop = AsDrop(glimmora::CreateDropFiles(paths, { 10, 20 }, FALSE));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(Names(drop), paths);
    POINT pt {};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 20);
    // Three names have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(DragQueryFile(drop, 3, nullptr, 0), 0u);

    // A short buffer: the name is cut, never inside a character, and always ends in NUL.
    char small[16];
    // Filled with a non-zero byte so that a missing NUL would show in the string comparisons.
    std::memset(small, 'x', sizeof small);
    // "/my photos/" is 11 bytes and é two: 12 bytes of room would split the é.
    UINT n = DragQueryFile(drop, 1, small, 13);
    EXPECT_EQ(n, 11u);
    EXPECT_STREQ(small, "/my photos/");
    // One byte more makes room for the whole é: 11 + 2 bytes and the NUL are 14.
    EXPECT_EQ(DragQueryFile(drop, 1, small, 14), 13u);
    EXPECT_STREQ(small, "/my photos/\xC3\xA9");
    EXPECT_EQ(DragQueryFile(drop, 0, small, 0), 0u);
    DragFinish(drop);

    // An empty name would read as the end of the list, so one among good names refuses the whole
    // list.
    EXPECT_EQ(glimmora::CreateDropFiles({ "/a", "" }, { 0, 0 }, FALSE), nullptr);
    HDROP none = AsDrop(glimmora::CreateDropFiles({}, { 0, 0 }, TRUE));
    EXPECT_EQ(DragQueryFile(none, 0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_FALSE(DragQueryPoint(none, &pt)) << "the non-client area";
    DragFinish(none);
}

TEST(DropFiles, WideListsFromOtherPrograms)
{
    std::vector<unsigned char> bytes = Header(20, TRUE);
    // Each UTF-16 unit goes in low byte first: é (U+00E9) becomes E9 00 and is read back as the
    // UTF-8 bytes C3 A9.
    for (char16_t c : std::u16string(u"/a/\u00e9.jpg"))
        bytes.insert(bytes.end(),
            { static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8) });
    // The first zero unit ends the first name; then come "/b", its own zero unit and the one that
    // ends the list.
    bytes.insert(bytes.end(), { 0, 0, '/', 0, 'b', 0, 0, 0, 0, 0 });
    HGLOBAL block = Block(bytes);
    EXPECT_EQ(Names(AsDrop(block)), (std::vector<std::string> { "/a/\xC3\xA9.jpg", "/b" }));
    GlobalFree(block);
}

TEST(DropFiles, DamagedBlocks)
{
    struct Row {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<std::string> names;
    };
    auto with = [](std::vector<unsigned char> head, std::vector<unsigned char> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // A name counts once its own NUL lies within the block: "/b" is kept when only the list's end
    // is missing, but dropped when its NUL is missing too.
    const Row rows[] = {
        { "shorter than its header", { 20, 0, 0 }, {} },
        { "names inside the header", with(Header(8, FALSE), { 'a', 0, 0 }), {} },
        { "names past the end", with(Header(400, FALSE), { 'a', 0, 0 }), {} },
        { "no list end", with(Header(20, FALSE), { '/', 'a', 0, '/', 'b', 0 }), { "/a", "/b" } },
        { "a name cut off", with(Header(20, FALSE), { '/', 'a', 0, '/', 'b' }), { "/a" } },
        { "half a wide unit", with(Header(20, TRUE), { '/', 0, 'a' }), {} },
        { "empty list", with(Header(20, FALSE), { 0 }), {} },
    };
    for (const Row& row : rows) {
        HGLOBAL block = Block(row.bytes);
        EXPECT_EQ(Names(AsDrop(block)), row.names) << row.what;
        GlobalFree(block);
    }
    EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
    POINT pt;
    EXPECT_FALSE(DragQueryPoint(nullptr, &pt));
}

} // namespace
