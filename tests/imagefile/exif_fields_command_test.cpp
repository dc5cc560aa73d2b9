// tests/imagefile/exif_fields_command_test.cpp
//
// "Edit Exif Fields...": the tags the page values give, the whole command driven through its
// warning and sheet as a person drives them with the result read back by exiftool, Cancel at
// each step, the session's choice to hide the warning, backup copies, and a read-only file.
#include "imagefile/exif_fields_command.h"

#include "album/item_records.h"
#include "core/data_folders.h"
#include "imagefile/image_file_services.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/help_texts.h"
#include "resources/corvan/image_file_dialogs.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/control_help_popups.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;
using namespace glimmora::test;

std::vector<WORD> Tags(const ExifTagList& list)
{
    std::vector<WORD> out;
    for (const ExifTagValue& v : list)
        out.push_back(v.tag);
    return out;
}

std::string ToolValue(const std::string& path, const std::string& name)
{
    for (const ToolTag& t : RunExifTool(path, false))
        if (t.name == name)
            return t.value;
    return "";
}

TEST(ExifEditLists, PageValuesBecomeTagsInTheirOrderAndIfd)
{
    ExifEditorValues texts;
    texts.applyArtist = texts.applyComments = texts.applyCopyright = texts.applyOrientation = TRUE;
    texts.orientation = 6;
    ExifEditLists lists = BuildExifEditLists(texts);
    EXPECT_EQ(Tags(lists.ifd0Set), (std::vector<WORD> { 315, 33432, 274 }));
    EXPECT_EQ(Tags(lists.exifSet), (std::vector<WORD> { 37510 }));
    EXPECT_EQ(lists.ifd0Set[2].value, 6u);

    // Each date is its own tag: taken DateTimeOriginal and digitized DateTimeDigitized in the
    // Exif IFD, modified DateTime in IFD0.
    ExifEditorValues deleteTaken; // everything else untouched
    deleteTaken.dateChoices[0] = 2;
    lists = BuildExifEditLists(deleteTaken);
    EXPECT_EQ(lists.exifRemove, (std::vector<WORD> { 36867 }));
    EXPECT_TRUE(lists.ifd0Set.empty() && lists.exifSet.empty() && lists.ifd0Remove.empty());
    ExifEditorValues deleteModified;
    deleteModified.dateChoices[1] = 2;
    EXPECT_EQ(BuildExifEditLists(deleteModified).ifd0Remove, (std::vector<WORD> { 306 }));

    ExifEditorValues all; // the taken date stands for the others whatever they say
    all.dates[0] = "2024:05:06 07:08:09";
    all.dateChoices[0] = 1;
    all.dateChoices[1] = 2;
    all.dateChoices[2] = 0;
    all.applyToAll = TRUE;
    lists = BuildExifEditLists(all);
    EXPECT_EQ(Tags(lists.ifd0Set), (std::vector<WORD> { 306 }));
    EXPECT_EQ(Tags(lists.exifSet), (std::vector<WORD> { 36867, 36868 }));
    for (const ExifTagValue& v : lists.exifSet)
        EXPECT_EQ(v.text, "2024:05:06 07:08:09");
    EXPECT_TRUE(lists.exifRemove.empty());
    EXPECT_TRUE(BuildExifEditLists(ExifEditorValues {}).IsEmpty());
}

class EditExifFieldsCommand : public ::testing::Test {
protected:
    void SetUp() override { ResetExifWarningChoices(); }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        m_items.clear();
    }

    std::string MakePhoto(const std::string& name)
    {
        const std::string path = HomePath(name);
        SaveBitmap(path, MakeBitmap(32, 24, RGB(90, 120, 150)).get(), KIT_FMT_JFIF);
        return path;
    }
    CPtrArray Items(const std::vector<std::string>& paths)
    {
        CPtrArray items;
        for (const std::string& path : paths) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = path.c_str();
            items.Add(item.Get()); // the fixture's reference
            m_items.push_back(std::move(item));
        }
        return items;
    }
    // The warning: the backup box set to backup, the hide box ticked when asked, then button.
    static void AnswerWarning(bool backup, bool hide, int button = IDOK)
    {
        automation::PushDialogResponder([=](HWND dialog) {
            HWND box = automation::FindWindowByControlId(dialog, IDC_EXIF_BACKUP);
            if ((automation::CheckState(box) == BST_CHECKED) != backup)
                automation::Click(box);
            if (hide)
                automation::Click(automation::FindWindowByControlId(dialog, IDC_EXIF_HIDE_WARNING));
            automation::Click(automation::FindWindowByControlId(dialog, button));
        });
    }
    // The sheet: the artist set to artist (and read as it opened), then button.
    static void AnswerSheet(const std::string& artist, std::string* shown, int button = IDOK)
    {
        automation::PushDialogResponder([=](HWND sheet) {
            HWND edit = automation::FindWindowByControlId(sheet, IDC_EXIF_ARTIST);
            if (shown)
                *shown = automation::WindowText(edit);
            automation::Click(automation::FindWindowByControlId(sheet, IDC_EXIF_ARTIST_APPLY));
            automation::SetText(edit, artist);
            automation::Click(automation::FindWindowByControlId(sheet, button));
        });
    }

    std::vector<ComPtr<CImageItem>> m_items;
};

