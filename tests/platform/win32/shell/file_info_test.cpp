// tests/platform/win32/shell/file_info_test.cpp
//
// SHGetFileInfo: display names, type names from the content type (by name and by the
// file's first bytes), shell attributes, icon indexes through the table, the file-attribute
// mode that never touches the file, the system image list, and bad arguments.
#include "platform/win32/shell/shell.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <algorithm>
#include <functional>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace glimmora::test;

namespace {

// The bytes include zeros, so a string must be built from them with the length sizeof - 1, which
// also leaves out the literal's own terminator. Built from the bare pointer, the string would stop
// after four bytes.
const char kJpegBytes[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00";
const char kPngBytes[] = "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR";

// Asks GIO for the expected text instead of spelling it out, so the checks follow the content type
// database and language of the machine they run on. GIO hands over the string's memory, hence the
// copy before g_free.
std::string Description(const char* type)
{
    gchar* text = g_content_type_get_description(type);
    std::string out = text;
    g_free(text);
    return out;
}

// Takes the same route a type's icon index is meant to take, from content type to generic icon
// name to the shell's table. The tests compare indexes through it, so they need no fixed numbers
// for files.
int IconOf(const char* type)
{
    gchar* name = g_content_type_get_generic_icon_name(type);
    int index = glimmora::ShellIconIndexForIconName(name, false);
    g_free(name);
    return index;
}

TEST(FileInfo, NamesTypesAndIcons)
{
    // Declared before the first path is made, so it is built first and, as locals go in reverse
    // order, torn down last.
    ShellTestEnv env;
    const std::string folder = HomePath("pics");
    MakeDirs(folder + "/sub");
    WriteFileBytes(folder + "/photo one.jpg", std::string(kJpegBytes, sizeof kJpegBytes - 1));
    // A PNG behind a wrong name is known by its bytes when the file may be read.
    WriteFileBytes(folder + "/really png.dat", std::string(kPngBytes, sizeof kPngBytes - 1));
    WriteFileBytes(folder + "/notes.txt", "plain words\n");

    struct Row {
        std::string path;
        const char* type; // the content type expected; null for a folder
        const char* display;
    };
    const Row rows[] = {
        { folder + "/photo one.jpg", "image/jpeg", "photo one.jpg" },
        { folder + "/really png.dat", "image/png", "really png.dat" },
        { folder + "/notes.txt", "text/plain", "notes.txt" },
        { folder + "/sub", nullptr, "sub" },
    };
    for (const Row& row : rows) {
        // Zeroed anew for each row, so a field the call leaves unwritten cannot pass on the value
        // of the row before.
        SHFILEINFO info {};
        DWORD_PTR result = SHGetFileInfo(row.path.c_str(), 0, &info, sizeof info,
            SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ICON | SHGFI_SMALLICON);
        EXPECT_NE(result, 0u) << row.path;
        EXPECT_STREQ(info.szDisplayName, row.display);
        // An icon of the caller's, at the small size asked for.
        int cx = 0, cy = 0;
        std::vector<DWORD> pixels;
        // Stops the test here, because the lines below read pixels from the handle and destroy it.
        ASSERT_NE(info.hIcon, nullptr) << row.path;
        EXPECT_TRUE(glimmora::user::GetIconPixels(info.hIcon, &cx, &cy, &pixels));
        EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
        EXPECT_EQ(cy, GetSystemMetrics(SM_CYSMICON));
        // The icon belongs to the caller, so each row has to release the one it was given.
        EXPECT_TRUE(DestroyIcon(info.hIcon));
        if (row.type) {
            // szTypeName has room for 80 characters including the terminator, so a longer
            // description is expected cut: one of 100 bytes must come back as its first 79.
            EXPECT_EQ(std::string(info.szTypeName), Description(row.type).substr(0, 79))
                << row.path;
            EXPECT_EQ(info.iIcon, IconOf(row.type)) << row.path;
        } else {
            EXPECT_STREQ(info.szTypeName, "File Folder");
            EXPECT_EQ(info.iIcon, 3);
        }
    }
    // Pictures and folders get icons of their own, unlike the catch-all 0.
    EXPECT_NE(IconOf("image/jpeg"), 0);
    SHFILEINFO open {};
    // SHGFI_OPENICON turns the folder's index from the closed 3, checked in the rows above, into
    // the open 4.
    SHGetFileInfo(folder.c_str(), 0, &open, sizeof open, SHGFI_SYSICONINDEX | SHGFI_OPENICON);
    EXPECT_EQ(open.iIcon, 4);
}

// SHGFI_ICON: each broad type its own picture at the large size, with a see-through
// surround, and a new icon at every call; without the flag no icon is made.
TEST(FileInfo, IconsByContentType)
{
    ShellTestEnv env;
    const std::string folder = HomePath("typed");
    MakeDirs(folder + "/sub");
    WriteFileBytes(folder + "/photo.jpg", std::string(kJpegBytes, sizeof kJpegBytes - 1));
    WriteFileBytes(folder + "/notes.txt", "plain words\n");
    // The explicit length is needed because the first byte is zero; without it the string would be
    // empty and the file would have no bytes to be known by.
    WriteFileBytes(folder + "/clip.mpg", std::string("\x00\x00\x01\xBA", 4));
    WriteFileBytes(folder + "/blob.bin", std::string("\x01\x02\x03\x04\x05", 5));
    // Pixels of the icons met so far. Each new one is compared with all of them, so the five names
    // give 0 + 1 + 2 + 3 + 4 = 10 comparisons and no two types may share a picture.
    std::vector<std::vector<DWORD>> seen;
    for (const char* name : { "photo.jpg", "notes.txt", "clip.mpg", "blob.bin", "sub" }) {
        const std::string path = folder + "/" + name;
        SHFILEINFO first {}, second {};
        ASSERT_NE(SHGetFileInfo(path.c_str(), 0, &first, sizeof first, SHGFI_ICON), 0u);
        // Asked for while the first icon is still alive. If that one had been destroyed already,
        // its handle value could be handed out again and the inequality below would prove nothing.
        ASSERT_NE(SHGetFileInfo(path.c_str(), 0, &second, sizeof second, SHGFI_ICON), 0u);
        ASSERT_NE(first.hIcon, nullptr) << name;
        EXPECT_NE(first.hIcon, second.hIcon) << name;
        int cx = 0, cy = 0;
        std::vector<DWORD> pixels, again;
        ASSERT_TRUE(glimmora::user::GetIconPixels(first.hIcon, &cx, &cy, &pixels));
        ASSERT_TRUE(glimmora::user::GetIconPixels(second.hIcon, &cx, &cy, &again));
        EXPECT_EQ(pixels, again) << name;
        EXPECT_EQ(cx, GetSystemMetrics(SM_CXICON));
        // The top byte of a pixel is its alpha. Only fully opaque pixels count here, so softened
        // edges are on neither side of the limits below. At 32 by 32 the count must lie above 256
        // and below 1024.
        const auto opaque = std::count_if(
            pixels.begin(), pixels.end(), [](DWORD p) { return (p >> 24) == 0xFF; });
        EXPECT_GT(opaque, cx * cy / 4) << name;
        EXPECT_LT(opaque, cx * cy) << name << ": the corners show through";
        for (const auto& other : seen)
            EXPECT_NE(pixels, other) << name << " looks like another type";
        seen.push_back(pixels);
        DestroyIcon(first.hIcon);
        DestroyIcon(second.hIcon);
    }
    // Zeroed at the start, so a null hIcon afterwards shows that the call asked only for the type
    // name made no icon.
    SHFILEINFO none {};
    ASSERT_NE(
        SHGetFileInfo((folder + "/photo.jpg").c_str(), 0, &none, sizeof none, SHGFI_TYPENAME), 0u);
    EXPECT_EQ(none.hIcon, nullptr);
}

// SHGFI_SYSICONINDEX hands back the process's system image list of the size asked for; its
// image at iIcon is the item's icon, as SHGFI_ICON draws it.
TEST(FileInfo, TheSystemImageListHoldsEveryIndexsPicture)
{
    ShellTestEnv env;
    const std::string path = HomePath("photo.jpg");
    WriteFileBytes(path, std::string(kJpegBytes, sizeof kJpegBytes - 1));
    struct Size {
        UINT flag;
        int side;
    };
    const Size sizes[] = { { SHGFI_SMALLICON, GetSystemMetrics(SM_CXSMICON) },
        { SHGFI_LARGEICON, GetSystemMetrics(SM_CXICON) } };
    // Kept past the loop to show that the small and the large list are two different lists.
    HIMAGELIST lists[2] = {};
    for (size_t n = 0; n < 2; ++n) {
        SHFILEINFO info {};
        const UINT flags = SHGFI_SYSICONINDEX | sizes[n].flag;
        // With SHGFI_SYSICONINDEX the return value is the image list handle itself and not just a
        // success flag, hence the cast. The list is shared by the process, so the test does not
        // destroy it.
        auto list = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfo(path.c_str(), 0, &info, sizeof info, flags));
        ASSERT_NE(list, nullptr);
        lists[n] = list;
        // A second request must give the very same handle, so a program may hold on to the list
        // and use indexes from later calls with it.
        SHFILEINFO again {};
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(
                      SHGetFileInfo(path.c_str(), 0, &again, sizeof again, flags)),
            list);
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
        EXPECT_EQ(cx, sizes[n].side);
        EXPECT_EQ(cy, sizes[n].side);
        // Indexes start at 0, so the count has to be greater than iIcon for the drawing below to
        // find a picture there.
        EXPECT_GT(ImageList_GetImageCount(list), info.iIcon);
        EXPECT_EQ(info.iIcon, IconOf("image/jpeg"));
        // The list's picture of the index is the icon of that index.
        SHFILEINFO icon {};
        ASSERT_NE(
            SHGetFileInfo(path.c_str(), 0, &icon, sizeof icon, SHGFI_ICON | sizes[n].flag), 0u);
        // Both drawn on white: the same picture.
        auto drawn = [&](const std::function<void(HDC)>& draw) {
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, cx, cy);
            // The bitmap the DC came with is kept and selected again before the clean-up, since a
            // bitmap cannot be deleted properly while it is selected into a DC.
            HGDIOBJ old = SelectObject(dc, bitmap);
            RECT all { 0, 0, cx, cy };
            FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            draw(dc);
            // Filled row by row, so pixel (x, y) lands at y * cx + x in both results and they can
            // be compared index by index.
            std::vector<COLORREF> pixels;
            for (int y = 0; y < cy; ++y)
                for (int x = 0; x < cx; ++x)
                    pixels.push_back(GetPixel(dc, x, y));
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            return pixels;
        };
        // ILD_TRANSPARENT leaves the white fill visible around the picture, as DI_NORMAL does for
        // the icon below. A background painted by either call would make the two differ.
        const auto fromList
            = drawn([&](HDC dc) { ImageList_Draw(list, info.iIcon, dc, 0, 0, ILD_TRANSPARENT); });
        const auto fromIcon = drawn(
            [&](HDC dc) { DrawIconEx(dc, 0, 0, icon.hIcon, cx, cy, 0, nullptr, DI_NORMAL); });
        // Both counters add up comparison results, each 0 or 1. At 16 by 16, which is 256 pixels,
        // more than 64 must differ from white and more than 230 must match.
        size_t same = 0, inked = 0;
        for (size_t i = 0; i < fromList.size(); ++i) {
            same += fromList[i] == fromIcon[i];
            inked += fromList[i] != RGB(255, 255, 255);
        }
        // Guards the next check: two blank drawings would match perfectly, so enough of the
        // picture has to be there first.
        EXPECT_GT(inked, fromList.size() / 4) << "the picture is drawn";
        EXPECT_GT(same, fromList.size() * 9 / 10) << "the same picture";
        DestroyIcon(icon.hIcon);
    }
    EXPECT_NE(lists[0], lists[1]);
    SHFILEINFO missing {};
    // A file that is not there gives 0, not the list with some fallback index, so callers have to
    // test the result before using it as a handle.
    EXPECT_EQ(SHGetFileInfo(HomePath("none.jpg").c_str(), 0, &missing, sizeof missing,
                  SHGFI_SYSICONINDEX | SHGFI_SMALLICON),
        0u);
}

