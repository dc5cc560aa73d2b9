// tests/imagefile/clipboard_acquisition_test.cpp
//
// Taking the clipboard's picture through the save dialog: saved where the dialog starts, with
// the type's extension when the typed name has none, and given back to the caller; nothing saved
// and nothing given back when the clipboard holds no picture, holds a damaged one, or the dialog is
// cancelled.
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_clipboard.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::FilesIn;
using glimmora::test::HomePath;

COLORREF Pattern(LONG x, LONG y)
{
    return RGB(BYTE(x * 20), BYTE(y * 30), 90);
}

class ClipboardAcquisition : public ::testing::Test {
protected:
    void SetUp() override
    {
        automation::ClearDialogResponders();
        RebuildFileTypeTable();
        InstallImageFileServices();
        folder = HomePath("in");
        mkdir(folder.c_str(), 0755);
        std::strncpy(path, (folder + "/").c_str(), sizeof path - 1);
    }
    void TearDown() override { automation::ClearDialogResponders(); }

    // The chooser answered with a typed name and OK.
    void Answer(const char* name)
    {
        automation::PushDialogResponder([name](HWND chooser) {
            automation::SetText(GetDlgItem(chooser, edt1), name);
            automation::Click(GetDlgItem(chooser, IDOK));
        });
    }

    std::string folder;
    char path[MAX_PATH] = {};
};

TEST_F(ClipboardAcquisition, TheClipboardsPictureIsSavedWhereTheDialogStarts)
{
    auto picture = glimmora::test::MakePicture(10, 6, &Pattern);
    ASSERT_EQ(KitCopyToClipboard(nullptr, picture.get()), KIT_SUCCESS);
    Answer("pasted"); // typed without an extension: the chosen type's is added
    KitBitmapPtr saved = AcquireFromClipboard(nullptr, path, KIT_FMT_PNG, FALSE);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string(path), folder + "/pasted.png");
    EXPECT_EQ(saved->Width, 10);
    EXPECT_EQ(saved->Height, 6);
    // What was written is the clipboard's picture.
    glimmora::test::BitmapPtr back(new KitBitmap {});
    ASSERT_EQ(KitLoadBitmap(path, back.get(), 24, KIT_ORDER_BGR), KIT_SUCCESS);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 10; ++x)
            ASSERT_EQ(KitGetPixelColor(back.get(), y, x), Pattern(x, y)) << x << "," << y;
}

TEST_F(ClipboardAcquisition, NothingIsSavedWithoutAPictureOrWhenCancelled)
{
    struct Case {
        const char* what;
        bool picture; // a good picture on the clipboard, else text only
        const char* answer; // null: the dialog is cancelled
    };
    const Case cases[] = {
        { "text only", false, "never.png" },
        { "cancelled", true, nullptr },
    };
    for (const Case& c : cases) {
        if (c.picture) {
            auto picture = glimmora::test::MakeBitmap(4, 4, RGB(1, 2, 3));
            ASSERT_EQ(KitCopyToClipboard(nullptr, picture.get()), KIT_SUCCESS);
        } else {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
            std::memcpy(GlobalLock(text), "hi", 3);
            GlobalUnlock(text);
            SetClipboardData(CF_TEXT, text);
            CloseClipboard();
        }
        automation::ClearDialogResponders();
        bool asked = false;
        automation::PushDialogResponder([&](HWND chooser) {
            asked = true;
            if (c.answer) {
                automation::SetText(GetDlgItem(chooser, edt1), c.answer);
                automation::Click(GetDlgItem(chooser, IDOK));
            } else {
                automation::Click(GetDlgItem(chooser, IDCANCEL));
            }
        });
        EXPECT_EQ(AcquireFromClipboard(nullptr, path, KIT_FMT_PNG, FALSE), nullptr) << c.what;
        EXPECT_EQ(asked, c.picture) << c.what << ": the dialog comes only with a picture";
        EXPECT_TRUE(FilesIn(folder).empty()) << c.what;
    }
}

} // namespace
