// tests/imagefile/image_file_dialogs_test.cpp
//
// The open image dialog driven as a user drives it, headless: the information and preview of
// the selected file, a file that is no picture, the Preview switch remembered, and the folder
// of the choice remembered for the next time.
#include "album/item_records.h"
#include "core/settings.h"
#include "imagefile/exif_editor.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

// Selects the row of name in the chooser's file list.
void SelectFile(HWND chooser, const std::string& name)
{
    // The row is found by its exact text, and its position in the list is the index to select. A
    // failed ASSERT leaves only this helper, so the calling responder goes on with the old
    // selection.
    HWND list = GetDlgItem(chooser, lst1);
    const std::vector<std::string> rows = automation::ListItems(list);
    const auto at = std::find(rows.begin(), rows.end(), name);
    ASSERT_NE(at, rows.end()) << name;
    automation::Select(list, static_cast<int>(at - rows.begin()));
    // Runs the messages the selection has queued, so that the information fields are up to date
    // when the caller reads them.
    glimmora::test::DispatchQueued();
}

// Looks the control up by id with the automation helper, since GetDlgItem finds direct children
// only.
std::string Field(HWND chooser, WORD id)
{
    return automation::WindowText(automation::FindWindowByControlId(chooser, id));
}

TEST(OpenImageDialog, ShowsTheSelectedFilesInformationAndRemembersTheFolder)
{
    // Responders are kept in a queue outside the test, so one left over from an earlier test would
    // answer this test's dialog.
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("shots").c_str(), 0755);
    const std::string photo = HomePath("shots/photo.png");
    glimmora::test::SaveBitmap(
        photo, glimmora::test::MakeBitmap(120, 80, RGB(10, 200, 30)).get(), KIT_FMT_PNG);
    {
        // Has a picture's extension but no picture inside, so the list shows it while its
        // information cannot be read.
        FILE* f = fopen(HomePath("shots/broken.png").c_str(), "wb");
        fputs("no picture", f);
        fclose(f);
    }
    std::string size, format, fileSize, brokenSize, title;
    int previewAfterOff = -1;
    // Queued before the dialog opens, because ShowOpenImageDialog does not return until the dialog
    // is answered. Results are copied into locals while the controls exist and checked after the
    // dialog has closed.
    automation::PushDialogResponder([&](HWND chooser) {
        title = automation::WindowText(chooser);
        SelectFile(chooser, "photo.png");
        size = Field(chooser, IDC_OPEN_IMAGE_SIZE);
        format = Field(chooser, IDC_OPEN_FORMAT);
        fileSize = Field(chooser, IDC_OPEN_FILE_SIZE);
        // The fields still hold the photo's values here, so the empty size checked later shows
        // that they are cleared and not just left unfilled.
        SelectFile(chooser, "broken.png");
        brokenSize = Field(chooser, IDC_OPEN_IMAGE_SIZE);
        HWND preview = automation::FindWindowByControlId(chooser, IDC_OPEN_PREVIEW);
        automation::Click(preview);
        glimmora::test::DispatchQueued();
        previewAfterOff = automation::CheckState(preview);
        // The list selection is still broken.png. The typed name decides what is returned.
        automation::SetText(GetDlgItem(chooser, edt1), "photo.png");
        automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    char path[MAX_PATH] = {};
    // The buffer is both input and output: a folder with a slash at its end sets where the dialog
    // starts, and the chosen file replaces it. Copying one byte less than the size into a zeroed
    // array keeps the final null.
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
    // The default is 1, so reading 0 means that switching the preview off was stored.
    EXPECT_EQ(ReadSettingDword("FileDialog", "EnablePreview", 1), 0u);
    // The folder is stored without the slash that was passed in.
    EXPECT_EQ(std::string(ReadSettingString("FileDialog", "OpenPath", "")), HomePath("shots"));

    // Cancelled: 0, the buffer as it was; the next start is the remembered folder.
    std::string startFolderRows;
    automation::PushDialogResponder([&](HWND chooser) {
        const auto rows = automation::ListItems(GetDlgItem(chooser, lst1));
        // The last row is enough to recognise the folder: photo.png comes after broken.png in the
        // list. An empty list would leave an empty string and fail the comparison.
        startFolderRows = rows.empty() ? "" : rows.back();
        automation::Click(GetDlgItem(chooser, IDCANCEL));
        glimmora::test::DispatchQueued();
    });
    // No folder is given this time, so the start must come from the stored OpenPath.
    char empty[MAX_PATH] = {};
    EXPECT_EQ(ShowOpenImageDialog(nullptr, empty), 0);
    EXPECT_EQ(std::string(empty), "");
    EXPECT_EQ(startFolderRows, "photo.png");
    // A missing buffer gives -1, which a caller can tell apart from the 0 of a cancelled dialog.
    EXPECT_EQ(ShowOpenImageDialog(nullptr, nullptr), -1);
}

// CMP pictures and WinFax and AWD fax documents are read by nothing here: the open dialog
// neither names their types nor shows their files under "All image formats", and the file-type
// table gives their extensions no type name (the explorer lists them as no picture).
TEST(OpenImageDialog, OffersNoFormatThatIsNotRead)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    mkdir(HomePath("fax").c_str(), 0755);
    glimmora::test::SaveBitmap(HomePath("fax/photo.png"),
        glimmora::test::MakeBitmap(12, 8, RGB(10, 200, 30)).get(), KIT_FMT_PNG);
    const char* const kNotRead[] = { "cmp", "fxs", "fxr", "fxd", "fxm", "awd" };
    for (const char* extension : kNotRead) {
        // The files really exist, so their absence from the list comes from the filter and not
        // from an empty folder.
        FILE* f = fopen(HomePath(std::string("fax/page.") + extension).c_str(), "wb");
        fputs("not read", f);
        fclose(f);
    }
    std::vector<std::string> types, files;
    automation::PushDialogResponder([&](HWND chooser) {
        // Lets the messages queued at opening run, so that the type and file lists are read in
        // their settled state.
        glimmora::test::DispatchQueued();
        types = automation::ListItems(GetDlgItem(chooser, cmb1));
        files = automation::ListItems(GetDlgItem(chooser, lst1));
        automation::Click(GetDlgItem(chooser, IDCANCEL));
        glimmora::test::DispatchQueued();
    });
    char path[MAX_PATH] = {};
    std::strncpy(path, (HomePath("fax") + "/").c_str(), sizeof path - 1);
    EXPECT_EQ(ShowOpenImageDialog(nullptr, path), 0);
    // Without this, an empty type list would let the loop below pass without checking anything.
    ASSERT_FALSE(types.empty());
    // Each row is searched for names as well as patterns; "*.fx" covers the four extensions that
    // begin with fx.
    for (const std::string& type : types)
        for (const char* name : { "CMP", "LEAD", "WinFax", "AWD", "Fax format", "*.fx" })
            EXPECT_EQ(type.find(name), std::string::npos) << type;
    // The comparison is with the whole list, so one unread file too many would fail it, and so
    // would a missing photo.png.
    EXPECT_EQ(files, std::vector<std::string> { "photo.png" });
    for (const char* extension : kNotRead) {
        char name[16] = "?";
        EXPECT_EQ(GetImageTypeName(extension, name), 0) << extension << " " << name;
    }
    char png[16] = {};
    // The counter-check: a known extension does get a name, so the zeros above do not come from an
    // empty table.
    EXPECT_EQ(GetImageTypeName("png", png), 1);
}

