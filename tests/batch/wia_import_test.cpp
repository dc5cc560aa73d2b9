// tests/batch/wia_import_test.cpp
//
// The camera import from gphoto2's "Directory Browse" camera on a folder the test fills: the
// selection dialog and the transfer dialog driven as a person drives them, the files and
// (picture, sound) pairs that come out, each existing-file rule with its log line, the newest
// imported time kept for "&New Files", and deleting from the camera after the transfer.
#include "batch/acquire_wizard.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_store.h"
#include "batch/wia_import.h"
#include "batch_test_util.h"
#include "core/file_functions.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "imagefile/acquisition/wia_select_dialog.h"
#include "imagefile/acquisition/wia_transfer.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/acquisition_dialogs.h"
#include "resources/corvan/batch_dialogs.h"
#include "tests/support/camera_folder.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::FilesIn;
using glimmora::test::HomePath;

HWND Control(HWND dialog, int id)
{
    return automation::FindWindowByControlId(dialog, id);
}

// Whether the chooser's thread has read the thumbnail of each of its pictures.
bool ThumbnailsRead(HWND dialog)
{
    // Looks only among windows that already belong to a CWnd object, so the result is the chooser
    // itself or null. Null reads as not ready yet, and PumpUntil goes on waiting.
    const auto* chooser = dynamic_cast<CWiaSelectDlg*>(CWnd::FromHandlePermanent(dialog));
    if (!chooser)
        return false;
    for (WiaItemRecord* record : chooser->GetPictures()) {
        // The chooser's thread stores the thumbnails while this one looks, so each record is read
        // under its own lock, held for that one record only.
        std::lock_guard<std::mutex> lock(record->lock);
        if (!record->thumbnail)
            return false;
    }
    return true;
}

// A click on a control of dialog, and what it sets off.
void Press(HWND dialog, int id)
{
    // The queue is emptied before returning, so that a text read straight after a press, such as
    // the count of selected pictures, already shows its effect.
    EXPECT_TRUE(automation::Click(Control(dialog, id)));
    glimmora::test::DispatchQueued();
}

void Picture(HWND dialog, const std::string& name)
{
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::UpdateWindow(dialog);
    const char* keep = getenv("GLIMMORA_KEEP_ACQUISITION_PNG");
    // The picture is saved in every run, to the temporary home when no folder is named, so drawing
    // the dialog and writing the PNG are tested each time.
    const std::string path = keep ? std::string(keep) + "/" + name : HomePath(name);
    EXPECT_TRUE(automation::SaveWindowPng(dialog, path));
}

void WritePicture(const std::string& path, int w, int h, COLORREF color, time_t when)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, color);
    BYTE* data = nullptr;
    size_t size = 0;
    // The picture is encoded in memory and written by WriteCameraFile, because the file needs the
    // given time: the order of the times decides what counts as new.
    ASSERT_EQ(KitSaveMemory(&data, &size, &bitmap, KIT_FMT_JFIF, 24, 2, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
    // The string takes a copy of the encoded bytes, so the buffer from KitSaveMemory can be freed
    // right after the call.
    glimmora::test::WriteCameraFile(path, std::string(reinterpret_cast<char*>(data), size), when);
    KitFreeMemory(data);
}

struct Import {
    // Starts as a failure, so a run that never set its result cannot pass for a success.
    HRESULT result = E_FAIL;
    std::vector<CStringPair> pairs;
    std::string log;
    DWORD processed = 0, errors = 0;
};

// One import into dest with the existing-file mode; select answers the selection dialog.
Import RunImport(const std::string& dest, DWORD mode, std::function<void(HWND)> select)
{
    CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
    CBatchProcessor processor;
    const std::string log = HomePath("import.log");
    processor.SetLogToFile(TRUE, log.c_str());
    // The reference from Create goes on to the processor, so nothing here releases it;
    // SetParamBag(nullptr) at the end takes the bag out again.
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, dest.c_str());
    // The tests use three modes: 0 keeps the existing file and logs it, 1 overwrites it, and 2
    // saves under a free name, so that img_0012.jpg arrives as img_0012001.jpg.
    bag->PutDword(kBagOverwriteFile, mode);
    processor.SetParamBag(bag);
    // ImportFromWiaDevice is called directly here, so the log is opened and closed by hand around
    // it. It has to be closed before its file is read below.
    processor.OpenLog();
    automation::PushDialogResponder(std::move(select));
    // The transfer dialog is left open as on a screen: the transfer ends it when done.
    automation::SimulatePersonAtScreen(true);
    Import run;
    run.result = ImportFromWiaDevice(nullptr, &processor, &run.pairs);
    // Switched off straight after the import, so that the setting does not reach dialogs of later
    // tests.
    automation::SimulatePersonAtScreen(false);
    processor.CloseLog(run.result);
    processor.GetResults(&run.processed, &run.errors, nullptr, nullptr);
    run.log = glimmora::test::ReadFileBytes(log);
    processor.SetParamBag(nullptr);
    return run;
}

