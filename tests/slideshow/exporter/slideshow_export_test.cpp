// tests/slideshow/exporter/slideshow_export_test.cpp
//
// The export run over batch items made from small pictures: the package read back table by
// table for each storage mode and option, the refusals and their result codes, the log, the
// program and screen-saver copies, and what a failed run leaves (nothing new, the older
// output untouched).
#include "slideshow/exporter/slideshow_export.h"

#include "album/item_records.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/shell/jpeg_transform.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/dialog_table.h"
#include "show/show_password.h"
#include "slideshow/export/show_package_reader.h"
#include "slideshow/model/stored_forms.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

using glimmora::test::FilesIn;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Makes the folder below the test home and returns its path. The result of CreateDirectory is
// ignored, so asking for a folder that is already there just gives its path. Only the last level
// is made, so a parent has to exist first.
std::string SlideshowExportFolder(const std::string& name)
{
    const std::string path = HomePath(name);
    CreateDirectory(path.c_str(), nullptr);
    return path;
}

// Saves a 40 x 30 picture of one colour. Tests that must tell two files apart pass different
// fills, since the same fill and format would give nothing to compare. A failed ASSERT here ends
// only this helper, and the calling test goes on.
void SlideshowExportPicture(const std::string& path, int format, COLORREF fill = RGB(200, 40, 10))
{
    KitBitmapPtr bitmap = NewBitmap(40, 30, 24, fill, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(KitSaveFile(path.c_str(), bitmap.Get(), format, 24, 0, 0, nullptr), KIT_SUCCESS)
        << path;
}

// Gives the file as a byte vector, the form in which the package reader returns images and sounds,
// so the two can be compared directly.
std::vector<BYTE> Bytes(const std::string& path)
{
    const std::string s = ReadFileBytes(path);
    return std::vector<BYTE>(s.begin(), s.end());
}

// A program with the packaged-show marker and an empty record inside.
std::string FakePlayer()
{
    // The length is 8 + 100 + 8 + 16 + 50 = 182 bytes, and tests use it as the offset where the
    // package must begin. The record room lies before the last 50 bytes, so an export has to fill
    // it in place and not at the end of the program.
    std::string program = "#!player" + std::string(100, 'p');
    program.append(reinterpret_cast<const char*>(kPackagedShowMarker), 8);
    program.append(16, '\0');
    program.append(50, 'q');
    return program;
}

// Batch items over files, each with an image record; released with the holder.
struct Items {
    // The array holds plain pointers, so the items live exactly as long as this holder. It must
    // outlast the Export call that is given it, and one holder can serve several runs.
    ~Items() { DeleteBatchItems(&items); }
    CBatchItem* Add(const std::string& path, const char* sound = nullptr)
    {
        // The smart pointer takes over the reference from new and drops it when Add returns. Tests
        // still reach the record later through GetItemRecord, so the item has to keep it alive.
        const auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
        record->m_path = path.c_str();
        // Without a sound the field keeps its default, and the slide is then expected to have no
        // sound bytes.
        if (sound)
            record->m_fields.sound = sound;
        auto* item = new CBatchItem(path.c_str());
        item->SetItem(record.Get());
        items.Add(item);
        return item;
    }
    CPtrArray items;
};

// What one run gives back, gathered so that tests can check the return code, the outcome, the text
// for the user and the log separately. The code starts at E_FAIL, so a run that never set it does
// not pass for a success.
struct ExportResult {
    HRESULT hr = E_FAIL;
    int result = -1;
    CString errorText;
    std::string log;
    DWORD errors = 0;
};

// Runs the export with a real processor logging to a file, then reads that log back. The options
// are taken by reference because the run writes to them: tests afterwards read the final output
// path and the creation time from the same object.
ExportResult Export(Items& items, CShowExportOptions& options, const CSlideShowProfile& profile,
    ProgressCallback callback = nullptr)
{
    ExportResult run;
    CBatchProcessor processor;
    const std::string logPath = HomePath("export.log");
    processor.SetLogToFile(TRUE, logPath.c_str());
    processor.OpenLog();
    ProgressContext progress;
    progress.processor = &processor;
    run.hr = BuildSlideShowPackage(&items.items, &options, &profile,
        ComPtr<CParamBag>::Adopt(CParamBag::Create()).Get(), callback, &progress, &run.errorText,
        &run.result);
    // The error count is fetched while the log is still open; the file is read only after
    // CloseLog, so that the text is complete.
    processor.GetResults(nullptr, &run.errors, nullptr, nullptr);
    processor.CloseLog(0);
    run.log = ReadFileBytes(logPath);
    return run;
}

// The base that tests change one setting at a time. The two folder names are set for every mode,
// though only the subfolder mode is expected to use them. Fields not set here keep their defaults,
// and tests rely on two of those: existing files are not overwritten, and conversion of a PNG is
// allowed.
CShowExportOptions Options(const std::string& output, DWORD mode)
{
    CShowExportOptions o;
    o.outputPath = output.c_str();
    o.storageMode = mode;
    o.createExe = FALSE;
    o.includeThumbnails = FALSE;
    o.imagesFolder = "Images";
    o.soundsFolder = "Sounds";
    return o;
}

// Reads the slide table of a package. The offset is 0 for a show file; for a program or screen
// saver it is the place where the package starts behind the program's bytes. EXPECT is used
// because ASSERT cannot leave a function that returns a value, so callers check the size before
// they index the result.
std::vector<ShowPackageEntry> Slides(const std::string& package, DWORD offset = 0)
{
    CShowPackageReader reader;
    std::vector<ShowPackageEntry> slides;
    EXPECT_EQ(reader.Open(package.c_str(), offset), 0u) << package;
    EXPECT_TRUE(reader.ReadSlides(slides));
    return slides;
}

// Reads the show-wide settings from their own stream, with the same meaning of the offset as in
// Slides. If the parse fails, the test is marked as failed and the caller still gets a ShowGeneral
// object.
ShowGeneral General(const std::string& package, DWORD offset = 0)
{
    CShowPackageReader reader;
    EXPECT_EQ(reader.Open(package.c_str(), offset), 0u);
    std::vector<BYTE> bytes;
    EXPECT_TRUE(reader.ReadStream("S_GENERAL", bytes));
    ShowGeneral general;
    EXPECT_TRUE(ParseShowGeneral(bytes.data(), bytes.size(), general));
    return general;
}

TEST(SlideshowExport, AnExistingOutputIsKeptWithoutLeaveToOverwrite)
{
    const std::string out = SlideshowExportFolder("out") + "/show.kds";
    WriteFileBytes(out, "older show");
    Items items;
    const std::string a = HomePath("a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    items.Add(a);
    CShowExportOptions options = Options(out, kStoreInPackage);
    const ExportResult run = Export(items, options, CSlideShowProfile());
    // A refusal is not reported through the HRESULT, which stays S_OK; callers have to look at the
    // result code and the error text.
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.result, kShowExportError);
    EXPECT_EQ(std::string(run.errorText), "File \"" + out + "\" already exists\r\n");
    EXPECT_EQ(ReadFileBytes(out), "older show");
    // The folder must hold just the old file, which also shows that no temporary file was left
    // behind.
    EXPECT_EQ(FilesIn(HomePath("out")), std::set<std::string> { "show.kds" });

    // A program is made under the output's name without an extension, as programs are
    // named here: that file is kept the same way.
    const std::string program = HomePath("out/trip");
    // Only "trip" exists, not "trip.kds", so the refusal can come only from a check made on the
    // program's final name, after the extension was dropped.
    WriteFileBytes(program, "older program");
    options = Options(HomePath("out/trip.kds"), kStoreInPackage);
    options.createExe = TRUE;
    const ExportResult again = Export(items, options, CSlideShowProfile());
    EXPECT_EQ(again.result, kShowExportError);
    EXPECT_EQ(std::string(again.errorText), "File \"" + program + "\" already exists\r\n");
    EXPECT_EQ(ReadFileBytes(program), "older program");
}

TEST(SlideshowExport, SingleFilePackageHoldsEverySlideAndConvertsOtherFormats)
{
    SlideshowExportFolder("pics");
    const std::string a = HomePath("pics/a.jpg"), b = HomePath("pics/b.png"),
                      c = HomePath("pics/c.bmp");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    SlideshowExportPicture(b, KIT_FMT_PNG, RGB(0, 0, 255));
    SlideshowExportPicture(c, KIT_FMT_BMP);
    const std::string sound = HomePath("pics/a.wav");
    // The content is not a playable sound, which is enough because the export is expected to store
    // the bytes as they are.
    WriteFileBytes(sound, "RIFF-sound");
    Items items;
    items.Add(a, sound.c_str());
    items.Add(b);
    items.Add(c);
    const std::string out = SlideshowExportFolder("out") + "/show.kds";
    CShowExportOptions options = Options(out, kStoreInPackage);
    options.titleText = "Trip";
    const ExportResult run = Export(items, options, CSlideShowProfile());
    ASSERT_EQ(run.hr, S_OK) << (LPCTSTR)run.errorText;
    EXPECT_EQ(run.result, kShowExportDone);
    EXPECT_TRUE(run.errorText.IsEmpty());
    EXPECT_EQ(run.errors, 0u) << run.log;
    // In this mode everything goes into the one file: no picture or sound folder may appear beside
    // it.
    EXPECT_EQ(FilesIn(HomePath("out")), std::set<std::string> { "show.kds" });

    const std::vector<ShowPackageEntry> slides = Slides(out);
    ASSERT_EQ(slides.size(), 3u);
    // Inside a package a slide carries the bare file name, not the full source path. A JPEG that
    // needs no turning goes in byte for byte, so its size field equals the source file's size.
    EXPECT_EQ(std::string(slides[0].path), "a.jpg");
    EXPECT_EQ(slides[0].image, Bytes(a));
    EXPECT_EQ(std::string(slides[0].soundPath), "a.wav");
    EXPECT_EQ(slides[0].sound, Bytes(sound));
    EXPECT_EQ(slides[0].size, Bytes(a).size());
    // The PNG went in as a JPEG, under that extension and format.
    EXPECT_EQ(std::string(slides[1].path), "b.jpg");
    EXPECT_EQ(slides[1].format, 98u);
    ASSERT_GE(slides[1].image.size(), 2u);
    // FF D8 is the start-of-image marker of a JPEG, so the data itself is checked and not just the
    // new extension.
    EXPECT_EQ(slides[1].image[0], 0xFF);
    EXPECT_EQ(slides[1].image[1], 0xD8);
    // For a converted picture the size field must describe the stored JPEG, not the PNG it was
    // made from.
    EXPECT_EQ(slides[1].size, slides[1].image.size());
    EXPECT_TRUE(slides[1].sound.empty());
    // A BMP is not converted with the default options: name and bytes stay as in the source.
    EXPECT_EQ(std::string(slides[2].path), "c.bmp");
    EXPECT_EQ(slides[2].image, Bytes(c));
    for (const ShowPackageEntry& s : slides) {
        EXPECT_EQ(s.width, 40u);
        EXPECT_EQ(s.height, 30u);
        EXPECT_NE(s.modified, 0u);
    }
    const ShowGeneral general = General(out);
    EXPECT_EQ(std::string(general.title), "Trip");
    // The creation time left in the options after the run is the one written to the package.
    EXPECT_EQ(general.created, options.createdTime);
    // The log names the source file, b.png, even though the slide is stored as b.jpg.
    EXPECT_NE(run.log.find("Processing " + b + ": success."), std::string::npos) << run.log;
}

// The options decide the slide fields and where the bytes go; read back table by table.
TEST(SlideshowExport, OptionsMatrixReadsBackAsWritten)
{
    SlideshowExportFolder("pics");
    const std::string a = HomePath("pics/a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    const std::string player = SlideshowExportFolder("player");
    WriteFileBytes(player + "/" + kShowScreenSaverProgram, FakePlayer());
    SetShowPlayerFolder(player.c_str());
    struct Case {
        DWORD mode;
        BOOL thumbnails;
        BOOL screenSaver;
        const char* made; // the file the run makes
    };
    const Case cases[] = {
        { kStoreInSubfolders, FALSE, FALSE, "show.kds" },
        { kStoreInSubfolders, TRUE, FALSE, "show.kds" },
        { kStoreInPackage, TRUE, FALSE, "show.kds" },
        { kStoreInPackage, TRUE, TRUE, "show.scr" },
        { kStoreLinks, FALSE, FALSE, "show.kds" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Each case gets a folder of its own, out0 to out4, because overwriting is off and a
        // second show.kds in one folder would be refused. The counter goes up only after
        // SCOPED_TRACE has used it, so trace and folder show the same number.
        const std::string folder = SlideshowExportFolder("out" + std::to_string(n++));
        Items items;
        auto* record = static_cast<CImageItem*>(items.Add(a)->GetItemRecord());
        // Every case has a thumbnail on the record, so a slide without one can only be the effect
        // of the options. Detach gives up the bitmap, which from then on belongs to the record.
        record->SetThumbnailBitmap(NewBitmap(16, 12, 24, RGB(1, 2, 3), nullptr).Detach());
        CShowExportOptions options = Options(folder + "/show.kds", c.mode);
        options.includeThumbnails = c.thumbnails;
        options.createScreenSaver = c.screenSaver;
        const ExportResult run = Export(items, options, CSlideShowProfile());
        ASSERT_EQ(run.result, kShowExportDone) << (LPCTSTR)run.errorText << run.log;
        const std::string made = folder + "/" + c.made;
        // The run writes the real name back into the options: for the screen saver "show.kds"
        // becomes "show.scr", otherwise it stays the same.
        EXPECT_EQ(std::string(options.outputPath), made);

        DWORD offset = 0;
        if (c.screenSaver) {
            const std::vector<BYTE> bytes = Bytes(made);
            PackagedShowRecord shown;
            // Only the first 182 bytes, the program part, are handed over to be read. The filled
            // record must say that a package is present and that it starts at 182, directly behind
            // the program; that value then serves as the offset for reading the slides.
            ASSERT_TRUE(ReadPackagedShowRecord(bytes.data(), FakePlayer().size(), shown));
            EXPECT_EQ(shown.packaged, 1u);
            EXPECT_EQ(shown.packageOffset, FakePlayer().size());
            EXPECT_EQ(shown.settingsId, options.createdTime);
            offset = shown.packageOffset;
        }
        const std::vector<ShowPackageEntry> slides = Slides(made, offset);
        ASSERT_EQ(slides.size(), 1u);
        const ShowPackageEntry& s = slides[0];
        // With links the slide keeps the full source path, as the picture stays where it is; the
        // other modes store the bare name. Image bytes are in the table only when the package
        // itself is the store.
        EXPECT_EQ(std::string(s.path), c.mode == kStoreLinks ? a : "a.jpg");
        EXPECT_EQ(!s.image.empty(), c.mode == kStoreInPackage);
        // A screen saver gets no thumbnails even when they are asked for: the fourth case sets
        // both options and expects none.
        EXPECT_EQ(!s.thumbnail.empty(), c.thumbnails && !c.screenSaver);
        const ShowGeneral general = General(made, offset);
        EXPECT_EQ(general.storageMode, c.mode);
        // The folder name given in the options is recorded only when subfolders are used; in the
        // other modes the field must be empty although Options filled it in.
        EXPECT_EQ(std::string(general.imagesFolder), c.mode == kStoreInSubfolders ? "Images" : "");
        if (c.mode == kStoreInSubfolders)
            EXPECT_EQ(Bytes(folder + "/Images/a.jpg"), Bytes(a));
        EXPECT_EQ(FilesIn(folder).count("Images"), c.mode == kStoreInSubfolders ? 1u : 0u);
    }
    // The player folder is set outside the test's own objects and would outlast it, so it is put
    // back for the tests that follow.
    SetShowPlayerFolder(nullptr);
}

TEST(SlideshowExport, SubfolderCopiesOfTheSameNameKeepEachPicture)
{
    SlideshowExportFolder("one");
    SlideshowExportFolder("two");
    const std::string a1 = HomePath("one/a.jpg"), a2 = HomePath("two/a.jpg");
    SlideshowExportPicture(a1, KIT_FMT_EXIF_JPEG, RGB(255, 0, 0));
    SlideshowExportPicture(a2, KIT_FMT_EXIF_JPEG, RGB(0, 255, 0));
    // Guards the test itself: if both pictures had the same bytes, a copy that overwrote the other
    // would go unnoticed.
    ASSERT_NE(Bytes(a1), Bytes(a2));
    Items items;
    items.Add(a1);
    items.Add(a2);
    const std::string folder = SlideshowExportFolder("out");
    CShowExportOptions options = Options(folder + "/show.kds", kStoreInSubfolders);
    const ExportResult run = Export(items, options, CSlideShowProfile());
    ASSERT_EQ(run.result, kShowExportDone) << run.log;
    const std::vector<ShowPackageEntry> slides = Slides(folder + "/show.kds");
    ASSERT_EQ(slides.size(), 2u);
    // Both sources are called a.jpg, so at least one copy needs another name. The name in the
    // slide table must be the one used in the Images folder, or the show would display the wrong
    // picture.
    EXPECT_NE(slides[0].path, slides[1].path);
    EXPECT_EQ(Bytes(folder + "/Images/" + std::string(slides[0].path)), Bytes(a1));
    EXPECT_EQ(Bytes(folder + "/Images/" + std::string(slides[1].path)), Bytes(a2));
}

TEST(SlideshowExport, FormatsThatMayNotBeConvertedAreLeftOutAndLogged)
{
    const std::string a = HomePath("a.jpg"), b = HomePath("b.png");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    SlideshowExportPicture(b, KIT_FMT_PNG);
    Items items;
    items.Add(a);
    items.Add(b);
    const std::string out = SlideshowExportFolder("out") + "/show.kds";
    CShowExportOptions options = Options(out, kStoreInPackage);
    // With no conversion allowed the PNG has no way into the package, while the JPEG needs none.
    options.conversion = 0;
    const ExportResult run = Export(items, options, CSlideShowProfile());
    // An item left out does not fail the run. It counts as an error and is logged, but the package
    // is still made with the rest and the outcome is "done".
    EXPECT_EQ(run.result, kShowExportDone);
    EXPECT_NE(run.log.find("Wrong image fromat \"" + b + "\", skipped.\r\n"), std::string::npos)
        << run.log;
    EXPECT_GE(run.errors, 1u);
    EXPECT_EQ(run.log.find("Processing " + b + ": success."), std::string::npos) << run.log;
    const std::vector<ShowPackageEntry> slides = Slides(out);
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(std::string(slides[0].path), "a.jpg");
}

TEST(SlideshowExport, MultiPageItemsGiveOneSlidePerPageFile)
{
    SlideshowExportFolder("pages");
    const std::string p1 = HomePath("pages/doc_1.jpg"), p2 = HomePath("pages/doc_2.jpg");
    SlideshowExportPicture(p1, KIT_FMT_EXIF_JPEG);
    SlideshowExportPicture(p2, KIT_FMT_EXIF_JPEG, RGB(9, 9, 9));
    const std::string single = HomePath("single.jpg");
    SlideshowExportPicture(single, KIT_FMT_EXIF_JPEG);
    Items items;
    // doc.tif itself is never written. Its slides must come from the two page files set as results
    // for pages 0 and 1.
    CBatchItem* doc = items.Add(HomePath("doc.tif"));
    doc->SetPageCount(2);
    doc->SetResultFile(p1.c_str(), 0, 0);
    doc->SetResultFile(p2.c_str(), 0, 1);
    // Three pages said, none with a file: the item's current file is its only slide.
    CBatchItem* plain = items.Add(single);
    plain->SetPageCount(3);
    const std::string out = SlideshowExportFolder("out") + "/show.kds";
    CShowExportOptions options = Options(out, kStoreInPackage);
    const ExportResult run = Export(items, options, CSlideShowProfile());
    ASSERT_EQ(run.result, kShowExportDone) << run.log;
    const std::vector<ShowPackageEntry> slides = Slides(out);
    // Two slides from the document and one from the plain item, in the order of the items and,
    // within the document, of its pages.
    ASSERT_EQ(slides.size(), 3u);
    EXPECT_EQ(std::string(slides[0].path), "doc_1.jpg");
    EXPECT_EQ(std::string(slides[1].path), "doc_2.jpg");
    EXPECT_EQ(slides[1].image, Bytes(p2));
    EXPECT_EQ(std::string(slides[2].path), "single.jpg");
}

TEST(SlideshowExport, CancelThroughTheCallbackStillMakesThePackage)
{
    const std::string a = HomePath("a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    Items items;
    items.Add(a);
    items.Add(a);
    const std::string out = SlideshowExportFolder("out") + "/show.kds";
    CShowExportOptions options = Options(out, kStoreInPackage);
    // A negative return from the callback asks the run to stop; any other call here gets 1 and
    // lets it go on.
    const ExportResult run = Export(items, options, CSlideShowProfile(),
        [](int, int, ProgressContext* context) { return context->code == 2 ? -1 : 1; });
    EXPECT_EQ(run.result, kShowExportCancelled);
    // The package must open and have a readable slide table, since Slides checks both, but with no
    // slide in it: the stop came before either of the two items was stored.
    EXPECT_TRUE(Slides(out).empty());
}

TEST(SlideshowExport, AFailedRunLeavesTheOlderOutputAndNoTemporaryFiles)
{
    const std::string a = HomePath("a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    const std::string folder = SlideshowExportFolder("out");
    // The name has no extension, so it is already the final program name and the older file lies
    // exactly where the new one would go.
    const std::string out = folder + "/show";
    WriteFileBytes(out, "older program");
    const std::string empty = SlideshowExportFolder("empty");
    SetShowPlayerFolder(empty.c_str()); // no player to copy
    Items items;
    items.Add(a);
    CShowExportOptions options = Options(out, kStoreInPackage);
    options.createExe = TRUE;
    // Overwriting is allowed so that the run gets past the check for an existing file and fails
    // later, when it has no player to copy.
    options.overwrite = TRUE;
    std::string told;
    // The missing player brings up a notice, which would otherwise wait for a user. The responder
    // keeps its text and closes it. It writes to a local variable by reference, so that variable
    // has to live until the run is over.
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        told = glimmora::automation::WindowText(GetDlgItem(dialog, IDC_SHOW_MISSING_LINK));
        EndDialog(dialog, IDOK);
    });
    const ExportResult run = Export(items, options, CSlideShowProfile());
    SetShowPlayerFolder(nullptr);
    EXPECT_EQ(told, empty) << "the notice names the folder the player belongs in";
    EXPECT_EQ(run.result, kShowExportError);
    EXPECT_NE(run.log.find("Failed to create executable file!"), std::string::npos) << run.log;
    // The older file may be replaced only once the new one is complete, so after the failure it
    // must still have its content.
    EXPECT_EQ(ReadFileBytes(out), "older program");
    EXPECT_EQ(FilesIn(folder), std::set<std::string> { "show" });
}

// Settings of an older version chose the program under a name ending in ".exe": the program
// is made under the name without it, as programs are named here.
TEST(SlideshowExport, ProgramReplacesTheOlderOneAndAutorunNamesIt)
{
    const std::string a = HomePath("a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    const std::string player = SlideshowExportFolder("player");
    WriteFileBytes(player + "/" + kShowPlayerProgram, FakePlayer());
    SetShowPlayerFolder(player.c_str());
    const std::string folder = SlideshowExportFolder("out");
    const std::string out = folder + "/show";
    WriteFileBytes(out, "older program");
    Items items;
    items.Add(a);
    CShowExportOptions options = Options(folder + "/show.exe", kStoreInPackage);
    options.createExe = TRUE;
    options.overwrite = TRUE;
    options.createAutorun = TRUE;
    const ExportResult run = Export(items, options, CSlideShowProfile());
    SetShowPlayerFolder(nullptr);
    ASSERT_EQ(run.result, kShowExportDone) << run.log;
    // The exact set of names shows that no show.exe and no temporary file was left next to the
    // program.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string> { "show", "autorun.inf" }));
    EXPECT_TRUE(GetFileAttributes(out.c_str()) != INVALID_FILE_ATTRIBUTES);
    const std::vector<BYTE> bytes = Bytes(out);
    // The older file has 13 bytes and the player alone 182, so a larger file can only be the new
    // program with its package behind it.
    ASSERT_GT(bytes.size(), FakePlayer().size()) << "the older program stayed";
    PackagedShowRecord shown;
    ASSERT_TRUE(ReadPackagedShowRecord(bytes.data(), FakePlayer().size(), shown));
    EXPECT_EQ(shown.packageOffset, FakePlayer().size());
    EXPECT_EQ(Slides(out, shown.packageOffset).size(), 1u);
    const std::string autorun = ReadFileBytes(folder + "/autorun.inf");
    const size_t open = autorun.find("open=show");
    ASSERT_NE(open, std::string::npos) << autorun;
    // "open=show" is 9 characters long, so this looks at the character right after it. It must be
    // a line end; with "open=show.exe" it would be a dot. If the text ended there, the index would
    // give a zero character, which is not found either.
    EXPECT_TRUE(std::string("\r\n").find(autorun[open + 9]) != std::string::npos) << autorun;
}

// A player that records how it was started (its own path, then its arguments, a line each)
// and ends; the packaged-show marker after its script, as in a real player.
std::string RecordingPlayer(const std::string& record)
{
    // The shell repeats the printf format for each argument, which gives one line apiece. The text
    // goes to a .tmp file that is then renamed, so a test waiting for the record never sees it
    // half written. "exit 0" stops the shell before it reaches the binary bytes that follow. The
    // record path stands in single quotes and must not contain one.
    std::string program = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record + ".tmp'\nmv '"
        + record + ".tmp' '" + record + "'\nexit 0\n";
    program.append(reinterpret_cast<const char*>(kPackagedShowMarker), 8);
    program.append(16, '\0');
    return program;
}

// "Run slideshow after" starts what was made: the program made from the player runs itself;
// a show file is played by the player with the file named.
TEST(SlideshowExport, RunAfterStartsThePlayerOnWhatWasMade)
{
    const std::string a = HomePath("a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    const std::string player = SlideshowExportFolder("player");
    const std::string record = HomePath("started");
    const std::string fake = player + "/" + kShowPlayerProgram;
    WriteFileBytes(fake, RecordingPlayer(record));
    // The player has to be executable to be started at all, and so does the program made from it,
    // which the first case runs.
    chmod(fake.c_str(), 0755);
    SetShowPlayerFolder(player.c_str());
    const std::string folder = SlideshowExportFolder("made");
    // The first case makes the program "show", which is started without arguments and so records
    // one line, its own path. The second makes only a show file, so the player is started with
    // that file and records two lines.
    const struct {
        const char* output;
        BOOL program;
        std::string started;
    } cases[] = {
        { "/show.exe", TRUE, folder + "/show\n" },
        { "/show.kds", FALSE, fake + "\n" + folder + "/show.kds\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // Removes the record of the case before; otherwise the wait would end at once on the old
        // file. On the first round there is nothing to delete, and that does no harm.
        DeleteFile(record.c_str());
        Items items;
        items.Add(a);
        CShowExportOptions options = Options(folder + c.output, kStoreInPackage);
        options.createExe = c.program;
        options.overwrite = TRUE;
        options.runAfter = TRUE;
        const ExportResult run = Export(items, options, CSlideShowProfile());
        ASSERT_EQ(run.result, kShowExportDone) << run.log;
        // The started program runs on its own beside the test, so its record may appear some time
        // after the export has returned.
        ASSERT_TRUE(glimmora::test::WaitUntil([&] {
            return GetFileAttributes(record.c_str()) != INVALID_FILE_ATTRIBUTES;
        })) << "nothing was started";
        EXPECT_EQ(ReadFileBytes(record), c.started);
    }
    SetShowPlayerFolder(nullptr);
}

// A JPEG of w x h whose EXIF block says it is to be turned (orientation 6: 90 degrees).
void TurnedPicture(const std::string& path, int w, int h)
{
    KitBitmapPtr bitmap = NewBitmap(w, h, 24, RGB(10, 120, 200), nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(
        KitSaveFile(path.c_str(), bitmap.Get(), KIT_FMT_JFIF, 24, 0, 0, nullptr), KIT_SUCCESS);
    const std::string jpeg = ReadFileBytes(path);
    // "Exif", then a little-endian TIFF header and one directory entry: 0x0112 SHORT 1 = 6.
    const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    // The block contains zero bytes, so both strings are built with explicit lengths; without them
    // they would end at the first zero.
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 + 26 = 32 bytes of body
    // give 34, written high byte first as 00 22.
    const size_t length = body.size() + 2;
    const std::string app1 = std::string("\xFF\xE1") + static_cast<char>(length >> 8)
        + static_cast<char>(length & 0xFF) + body;
    // The new segment goes right behind the two-byte start marker, ahead of everything the picture
    // was saved with.
    WriteFileBytes(path, jpeg.substr(0, 2) + app1 + jpeg.substr(2));
}

TEST(SlideshowExport, TurnedPhotosGoInUprightAndTheSourceIsLeftAlone)
{
    const std::string a = HomePath("turned.jpg");
    TurnedPicture(a, 48, 32);
    const std::string original = ReadFileBytes(a);
    // Makes sure the hand-made block is recognised as a rotation; if it were not, the rest would
    // be testing an ordinary picture.
    ASSERT_TRUE(IsExifRotated(a.c_str()));
    // Links are left out because that mode makes no copy that could be turned.
    for (DWORD mode : { kStoreInPackage, kStoreInSubfolders }) {
        SCOPED_TRACE(mode);
        Items items;
        items.Add(a);
        const std::string folder = SlideshowExportFolder("out" + std::to_string(mode));
        CShowExportOptions options = Options(folder + "/show.kds", mode);
        const ExportResult run = Export(items, options, CSlideShowProfile());
        ASSERT_EQ(run.result, kShowExportDone) << run.log;
        EXPECT_EQ(run.errors, 0u) << run.log;
        const std::vector<ShowPackageEntry> slides = Slides(folder + "/show.kds");
        ASSERT_EQ(slides.size(), 1u);
        // A quarter turn swaps the sides: the 48 x 32 source must be listed as 32 x 48.
        EXPECT_EQ(slides[0].width, 32u);
        EXPECT_EQ(slides[0].height, 48u);
        const std::string stored = mode == kStoreInPackage
            ? std::string(slides[0].image.begin(), slides[0].image.end())
            : ReadFileBytes(folder + "/Images/turned.jpg");
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformationMemory(
                      reinterpret_cast<const BYTE*>(stored.data()), stored.size(), &info, nullptr),
            KIT_SUCCESS);
        // The width is read from the stored JPEG itself, so swapping only the numbers in the slide
        // table would not be enough.
        EXPECT_EQ(info.Width, 32);
        // The turning has to be done on a copy; the user's own file must stay the same to the
        // byte.
        EXPECT_EQ(ReadFileBytes(a), original);
    }
}

TEST(SlideshowExport, MusicTextureAndCaptionsFollowTheProfile)
{
    SlideshowExportFolder("music");
    const std::string a = HomePath("a.jpg"), texture = HomePath("texture.png");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    SlideshowExportPicture(texture, KIT_FMT_PNG);
    const std::string one = HomePath("music/one.mp3"), two = HomePath("music/two.mp3");
    WriteFileBytes(one, "first track");
    WriteFileBytes(two, "second track");
    const std::string playlist = HomePath("music/list.m3u");
    // The playlist gives a bare name, which has to be looked up in the playlist's own folder,
    // music, for the second track to be found.
    WriteFileBytes(playlist, "#EXTM3U\r\ntwo.mp3\r\n");
    CSlideShowProfile profile;
    profile.playMusic = 1;
    // One track named directly, one reached through the playlist, and one that is never created,
    // to see how a missing file is handled.
    profile.settings.musicFiles = { one.c_str(), playlist.c_str(), HomePath("gone.mp3").c_str() };
    profile.settings.backgroundTexture = texture.c_str();
    profile.settings.showCaptions = 1;
    profile.settings.captionText = "<Name>!";

    struct Case {
        DWORD mode;
        const char* first; // the stored name of the first track
    };
    for (const Case& c : { Case { kStoreInPackage, "one.mp3" },
             Case { kStoreInSubfolders, "one.mp3" }, Case { kStoreLinks, nullptr } }) {
        SCOPED_TRACE(c.mode);
        Items items;
        items.Add(a);
        const std::string folder = SlideshowExportFolder("out" + std::to_string(c.mode));
        CShowExportOptions options = Options(folder + "/show.kds", c.mode);
        const ExportResult run = Export(items, options, profile);
        ASSERT_EQ(run.hr, S_OK) << (LPCTSTR)run.errorText;
        CShowPackageReader reader;
        ASSERT_EQ(reader.Open((folder + "/show.kds").c_str()), 0u);
        std::vector<ShowPackageMusic> music;
        ASSERT_TRUE(reader.ReadMusic(music));
        // Modes that copy have to load each track, so gone.mp3 drops out and 2 remain. Links load
        // nothing, and all 3 entries stay.
        ASSERT_EQ(music.size(), c.mode == kStoreLinks ? 3u : 2u) << run.log;
        // A null name in the case table stands for the full source path, which is what a link
        // stores.
        EXPECT_EQ(std::string(music[0].path), c.first ? c.first : one);
        if (c.mode == kStoreInPackage) {
            EXPECT_EQ(music[1].sound, Bytes(two));
            EXPECT_NE(
                run.log.find("Cannot load file '" + HomePath("gone.mp3") + "'!"), std::string::npos)
                << run.log;
        }
        if (c.mode == kStoreInSubfolders)
            EXPECT_EQ(ReadFileBytes(folder + "/Sounds/two.mp3"), "second track");
        // The texture is converted as the slides are, and stored whatever the mode.
        std::vector<BYTE> stored;
        ASSERT_TRUE(reader.ReadStream("S_TEXTURE", stored));
        ASSERT_GE(stored.size(), 2u);
        EXPECT_EQ(stored[0], 0xFF);
        EXPECT_EQ(stored[1], 0xD8);
        std::vector<ShowPackageEntry> slides;
        ASSERT_TRUE(reader.ReadSlides(slides));
        ASSERT_EQ(slides.size(), 1u);
        // The <Name> field becomes the file name with its extension, and the text around it is
        // kept as it stands.
        EXPECT_EQ(std::string(slides[0].caption), "a.jpg!");
    }
}

TEST(SlideshowExport, PasswordsTheBlockCannotHoldAreRefused)
{
    const std::string a = HomePath("a.jpg");
    SlideshowExportPicture(a, KIT_FMT_EXIF_JPEG);
    Items items;
    items.Add(a);
    const std::string folder = SlideshowExportFolder("out");
    CShowExportOptions options = Options(folder + "/show.kds", kStoreInPackage);
    // The limit is tested from both sides: 116 characters are one too many, 115 just fit.
    options.password = CString('x', 116);
    ExportResult run = Export(items, options, CSlideShowProfile());
    EXPECT_EQ(run.result, kShowExportError);
    // The refusal comes before anything is written, which is also why the next run can use the
    // same name without leave to overwrite.
    EXPECT_TRUE(FilesIn(folder).empty());

    options.password = CString('x', 115);
    run = Export(items, options, CSlideShowProfile());
    ASSERT_EQ(run.result, kShowExportDone) << (LPCTSTR)run.errorText;
    const ShowGeneral general = General(folder + "/show.kds");
    ASSERT_TRUE(general.hasPassword);
    // The stored block is checked against the password at its greatest length, so a block that had
    // cut off the last character without notice would be found here.
    EXPECT_TRUE(CheckShowPassword(
        options.password, general.password, sizeof general.password, GetShowPasswordParameters()));
}

} // namespace