TEST(ExifEditor, OrientationPreviewTextsAndDates)
{
    automation::ClearDialogResponders();
    // One red pixel in the top-left corner of a black picture. Its place after turning, together
    // with the new width, tells the eight orientations apart.
    auto picture = glimmora::test::MakePicture(
        6, 4, [](LONG x, LONG y) { return x == 0 && y == 0 ? RGB(255, 0, 0) : RGB(0, 0, 0); });
    // Where the top-left pixel of a 6 x 4 picture ends up for each orientation.
    struct Case {
        int orientation;
        LONG width, x, y;
    };
    // Orientations 1 to 4 keep the width of 6; 5 to 8 swap the sides, giving 4 wide and 6 high.
    // For 6, a quarter turn clockwise, the first pixel moves to the right end of the top row: x =
    // 3, y = 0.
    const Case cases[] = { { 1, 6, 0, 0 }, { 2, 6, 5, 0 }, { 3, 6, 5, 3 }, { 4, 6, 0, 3 },
        { 5, 4, 0, 0 }, { 6, 4, 3, 0 }, { 7, 4, 3, 5 }, { 8, 4, 0, 5 } };
    for (const Case& c : cases) {
        KitBitmapPtr turned = OrientedCopy(picture.get(), c.orientation);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->Width, c.width) << c.orientation;
        // The row is passed before the column, hence y first.
        EXPECT_EQ(KitGetPixelColor(turned.Get(), c.y, c.x), RGB(255, 0, 0)) << c.orientation;
    }
    SYSTEMTIME parsed {};
    EXPECT_FALSE(ParseExifDate("2024:05:06 07:08", &parsed)) << "no seconds";

    ExifEditorValues values;
    // Starts from 6 so that the sheet has to show a choice already made; the responder then picks
    // another one, which must come back as 5.
    values.orientation = 6;
    values.applyOrientation = TRUE;
    // The first date is complete and the second is cut short. The third is left as constructed, so
    // the sheet starts with three different states.
    values.dates[0] = "2024:05:06 07:08:09";
    values.dateChoices[0] = 1;
    values.dates[1] = "2024:05:06 07:08:0"; // 18 characters: the pickers keep their start
    int startChecked = -1;
    bool modifiedHidden = false;
    automation::PushDialogResponder([&](HWND sheet) {
        startChecked = automation::CheckState(automation::FindWindowByControlId(sheet, 2908));
        automation::Click(automation::FindWindowByControlId(sheet, 2913));
        glimmora::test::DispatchQueued();
        automation::Click(automation::FindWindowByControlId(sheet, IDC_EXIF_ARTIST_APPLY));
        automation::SetText(automation::FindWindowByControlId(sheet, IDC_EXIF_ARTIST), "Ann");
        automation::Click(automation::FindWindowByControlId(sheet, IDC_EXIF_APPLY_TO_ALL));
        glimmora::test::DispatchQueued();
        // Asked while the sheet is still open, since its windows are gone after OK. Applying to
        // all hides the group for the modified date.
        modifiedHidden
            = !IsWindowVisible(automation::FindWindowByControlId(sheet, IDC_EXIF_MODIFIED_GROUP));
        automation::Click(automation::FindWindowByControlId(sheet, IDOK));
        glimmora::test::DispatchQueued();
    });
    ASSERT_EQ(ShowExifEditorSheet(nullptr, &values, picture.get()), IDOK);
    EXPECT_EQ(startChecked, BST_CHECKED) << "orientation 6 is Rotated +90";
    EXPECT_EQ(values.orientation, 5);
    EXPECT_TRUE(values.applyArtist);
    EXPECT_EQ(std::string(values.artist), "Ann");
    EXPECT_FALSE(values.applyCopyright);
    EXPECT_TRUE(modifiedHidden);
    // After "apply to all", the first date and its choice stand in all three places, in place of
    // the short second date too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(values.dates[i]), "2024:05:06 07:08:09") << i;
        EXPECT_EQ(values.dateChoices[i], 1) << i;
    }
    // Cancel gives nothing back.
    ExifEditorValues untouched = values;
    untouched.orientation = 3;
    EXPECT_EQ(ShowExifEditorSheet(nullptr, &untouched, nullptr), IDCANCEL); // nobody answers
    EXPECT_EQ(untouched.orientation, 3);
}

