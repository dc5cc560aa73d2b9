// tests/platform/win32/shell/change_notify_test.cpp
//
// Change notices: registered windows get a posted message for the events and folders they
// asked for (recursive or not), sent as paths or item ID lists; the lock gives back the
// event and the items, unlocking releases them; deregistered and destroyed listeners get
// nothing; file operations announce what they did.
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace glimmora::test;

namespace {

// Messages from WM_USER (0x0400) up are free for an application's own use, so this is 0x0407.
// Drain filters the queue on exactly this number, so every registration that is meant to be heard
// has to pass it.
const UINT kNotice = WM_USER + 7;

// Lets unique_ptr release an item ID list with ILFree, the shell's own release call, in place of
// delete. Entries given to SHChangeNotifyRegister only borrow the pointer through get().
struct FreeList {
    void operator()(ITEMIDLIST* p) const { ILFree(p); }
};
using ListPtr = std::unique_ptr<ITEMIDLIST, FreeList>;

// One notice copied out of the lock. An item that was not sent is kept as an empty string, so a
// create event has its path in item1 and "" in item2.
struct Received {
    LONG event;
    std::string item1;
    std::string item2;
};

// The caller owns the window and has to destroy it. The window procedure does no recording,
// because the tests take notices straight from the queue.
HWND MakeListener()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ShellNoticeListener";
    // Fails if an earlier test in the same process registered the class already. The result goes
    // unused because CreateWindowEx then finds that earlier class by name.
    RegisterClass(&wc);
    return CreateWindowEx(
        0, "ShellNoticeListener", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Every notice waiting in the window's queue, locked, read and unlocked.
std::vector<Received> Drain(HWND window)
{
    std::vector<Received> out;
    MSG msg;
    // Both ends of the filter are kNotice, so other messages stay queued. PeekMessage returns at
    // once when nothing matches, which lets a test check that no notice came.
    while (PeekMessage(&msg, window, kNotice, kNotice, PM_REMOVE)) {
        PIDLIST_ABSOLUTE* items = nullptr;
        LONG event = 0;
        // The posted message carries a handle in wParam and a process id in lParam, not the items
        // themselves. Locking turns the pair into the event and an array of two lists.
        HANDLE lock = SHChangeNotification_Lock(
            reinterpret_cast<HANDLE>(msg.wParam), DWORD(msg.lParam), &items, &event);
        EXPECT_NE(lock, nullptr);
        // Skips the entry but keeps draining, so a failed lock also shows up as a short count in
        // the caller.
        if (!lock)
            continue;
        char paths[2][MAX_PATH] = { "", "" };
        for (int i = 0; i < 2; ++i) {
            // Either slot may be null: an association change sends neither item, a create only the
            // first.
            if (items[i])
                EXPECT_TRUE(SHGetPathFromIDList(items[i], paths[i]));
        }
        // The paths become std::string copies here, before the unlock releases the lists they were
        // read from.
        out.push_back({ event, paths[0], paths[1] });
        EXPECT_TRUE(SHChangeNotification_Unlock(lock));
        // Released: the same message cannot be read twice.
        EXPECT_EQ(SHChangeNotification_Lock(
                      reinterpret_cast<HANDLE>(msg.wParam), DWORD(msg.lParam), &items, &event),
            nullptr);
    }
    return out;
}

TEST(ChangeNotify, ListenersGetWhatTheyAskedFor)
{
    HWND window = MakeListener();
    ASSERT_NE(window, nullptr);
    const std::string root = HomePath("albums");
    ListPtr rootList(glimmora::shell::ItemIdListFromPath(root));
    SHChangeNotifyEntry flat { rootList.get(), FALSE };
    // SHCNE_MKDIR is left out of the mask on purpose for the last row below, which lies directly
    // in the folder and so can be refused only for its event.
    ULONG flatId = SHChangeNotifyRegister(window, SHCNRF_ShellLevel | SHCNRF_NewDelivery,
        SHCNE_CREATE | SHCNE_DELETE | SHCNE_ASSOCCHANGED, kNotice, 1, &flat);
    ASSERT_NE(flatId, 0u);

    struct Row {
        const char* what;
        LONG event;
        std::string item;
        bool delivered;
    };
    // The folder "albumsX" begins with the same characters as "albums", so matching by plain
    // string prefix would wrongly deliver that row. A match has to end at a path separator.
    const Row rows[] = {
        { "entry of the folder", SHCNE_CREATE, root + "/a.jpg", true },
        { "the folder itself", SHCNE_DELETE, root, true },
        { "below a subfolder (not recursive)", SHCNE_CREATE, root + "/sub/a.jpg", false },
        { "another folder", SHCNE_CREATE, HomePath("albumsX/a.jpg"), false },
        { "an event not asked for", SHCNE_MKDIR, root + "/new", false },
    };
    for (const Row& row : rows) {
        SHChangeNotify(row.event, SHCNF_PATH, row.item.c_str(), nullptr);
        // Draining after each row keeps the counts apart: one notice or none belongs to this row
        // alone.
        std::vector<Received> got = Drain(window);
        ASSERT_EQ(got.size(), row.delivered ? 1u : 0u) << row.what;
        if (row.delivered) {
            EXPECT_EQ(got[0].event, row.event) << row.what;
            EXPECT_EQ(got[0].item1, row.item) << row.what;
            EXPECT_EQ(got[0].item2, "") << row.what;
        }
    }
    // Associations changed: no item, every listener for the event hears it.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    std::vector<Received> assoc = Drain(window);
    ASSERT_EQ(assoc.size(), 1u);
    EXPECT_EQ(assoc[0].event, SHCNE_ASSOCCHANGED);

    // A recursive watch sees the deeper item, and the second item of a rename counts too.
    SHChangeNotifyEntry deep { rootList.get(), TRUE };
    // Both registrations now share the window and message number, but the flat one did not ask for
    // SHCNE_RENAMEITEM, so a rename yields one notice, not two. SHCNRF_NewDelivery is absent here,
    // and Drain still expects to read the notice through the lock.
    ULONG deepId
        = SHChangeNotifyRegister(window, SHCNRF_ShellLevel, SHCNE_RENAMEITEM, kNotice, 1, &deep);
    const std::string outside = HomePath("elsewhere.jpg");
    const std::string inside = root + "/x/y/z.jpg";
    SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATH, outside.c_str(), inside.c_str());
    std::vector<Received> renamed = Drain(window);
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].item1, outside);
    EXPECT_EQ(renamed[0].item2, inside);
    // The same items sent as item ID lists.
    ListPtr outsideList(glimmora::shell::ItemIdListFromPath(outside));
    ListPtr insideList(glimmora::shell::ItemIdListFromPath(inside));
    SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_IDLIST, outsideList.get(), insideList.get());
    renamed = Drain(window);
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].item1, outside);
    EXPECT_EQ(renamed[0].item2, inside);

    EXPECT_TRUE(SHChangeNotifyDeregister(flatId));
    // The first call used up the id, so a second one reports failure.
    EXPECT_FALSE(SHChangeNotifyDeregister(flatId));
    // The same event and path were delivered in the first row. The deep registration is still
    // active but listens for renames only, so the queue must stay empty.
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATH, (root + "/a.jpg").c_str(), nullptr);
    EXPECT_TRUE(Drain(window).empty());

    // A destroyed window's notices go nowhere and leave nothing to lock.
    DestroyWindow(window);
    SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATH, outside.c_str(), inside.c_str());
    // The registration id outlives its window: deregistering still succeeds after DestroyWindow.
    EXPECT_TRUE(SHChangeNotifyDeregister(deepId));
}

