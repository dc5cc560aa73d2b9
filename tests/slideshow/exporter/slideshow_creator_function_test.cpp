// tests/slideshow/exporter/slideshow_creator_function_test.cpp
//
// The "Slideshow Creator" batch step: a saved and reloaded scenario run by the batch processor
// makes a package that reads back; the step's block round-trips and never holds the
// password; a new step's defaults and a loaded step's kept settings; the profile kept for the
// next step; a failed run that leaves the older output alone; and the settings pages.
#include "slideshow/exporter/slideshow_creator_function.h"

#include "album/item_records.h"
#include "album/saved_settings_files.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "core/dialogs/check_tree.h"
#include "core/data_folders.h"
#include "core/path_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_file.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/dialog_table.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/export/show_package_reader.h"
#include "slideshow/exporter/show_export_dialogs.h"
#include "slideshow/exporter/slideshow_export.h"
#include "slideshow/model/stored_forms.h"
#include "tests/slideshow/exporter/page_window.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using glimmora::test::FilesIn;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;
namespace automation = glimmora::automation;

namespace {

// CreateDirectory makes a single level, so any parent in the name must exist already. Its result
// is ignored, which lets a test ask for the same folder repeatedly.
std::string Folder(const std::string& name)
{
    const std::string path = HomePath(name);
    CreateDirectory(path.c_str(), nullptr);
    return path;
}

// Saves a plain 40 by 30 picture as a JPEG with Exif data and returns its path. The slide width
// checked later comes from here. Failures are reported with EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::string Picture(const std::string& name, COLORREF fill)
{
    Folder("pics");
    const std::string path = HomePath("pics/" + name);
    KitBitmapPtr bitmap = NewBitmap(40, 30, 24, fill, nullptr);
    EXPECT_NE(bitmap, nullptr);
    EXPECT_EQ(
        KitSaveFile(path.c_str(), bitmap.Get(), KIT_FMT_EXIF_JPEG, 24, 0, 0, nullptr), KIT_SUCCESS);
    return path;
}

// A step made by the factory, released with the holder.
struct Step {
    // Registration comes first because the factory finds a step by its registered id. Several
    // holders may exist in one test, so registration runs repeatedly.
    Step()
    {
        RegisterSlideshowCreatorFunction();
        EXPECT_EQ(CreateScenarioFunction(held.GetAddressOf(), kFuncSlideshowCreator), S_OK);
        // The cast is right only because the id asked for is the slideshow creator's; a holder for
        // another id needs another type.
        step = static_cast<CSlideshowCreatorFunction*>(held.Get());
    }
    CSlideshowCreatorFunction* operator->() const { return step; }
    ComPtr<IScenarioFunction> held;
    // A plain pointer without a reference of its own, valid as long as the holder lives.
    CSlideshowCreatorFunction* step = nullptr; // held's
};

// A stream has one position for reading and writing. After a save it stands at the end, so a load
// without this would find nothing.
void Rewind(IStream* stream)
{
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Lets two profiles be compared by everything they store, without naming their fields. The
// parameter is not const because Serialize is the same method for storing and loading.
std::vector<BYTE> ProfileBytes(CSlideShowProfile& profile)
{
    return slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.Serialize(ar); });
}

std::vector<BYTE> FileBytes(const std::string& path)
{
    const std::string s = ReadFileBytes(path);
    return std::vector<BYTE>(s.begin(), s.end());
}

// Batch items over the files, each with an image record.
void AddPhotoItems(CPtrArray& items, const std::vector<std::string>& paths)
{
    // CPtrArray holds bare pointers and does not delete them, so whoever calls this must hand the
    // array to DeleteBatchItems afterwards.
    for (const std::string& path : paths) {
        const auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
        record->m_path = path.c_str();
        auto* item = new CBatchItem(path.c_str());
        item->SetItem(record.Get());
        items.Add(item);
    }
}

struct ScenarioRun {
    int result = -1;
    DWORD errors = 0;
    std::string log;
};

// The scenario "General, then Slideshow Creator" as the store keeps it: written to a stream
// and read back, then run by the processor on this thread over the pictures.
ScenarioRun RunSavedScenario(
    CSlideshowCreatorFunction* configured, const std::vector<std::string>& pics)
{
    // The stream is declared outside the block so that it outlives the first scenario. That
    // scenario is gone before the second one is read, so the run depends on what was stored and
    // not on the configured objects.
    ComPtr<IStream> stream = NewMemoryStream();
    {
        CScenario scenario;
        IScenarioFunction* general = nullptr;
        EXPECT_EQ(CreateScenarioFunction(&general, kFuncGeneral), S_OK);
        // The reference from CreateScenarioFunction is handed over and not released here. For the
        // configured step a temporary ComPtr adds a reference and Detach gives that one away, so
        // the caller's Step keeps its own.
        scenario.AddToEveryImage(general);
        // The scenario takes a reference of its own.
        scenario.AddToAllImages(ComPtr<CSlideshowCreatorFunction>(configured).Detach());
        EXPECT_TRUE(scenario.WriteToStream(stream.Get()));
    }
    Rewind(stream.Get());
    CScenario scenario;
    EXPECT_TRUE(scenario.ReadFromStream(stream.Get()));
    // Both ids must be known when the scenario is read. That holds because the configured step
    // came from a Step, whose constructor registers the creator function.
    EXPECT_TRUE(scenario.GetUnknownIds().empty());
    CPtrArray items;
    AddPhotoItems(items, pics);
    CBatchProcessor processor;
    const std::string log = HomePath("run.log");
    // The log is switched on before Run and read back after it; the tests also use it to explain a
    // failed expectation.
    processor.SetLogToFile(TRUE, log.c_str());
    processor.SetParamBag(CParamBag::Create());
    processor.SetItems(&items);
    processor.SetScenario(&scenario);
    processor.Run();
    ScenarioRun run;
    // Null is passed for the results that are not wanted.
    processor.GetResults(nullptr, &run.errors, nullptr, &run.result);
    run.log = ReadFileBytes(log);
    processor.SetParamBag(nullptr);
    DeleteBatchItems(&items);
    return run;
}

} // namespace