TEST(ExifEditor, TheWarningOffersABackupAndCanStayAway)
{
    automation::ClearDialogResponders();
    std::string folder;
    automation::PushDialogResponder([&](HWND dialog) {
        folder = automation::WindowText(automation::FindWindowByControlId(dialog, 2703));
        // The box starts ticked because backup goes in as TRUE. The click below unticks it, and
        // FALSE must come back.
        EXPECT_EQ(
            automation::CheckState(automation::FindWindowByControlId(dialog, 2947)), BST_CHECKED);
        automation::Click(automation::FindWindowByControlId(dialog, 2947));
        // This box starts from hide, which is FALSE; one click turns it into TRUE.
        automation::Click(automation::FindWindowByControlId(dialog, 2948));
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
        glimmora::test::DispatchQueued();
    });
    BOOL backup = TRUE;
    BOOL hide = FALSE;
    ASSERT_EQ(ShowExifWarningDialog(nullptr, &backup, &hide), IDOK);
    EXPECT_FALSE(backup);
    EXPECT_TRUE(hide);
    EXPECT_FALSE(folder.empty());
    // Nobody answers: cancelled, nothing changed.
    backup = TRUE;
    hide = FALSE;
    EXPECT_EQ(ShowExifWarningDialog(nullptr, &backup, &hide), IDCANCEL);
    EXPECT_TRUE(backup);
    EXPECT_FALSE(hide);
}

