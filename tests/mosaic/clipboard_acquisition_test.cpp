// tests/mosaic/clipboard_acquisition_test.cpp
//
// "From Clipboard" of a folder window as a person reaches it: File > Acquire, greyed while the
// clipboard holds no picture; with one, the save dialog starts in the window's folder, the
// picture is written there and the window shows it beside the others.
#include "album/mosaic_document.h"
#include "core/frame/ui_threads.h"
#include "mosaic/mosaic_windows.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_clipboard.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The popup reached from the bar by item texts, each opened as a click would open it (the
// frame updates it); null when a text is not there.
HMENU OpenPopup(HWND frame, const std::vector<std::string>& path)
{
    HMENU menu = GetMenu(frame);
    for (const std::string& text : path) {
        HMENU next = nullptr;
        int index = -1;
        for (int i = 0; menu && i < GetMenuItemCount(menu) && !next; ++i) {
            char item[128] = {};
            GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
            if (text == item) {
                next = GetSubMenu(menu, i);
                index = i;
            }
        }
        if (!next)
            return nullptr;
        SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(next), MAKELPARAM(index, 0));
        menu = next;
    }
    return menu;
}

// Whether the command's item is greyed in File > Acquire as it opens; -1 when it is missing.
int AcquireItemGrayed(HWND frame, UINT id)
{
    HMENU popup = OpenPopup(frame, { "&File", "Ac&quire" });
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i)
        if (GetMenuItemID(popup, i) == id)
            return (GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) ? 1 : 0;
    return -1;
}

std::vector<std::string> Pasted(const std::string& folder)
{
    std::vector<std::string> out;
    for (const std::string& name : FilesIn(folder))
        if (name.rfind("pasted", 0) == 0)
            out.push_back(name);
    return out;
}

TEST(ClipboardAcquisition, FromClipboardSavesTheClipboardsPictureIntoTheFolder)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles; // the image-file layer takes the picture and runs the dialog
    automation::ClearDialogResponders();
    const std::string folder = HomePath("Pasted");
    MakePhotoFolder(folder, 2);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();

    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    ASSERT_TRUE(
        app.PumpUntil([&] { return SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 2; }));
    EXPECT_EQ(AcquireItemGrayed(frame, kCommandFromClipboard), 1) << "no picture to take";

    KitBitmap picture {};
    ASSERT_EQ(KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, 40, 30, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&picture, RGB(20, 200, 120));
    ASSERT_EQ(KitCopyToClipboard(nullptr, &picture), KIT_SUCCESS);
    KitFreeBitmap(&picture);
    EXPECT_EQ(AcquireItemGrayed(frame, kCommandFromClipboard), 0);

    std::string startedIn;
    automation::PushDialogResponder([&](HWND chooser) {
        char current[MAX_PATH] = {};
        SendMessage(chooser, CDM_GETFOLDERPATH, sizeof current, reinterpret_cast<LPARAM>(current));
        startedIn = current;
        automation::SetText(GetDlgItem(chooser, edt1), "pasted");
        automation::Click(GetDlgItem(chooser, IDOK));
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, kCommandFromClipboard));
    ASSERT_TRUE(app.PumpUntil([&] { return Pasted(folder).size() == 1; }));
    EXPECT_EQ(startedIn, folder);
    EXPECT_NE(Pasted(folder)[0].find('.'), std::string::npos) << "saved with its type's extension";
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation((folder + "/" + Pasted(folder)[0]).c_str(), &info, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(info.Width, 40);
    EXPECT_EQ(info.Height, 30);
    // The folder's window takes the new file in.
    EXPECT_TRUE(
        app.PumpUntil([&] { return SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 3; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
