// tests/imagewindow/image_window_options_test.cpp
//
// The options dialog reached from the image window's own menu, as a person reaches it, and
// its effect on what the window shows: a new caption template changes the caption text, a
// new display gamma changes the drawn picture at once and after the next start.
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "core/start_entry.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_view.h"
#include "platform/afx/doc_template.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/options_dialogs.h"
#include "tests/imagewindow/message_pump.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using glimmora::test::DifferentShare;
using glimmora::test::HomePath;

constexpr UINT kPreferences = 33420;
// Page numbers for PSM_SETCURSEL, counted from zero in the sheet's order.
constexpr int kCaptionsPage = 5;
constexpr int kGammaPage = 8;

void WriteGreyPicture(const std::string& path)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 200, 150, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // 100 is 0x64, the value the gamma test expects at the middle of the picture; PNG is lossless
    // and keeps it exact.
    KitFillBitmap(&bitmap, RGB(100, 100, 100));
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// Handles what is queued now and returns without waiting. IsDialogMessage dispatches the messages
// it takes, so only the others are dispatched here; once the dialog has gone, all of them are.
void PumpDialog(HWND dialog)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsWindow(dialog) || !::IsDialogMessage(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

class ImageWindowOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        // Read before the window exists, so it starts from the saved options and not from values
        // an earlier test left in memory.
        LoadOptions();
        RebuildFileTypeTable();
        InstallImageFileServices();
        m_master = CreateMasterFrame(); // receives and passes on the options' broadcasts
        m_template = new CSingleDocTemplate(
            6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
        m_doc = static_cast<CImageDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        POSITION pos = m_doc->GetFirstViewPosition();
        m_view = static_cast<CImageView*>(m_doc->GetNextView(pos));
        m_frame = m_view->GetParentFrame()->m_hWnd;
        ::MoveWindow(m_frame, 0, 0, 360, 280, TRUE);
        const std::string path = HomePath("grey.png");
        WriteGreyPicture(path);
        // Every test starts with grey.png loaded and shown.
        m_doc->OpenImage(path.c_str(), nullptr, FALSE);
        ASSERT_TRUE(PumpUntil([&] { return !m_view->IsLoading(); }, kPumpGuardMs));
    }
    void TearDown() override
    {
        // The caption switch is static, shared by all views, and would carry over into the next
        // test.
        CImageView::SetShowCaptions(FALSE);
        glimmora::automation::ClearDialogResponders();
        if (m_frame && IsWindow(m_frame))
            DestroyWindow(m_frame);
        PumpUntil([] { return false; }, 50);
        delete m_template;
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            PumpUntil([] { return false; }, 100);
        }
        UnregisterMasterClass();
    }

    // Preferences chosen from the window's menu bar; act runs on the sheet, then OK. The
    // dialogs the sheet opens meet the responders of then, in order.
    void ChoosePreferences(const std::function<void(HWND)>& act,
        const std::vector<glimmora::automation::DialogResponder>& then = {})
    {
        // Responders answer dialogs in the order queued: the sheet takes this one, and any dialog
        // opened from inside act takes the next from then. All are queued before the menu command,
        // as the modal sheet holds up the code after it.
        glimmora::automation::PushDialogResponder([&](HWND sheet) {
            act(sheet);
            // Messages that act left in the queue, such as posted keys, must reach the page before
            // OK reads its controls.
            PumpDialog(sheet);
            glimmora::automation::Click(::GetDlgItem(sheet, IDOK));
        });
        for (const auto& responder : then)
            glimmora::automation::PushDialogResponder(responder);
        ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, kPreferences));
        PumpUntil([] { return false; }, 30);
        // Nothing pending means that each expected dialog really opened.
        EXPECT_EQ(glimmora::automation::PendingDialogResponders(), 0u);
    }

    // Repaints the view, saves it as a PNG and loads that back, so tests compare drawn pixels, not
    // the bitmap behind them. Only the view is taken, which makes its client coordinates the
    // picture's coordinates. Callers check the result for null.
    std::shared_ptr<glimmora::display::Surface> Shoot(const char* name)
    {
        ::InvalidateRect(m_view->m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_frame);
        PumpUntil([] { return false; }, 30);
        const std::string shot = HomePath(name);
        EXPECT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, shot));
        return glimmora::display::LoadPng(shot);
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
    CImageDoc* m_doc = nullptr;
    CImageView* m_view = nullptr;
    HWND m_frame = nullptr;
};

