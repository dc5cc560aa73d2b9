// tests/explorer/options_pages_test.cpp
//
// The options dialog's buttons that open dialogs of other layers, reached as a person reaches
// them once the library has started: Preferences of a frame, the General page, a click on the
// button, and the dialog it opens answered by a responder.
#include "album/album_storage.h"
#include "album/thumbnails/thumbnail_cache_cleaning.h"
#include "core/crw_develop_settings.h"
#include "core/dialogs/options_dialog.h"
#include "core/file_functions.h"
#include "core/frame/base_frame.h"
#include "core/options.h"
#include "core/start_entry.h"
#include "imagefile/options_services.h"
#include "resources/corvan/options_dialogs.h"
#include "tests/support/temp_home.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace automation = glimmora::automation;

namespace {

class CBareFrame : public CBaseFrame {
public:
    UINT GetResourceId() const override { return 0; }
};

void Pump(HWND sheet)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsWindow(sheet) || !::IsDialogMessage(sheet, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

class OptionsPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image-file layer's part of the sheet is what the main library adds to its
        // start; naming it links it into this program, which links the layer as a library.
        void (*volatile imageFileOptions)() = &LoadImageFileOptionsServices;
        ASSERT_NE(imageFileOptions, nullptr);
        ASSERT_TRUE(LoadAllSettings());
        LoadOptions();
        frame = new CBareFrame;
        const RECT rect { 0, 0, 400, 300 };
        ASSERT_TRUE(frame->Create(nullptr, "options", WS_OVERLAPPEDWINDOW, rect));
        automation::ClearDialogResponders();
    }
    void TearDown() override
    {
        frame->DestroyWindow();
        automation::ClearDialogResponders();
        CWnd::DeleteTempMap();
    }

    CBareFrame* frame = nullptr;
};

} // namespace

// Each button of the General page opens its dialog over the sheet; the sheet stays open.
TEST_F(OptionsPagesTest, GeneralPageButtonsOpenTheFavoritesOrganizerAndTheShellCommands)
{
    const struct {
        int button;
        const char* title;
    } cases[] = {
        { IDC_OPT_FAVORITES, "Organize Favorites" },
        { IDC_OPT_SHELL_COMMANDS, "Customize shell commands" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        bool enabled = false;
        std::string opened;
        bool sheetAfter = false;
        automation::PushDialogResponder([&](HWND sheet) {
            ::SendMessage(sheet, PSM_SETCURSEL, 0, 0); // General
            HWND button = ::GetDlgItem(CurrentPage(sheet), c.button);
            enabled = ::IsWindowEnabled(button) != FALSE;
            automation::PushDialogResponder([&](HWND dialog) {
                opened = automation::WindowText(dialog);
                ::EndDialog(dialog, IDCANCEL);
            });
            automation::Click(button);
            Pump(sheet);
            sheetAfter = ::IsWindow(sheet) != FALSE;
            if (sheetAfter)
                automation::Click(::GetDlgItem(sheet, IDCANCEL));
        });
        ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_PREFERENCES, 0);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(opened, c.title);
        EXPECT_TRUE(sheetAfter);
        automation::ClearDialogResponders();
    }
}

// "Clear" on the Thumbnails page cleans the cache: a folder's mosaic file with nothing of the
// user's in it goes, one with an item's comments stays.
TEST_F(OptionsPagesTest, ThumbnailsPageClearCleansTheThumbnailCache)
{
    EXPECT_EQ(GetOptionsDialogHooks().cleanThumbnailCache, &CleanThumbnailCacheFromOptions);
    const auto makeMosaic = [](const char* name, const char* comments) {
        const std::string folder = glimmora::test::HomePath(name);
        std::filesystem::create_directories(folder);
        auto* storage = new CAlbumStorage;
        EXPECT_TRUE(storage->Open(folder.c_str(), FALSE, FALSE, FALSE));
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = "a.jpg";
        item->m_fields.comments = comments;
        EXPECT_TRUE(storage->StoreItem(item.Get()));
        CString file, path;
        DWORD serial = 0;
        storage->GetStorageFileInfo(file, path, serial);
        storage->Release(path);
        return file;
    };
    const CString plain = makeMosaic("Plain", "");
    const CString commented = makeMosaic("Commented", "keep me");
    ASSERT_TRUE(IsExistingFile(plain));

    bool enabled = false;
    automation::PushDialogResponder([&](HWND sheet) {
        ::SendMessage(sheet, PSM_SETCURSEL, 2, 0); // Thumbnails
        HWND clear = ::GetDlgItem(CurrentPage(sheet), IDC_OPT_CACHE_CLEAR);
        enabled = ::IsWindowEnabled(clear) != FALSE;
        automation::Click(clear);
        Pump(sheet);
        automation::Click(::GetDlgItem(sheet, IDCANCEL));
    });
    ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_PREFERENCES, 0);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(IsExistingFile(plain));
    EXPECT_TRUE(IsExistingFile(commented));
}

// The raw support's page joins the sheet as its eleventh, "Canon CRW": a choice made there and
// confirmed becomes the program's Canon development settings, kept for the next start; Cancel
// keeps the settings as they were.
TEST_F(OptionsPagesTest, TheCanonCrwPageIsTheEleventhAndKeepsItsChoiceOnOk)
{
    constexpr int kCrwContrast = 2955;
    ASSERT_NE(GetOptionsDialogHooks().createCrwPage, nullptr);
    g_CanonLoadParam.reset();
    auto chooseWeakContrast = [&](int button) {
        int pages = 0;
        std::string last;
        automation::PushDialogResponder([&](HWND sheet) {
            HWND tab = reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
            pages = static_cast<int>(::SendMessage(tab, TCM_GETITEMCOUNT, 0, 0));
            ::SendMessage(sheet, PSM_SETCURSEL, static_cast<WPARAM>(pages - 1), 0);
            last = automation::WindowText(CurrentPage(sheet));
            HWND contrast = ::GetDlgItem(CurrentPage(sheet), kCrwContrast);
            const auto items = automation::ListItems(contrast);
            const auto weak = std::find(items.begin(), items.end(), "Weak (-1)");
            EXPECT_NE(weak, items.end());
            if (weak != items.end())
                automation::Select(contrast, static_cast<int>(weak - items.begin()));
            Pump(sheet);
            automation::Click(::GetDlgItem(sheet, button));
        });
        ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_PREFERENCES, 0);
        automation::ClearDialogResponders();
        EXPECT_EQ(pages, 11);
        EXPECT_EQ(last, "Canon CRW");
    };

    chooseWeakContrast(IDCANCEL);
    EXPECT_FALSE(g_CanonLoadParam) << "nothing chosen, nothing kept";
    chooseWeakContrast(IDOK);
    ASSERT_TRUE(g_CanonLoadParam);
    EXPECT_EQ(g_CanonLoadParam->m_nContrast, -1);
    EXPECT_TRUE(g_CanonLoadParam->m_dwApplyMask & kCrwApplyContrast);
    SaveOptions();
    g_CanonLoadParam.reset();
    LoadOptions();
    ASSERT_TRUE(g_CanonLoadParam);
    EXPECT_EQ(g_CanonLoadParam->m_nContrast, -1);
    EXPECT_TRUE(g_CanonLoadParam->m_dwApplyMask & kCrwApplyContrast);
}