TEST(FileInfo, AttributesAndFileAttributeMode)
{
    ShellTestEnv env;
    const std::string folder = HomePath("pics");
    // The inner folder is what earns "with sub" its SFGAO_HASSUBFOLDER; "empty" is the counterpart
    // without it.
    MakeDirs(folder + "/with sub/inner");
    MakeDirs(folder + "/empty");
    WriteFileBytes(folder + "/.hidden.jpg", "x");
    WriteFileBytes(folder + "/locked.jpg", "x");
    // Takes away every write bit. That is expected to show as SFGAO_READONLY on the file and also
    // on the link that points at it.
    chmod((folder + "/locked.jpg").c_str(), 0444);
    // A relative target is resolved from the folder the link lies in, so it reaches the locked.jpg
    // beside it.
    ASSERT_EQ(symlink("locked.jpg", (folder + "/link.jpg").c_str()), 0);

    // Without SHGFI_ATTR_SPECIFIED the call reports every attribute it knows, so the comparisons
    // below are exact and a surplus bit fails them too.
    auto attributes = [](const std::string& path) {
        SHFILEINFO info {};
        EXPECT_NE(SHGetFileInfo(path.c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES), 0u) << path;
        return info.dwAttributes;
    };
    const DWORD common = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME
        | SFGAO_CANDELETE | SFGAO_CANLINK;
    EXPECT_EQ(attributes(folder + "/with sub"), common | SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
    EXPECT_EQ(attributes(folder + "/empty"), common | SFGAO_FOLDER);
    EXPECT_EQ(attributes(folder + "/.hidden.jpg"), common | SFGAO_HIDDEN);
    EXPECT_EQ(attributes(folder + "/locked.jpg"), common | SFGAO_READONLY);
    EXPECT_EQ(attributes(folder + "/link.jpg"), common | SFGAO_READONLY | SFGAO_LINK);

    // Asking for some attributes only.
    SHFILEINFO some {};
    // With SHGFI_ATTR_SPECIFIED the field is read as a mask before it is written. The folder is
    // not hidden, so only SFGAO_FOLDER is left, and true but unrequested bits such as
    // SFGAO_FILESYSTEM stay out.
    some.dwAttributes = SFGAO_FOLDER | SFGAO_HIDDEN;
    SHGetFileInfo((folder + "/empty").c_str(), 0, &some, sizeof some,
        SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED);
    EXPECT_EQ(some.dwAttributes, DWORD(SFGAO_FOLDER));

    // With file attributes the name need not exist: the type comes from the name alone.
    SHFILEINFO byName {};
    EXPECT_NE(SHGetFileInfo("/nowhere/x.png", FILE_ATTRIBUTE_NORMAL, &byName, sizeof byName,
                  SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | SHGFI_DISPLAYNAME),
        0u);
    EXPECT_EQ(std::string(byName.szTypeName), Description("image/png").substr(0, 79));
    EXPECT_STREQ(byName.szDisplayName, "x.png");
    SHFILEINFO dir {};
    // No such folder exists; the directory attribute passed in is all that makes it one.
    SHGetFileInfo("/nowhere/d", FILE_ATTRIBUTE_DIRECTORY, &dir, sizeof dir,
        SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
    EXPECT_STREQ(dir.szTypeName, "File Folder");
}

TEST(FileInfo, ItemIdLists)
{
    ShellTestEnv env;
    const std::string picture = HomePath("p.jpg");
    WriteFileBytes(picture, std::string(kJpegBytes, sizeof kJpegBytes - 1));
    PIDLIST_ABSOLUTE pidl = ILCreateFromPath(picture.c_str());
    SHFILEINFO info {};
    // SHGFI_PIDL makes the call read its first argument as an item id list, so the cast only
    // satisfies the parameter's type and no string is passed.
    EXPECT_NE(SHGetFileInfo(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info,
                  SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_TYPENAME),
        0u);
    EXPECT_STREQ(info.szDisplayName, "p.jpg");
    EXPECT_EQ(std::string(info.szTypeName), Description("image/jpeg").substr(0, 79));
    ILFree(pidl);

    // These places have no path on disk, so an id list is the way to name them. They count as
    // folders yet must not claim SFGAO_FILESYSTEM, which would tell callers that a path can be
    // had.
    for (int csidl : { CSIDL_DRIVES, CSIDL_NETWORK }) {
        PIDLIST_ABSOLUTE place = nullptr;
        ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &place), S_OK);
        SHFILEINFO v {};
        EXPECT_NE(SHGetFileInfo(reinterpret_cast<LPCSTR>(place), 0, &v, sizeof v,
                      SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ATTRIBUTES),
            0u);
        EXPECT_STREQ(v.szDisplayName, csidl == CSIDL_DRIVES ? "Computer" : "Network");
        EXPECT_STREQ(v.szTypeName, "System Folder");
        EXPECT_TRUE(v.dwAttributes & SFGAO_FOLDER);
        EXPECT_FALSE(v.dwAttributes & SFGAO_FILESYSTEM);
        // The caller owns the list it was given, so each round frees its own.
        ILFree(place);
    }
}

TEST(FileInfo, BadArguments)
{
    ShellTestEnv env;
    SHFILEINFO info {};
    EXPECT_EQ(
        SHGetFileInfo(HomePath("missing.jpg").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME),
        0u);
    // Read directly after the failing call, because a further call could overwrite the thread's
    // last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SHGetFileInfo(nullptr, 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
    EXPECT_EQ(SHGetFileInfo("", 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
    // The root folder exists, so only the structure size, one byte short, can be the cause of the
    // failure.
    EXPECT_EQ(SHGetFileInfo("/", 0, &info, sizeof info - 1, SHGFI_DISPLAYNAME), 0u);
}

} // namespace