TEST(SlideshowCreatorStep, ASavedScenarioRunMakesAPackageThatReadsBack)
{
    // Three different colours give three different files, so the byte comparison below also proves
    // the order of the slides.
    const std::vector<std::string> pics = { Picture("a.jpg", RGB(200, 40, 10)),
        Picture("b.jpg", RGB(10, 200, 40)), Picture("c.jpg", RGB(10, 40, 200)) };
    const std::string out = Folder("out") + "/trip.kds";
    Step step;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    // Prepare fills a new step with the show defaults, so the options below are set after it; set
    // earlier, they could be replaced.
    ASSERT_EQ(step->Prepare(bag.Get(), nullptr), S_OK);
    bag.Reset();
    step->exportOptions.titleText = "Trip";
    step->exportOptions.outputPath = out.c_str();
    step->exportOptions.storageMode = kStoreInPackage;
    step->exportOptions.createExe = FALSE;
    step->exportOptions.includeThumbnails = FALSE;

    // What runs is a reloaded copy of the step, so every option checked from here on has also been
    // through the stored block.
    const ScenarioRun run = RunSavedScenario(step.step, pics);
    EXPECT_EQ(run.result, kBatchCompleted) << run.log;
    EXPECT_EQ(run.errors, 0u) << run.log;
    // The exact set of files is compared, so a temporary file left next to the package would fail
    // the test as well.
    EXPECT_EQ(FilesIn(HomePath("out")), std::set<std::string> { "trip.kds" });

    CShowPackageReader reader;
    ASSERT_EQ(reader.Open(out.c_str()), 0u);
    std::vector<ShowPackageEntry> slides;
    ASSERT_TRUE(reader.ReadSlides(slides));
    ASSERT_EQ(slides.size(), pics.size());
    for (size_t i = 0; i < pics.size(); ++i) {
        // A slide is stored under its bare file name, while its data is the source file byte for
        // byte: without a conversion the picture is not encoded again.
        EXPECT_EQ(std::string(slides[i].path), GetFileName(pics[i].c_str()).GetString());
        EXPECT_EQ(slides[i].image, FileBytes(pics[i])) << i;
        EXPECT_EQ(slides[i].width, 40u);
    }
    std::vector<BYTE> bytes;
    ASSERT_TRUE(reader.ReadStream("S_GENERAL", bytes));
    ShowGeneral general;
    ASSERT_TRUE(ParseShowGeneral(bytes.data(), bytes.size(), general));
    EXPECT_EQ(std::string(general.title), "Trip");
    // These are the defaults that Prepare set, under the package's own names: the margin of 6
    // arrives as the border size and border 1 as the border type.
    EXPECT_EQ(general.delayMs, 10000u);
    EXPECT_EQ(general.borderSize, 6u);
    EXPECT_EQ(general.borderType, 1u);
    EXPECT_FALSE(general.hasPassword);
    // The step's default texture goes into the package whole.
    ASSERT_TRUE(reader.ReadStream("S_TEXTURE", bytes));
    EXPECT_EQ(bytes, FileBytes(std::string(CombinePath(GetClipartFolder(), "texture1.jpg"))));
}