TEST_F(EditExifFieldsCommand, OneFileStartsFromItsTagsAndGetsTheChosenOnes)
{
    REQUIRE_EXIFTOOL();
    const std::string path = MakePhoto("one.jpg");
    ASSERT_TRUE(RunExifToolWrite(path, { "-Artist=Old Hand", "-Copyright=Keep me" }));
    CPtrArray items = Items({ path });
    AnswerWarning(false, false);
    std::string shown;
    AnswerSheet("Ann", &shown);
    EditExifFields(nullptr, nullptr, &items);
    EXPECT_EQ(shown, "Old Hand") << "one item: the page starts from the file";
    EXPECT_EQ(ToolValue(path, "Artist"), "Ann");
    EXPECT_EQ(ToolValue(path, "Copyright"), "Keep me") << "not ticked, not written";
    EXPECT_TRUE(ExifToolProblems(path).empty());
    EXPECT_TRUE(FilesIn(std::string(GetBackupFolder())).empty()) << "no backup asked";
}

TEST_F(EditExifFieldsCommand, CancelAnywhereWritesNothingAndTheWarningCanBeHidden)
{
    const std::string path = MakePhoto("keep.jpg");
    const std::string bytes = ReadFileBytes(path);
    CPtrArray items = Items({ path });
    AnswerWarning(false, false, IDCANCEL);
    EditExifFields(nullptr, nullptr, &items);
    AnswerWarning(false, true);
    AnswerSheet("Nobody", nullptr, IDCANCEL);
    EditExifFields(nullptr, nullptr, &items);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // Hidden for the session: the sheet comes at once.
    const size_t before = automation::ShownDialogs().size();
    AnswerSheet("Nobody", nullptr, IDCANCEL);
    EditExifFields(nullptr, nullptr, &items);
    ASSERT_EQ(automation::ShownDialogs().size(), before + 1);
    EXPECT_EQ(automation::ShownDialogs().back().title, "Exif Editor");
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(EditExifFieldsCommand, BackupCopiesAndAReadOnlyFileIsReportedWhileTheOthersAreWritten)
{
    REQUIRE_EXIFTOOL();
    const std::string locked = MakePhoto("locked.jpg");
    const std::string open = MakePhoto("open.jpg");
    // The writer changes an Exif segment the file has: both get one first.
    for (const std::string& path : { locked, open })
        ASSERT_TRUE(RunExifToolWrite(path, { "-Artist=Before" }));
    const std::string lockedBytes = ReadFileBytes(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    // A copy of the same name is in the backup folder already: the new one is numbered.
    const std::string backup = std::string(GetBackupFolder());
    WriteFileBytes(backup + "/open.jpg", "older copy");
    CPtrArray items = Items({ locked, open });
    AnswerWarning(true, false);
    std::string shown = "?";
    AnswerSheet("Both", &shown);
    automation::ClearShownMessageBoxes();
    EditExifFields(nullptr, nullptr, &items);
    EXPECT_EQ(shown, "") << "several items: the pages start empty";

    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot update file \"" + locked + "\"\nFile is read only.");
    EXPECT_EQ(ReadFileBytes(locked), lockedBytes);
    EXPECT_EQ(ToolValue(open, "Artist"), "Both");

    const std::set<std::string> copies = FilesIn(backup);
    EXPECT_EQ(copies.count("locked.jpg"), 1u);
    EXPECT_EQ(copies.count("open.jpg"), 1u);
    EXPECT_EQ(copies.size(), 3u) << "the open file's copy took a numbered name";
    EXPECT_EQ(ReadFileBytes(backup + "/open.jpg"), "older copy");
}

// A photo with the date it was taken and no other date: the Dates page shows that date as the
// date taken, shows no date where the file has none, and starts every date on "Leave", so OK
// writes nothing. Applying a new date taken writes that one tag.
TEST_F(EditExifFieldsCommand, TheDatesPageShowsEachDateFromItsTagAndWritesOnlyWhatIsChanged)
{
    REQUIRE_EXIFTOOL();
    const std::string path = MakePhoto("dated.jpg");
    ASSERT_TRUE(RunExifToolWrite(path, { "-DateTimeOriginal=2019:07:14 10:20:30" }));
    ASSERT_EQ(ToolValue(path, "ModifyDate"), "");
    const std::string bytes = ReadFileBytes(path);
    CPtrArray items = Items({ path });

    struct Row {
        WORD leave, date, time;
    };
    const Row kRows[] = {
        { IDC_EXIF_TAKEN_LEAVE, IDC_EXIF_TAKEN_DATE, IDC_EXIF_TAKEN_TIME },
        { IDC_EXIF_MODIFIED_LEAVE, IDC_EXIF_MODIFIED_DATE, IDC_EXIF_MODIFIED_TIME },
        { IDC_EXIF_DIGITIZED_LEAVE, IDC_EXIF_DIGITIZED_DATE, IDC_EXIF_DIGITIZED_TIME },
    };
    SYSTEMTIME taken {}, takenTime {};
    bool pickersShown[3] = {};
    int leaveChecked[3] = {};
    AnswerWarning(false, true);
    automation::PushDialogResponder([&](HWND sheet) {
        auto control = [&](WORD id) { return automation::FindWindowByControlId(sheet, id); };
        SendMessage(
            control(IDC_EXIF_TAKEN_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&taken));
        SendMessage(control(IDC_EXIF_TAKEN_TIME), DTM_GETSYSTEMTIME, 0,
            reinterpret_cast<LPARAM>(&takenTime));
        for (int i = 0; i < 3; ++i) {
            // Shown on its page (the sheet opens on another page).
            auto shown = [&](WORD id) {
                return (GetWindowLong(control(id), GWL_STYLE) & WS_VISIBLE) != 0;
            };
            pickersShown[i] = shown(kRows[i].date) && shown(kRows[i].time);
            leaveChecked[i] = automation::CheckState(control(kRows[i].leave));
        }
        automation::Click(control(IDOK));
    });
    EditExifFields(nullptr, nullptr, &items);
    EXPECT_EQ(taken.wYear * 10000 + taken.wMonth * 100 + taken.wDay, 20190714);
    EXPECT_EQ(takenTime.wHour * 10000 + takenTime.wMinute * 100 + takenTime.wSecond, 102030);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pickersShown[i], i == 0) << "date " << i << ": only the file's date is shown";
        EXPECT_EQ(leaveChecked[i], BST_CHECKED) << "date " << i << " starts on Leave";
    }
    EXPECT_EQ(ReadFileBytes(path), bytes) << "OK with nothing changed writes nothing";

    // The date taken applied, and set anew: that tag alone changes.
    automation::PushDialogResponder([&](HWND sheet) {
        auto control = [&](WORD id) { return automation::FindWindowByControlId(sheet, id); };
        automation::Click(control(IDC_EXIF_TAKEN_LEAVE + 1));
        SYSTEMTIME day {};
        day.wYear = 2020;
        day.wMonth = 1;
        day.wDay = 2;
        SendMessage(control(IDC_EXIF_TAKEN_DATE), DTM_SETSYSTEMTIME, GDT_VALID,
            reinterpret_cast<LPARAM>(&day));
        automation::Click(control(IDOK));
    });
    EditExifFields(nullptr, nullptr, &items);
    EXPECT_EQ(ToolValue(path, "DateTimeOriginal"), "2020:01:02 10:20:30");
    EXPECT_EQ(ToolValue(path, "ModifyDate"), "");
    EXPECT_EQ(ToolValue(path, "CreateDate"), "");
}

} // namespace

