// tests/imagewindow/image_function_dialog_test.cpp
//
// The image function host and the parameter dialogs driven as a user drives them, headless:
// the result hand-over contract of OK and Cancel with and without a preview, Default, and the
// parameter dialogs' value rules (ranges, text that is no number, the echo of filling them).
#include "core/color_functions.h"
#include "core/registered_messages.h"
#include "core/start_entry.h"
#include "imageedit/color_functions.h"
#include "imageedit/combine_functions.h"
#include "imageedit/drawing_functions.h"
#include "imageedit/filter_functions.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/stamp_frame_functions.h"
#include "imageedit/stamp_renderer.h"
#include "imagefile/bitmap_helpers.h"
#include "imagewindow/frame_dialog.h"
#include "imagewindow/histogram_dialog.h"
#include "imagewindow/image_function_dialog.h"
#include "imagewindow/parameter_dialog.h"
#include "imagewindow/user_filter_dialog.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "property_set/property_set.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/image_function_dialogs.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "tests/imageedit/kit_pixels.h"
#include "tests/imagewindow/message_pump.h"
#include "tests/support/build_folders.h"
#include "tests/support/control_help_popups.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace automation = glimmora::automation;

// Wraps PumpUntil with this suite's default guard time. Calls whose condition answers false use it
// as a fixed-time pump, for example 20 ms for the messages of a text change. Those calls ignore
// the result, while the ones that wait for a real condition assert on it.
bool Pump(const std::function<bool()>& done, DWORD guardMs = kPumpGuardMs)
{
    return PumpUntil(done, guardMs);
}

// A failure here is recorded by EXPECT_EQ but does not stop the test, because ASSERT macros need a
// function returning void. Callers use the returned pointer straight away.
ComPtr<IImageFunction> MakeFunction(DWORD id)
{
    ComPtr<IImageFunction> f;
    EXPECT_EQ(CreateImageFunction(f.ReleaseAndGetAddressOf(), id), S_OK);
    return f;
}

// The function's parameters in their stored form.
ComPtr<IPropertySet> StoredParameters(IImageFunction* f)
{
    // The function is written to a memory stream and read back into a fresh property set, so the
    // tests look at what would be stored and not at the function's own members. TRUE lets the
    // stream free its memory when it is released.
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf());
    f->SaveToStream(stream.Get());
    LARGE_INTEGER zero {};
    // Writing leaves the stream's position after the last byte. Without going back to the start,
    // Load would begin reading where the data ends.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ComPtr<IPropertySet> set;
    CreatePropertySet(set.ReleaseAndGetAddressOf());
    set->Load(stream.Get());
    return set;
}

// Saves the function anew at each call, so the value is the one it holds at that moment. Signed
// parameters come back in a DWORD, which is why callers cast to int or compare with a cast: a hue
// of -45 is stored as 4294967251.
DWORD Parameter(IImageFunction* f, WORD id)
{
    return StoredParameters(f)->GetUInt32ById(id);
}

BOOL ParameterFlag(IImageFunction* f, WORD id)
{
    // Starts as FALSE so that a parameter missing from the set gives a defined value next to the
    // failed expectation, which prints the id.
    BOOL value = FALSE;
    EXPECT_TRUE(StoredParameters(f)->TryGetBoolById(id, &value)) << id;
    return value;
}

std::string ParameterText(IImageFunction* f, WORD id)
{
    CString text;
    EXPECT_TRUE(StoredParameters(f)->TryGetStringById(id, text)) << id;
    return text.GetString();
}

// The notices the parameter dialogs posted to page since the last call.
int TakeNotices(HWND page)
{
    // The filter on window and message leaves other queued messages alone. Matching messages with
    // another wParam are removed as well but do not count. Calling this and dropping the result is
    // how the tests start a new count before the step they are about to measure.
    int count = 0;
    MSG m;
    while (PeekMessage(&m, page, WM_CORVA_IMGFUNCDLG, WM_CORVA_IMGFUNCDLG, PM_REMOVE))
        count += m.wParam == 72 ? 1 : 0;
    return count;
}