TEST(SlideshowCreatorStep, TheBlockRoundTripsWithoutThePassword)
{
    Step step;
    // These references lead into the live step, so what is assigned here is what Save writes.
    // Prepare is not called, which leaves the values free of any defaults.
    CShowExportOptions& o = step->exportOptions;
    o.titleText = "Winter";
    o.authorText = "Ann";
    o.password = "secret";
    o.outputPath = "/shows/winter.scr";
    o.storageMode = kStoreInSubfolders;
    o.imagesFolder = "Pics";
    o.soundsFolder = "Tunes";
    o.createAutorun = TRUE;
    o.createExe = FALSE;
    o.createScreenSaver = TRUE;
    o.includeThumbnails = FALSE;
    o.showThumbnails = TRUE;
    o.copyPlayer = TRUE;
    o.conversion = 2;
    o.runAfter = TRUE;
    CSlideShowProfile& p = step->profile;
    p.delayMs = 2500;
    p.loop = 2;
    p.backgroundColor = RGB(1, 2, 3);
    p.settings.captionText = "<Name>\n<Date>";
    p.settings.imageMargin = 9;
    p.settings.musicFiles = { "/music/a.mp3", "/music/b.ogg" };

    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_EQ(step->Save(stream.Get()), S_OK);
    Rewind(stream.Get());
    DWORD version = 0;
    ULONG read = 0;
    // The block starts with its version as a DWORD. Reading it moves the stream on by four bytes,
    // so the stream is rewound again before the whole block is loaded.
    ASSERT_EQ(stream->Read(&version, sizeof version, &read), S_OK);
    EXPECT_EQ(version, 0x10009u);
    Rewind(stream.Get());

    Step back;
    ASSERT_EQ(back->Load(stream.Get()), S_OK);
    // Loading sets the flag that Prepare would otherwise set, and the flag is what protects the
    // loaded values further down.
    EXPECT_TRUE(back->HasSettings());
    const CShowExportOptions& b = back->exportOptions;
    EXPECT_EQ(std::string(b.titleText), "Winter");
    EXPECT_EQ(std::string(b.authorText), "Ann");
    EXPECT_TRUE(b.password.IsEmpty()) << "a scenario never keeps the show's password";
    EXPECT_EQ(std::string(b.outputPath), "/shows/winter.scr");
    EXPECT_EQ(b.storageMode, static_cast<DWORD>(kStoreInSubfolders));
    EXPECT_EQ(std::string(b.imagesFolder), "Pics");
    EXPECT_EQ(std::string(b.soundsFolder), "Tunes");
    EXPECT_TRUE(b.createAutorun);
    EXPECT_FALSE(b.createExe);
    EXPECT_TRUE(b.createScreenSaver);
    EXPECT_FALSE(b.includeThumbnails);
    EXPECT_TRUE(b.showThumbnails);
    EXPECT_TRUE(b.copyPlayer);
    EXPECT_EQ(b.conversion, 2u);
    EXPECT_TRUE(b.runAfter);
    // The stored bytes cover the whole serialized profile, including fields that this test does
    // not set.
    EXPECT_EQ(ProfileBytes(back->profile), ProfileBytes(p));

    // A loaded step keeps its settings when the run prepares it.
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    // Had the defaults been applied again, the delay would be 10000 and the images folder
    // "Images".
    back->Prepare(bag.Get(), nullptr);
    bag.Reset();
    EXPECT_EQ(back->profile.delayMs, 2500u);
    EXPECT_EQ(std::string(back->exportOptions.imagesFolder), "Pics");

    // Saving kept the profile for the next new step.
    CSlideShowProfile kept(FALSE);
    // The profile is looked up by its name and not through the step, as a later new step would
    // find it.
    ASSERT_TRUE(LoadSlideshowProfile(kSlideshowCreatorProfileName, kept));
    EXPECT_EQ(ProfileBytes(kept), ProfileBytes(p));

    // A copy carries the settings and the flag.
    ComPtr<IScenarioFunction> copy;
    ASSERT_EQ(step->CopyTo(copy.GetAddressOf()), S_OK);
    auto* other = static_cast<CSlideshowCreatorFunction*>(copy.Get());
    EXPECT_EQ(ProfileBytes(other->profile), ProfileBytes(p));
    EXPECT_EQ(std::string(other->exportOptions.outputPath), "/shows/winter.scr");
    // The flag is compared with the source's own value and not with TRUE, since this step was
    // neither prepared nor loaded.
    EXPECT_EQ(other->HasSettings(), step->HasSettings());

    // A block cut short anywhere is refused, never read past its end.
    const std::vector<unsigned char> whole = MemoryStreamBytes(stream.Get());
    // The cuts fall inside the four-byte version (2), a little after it (20), in the middle, and
    // one byte before the end. The last one shows that even a single missing byte is noticed.
    for (size_t cut : { size_t { 2 }, size_t { 20 }, whole.size() / 2, whole.size() - 1 }) {
        ComPtr<IStream> part = NewMemoryStream(whole.data(), cut);
        // A new step for every cut, so that nothing from an earlier attempt can carry over.
        Step shortened;
        EXPECT_EQ(shortened->Load(part.Get()), E_FAIL) << cut;
    }
}

