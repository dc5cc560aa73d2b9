// tests/print/print_preview_test.cpp
//
// The print preview over a job whose source lays out numbered pages: the preparation inside
// the dialog's loop, Stop and Continue, moving through one or two pages at a time, "Go to
// page", the one-page job, zooming and panning a page window, and what the preview keeps in
// its settings section.
#include "print/print_preview.h"

#include "core/settings.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/automation.h"
#include "resources/corvan/print_dialogs.h"
#include "tests/support/pump_until.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace automation = glimmora::automation;

// Lays out `count` pages, each with a rectangle whose width grows with its number, and
// answers its print dialog by running `dialog`.
class NumberedPagesSource final : public CRefCounted<Implements<IPrintSource, IID_IPrintSource>> {
public:
    int count = 5;
    DWORD single = 0;
    std::function<void(IPrintJob*)> dialog;
    std::function<void(int)> beforePage; // called before each page is laid out

    HRESULT GetSinglePage(DWORD* out) override
    {
        *out = single;
        return S_OK;
    }
    HRESULT GetPreviewBitmapLimit(DWORD* use, SIZE*, PageInfo*) override
    {
        *use = 0;
        return S_OK;
    }
    HRESULT RunPrintDialog(IPrintJob* job, DWORD* result, LPCTSTR) override
    {
        if (dialog)
            dialog(job);
        *result = 2;
        return S_OK;
    }
    HRESULT LoadSettings(LPCTSTR) override { return S_OK; }
    HRESULT SaveSettings(LPCTSTR) override { return S_OK; }
    HRESULT BuildPages(
        PrintPageList* pages, PageInfo*, PrintLayoutCallback callback, void* data) override
    {
        for (int p = 0; p < count; ++p) {
            if (beforePage)
                beforePage(p);
            if (callback && !callback(this, pages, data, count, nullptr))
                return S_OK;
            pages->Add(std::make_unique<PrintPage>());
            PrintPage* page = pages->GetPage(pages->GetCount() - 1);
            const RECT box { 1440, 1440, 1440 + 720 * (p + 1), 2880 };
            page->AddRectangle(&box);
            if (callback)
                callback(this, pages, data, count, &box);
            page->m_complete = 1;
        }
        return S_OK;
    }
    HRESULT DrawLayoutSample(HDC, const RECT*, const SIZE*) override { return S_OK; }
    HRESULT GetPageRange(PageRange*) override { return S_OK; }
    BOOL CheckMargins(CString*, PageInfo*) override { return TRUE; }
    BOOL GetPrintToFile(char[260]) override { return FALSE; }
    HRESULT SetPrintToFile(LPCTSTR) override { return S_OK; }
    FieldMaskSet* GetDocument(IFieldDocument**) override { return nullptr; }
};