// Shift+F1 on the controls of the three pages of the Exif editor tells what each does.
TEST_F(EditExifFieldsCommand, ShiftF1OnThePagesControlsShowsTheirTexts)
{
    const std::string path = MakePhoto("asked.jpg");
    CPtrArray items = Items({ path });
    AnswerWarning(false, false);
    const struct {
        UINT page;
        std::vector<int> controls;
    } pages[] = {
        { IDD_EXIF_ORIENTATION, { IDC_EXIF_ORIENTATION_APPLY, kExifOrientationIds[1] } },
        { IDD_EXIF_MISC, { IDC_EXIF_ARTIST_APPLY, IDC_EXIF_ARTIST, IDC_EXIF_COMMENTS } },
        { IDD_EXIF_DATES, { IDC_EXIF_TAKEN_LEAVE, IDC_EXIF_APPLY_TO_ALL } },
    };
    std::vector<std::map<int, std::string>> shown;
    automation::PushDialogResponder([&](HWND sheet) {
        for (size_t i = 0; i < std::size(pages); ++i) {
            ::SendMessage(sheet, PSM_SETCURSEL, i, 0);
            const HWND page
                = ::GetParent(automation::FindWindowByControlId(sheet, pages[i].controls[0]));
            shown.push_back(AskControlHelp(page, pages[i].controls));
        }
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    EditExifFields(nullptr, nullptr, &items);
    ASSERT_EQ(shown.size(), std::size(pages));
    for (size_t i = 0; i < std::size(pages); ++i)
        for (int id : pages[i].controls) {
            SCOPED_TRACE(id);
            const char* expected = FindControlHelpText(FindImageFileDialog(pages[i].page), id);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(shown[i][id], expected);
        }
}