// The camera wizard over its scenario, as File > Acquire > From Camera runs it; its result.
INT_PTR RunCameraWizard(const std::string& dest, std::vector<CStringPair>& pairs)
{
    // The scenario is used by the sheet and deleted by this function, so the inner block makes
    // sure that the sheet is gone first.
    CScenario* scenario = CreateWiaGetScenario(nullptr);
    INT_PTR result = 0;
    {
        CWiaWizardSheet wizard(nullptr, dest.c_str(), &pairs);
        result = wizard.Run(scenario, nullptr);
    }
    delete scenario;
    return result;
}

class WiaImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Responders and boxes left by an earlier test would answer or be counted in this one, so
        // everything is cleared before the camera is set up.
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
        card = glimmora::test::UseCameraFolders("card");
        mkdir((card + "/DCIM").c_str(), 0755);
        // The card holds three files but two pictures: the sound shares the number 0012 with the
        // first picture and travels with it. The second picture is 600 seconds newer and has no
        // sound, which the tests for pairs and for new files build on.
        WritePicture(card + "/DCIM/img_0012.jpg", 320, 240, RGB(200, 30, 30), 1700000000);
        glimmora::test::WriteCameraSound(card + "/DCIM/snd_0012.wav", 1700000000);
        WritePicture(card + "/DCIM/img_0013.jpg", 64, 48, RGB(30, 30, 200), 1700000600);
    }
    void TearDown() override
    {
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);
        // The camera is found through this environment variable, which belongs to the whole
        // process and would otherwise still name this test's folder in the next one.
        unsetenv("GLIMMORA_CAMERA_FOLDERS");
    }
    std::string card;
};

TEST_F(WiaImport, PicturesAndTheirSoundsArriveAsPairsUnderFreeNames)
{
    const std::string dest = HomePath("dest");
    CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
    // Takes the name that the first picture would get, so mode 2 has to find another one for it.
    glimmora::test::WriteFileBytes(dest + "/img_0012.jpg", "an older picture");
    std::string count, title;
    Import run = RunImport(dest, 2, [&](HWND dialog) {
        // The thumbnails are read on a thread of the chooser's own: waited for, for the picture.
        glimmora::test::PumpUntil([&] {
            return !automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT)).empty()
                && ThumbnailsRead(dialog);
        });
        glimmora::test::DispatchQueued();
        count = automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT));
        title = automation::WindowText(dialog);
        Picture(dialog, "wia_select.png");
        automation::Click(Control(dialog, IDOK));
    });
    // The chooser counts pictures only. The sound comes along unseen, which is why the processed
    // count further down is 3 and not 2.
    EXPECT_EQ(count, "2 selected of 2");
    EXPECT_EQ(title.rfind("Get Pictures - ", 0), 0u) << title;
    EXPECT_EQ(run.result, S_OK);
    ASSERT_EQ(run.pairs.size(), 2u);
    // A free name is made by adding a number to the stem: img_0012 becomes img_0012001. The sound
    // keeps its own name, as nothing stood in its way.
    EXPECT_EQ(run.pairs[0].first, CString((dest + "/img_0012001.jpg").c_str()));
    EXPECT_EQ(run.pairs[0].second, CString((dest + "/snd_0012.wav").c_str()));
    EXPECT_EQ(run.pairs[1].first, CString((dest + "/img_0013.jpg").c_str()));
    EXPECT_TRUE(run.pairs[1].second.IsEmpty());
    EXPECT_EQ(glimmora::test::ReadFileBytes(dest + "/img_0012.jpg"), "an older picture");
    // The bytes must be equal: the import copies the camera's file and does not decode and save it
    // again.
    EXPECT_EQ(glimmora::test::ReadFileBytes(dest + "/img_0012001.jpg"),
        glimmora::test::ReadFileBytes(card + "/DCIM/img_0012.jpg"));
    // The older picture, the two new ones and the sound.
    EXPECT_EQ(FilesIn(dest).size(), 4u);
    EXPECT_NE(run.log.find("File name \"" + dest + "/img_0012.jpg\" changed to \"" + dest
                  + "/img_0012001.jpg\""),
        std::string::npos)
        << run.log;
    EXPECT_EQ(run.processed, 3u);
    // The newest picture's time is kept for the next "New Files".
    BYTE* data = nullptr;
    // The time is stored for each camera under its name and its folder, as the 8 bytes of a
    // FILETIME. The buffer that comes back belongs to the caller and is freed with delete[] below.
    ASSERT_EQ(
        ReadSettingBinary("ImportDevice", ("Directory Browse|disk:" + card).c_str(), &data), 8u);
    FILETIME kept {};
    std::memcpy(&kept, data, 8);
    delete[] data;
    // A FILETIME counts steps of 100 ns from 1601. Dividing by 10,000,000 gives seconds,
    // 13344474200 here, and taking off the 11644473600 seconds between 1601 and 1970 leaves
    // 1700000600, the time given to img_0013.jpg in SetUp.
    const ULONGLONG ticks = (ULONGLONG(kept.dwHighDateTime) << 32) | kept.dwLowDateTime;
    EXPECT_EQ(ticks / 10000000ULL - 11644473600ULL, 1700000600ULL);
    EXPECT_EQ(FilesIn(card + "/DCIM").size(), 3u); // nothing deleted
}