TEST(ChangeNotify, BadRegistrationsAndLocks)
{
    HWND window = MakeListener();
    ListPtr rootList(glimmora::shell::ItemIdListFromPath("/"));
    SHChangeNotifyEntry entry { rootList.get(), TRUE };
    // Each of these four calls spoils one argument and keeps the rest usable: no window, message
    // 0, no entries, a count of -1. An id of 0 means refusal.
    EXPECT_EQ(SHChangeNotifyRegister(nullptr, 0, SHCNE_ALLEVENTS, kNotice, 1, &entry), 0u);
    EXPECT_EQ(SHChangeNotifyRegister(window, 0, SHCNE_ALLEVENTS, 0, 1, &entry), 0u);
    EXPECT_EQ(SHChangeNotifyRegister(window, 0, SHCNE_ALLEVENTS, kNotice, 1, nullptr), 0u);
    EXPECT_EQ(SHChangeNotifyRegister(window, 0, SHCNE_ALLEVENTS, kNotice, -1, &entry), 0u);
    // A virtual folder holds no files to watch.
    PIDLIST_ABSOLUTE drives = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
    SHChangeNotifyEntry virtualEntry { drives, TRUE };
    EXPECT_EQ(SHChangeNotifyRegister(window, 0, SHCNE_ALLEVENTS, kNotice, 1, &virtualEntry), 0u);
    ILFree(drives);
    PIDLIST_ABSOLUTE* items = nullptr;
    LONG event = 0;
    // The process id is genuine, so the refusal must come from the handle, a made-up number.
    EXPECT_EQ(SHChangeNotification_Lock(
                  reinterpret_cast<HANDLE>(UINT_PTR(123456)), DWORD(getpid()), &items, &event),
        nullptr);
    EXPECT_FALSE(SHChangeNotification_Unlock(reinterpret_cast<HANDLE>(UINT_PTR(123456))));
    DestroyWindow(window);
}

