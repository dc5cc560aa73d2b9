// tests/print/data_window_print_test.cpp
//
// The data window's "Print > Image...": the record's picture goes through the image print
// dialog to the PDF printer, whichever pane is active (the picture pane knows the command's id
// as an image window's and must leave it to the window).
#include "core/frame/master_frame.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "explorer/data_doc.h"
#include "explorer/data_entry_view.h"
#include "explorer/data_frame.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_print.h"
#include "platform/afx/doc_template.h"
#include "platform/display/surface.h"
#include "platform/spool/spool.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "print/print_services.h"
#include "print/printer_settings.h"
#include "resources/corvan/print_dialogs.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

namespace {

// Drives the data window without a person at the screen. The fixture starts the app, saves the PDF
// printer as the printer settings' choice and makes a document template; Open then builds
// document, frame and panes from that template. The test queues one responder for each dialog it
// expects before it sends the print command, because the dialogs run inside that send. Each
// responder posts its button press, and teardown closes the frame before the template and the
// master frame go.
HWND Item(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

// Posted, not sent: the call returns at once, so the responder finishes before the dialog's own
// message loop handles the button.
void PostPress(HWND dialog, int id)
{
    ::PostMessage(
        dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

class DataWindowPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        RebuildFileTypeTable();
        LoadImageFileSettings();
        m_master = CreateMasterFrame();
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        LoadPrintSettings(); // what the main library's start runs: the print hooks
        PrinterList list;
        list.Enumerate();
        PrinterSettings printer;
        // The test changes no printer control in the dialog, so the choice saved here is what
        // decides that the job goes to the PDF printer.
        ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
        printer.SetResolution(100, 100);
        printer.Save(nullptr);
        m_template = new CSingleDocTemplate(
            414, RUNTIME_CLASS(CDataDoc), RUNTIME_CLASS(CDataFrame), RUNTIME_CLASS(CDataEntryView));
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        // A test may have ended before Open made the frame, or the window may already be gone, so
        // both are checked.
        if (m_frame && IsWindow(m_frame->m_hWnd)) {
            // Queued before the close, so a question asked while closing is answered No and cannot
            // hold up the teardown.
            automation::PushMessageBoxAnswer(IDNO);
            ::SendMessage(m_frame->m_hWnd, WM_CLOSE, 0, 0);
        }
        // The condition is never true, so this pumps for the full 50 ms and lets messages still in
        // the queue be handled before the template is deleted.
        glimmora::test::PumpUntil([] { return false; }, 50);
        delete m_template;
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            glimmora::test::PumpUntil([] { return false; }, 100);
        }
        UnregisterMasterClass();
        SetMosaicPrintHooks(nullptr);
        UnloadImageFileSettings();
    }
    // The window on a picture opened on its own, the form beside the picture.
    void Open(const std::string& file)
    {
        m_doc = static_cast<CDataDoc*>(m_template->CreateNewDocument());
        ASSERT_NE(m_doc, nullptr);
        // With this flag the framework deletes the document when its last frame closes, which is
        // why TearDown deletes the template but not m_doc.
        m_doc->m_bAutoDelete = TRUE;
        m_doc->LoadSettings();
        m_doc->SetSourcePath("");
        m_doc->AttachItem(file.c_str());
        m_frame = static_cast<CDataFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        ASSERT_NE(m_frame, nullptr);
        m_doc->SetPathName(file.c_str(), FALSE);
        ::MoveWindow(m_frame->m_hWnd, 0, 0, 720, 620, TRUE);
        // Sends the first update to the views, so it comes after the document has its picture and
        // path.
        m_template->InitialUpdateFrame(m_frame, m_doc, TRUE);
        m_doc->SetLayoutNumber(2);
        m_frame->RebuildPanes();
        glimmora::test::PumpUntil([] { return false; }, 50);
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
    CDataDoc* m_doc = nullptr;
    CDataFrame* m_frame = nullptr;
};

TEST_F(DataWindowPrintTest, PrintImageReachesTheImagePrintDialogAndThePrinter)
{
    const std::string picture = HomePath("harbour.png");
    ASSERT_TRUE(glimmora::display::Surface(120, 90, 0x2060A0u).SavePng(picture));
    Open(picture);
    // The picture pane is the active one: the command is still the window's.
    CView* image = m_frame->FindPaneView(kViewStyleImage);
    ASSERT_NE(image, nullptr);
    m_frame->SetActiveView(image);

    const std::string out = HomePath("harbour.pdf");
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        PostPress(dialog, IDOK);
    });
    // The second dialog is the file chooser of the PDF printer; edt1 is the file name edit of the
    // common file dialogs.
    automation::PushDialogResponder([&](HWND chooser) {
        automation::SetText(Item(chooser, edt1), out);
        PostPress(chooser, IDOK);
    });
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandDataPrint, 0);

    // Zero left over shows that both dialogs really came up, the print dialog and the file
    // chooser.
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(title.rfind("Print image", 0), 0u) << title;
    // Without pdfinfo the test still counts, on the strength of the dialog checks above.
    if (!glimmora::test::HaveTool("pdfinfo"))
        return;
    std::string info;
    ASSERT_EQ(glimmora::test::RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "1");
}

} // namespace