TEST(SlideshowCreatorStep, ANewStepStartsFromTheShowDefaults)
{
    Step step;
    // The flag stays off until Prepare or Load has supplied settings; Prepare relies on this to
    // tell a new step from a configured one.
    EXPECT_FALSE(step->HasSettings());
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    ASSERT_EQ(step->Prepare(bag.Get(), nullptr), S_OK);
    bag.Reset();
    EXPECT_TRUE(step->HasSettings());
    const CSlideShowProfile& p = step->profile;
    EXPECT_EQ(p.delayMs, 10000u);
    EXPECT_EQ(p.settings.imageMargin, 6u);
    EXPECT_EQ(p.settings.imageBorder, 1u);
    EXPECT_EQ(std::string(p.settings.captionText), "<Date>\n<Location>\n<Comment>");
    const std::string texture = std::string(CombinePath(GetClipartFolder(), "texture1.jpg"));
    EXPECT_EQ(std::string(p.settings.backgroundTexture), texture);
    // The default texture is there: a picture whose opposite edges meet, so that tiled it
    // shows no seams (across an edge it changes about as much as between neighbours inside).
    KitBitmap tile {};
    ASSERT_EQ(KitLoadBitmap(texture.c_str(), &tile, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(tile.Width, 128);
    EXPECT_EQ(tile.Height, 128);
    // Adds up the differences of the three colour channels between two pixels of one row, giving 0
    // to 765. Colours (10, 20, 30) and (13, 18, 30) give 3 + 2 + 0 = 5.
    const auto change = [&](LONG row, LONG a, LONG b) {
        const COLORREF x = KitGetPixelColor(&tile, row, a), y = KitGetPixelColor(&tile, row, b);
        return std::abs(GetRValue(x) - GetRValue(y)) + std::abs(GetGValue(x) - GetGValue(y))
            + std::abs(GetBValue(x) - GetBValue(y));
    };
    double across = 0, inside = 0;
    long darkest = 255;
    for (LONG row = 0; row < tile.Height; ++row) {
        // One pair per row: the last column against the first, which become neighbours when the
        // picture is tiled.
        across += change(row, tile.Width - 1, 0);
        for (LONG col = 1; col < tile.Width; ++col)
            inside += change(row, col - 1, col);
        // Takes one sample per row along the diagonal, with green standing for brightness. Using
        // the row as the column works because the picture is square, 128 by 128.
        darkest = std::min<long>(darkest, GetGValue(KitGetPixelColor(&tile, row, row)));
    }
    // The sums become averages per pair so that they can be compared: 128 pairs across the edge
    // against 128 * 127 = 16256 inside. The 1.0 keeps the second divisor a floating-point number.
    across /= tile.Height;
    inside /= tile.Height * (tile.Width - 1.0);
    // With an average change of 4 inside, up to 2 * 4 + 3 = 11 is accepted across the edge. The
    // added 3 leaves room when the texture is almost flat and the inner average is close to zero.
    EXPECT_LE(across, 2 * inside + 3) << "across " << across << ", inside " << inside;
    EXPECT_GT(darkest, 120) << "a light background, not a dark one";
    // The kit allocated the pixels when it loaded the file, so they are freed here, after the last
    // pixel has been read.
    KitFreeBitmap(&tile);
    EXPECT_EQ(p.settings.showCaptions, 1u);
    EXPECT_EQ(p.settings.captionTextColor, 0xFFFFFFu);
    EXPECT_EQ(p.settings.captionBackColor, 0u);
    EXPECT_EQ(p.settings.captionBackground, 0u);
    EXPECT_EQ(p.settings.captionBackAlpha, 96u);
    EXPECT_EQ(p.settings.captionOverImage, 1u);
    EXPECT_EQ(std::string(step->exportOptions.titleText), "MySlideShow");
    EXPECT_EQ(std::string(step->exportOptions.imagesFolder), "Images");
    EXPECT_EQ(std::string(step->exportOptions.soundsFolder), "Sounds");
    // No registered owner here: the logon name.
    char name[UNLEN + 2] = {};
    // GetUserName takes the buffer size in characters, counting the closing zero. In an array of
    // char that equals sizeof.
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserName(name, &size));
    EXPECT_EQ(std::string(step->exportOptions.authorText), name);

    // Prepared once, the step keeps what the user changed.
    step->profile.delayMs = 4000;
    bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    step->Prepare(bag.Get(), nullptr);
    bag.Reset();
    EXPECT_EQ(step->profile.delayMs, 4000u);
}

// Covers two ways to fail: an output that may not be replaced, and a program that cannot be made
// once its package is written. In both, the older file must keep its content and the folder must
// hold nothing extra.
TEST(SlideshowCreatorStep, AFailedRunLeavesTheOlderOutputAlone)
{
    const std::vector<std::string> pics = { Picture("a.jpg", RGB(200, 40, 10)) };
    const std::string folder = Folder("out");
    const std::string out = folder + "/trip.kds";
    WriteFileBytes(out, "older show");
    Step step;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    step->Prepare(bag.Get(), nullptr);
    bag.Reset();
    step->exportOptions.outputPath = out.c_str();
    step->exportOptions.storageMode = kStoreInPackage;
    step->exportOptions.createExe = FALSE;

    // A scenario never holds leave to replace the output: the older show stays.
    ScenarioRun run = RunSavedScenario(step.step, pics);
    EXPECT_GT(run.errors, 0u) << run.log;
    EXPECT_EQ(ReadFileBytes(out), "older show");
    EXPECT_EQ(FilesIn(folder), std::set<std::string> { "trip.kds" });

    // A program without a player to make it from fails after the package was written: the
    // package goes, the older program stays, nothing half-written is left.
    const std::string program = folder + "/trip";
    WriteFileBytes(program, "older program");
    // The old package is removed so that the folder check at the end can tell: a "trip.kds" found
    // there would have been left behind by the failed run.
    std::remove(out.c_str());
    step->exportOptions.createExe = TRUE;
    // The folder was just created and is empty, so no player is found in it. This setting outlives
    // the step and is put back with null after the run.
    SetShowPlayerFolder(Folder("noplayer").c_str());
    // The notice about the missing player opens in the middle of the run and would block it, so
    // the function that closes it is queued first.
    automation::PushDialogResponder([](HWND dialog) { EndDialog(dialog, IDOK); });
    IScenarioFunction* direct = step.step;
    CPtrArray items;
    AddPhotoItems(items, pics);
    bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    CString message = "earlier text\r\n";
    int outcome = 0;
    // Permission is given to the live step, which is then run directly because a saved scenario
    // would lose it. Without it the run would stop at the existing program and not get as far as
    // the missing player.
    step->exportOptions.overwrite = TRUE;
    const HRESULT hr
        = direct->ProcessAll(&items, bag.Get(), nullptr, nullptr, nullptr, &message, &outcome);
    bag.Reset();
    DeleteBatchItems(&items);
    SetShowPlayerFolder(nullptr);
    // The two results say different things: S_OK means that the call itself was carried out, while
    // the outcome reports that the show was not made.
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(outcome, kShowExportError);
    EXPECT_EQ(message.Find("earlier text"), 0) << "the run's message keeps what came before";
    EXPECT_EQ(ReadFileBytes(program), "older program");
    EXPECT_EQ(FilesIn(folder), std::set<std::string> { "trip" });
}

TEST(SlideshowCreatorStep, SettingsPagesGiveAndTakeTheValues)
{
    Step step;
    // A missing string and an index past the last page are both refused. Valid pages are 0 to 5,
    // one for each title below.
    EXPECT_EQ(step->GetPageTitle(nullptr, 0), E_INVALIDARG);
    CString title;
    EXPECT_EQ(step->GetPageTitle(&title, 6), E_INVALIDARG);
    const char* const titles[]
        = { "General", "Files", "Settings", "Music and sounds", "Captions", "Transitions" };
    for (int page = 0; page < CSlideshowCreatorFunction::kPageCount; ++page) {
        ASSERT_EQ(step->GetPageTitle(&title, page), S_OK);
        EXPECT_EQ(std::string(title), titles[page]);
    }

    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    step->Prepare(bag.Get(), nullptr);
    // A wizard shows every page offered: each has its dialog, and shows it with the page.
    int count = 0;
    // This is the number of pages offered to a wizard, asked for at run time and not assumed equal
    // to kPageCount, which the title loop above uses.
    step->GetPageCount(&count);
    ASSERT_GE(count, 5);
    {
        // The block ends the life of this parent window before the main part of the test creates
        // its own.
        PageWindow offered(520, 420);
        for (int page = 0; page < count; ++page) {
            HWND dialog = nullptr;
            EXPECT_EQ(step->CreateSettingsDialog(offered.hwnd, &dialog, bag.Get(), page), S_OK)
                << page;
            EXPECT_TRUE(dialog && automation::IsVisible(dialog)) << page;
            // A page that stayed alive would be handed back by the next CreateSettingsDialog with
            // S_FALSE, still sitting on this parent.
            EXPECT_EQ(step->DestroySettingsDialog(dialog, page), S_OK);
        }
    }
    // Set before the pages are made, because a page takes the step's values when it is created.
    step->exportOptions.titleText = "Harbour";
    step->exportOptions.password = "pw";
    step->exportOptions.outputPath = HomePath("harbour.kds").c_str();
    PageWindow parent(520, 420);
    HWND dialogs[3] = {};
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(step->CreateSettingsDialog(parent.hwnd, &dialogs[page], bag.Get(), page), S_OK);
        ASSERT_NE(dialogs[page], nullptr);
        EXPECT_EQ(GetParent(dialogs[page]), parent.hwnd);
        HWND again = nullptr;
        // The step remembers one dialog per page, so a second request makes no new window. S_FALSE
        // tells the caller that the handle is an existing one.
        EXPECT_EQ(step->CreateSettingsDialog(parent.hwnd, &again, bag.Get(), page), S_FALSE);
        EXPECT_EQ(again, dialogs[page]) << "an existing page is given again";
    }
    HWND none = nullptr;
    EXPECT_EQ(step->CreateSettingsDialog(parent.hwnd, &none, bag.Get(), 6), E_INVALIDARG);
    // Page 3 has no dialog in this part of the test and the handle is null, so there is nothing to
    // write to or read from.
    EXPECT_EQ(step->SetDialogValues(nullptr, bag.Get(), 3), E_FAIL);
    EXPECT_EQ(step->GetDialogValues(nullptr, bag.Get(), 3, TRUE), E_FAIL);

    // The pages show the values, as a person sees them.
    EXPECT_EQ(automation::WindowText(GetDlgItem(dialogs[0], IDC_SHOW_TITLE)), "Harbour");
    // The default delay of 10000 milliseconds appears as 10 seconds.
    EXPECT_EQ(automation::WindowText(GetDlgItem(dialogs[2], IDC_SHOW_DELAY)), "10");
    for (int page = 0; page < 3; ++page) {
        ShowWindow(dialogs[page], SW_SHOW);
        ::RedrawWindow(
            dialogs[page], nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        ::UpdateWindow(dialogs[page]);
        // When the variable is set, its value is the folder the pictures go to, so they can be
        // looked at after the run. Otherwise they are written to the test's home folder as
        // creator_page0.png to creator_page2.png.
        const char* keep = getenv("GLIMMORA_KEEP_CREATOR_PNG");
        const std::string name = "creator_page" + std::to_string(page) + ".png";
        EXPECT_TRUE(automation::SaveWindowPng(
            dialogs[page], keep ? std::string(keep) + "/" + name : HomePath(name)));
        // The three pages share one parent, so each is hidden again before the next one is shown
        // and drawn.
        ShowWindow(dialogs[page], SW_HIDE);
    }

    // Values typed on the pages come back into the step.
    automation::SetText(GetDlgItem(dialogs[0], IDC_SHOW_TITLE), "Harbour at night");
    automation::SetText(GetDlgItem(dialogs[2], IDC_SHOW_DELAY), "7");
    automation::SetText(GetDlgItem(dialogs[2], IDC_SHOW_MARGIN), "12");
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(step->GetDialogValues(dialogs[page], bag.Get(), page, TRUE), S_OK) << page;
    EXPECT_EQ(std::string(step->exportOptions.titleText), "Harbour at night");
    // Nobody typed the password, yet it passes validation and comes back. That works because the
    // page was filled with the step's password and a matching confirmation.
    EXPECT_EQ(std::string(step->exportOptions.password), "pw");
    EXPECT_EQ(step->profile.delayMs, 7000u);
    EXPECT_EQ(step->profile.settings.imageMargin, 12u);

    // A wrong confirmation is refused while the values are taken, and nothing is taken.
    automation::SetText(GetDlgItem(dialogs[0], IDC_SHOW_CONFIRM), "other");
    automation::SetText(GetDlgItem(dialogs[0], IDC_SHOW_TITLE), "Not taken");
    automation::PushMessageBoxAnswer(IDOK);
    EXPECT_EQ(step->GetDialogValues(dialogs[0], bag.Get(), 0, TRUE), E_FAIL);
    EXPECT_EQ(std::string(step->exportOptions.titleText), "Harbour at night");

    // The step's values go back onto a page.
    step->profile.delayMs = 3000;
    // This is the opposite direction to GetDialogValues, used when the step changes while its page
    // is open. 3000 milliseconds become "3".
    EXPECT_EQ(step->SetDialogValues(dialogs[2], bag.Get(), 2), S_OK);
    EXPECT_EQ(automation::WindowText(GetDlgItem(dialogs[2], IDC_SHOW_DELAY)), "3");

    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(step->DestroySettingsDialog(dialogs[page], page), S_OK);
        EXPECT_FALSE(IsWindow(dialogs[page]));
        // The remembered dialog must be cleared along with the window, otherwise a later request
        // would be answered with a dead handle.
        EXPECT_EQ(step->GetPageDialog(page), nullptr);
    }
}

