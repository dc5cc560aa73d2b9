// tests/platform/win32/shell/item_id_list_test.cpp
//
// Item ID lists: paths there and back, special folder locations (the desktop's empty list,
// the virtual folders without a path), walking, cloning, combining and comparing, and
// damaged lists that must fail rather than be read past their end.
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace glimmora::test;

namespace {

// Checks item ID lists by taking them apart and putting them together again. Lists are made from
// paths, special folders or raw bytes, then read back through the path helper, counted item by
// item or compared with each other. Every list that a call hands out belongs to the test and is
// freed with ILFree, whereas the raw byte lists stay owned by their vectors.
std::string ItemIdListPathOf(PCIDLIST_ABSOLUTE pidl)
{
    // The filler text would show up in a comparison if the call reported success without writing a
    // path.
    char path[MAX_PATH] = "unchanged";
    return SHGetPathFromIDList(pidl, path) ? path : "<none>";
}

int Count(PCIDLIST_ABSOLUTE pidl)
{
    int n = 0;
    // The loop counts an item before asking for the next, so an empty list, whose first count is
    // zero, has to be kept out of it.
    if (pidl && pidl->mkid.cb)
        for (const ITEMIDLIST* p = pidl; p; p = ILGetNext(p))
            ++n;
    return n;
}

TEST(ItemIdList, PathsThereAndBack)
{
    ShellTestEnv env;
    // A space, a newline and bytes outside ASCII must all come back unaltered.
    const std::string names[] = { "/", HomePath("a"), HomePath("with space/and\nnewline.jpg"),
        HomePath("\xC3\xA9t\xC3\xA9") };
    for (const std::string& name : names) {
        // The root directory is there already; the other paths must exist before a list can be
        // made from them.
        if (name != "/")
            MakeDirs(name);
        LPITEMIDLIST pidl = ILCreateFromPath(name.c_str());
        ASSERT_NE(pidl, nullptr) << name;
        EXPECT_EQ(ItemIdListPathOf(pidl), name);
        LPITEMIDLIST copy = ILClone(pidl);
        EXPECT_TRUE(ILIsEqual(pidl, copy));
        EXPECT_EQ(ILGetSize(copy), ILGetSize(pidl));
        ILFree(copy);
        ILFree(pidl);
    }
    EXPECT_EQ(ILCreateFromPath(HomePath("missing").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ILCreateFromPath(nullptr), nullptr);
}

TEST(ItemIdList, WalkCombineAndTrim)
{
    const std::string folder = HomePath("one/two");
    MakeDirs(folder + "/three");
    LPITEMIDLIST parent = ILCreateFromPath(folder.c_str());
    LPITEMIDLIST full = ILCreateFromPath((folder + "/three").c_str());
    ASSERT_TRUE(parent && full);
    // Each path component is an item of its own, so going one folder deeper adds exactly one.
    EXPECT_EQ(Count(full), Count(parent) + 1);

    // The last item alone, put back on the parent, is the whole list again.
    LPITEMIDLIST last = ILCloneFirst(ILFindLastID(full));
    EXPECT_EQ(Count(last), 1);
    LPITEMIDLIST combined = ILCombine(parent, last);
    EXPECT_TRUE(ILIsEqual(combined, full));
    EXPECT_EQ(ItemIdListPathOf(combined), folder + "/three");

    // The list is shortened in place: combined was equal to full and now equals parent.
    ASSERT_TRUE(ILRemoveLastID(combined));
    EXPECT_TRUE(ILIsEqual(combined, parent));
    EXPECT_FALSE(ILIsEqual(combined, full));
    EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);
    // With one side null the result is a copy of the other side, freed separately below.
    LPITEMIDLIST alone = ILCombine(nullptr, parent);
    EXPECT_TRUE(ILIsEqual(alone, parent));
    for (LPITEMIDLIST p : { parent, full, last, combined, alone })
        ILFree(p);
    EXPECT_EQ(ILGetSize(nullptr), 0u);
    EXPECT_EQ(ILGetNext(nullptr), nullptr);
}

TEST(ItemIdList, SpecialFolderLocations)
{
    ShellTestEnv env;
    MakeDirs(env.Home() + "/Desktop");
    MakeDirs(env.Home() + "/Pictures");

    PIDLIST_ABSOLUTE desktop = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
    // Two bytes are just the zero count that ends a list, with no item before it.
    EXPECT_EQ(ILGetSize(desktop), 2u) << "the desktop is the empty list";
    EXPECT_EQ(ItemIdListPathOf(desktop), env.Home() + "/Desktop");
    ILFree(desktop);

    PIDLIST_ABSOLUTE pictures = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_MYPICTURES, &pictures), S_OK);
    EXPECT_EQ(ItemIdListPathOf(pictures), env.Home() + "/Pictures");
    ILFree(pictures);

    for (int csidl : { CSIDL_DRIVES, CSIDL_NETWORK }) {
        PIDLIST_ABSOLUTE place = nullptr;
        ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &place), S_OK);
        EXPECT_EQ(ItemIdListPathOf(place), "<none>") << "a virtual folder has no path";
        EXPECT_EQ(Count(place), 1);
        ILFree(place);
    }
    // The pointer starts as a non-null value, so the check below proves that a failing call resets
    // it to null.
    PIDLIST_ABSOLUTE none = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7F, &none), E_INVALIDARG);
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, nullptr), E_INVALIDARG);
}

// Hand-made lists, each its own heap block, so a walk that reads past one is caught by the
// address checker.
TEST(ItemIdList, DamagedListsFail)
{
    struct Row {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Each item starts with a two-byte count, low byte first, that includes itself; a kind letter
    // and the name follow, and a zero count ends the list. In the row with '/', 3 covers the count
    // and 'R', and 6 covers the count, 'F' and three name bytes. The first row's count of 1 cannot
    // even cover its own two bytes.
    const Row rows[] = {
        { "item count below its own size", { 1, 0, 0, 0 } },
        { "no root first", { 4, 0, 'F', 'x', 0, 0 } },
        { "a component holding '/'", { 3, 0, 'R', 6, 0, 'F', 'a', '/', 'b', 0, 0 } },
        { "a parent step", { 3, 0, 'R', 5, 0, 'F', '.', '.', 0, 0 } },
        { "an empty component", { 3, 0, 'R', 3, 0, 'F', 0, 0 } },
        { "an unknown kind", { 3, 0, 'R', 4, 0, 'Q', 'x', 0, 0 } },
    };
    for (const Row& row : rows) {
        std::vector<unsigned char> block(row.bytes);
        auto* pidl = reinterpret_cast<PCIDLIST_ABSOLUTE>(block.data());
        EXPECT_EQ(ItemIdListPathOf(pidl), "<none>") << row.what;
    }
    // An item too short to hold its own count fails every walker instead of looping on it.
    std::vector<unsigned char> shortItem { 1, 0, 0, 0 };
    auto* bad = reinterpret_cast<LPITEMIDLIST>(shortItem.data());
    // Each call reports the damage in its own way: size zero, a null pointer or FALSE.
    EXPECT_EQ(ILGetSize(bad), 0u);
    EXPECT_EQ(ILClone(bad), nullptr);
    EXPECT_EQ(ILFindLastID(bad), nullptr);
    EXPECT_FALSE(ILRemoveLastID(bad));
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, nullptr));
}

} // namespace