// Clicks button and lets it act at once, leaving the other windows' messages queued.
void ClickNow(HWND button)
{
    // Dispatches just the button's own messages. The button then sends its command to the dialog
    // directly, so the handler, even one that runs a modal dialog, has finished when this returns.
    // Notices posted to the page stay queued for TakeNotices; a pump of the whole thread would
    // take them out before they were counted.
    ASSERT_TRUE(automation::Click(button));
    MSG m;
    while (PeekMessage(&m, button, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// Whether the template shows the control (its page may be hidden).
bool Shown(HWND control)
{
    // Looks at the control's own style bit. IsWindowVisible would also ask the parents, and the
    // pages made here are created hidden, so it would answer no for each control on them.
    return (::GetWindowLong(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A window to hold parameter dialogs on their own, as the batch pages show them.
HWND NewPage()
{
    // Created without WS_VISIBLE and without an owner. The test destroys it, and the parameter
    // dialogs made as its children go with it.
    return CreateWindowEx(
        0, "Static", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
}

// Gives each test a 64 x 48 picture of one colour and a holder for the picture the host hands
// back. Both are plain pointers because the host works on the source in place and fills the holder
// through its address; the fixture owns whatever they point to at the end, so a test that swaps
// the source must free the old one first.
class ImageFunctionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        // Answers left in the queues by an earlier test would otherwise be given to this test's
        // first dialog or message box.
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        // Detach passes ownership from the smart pointer to m_source, which TearDown frees. The
        // size matters to the tests: 64 and 48 appear as spin ranges, and 64 x 48 = 3072 as a
        // histogram count.
        m_source = NewBitmap(64, 48, 24, RGB(100, 120, 140), nullptr).Detach();
        ASSERT_NE(m_source, nullptr);
    }
    void TearDown() override
    {
        // Frees whatever the two pointers hold by now, which may be another picture than SetUp
        // made. m_result is still null when the dialog was cancelled or ran without a preview.
        FreeBitmap(m_source);
        FreeBitmap(m_result);
        CWnd::DeleteTempMap(); // what the thread's idle time does
    }
    INT_PTR Run(IImageFunction* f, BOOL preview, std::function<void(HWND)> responder)
    {
        // The responder has to be queued first, since ShowSettingsDialog does not return until the
        // dialog is closed. It runs while the dialog is open and must end it by clicking OK or
        // Cancel. After OK with a preview, m_result holds the earlier picture.
        automation::PushDialogResponder(std::move(responder));
        return f->ShowSettingsDialog(
            nullptr, nullptr, preview, m_source, &m_result, nullptr, nullptr);
    }
    // Waits inside the dialog until the current computation has ended.
    static void WaitForPreview(HWND dialog, LONG runsBefore)
    {
        // Two things must hold: more runs have started than runsBefore, and the result box has a
        // picture. Callers pass runs + 1, with runs read before the dialog opened, so the wait
        // needs at least two starts: the one for opening the dialog and the one for the value just
        // typed.
        HWND box = automation::FindWindowByControlId(dialog, IDC_PREVIEW_RESULT);
        ASSERT_TRUE(Pump([&] {
            if (CImageFunctionDlg::GetStartedRunsForTesting() <= runsBefore)
                return false;
            // The copy belongs to the smart pointer and is freed at each poll; the test is just
            // whether the box has an image yet.
            KitBitmapPtr shown = CopyPreviewBoxImage(box);
            const bool ready = shown != nullptr;
            return ready;
        }));
    }

    // Owned by the fixture. The host changes its pixels in place on OK, so a test that needs the
    // picture as it was takes a copy before calling Run.
    KitBitmap* m_source = nullptr;
    // Null until the host hands over a picture, which makes it the sign for whether a computed
    // result was delivered.
    KitBitmap* m_result = nullptr;
};

// The contract of OK with a preview: the computed picture ends up in the caller's source and the
// earlier one in the result holder, which is what an undo step needs.
TEST_F(ImageFunctionDialogTest, OkHandsOverTheComputedResultAndTheEarlierPicture)
{
    KitBitmapPtr original = CopyBitmap(m_source);
    auto f = MakeFunction(400);
    // The counter goes on across dialogs and tests, so its value now is the base from which this
    // dialog's runs are counted.
    const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
    EXPECT_EQ(Run(f.Get(), TRUE,
                  [&](HWND dialog) {
                      EXPECT_EQ(automation::WindowText(dialog), "Brightness");
                      automation::SetText(automation::FindWindowByControlId(dialog, 1625), "50");
                      WaitForPreview(dialog, runs + 1);
                      automation::Click(automation::FindWindowByControlId(dialog, IDOK));
                  }),
        IDOK);
    // The box takes percent and the function stores tenths of a percent, so 50 becomes 500.
    EXPECT_EQ(Parameter(f.Get(), PID_BRIGHTNESS), 500u);
    // The source shows the result, the holder the picture as it was.
    ASSERT_NE(m_result, nullptr);
    EXPECT_TRUE(SamePixels(m_result, original.Get()));
    // The expected picture comes from running the function, with the parameters the dialog left in
    // it, on a copy of the original. The comparison therefore checks the hand-over and needs no
    // knowledge of the brightness formula.
    KitBitmapPtr expected = CopyBitmap(original.Get());
    ASSERT_EQ(f->Execute(expected.Get(), nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(SamePixels(m_source, expected.Get()));
    // Without this the test would also pass if neither the dialog nor Execute had changed a pixel.
    EXPECT_FALSE(SamePixels(m_source, original.Get()));
}

// With preview FALSE the dialog is just an editor of parameters: it has no result box, starts no
// run, and leaves both the source and the result holder untouched. Applying the function after
// IDOK is then up to the caller.
TEST_F(ImageFunctionDialogTest, WithoutAPreviewNothingIsComputedBeforeOk)
{
    KitBitmapPtr original = CopyBitmap(m_source);
    auto f = MakeFunction(840);
    const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
    EXPECT_EQ(Run(f.Get(), FALSE,
                  [&](HWND dialog) {
                      EXPECT_EQ(
                          automation::FindWindowByControlId(dialog, IDC_PREVIEW_RESULT), nullptr);
                      automation::SetText(automation::FindWindowByControlId(dialog, 1878), "30");
                      // Gives a computation the chance to start, so that the unchanged run count
                      // checked after the dialog means something.
                      Pump([] { return false; }, 50);
                      automation::Click(automation::FindWindowByControlId(dialog, IDOK));
                  }),
        IDOK);
    EXPECT_EQ(CImageFunctionDlg::GetStartedRunsForTesting(), runs);
    EXPECT_EQ(m_result, nullptr) << "the caller applies the function itself";
    EXPECT_TRUE(SamePixels(m_source, original.Get()));
    // Typed as 30 percent, stored in tenths.
    EXPECT_EQ(Parameter(f.Get(), PID_SHARPNESS), 300u);
}

// Cancel is pressed after a preview has been computed, so there is a finished result that must be
// thrown away. Default is pressed in between to see the edit box go back from -20 to its starting
// text.
TEST_F(ImageFunctionDialogTest, CancelLeavesThePictureAndDefaultResetsTheParameters)
{
    KitBitmapPtr original = CopyBitmap(m_source);
    auto f = MakeFunction(400);
    const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
    std::string afterDefault;
    EXPECT_EQ(Run(f.Get(), TRUE,
                  [&](HWND dialog) {
                      HWND edit = automation::FindWindowByControlId(dialog, 1625);
                      automation::SetText(edit, "-20");
                      WaitForPreview(dialog, runs + 1);
                      automation::Click(
                          automation::FindWindowByControlId(dialog, IDC_FUNCTION_DEFAULT));
                      Pump([] { return false; }, 30);
                      // Read while the dialog is still open, as the edit box is destroyed with it.
                      afterDefault = automation::WindowText(edit);
                      automation::Click(automation::FindWindowByControlId(dialog, IDCANCEL));
                  }),
        IDCANCEL);
    EXPECT_EQ(afterDefault, "0.0%");
    EXPECT_EQ(m_result, nullptr);
    EXPECT_TRUE(SamePixels(m_source, original.Get()));
}

// A photograph-sized picture with grain in every byte, so that filters change it everywhere.
KitBitmap* GrainyPhoto()
{
    // Each row has 1600 x 3 = 4800 bytes, which is a multiple of four and so needs no padding; the
    // whole picture has 5,760,000 bytes. A failed allocation skips the loop and comes back as
    // null, which the callers assert on.
    KitBitmapPtr photo = NewBitmap(1600, 1200, 24, RGB(0, 0, 0), nullptr);
    // The start value is fixed, so the picture is the same in each run. It must not be zero,
    // because the shifts and exclusive ors below would then give zero for ever.
    uint32_t grain = 2463534242u;
    for (size_t i = 0; photo && i < photo->Size; ++i) {
        grain ^= grain << 13, grain ^= grain >> 17, grain ^= grain << 5;
        // Of five bytes in a row, the first three follow a slow ramp and the last two take the
        // pseudo-random value. At byte 1229700, for example, i % 5 is 0 and i / 4099 is 300, which
        // the mask turns into 44.
        photo->Data[i] = BYTE(i % 5 < 3 ? (i / 4099) & 0xFF : grain & 0xFF);
    }
    return photo.Detach(); // the fixture frees it
}

// Asks a window of the test's thread, from another thread, whether it answers, again and
// again until stopped, and keeps the longest wait for an answer.
class AnswerWatch {
public:
    // The thread starts inside the initialiser list and uses the atomics at once. That works
    // because members are built in the order of their declaration, where m_thread comes last.
    explicit AnswerWatch(HWND window)
        : m_thread([this, window] {
            while (!m_stop.load()) {
                const DWORD start = GetTickCount();
                DWORD_PTR answer = 0;
                // WM_NULL does nothing in the window, but a message sent from another thread is
                // answered only when the window's thread looks at its messages. The time this call
                // takes is therefore the time that thread was busy. The limit of ten minutes lets
                // a long stall be measured in full and not cut short.
                SendMessageTimeout(window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &answer);
                // Only this thread writes m_longest, so loading, comparing and storing in separate
                // steps loses nothing. Differences of GetTickCount stay right when the counter
                // wraps, since the arithmetic is unsigned.
                m_longest.store(std::max<DWORD>(m_longest.load(), GetTickCount() - start));
                Sleep(5);
            }
            // Set as the last act of the thread. Once Stop sees it, join has nothing left to wait
            // for but the thread's return.
            m_ended.store(true);
        })
    {
    }
    // A test that leaves early through an ASSERT still ends the thread here; destroying a
    // std::thread that has not been joined would terminate the program. After an explicit Stop the
    // second call finds the flag set and the thread no longer joinable, so it does nothing more.
    ~AnswerWatch() { Stop(); }
    // Pumps while the watch ends, as its last question may be waiting for an answer.
    DWORD Stop()
    {
        // The order is needed: ask the thread to stop, pump until it has left its loop, then join.
        // Joining at once could block this thread while the other waits for it to answer WM_NULL,
        // and neither would go on until the message timed out.
        m_stop.store(true);
        Pump([this] { return m_ended.load(); });
        if (m_thread.joinable())
            m_thread.join();
        return m_longest.load();
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_ended { false };
    std::atomic<DWORD> m_longest { 0 };
    // Declared after the atomics on purpose of order: it is constructed last, when the flags it
    // reads already exist.
    std::thread m_thread;
};

// OK while the preview of a large mosaic is still being made: the windows of the thread go on
// answering while the host finishes it, and the picture becomes the mosaic of the tile typed.
TEST_F(ImageFunctionDialogTest, MosaicOfAPhotoKeepsTheWindowsAnsweringAndGivesTheMosaic)
{
    // The small picture from SetUp is freed before its pointer is overwritten. TearDown frees the
    // new one.
    FreeBitmap(m_source);
    m_source = GrainyPhoto();
    ASSERT_NE(m_source, nullptr);
    KitBitmapPtr expected = CopyBitmap(m_source);
    // The expected mosaic is made directly by the imaging library with the same tile of 40, before
    // the dialog changes the source.
    ASSERT_EQ(KitMosaicBitmap(expected.Get(), 40), KIT_SUCCESS);
    // A window apart from the dialog but on the same thread. If the thread stops handling messages
    // while the host finishes the work, this window falls silent too.
    HWND probe = NewPage();
    auto f = MakeFunction(810);
    const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
    AnswerWatch watch(probe);
    EXPECT_EQ(Run(f.Get(), TRUE,
                  [&](HWND dialog) {
                      automation::SetText(automation::FindWindowByControlId(dialog, 1864), "40");
                      // Waits for the second run to have started, not to have finished, so that OK
                      // arrives while the mosaic of the typed tile can still be in the making. The
                      // first run belongs to opening the dialog.
                      ASSERT_TRUE(Pump([&] {
                          return CImageFunctionDlg::GetStartedRunsForTesting() >= runs + 2;
                      }));
                      // The progress may show a moment on a busy machine; it ends itself.
                      automation::PushDialogResponder([](HWND) {});
                      automation::Click(automation::FindWindowByControlId(dialog, IDOK));
                  }),
        IDOK);
    // If the work ended before a progress dialog was needed, its empty responder is still queued
    // and would answer some later dialog.
    automation::ClearDialogResponders();
    // Stop has to come before the probe window is destroyed, as the watch thread goes on sending
    // messages to it until then.
    EXPECT_LT(watch.Stop(), 5000u) << "milliseconds the windows did not answer";
    EXPECT_EQ(Parameter(f.Get(), PID_MOSAIC_TILE), 40u);
    EXPECT_NE(m_result, nullptr);
    // The sizes are compared first because std::equal takes the length from the source and would
    // read past a shorter expected picture. The data is compared byte by byte.
    EXPECT_TRUE(m_source->Size == expected->Size
        && std::equal(m_source->Data, m_source->Data + m_source->Size, expected->Data));
    DestroyWindow(probe);
}

// A long filter shows its progress after OK; Cancel there (confirmed) stops it within moments
// and leaves the picture as it was. The oil paint of the largest sample on one thread is the
// longest the menu offers.
TEST_F(ImageFunctionDialogTest, CancelInTheProgressOfALongFilterLeavesThePicture)
{
    FreeBitmap(m_source);
    m_source = GrainyPhoto();
    ASSERT_NE(m_source, nullptr);
    KitBitmapPtr original = CopyBitmap(m_source);
    auto f = MakeFunction(870);
    // Returns the former setting, which is put back after the dialog. The setting belongs to the
    // library and not to this dialog, so it would otherwise carry over into later tests.
    const int threadsBefore = KitSetProcessingThreads(1);
    const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
    int shownPercent = 0;
    DWORD cancelledAt = 0;
    // Queued ahead for the question that the progress dialog's Cancel asks; Yes confirms it.
    automation::PushMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run(f.Get(), TRUE,
                  [&](HWND dialog) {
                      automation::SetText(automation::FindWindowByControlId(dialog, 1866), "11");
                      ASSERT_TRUE(Pump([&] {
                          return CImageFunctionDlg::GetStartedRunsForTesting() >= runs + 2;
                      }));
                      // Pushed from inside the first dialog's responder and before OK is clicked,
                      // because the progress dialog opens as a consequence of that click and takes
                      // the next responder in the queue.
                      automation::PushDialogResponder([&](HWND progress) {
                          HWND bar = automation::FindWindowByControlId(
                              progress, IDC_FUNCTION_PROGRESS_BAR);
                          // Cancelling is held back until the bar has left zero, so the filter is
                          // known to be under way and the test measures stopping real work.
                          EXPECT_TRUE(Pump([&] {
                              shownPercent = int(SendMessage(bar, PBM_GETPOS, 0, 0));
                              return shownPercent > 0;
                          }));
                          // Also serves as the sign that the progress dialog appeared: it stays 0
                          // if the responder was not called, and the check of the stopping time is
                          // then skipped.
                          cancelledAt = GetTickCount();
                          automation::Click(automation::FindWindowByControlId(progress, IDCANCEL));
                      });
                      automation::Click(automation::FindWindowByControlId(dialog, IDOK));
                  }),
        IDCANCEL);
    EXPECT_GT(shownPercent, 0);
    EXPECT_NE(cancelledAt, 0u) << "no progress was shown";
    if (cancelledAt)
        EXPECT_LT(GetTickCount() - cancelledAt, 10000u) << "milliseconds to stop";
    KitSetProcessingThreads(threadsBefore);
    // Part of the picture may have been worked out by the time of the cancel; none of it may show
    // in the caller's source.
    EXPECT_TRUE(SamePixels(m_source, original.Get()));
}

// Runs each case in a dialog of its own on a bare page, then reads the stored number. It ends with
// two related rules: filling a dialog posts no notice, and a function without settings shows a
// sentence in place of controls.
TEST_F(ImageFunctionDialogTest, ParameterBoxesKeepToTheirRanges)
{
    // (function, edit box, typed, property, stored value, text shown after leaving the box)
    struct Case {
        DWORD function;
        WORD edit;
        const char* typed;
        WORD property;
        DWORD stored;
    };
    // The stored numbers carry the unit of each parameter. Brightness is in tenths, so 150 is cut
    // to 100.0 and stored as 1000. Gamma is in hundredths: text without a number counts as 0, is
    // raised to 0.10 and stored as 10, while 12 is cut to 10.00 and stored as 1000. Hue is stored
    // as typed, with its sign.
    const Case cases[] = {
        { 400, 1625, "150", PID_BRIGHTNESS, 1000 }, // above the range: 100.0 %
        { 410, 1823, "abc", PID_GAMMA, 10 }, // no number: 0, the minimum 0.10
        { 410, 1823, "12", PID_GAMMA, 1000 },
        { 480, 1888, "-45", PID_HUE, static_cast<DWORD>(-45) },
        { 450, 1858, "200", PID_INTENSITY_LOWEST, 200 }, // above the highest: as typed
    };
    for (const Case& c : cases) {
        auto f = MakeFunction(c.function);
        // A parameter dialog on its own, as the batch pages show it.
        HWND page = CreateWindowEx(
            0, "Static", "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
        HWND dialog = f->CreateParameterDialog(page);
        ASSERT_NE(dialog, nullptr) << c.function;
        Pump([] { return false; }, 20);
        automation::SetText(automation::FindWindowByControlId(dialog, c.edit), c.typed);
        Pump([] { return false; }, 20);
        // Reads the boxes into the function explicitly, as a page does when it collects its
        // settings, so the case does not depend on whether the dialog stores a change while it is
        // typed.
        f->ParametersFromDialog(dialog);
        EXPECT_EQ(Parameter(f.Get(), c.property), c.stored) << c.function << " " << c.typed;
        DestroyWindow(page);
    }
    // Filling a dialog does not echo into the function: nothing is posted to the host.
    auto f = MakeFunction(400);
    HWND page = CreateWindowEx(
        0, "Static", "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    // A parameter dialog is a child window, so without a parent none is made and the answer is
    // null.
    EXPECT_EQ(f->CreateParameterDialog(nullptr), nullptr);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    MSG m;
    // Asks the queue directly and without pumping first, since a pump would dispatch a posted
    // notice and hide it.
    EXPECT_FALSE(PeekMessage(&m, page, WM_CORVA_IMGFUNCDLG, WM_CORVA_IMGFUNCDLG, PM_REMOVE));
    // A function without settings says so.
    auto invert = MakeFunction(460);
    HWND none = invert->CreateParameterDialog(page);
    EXPECT_NE(
        automation::FindWindowByText(none, "This function does not require settings"), nullptr);
    DestroyWindow(page);
}

// Three dialogs one after the other on the same page. Symmetry and Expand are read without
// ParametersFromDialog, so those changes must have reached the function by themselves; Skew is
// read after an explicit call.
TEST_F(ImageFunctionDialogTest, GeometryDialogsTakeRadioButtonsChecksAndNumbers)
{
    HWND page = CreateWindowEx(
        0, "Static", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    auto symmetry = MakeFunction(1490);
    HWND dialog = symmetry->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    automation::Click(automation::FindWindowByControlId(dialog, 1555)); // "Rotate 180 degrees"
    automation::Click(automation::FindWindowByControlId(dialog, 1557)); // flip horizontally
    Pump([] { return false; }, 30);
    // The stored number is a code for the rotation and not the position of the radio button.
    EXPECT_EQ(Parameter(symmetry.Get(), PID_SYMMETRY_ROTATION), 2u) << "180 degrees is 2, not 3";
    EXPECT_TRUE(ParameterFlag(symmetry.Get(), PID_SYMMETRY_FLIP_HORIZONTALLY));
    EXPECT_FALSE(ParameterFlag(symmetry.Get(), PID_SYMMETRY_FLIP_VERTICALLY));

    auto skew = MakeFunction(1500);
    dialog = skew->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(automation::CheckState(automation::FindWindowByControlId(dialog, 1955)),
        BST_CHECKED); // horizontal by default
    // The two directions are one group of radio buttons, so choosing the second clears the first
    // and the stored flag turns FALSE.
    automation::Click(automation::FindWindowByControlId(dialog, 1956));
    automation::SetText(automation::FindWindowByControlId(dialog, 1931), "-12.5");
    Pump([] { return false; }, 30);
    skew->ParametersFromDialog(dialog);
    EXPECT_FALSE(ParameterFlag(skew.Get(), PID_SKEW_HORIZONTAL));
    // Hundredths of a degree with a sign: -12.5 becomes -1250. The cast undoes the trip through
    // DWORD.
    EXPECT_EQ(static_cast<int>(Parameter(skew.Get(), PID_SKEW_ANGLE)), -1250);

    auto expand = MakeFunction(1510);
    dialog = expand->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    automation::SetText(automation::FindWindowByControlId(dialog, 1922), "12");
    Pump([] { return false; }, 30);
    EXPECT_EQ(Parameter(expand.Get(), PID_EXPAND_TOP), 12u);
    // The edges are stored apart from one another; typing the top margin must leave the left one
    // at its default.
    EXPECT_EQ(Parameter(expand.Get(), PID_EXPAND_LEFT), 0u);
    DestroyWindow(page);
}

// Both dialogs need the size of the picture to convert, and they differ in when they store: Resize
// waits until ParametersFromDialog, Crop stores at each change.
TEST_F(ImageFunctionDialogTest, ResizeAndCropConvertBetweenPixelsAndPercent)
{
    HWND page = CreateWindowEx(
        0, "Static", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    KitBitmapPtr photo = NewBitmap(640, 480, 24, RGB(1, 2, 3), nullptr);
    auto text = [](HWND dialog, WORD id) {
        return automation::WindowText(automation::FindWindowByControlId(dialog, id));
    };
    auto click = [](HWND dialog, WORD id) {
        automation::Click(automation::FindWindowByControlId(dialog, id));
        Pump([] { return false; }, 20);
    };

    // Resize of 640 x 480 by width: 320 pixels wide is 240 high, and 50 % both ways.
    auto resize = MakeFunction(1400);
    // This way of making the dialog hands it the source picture, from which it knows 640 x 480.
    // CreateParameterDialog, used further down, gives it none.
    HWND dialog = CreateImageFunctionParamDialog(resize.Get(), page, nullptr, photo.Get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, 1948), "100");
    click(dialog, 1950); // Pixels
    // The default of 100 percent of a 640 x 480 picture, given in pixels.
    EXPECT_EQ(text(dialog, 1948), "640");
    EXPECT_EQ(text(dialog, 1949), "480");
    // When resizing by width, the height is worked out and cannot be typed.
    EXPECT_FALSE(automation::IsEnabled(automation::FindWindowByControlId(dialog, 1949)));
    automation::SetText(automation::FindWindowByControlId(dialog, 1948), "320");
    Pump([] { return false; }, 20);
    // The proportions are kept: 320 x 480 / 640 = 240.
    EXPECT_EQ(text(dialog, 1949), "240");
    click(dialog, 1951); // Percent
    // 320 of 640 pixels is 50 percent, and 240 of 480 is the same.
    EXPECT_EQ(text(dialog, 1948), "50");
    EXPECT_EQ(text(dialog, 1949), "50");
    // Nothing reaches the function before it is read.
    EXPECT_EQ(Parameter(resize.Get(), PID_RESIZE_WIDTH), 100u);
    resize->ParametersFromDialog(dialog);
    // The number and the unit flag belong together: 50 means half the size only while
    // PID_RESIZE_PERCENT is set, so both are checked.
    EXPECT_EQ(Parameter(resize.Get(), PID_RESIZE_WIDTH), 50u);
    EXPECT_TRUE(ParameterFlag(resize.Get(), PID_RESIZE_PERCENT));

    // Without a source picture, percent to pixels by width: 256 wide, the height left empty.
    auto blind = MakeFunction(1400);
    dialog = blind->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    click(dialog, 1950);
    EXPECT_EQ(text(dialog, 1948), "256");
    // The height would follow from the picture's proportions, which are not known here.
    EXPECT_EQ(text(dialog, 1949), "");

    // Crop of a 640 wide picture: a left margin of 320 pixels is 50 %, and back.
    auto crop = MakeFunction(1410);
    dialog = CreateImageFunctionParamDialog(crop.Get(), page, nullptr, photo.Get());
    ASSERT_NE(dialog, nullptr);
    automation::SetText(automation::FindWindowByControlId(dialog, 1946), "320");
    Pump([] { return false; }, 20);
    // No call of ParametersFromDialog comes before this, so the text change itself must have
    // stored the margin.
    EXPECT_EQ(Parameter(crop.Get(), PID_CROP_LEFT), 320u);
    click(dialog, 1951);
    EXPECT_EQ(text(dialog, 1946), "50");
    // Changing the unit rewrites the stored margin as well as the box: 320 pixels of a width of
    // 640 become 50, and the percent flag is set with it.
    EXPECT_EQ(Parameter(crop.Get(), PID_CROP_LEFT), 50u);
    EXPECT_TRUE(ParameterFlag(crop.Get(), PID_CROP_PERCENT));
    click(dialog, 1950);
    EXPECT_EQ(text(dialog, 1946), "320");
    DestroyWindow(page);
}

// Covers controls that set a value by choice: list boxes, whose choice may open other controls,
// and a group of radio buttons for the colour channel.
TEST_F(ImageFunctionDialogTest, ListsAndChannelButtonsOfTheFilterAndDepthDialogs)
{
    HWND page = CreateWindowEx(
        0, "Static", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    auto select = [](HWND dialog, WORD id, int index) {
        automation::Select(automation::FindWindowByControlId(dialog, id), index);
        Pump([] { return false; }, 20);
    };
    auto enabled = [](HWND dialog, WORD id) {
        return automation::IsEnabled(automation::FindWindowByControlId(dialog, id));
    };
    // Colour resolution: at 24 bits there is no palette to choose; at 8 bits there is.
    auto depth = MakeFunction(1220);
    HWND dialog = depth->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(enabled(dialog, 1292));
    EXPECT_FALSE(enabled(dialog, 1294));
    // List positions count from zero, so position 7 is the eighth entry.
    select(dialog, 1286, 7); // 8 bits per pixel
    EXPECT_TRUE(enabled(dialog, 1292));
    EXPECT_FALSE(automation::ListItems(automation::FindWindowByControlId(dialog, 1292)).empty());
    ComPtr<IPropertySet> stored = StoredParameters(depth.Get());
    WORD bits = 0;
    // This property is asked for as a 16 bit value, so the helper Parameter, which reads 32 bit
    // ones, is not used here.
    ASSERT_TRUE(stored->TryGetUInt16ById(PID_COLORRES_BITS, &bits));
    EXPECT_EQ(bits, 8);

    auto predefined = MakeFunction(890);
    dialog = predefined->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(automation::ListItems(automation::FindWindowByControlId(dialog, 1934)).size(), 33u);
    select(dialog, 1934, 22); // "Sobel: Horizontal"
    // For this list the stored number is the position itself, so the order of its 33 entries is
    // part of the stored form and must not change.
    EXPECT_EQ(Parameter(predefined.Get(), PID_PREDEFINED_FILTER), 22u);

    auto noise = MakeFunction(850);
    dialog = noise->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    automation::Click(automation::FindWindowByControlId(dialog, 1750)); // green
    Pump([] { return false; }, 20);
    EXPECT_EQ(Parameter(noise.Get(), PID_NOISE_CHANNEL), 2u);
    DestroyWindow(page);
}

// Follows the matrix from its defaults through the link between coefficients and divisor to the
// filter file, including files that must be turned away.
TEST_F(ImageFunctionDialogTest, UserFilterMatrixKeepsTheDivisorToTheSumOnRequest)
{
    HWND page = CreateWindowEx(
        0, "Static", "", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
    auto filter = MakeFunction(kUserFilterFunction);
    HWND dialog = filter->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto box = [&](WORD id) { return automation::FindWindowByControlId(dialog, id); };
    // The default: the middle 3 x 3 filled, the rest empty, the divisor its sum and fixed.
    std::vector<std::string> shown;
    // The ids run row by row through the 5 x 5 matrix, so position 12 is its centre. An empty box
    // stands for a coefficient of zero.
    for (WORD id : kFilterCoefficientIds)
        shown.push_back(automation::WindowText(box(id)));
    EXPECT_EQ(shown,
        (std::vector<std::string> { "", "", "", "", "", "", "1", "-2", "1", "", "", "-2", "8", "-2",
            "", "", "1", "-2", "1", "", "", "", "", "", "" }));
    EXPECT_EQ(automation::CheckState(box(IDC_FILTER_DIVISOR_IS_SUM)), BST_CHECKED);
    // The sum of the coefficients: the outer rows of the middle block give 1 - 2 + 1 = 0 each and
    // its middle row -2 + 8 - 2 = 4.
    EXPECT_EQ(automation::WindowText(box(IDC_FILTER_DIVISOR)), "4");
    EXPECT_FALSE(automation::IsEnabled(box(IDC_FILTER_DIVISOR)));
    // The centre 8 becomes 2: the divisor follows to -2.
    automation::SetText(box(kFilterCoefficientIds[12]), "2");
    Pump([] { return false; }, 20);
    EXPECT_EQ(automation::WindowText(box(IDC_FILTER_DIVISOR)), "-2");
    EXPECT_EQ(static_cast<int>(Parameter(filter.Get(), PID_CUSTOM_DIVISOR)), -2);
    // Unchecked: the divisor is free and keeps its value.
    automation::Click(box(IDC_FILTER_DIVISOR_IS_SUM));
    Pump([] { return false; }, 20);
    EXPECT_TRUE(automation::IsEnabled(box(IDC_FILTER_DIVISOR)));
    // Unchecking the box frees the divisor without bringing back an earlier number.
    EXPECT_EQ(automation::WindowText(box(IDC_FILTER_DIVISOR)), "-2");
    automation::SetText(box(IDC_FILTER_BIAS), "12");
    Pump([] { return false; }, 20);
    EXPECT_EQ(Parameter(filter.Get(), PID_CUSTOM_BIAS), 12u);
    DestroyWindow(page);

    // The file: the header, then the stored parameters; read back they are the same.
    const std::string path = glimmora::test::HomePath("mine.kdf");
    ASSERT_EQ(SaveUserFilterFile(path.c_str(), filter.Get()), S_OK);
    std::string bytes = glimmora::test::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 20u);
    // The length 16 is passed to std::string because the header contains zero bytes, at the first
    // of which a plain C string would end.
    EXPECT_EQ(bytes.substr(0, 16), std::string("KDFILTER\x09\x00\x01\x00\x00\x00\x00\x00", 16));
    // The two bytes at offset 16 hold, lower byte first, the length of what follows the first 20
    // bytes. Through unsigned char a byte above 127 is not taken as negative.
    EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(bytes[16])
                  | static_cast<unsigned char>(bytes[17]) << 8),
        bytes.size() - 20);
    auto fresh = MakeFunction(kUserFilterFunction);
    ASSERT_EQ(LoadUserFilterFile(path.c_str(), fresh.Get()), S_OK);
    EXPECT_TRUE(
        SamePropertySet(StoredParameters(fresh.Get()).Get(), StoredParameters(filter.Get()).Get()));
    // A later version or a reserved word set is refused and changes nothing.
    for (size_t at : { size_t(8), size_t(12) }) {
        // Each round starts from a sound copy and alters one byte, at offset 8 or at offset 12, so
        // that a refusal can be put down to that byte alone.
        std::string bad = bytes;
        bad[at] = at == 8 ? '\x0A' : '\x01';
        glimmora::test::WriteFileBytes(path, bad);
        auto untouched = MakeFunction(kUserFilterFunction);
        EXPECT_EQ(LoadUserFilterFile(path.c_str(), untouched.Get()), E_INVALIDARG) << at;
        // A fresh function has the default divisor 4, and the file holds -2. Still finding 4 shows
        // that the load gave up before it took over anything.
        EXPECT_EQ(Parameter(untouched.Get(), PID_CUSTOM_DIVISOR), 4u);
    }
}

// Two dialogs are made for the same function, one without and one with a picture, to compare their
// ranges; the rest of the test works on the second.
TEST_F(ImageFunctionDialogTest, DrawTextPositionsFollowThePictureAndTheAlignment)
{
    HWND page = NewPage();
    auto f = MakeFunction(1020);
    auto range = [](HWND dialog, WORD spin) {
        // The control writes both limits through the pointers in the message's parameters. If it
        // is not found nothing is written and the pair stays at (-1, -1), which no expected range
        // equals.
        int lo = -1, hi = -1;
        ::SendMessage(automation::FindWindowByControlId(dialog, spin), UDM_GETRANGE32,
            reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
        return std::make_pair(lo, hi);
    };
    // Without a picture the positions reach 32768; with one, its width and height.
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(range(dialog, IDC_TEXT_X_SPIN), std::make_pair(0, 32768));
    EXPECT_EQ(range(dialog, IDC_TEXT_Y_SPIN), std::make_pair(0, 32768));
    dialog = CreateImageFunctionParamDialog(f.Get(), page, nullptr, m_source);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(range(dialog, IDC_TEXT_X_SPIN), std::make_pair(0, 64));
    EXPECT_EQ(range(dialog, IDC_TEXT_Y_SPIN), std::make_pair(0, 48));
    EXPECT_EQ(TakeNotices(page), 0) << "filling the dialogs is not the user's change";
    HWND x = automation::FindWindowByControlId(dialog, IDC_TEXT_X);
    // A centred text has no horizontal position; "Right" gives it back.
    automation::Select(automation::FindWindowByControlId(dialog, IDC_TEXT_HALIGN), 1);
    EXPECT_FALSE(automation::IsEnabled(x));
    EXPECT_EQ(Parameter(f.Get(), PID_TEXT_HALIGN), 1u);
    automation::Select(automation::FindWindowByControlId(dialog, IDC_TEXT_HALIGN), 2);
    EXPECT_TRUE(automation::IsEnabled(x));
    EXPECT_EQ(Parameter(f.Get(), PID_TEXT_HALIGN), 2u);
    // One notice for each of the two alignment choices. Nothing has been pumped since the dialogs
    // were made, so the count is complete.
    EXPECT_EQ(TakeNotices(page), 2);
    automation::SetText(x, "12");
    EXPECT_EQ(Parameter(f.Get(), PID_TEXT_X), 12u);
    // Each change of the text reaches the function; the same text again does not.
    HWND text = automation::FindWindowByControlId(dialog, IDC_TEXT_TEXT);
    // Drops the notice of the position typed above, so that the next count belongs to the text
    // alone.
    TakeNotices(page);
    automation::SetText(text, "Hello");
    automation::SetText(text, "Hello");
    EXPECT_EQ(TakeNotices(page), 1);
    EXPECT_EQ(ParameterText(f.Get(), PID_TEXT_TEXT), "Hello");
    // The hidden auto-fit box is still the function's.
    EXPECT_FALSE(Shown(automation::FindWindowByControlId(dialog, IDC_TEXT_AUTOFIT)));
    DestroyWindow(page);
}

// The file box stores and reports at each change of its text and does not wait for a complete or
// existing name, so three texts give three notices.
TEST_F(ImageFunctionDialogTest, CombineTakesItsFileAtEachKeystrokeAndSignedOrigins)
{
    HWND page = NewPage();
    auto f = MakeFunction(1100);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    HWND operation = automation::FindWindowByControlId(dialog, IDC_COMBINE_OPERATION);
    const std::vector<int> chosen = automation::SelectedItems(operation);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(automation::ListItems(operation)[static_cast<size_t>(chosen[0])],
        "Use the average of the two values");
    HWND file = automation::FindWindowByControlId(dialog, IDC_PICTURE_FILE);
    for (const char* typed : { "a", "ab", "ab.png" })
        automation::SetText(file, typed);
    EXPECT_EQ(TakeNotices(page), 3);
    EXPECT_EQ(ParameterText(f.Get(), PID_COMBINE_FILE), "ab.png");
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_COMBINE_X), "-5");
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_COMBINE_HEIGHT), "30");
    automation::Select(operation, 3);
    // The origin may lie left of the picture, so the value keeps its sign.
    EXPECT_EQ(static_cast<int>(Parameter(f.Get(), PID_COMBINE_X)), -5);
    EXPECT_EQ(Parameter(f.Get(), PID_COMBINE_HEIGHT), 30u);
    // The operation is stored in the second byte: position 3 in the list becomes 3 x 256 = 0x300.
    // The lower byte is zero here.
    EXPECT_EQ(Parameter(f.Get(), PID_COMBINE_OPERATION), 0x300u);
    EXPECT_EQ(TakeNotices(page), 3);
    // Default shows the defaults again without a notice.
    f->ResetParameters();
    f->ParametersToDialog(dialog, nullptr);
    EXPECT_EQ(automation::WindowText(file), "");
    EXPECT_EQ(
        automation::WindowText(automation::FindWindowByControlId(dialog, IDC_COMBINE_X)), "0");
    EXPECT_EQ(TakeNotices(page), 0);
    DestroyWindow(page);
}

// The switch turns the emboss controls off and on without touching their values, so a user who
// unchecks and checks it again finds depth and direction as before.
TEST_F(ImageFunctionDialogTest, UnderlayEmbossSwitchKeepsDepthAndDirection)
{
    HWND page = NewPage();
    auto f = MakeFunction(1110);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto enabled = [&](WORD id) {
        return automation::IsEnabled(automation::FindWindowByControlId(dialog, id));
    };
    HWND emboss = automation::FindWindowByControlId(dialog, IDC_UNDERLAY_EMBOSS);
    EXPECT_EQ(automation::CheckState(emboss), BST_CHECKED);
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_EMBOSS_DEPTH), "25");
    automation::Select(automation::FindWindowByControlId(dialog, IDC_EMBOSS_DIRECTION), 6);
    // Depth is stored in tenths of a percent, so 25 becomes 250; the direction is the position in
    // its list.
    EXPECT_EQ(Parameter(f.Get(), PID_EMBOSS_DEPTH), 250u);
    EXPECT_EQ(Parameter(f.Get(), PID_EMBOSS_DIRECTION), 6u);
    TakeNotices(page);
    ClickNow(emboss);
    // The slider, its number box and the direction list must change state together, as they
    // describe one effect.
    for (WORD id : { IDC_EMBOSS_DEPTH_TRACK, IDC_EMBOSS_DEPTH, IDC_EMBOSS_DIRECTION })
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(ParameterFlag(f.Get(), PID_UNDERLAY_EMBOSS));
    EXPECT_EQ(TakeNotices(page), 1);
    ClickNow(emboss);
    for (WORD id : { IDC_EMBOSS_DEPTH_TRACK, IDC_EMBOSS_DEPTH, IDC_EMBOSS_DIRECTION })
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(ParameterFlag(f.Get(), PID_UNDERLAY_EMBOSS));
    EXPECT_EQ(Parameter(f.Get(), PID_EMBOSS_DEPTH), 250u);
    EXPECT_EQ(Parameter(f.Get(), PID_EMBOSS_DIRECTION), 6u);
    ClickNow(automation::FindWindowByControlId(dialog, IDC_UNDERLAY_STRETCH));
    EXPECT_EQ(Parameter(f.Get(), PID_UNDERLAY_TYPE), 1u);
    // A depth above the range ends at 100.0.
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_EMBOSS_DEPTH), "150");
    // Stored at once while typing, with 150 cut to 100.0 and kept as 1000.
    EXPECT_EQ(Parameter(f.Get(), PID_EMBOSS_DEPTH), 1000u);
    DestroyWindow(page);
}

// Three dialogs on one page. What they share is that a control and the stored value may use
// different numbers, and that not each stored change asks the host for a new preview.
TEST_F(ImageFunctionDialogTest, RedEyeAndBorderDialogsEditTheirRows)
{
    HWND page = NewPage();
    auto redEye = MakeFunction(1010);
    HWND dialog = redEye->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Shown(automation::FindWindowByControlId(dialog, IDC_REDEYE_FROM)));
    EXPECT_TRUE(Shown(automation::FindWindowByControlId(dialog, IDC_REDEYE_TO)));
    EXPECT_EQ(
        automation::WindowText(automation::FindWindowByControlId(dialog, IDC_REDEYE_THRESHOLD)),
        "48");
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_REDEYE_THRESHOLD), "100");
    EXPECT_EQ(Parameter(redEye.Get(), PID_REDEYE_THRESHOLD), 100u);
    // The slider follows the number typed beside it, so the two cannot show different thresholds.
    EXPECT_EQ(::SendMessage(automation::FindWindowByControlId(dialog, IDC_REDEYE_THRESHOLD_TRACK),
                  TBM_GETPOS, 0, 0),
        100);
    // A new "Color to" is kept but makes no new preview; a fill colour does.
    const ColorChooserProc before = SetColorChooser([](HWND, COLORREF* color, COLORREF*) {
        *color = RGB(0, 0, 200);
        return TRUE;
    });
    TakeNotices(page);
    ClickNow(automation::FindWindowByControlId(dialog, IDC_REDEYE_TO));
    EXPECT_EQ(Parameter(redEye.Get(), PID_REDEYE_COLOR_TO), RGB(0, 0, 200));
    // The colour is stored without a notice to the host, unlike the fill colour below.
    EXPECT_EQ(TakeNotices(page), 0);
    auto fill = MakeFunction(600);
    HWND fillDialog = fill->CreateParameterDialog(page);
    ASSERT_NE(fillDialog, nullptr);
    ClickNow(automation::FindWindowByControlId(fillDialog, 1926));
    EXPECT_EQ(TakeNotices(page), 1);
    SetColorChooser(before);

    auto border = MakeFunction(1000);
    dialog = border->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    HWND style = automation::FindWindowByControlId(dialog, IDC_BORDER_STYLE);
    const std::vector<int> chosen = automation::SelectedItems(style);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(automation::ListItems(style)[static_cast<size_t>(chosen[0])], "Faded");
    EXPECT_EQ(
        automation::CheckState(automation::FindWindowByControlId(dialog, IDC_BORDER_TOP_LEFT)),
        BST_CHECKED);
    automation::Select(style, 1); // "Flat"
    ClickNow(automation::FindWindowByControlId(dialog, IDC_BORDER_BOTTOM_RIGHT));
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_BORDER_SHADOW), "-300");
    automation::SetText(automation::FindWindowByControlId(dialog, IDC_BORDER_WIDTH), "20");
    // The list is sorted for the reader and does not follow the stored codes: position 1 is stored
    // as 4.
    EXPECT_EQ(Parameter(border.Get(), PID_BORDER_STYLE), 4u);
    EXPECT_EQ(Parameter(border.Get(), PID_BORDER_LIGHT), 2u);
    // A shadow below zero is allowed, so the number is read with its sign.
    EXPECT_EQ(static_cast<int>(Parameter(border.Get(), PID_BORDER_SHADOW)), -300);
    EXPECT_EQ(Parameter(border.Get(), PID_BORDER_WIDTH), 20u);
    DestroyWindow(page);
}

