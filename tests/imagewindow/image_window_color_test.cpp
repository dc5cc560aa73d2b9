// tests/imagewindow/image_window_color_test.cpp
//
// Colour management as the image window shows it: a Display P3 JPEG and an Adobe RGB TIFF
// (tagged by ImageMagick at test time) are shown in the sRGB colours lcms2 converts their
// stored numbers to; the Options switch, cleared through the window's Preferences, shows the
// stored numbers; a picture with a damaged profile shows its stored numbers.
#include "core/dialogs/options_dialog.h"
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_view.h"
#include "platform/afx/doc_template.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/options_dialogs.h"
#include "tests/imagewindow/message_pump.h"
#include "tests/support/color_profiles.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using glimmora::test::ColorBlockColors;
using glimmora::test::HomePath;
using glimmora::test::kColorBlock;
using glimmora::test::StoredBlockColors;
using glimmora::test::TestLcms;
using glimmora::test::WriteTaggedColorBlocks;

// Zero-based, as PSM_SETCURSEL counts, so this is the ninth page; a page put in before it moves
// the number.
constexpr int kOptionsColorPage = 8; // the Options sheet's page of the display's colours

::testing::AssertionResult ColorsNear(
    const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int most)
{
    // Two empty lists fail too: otherwise a view without a bitmap and a file that gave no colours
    // would agree.
    if (a.size() != b.size() || a.empty())
        return ::testing::AssertionFailure() << a.size() << " channels against " << b.size();
    // Channels lie in threes, so index 7 is reported as block 2 channel 1, its green. A difference
    // equal to most still passes: with 2, 100 matches 102 but not 103.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > most)
            return ::testing::AssertionFailure() << "block " << i / 3 << " channel " << i % 3
                                                 << ": " << int(a[i]) << " against " << int(b[i]);
    return ::testing::AssertionSuccess();
}

