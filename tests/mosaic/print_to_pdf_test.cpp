// tests/mosaic/print_to_pdf_test.cpp
//
// The Thumbnails command of a mosaic view through the real print layer: with the layer
// started, the view's pictures go to the PDF printer as one contact page.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "core/file_functions.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "imagefile/bitmap_helpers.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_print.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file.h"
#include "platform/spool/spool.h"
#include "print/print_services.h"
#include "print/printer_settings.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

using namespace mosaic_test;
using glimmora::test::HomePath;

namespace {

class MosaicPrintToPdfTest : public MosaicViewTest {
protected:
    void TearDown() override
    {
        SetMosaicPrintHooks(nullptr);
        MosaicViewTest::TearDown();
    }
};

TEST_F(MosaicPrintToPdfTest, ThumbnailsOfThePanePrintToThePdfPrinter)
{
    if (!glimmora::test::HaveTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    // The loader is what the main library adds to its start; naming it links it in here.
    void (*volatile loader)() = &LoadPrintSettings;
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(LoadAllSettings());
    ASSERT_TRUE(HasMosaicPrintHooks());

    PrinterList list;
    list.Enumerate();
    PrinterSettings printer;
    ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    printer.SetResolution(150, 150);
    printer.Save(nullptr);
    const std::string out = HomePath("mosaic-thumbnails.pdf");
    WriteSettingDword("PrintMosaic", "PrintToFile", 1);
    WriteSettingString("PrintMosaic", "PrintToFileName", out.c_str());

    const std::string folder = HomePath("pictures");
    CreateFolderPath(nullptr, folder.c_str(), FALSE, FALSE);
    MakeDocument(4);
    doc->SetPathName(folder.c_str(), FALSE);
    CPtrArray items;
    doc->GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        KitBitmap* b = NewBitmap(80, 60, 24, RGB(40 * i, 200, 90), nullptr);
        const CString name = item->m_path;
        KitSaveFile((folder + "/" + name.GetString()).c_str(), b, KIT_FMT_JFIF, 24, 0, 0, nullptr);
        FreeBitmap(b);
        item->Release();
    }
    OpenView(700, 500);
    view->SetItemSelected(1, TRUE);

    view->SendMessage(WM_COMMAND, ID_PRINT_THUMBNAILS, 0);

    ASSERT_TRUE(IsExistingFile(out.c_str()));
    std::string info;
    ASSERT_EQ(glimmora::test::RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "1");
}

} // namespace