// A camera's names arrive as the camera spells them, its sounds too: DSC_0001.JPG is not
// turned into dsc_0001.jpg, and IMG_0020.JPG keeps its SND_0020.WAV.
TEST_F(WiaImport, NamesKeepTheCamerasCase)
{
    WritePicture(card + "/DCIM/DSC_0001.JPG", 40, 30, RGB(30, 200, 30), 1700001000);
    WritePicture(card + "/DCIM/IMG_0020.JPG", 40, 30, RGB(200, 200, 30), 1700001200);
    glimmora::test::WriteCameraSound(card + "/DCIM/SND_0020.WAV", 1700001200);
    const std::string dest = HomePath("upper");
    Import run = RunImport(dest, 2, [&](HWND dialog) {
        // Waits only until the count has appeared, which means the list is filled. The thumbnails
        // do not matter here, as no picture of the dialog is taken.
        glimmora::test::PumpUntil([&] {
            return !automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT)).empty();
        });
        glimmora::test::DispatchQueued();
        automation::Click(Control(dialog, IDOK));
    });
    EXPECT_EQ(run.result, S_OK);
    EXPECT_EQ(FilesIn(dest),
        (std::set<std::string> { "DSC_0001.JPG", "IMG_0020.JPG", "SND_0020.WAV", "img_0012.jpg",
            "img_0013.jpg", "snd_0012.wav" }));
    // Looks the pairs up by path, so the test does not depend on the order in which upper-case and
    // lower-case names are listed.
    std::map<std::string, std::string> sounds;
    for (const CStringPair& pair : run.pairs)
        sounds[std::string(pair.first)] = std::string(pair.second);
    EXPECT_EQ(sounds[dest + "/IMG_0020.JPG"], dest + "/SND_0020.WAV");
    EXPECT_EQ(sounds[dest + "/DSC_0001.JPG"], "");
    EXPECT_EQ(sounds[dest + "/img_0012.jpg"], dest + "/snd_0012.wav");
}