// An album's item with its own plug-in transition: the step's run writes it to the item's
// F_TRANSITION, as the export called directly does; a folder's items carry none.
TEST(SlideshowCreatorStep, AnAlbumsItemsKeepTheirOwnTransitions)
{
    const std::string pic = Picture("a.jpg", RGB(200, 40, 10));
    // This profile does not take part in the run. It exists to produce the stored bytes of an
    // item's own settings and to supply the key for the comparison at the end.
    CSlideShowProfile own(FALSE);
    own.settings.imageEffect.key.kind = kEffectKindTransform;
    own.settings.imageEffect.key.setting.SetClsid(
        CLSID { 0x11223344, 0x5566, 0x7788, { 1, 2, 3, 4, 5, 6, 7, 8 } });
    const std::vector<BYTE> ownBytes
        = slideshow_forms::StoreToBytes([&](CArchive& ar) { own.SerializeItemPart(ar); });

    struct Case {
        const char* what;
        BOOL album;
        bool transition;
    };
    // Both cases put the same transition into the item record. Only the source differs, so the
    // folder run has to leave out bytes that are actually there.
    const Case kCases[] = { { "album", TRUE, true }, { "folder", FALSE, false } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string out = Folder("out") + "/" + c.what + ".kds";
        Step step;
        auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
        ASSERT_EQ(step->Prepare(bag.Get(), nullptr), S_OK);
        // Set after Prepare, which would otherwise overwrite it; no document is passed here for
        // Prepare to take it from.
        step->sourceIsAlbum = c.album; // as Prepare takes it from the run's document
        step->exportOptions.outputPath = out.c_str();
        step->exportOptions.storageMode = kStoreInPackage;
        step->exportOptions.createExe = FALSE;
        step->exportOptions.includeThumbnails = FALSE;
        CPtrArray items;
        const auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
        record->m_path = pic.c_str();
        record->m_slideShow.bytes = ownBytes;
        auto* batchItem = new CBatchItem(pic.c_str());
        batchItem->SetItem(record.Get());
        items.Add(batchItem);
        CString message;
        int outcome = -1;
        IScenarioFunction* direct = step.step;
        EXPECT_EQ(
            direct->ProcessAll(&items, bag.Get(), nullptr, nullptr, nullptr, &message, &outcome),
            S_OK);
        bag.Reset();
        DeleteBatchItems(&items);
        // Checked after the items are deleted, because a failing ASSERT leaves the function and
        // would skip the cleanup.
        ASSERT_NE(outcome, kShowExportError) << message.GetString();

        CShowPackageReader reader;
        ASSERT_EQ(reader.Open(out.c_str()), 0u);
        std::vector<ShowPackageEntry> slides;
        ASSERT_TRUE(reader.ReadSlides(slides));
        ASSERT_EQ(slides.size(), 1u);
        EXPECT_EQ(!slides[0].transition.empty(), c.transition);
        if (c.transition) {
            ShowTransitionEntry entry;
            // The stored transition is parsed and compared by its key, so the layout of its bytes
            // may differ from the item's.
            ASSERT_TRUE(ParseItemTransition(
                slides[0].transition.data(), slides[0].transition.size(), entry));
            EXPECT_TRUE(SameEffect(entry.key, own.settings.imageEffect.key));
        }
    }
}

