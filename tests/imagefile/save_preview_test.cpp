// tests/imagefile/save_preview_test.cpp
//
// Saving every page of a multi-page picture by each placement, saving them onto their own
// file, and the save preview driven through the save dialog as a user drives it, headless: the
// file it shows is the file Save keeps, and a preview closed without Save leaves nothing.
#include "album/item_records.h"
#include "core/data_folders.h"
#include "core/display_texts.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagefile/save_image_pages.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::MakeBitmap;
using glimmora::test::PumpUntil;

// A TIFF of one 8-pixel-high page per width, each page a colour of its own.
void WritePages(const std::string& path, const std::vector<LONG>& widths)
{
    DeleteFile(path.c_str());
    CImageSaveOptions tiff;
    tiff.SelectFormat(3, 24, nullptr);
    const PagePlacement append { kPlaceAppend, 0 };
    for (LONG width : widths)
        ASSERT_EQ(SaveImageFile(path.c_str(), MakeBitmap(width, 8, RGB(width, 40, 90)).get(), &tiff,
                      nullptr, nullptr, &append, nullptr, nullptr),
            1);
}

// The width of each page of a file, in page order.
std::vector<LONG> PageWidths(const std::string& path)
{
    CImageFileInfo info;
    if (GetImageFileInfo(path.c_str(), &info) < 1)
        return {};
    std::vector<LONG> out;
    for (DWORD p = 1; p <= info.pageCount; ++p) {
        KitBitmapPtr page = LoadImageFilePage(path.c_str(), int(p), nullptr);
        out.push_back(page ? page->Width : -1);
    }
    return out;
}

// The names in the data folder that a save may leave behind.
std::vector<std::string> TemporaryFiles()
{
    std::vector<std::string> out;
    if (DIR* dir = opendir(GetDataFolder())) {
        while (dirent* e = readdir(dir))
            if (std::strncmp(e->d_name, "TMPSAV", 6) == 0)
                out.emplace_back(e->d_name);
        closedir(dir);
    }
    return out;
}

class SaveAllPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        RebuildFileTypeTable();
        WritePages(m_sourcePath, { 51, 52, 53 });
        m_item.m_path = m_sourcePath.c_str();
        ASSERT_GE(GetImageFileInfo(m_sourcePath.c_str(), &m_item.m_fileInfo), 1);
        ASSERT_EQ(m_item.m_fileInfo.pageCount, 3u);
        m_options.SelectFormat(3, 24, nullptr);
        m_source.item = &m_item;
        m_source.page = 2; // shown: the given bitmap stands for page 2
        m_source.path = m_sourcePath.c_str();
    }

    const std::string m_sourcePath = HomePath("source.tif");
    CImageItem m_item;
    CImageSaveOptions m_options;
    SaveImageSource m_source;
    glimmora::test::BitmapPtr m_shown = MakeBitmap(62, 8, RGB(200, 10, 10));
};

TEST_F(SaveAllPages, EachPageGoesWhereThePlacementPutsIt)
{
    struct Case {
        const char* what;
        PagePlacement placement;
        std::vector<LONG> result; // the target starts as pages 10, 20, 30, 40
    };
    const Case kCases[] = {
        { "overwrite", { kPlaceNewFile, 1 }, { 51, 62, 53 } },
        { "append", { kPlaceAppend, 1 }, { 10, 20, 30, 40, 51, 62, 53 } },
        { "insert at 2", { kPlaceInsert, 2 }, { 10, 51, 62, 53, 20, 30, 40 } },
        { "replace 3", { kPlaceReplace, 3 }, { 10, 20, 51, 62, 53, 40 } },
        { "replace 0 counts as 1", { kPlaceReplace, 0 }, { 51, 62, 53, 20, 30, 40 } },
    };
    const std::string target = HomePath("target.tif");
    for (const Case& c : kCases) {
        WritePages(target, { 10, 20, 30, 40 });
        EXPECT_EQ(SaveImagePages(target.c_str(), m_shown.get(), &m_options, nullptr, nullptr,
                      &c.placement, &m_source, nullptr, nullptr),
            1)
            << c.what;
        EXPECT_EQ(PageWidths(target), c.result) << c.what;
    }
}