// Each test gets a master frame and one real image window of its own; the tests open pictures in
// it and compare the view's bitmap with numbers read from the file.
class ImageWindowColorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves SetUp early and the test body does not run, but TearDown still does,
        // with the members null.
        if (!glimmora::test::HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        // The tests use TestLcms::Get() without checking it again, so a null must end here.
        if (!TestLcms::Get())
            GTEST_SKIP() << "lcms2 is not installed";
        GetMainApp().AfxWinInit("corva");
        RebuildFileTypeTable();
        InstallImageFileServices();
        m_master = CreateMasterFrame();
        m_template = new CSingleDocTemplate(
            6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
        // A null path makes a new, empty document together with its frame and view; Show gives it
        // a picture later.
        m_doc = static_cast<CImageDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        POSITION pos = m_doc->GetFirstViewPosition();
        m_view = static_cast<CImageView*>(m_doc->GetNextView(pos));
        ASSERT_NE(m_view, nullptr);
        // The handle is kept rather than the frame's pointer, because IsWindow can still be asked
        // about it once the window has gone.
        m_frame = m_view->GetParentFrame()->m_hWnd;
        ::MoveWindow(m_frame, 0, 0, 400, 300, TRUE);
    }
    void TearDown() override
    {
        // The switch lives in two places, the option and the imaging kit, and both outlast a test.
        // They are put back together even when a test stopped while they were off.
        g_ColorManagement = TRUE;
        KitSetColorManagement(TRUE);
        if (m_frame && IsWindow(m_frame))
            DestroyWindow(m_frame);
        // The condition is never true, so this simply runs the message loop for 50 ms and lets the
        // destroyed window's remaining messages be handled before its template is deleted.
        PumpUntil([] { return false; }, 50);
        delete m_template;
        // m_master is followed only while it is still the current master frame; the pointer alone
        // would not tell that it had closed.
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            PumpUntil([] { return false; }, 100);
        }
        UnregisterMasterClass();
        // A responder left over from a failed test would answer the first dialog of the next one.
        glimmora::automation::ClearDialogResponders();
    }

    void Show(const std::string& path)
    {
        // The load ends in the message loop, so the bitmap may be read only after the wait. A
        // timeout is recorded as a failure, but the ASSERT leaves just this helper and the calling
        // test goes on.
        m_doc->OpenImage(path.c_str(), nullptr, FALSE);
        ASSERT_TRUE(PumpUntil([&] { return !m_view->IsLoading(); }));
    }

    // The middle of each colour block as the view shows it.
    std::vector<std::uint8_t> ShownBlockColors() const
    {
        std::vector<std::uint8_t> out;
        const KitBitmap* shown = m_view->GetDisplayBitmap();
        if (!shown)
            return out;
        // The blocks stand side by side in one row. KitGetPixelColor takes the row first: for
        // blocks 16 wide, block 2 would be read at row 8, column 40. Middles keep clear of the
        // edges, where JPEG mixes neighbours. A bitmap too narrow gives fewer colours, which
        // ColorsNear reports as a size difference.
        const int blocks = int(ColorBlockColors().size() / 3);
        for (int i = 0; i < blocks && shown->Width >= (i + 1) * kColorBlock; ++i) {
            const COLORREF c
                = KitGetPixelColor(shown, kColorBlock / 2, i * kColorBlock + kColorBlock / 2);
            out.push_back(GetRValue(c));
            out.push_back(GetGValue(c));
            out.push_back(GetBValue(c));
        }
        return out;
    }

    // Preferences from the image window, the colour profiles box clicked, OK.
    void ToggleColorProfilesInOptions()
    {
        // Queued before the command is sent, since the sheet is modal and SendMessage returns only
        // after it has closed.
        glimmora::automation::PushDialogResponder([](HWND sheet) {
            ::SendMessage(sheet, PSM_SETCURSEL, kOptionsColorPage, 0);
            // Asked for after the page is selected, because a property page's window is normally
            // created when it is first shown.
            HWND page = reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            glimmora::automation::Click(::GetDlgItem(page, IDC_OPT_COLOR_PROFILES));
            glimmora::automation::Click(::GetDlgItem(sheet, IDOK));
        });
        ::SendMessage(m_frame, WM_COMMAND, ID_PREFERENCES, 0);
        // The changed option can make the view load its picture again.
        ASSERT_TRUE(PumpUntil([&] { return !m_view->IsLoading(); }));
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
    CImageDoc* m_doc = nullptr;
    CImageView* m_view = nullptr;
    HWND m_frame = nullptr;
};