TEST_F(ImageWindowOptionsTest, ANewCaptionTemplateChangesTheCaptionOfTheWindow)
{
    CImageView::SetShowCaptions(TRUE);
    // Find gives -1 for a missing text: the words must come from the new template, not from the
    // one in use before.
    EXPECT_EQ(m_view->BuildCaptionText().Find("Taken on"), -1);
    auto before = Shoot("caption_before.png");
    // Captions page, the image window's Setup..., its template's Change...
    ChoosePreferences(
        [](HWND sheet) {
            ::SendMessage(sheet, PSM_SETCURSEL, kCaptionsPage, 0);
            HWND page = reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            // A click flips the box, so it is clicked only when clear.
            if (::IsDlgButtonChecked(page, IDC_OPT_CAPTION_IMAGE) != BST_CHECKED)
                glimmora::automation::Click(::GetDlgItem(page, IDC_OPT_CAPTION_IMAGE));
            PumpDialog(sheet);
            glimmora::automation::Click(::GetDlgItem(page, IDC_OPT_CAPTION_IMAGE_SETUP));
        },
        { [](HWND setup) {
             // Runs while the sheet is still open; this click in turn brings up the template
             // dialog, which the last responder answers.
             glimmora::automation::Click(::GetDlgItem(setup, IDC_CAP_TEMPLATE_CHANGE));
             PumpDialog(setup);
             glimmora::automation::Click(::GetDlgItem(setup, IDOK));
         },
            [](HWND templ) {
                // The <Name> field becomes the file's name, which gives "Taken on a grey day:
                // grey.png" below.
                glimmora::automation::SetText(
                    ::GetDlgItem(templ, IDC_TEXT_TEMPLATE_EDIT), "Taken on a grey day: <Name>");
                glimmora::automation::Click(::GetDlgItem(templ, IDOK));
            } });
    EXPECT_EQ(m_view->BuildCaptionText(), "Taken on a grey day: grey.png");
    auto after = Shoot("caption_after.png");
    ASSERT_TRUE(before && after);
    // Any changed pixel will do, as the wording of the caption is checked above.
    EXPECT_GT(DifferentShare(*before, *after), 0.0);
    // The next start reads it back.
    SaveOptions();
    // Writing the options and reading them back stands for a restart within one process.
    LoadOptions();
    EXPECT_EQ(m_view->BuildCaptionText(), "Taken on a grey day: grey.png");
}

TEST_F(ImageWindowOptionsTest, ANewGammaChangesThePictureAtOnceAndAfterTheNextStart)
{
    // The arithmetic below needs this start: five presses of Page Down at 10 each take 100 to 150.
    ASSERT_EQ(g_Gamma, 100u);
    auto before = Shoot("gamma_before.png");
    ChoosePreferences([](HWND sheet) {
        ::SendMessage(sheet, PSM_SETCURSEL, kGammaPage, 0);
        HWND page = reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND slider = ::GetDlgItem(page, IDC_OPT_GAMMA);
        ::SetFocus(slider);
        // The keys go to the slider itself, so the page sees the same notifications as from a
        // person's keyboard.
        for (int i = 0; i < 5; ++i)
            glimmora::automation::PressKey(slider, VK_NEXT);
    });
    // The window was told through the master window and draws through the new gamma.
    ASSERT_TRUE(PumpUntil([] { return KitGetDisplayGamma() == 150; }, kPumpGuardMs));
    auto after = Shoot("gamma_after.png");
    ASSERT_TRUE(before && after);
    // The grey of the picture is drawn lighter.
    const RECT image = m_view->GetClientImageRect();
    // The picture is one even grey, so its middle stands for all of it and avoids the edges.
    const int x = (image.left + image.right) / 2, y = (image.top + image.bottom) / 2;
    // At gamma 100 the grey is drawn unchanged; the mask drops the alpha byte.
    EXPECT_EQ(before->Pixel(x, y) & 0xFFFFFF, 0x646464u);
    // One channel is enough for a grey.
    EXPECT_GT(after->Pixel(x, y) & 0xFF, 0x64u);
    // The kit is set back first, so that the 150 found after LoadOptions can only have come from
    // the saved options.
    KitSetDisplayGamma(100);
    SaveOptions();
    LoadOptions();
    EXPECT_EQ(g_Gamma, 150u);
    EXPECT_EQ(KitGetDisplayGamma(), 150u);
    // The display gamma belongs to the process and TearDown leaves it alone, so the test restores
    // it for those that follow.
    KitSetDisplayGamma(100);
}

} // namespace