TEST_F(WiaImport, ExistingFilesAreSkippedOrOverwrittenAndTheCameraCanBeEmptied)
{
    const std::string dest = HomePath("dest");
    CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
    glimmora::test::WriteFileBytes(dest + "/img_0013.jpg", "kept");
    // Skip: the existing file stays and the log says why.
    Import skip = RunImport(dest, 0, [](HWND dialog) {
        glimmora::test::DispatchQueued();
        Press(dialog, IDC_WIA_CLEAR_ALL);
        EXPECT_EQ(
            automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT)), "0 selected of 2");
        // Nothing ticked: "&Get" beeps and the dialog stays.
        Press(dialog, IDOK);
        EXPECT_TRUE(IsWindow(dialog));
        Press(dialog, IDC_WIA_CHECK_ALL);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(skip.result, S_OK);
    EXPECT_EQ(glimmora::test::ReadFileBytes(dest + "/img_0013.jpg"), "kept");
    EXPECT_NE(skip.log.find("File \"" + dest + "/img_0013.jpg\" already exists"), std::string::npos)
        << skip.log;
    // A skipped file counts as an error in the totals, although the import as a whole still ends
    // with S_OK.
    EXPECT_EQ(skip.errors, 1u);
    ASSERT_EQ(skip.pairs.size(), 1u); // img_0012 with its sound
    EXPECT_FALSE(skip.pairs[0].second.IsEmpty());

    // After that import "New Files" ticks only what is newer than the newest imported: the
    // skipped picture. Overwrite everything and empty the camera.
    Import overwrite = RunImport(dest, 1, [](HWND dialog) {
        glimmora::test::DispatchQueued();
        // The first run got only img_0012 across, so the kept time is 1700000000. Of the two
        // pictures only img_0013, at 1700000600, is newer: one of two.
        Press(dialog, IDC_WIA_NEW_FILES);
        EXPECT_EQ(
            automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT)), "1 selected of 2");
        // Ticks the older picture again as well, since the selection for new files had left only
        // one and the card is to be emptied completely.
        Press(dialog, IDC_WIA_CHECK_ALL);
        Press(dialog, IDC_WIA_DELETE_AFTER);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(overwrite.result, S_OK);
    EXPECT_EQ(overwrite.pairs.size(), 2u);
    EXPECT_NE(glimmora::test::ReadFileBytes(dest + "/img_0013.jpg"), "kept");
    // The sound is gone as well: it is deleted together with the picture it came with.
    EXPECT_TRUE(FilesIn(card + "/DCIM").empty());
}

TEST_F(WiaImport, ACancelledSelectionImportsNothingAndNoCameraIsSaid)
{
    const std::string dest = HomePath("dest");
    CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
    CBatchProcessor processor;
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, dest.c_str());
    processor.SetParamBag(bag);
    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(Control(dialog, IDCANCEL)); });
    std::vector<CStringPair> pairs;
    // S_FALSE is a success code in COM, so a test with SUCCEEDED would not tell a stopped import
    // from a finished one; the value itself has to be compared.
    EXPECT_EQ(ImportFromWiaDevice(nullptr, &processor, &pairs), S_FALSE) << "stopped by the user";
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(FilesIn(dest).empty());

    // No camera at all: the import says so and ends there, without a chooser of nothing.
    unsetenv("GLIMMORA_CAMERA_FOLDERS");
    // Queued before the call, which shows the box and waits for its answer.
    automation::PushMessageBoxAnswer(IDOK);
    EXPECT_EQ(ImportFromWiaDevice(nullptr, &processor, &pairs), WIA_S_NO_DEVICE_AVAILABLE);
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "No camera of the selected type is connected");
    EXPECT_TRUE(pairs.empty());
    processor.SetParamBag(nullptr);

    CBatchProcessor bare;
    // No camera is connected at this point, yet the result is not the one for a missing camera: a
    // processor without a bag, or none at all, is refused before a device is looked for.
    EXPECT_EQ(ImportFromWiaDevice(nullptr, &bare, &pairs), E_INVALIDARG);
    EXPECT_EQ(ImportFromWiaDevice(nullptr, nullptr, &pairs), E_INVALIDARG);
}

TEST_F(WiaImport, AFailedCopyAsksAndCancelStopsTheImport)
{
    // A destination below a plain file takes no file: the first copy fails.
    glimmora::test::WriteFileBytes(HomePath("plain"), "x");
    // The parent of this path is a file and not a folder, so the destination cannot be created and
    // the copy has nowhere to go.
    const std::string dest = HomePath("plain/dest");
    CBatchProcessor processor;
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, dest.c_str());
    processor.SetParamBag(bag);
    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
    std::vector<std::string> asked;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        // The text is only collected. What matters is that exactly one question was asked, so
        // cancelling at the first picture ends the import without trying the second.
        asked.push_back(box.text);
        return IDCANCEL;
    });
    automation::SimulatePersonAtScreen(true);
    std::vector<CStringPair> pairs;
    const HRESULT result = ImportFromWiaDevice(nullptr, &processor, &pairs);
    automation::SimulatePersonAtScreen(false);
    // The value 1 is S_FALSE, the same result as for a selection dialog that was cancelled.
    EXPECT_EQ(result, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(FilesIn(card + "/DCIM").size(), 3u);
    processor.SetParamBag(nullptr);
}