// The pipette beside the balance colour: a left click on the screen takes the pixel there into
// the parameter and tells the host; Escape keeps the colour and tells no one.
TEST_F(ImageFunctionDialogTest, BalanceColorIsPickedFromTheScreen)
{
    ASSERT_TRUE(RegisterCorvanCursors(GetModuleHandle(nullptr)));
    constexpr WORD kPick = 2859;
    HWND page = NewPage();
    // Something on the screen of a known colour: a static of its own background.
    HWND patch = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, 700, 500, 40,
        40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(patch, nullptr);
    // Paints the patch now; its colour is read from the screen further down without any pumping in
    // between.
    UpdateWindow(patch);
    auto white = MakeFunction(700);
    HWND dialog = white->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    HWND pick = automation::FindWindowByControlId(dialog, kPick);
    ASSERT_NE(pick, nullptr);
    EXPECT_NE(::SendMessage(pick, BM_GETIMAGE, IMAGE_ICON, 0), 0) << "the pipette icon";
    if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG_DIR")) {
        ::ShowWindow(page, SW_SHOWNA);
        ::UpdateWindow(page);
        EXPECT_TRUE(automation::SaveWindowPng(page, std::string(keep) + "/white_point_pick.png"));
        ::ShowWindow(page, SW_HIDE);
    }
    const DWORD before = Parameter(white.Get(), PID_WHITE_POINT_COLOR);
    TakeNotices(page);

    // Picking runs its own message loop inside the click, so the key must be in the queue before
    // the button is pressed. ClickNow takes out the button's messages and leaves this one, meant
    // for another window, to that loop.
    PostMessage(patch, WM_KEYDOWN, VK_ESCAPE, 0);
    ClickNow(pick);
    EXPECT_EQ(Parameter(white.Get(), PID_WHITE_POINT_COLOR), before);
    EXPECT_EQ(TakeNotices(page), 0);

    HDC dc = GetDC(patch);
    // The colour is read back from the screen and not assumed, since a static of this style is
    // filled with a system colour that can differ from one setting to another.
    const COLORREF shown = GetPixel(dc, 20, 20);
    ReleaseDC(patch, dc);
    // If the patch had the parameter's present colour, a pick that did nothing would pass the
    // check below.
    ASSERT_NE(shown, before);
    PostMessage(patch, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    ClickNow(pick);
    EXPECT_EQ(Parameter(white.Get(), PID_WHITE_POINT_COLOR), shown);
    EXPECT_EQ(TakeNotices(page), 1);
    // The mouse capture taken for the pick has to be given back, or the clicks that follow would
    // still go to the window that held it.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(patch);
    DestroyWindow(page);
}