TEST(ChangeNotify, FileOperationsAnnounceWhatTheyDid)
{
    ShellTestEnv env;
    HWND window = MakeListener();
    const std::string root = HomePath("work");
    MakeDirs(root + "/album");
    WriteFileBytes(root + "/a.jpg", "a");
    ListPtr rootList(ILCreateFromPath(root.c_str()));
    SHChangeNotifyEntry entry { rootList.get(), TRUE };
    // Registered after the folder and file are set up, so creating them adds nothing to the count
    // checked below.
    ULONG id
        = SHChangeNotifyRegister(window, SHCNRF_ShellLevel, SHCNE_ALLEVENTS, kNotice, 1, &entry);

    auto run = [](UINT func, const std::string& from, const std::string& to, FILEOP_FLAGS flags) {
        // SHFileOperation takes a list of names ended by an empty one. The added null plus the one
        // from c_str() gives the two nulls needed: "a" becomes 'a', 0, 0.
        std::string f = from + '\0';
        std::string t = to + '\0';
        SHFILEOPSTRUCT op {};
        op.wFunc = func;
        op.pFrom = f.c_str();
        // Deleting has no target, so an empty name is passed as a null pointer.
        op.pTo = to.empty() ? nullptr : t.c_str();
        op.fFlags = flags | FOF_SILENT | FOF_NOCONFIRMATION;
        return SHFileOperation(&op);
    };
    ASSERT_EQ(run(FO_COPY, root + "/a.jpg", root + "/album", 0), 0);
    // Copying a file into its own folder collides with itself, and the flag makes the copy take a
    // new name, "Copy of a.jpg".
    ASSERT_EQ(run(FO_COPY, root + "/a.jpg", root, FOF_RENAMEONCOLLISION), 0);
    ASSERT_EQ(run(FO_RENAME, root + "/album", root + "/renamed", 0), 0);
    ASSERT_EQ(run(FO_DELETE, root + "/a.jpg", "", 0), 0);
    std::vector<Received> got = Drain(window);
    // Four operations, four notices, in the order they ran. With SHCNE_ALLEVENTS any extra one
    // would break the count, so renaming the folder must not also announce the a.jpg copied into
    // it.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].event, SHCNE_CREATE);
    // A copy is announced by the path of the new file, not by its source.
    EXPECT_EQ(got[0].item1, root + "/album/a.jpg");
    EXPECT_EQ(got[1].event, SHCNE_CREATE);
    EXPECT_EQ(got[1].item1, root + "/Copy of a.jpg");
    EXPECT_EQ(got[2].event, SHCNE_RENAMEFOLDER);
    // For a rename the second item holds the new name.
    EXPECT_EQ(got[2].item2, root + "/renamed");
    EXPECT_EQ(got[3].event, SHCNE_DELETE);
    EXPECT_EQ(got[3].item1, root + "/a.jpg");
    SHChangeNotifyDeregister(id);
    DestroyWindow(window);
}

} // namespace