TEST_F(WiaImport, ChoosingTheSameCameraAgainKeepsTheList)
{
    const std::string second = HomePath("second");
    mkdir(second.c_str(), 0755);
    // Adds an empty second folder as another camera. With two of them the chooser has to ask,
    // which it does not with the one camera of SetUp.
    glimmora::test::UseCameraFolders("card", second);
    CBatchProcessor processor;
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, HomePath("dest").c_str());
    processor.SetParamBag(bag);
    std::string before, after, emptied;
    // Responders answer in the order in which they were queued: this one gets the device chooser,
    // the next one the selection dialog.
    automation::PushDialogResponder([&](HWND dialog) {
        // Two cameras: the chooser comes first; the card.
        automation::Select(Control(dialog, WIA_DEVICE_LIST), 0);
        Press(dialog, IDOK);
    });
    automation::PushDialogResponder([&](HWND dialog) {
        // A freshly read list comes up with all its pictures ticked. Clearing the ticks first
        // therefore makes a difference visible: reading the card anew would show "2 selected of 2"
        // after the same camera is chosen again.
        Press(dialog, IDC_WIA_CLEAR_ALL);
        before = automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT));
        // Queued from inside the selection dialog, because the device button opens the chooser on
        // top of it and returns only when that is closed.
        automation::PushDialogResponder([](HWND chooser) {
            automation::Select(Control(chooser, WIA_DEVICE_LIST), 0);
            Press(chooser, IDOK);
        });
        Press(dialog, IDC_WIA_DEVICE);
        after = automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT));
        automation::PushDialogResponder([](HWND chooser) {
            // The other camera's folder is empty, so the count of 0 of 0 shows that a real change
            // does replace the list.
            automation::Select(Control(chooser, WIA_DEVICE_LIST), 1);
            Press(chooser, IDOK);
        });
        Press(dialog, IDC_WIA_DEVICE);
        emptied = automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT));
        Press(dialog, IDCANCEL);
    });
    std::vector<CStringPair> pairs;
    EXPECT_EQ(ImportFromWiaDevice(nullptr, &processor, &pairs), S_FALSE); // cancelled
    EXPECT_EQ(before, "0 selected of 2");
    EXPECT_EQ(after, "0 selected of 2"); // the same records, still unticked
    EXPECT_EQ(emptied, "0 selected of 0");
    processor.SetParamBag(nullptr);
}

TEST_F(WiaImport, TheSelectionHelpersTickTheirPictures)
{
    CBatchProcessor processor;
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, HomePath("dest").c_str());
    processor.SetParamBag(bag);
    std::string fromSelected, protectedOnes, info;
    automation::PushDialogResponder([&](HWND dialog) {
        glimmora::test::DispatchQueued();
        HWND list = Control(dialog, IDC_WIA_ITEMS);
        LVITEM item {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Selects and focuses the second row, as a click on it would. This is the highlighted row
        // and not the tick, which is a separate state.
        SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
        glimmora::test::DispatchQueued();
        info = automation::WindowText(Control(dialog, IDC_WIA_ITEM_INFO));
        // Ticks from the highlighted row to the end. All pictures were ticked at first, so the
        // count of 1 also shows that the rows above it lost their ticks.
        Press(dialog, IDC_WIA_FROM_SELECTED);
        fromSelected = automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT));
        Press(dialog, IDC_WIA_PROTECTED);
        protectedOnes = automation::WindowText(Control(dialog, IDC_WIA_SELECTED_COUNT));
        Press(dialog, IDCANCEL);
    });
    std::vector<CStringPair> pairs;
    EXPECT_EQ(ImportFromWiaDevice(nullptr, &processor, &pairs), S_FALSE); // cancelled
    EXPECT_EQ(fromSelected, "1 selected of 2");
    EXPECT_EQ(protectedOnes, "0 selected of 2"); // every file on the card may be deleted
    EXPECT_EQ(info.rfind("img_0013.jpg, ", 0), 0u) << info;
    processor.SetParamBag(nullptr);
}