// The gray point's swatch shows the gray the balance maps to: the balance colour's gray, or
// the chosen level once the intensity is balanced (which also opens the level list); a new
// colour redraws it.
TEST_F(ImageFunctionDialogTest, GrayPointSwatchShowsTheTargetGray)
{
    constexpr WORD kLevels = 1297;
    constexpr WORD kSwatch = 1298;
    constexpr WORD kBalanceIntensity = 1862;
    // The page is shown in this test, because the swatch's pixels are read from its device context
    // and a hidden window has no visible area to read.
    HWND page = NewPage();
    ::ShowWindow(page, SW_SHOWNA);
    auto gray = MakeFunction(702);
    {
        // Sets the start values through the stored form and loads them before the dialog is made,
        // so the dialog fills itself from them and the test needs no clicks to get there.
        ComPtr<IPropertySet> set = StoredParameters(gray.Get());
        set->SetUInt32ById(PID_GRAY_POINT_COLOR, RGB(255, 0, 0));
        set->SetBoolById(PID_GRAY_BALANCE_INTENSITY, FALSE);
        set->SetUInt32ById(PID_GRAY_LEVEL, 160);
        ASSERT_EQ(LoadParametersFromSet(gray.Get(), set.Get()), S_OK);
    }
    HWND dialog = gray->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    HWND swatch = automation::FindWindowByControlId(dialog, kSwatch);
    HWND levels = automation::FindWindowByControlId(dialog, kLevels);
    HWND balance = automation::FindWindowByControlId(dialog, kBalanceIntensity);
    ASSERT_NE(swatch, nullptr);
    EXPECT_FALSE(automation::IsEnabled(swatch)) << "a swatch, not a button";
    // Finishes any waiting repaint before reading the middle pixel, so that the colour belongs to
    // the present parameters and not to the last drawing.
    auto shown = [&] {
        ::UpdateWindow(swatch);
        RECT r {};
        ::GetClientRect(swatch, &r);
        HDC dc = ::GetDC(swatch);
        const COLORREF c = ::GetPixel(dc, r.right / 2, r.bottom / 2);
        ::ReleaseDC(swatch, dc);
        return c;
    };
    // The gray of a pure red of 255, while the level of 160 is stored but not in use. Pure blue
    // gives 30 further down, so the components weigh differently.
    EXPECT_EQ(shown(), RGB(75, 75, 75));
    EXPECT_FALSE(automation::IsEnabled(levels));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG_DIR")) {
        ::RedrawWindow(page, nullptr, nullptr,
            RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(automation::SaveWindowPng(page, std::string(keep) + "/gray_point.png"));
    }

    TakeNotices(page);
    ClickNow(balance);
    // With the intensity balanced the stored level takes over, so the swatch goes from 75 to 160
    // without a choice in the list.
    EXPECT_TRUE(automation::IsEnabled(levels));
    EXPECT_EQ(shown(), RGB(160, 160, 160));
    EXPECT_EQ(TakeNotices(page), 1);
    const std::vector<std::string> items = automation::ListItems(levels);
    // The entry is looked up by its text, so the test does not depend on where in the list it
    // stands.
    const auto at = std::find(items.begin(), items.end(), "RGB(192, 192, 192)");
    ASSERT_NE(at, items.end());
    automation::Select(levels, static_cast<int>(at - items.begin()));
    EXPECT_EQ(Parameter(gray.Get(), PID_GRAY_LEVEL), 192u);
    EXPECT_EQ(shown(), RGB(192, 192, 192));

    ClickNow(balance);
    EXPECT_FALSE(automation::IsEnabled(levels));
    // Turned off again, the swatch goes back to the gray of the balance colour, although the level
    // is now 192.
    EXPECT_EQ(shown(), RGB(75, 75, 75));
    const ColorChooserProc before = SetColorChooser([](HWND, COLORREF* color, COLORREF*) {
        *color = RGB(0, 0, 255);
        return TRUE;
    });
    ClickNow(automation::FindWindowByControlId(dialog, 1926));
    SetColorChooser(before);
    EXPECT_EQ(Parameter(gray.Get(), PID_GRAY_POINT_COLOR), RGB(0, 0, 255));
    EXPECT_EQ(shown(), RGB(30, 30, 30));
    DestroyWindow(page);
}