// The music page is the slideshow setup's, on the step's profile: it shows the list and the
// two switches, "Play background music" off greys the list, and what the page holds comes
// back into the profile and the step's stored block.
TEST(SlideshowCreatorStep, TheMusicPageEditsTheStepsProfile)
{
    Step step;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    step->Prepare(bag.Get(), nullptr);
    // These values replace what Prepare filled in, and they must be in the profile before the page
    // is created and reads them.
    step->profile.settings.musicFiles = { "/music/a.mp3", "/music/b.m3u" };
    step->profile.playMusic = 1;
    step->profile.playItemSounds = 1;
    PageWindow parent(620, 420);
    HWND page = nullptr;
    ASSERT_EQ(step->CreateSettingsDialog(parent.hwnd, &page, bag.Get(), 3), S_OK);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    HWND list = GetDlgItem(page, IDC_MUSIC_LIST);
    EXPECT_EQ(
        automation::ListItems(list), (std::vector<std::string> { "/music/a.mp3", "/music/b.m3u" }));
    EXPECT_EQ(automation::CheckState(GetDlgItem(page, IDC_MUSIC_PLAY_MUSIC)), BST_CHECKED);

    // The first entry moved down, then no music at all and no item sounds.
    automation::Select(list, 0);
    SendMessage(page, WM_COMMAND, MAKEWPARAM(IDC_MUSIC_DOWN, BN_CLICKED), 0);
    for (int box : { IDC_MUSIC_PLAY_MUSIC, IDC_MUSIC_PLAY_SOUNDS }) {
        // CheckDlgButton changes the mark but does not notify the parent. The click message that
        // follows is what makes the page react and disable the list.
        CheckDlgButton(page, box, BST_UNCHECKED);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(box, BN_CLICKED), 0);
    }
    EXPECT_FALSE(IsWindowEnabled(list)) << "no music: no list to edit";
    ASSERT_EQ(step->GetDialogValues(page, bag.Get(), 3, TRUE), S_OK);
    EXPECT_EQ(step->profile.playMusic, 0u);
    EXPECT_EQ(step->profile.playItemSounds, 0u);
    // Switching the music off does not empty the list. The entries return in their new order and
    // are there when music is switched on again.
    EXPECT_EQ(step->profile.settings.musicFiles, (StringList { "/music/b.m3u", "/music/a.mp3" }));

    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_EQ(step->Save(stream.Get()), S_OK);
    Rewind(stream.Get());
    Step back;
    ASSERT_EQ(back->Load(stream.Get()), S_OK);
    // Shows that the two facts are stored separately: the switch is off and the list is still
    // complete.
    EXPECT_EQ(back->profile.playMusic, 0u);
    EXPECT_EQ(back->profile.settings.musicFiles, (StringList { "/music/b.m3u", "/music/a.mp3" }));
    EXPECT_EQ(step->DestroySettingsDialog(page, 3), S_OK);
}