TEST_F(WiaImport, TheTransferDialogShowsTheFileItIsCopying)
{
    ComPtr<IWiaDevMgr> manager;
    ASSERT_EQ(CreateWiaDevMgr(manager.GetAddressOf()), S_OK);
    ComPtr<IWiaItem> root;
    // Only one camera is connected, so the call returns it without a dialog, and no responder is
    // queued for one.
    ASSERT_EQ(manager->SelectDeviceDlg(
                  nullptr, StiDeviceTypeDigitalCamera, 0, nullptr, root.GetAddressOf()),
        S_OK);
    WiaTransferJob job;
    // COM's global interface table lets another thread fetch an interface by its cookie. The
    // transfer job therefore carries cookies and not item pointers, which must not simply be
    // shared between apartments.
    ASSERT_EQ(CreateGlobalInterfaceTable(job.interfaceTable.GetAddressOf()), S_OK);
    WiaItemLists lists;
    EnumWiaItems(lists, job.interfaceTable.Get(), root.Get());
    ASSERT_EQ(lists.pictures.size(), 2u);
    for (WiaItemRecord* record : lists.pictures) {
        WiaTransferEntry entry;
        entry.cookie = record->cookie;
        GetWiaItemFileName(record->item.Get(), &entry.fileName);
        job.entries.push_back(entry);
    }
    std::string name, count;
    // The progress messages are sent by hand, so the texts do not depend on how far a real
    // transfer has got. With one file done, the name shown has to be that of entry 1, the second
    // one, and the count "1 of 2 transferred".
    automation::PushDialogResponder([&](HWND dialog) {
        ::SendMessage(dialog, WM_KDX_WIA_PROGRESS, 1, 0);
        ::SendMessage(dialog, WM_KDX_WIA_FILE_PROGRESS, 0, 40);
        glimmora::test::DispatchQueued();
        name = automation::WindowText(Control(dialog, IDC_WIA_FILE_NAME));
        count = automation::WindowText(Control(dialog, IDC_WIA_COUNT));
        Picture(dialog, "wia_transfer.png");
        Press(dialog, IDCANCEL);
    });
    CWiaTransferDlg dialog(nullptr, &job);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(name, std::string(job.entries[1].fileName));
    EXPECT_EQ(count, "1 of 2 transferred");
    // Releases the items and needs the table they were registered in, so it comes after the dialog
    // that uses the job has ended.
    ReleaseWiaItems(lists, job.interfaceTable.Get());
}

TEST_F(WiaImport, TheCameraWizardImportsIntoItsFolderAndReportsTheRun)
{
    const std::string dest = HomePath("Album pictures");
    CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
    std::vector<std::string> titles;
    std::string destination, processed, errors, message;
    automation::PushDialogResponder([&](HWND sheet) {
        // The wizard has two pages. Next is pressed on the first only; on the second the loop ends
        // and Finish is used instead.
        for (int page = 0; page < 2; ++page) {
            glimmora::test::DispatchQueued();
            titles.push_back(automation::WindowText(sheet));
            HWND current = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (HWND folder = Control(current, IDC_DEST_FOLDER))
                destination = automation::WindowText(folder);
            Picture(sheet, "wia_wizard_" + std::to_string(page) + ".png");
            if (page == 0)
                Press(sheet, ID_WIZNEXT);
        }
        // Finish brings up three dialogs one after the other, the selection, the transfer and the
        // result. All three responders are queued beforehand and in that order, since the click
        // does not come back in between.
        automation::PushDialogResponder([](HWND select) {
            glimmora::test::PumpUntil([&] { return ThumbnailsRead(select); });
            glimmora::test::DispatchQueued();
            automation::Click(Control(select, IDOK));
        });
        automation::PushDialogResponder([](HWND) {}); // the transfer ends its dialog
        automation::PushDialogResponder([&](HWND done) {
            processed = automation::WindowText(Control(done, IDC_RESULT_PROCESSED));
            errors = automation::WindowText(Control(done, IDC_RESULT_ERRORS));
            message = automation::WindowText(Control(done, IDC_RESULT_MESSAGE));
            Picture(done, "wia_result.png");
            automation::Click(Control(done, IDOK));
        });
        automation::Click(Control(sheet, ID_WIZFINISH));
    });
    // The transfer dialog has to stay open until its own end, as in RunImport.
    automation::SimulatePersonAtScreen(true);
    std::vector<CStringPair> pairs;
    const INT_PTR result = RunCameraWizard(dest, pairs);
    automation::SimulatePersonAtScreen(false);
    EXPECT_EQ(result, ID_WIZFINISH);
    ASSERT_EQ(titles.size(), 2u);
    for (const std::string& title : titles)
        EXPECT_EQ(title.rfind("Acquire From Camera - ", 0), 0u) << title;
    EXPECT_EQ(destination, dest);
    EXPECT_EQ(processed, "3"); // two pictures and a sound
    EXPECT_EQ(errors, "0");
    EXPECT_EQ(message, "Completed successfully.");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, CString((dest + "/img_0012.jpg").c_str()));
    EXPECT_EQ(pairs[0].second, CString((dest + "/snd_0012.wav").c_str()));
    EXPECT_EQ(glimmora::test::ReadFileBytes(dest + "/img_0013.jpg"),
        glimmora::test::ReadFileBytes(card + "/DCIM/img_0013.jpg"));
    // Finish stored the camera scenario.
    CScenario stored;
    EXPECT_TRUE(LoadScenario("Wia Get Scenario", "Default", &stored, nullptr));
}