StampPlacement StoredPlacement(IImageFunction* f)
{
    // Filled with zeros first, so that a missing or wrongly sized entry gives a defined placement
    // next to the failed expectation.
    StampPlacement placement {};
    EXPECT_TRUE(
        StoredParameters(f)->GetBinaryById(PID_STAMP_PLACEMENT, &placement, sizeof placement));
    return placement;
}

// Goes through the text stamp, the margin's refusal and the change to a picture stamp, checking
// each time that the dialog changes the parts it has controls for and leaves the rest of the
// placement alone.
TEST_F(ImageFunctionDialogTest, StampDialogEditsTextPlacementAndKind)
{
    HWND page = NewPage();
    auto f = MakeFunction(1600);
    // A placement at an absolute position: the dialog has no boxes for it and keeps it.
    {
        ComPtr<IPropertySet> set = StoredParameters(f.Get());
        StampPlacement placement {};
        // The two values are odd enough to be told from defaults when they are read back after the
        // edits.
        placement.x = 7;
        placement.width = 33;
        set->SetBinaryById(PID_STAMP_PLACEMENT, &placement, sizeof placement);
        ASSERT_EQ(LoadParametersFromSet(f.Get(), set.Get()), S_OK);
    }
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto control = [&](WORD id) { return automation::FindWindowByControlId(dialog, id); };
    EXPECT_EQ(automation::CheckState(control(IDC_STAMP_IS_TEXT)), BST_CHECKED);
    EXPECT_TRUE(automation::IsEnabled(control(IDC_STAMP_TEXT)));
    EXPECT_FALSE(automation::IsEnabled(control(IDC_STAMP_PATH)));
    EXPECT_FALSE(automation::IsEnabled(control(IDC_STAMP_BACKGROUND_COLOR)));
    EXPECT_EQ(TakeNotices(page), 0);

    automation::SetText(control(IDC_STAMP_TEXT), "Holiday");
    automation::Select(control(IDC_STAMP_HALIGN), 2);
    automation::Select(control(IDC_STAMP_VALIGN), 1);
    automation::SetText(control(IDC_STAMP_LEFT_MARGIN), "20");
    ClickNow(control(IDC_STAMP_ROTATE_LEFT));
    ClickNow(control(IDC_STAMP_BLEND));
    ClickNow(control(IDC_STAMP_BACKGROUND));
    EXPECT_TRUE(automation::IsEnabled(control(IDC_STAMP_BACKGROUND_COLOR)));
    // One for each edit above: the text, the two alignments, the left margin, the rotation, the
    // blending and the background.
    EXPECT_EQ(TakeNotices(page), 7);
    EXPECT_EQ(ParameterText(f.Get(), PID_STAMP_TEMPLATE), "Holiday");
    StampPlacement placement = StoredPlacement(f.Get());
    // Both alignments share one number, with the horizontal choice in the low word and the
    // vertical one in the high word: 2 and 1 give 0x10002.
    EXPECT_EQ(placement.alignment, static_cast<DWORD>(MAKELONG(2, 1)));
    EXPECT_EQ(placement.left, 20);
    EXPECT_EQ(placement.rotation, -90);
    EXPECT_EQ(placement.blend, STAMP_BLEND_HALF);
    // The dialog must change single fields of the placement it was given. Building a new one from
    // its controls would set these two to zero.
    EXPECT_EQ(placement.x, 7);
    EXPECT_EQ(placement.width, 33);
    BYTE text[kStampTextBlockSize] {};
    ASSERT_TRUE(StoredParameters(f.Get())->GetBinaryById(PID_STAMP_TEXT, text, sizeof text));
    COLORREF background = 0;
    // The background colour is the four bytes at offset 16 of the text block. They are copied out
    // because a byte array need not be aligned for a COLORREF.
    std::memcpy(&background, text + 16, 4);
    EXPECT_NE(background, STAMP_NO_COLOR);

    // A margin beyond 999 is refused aloud when its box is left, and the old one kept.
    automation::ClearShownMessageBoxes();
    // The message appears on EN_KILLFOCUS and not on the change of text, so that a user can pass
    // through a number out of range while typing. The test sends that notification itself to stand
    // for leaving the box.
    automation::SetText(control(IDC_STAMP_TOP_MARGIN), "1000");
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "typing is not leaving";
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_STAMP_TOP_MARGIN, EN_KILLFOCUS),
        reinterpret_cast<LPARAM>(control(IDC_STAMP_TOP_MARGIN)));
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Please enter an integer between 0 and 999.");
    EXPECT_EQ(StoredPlacement(f.Get()).top, 0);

    // A picture stamp: the picture's controls instead of the text's.
    ClickNow(control(IDC_STAMP_IMAGE));
    EXPECT_FALSE(ParameterFlag(f.Get(), PID_STAMP_IS_TEXT));
    EXPECT_TRUE(automation::IsEnabled(control(IDC_STAMP_PATH)));
    EXPECT_TRUE(automation::IsEnabled(control(IDC_STAMP_TRANSPARENT)));
    EXPECT_FALSE(automation::IsEnabled(control(IDC_STAMP_TEXT)));
    EXPECT_FALSE(automation::IsEnabled(control(IDC_STAMP_BACKGROUND_COLOR)));
    DestroyWindow(page);
}