// The captions page is the slideshow setup's on its own template: "Output captions" off greys
// the rest; top or bottom, over the image, and the caption rectangle left as stored.
TEST(SlideshowCreatorStep, TheCaptionsPageEditsTheStepsProfile)
{
    Step step;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    step->Prepare(bag.Get(), nullptr);
    // A reference into the step's own profile, so the checks after each GetDialogValues see the
    // new values without fetching them again.
    CSlideShowSettings& s = step->profile.settings;
    s.showCaptions = 1;
    s.captionVAlign = 0;
    // Set to something other than 0 on purpose: the page cannot show this value, and the later
    // check expects it to be reset when the page is taken.
    s.captionHAlign = 2;
    s.captionOverImage = 0;
    // Four distinct numbers, so that a lost, swapped or recalculated entry would be noticed after
    // the page was taken.
    const LONG rect[4] = { 5, 70, 90, 25 };
    std::copy(std::begin(rect), std::end(rect), s.captionRect);
    PageWindow parent(620, 420);
    HWND page = nullptr;
    ASSERT_EQ(step->CreateSettingsDialog(parent.hwnd, &page, bag.Get(), 4), S_OK);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    EXPECT_EQ(automation::CheckState(GetDlgItem(page, IDC_CAP_OUTPUT)), BST_CHECKED);
    EXPECT_EQ(automation::CheckState(GetDlgItem(page, IDC_CAP_AT_TOP)), BST_CHECKED);
    // Flips the box and then tells the page, because BM_SETCHECK sends no notification to the
    // parent. The message carries the control's handle, as a real click's does.
    auto click = [&](int id) {
        HWND box = GetDlgItem(page, id);
        SendMessage(box, BM_SETCHECK,
            SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
    };
    // Checks the last button of the range and clears the others. No click is sent, since
    // GetDialogValues reads the state of the buttons itself.
    CheckRadioButton(page, IDC_CAP_AT_TOP, IDC_CAP_AT_BOTTOM, IDC_CAP_AT_BOTTOM);
    click(IDC_CAP_OVER_IMAGE);
    ASSERT_EQ(step->GetDialogValues(page, bag.Get(), 4, TRUE), S_OK);
    EXPECT_EQ(s.captionVAlign, 1u);
    EXPECT_EQ(s.captionHAlign, 0u) << "the page has no horizontal choice";
    EXPECT_EQ(s.captionOverImage, 1u);
    EXPECT_TRUE(std::equal(std::begin(rect), std::end(rect), s.captionRect));

    click(IDC_CAP_OUTPUT);
    // The top and bottom choice is disabled together with the text, font and background controls.
    for (int id : { IDC_CAP_TEXT_BUTTON, IDC_CAP_FONT_BUTTON, IDC_CAP_BACKGROUND, IDC_CAP_AT_TOP })
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    // The page is still taken normally while its controls are disabled; the show merely has its
    // captions turned off.
    ASSERT_EQ(step->GetDialogValues(page, bag.Get(), 4, TRUE), S_OK);
    EXPECT_EQ(s.showCaptions, 0u);
    EXPECT_EQ(step->DestroySettingsDialog(page, 4), S_OK);
}

// The transitions page is the setup's effects page over the transitions the player plays
// only (its own, and the ones installed on the machine): the one checked there, with the
// timing typed for it and the order chosen, is what the package plays; the others stay out.
TEST(SlideshowCreatorStep, ATransitionCheckedOnItsPageIsInTheShow)
{
    const std::string pic = Picture("a.jpg", RGB(200, 40, 10));
    const std::string out = Folder("out") + "/moves.kds";
    Step step;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    ASSERT_EQ(step->Prepare(bag.Get(), nullptr), S_OK);
    step->exportOptions.outputPath = out.c_str();
    step->exportOptions.storageMode = kStoreInPackage;
    step->exportOptions.createExe = FALSE;
    step->exportOptions.includeThumbnails = FALSE;
    PageWindow parent(620, 420);
    HWND page = nullptr;
    ASSERT_EQ(step->CreateSettingsDialog(parent.hwnd, &page, bag.Get(), 5), S_OK);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(automation::IsVisible(page));

    // One root, the transitions, open, none of them checked yet.
    HWND tree = GetDlgItem(page, IDC_EFF_TREE);
    HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TreeNext(tree, root, TVGN_NEXT), nullptr) << "no root of the kit's effects";
    std::vector<HTREEITEM> leaves;
    // Goes through one level, the direct children of the root, in the order they are shown. That
    // order matters at the end, where a place in this list is compared with the package.
    for (HTREEITEM item = TreeNext(tree, root, TVGN_CHILD); item;
         item = TreeNext(tree, item, TVGN_NEXT))
        leaves.push_back(item);
    // The second transition is used below. Taking that one, and not the first, keeps a default of
    // zero from passing for the right place.
    ASSERT_GE(leaves.size(), 2u);
    for (HTREEITEM leaf : leaves)
        EXPECT_EQ(GetTreeCheck(tree, leaf), kTreeUnchecked);

    // The second transition chosen and checked with the space bar, its delay typed, and
    // "Cycle" for the order, as a person does it.
    ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaves[1])));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_EFF_DELAY)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_EFF_WAND))) << "no wand on a transition";
    automation::PressKey(tree, VK_SPACE);
    // The key press is only queued, so the check mark changes when the queue is run.
    glimmora::test::DispatchQueued();
    EXPECT_EQ(GetTreeCheck(tree, leaves[1]), kTreeChecked);
    automation::SetText(GetDlgItem(page, IDC_EFF_DELAY), "25");
    CheckRadioButton(page, IDC_EFF_RANDOM, IDC_EFF_CYCLE, IDC_EFF_CYCLE);
    ASSERT_EQ(step->GetDialogValues(page, bag.Get(), 5, TRUE), S_OK);
    const CEffectSet& effect = step->profile.settings.imageEffect;
    // A copy, while the line above is a reference into the profile. The key must stay the same
    // when the page is made again and works on that profile.
    const EffectKey chosen = effect.key;
    EXPECT_EQ(chosen.kind, kEffectKindTransform);
    EXPECT_EQ(effect.cycleOrder, 1u);
    EXPECT_EQ(step->DestroySettingsDialog(page, 5), S_OK);

    // The page made again (a wizard walked back and forth) keeps the step's effect table
    // whole, without the effect file appended a second time, and the timing typed before.
    const INT_PTR entries = step->profile.effectTable.GetSize();
    ASSERT_EQ(step->CreateSettingsDialog(parent.hwnd, &page, bag.Get(), 5), S_OK);
    EXPECT_EQ(step->profile.effectTable.GetSize(), entries);
    // Counts the entries with the chosen key. Exactly one may exist: none would mean the entry was
    // lost, two that the table was doubled. Its delay must be the 25 typed earlier.
    int timed = 0;
    for (INT_PTR i = 0; i < step->profile.effectTable.GetSize(); ++i) {
        const EffectEntry* entry = step->profile.effectTable.GetAt(i);
        if (SameEffect(entry->key, chosen)) {
            ++timed;
            EXPECT_EQ(entry->delay, 25u);
        }
    }
    EXPECT_EQ(timed, 1);
    EXPECT_EQ(step->DestroySettingsDialog(page, 5), S_OK);

    CPtrArray items;
    AddPhotoItems(items, { pic });
    CString message;
    int outcome = -1;
    IScenarioFunction* direct = step.step;
    // The step is run as the page left it, so the package below shows what was chosen there and
    // nothing set directly on the profile.
    EXPECT_EQ(
        direct->ProcessAll(&items, bag.Get(), nullptr, nullptr, nullptr, &message, &outcome), S_OK);
    DeleteBatchItems(&items);
    bag.Reset();
    ASSERT_NE(outcome, kShowExportError) << message.GetString();

    CShowPackageReader reader;
    ASSERT_EQ(reader.Open(out.c_str()), 0u);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(reader.ReadStream("S_TRANSITIONS", bytes));
    ShowTransitions transitions;
    ASSERT_TRUE(ParseShowTransitions(bytes.data(), bytes.size(), transitions));
    EXPECT_EQ(transitions.cycleOrder, 1u);
    ASSERT_EQ(transitions.entries.size(), 1u) << "only the checked transition";
    EXPECT_TRUE(SameEffect(transitions.entries[0].key, chosen));
    // Places count from zero, so the second leaf of the tree, leaves[1], is stored as 1.
    EXPECT_EQ(transitions.entries[0].order, 1u) << "its place in the player's list";
    EXPECT_EQ(transitions.entries[0].delay, 25u);
}