// The Q factor (2 the best, at the slider's left) stands beside the JPEG quality it writes,
// and the written file has that quality (as ImageMagick estimates it from the tables).
TEST(SaveImageDialog, TheQualityShownIsTheQualityWritten)
{
    // The written quality is read back by an outside program, so without it there is nothing to
    // compare and the test is skipped.
    if (!glimmora::test::HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("q").c_str(), 0755);
    auto picture = glimmora::test::MakePicture(
        64, 48, [](LONG x, LONG y) { return RGB(x * 4, y * 5, (x * y) & 0xFF); });
    struct Row {
        const char* factor;
        const char* shown;
        const char* written;
    };
    // The factor runs against the quality: 10 gives 97, 128 gives 51, and 255, the coarse end,
    // gives 1. The label and the file must agree for each.
    const Row rows[] = { { "10", "quality 97", "97" }, { "128", "quality 51", "51" },
        { "255", "quality 1", "1" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        std::string label, shown;
        LRESULT slider = -1;
        automation::PushDialogResponder([&](HWND chooser) {
            HWND types = GetDlgItem(chooser, cmb1);
            const auto names = automation::ListItems(types);
            // Searched by part of the text, since a row holds more than the format's short name.
            const auto jpeg = std::find_if(names.begin(), names.end(),
                [](const std::string& r) { return r.find("JPEG") != std::string::npos; });
            ASSERT_NE(jpeg, names.end());
            automation::Select(types, static_cast<int>(jpeg - names.begin()));
            glimmora::test::DispatchQueued();
            HWND box = automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_EDIT);
            automation::SetText(box, row.factor);
            // Setting the text does not take the focus away from the box, so the message for
            // leaving it is sent by hand to the box's parent. The slider is expected to follow
            // after that.
            SendMessage(GetParent(box), WM_COMMAND, MAKEWPARAM(IDC_SAVE_QUALITY_EDIT, EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(box));
            HWND bar = automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY);
            slider = SendMessage(bar, TBM_GETPOS, 0, 0);
            // The label left of the slider names what the number is.
            label = automation::WindowText(GetWindow(bar, GW_HWNDPREV));
            shown = automation::WindowText(
                automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_SHOWN));
            automation::Click(GetDlgItem(chooser, IDOK));
            glimmora::test::DispatchQueued();
        });
        char path[MAX_PATH] = {};
        // Each factor has its own file name, so no row meets a file that an earlier one wrote. The
        // name starts as .png and changes when JPEG is chosen.
        std::strncpy(
            path, HomePath(std::string("q/") + row.factor + ".png").c_str(), sizeof path - 1);
        // The call shows the dialog and also writes the picture. The path then holds the name
        // really used, which is what identify is given below.
        ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_PNG, FALSE), 1);
        EXPECT_EQ(label, "Q factor:");
        EXPECT_EQ(slider, std::atoi(row.factor));
        EXPECT_EQ(shown, row.shown);
        std::string written;
        // %Q prints the quality ImageMagick works out from the file, independent of the label in
        // the dialog.
        ASSERT_EQ(glimmora::test::RunTool({ "identify", "-format", "%Q", path }, &written), 0);
        EXPECT_EQ(written, row.written);
    }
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
        glimmora::test::DispatchQueued();
        // Read right after the type was chosen, before anything is typed: picture.png has become
        // picture.jpg.
        renamed = automation::WindowText(GetDlgItem(chooser, edt1));
        HWND box = automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_EDIT);
        // Above the upper end of 255. The value is brought back into range when the box is left,
        // not while it is being typed.
        automation::SetText(box, "300");
        SendMessage(GetParent(box), WM_COMMAND, MAKEWPARAM(IDC_SAVE_QUALITY_EDIT, EN_KILLFOCUS),
            reinterpret_cast<LPARAM>(box));
        // SendMessage returns after the message has been handled, so the corrected text can be
        // read without dispatching first.
        quality = automation::WindowText(box);
        automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    char path[MAX_PATH] = {};
    std::strncpy(path, HomePath("out/picture.png").c_str(), sizeof path - 1);
    ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_PNG, FALSE), 1);
    EXPECT_EQ(renamed, "picture.jpg");
    EXPECT_EQ(quality, "255");
    EXPECT_EQ(std::string(path), HomePath("out/picture.jpg"));
    KitFileInfo info {};
    // Asks the file itself, which shows that it was written under the new name and can be read.
    ASSERT_EQ(KitFileInformation(path, &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 64);
    EXPECT_EQ(std::string(ReadSettingString("FileDialog", "SavePath", "")), HomePath("out"));
    // With no picture to save, the answer is -2.
    EXPECT_EQ(ShowSaveImageDialog(nullptr, path, nullptr, 0, FALSE), -2);
}