// Pick takes the transparent colour from the stamp picture in the colour picker: the colour
// under the click, exactly one the picture has.
TEST_F(ImageFunctionDialogTest, StampPickTakesTheTransparentColorFromThePicture)
{
    // Left half red, right half blue.
    const std::string path = glimmora::test::HomePath("stamp.png");
    // The picture starts red throughout, and the loops paint columns 20 to 39 blue, so the border
    // between the colours lies exactly in the middle.
    KitBitmapPtr picture = NewBitmap(40, 20, 24, RGB(255, 0, 0), nullptr);
    for (LONG row = 0; row < 20; ++row)
        for (LONG col = 20; col < 40; ++col)
            KitPutPixelColor(picture.Get(), row, col, RGB(0, 0, 255));
    ASSERT_EQ(
        KitSaveFile(path.c_str(), picture.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);

    HWND page = NewPage();
    auto f = MakeFunction(1600);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto control = [&](WORD id) { return automation::FindWindowByControlId(dialog, id); };
    ClickNow(control(IDC_STAMP_IMAGE));
    automation::SetText(control(IDC_STAMP_PATH), path);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_STAMP_PATH, CBN_KILLFOCUS),
        reinterpret_cast<LPARAM>(control(IDC_STAMP_PATH)));
    // The check box is a toggle: clicking it when it is already checked would turn transparency
    // off and with it the Pick button.
    if (automation::CheckState(control(IDC_STAMP_TRANSPARENT)) != BST_CHECKED)
        ClickNow(control(IDC_STAMP_TRANSPARENT));
    ASSERT_TRUE(automation::IsEnabled(control(IDC_STAMP_PICK)));
    TakeNotices(page);

    std::string title;
    automation::PushDialogResponder([&](HWND picker) {
        title = automation::WindowText(picker);
        HWND shown = ::GetDlgItem(picker, IDC_PICKER_PICTURE);
        RECT client {};
        ::GetClientRect(shown, &client);
        // Ten pixels right of the middle lies in the blue half, near enough to the centre to hit
        // the picture and clear of the edge between the colours.
        automation::ClickAt(shown, client.right / 2 + 10, client.bottom / 2);
        PumpUntil([] { return false; }, 50);
        automation::Click(::GetDlgItem(picker, IDOK));
    });
    ClickNow(control(IDC_STAMP_PICK));
    EXPECT_EQ(title, "Color Picker");
    BYTE stored[8] {};
    ASSERT_TRUE(StoredParameters(f.Get())->GetBinaryById(PID_STAMP_PICTURE, stored, sizeof stored));
    COLORREF transparent = 0;
    // The transparent colour is the four bytes at offset 4 of the stored picture entry.
    std::memcpy(&transparent, stored + 4, 4);
    EXPECT_EQ(transparent, RGB(0, 0, 255));
    EXPECT_GE(TakeNotices(page), 1);
    DestroyWindow(page);
}

std::vector<DWORD> StoredMarkers(IImageFunction* f, WORD edge) // 0 left .. 3 bottom
{
    ComPtr<IPropertySet> set = StoredParameters(f);
    // The property ids of the four edges follow one another in the order left, top, right, bottom,
    // for the counts and for the marker lists alike, so the edge is added to the first id.
    const DWORD count = set->GetUInt32ById(WORD(PID_FRAME_LEFT_COUNT + edge));
    std::vector<DWORD> markers(count);
    // An edge without markers gives an empty list, and its binary entry is not asked for.
    // Otherwise the entry must hold exactly four bytes for each marker.
    if (count)
        EXPECT_TRUE(
            set->GetBinaryById(WORD(PID_FRAME_LEFT_MARKERS + edge), markers.data(), count * 4));
    return markers;
}