// A show over two pictures and a file that is no picture, thumbnails asked for and none
// cached: every file has one line saying what became of it, the file that could not be read
// shows no slide, and the errors counted are the lines that say error.
TEST(SlideshowCreatorStep, EachFileHasOneLineAndTheErrorsMatchTheLines)
{
    const std::vector<std::string> good
        = { Picture("a.jpg", RGB(200, 40, 10)), Picture("b.jpg", RGB(10, 200, 40)) };
    const std::string fake = HomePath("pics/fake.jpg");
    // The name ends like a picture's, so the file is accepted by name and the failure comes when
    // its content is read.
    WriteFileBytes(fake, "this is no picture");
    const std::string out = Folder("out") + "/mixed.kds";
    Step step;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    ASSERT_EQ(step->Prepare(bag.Get(), nullptr), S_OK);
    bag.Reset();
    step->exportOptions.outputPath = out.c_str();
    step->exportOptions.storageMode = kStoreInPackage;
    step->exportOptions.createExe = FALSE;
    step->exportOptions.includeThumbnails = TRUE;

    // The bad file stands between the good ones, so a slide for the last picture proves that the
    // run went on after the error.
    const ScenarioRun run = RunSavedScenario(step.step, { good[0], fake, good[1] });
    std::vector<std::string> lines;
    // Splits the log at its line ends: "a\r\nb" gives "a" and "b". With no further line end,
    // substr takes the rest and start moves to the end of the log. A closing line end does not add
    // an empty line.
    for (size_t start = 0; start < run.log.size();) {
        const size_t end = run.log.find("\r\n", start);
        lines.push_back(run.log.substr(start, end - start));
        start = end == std::string::npos ? run.log.size() : end + 2;
    }
    // Counts the lines with any of three error wordings. A complaint about a missing thumbnail
    // counts too, so the expected total of one also says that the good pictures raised none.
    size_t errorLines = 0;
    for (const std::string& line : lines)
        if (line.find(" - error.") != std::string::npos || line.find(": failed.") != std::string::npos
            || line.find("No cached thumbnail") != std::string::npos)
            ++errorLines;
    EXPECT_EQ(run.errors, errorLines) << run.log;
    EXPECT_EQ(run.errors, 1u) << run.log;
    // The search is by file name without the folder, so a line that leaves out the path counts as
    // well. Zero lines would mean a file passed over in silence, two that it was reported twice.
    for (const std::string& file : { good[0], fake, good[1] })
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) {
                          return line.find(GetFileName(file.c_str()).GetString())
                              != std::string::npos;
                      }),
            1)
            << file << "\n"
            << run.log;
    // The unreadable file's single line is the reading error, while the good files' lines below
    // report success.
    EXPECT_NE(run.log.find("Reading - " + fake + " - error."), std::string::npos) << run.log;
    for (const std::string& file : good)
        EXPECT_NE(run.log.find("Processing " + file + ": success"), std::string::npos) << run.log;

    CShowPackageReader reader;
    ASSERT_EQ(reader.Open(out.c_str()), 0u);
    std::vector<ShowPackageEntry> slides;
    ASSERT_TRUE(reader.ReadSlides(slides));
    EXPECT_EQ(slides.size(), good.size()) << "no slide for the file that is no picture";
}