// WebP and JPEG XL are offered as file types: lossy WebP and JPEG XL with the quality setting,
// lossless WebP without it; the file written is of the type and sub-format chosen, and a
// coarser factor writes a smaller lossy file.
TEST(SaveImageDialog, WebpAndJpegXlAreOfferedWithTheirQuality)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("modern").c_str(), 0755);
    auto picture = glimmora::test::MakePicture(
        64, 48, [](LONG x, LONG y) { return RGB(x * 4, y * 5, (x * y) & 0xFF); });
    struct Row {
        const char* type; // in the file type list
        const char* subformat; // in the sub-format list, or null for the only one
        const char* factor;
        bool quality; // the quality controls are offered
        int format; // what the file written is
        const char* name;
    };
    // The lossy types come in pairs with factors 10 and 200, so that their file sizes can be
    // compared. The lossless row has no pair, as its quality is not offered.
    const Row rows[] = {
        { "WebP", "Lossy", "10", true, KIT_FMT_WEBP, "fine.webp" },
        { "WebP", "Lossy", "200", true, KIT_FMT_WEBP, "coarse.webp" },
        { "WebP", "Lossless", "10", false, KIT_FMT_WEBP_LOSSLESS, "exact.webp" },
        { "JPEG XL", nullptr, "10", true, KIT_FMT_JXL, "fine.jxl" },
        { "JPEG XL", nullptr, "200", true, KIT_FMT_JXL, "coarse.jxl" },
    };
    // Filled across the rows and compared once all five files are written.
    std::map<std::string, long> sizes;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool offered = false;
        std::string shown;
        automation::PushDialogResponder([&](HWND chooser) {
            HWND types = GetDlgItem(chooser, cmb1);
            const auto names = automation::ListItems(types);
            const auto it = std::find_if(names.begin(), names.end(),
                [&](const std::string& r) { return r.find(row.type) != std::string::npos; });
            ASSERT_NE(it, names.end());
            automation::Select(types, static_cast<int>(it - names.begin()));
            glimmora::test::DispatchQueued();
            if (row.subformat) {
                HWND sub = automation::FindWindowByControlId(chooser, IDC_SAVE_SUBFORMAT);
                const auto subs = automation::ListItems(sub);
                // Sub-formats are matched by their whole text, unlike the types: "Lossy" and
                // "Lossless" are complete entries.
                const auto at = std::find(subs.begin(), subs.end(), row.subformat);
                ASSERT_NE(at, subs.end());
                automation::Select(sub, static_cast<int>(at - subs.begin()));
                glimmora::test::DispatchQueued();
            }
            HWND box = automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_EDIT);
            // Read after the sub-format was chosen, because that choice decides whether the
            // quality box is enabled.
            offered = IsWindowEnabled(box);
            // For the lossless row nothing is typed and shown stays empty; its text is not checked
            // below either.
            if (offered) {
                automation::SetText(box, row.factor);
                SendMessage(GetParent(box), WM_COMMAND,
                    MAKEWPARAM(IDC_SAVE_QUALITY_EDIT, EN_KILLFOCUS), reinterpret_cast<LPARAM>(box));
                shown = automation::WindowText(
                    automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_SHOWN));
            }
            // Set after the type, since choosing a type rewrites the name in this field and would
            // undo an earlier entry.
            SetWindowText(GetDlgItem(chooser, edt1), row.name);
            // GLIMMORA_KEEP_SAVE_DIALOG_PNG=<folder>: the dialog as shown, one file a row.
            if (const char* keep = getenv("GLIMMORA_KEEP_SAVE_DIALOG_PNG"))
                automation::SaveWindowPng(chooser, std::string(keep) + "/" + row.name + ".png");
            automation::Click(GetDlgItem(chooser, IDOK));
            glimmora::test::DispatchQueued();
        });
        char path[MAX_PATH] = {};
        std::strncpy(path, HomePath("modern/picture.png").c_str(), sizeof path - 1);
        ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_PNG, FALSE), 1);
        EXPECT_EQ(offered, row.quality);
        // Finding the text at position 0 makes this a test of how the label begins. The number
        // itself is left open here.
        if (row.quality)
            EXPECT_EQ(shown.rfind("quality ", 0), 0u) << shown;
        EXPECT_EQ(std::string(path), HomePath(std::string("modern/") + row.name));
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformation(path, &info, nullptr), KIT_SUCCESS);
        // The format comes from the written file, so a lossless choice saved as lossy WebP would
        // fail even though the extension is the same.
        EXPECT_EQ(info.Format, row.format);
        EXPECT_EQ(info.Width, 64);
        struct stat st { };
        ASSERT_EQ(stat(path, &st), 0);
        sizes[row.name] = long(st.st_size);
    }
    // Picture and type are the same within a pair, so the factor alone makes the difference: 200
    // must give fewer bytes than 10.
    EXPECT_LT(sizes["coarse.webp"], sizes["fine.webp"]);
    EXPECT_LT(sizes["coarse.jxl"], sizes["fine.jxl"]);
}

