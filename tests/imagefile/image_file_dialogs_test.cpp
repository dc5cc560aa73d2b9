// tests/imagefile/image_file_dialogs_test.cpp
//
// The open image dialog driven as a user drives it, headless: the information and preview of
// the selected file, a file that is no picture, the Preview switch remembered, and the folder
// of the choice remembered for the next time.
#include "core/settings.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

void Drain()
{
    MSG m;
    for (int round = 0; round < 5; ++round)
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
}

// Selects the row of name in the chooser's file list.
void SelectFile(HWND chooser, const std::string& name)
{
    HWND list = GetDlgItem(chooser, lst1);
    const std::vector<std::string> rows = automation::ListItems(list);
    const auto at = std::find(rows.begin(), rows.end(), name);
    ASSERT_NE(at, rows.end()) << name;
    automation::Select(list, static_cast<int>(at - rows.begin()));
    Drain();
}

std::string Field(HWND chooser, WORD id)
{
    return automation::WindowText(automation::FindWindowByControlId(chooser, id));
}

TEST(OpenImageDialog, ShowsTheSelectedFilesInformationAndRemembersTheFolder)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("shots").c_str(), 0755);
    const std::string photo = HomePath("shots/photo.png");
    glimmora::test::SaveBitmap(
        photo, glimmora::test::MakeBitmap(120, 80, RGB(10, 200, 30)).get(), KIT_FMT_PNG);
    {
        FILE* f = fopen(HomePath("shots/broken.png").c_str(), "wb");
        fputs("no picture", f);
        fclose(f);
    }
    std::string size, format, fileSize, brokenSize, title;
    int previewAfterOff = -1;
    automation::PushDialogResponder([&](HWND chooser) {
        title = automation::WindowText(chooser);
        SelectFile(chooser, "photo.png");
        size = Field(chooser, IDC_OPEN_IMAGE_SIZE);
        format = Field(chooser, IDC_OPEN_FORMAT);
        fileSize = Field(chooser, IDC_OPEN_FILE_SIZE);
        SelectFile(chooser, "broken.png");
        brokenSize = Field(chooser, IDC_OPEN_IMAGE_SIZE);
        HWND preview = automation::FindWindowByControlId(chooser, IDC_OPEN_PREVIEW);
        automation::Click(preview);
        Drain();
        previewAfterOff = automation::CheckState(preview);
        automation::SetText(GetDlgItem(chooser, edt1), "photo.png");
        automation::Click(GetDlgItem(chooser, IDOK));
        Drain();
    });
    char path[MAX_PATH] = {};
    std::strncpy(path, (HomePath("shots") + "/").c_str(), sizeof path - 1);
    ASSERT_EQ(ShowOpenImageDialog(nullptr, path), 1);
    EXPECT_EQ(title, "Open image file");
    EXPECT_EQ(std::string(path), photo);
    EXPECT_NE(size.find("120"), std::string::npos) << size;
    EXPECT_NE(size.find("80"), std::string::npos) << size;
    EXPECT_FALSE(format.empty());
    EXPECT_NE(fileSize.find(" bytes"), std::string::npos) << fileSize;
    EXPECT_EQ(brokenSize, "") << "a file that is no picture shows no information";
    EXPECT_EQ(previewAfterOff, BST_UNCHECKED);
    EXPECT_EQ(ReadSettingDword("FileDialog", "EnablePreview", 1), 0u);
    EXPECT_EQ(std::string(ReadSettingString("FileDialog", "OpenPath", "")), HomePath("shots"));

    // Cancelled: 0, the buffer as it was; the next start is the remembered folder.
    std::string startFolderRows;
    automation::PushDialogResponder([&](HWND chooser) {
        const auto rows = automation::ListItems(GetDlgItem(chooser, lst1));
        startFolderRows = rows.empty() ? "" : rows.back();
        automation::Click(GetDlgItem(chooser, IDCANCEL));
        Drain();
    });
    char empty[MAX_PATH] = {};
    EXPECT_EQ(ShowOpenImageDialog(nullptr, empty), 0);
    EXPECT_EQ(std::string(empty), "");
    EXPECT_EQ(startFolderRows, "photo.png");
    EXPECT_EQ(ShowOpenImageDialog(nullptr, nullptr), -1);
}

TEST(SaveImageDialog, TheFileTypeNamesTheFileAndTheQualityKeepsToItsRange)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("out").c_str(), 0755);
    auto picture = glimmora::test::MakeBitmap(64, 48, RGB(200, 100, 50));
    std::string renamed, quality;
    automation::PushDialogResponder([&](HWND chooser) {
        // To JPEG: the typed name follows the type.
        HWND types = GetDlgItem(chooser, cmb1);
        const auto rows = automation::ListItems(types);
        const auto jpeg = std::find_if(rows.begin(), rows.end(),
            [](const std::string& r) { return r.find("JPEG") != std::string::npos; });
        ASSERT_NE(jpeg, rows.end());
        automation::Select(types, static_cast<int>(jpeg - rows.begin()));
        Drain();
        renamed = automation::WindowText(GetDlgItem(chooser, edt1));
        HWND box = automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_EDIT);
        automation::SetText(box, "300");
        SendMessage(GetParent(box), WM_COMMAND, MAKEWPARAM(IDC_SAVE_QUALITY_EDIT, EN_KILLFOCUS),
            reinterpret_cast<LPARAM>(box));
        quality = automation::WindowText(box);
        automation::Click(GetDlgItem(chooser, IDOK));
        Drain();
    });
    char path[MAX_PATH] = {};
    std::strncpy(path, HomePath("out/picture.png").c_str(), sizeof path - 1);
    ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_PNG, FALSE), 1);
    EXPECT_EQ(renamed, "picture.jpg");
    EXPECT_EQ(quality, "255");
    EXPECT_EQ(std::string(path), HomePath("out/picture.jpg"));
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(path, &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 64);
    EXPECT_EQ(std::string(ReadSettingString("FileDialog", "SavePath", "")), HomePath("out"));
    EXPECT_EQ(ShowSaveImageDialog(nullptr, path, nullptr, 0, FALSE), -2);
}

} // namespace