TEST_F(SaveAllPages, TheOtherPagesGetTheItemsAdjustmentsAndAMissingPageStops)
{
    // Turned a quarter for display: the pages read from the file are turned as the shown one.
    m_item.m_adjust.m_dwRotation = 90;
    const std::string target = HomePath("turned.tif");
    const PagePlacement overwrite { kPlaceNewFile, 1 };
    ASSERT_EQ(SaveImagePages(target.c_str(), m_shown.get(), &m_options, nullptr, nullptr,
                  &overwrite, &m_source, nullptr, nullptr),
        1);
    EXPECT_EQ(PageWidths(target), (std::vector<LONG> { 8, 62, 8 }));

    // No pages, or a page that cannot be read: -1.
    m_item.m_fileInfo.pageCount = 0;
    EXPECT_EQ(SaveImagePages(target.c_str(), m_shown.get(), &m_options, nullptr, nullptr,
                  &overwrite, &m_source, nullptr, nullptr),
        -1);
    m_item.m_fileInfo.pageCount = 5;
    EXPECT_EQ(SaveImagePages(HomePath("short.tif").c_str(), m_shown.get(), &m_options, nullptr,
                  nullptr, &overwrite, &m_source, nullptr, nullptr),
        -1);
}

TEST_F(SaveAllPages, OntoTheirOwnFileThroughATemporaryFile)
{
    // Written straight over itself, page 3 would be read from the half-written file.
    const PagePlacement overwrite { kPlaceNewFile, 1 };
    ASSERT_EQ(SaveImagePagesSafely(m_sourcePath.c_str(), m_shown.get(), &m_options, nullptr,
                  nullptr, &overwrite, &m_source, nullptr, nullptr),
        1);
    EXPECT_EQ(PageWidths(m_sourcePath), (std::vector<LONG> { 51, 62, 53 }));
    EXPECT_TRUE(TemporaryFiles().empty());
}

// The save dialog with a picture, answered by chooser; the runner's result.
int RunSaveDialog(
    const std::string& start, KitBitmap* picture, const std::function<void(HWND chooser)>& chooser)
{
    automation::PushDialogResponder(chooser);
    char path[MAX_PATH] = {};
    std::strncpy(path, start.c_str(), sizeof path - 1);
    return ShowSaveImageDialog(nullptr, path, picture, KIT_FMT_PNG, FALSE);
}

// Clicks Pre&view in the chooser's panel and lets answer handle the preview once it shows the
// file (or gave up). The click is carried out by the chooser's loop, after this returns.
void Preview(HWND chooser, std::function<void(HWND preview)> answer)
{
    automation::PushDialogResponder([answer](HWND preview) {
        HWND size = automation::FindWindowByControlId(preview, IDC_PREVIEW_FILE_SIZE);
        PumpUntil([&] { return !automation::WindowText(size).empty(); });
        answer(preview);
    });
    automation::Click(automation::FindWindowByControlId(chooser, IDC_SAVE_PREVIEW));
}