// A plain 100 x 80 frame picture in the home folder.
std::string WriteFramePicture(const char* name)
{
    const std::string path = glimmora::test::HomePath(name);
    KitBitmapPtr picture = NewBitmap(100, 80, 24, RGB(10, 200, 10), nullptr);
    EXPECT_EQ(
        KitSaveFile(path.c_str(), picture.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    return path;
}

// Checks when the marker positions may be overwritten: a different picture brings new default
// positions, while stretching or typing the same path in capitals keeps the user's.
TEST_F(ImageFunctionDialogTest, FrameDialogResetsPositionsOnlyForANewPicture)
{
    const std::string path = WriteFramePicture("frame.png");
    HWND page = NewPage();
    auto f = MakeFunction(1610);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto control = [&](WORD id) { return automation::FindWindowByControlId(dialog, id); };
    HWND combo = control(IDC_FRAME_PATH);
    auto typePath = [&](const std::string& text) { automation::SetText(combo, text); };
    // A generated frame: its band and fill, no picture.
    EXPECT_FALSE(automation::IsEnabled(combo));
    EXPECT_TRUE(automation::IsEnabled(control(IDC_FRAME_BAND_WIDTH)));
    EXPECT_TRUE(automation::IsEnabled(control(IDC_FRAME_COLOR)));
    ClickNow(control(IDC_FRAME_FILL_GRADIENT));
    EXPECT_FALSE(automation::IsEnabled(control(IDC_FRAME_COLOR)));
    ClickNow(control(IDC_FRAME_IMAGE));
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_KIND), 1u);
    EXPECT_TRUE(automation::IsEnabled(combo));
    EXPECT_FALSE(automation::IsEnabled(control(IDC_FRAME_BAND_WIDTH)));
    // The gradient choice and the change to a picture frame.
    EXPECT_EQ(TakeNotices(page), 2) << "one notice per change";

    // A new picture: one marker at the middle of each edge, the inner rectangle 20 inside.
    typePath(path);
    EXPECT_EQ(TakeNotices(page), 1);
    EXPECT_EQ(ParameterText(f.Get(), PID_FRAME_IMAGE).c_str(), path);
    // The picture is 100 x 80, so the top edge has its marker at 50 and the left one at 40. The
    // inner rectangle ends 20 before the far sides, at 80 and 60.
    EXPECT_EQ(StoredMarkers(f.Get(), 1), std::vector<DWORD> { 50 });
    EXPECT_EQ(StoredMarkers(f.Get(), 0), std::vector<DWORD> { 40 });
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_LEFT + 2), 80u);
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_LEFT + 3), 60u);
    // Moved markers stay through Stretch and through the same path in other letters.
    {
        // Two markers are put on the top edge through the stored form. The count and the list are
        // separate entries and must agree, and the dialog is then refilled so that it works from
        // them.
        ComPtr<IPropertySet> set = StoredParameters(f.Get());
        const DWORD moved[2] = { 10, 70 };
        set->SetUInt32ById(PID_FRAME_LEFT_COUNT + 1, 2);
        set->SetBinaryById(PID_FRAME_LEFT_MARKERS + 1, moved, sizeof moved);
        ASSERT_EQ(LoadParametersFromSet(f.Get(), set.Get()), S_OK);
        f->ParametersToDialog(dialog, nullptr);
    }
    ClickNow(control(IDC_FRAME_STRETCH));
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_STRETCH), 1u);
    std::string other = path;
    // The case is changed through unsigned char, as std::toupper is not defined for negative
    // values other than EOF.
    for (char& c : other)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    typePath(other);
    EXPECT_EQ(StoredMarkers(f.Get(), 1), (std::vector<DWORD> { 10, 70 }));
    // The stretch button and the retyped path each report a change, although the path brings no
    // new positions.
    EXPECT_EQ(TakeNotices(page), 2);

    // A band beyond 1000 is refused aloud when the box is left.
    ClickNow(control(IDC_FRAME_GENERATED));
    automation::ClearShownMessageBoxes();
    automation::SetText(control(IDC_FRAME_BAND_WIDTH), "2000");
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FRAME_BAND_WIDTH, EN_KILLFOCUS),
        reinterpret_cast<LPARAM>(control(IDC_FRAME_BAND_WIDTH)));
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(
        automation::ShownMessageBoxes()[0].text, "Please enter an integer between 0 and 1000.");
    // The refused 2000 never reached the function, which still has its default. A number in range,
    // as the 25 typed next, is stored without leaving the box.
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_BAND_WIDTH), 10u);
    automation::SetText(control(IDC_FRAME_BAND_WIDTH), "25");
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_BAND_WIDTH), 25u);
    DestroyWindow(page);
}

// The positions dialog must work on copies of the marker lists, so that its edits reach the
// function on OK and vanish on Cancel.
TEST_F(ImageFunctionDialogTest, FramePositionsButtonStoresTheDialogsEditsOnlyOnOk)
{
    const std::string path = WriteFramePicture("frame_positions.png");
    HWND page = NewPage();
    auto f = MakeFunction(1610);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto control = [&](WORD id) { return automation::FindWindowByControlId(dialog, id); };
    EXPECT_FALSE(automation::IsEnabled(control(IDC_FRAME_POSITIONS))) << "a generated frame";
    ClickNow(control(IDC_FRAME_IMAGE));
    automation::SetText(control(IDC_FRAME_PATH), path);
    ASSERT_TRUE(automation::IsEnabled(control(IDC_FRAME_POSITIONS)));
    EXPECT_EQ(StoredMarkers(f.Get(), 1), std::vector<DWORD> { 50 });
    TakeNotices(page);

    // Cancelled: nothing changes and the host hears nothing.
    automation::PushDialogResponder([&](HWND positions) {
        // Responders run in the order they were pushed and serve one dialog each, so the second
        // visit below needs a responder of its own.
        automation::Click(automation::FindWindowByControlId(positions, IDC_POSITIONS_ADD_TOP));
        automation::Click(automation::FindWindowByControlId(positions, IDCANCEL));
    });
    ClickNow(control(IDC_FRAME_POSITIONS));
    // Shows that the positions dialog really opened and used its responder. Without this check the
    // two that follow would pass even if the button did nothing.
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(StoredMarkers(f.Get(), 1), std::vector<DWORD> { 50 });
    EXPECT_EQ(TakeNotices(page), 0);

    // OK: a second top marker halfway to the inner rectangle's right edge, one notice.
    automation::PushDialogResponder([&](HWND positions) {
        automation::Click(automation::FindWindowByControlId(positions, IDC_POSITIONS_ADD_TOP));
        automation::Click(automation::FindWindowByControlId(positions, IDOK));
    });
    ClickNow(control(IDC_FRAME_POSITIONS));
    // The new marker lies halfway between the outermost one and the inner rectangle's right edge:
    // (50 + 80) / 2 = 65.
    EXPECT_EQ(StoredMarkers(f.Get(), 1), (std::vector<DWORD> { 50, 65 }));
    EXPECT_EQ(StoredMarkers(f.Get(), 0), std::vector<DWORD> { 40 });
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_LEFT + 2), 80u);
    EXPECT_EQ(TakeNotices(page), 1);
    DestroyWindow(page);
}

// The same rule of Cancel and OK for the two other dialogs behind the frame's buttons, and that
// storing the gradient leaves the edges stored before it alone.
TEST_F(ImageFunctionDialogTest, FrameEdgeAndGradientButtonsStoreTheirDialogsOnlyOnOk)
{
    HWND page = NewPage();
    auto f = MakeFunction(1610);
    HWND dialog = f->CreateParameterDialog(page);
    ASSERT_NE(dialog, nullptr);
    auto control = [&](WORD id) { return automation::FindWindowByControlId(dialog, id); };
    EXPECT_TRUE(automation::IsEnabled(control(IDC_FRAME_BORDERS))) << "a generated frame";
    EXPECT_FALSE(automation::IsEnabled(control(IDC_FRAME_GRADIENT))) << "a colour fill";
    ClickNow(control(IDC_FRAME_FILL_GRADIENT));
    EXPECT_TRUE(automation::IsEnabled(control(IDC_FRAME_GRADIENT)));
    TakeNotices(page);

    // Cancelled: nothing changes and the host hears nothing.
    const DWORD innerWidth = Parameter(f.Get(), PID_FRAME_INNER_WIDTH);
    automation::PushDialogResponder([](HWND edges) {
        automation::SetText(automation::FindWindowByControlId(edges, IDC_B3D_INNER_WIDTH), "30");
        automation::Click(automation::FindWindowByControlId(edges, IDCANCEL));
    });
    ClickNow(control(IDC_FRAME_BORDERS));
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_WIDTH), innerWidth);
    EXPECT_EQ(TakeNotices(page), 0);

    // OK: a raised inner edge 12 pixels wide, one notice.
    automation::PushDialogResponder([](HWND edges) {
        HWND style = automation::FindWindowByControlId(edges, IDC_B3D_INNER_STYLE);
        automation::Select(style, 2);
        automation::SetText(automation::FindWindowByControlId(edges, IDC_B3D_INNER_WIDTH), "12");
        automation::Click(automation::FindWindowByControlId(edges, IDOK));
    });
    ClickNow(control(IDC_FRAME_BORDERS));
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_STYLE), 2u);
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_WIDTH), 12u);
    EXPECT_EQ(TakeNotices(page), 1);

    // The gradient: 40 steps of the kind that runs from top to bottom.
    automation::PushDialogResponder([](HWND gradient) {
        HWND tree = automation::FindWindowByControlId(gradient, IDC_GRAD_TREE);
        // Steps through the tree by relation: root, child or next. The gradient wanted is the
        // third child of the first root entry, reached by one step down and two along.
        auto next = [&](HTREEITEM from, UINT code) {
            return reinterpret_cast<HTREEITEM>(
                SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
        };
        HTREEITEM linear = next(nullptr, TVGN_ROOT);
        HTREEITEM topToBottom = next(next(next(linear, TVGN_CHILD), TVGN_NEXT), TVGN_NEXT);
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(topToBottom));
        automation::SetText(automation::FindWindowByControlId(gradient, IDC_GRAD_STEPS), "40");
        automation::Click(automation::FindWindowByControlId(gradient, IDOK));
    });
    ClickNow(control(IDC_FRAME_GRADIENT));
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_GRADIENT_STEPS), 40u);
    // The stored style is the code of the chosen tree entry, not its position.
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_GRADIENT_STYLE), 1002u);
    EXPECT_EQ(Parameter(f.Get(), PID_FRAME_INNER_WIDTH), 12u) << "the edges stay";
    EXPECT_EQ(TakeNotices(page), 1);
    DestroyWindow(page);
}