// Save As offers AVIF and HEIF (libheif writes both here) with the quality controls JPEG has:
// choosing the type names the file, the factor shows the quality it writes, and the file
// written is one.
TEST(SaveImageDialog, AvifAndHeifAreOfferedWithTheirQuality)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("out").c_str(), 0755);
    auto picture = glimmora::test::MakePicture(
        64, 48, [](LONG x, LONG y) { return RGB(x * 4, y * 5, (x * y) & 0xFF); });
    struct Row {
        const char* type;
        const char* extension;
        int format;
    };
    // The type is found by its long name, the extension must appear in the renamed file, and the
    // format must be reported by the file itself.
    const Row rows[] = { { "AV1 Image File Format", "avif", KIT_FMT_AVIF },
        { "High Efficiency Image File Format", "heic", KIT_FMT_HEIF } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        std::string renamed, shown;
        BOOL qualityEnabled = FALSE;
        automation::PushDialogResponder([&](HWND chooser) {
            HWND types = GetDlgItem(chooser, cmb1);
            const auto names = automation::ListItems(types);
            const auto wanted = std::find_if(names.begin(), names.end(),
                [&](const std::string& r) { return r.find(row.type) != std::string::npos; });
            ASSERT_NE(wanted, names.end());
            automation::Select(types, static_cast<int>(wanted - names.begin()));
            glimmora::test::DispatchQueued();
            // The dialog opened with picture.png, so a name ending in avif or heic can only come
            // from choosing the type.
            renamed = automation::WindowText(GetDlgItem(chooser, edt1));
            HWND box = automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_EDIT);
            qualityEnabled = IsWindowEnabled(box);
            automation::SetText(box, "128");
            SendMessage(GetParent(box), WM_COMMAND, MAKEWPARAM(IDC_SAVE_QUALITY_EDIT, EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(box));
            shown = automation::WindowText(
                automation::FindWindowByControlId(chooser, IDC_SAVE_QUALITY_SHOWN));
            automation::Click(GetDlgItem(chooser, IDOK));
            glimmora::test::DispatchQueued();
        });
        char path[MAX_PATH] = {};
        std::strncpy(path, HomePath("out/picture.png").c_str(), sizeof path - 1);
        ASSERT_EQ(ShowSaveImageDialog(nullptr, path, picture.get(), KIT_FMT_PNG, FALSE), 1);
        EXPECT_EQ(renamed, std::string("picture.") + row.extension);
        EXPECT_TRUE(qualityEnabled);
        // Factor 128 stands for the same quality as it does for JPEG.
        EXPECT_EQ(shown, "quality 51");
        EXPECT_EQ(std::string(path), HomePath(std::string("out/picture.") + row.extension));
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformation(path, &info, nullptr), KIT_SUCCESS);
        EXPECT_EQ(info.Format, row.format);
        EXPECT_EQ(info.Width, 64);
    }
}