// The camera wizard as File > Acquire runs it, when nothing is imported: without a camera it
// ends at the message that says so (no chooser of nothing, no report of a conversion); a
// person who cancels the chooser is told the run was stopped, not that it completed.
TEST_F(WiaImport, TheCameraWizardEndsAtNoCameraAndReportsACancelledChoiceAsStopped)
{
    // Messages and dialogs are compared as whole lists, so a box or dialog too many fails the test
    // just like a missing one.
    struct Case {
        const char* name;
        bool camera;
        std::vector<std::string> messages; // shown, in order
        std::vector<std::string> dialogs; // the dialogs after the wizard's, by title (up to " - ")
        std::string report; // the report's line, "" when there is none
    };
    const Case cases[] = {
        { "cancelled", true, {}, { "Get Pictures", "Conversion completed" }, "Stopped by user." },
        { "no camera", false, { "No camera of the selected type is connected" }, {}, "" },
    };
    // The case with a camera has to come first: the one without removes the camera's folder from
    // the environment, and nothing puts it back during this test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.camera)
            unsetenv("GLIMMORA_CAMERA_FOLDERS");
        automation::ClearShownMessageBoxes();
        automation::ClearShownDialogs();
        for (size_t i = 0; i < c.messages.size(); ++i)
            automation::PushMessageBoxAnswer(IDOK);
        const std::string dest = HomePath(std::string("dest ") + c.name);
        CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
        std::string report;
        automation::PushDialogResponder([&](HWND sheet) {
            Press(sheet, ID_WIZNEXT);
            // Without a camera no further dialog is expected. Responders queued for one would stay
            // behind and fail the check in TearDown.
            if (c.camera) {
                automation::PushDialogResponder(
                    [](HWND select) { automation::Click(Control(select, IDCANCEL)); });
                automation::PushDialogResponder([&](HWND done) {
                    report = automation::WindowText(Control(done, IDC_RESULT_MESSAGE));
                    automation::Click(Control(done, IDOK));
                });
            }
            automation::Click(Control(sheet, ID_WIZFINISH));
        });
        std::vector<CStringPair> pairs;
        // The result tells which button closed the wizard and not how the import went, so it is
        // ID_WIZFINISH in both cases.
        EXPECT_EQ(RunCameraWizard(dest, pairs), ID_WIZFINISH);
        std::vector<std::string> messages;
        for (const auto& box : automation::ShownMessageBoxes())
            messages.push_back(box.text);
        EXPECT_EQ(messages, c.messages);
        std::vector<std::string> dialogs;
        // The wizard's own pages are left out and the rest cut at " - ", which drops the part that
        // depends on the camera: "Get Pictures - " and a name becomes "Get Pictures". A title
        // without the separator, like "Conversion completed", stays whole, because substr takes
        // everything when find returns npos.
        for (const auto& dialog : automation::ShownDialogs())
            if (dialog.title.rfind("Acquire From Camera - ", 0) != 0)
                dialogs.push_back(dialog.title.substr(0, dialog.title.find(" - ")));
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(report, c.report);
        EXPECT_TRUE(pairs.empty());
        EXPECT_TRUE(FilesIn(dest).empty());
    }
}

} // namespace