// Runs the text function in the full host with a preview and compares a picture of the dialog with
// a stored one, so a changed layout, font or preview shows up here.
TEST_F(ImageFunctionDialogTest, DrawTextPreviewsInTheHostAndLooksAsKept)
{
    KitBitmapPtr original = CopyBitmap(m_source);
    auto f = MakeFunction(1020);
    const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
    const std::string shot = glimmora::test::HomePath("draw_text_dialog.png");
    bool saved = false;
    EXPECT_EQ(Run(f.Get(), TRUE,
                  [&](HWND dialog) {
                      automation::SetText(
                          automation::FindWindowByControlId(dialog, IDC_TEXT_TEXT), "Glimmora");
                      automation::SetText(
                          automation::FindWindowByControlId(dialog, IDC_TEXT_Y), "10");
                      // Waits until the preview is there, as the stored picture shows it too.
                      WaitForPreview(dialog, runs + 1);
                      ::RedrawWindow(
                          dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                      ::UpdateWindow(dialog);
                      saved = automation::SaveWindowPng(dialog, shot);
                      automation::Click(automation::FindWindowByControlId(dialog, IDOK));
                  }),
        IDOK);
    EXPECT_EQ(ParameterText(f.Get(), PID_TEXT_TEXT), "Glimmora");
    EXPECT_FALSE(SamePixels(m_source, original.Get())) << "the text is drawn";
    ASSERT_TRUE(saved);
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    // With the variable set, the present look is written out before the comparison, so a new
    // reference can be made even when the old one no longer fits.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_DRAW_TEXT_PNG"))
        picture->SavePng(keep); // how tests/data's is made
    auto expected
        = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/draw_text_dialog.png");
    ASSERT_NE(expected, nullptr) << "tests/data/draw_text_dialog.png is missing";
    // The sizes are asserted first, since a share of differing pixels has a meaning only for
    // pictures of the same size. Less than one percent may differ.
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    EXPECT_LT(glimmora::test::DifferentShare(*picture, *expected), 0.01);
}

TEST_F(ImageFunctionDialogTest, HistogramShowsTheLevelUnderTheMouseAndCopiesTheCounts)
{
    // m_source is one colour: RGB(100, 120, 140).
    std::string median, red, level, afterLeave, clip;
    // The texts are collected while the dialog is open and compared after it has closed, because
    // the controls are gone by then.
    automation::PushDialogResponder([&](HWND dialog) {
        median = automation::WindowText(automation::FindWindowByControlId(dialog, 2838));
        HWND chart = automation::FindWindowByControlId(dialog, IDC_HISTOGRAM_CHART);
        RECT r {};
        ::GetClientRect(chart, &r);
        // 512 pixels for 256 levels is two pixels a level, so the last column, 511, belongs to
        // level 255.
        EXPECT_EQ(r.right - r.left, 512);
        ::SendMessage(chart, WM_MOUSEMOVE, 0, MAKELPARAM(511, 5));
        level = automation::WindowText(automation::FindWindowByControlId(dialog, 2843));
        ::SendMessage(chart, WM_MOUSELEAVE, 0, 0);
        afterLeave = automation::WindowText(automation::FindWindowByControlId(dialog, 2843));
        automation::Select(automation::FindWindowByControlId(dialog, IDC_HISTOGRAM_CHANNEL), 1);
        red = automation::WindowText(automation::FindWindowByControlId(dialog, 2836));
        automation::Click(automation::FindWindowByControlId(dialog, IDC_HISTOGRAM_COPY));
        Pump([] { return false; }, 30);
        if (::OpenClipboard(dialog)) {
            if (HANDLE text = ::GetClipboardData(CF_TEXT)) {
                // The memory belongs to the clipboard, so the text is copied while it is locked
                // and the handle is not freed.
                clip = static_cast<const char*>(GlobalLock(text));
                GlobalUnlock(text);
            }
            ::CloseClipboard();
        }
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    // The answer is 1 after OK. Without a picture no dialog opens and the answer is 0, so the
    // single responder is enough for both calls.
    EXPECT_EQ(ShowHistogramDialog(nullptr, m_source), 1);
    EXPECT_EQ(ShowHistogramDialog(nullptr, nullptr), 0);
    DWORD counts[256] {};
    KitGetBitmapHistogram(m_source, counts, KIT_CHANNEL_MASTER);
    // A picture of one colour has one level with a count in the master channel, so the position of
    // the largest count is also the median.
    const DWORD grey = static_cast<DWORD>(std::max_element(counts, counts + 256) - counts);
    EXPECT_EQ(median, std::to_string(grey));
    EXPECT_EQ(level, "255");
    EXPECT_EQ(afterLeave, "");
    EXPECT_EQ(red, "100.00");
    EXPECT_EQ(std::count(clip.begin(), clip.end(), '\n'), 256);
    // The line break in front makes sure that a whole line is found and not the end of one such as
    // level 1100.
    EXPECT_NE(clip.find("\n100\t3072\r\n"), std::string::npos) << "64 x 48 pixels at red 100";
}

} // namespace

namespace {

// Works on plain arrays of counts without a dialog. The deviation divides by the number of pixels
// less one, and the median is the first level at which the running total reaches (total + 1) / 2.
TEST(HistogramStatistics, MeanDeviationMedianAndBars)
{
    struct Case {
        std::vector<std::pair<int, DWORD>> levels; // (level, count)
        double mean;
        double deviation;
        DWORD median;
    };
    // For one pixel each at 0 and 255 the squares add up to 2 x 127.5 x 127.5 = 32512.5; divided
    // by 1, the root is 180.312. For 10, 20, 20 and 30 it is the root of 200 / 3 = 8.165. In the
    // last case the divisor would be 0, and the deviation is 0.
    const Case cases[] = {
        { { { 77, 1000 } }, 77.0, 0.0, 77 }, // one colour
        { { { 0, 1 }, { 255, 1 } }, 127.5, 180.312, 0 }, // (2 + 1) / 2 = 1 is reached at 0
        { { { 10, 1 }, { 20, 2 }, { 30, 1 } }, 20.0, 8.165, 20 },
        { { { 5, 1 } }, 5.0, 0.0, 5 }, // a single pixel: no spread
    };
    for (const Case& c : cases) {
        DWORD counts[256] {};
        DWORD total = 0;
        for (const auto& [level, count] : c.levels) {
            counts[level] = count;
            total += count;
        }
        const HistogramChannel h = ComputeHistogramChannel(counts, total);
        EXPECT_NEAR(h.mean, c.mean, 0.001);
        EXPECT_NEAR(h.deviation, c.deviation, 0.001);
        EXPECT_EQ(h.median, c.median);
        EXPECT_EQ(h.cumulative[255], total);
        int bars[256];
        // Without normalising, a bar is its count's share of the largest count, rounded by MulDiv.
        // In the third case the counts 1, 2 and 1 give bars of 50, 100 and 50.
        ComputeHistogramBars(h, 100, FALSE, bars);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(
                bars[i], MulDiv(static_cast<int>(counts[i]), 100, static_cast<int>(h.maximum)));
    }
    // One tall peak among even counts: normalised, the peak is cut and the rest grow.
    DWORD counts[256];
    for (DWORD& c : counts)
        c = 100;
    counts[128] = 100000;
    // The total is that of the 255 levels with 100 each and the peak.
    const HistogramChannel h = ComputeHistogramChannel(counts, 255 * 100 + 100000);
    int plain[256];
    int normalised[256];
    // Drawn plainly at a height of 200, a level with 100 pixels would be 100 x 200 / 100000 = 0.2
    // high, which rounds to no bar at all.
    ComputeHistogramBars(h, 200, FALSE, plain);
    ComputeHistogramBars(h, 200, TRUE, normalised);
    EXPECT_EQ(normalised[128], 200);
    EXPECT_GT(normalised[0], plain[0]);
    // The counts as text: 256 lines, each ending in CR LF.
    const std::string text = FormatHistogramCounts(h).GetString();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with level 0.
    EXPECT_EQ(text.rfind("0\t100\r\n", 0), 0u);
    EXPECT_NE(text.find("\n128\t100000\r\n"), std::string::npos);
}

} // namespace

// Shift+F1 on the controls of a function's parameters, in the dialog that shows them, tells
// what each sets and how: a slider and its number, a check box, a colour and its pipette, a
// list and the radio buttons.
TEST_F(ImageFunctionDialogTest, ShiftF1OnTheParametersControlsShowsWhatEachSets)
{
    const struct {
        DWORD function;
        std::vector<int> controls;
    } cases[] = {
        { 400, { 1114, 1625 } }, // Brightness: the slider and its number
        { 420, { 1824 } }, // Contrast: "Use histogram"
        { 700, { 1926, 2859, 1861 } }, // White point: colour, pipette, "Balance RGB"
        { 860, { 1848 } }, // Emboss: the direction list
        { 1500, { 1955, 1956 } }, // Skew: the direction's radio buttons
        { 1510, { 1918 } }, // Expand: a number of pixels
    };
    // An empty dialog that serves as the modal parent. Its procedure below handles nothing but
    // WM_INITDIALOG; the parameter dialog is put into it by the responder.
    const DLGTEMPLATE host = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, "Host", 8,
        "Sans", 0, 0, 320, 200, nullptr, 0 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        auto f = MakeFunction(c.function);
        std::map<int, std::string> shown, expected;
        automation::PushDialogResponder([&](HWND dialog) {
            HWND parameters = CreateImageFunctionParamDialog(f.Get(), dialog, nullptr, m_source);
            // Gives null if the parameter dialog could not be made. The expected texts then stay
            // empty and the check for empty text fails, so the case cannot pass unnoticed.
            if (CImageFunctionParamDlg* d = CImageFunctionParamDlg::FromWindow(parameters)) {
                for (int id : c.controls)
                    expected[id] = d->GetControlHelpText(static_cast<WORD>(id)).GetString();
                shown = glimmora::test::AskControlHelp(parameters, c.controls);
            }
            // The host has no buttons, so the responder must end it; until then
            // DialogBoxIndirectParam does not return.
            EndDialog(dialog, IDCANCEL);
        });
        DialogBoxIndirectParam(
            nullptr, &host, nullptr,
            [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; },
            0);
        automation::ClearDialogResponders();
        for (int id : c.controls) {
            SCOPED_TRACE(id);
            // Looking up an id that was not filled in creates an empty text, and calling back on
            // an empty string is undefined, which is why the full stop is checked under a
            // condition.
            const std::string& text = expected[id];
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(shown[id], text);
            if (!text.empty())
                EXPECT_EQ(text.back(), '.') << text;
        }
    }
}