TEST(SavePreview, ShowsTheWrittenFileAndSaveKeepsThatFile)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("shots").c_str(), 0755);
    auto picture = MakeBitmap(64, 48, RGB(30, 160, 90));
    std::string sizeText;
    BOOL saveEnabled = FALSE;
    const int result = RunSaveDialog(HomePath("shots/shot.png"), picture.get(), [&](HWND chooser) {
        Preview(chooser, [&](HWND preview) {
            sizeText = automation::WindowText(
                automation::FindWindowByControlId(preview, IDC_PREVIEW_FILE_SIZE));
            saveEnabled = IsWindowEnabled(GetDlgItem(preview, IDOK));
            EXPECT_FALSE(TemporaryFiles().empty()) << "the preview's file";
            automation::Click(GetDlgItem(preview, IDOK));
        });
    });
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(saveEnabled);
    const std::string saved = HomePath("shots/shot.png");
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    ASSERT_TRUE(GetFileAttributesEx(saved.c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_EQ(sizeText, std::string(FormatSizeText(attributes.nFileSizeLow, TRUE)));
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(saved.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 64);
    EXPECT_TRUE(TemporaryFiles().empty()) << "moved to its place";
}

TEST(SavePreview, WithoutANameItCannotBeSavedAndClosingItLeavesNothing)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("drafts").c_str(), 0755);
    auto picture = MakeBitmap(40, 30, RGB(90, 20, 160));
    BOOL saveEnabled = TRUE;
    std::string sizeText;
    std::vector<std::string> whileShown;
    std::vector<std::string> afterClose { "unknown" };
    const int result
        = RunSaveDialog(HomePath("drafts/draft.png"), picture.get(), [&](HWND chooser) {
              automation::SetText(GetDlgItem(chooser, edt1), "");
              HWND shown = nullptr;
              Preview(chooser, [&](HWND preview) {
                  shown = preview;
                  saveEnabled = IsWindowEnabled(GetDlgItem(preview, IDOK));
                  sizeText = automation::WindowText(
                      automation::FindWindowByControlId(preview, IDC_PREVIEW_FILE_SIZE));
                  whileShown = TemporaryFiles();
                  EXPECT_FALSE(automation::Click(GetDlgItem(preview, IDOK))); // disabled
                  automation::Click(GetDlgItem(preview, IDCANCEL));
              });
              PumpUntil([&] { return shown && !IsWindow(shown); });
              afterClose = TemporaryFiles();
              automation::Click(GetDlgItem(chooser, IDCANCEL));
          });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(sizeText.empty());
    EXPECT_FALSE(saveEnabled);
    EXPECT_EQ(whileShown.size(), 1u) << "the preview's file";
    EXPECT_TRUE(afterClose.empty()) << "closed without Save";
    EXPECT_EQ(GetFileAttributes(HomePath("drafts/draft.png").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// A page appended by the save dialog to a JPEG-compressed TIFF with the plain TIFF options:
// the two are one kind of file, so nothing is asked and the file gains the page.
TEST(SaveImageDialogPages, AppendingToAJpegCompressedTiffAsksNothing)
{
    automation::ClearDialogResponders();
    automation::ClearShownMessageBoxes();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("scans").c_str(), 0755);
    const std::string target = HomePath("scans/scan.tif");
    auto first = MakeBitmap(40, 30, RGB(120, 60, 30));
    ASSERT_EQ(
        KitSaveFile(target.c_str(), first.get(), KIT_FMT_JTIF, 24, 0, 0, nullptr), KIT_SUCCESS);
    auto picture = MakeBitmap(40, 30, RGB(30, 60, 120));
    automation::PushDialogResponder([&](HWND chooser) {
        automation::SetText(GetDlgItem(chooser, edt1), "scan.tif");
        HWND append = automation::FindWindowByControlId(chooser, IDC_SAVE_APPEND);
        EXPECT_TRUE(IsWindowEnabled(append));
        EXPECT_FALSE(
            IsWindowEnabled(automation::FindWindowByControlId(chooser, IDC_SAVE_PAGE_NUMBER)));
        automation::Click(append);
        PumpUntil([&] { return SendMessage(append, BM_GETCHECK, 0, 0) == BST_CHECKED; });
        automation::Click(GetDlgItem(chooser, IDOK));
    });
    char path[MAX_PATH] = {};
    std::strncpy(path, target.c_str(), sizeof path - 1);
    ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_TIF, FALSE), 1);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    EXPECT_EQ(PageWidths(target), (std::vector<LONG> { 40, 40 }));

    // A PNG of that name is no file to add pages to: asked, and Yes writes a new TIFF.
    auto png = MakeBitmap(25, 30, RGB(200, 200, 0));
    ASSERT_EQ(KitSaveFile(target.c_str(), png.get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    std::string question;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        question = box.text;
        return IDYES;
    });
    automation::PushDialogResponder([&](HWND chooser) {
        automation::SetText(GetDlgItem(chooser, edt1), "scan.tif");
        HWND append = automation::FindWindowByControlId(chooser, IDC_SAVE_APPEND);
        automation::Click(append);
        PumpUntil([&] { return SendMessage(append, BM_GETCHECK, 0, 0) == BST_CHECKED; });
        automation::Click(GetDlgItem(chooser, IDOK));
    });
    ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_TIF, FALSE), 1);
    EXPECT_NE(question.find("Cannot append page to this file due to format difference"),
        std::string::npos)
        << question;
    EXPECT_EQ(PageWidths(target), (std::vector<LONG> { 40 }));
}

} // namespace