TEST_F(ImageWindowColorTest, TaggedPicturesShowInSrgbAndTheirStoredNumbersWhenSwitchedOff)
{
    // Full quality and unreduced colour sampling keep the JPEG's loss small enough for the
    // tolerance of 2 below.
    const struct {
        const char* name;
        std::vector<std::uint8_t> profile;
        std::vector<std::string> options;
    } cases[] = {
        { "display-p3.jpg", glimmora::test::DisplayP3Profile(),
            { "-quality", "100", "-sampling-factor", "1x1" } },
        { "adobe-rgb.tif", glimmora::test::AdobeRgbProfile(), { "-compress", "lzw" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.profile.empty());
        const std::string path = HomePath(c.name);
        ASSERT_TRUE(WriteTaggedColorBlocks(path, c.profile, c.options));
        // Read back from the finished file, so the expected colours start from what the encoder
        // really stored.
        const std::vector<std::uint8_t> stored = StoredBlockColors(path);
        const std::vector<std::uint8_t> srgb = TestLcms::Get()->Convert(c.profile, stored);
        // At least one channel has to move by more than 10; with less, the checks within 2 could
        // hardly tell converted from stored numbers.
        ASSERT_FALSE(ColorsNear(stored, srgb, 10)) << "the profile must move the colours";

        Show(path);
        EXPECT_TRUE(ColorsNear(ShownBlockColors(), srgb, 2));
        ToggleColorProfilesInOptions();
        // The helper clicks a check box and so only flips it; this proves which way it went.
        ASSERT_FALSE(g_ColorManagement);
        EXPECT_TRUE(ColorsNear(ShownBlockColors(), stored, 2));
        // Another picture opened while it is off shows its numbers too.
        Show(path);
        EXPECT_TRUE(ColorsNear(ShownBlockColors(), stored, 2));
        // Switched on again for the next case, which expects to start managed.
        ToggleColorProfilesInOptions();
        ASSERT_TRUE(g_ColorManagement);
        EXPECT_TRUE(ColorsNear(ShownBlockColors(), srgb, 2));
    }
}

// An edit of a Display P3 JPEG is saved with the numbers the window shows (sRGB) and without
// the P3 profile, which would now mislabel them; with the switch off, the stored numbers and
// the profile that describes them go back.
TEST_F(ImageWindowColorTest, AnEditedTaggedJpegIsSavedWithAProfileThatFitsItsNumbers)
{
    constexpr UINT kInvertFunction = 460;
    const std::vector<std::uint8_t> p3 = glimmora::test::DisplayP3Profile();
    for (const BOOL managing : { TRUE, FALSE }) {
        SCOPED_TRACE(managing ? "managed" : "as stored");
        // Set directly, without the dialog, and before Show, so that the picture is loaded under
        // the setting being tested.
        g_ColorManagement = managing;
        KitSetColorManagement(managing);
        const std::string path = HomePath(managing ? "managed.jpg" : "stored.jpg");
        ASSERT_TRUE(
            WriteTaggedColorBlocks(path, p3, { "-quality", "100", "-sampling-factor", "1x1" }));
        const std::vector<std::uint8_t> stored = StoredBlockColors(path);
        // The edit starts from what the window shows: converted numbers when managed, the file's
        // own otherwise.
        const std::vector<std::uint8_t> shown
            = managing ? TestLcms::Get()->Convert(p3, stored) : stored;
        Show(path);
        m_doc->RequestEdit(TRUE);
        ASSERT_TRUE(m_view->ApplyImageFunction(kInvertFunction));
        ASSERT_TRUE(m_view->SaveEdited(path.c_str()));

        std::ifstream in(path, std::ios::binary);
        const std::vector<BYTE> bytes { std::istreambuf_iterator<char>(in),
            std::istreambuf_iterator<char>() };
        std::vector<BYTE> profile;
        ASSERT_EQ(KitReadColorProfileMemory(bytes.data(), bytes.size(), &profile), KIT_SUCCESS);
        // Reading succeeds with or without a profile, so emptiness is the answer: none after a
        // managed save, still one after a save as stored.
        EXPECT_EQ(profile.empty(), managing != FALSE);
        std::vector<std::uint8_t> inverted;
        // Invert turns a shown 200 into 55.
        for (std::uint8_t v : shown)
            inverted.push_back(static_cast<std::uint8_t>(255 - v));
        // Wider than the 2 used elsewhere, as these pixels have been through JPEG encoding twice.
        EXPECT_TRUE(ColorsNear(StoredBlockColors(path), inverted, 6));
    }
}

TEST_F(ImageWindowColorTest, APictureWithADamagedProfileShowsItsStoredNumbers)
{
    const std::string good = HomePath("good.jpg");
    ASSERT_TRUE(WriteTaggedColorBlocks(good, glimmora::test::DisplayP3Profile(),
        { "-quality", "100", "-sampling-factor", "1x1" }));
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes { std::istreambuf_iterator<char>(in),
        std::istreambuf_iterator<char>() };
    // In a JPEG the 11 letters are followed by a zero byte, a sequence number and a count, 14
    // bytes in all. The profile starts there with its 128-byte header, and the four bytes after
    // that are the tag count.
    const std::string marker("ICC_PROFILE");
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    // Without a match the fill below would write beyond the buffer.
    ASSERT_NE(at, bytes.end());
    // The profile's tag count, past any end.
    std::fill_n(at + 14 + 128, 4, char(0xFF));
    // Bytes were overwritten, none added, so the JPEG's segment lengths still hold and only the
    // profile is broken.
    const std::string damaged = HomePath("damaged.jpg");
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    Show(damaged);
    EXPECT_TRUE(ColorsNear(ShownBlockColors(), StoredBlockColors(damaged), 2));
}

} // namespace