HWND Item(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

void Press(HWND dialog, int id)
{
    ::SendMessage(
        dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

void PostPress(HWND dialog, int id)
{
    ::PostMessage(
        dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

// What a test sees of a running preview.
struct Running {
    CPrintPreviewDlg& preview;
    HWND hwnd;
    IPrintJob* job;

    // The pages the two windows show, by index in the job's list (-1 for none).
    std::pair<int, int> Shown() const
    {
        auto indexOf = [&](CPreviewPageWnd* window) {
            if (!window || !window->GetPage())
                return -1;
            PrintPageList* pages = job->GetPages();
            for (int i = 0; i < pages->GetCount(); ++i)
                if (pages->GetPage(i) == window->GetPage())
                    return i;
            return -2;
        };
        return { indexOf(preview.GetPageWindow(0)), indexOf(preview.GetPageWindow(1)) };
    }
    bool Prepared() const
    {
        return glimmora::test::PumpUntil([&] {
            return preview.GetState() == CPrintPreviewDlg::kCompleted
                || preview.GetState() == CPrintPreviewDlg::kInterrupted;
        });
    }
    std::string Text(int id) const { return automation::WindowText(Item(hwnd, id)); }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(hwnd, id)) != FALSE; }
};

class PrintPreviewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
    }

    // Runs the preview of a job over source; inside acts on it once it is shown, and the
    // preview is closed after that unless inside ended it. The preview's result.
    static INT_PTR RunPreview(
        NumberedPagesSource* source, const std::function<void(const Running&)>& inside)
    {
        INT_PTR result = -1;
        source->dialog = [&](IPrintJob* job) {
            CPrintPreviewDlg preview(nullptr, job);
            automation::PushDialogResponder([&](HWND hwnd) {
                inside(Running { preview, hwnd, job });
                if (::IsWindow(hwnd) && preview.GetState() != CPrintPreviewDlg::kPreparing)
                    PostPress(hwnd, IDCANCEL);
            });
            result = preview.DoModal();
        };
        ComPtr<IPrintJob> job;
        EXPECT_EQ(CreatePrintJob(job.GetAddressOf()), S_OK);
        job->Start(nullptr, source, "PreviewTest");
        return result;
    }
};

void GoTo(HWND preview, const char* number)
{
    automation::PushDialogResponder([number](HWND go) {
        automation::SetText(Item(go, IDC_PPV_PAGE_NUMBER), number);
        PostPress(go, IDOK);
    });
    Press(preview, IDC_PPV_GOTO);
}

TEST_F(PrintPreviewTest, MovesThroughFivePagesOneOrTwoAtATime)
{
    auto source = ComPtr<NumberedPagesSource>::Adopt(new NumberedPagesSource);
    std::string status, back, next;
    const INT_PTR result = RunPreview(source.Get(), [&](const Running& run) {
        ASSERT_TRUE(run.Prepared());
        status = run.Text(IDC_PPV_STATUS);
        back = run.Text(IDC_PPV_BACK);
        next = run.Text(IDC_PPV_NEXT);
        EXPECT_FALSE(run.Enabled(IDC_PPV_BACK));
        EXPECT_FALSE(run.Enabled(IDC_PPV_FIRST));
        struct Step {
            const char* what;
            std::function<void(HWND)> act;
            std::pair<int, int> shown;
        };
        const Step steps[] = {
            { "at first", [](HWND) {}, { 0, 1 } },
            { "last", [](HWND h) { Press(h, IDC_PPV_LAST); }, { 4, -1 } },
            { "first", [](HWND h) { Press(h, IDC_PPV_FIRST); }, { 0, 1 } },
            { "next", [](HWND h) { Press(h, IDC_PPV_NEXT); }, { 2, 3 } },
            { "next again", [](HWND h) { Press(h, IDC_PPV_NEXT); }, { 4, -1 } },
            { "next at the end", [](HWND h) { Press(h, IDC_PPV_NEXT); }, { 4, -1 } },
            { "back", [](HWND h) { Press(h, IDC_PPV_BACK); }, { 2, 3 } },
            { "go to 4 from the first",
                [](HWND h) {
                    Press(h, IDC_PPV_FIRST);
                    GoTo(h, "4");
                },
                { 2, 3 } },
            { "one page, go to 4",
                [](HWND h) {
                    Press(h, IDC_PPV_ONE_TWO);
                    GoTo(h, "4");
                },
                { 3, -1 } },
            { "two pages again", [](HWND h) { Press(h, IDC_PPV_ONE_TWO); }, { 2, 3 } },
            { "go to 99 stops at the last", [](HWND h) { GoTo(h, "99"); }, { 4, -1 } },
        };
        for (const Step& step : steps) {
            step.act(run.hwnd);
            EXPECT_EQ(run.Shown(), step.shown) << step.what;
        }
        EXPECT_EQ(run.Text(IDC_PPV_ONE_TWO), "&One/Two");
        EXPECT_FALSE(run.Enabled(IDC_PPV_NEXT));
        EXPECT_FALSE(run.Enabled(IDC_PPV_LAST));
        EXPECT_EQ(run.Text(IDC_PPV_BACK), "&<< 5/5");
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(status.rfind("Preview is completed.", 0), 0u) << status;
    EXPECT_EQ(back, "&<< 1/5");
    EXPECT_EQ(next, "2/5 >&>");
    EXPECT_EQ(ReadSettingDword("PrintPreview", "TwoPages", 9), 1u);
}

TEST_F(PrintPreviewTest, AOnePageJobOffersNoNavigationAndKeepsTheStoredMode)
{
    WriteSettingDword("PrintPreview", "TwoPages", 0);
    auto source = ComPtr<NumberedPagesSource>::Adopt(new NumberedPagesSource);
    source->count = 1;
    source->single = 1;
    RunPreview(source.Get(), [&](const Running& run) {
        ASSERT_TRUE(run.Prepared());
        for (int id : { IDC_PPV_BACK, IDC_PPV_NEXT, IDC_PPV_FIRST, IDC_PPV_LAST, IDC_PPV_GOTO,
                 IDC_PPV_ONE_TWO })
            EXPECT_FALSE(run.Enabled(id)) << id;
        EXPECT_FALSE(run.preview.IsTwoPages());
        EXPECT_EQ(run.Shown(), std::make_pair(0, -1));
    });
    EXPECT_EQ(ReadSettingDword("PrintPreview", "TwoPages", 9), 0u);

    // A job of many pages with the same stored mode opens on one page and stores its mode.
    source->count = 3;
    source->single = 0;
    RunPreview(source.Get(), [&](const Running& run) {
        ASSERT_TRUE(run.Prepared());
        EXPECT_FALSE(run.preview.IsTwoPages());
        EXPECT_EQ(run.Text(IDC_PPV_ONE_TWO), "Two/&One");
        Press(run.hwnd, IDC_PPV_ONE_TWO);
        EXPECT_EQ(run.Shown(), std::make_pair(0, 1));
    });
    EXPECT_EQ(ReadSettingDword("PrintPreview", "TwoPages", 9), 1u);
}

// A source that may lay out many pages but gives one: the two-page view shows that page
// alone, with nothing to move to and no empty page beside it, and the stored mode stays.
TEST_F(PrintPreviewTest, AJobThatComesOutAsOnePageShowsItAlone)
{
    WriteSettingDword("PrintPreview", "TwoPages", 1);
    auto source = ComPtr<NumberedPagesSource>::Adopt(new NumberedPagesSource);
    source->count = 1;
    RunPreview(source.Get(), [&](const Running& run) {
        ASSERT_TRUE(run.Prepared());
        EXPECT_EQ(run.Shown(), std::make_pair(0, -1));
        EXPECT_EQ(run.preview.GetPageWindow(1), nullptr) << "an empty second page is shown";
        for (int id : { IDC_PPV_BACK, IDC_PPV_NEXT, IDC_PPV_FIRST, IDC_PPV_LAST, IDC_PPV_GOTO,
                 IDC_PPV_ONE_TWO })
            EXPECT_FALSE(run.Enabled(id)) << id;
        Press(run.hwnd, IDC_PPV_NEXT);
        Press(run.hwnd, IDC_PPV_ONE_TWO);
        EXPECT_EQ(run.Shown(), std::make_pair(0, -1));
        EXPECT_EQ(run.preview.GetPageWindow(1), nullptr);
    });
    EXPECT_EQ(ReadSettingDword("PrintPreview", "TwoPages", 9), 1u);
}

TEST_F(PrintPreviewTest, StopLeavesContinueWhichStartsOverAndPrintEndsWithOne)
{
    auto source = ComPtr<NumberedPagesSource>::Adopt(new NumberedPagesSource);
    std::string interrupted;
    int pagesWhenStopped = -1;
    // Stop is pressed while the third page is laid out; the layout's next callback serves
    // the press and ends the preparation.
    source->beforePage = [&](int page) {
        if (page == 2 && pagesWhenStopped < 0)
            if (HWND preview = automation::FindWindowByTitle("Print Preview"))
                PostPress(preview, IDCANCEL);
    };
    const INT_PTR result = RunPreview(source.Get(), [&](const Running& run) {
        ASSERT_TRUE(run.Prepared());
        EXPECT_EQ(run.preview.GetState(), CPrintPreviewDlg::kInterrupted);
        interrupted = run.Text(IDC_PPV_STATUS);
        pagesWhenStopped = run.job->GetPages()->GetCount();
        EXPECT_EQ(run.Shown(), std::make_pair(0, 1)); // what was laid out stays shown
        EXPECT_EQ(run.Text(IDOK), "Continue");
        EXPECT_EQ(run.Text(IDCANCEL), "Close");
        Press(run.hwnd, IDOK); // Continue: prepared again from the first page, to the end
        EXPECT_EQ(run.preview.GetState(), CPrintPreviewDlg::kCompleted);
        EXPECT_EQ(run.job->GetPages()->GetCount(), 5);
        EXPECT_EQ(run.Text(IDOK), "&Print");
        PostPress(run.hwnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(interrupted, "Preview is interrupted");
    EXPECT_EQ(pagesWhenStopped, 2);
}

TEST_F(PrintPreviewTest, ClicksZoomTwiceThenShowTheWholePageAndPanningStaysOnThePage)
{
    auto source = ComPtr<NumberedPagesSource>::Adopt(new NumberedPagesSource);
    RunPreview(source.Get(), [&](const Running& run) {
        ASSERT_TRUE(run.Prepared());
        CPreviewPageWnd* page = run.preview.GetPageWindow(0);
        ASSERT_NE(page, nullptr);
        RECT client {};
        ::GetClientRect(page->m_hWnd, &client);
        const int w = client.right;
        const int h = client.bottom;
        auto click = [&](UINT message, int x, int y) {
            ::SendMessage(page->m_hWnd, message, 0, MAKELPARAM(x, y));
        };
        // The page's bottom-right corner: the zoom keeps it in place as far as the page
        // allows, so the pan stops at the page's edge.
        const int levels[] = { 1, 3, 0 };
        for (int level : levels) {
            click(WM_LBUTTONDOWN, w - 1, h - 1);
            EXPECT_EQ(page->GetZoomLevel(), level);
            const POINT pan = page->GetPan();
            EXPECT_GE(pan.x, 0);
            EXPECT_GE(pan.y, 0);
            EXPECT_LE(pan.x, MulDiv(12240, level, level + 1));
            EXPECT_LE(pan.y, MulDiv(15840, level, level + 1));
            if (level == 0)
                EXPECT_EQ(pan.x + pan.y, 0);
        }
        // Zoomed at the centre, a right click at the top-left moves the view up and left to
        // the page's corner and no further.
        click(WM_LBUTTONDOWN, w / 2, h / 2);
        const POINT centred = page->GetPan();
        EXPECT_GT(centred.x, 0);
        click(WM_RBUTTONDOWN, 0, 0);
        EXPECT_EQ(page->GetPan().x, 0);
        EXPECT_EQ(page->GetPan().y, 0);
        click(WM_RBUTTONDOWN, w - 1, h - 1);
        EXPECT_GT(page->GetPan().x, 0);
        EXPECT_LE(page->GetPan().x, MulDiv(12240, 1, 2));
    });
}

} // namespace