// Save As of a camera's JPEG under a new name keeps what the camera recorded: the Exif block
// (with the orientation now "normal", as the picture is written upright) and the colour
// profile.
TEST(SaveImageDialog, SaveAsOfAJpegKeepsItsExifAndProfile)
{
    REQUIRE_EXIFTOOL();
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("camera").c_str(), 0755);
    const std::string source = HomePath("camera/photo.jpg");
    auto picture = glimmora::test::MakeBitmap(64, 48, RGB(200, 100, 50));
    glimmora::test::SaveBitmap(source, picture.get(), KIT_FMT_JFIF);
    // The # makes exiftool take the orientation as a number. Orientation 6 asks for a quarter
    // turn, so the 64 x 48 picture loads 48 wide and a second turn after saving would show.
    ASSERT_TRUE(glimmora::test::RunExifToolWrite(source,
        { "-Make=TestCam", "-Model=Model X", "-ExposureTime=0.01", "-FNumber=2.8",
            "-Orientation#=6" }));
    // A colour profile segment right after the start of the image (its payload is opaque to
    // the save, which copies it whole).
    std::string bytes = glimmora::test::ReadFileBytes(source);
    // The length of 14 is given because the text contains a null byte, at which a plain string
    // would end: 11 letters, the null, then the chunk number and chunk count.
    const std::string payload = std::string("ICC_PROFILE\0\1\1", 14) + "profile-bytes-0123456789";
    // A JPEG segment's length is stored high byte first and counts its own two bytes. The payload
    // has 14 + 24 = 38 bytes, so the length is 40, written as 00 28 in hexadecimal.
    const std::string icc = std::string("\xFF\xE2") + char((payload.size() + 2) >> 8)
        + char((payload.size() + 2) & 0xFF) + payload;
    // The first two bytes are the start marker of the JPEG, which has to stay in front.
    bytes.insert(2, icc);
    glimmora::test::WriteFileBytes(source, bytes);

    CImageFileInfo info;
    // Loading applies the orientation to the pixels. What is saved is therefore already upright,
    // and keeping the value 6 in the copy would turn it again.
    KitBitmapPtr upright
        = LoadImageFileEx(source.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(upright, nullptr);
    ASSERT_EQ(upright->Width, 48); // turned by the orientation
    automation::PushDialogResponder([&](HWND chooser) {
        // Another name leaves the source in place, so that the copy can be compared with it below.
        automation::SetText(GetDlgItem(chooser, edt1), "copy.jpg");
        automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    char path[MAX_PATH] = {};
    // The buffer goes in as the source's own path and comes back as the path of the copy.
    std::strncpy(path, source.c_str(), sizeof path - 1);
    ASSERT_EQ(ShowSaveImageDialog(nullptr, path, upright.Get(), KIT_FMT_JFIF, FALSE), 1);
    ASSERT_EQ(std::string(path), HomePath("camera/copy.jpg"));

    // Keyed by tag name for simple lookups; if a name occurs twice, the later value stays.
    std::map<std::string, std::string> tags;
    for (const auto& tag : glimmora::test::RunExifTool(path, true))
        tags[tag.name] = tag.value;
    EXPECT_EQ(tags["Make"], "TestCam");
    EXPECT_EQ(tags["Model"], "Model X");
    EXPECT_EQ(tags["ExposureTime"], "0.01");
    EXPECT_EQ(tags["FNumber"], "2.8");
    // Changed on purpose from 6 to 1, while the other tags must come through as they were.
    EXPECT_EQ(tags["Orientation"], "1");
    // The whole payload is searched for as one run of bytes, so a profile cut short or altered
    // would fail.
    EXPECT_NE(glimmora::test::ReadFileBytes(path).find(payload), std::string::npos);
    // Nothing the source did not have already (the made-up profile, the sizes exiftool wants).
    EXPECT_EQ(glimmora::test::ExifToolProblems(path), glimmora::test::ExifToolProblems(source));
    // Shown as saved: upright, not turned a second time.
    KitBitmapPtr again
        = LoadImageFileEx(path, &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width, 48);
}

} // namespace

namespace {

TEST(SaveImageDialog, AGridItemIsSavedFromItsFileAndAnUnreadableOneAsksNothing)
{
    automation::ClearDialogResponders();
    RebuildFileTypeTable();
    InstallImageFileServices();
    mkdir(HomePath("grid").c_str(), 0755);
    const std::string source = HomePath("grid/photo.jpg");
    auto picture = glimmora::test::MakeBitmap(64, 48, RGB(20, 160, 90));
    glimmora::test::SaveBitmap(source, picture.get(), KIT_FMT_JFIF);

    // A new object already carries one reference. Adopt takes that one over without adding
    // another, so the item is freed when held goes out of scope.
    auto held = ComPtr<CImageItem>::Adopt(new CImageItem);
    CImageItem& item = *held;
    // The item is given nothing but a path, so the picture has to be loaded from that file.
    item.m_path = source.c_str();
    automation::PushDialogResponder([&](HWND chooser) {
        // A bare name without a folder: the copy is expected next to the source.
        automation::SetText(GetDlgItem(chooser, edt1), "saved.jpg");
        automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    ASSERT_EQ(SaveItemPictureAs(nullptr, &item, 0), 1);
    CImageFileInfo info;
    // Loading the copy again checks its content as well as its existence; both sides must match
    // the 64 x 48 source.
    KitBitmapPtr copy = LoadImageFileEx(
        HomePath("grid/saved.jpg").c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width, 64);
    EXPECT_EQ(copy->Height, 48);

    // A file that holds no picture: nothing to save, no dialog shown.
    glimmora::test::WriteFileBytes(HomePath("grid/broken.jpg"), std::string(300, '\x5a'));
    item.m_path = HomePath("grid/broken.jpg").c_str();
    // The result is -2, the same as for saving without a picture, because loading fails before
    // there is anything to ask about. No responder has been queued for this call.
    EXPECT_EQ(SaveItemPictureAs(nullptr, &item, 0), -2);
    // The queue is empty, so the first save did use its responder.
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    // An item without a path has no file to load and gets the same answer as an unreadable one.
    item.m_path.Empty();
    EXPECT_EQ(SaveItemPictureAs(nullptr, &item, 0), -2);
}

} // namespace
