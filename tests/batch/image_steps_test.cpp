// tests/batch/image_steps_test.cpp
//
// Steps that write images: Save format under each existing-file rule, a destination that
// cannot be written (a clear message, and an older file left whole), page names of a
// multi-page source, the multi-page step's overwrite and add rules, thumbnails, and a stamp
// that shows the run's running number.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch_test_util.h"
#include "core/file_functions.h"
#include "core/options.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/stamp_frame_functions.h"
#include "imageedit/stamp_renderer.h"
#include "imagefile/image_saving.h"
#include "platform/imaging/kit.h"
#include "property_set/property_set.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using batch_test::BagHolder;
using batch_test::StepHolder;
using glimmora::test::HomePath;

namespace {

// Returns -1 when the kit cannot read the file, so a missing or broken output never equals an
// expected page count.
int Pages(const std::string& path)
{
    KitFileInfo info {};
    return KitFileInformation(path.c_str(), &info, nullptr) == KIT_SUCCESS ? info.TotalPages : -1;
}

// Returns -1 for a file the kit cannot read. Comparing the result with the source's width
// therefore answers two questions at once: the file is a picture, and it is the one this test
// wrote.
int Width(const std::string& path)
{
    KitFileInfo info {};
    return KitFileInformation(path.c_str(), &info, nullptr) == KIT_SUCCESS ? info.Width : -1;
}

// The outcome starts at -1, which differs from the 0 of a success and the 1000 of an error, so a
// step that returns without setting it fails either comparison.
struct Outcome {
    int outcome = -1;
    CString message;
};

// Runs the step for one zero-based page and then frees the item's work data, so the next page of
// the same item does not start from this page's data. The item itself stays usable: callers still
// ask it for its current file afterwards. A test that wants the bitmap has to call ProcessItem
// itself instead of this helper.
Outcome Save(CSaveFormatFunction* f, CBatchItem& item, int page, CParamBag* bag)
{
    ProgressContext context;
    Outcome o;
    f->ProcessItem(&item, page, bag, nullptr, &context, &o.message, &o.outcome);
    item.FreeWorkData();
    return o;
}

} // namespace

TEST(SaveFormat, ExistingFileRules)
{
    const std::string src = HomePath("src/photo.png");
    CreateFolderPath(nullptr, HomePath("src").c_str(), FALSE, FALSE);
    CreateFolderPath(nullptr, HomePath("out").c_str(), FALSE, FALSE);
    ASSERT_TRUE(batch_test::WritePicture(src, 40, 30, 0x336699, KIT_FMT_PNG));
    const std::string target = HomePath("out/photo.jpg");
    // The first field goes into the bag as the existing-file rule. The last two say where the 40
    // pixel wide picture must turn up: in the target itself, or in a numbered file beside it.
    struct Row {
        DWORD existing;
        int outcome;
        bool replaced;
        bool variant;
    };
    // Rule 0 refuses with outcome 1000, rule 1 replaces photo.jpg, and rule 2 keeps photo.jpg and
    // writes photo001.jpg.
    const Row rows[] = { { 0, 1000, false, false }, { 1, 0, true, false }, { 2, 0, false, true } };
    for (const Row& row : rows) {
        // Every row starts from the same state: a target that holds plain text and no numbered
        // file. The text has no width the kit could read, so a width of 40 can only come from this
        // row's save.
        glimmora::test::WriteFileBytes(target, "OLDER FILE");
        remove(HomePath("out/photo001.jpg").c_str());
        StepHolder<CSaveFormatFunction> f(kFuncSaveFormat);
        BagHolder holder;
        holder.bag->PutString(kBagDestFolder, HomePath("out").c_str());
        holder.bag->PutDword(kBagOverwriteFile, row.existing);
        CBatchItem item(src.c_str());
        Outcome o = Save(f.step, item, 0, holder.bag);
        EXPECT_EQ(o.outcome, row.outcome) << row.existing << (LPCTSTR)o.message;
        EXPECT_EQ(Width(target) == 40, row.replaced) << row.existing;
        EXPECT_EQ(Width(HomePath("out/photo001.jpg")) == 40, row.variant) << row.existing;
        // A refused save must leave the old bytes alone, yet the item's current file still becomes
        // the target path rather than staying on the source.
        if (row.existing == 0) {
            EXPECT_EQ(glimmora::test::ReadFileBytes(target), "OLDER FILE");
            EXPECT_EQ(item.GetCurrentFile(0), CString(target.c_str()));
            EXPECT_NE(o.message.Find("already exists"), -1);
        }
    }
}

TEST(SaveFormat, AnUnwritableDestinationLeavesNoPartialFile)
{
    const std::string src = HomePath("photo.png");
    ASSERT_TRUE(batch_test::WritePicture(src, 20, 20, 0x808080, KIT_FMT_PNG));
    // A destination below a plain file cannot take any file.
    glimmora::test::WriteFileBytes(HomePath("plain"), "x");
    {
        StepHolder<CSaveFormatFunction> f(kFuncSaveFormat);
        BagHolder holder;
        holder.bag->PutString(kBagDestFolder, HomePath("plain/out").c_str());
        // Overwriting is allowed, so the error below cannot be the refusal that rule 0 gives for
        // an existing file.
        holder.bag->PutDword(kBagOverwriteFile, 1);
        CBatchItem item(src.c_str());
        Outcome o = Save(f.step, item, 0, holder.bag);
        EXPECT_EQ(o.outcome, 1000);
        EXPECT_NE(o.message.Find(" - error."), -1) << (LPCTSTR)o.message;
        // The error says why, naming the folder that could not take the file.
        const CString why = o.message.Mid(o.message.Find(" - error.") + 9);
        // The 9 skipped above is the length of " - error.", so only the reason itself is searched.
        // A path that stands before the marker would not satisfy this check.
        EXPECT_NE(why.Find(HomePath("plain/out").c_str()), -1) << (LPCTSTR)o.message;
        // Find gives -1 when there is no colon, and a colon at index 0 or 1 is refused too, so
        // some text has to stand in front of it.
        EXPECT_GT(why.Find(':'), 1) << (LPCTSTR)o.message;
    }
    // A write that fails half-way (the format cannot be written) leaves the older file whole
    // and no temporary file beside it.
    CreateFolderPath(nullptr, HomePath("out").c_str(), FALSE, FALSE);
    glimmora::test::WriteFileBytes(HomePath("out/photo.wmf"), "OLDER FILE");
    StepHolder<CSaveFormatFunction> f(kFuncSaveFormat);
    // Format code and extension are separate fields and both have to be set. The extension makes
    // the target photo.wmf, the name of the older file, while the code selects the writer that
    // fails.
    f->saveOptions.SelectFormatCode(KIT_FMT_WMF);
    f->extension = "wmf";
    BagHolder holder;
    holder.bag->PutString(kBagDestFolder, HomePath("out").c_str());
    holder.bag->PutDword(kBagOverwriteFile, 1);
    CBatchItem item(src.c_str());
    Outcome o = Save(f.step, item, 0, holder.bag);
    EXPECT_EQ(o.outcome, 1000);
    // A position above 0 means that the message has text before the marker; the space at the
    // marker's end shows that a reason is attached after it.
    EXPECT_GT(o.message.Find(" - error. "), 0) << (LPCTSTR)o.message;
    EXPECT_EQ(glimmora::test::ReadFileBytes(HomePath("out/photo.wmf")), "OLDER FILE");
    // The older file is the one entry allowed here. A temporary file left behind by the failed
    // write would raise the count to 2.
    CStringArray files;
    CollectFilesBelow(HomePath("out").c_str(), files);
    EXPECT_EQ(files.GetSize(), 1);
}

TEST(SaveFormat, PagesOfAMultiPageSource)
{
    const std::string src = HomePath("scan.tif");
    // Builds the source page by page. The pages are 10, 11 and 12 pixels wide, so the width of an
    // output file tells which page it came from.
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(
            batch_test::WritePicture(HomePath("p.tif"), 10 + page, 10, 0x112233, KIT_FMT_TIF));
        KitBitmap b {};
        ASSERT_EQ(KitLoadBitmap(HomePath("p.tif").c_str(), &b, 24, 0), KIT_SUCCESS);
        // Page 0 is saved with flag 0 and starts the file; pages 1 and 2 are appended to it.
        ASSERT_EQ(
            KitSaveFile(src.c_str(), &b, KIT_FMT_TIF, 24, 0, page ? KIT_SAVE_APPEND : 0, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&b);
    }
    CreateFolderPath(nullptr, HomePath("jpg").c_str(), FALSE, FALSE);
    CreateFolderPath(nullptr, HomePath("tif").c_str(), FALSE, FALSE);
    {
        StepHolder<CSaveFormatFunction> f(kFuncSaveFormat);
        BagHolder holder;
        holder.bag->PutString(kBagDestFolder, HomePath("jpg").c_str());
        CBatchItem item(src.c_str());
        // The item is told its page count by hand, before the first page is processed, because the
        // names depend on it: a source with several pages gets a page suffix.
        item.SetPageCount(3);
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(Save(f.step, item, page, holder.bag).outcome, 0);
        // Page indexes count from 0 but the suffix counts from 1, so scan(2).jpg must hold page
        // index 1, whose width is 10 + 1 = 11.
        EXPECT_EQ(Width(HomePath("jpg/scan(2).jpg")), 11);
    }
    StepHolder<CSaveFormatFunction> f(kFuncSaveFormat);
    f->saveOptions.SelectFormatCode(KIT_FMT_TIF);
    // With this flag and a format that can hold several pages, the pages go into one scan.tif
    // without a suffix instead of into one file each.
    f->saveMultiPage = 1;
    // An older file combined with the overwrite rule is the difficult case: page 0 has to replace
    // it, while pages 1 and 2 have to be added to the new file. If each page applied the rule
    // afresh, one page would be left at the end instead of three.
    glimmora::test::WriteFileBytes(HomePath("tif/scan.tif"), "OLDER FILE");
    BagHolder holder;
    holder.bag->PutString(kBagDestFolder, HomePath("tif").c_str());
    holder.bag->PutDword(kBagOverwriteFile, 1);
    CBatchItem item(src.c_str());
    // One step object and one item serve all the pages of this file, as they do in the loop above.
    item.SetPageCount(3);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(Save(f.step, item, page, holder.bag).outcome, 0);
    EXPECT_EQ(Pages(HomePath("tif/scan.tif")), 3);
}

TEST(MultiPageImage, OverwriteAndAddRules)
{
    const std::string a = HomePath("a.png"), b = HomePath("b.png");
    ASSERT_TRUE(batch_test::WritePicture(a, 8, 8, 0xFF0000, KIT_FMT_PNG));
    ASSERT_TRUE(batch_test::WritePicture(b, 9, 9, 0x00FF00, KIT_FMT_PNG));
    const std::string out = HomePath("all.tif");
    // Each call makes a new step and so stands for a new run, while both pictures of a call go
    // through the same step. That is how the overwrite rule can clear the file for the first
    // picture and still add the second. The result is the sum of the outcomes: 0 if both
    // succeeded, 2000 if both failed with 1000.
    auto run = [&](DWORD action) {
        StepHolder<CMultiPageImageFunction> f(kFuncMultiPage);
        // The step's extension takes the place of the typed one: all.typed with "tif" is written
        // to all.tif, the path whose pages are counted below.
        f->outputFile = HomePath("all.typed").c_str();
        f->extension = "tif";
        f->existingAction = action;
        int outcomes = 0;
        for (const std::string& path : { a, b }) {
            CBatchItem item(path.c_str());
            ProgressContext context;
            CString message;
            int outcome = 0;
            // This step gets its output path and its existing-file rule from its own fields, so it
            // runs here without a parameter bag.
            f->ProcessItem(&item, 0, nullptr, nullptr, &context, &message, &outcome);
            outcomes += outcome;
        }
        return outcomes;
    };
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(Pages(out), 2);
    EXPECT_EQ(run(0), 0); // overwrite: exactly the pages of this run
    EXPECT_EQ(Pages(out), 2);
    // The two pages left by the run before plus the two of this run make 4.
    EXPECT_EQ(run(1), 0); // add pages
    EXPECT_EQ(Pages(out), 4);
    EXPECT_EQ(run(2), 2000); // do nothing: both pages report an error, the file is kept
    EXPECT_EQ(Pages(out), 4);
}

// The image format blocks of both writing steps keep their stored form: the version and four
// DWORDs (code, depth, quality, passes), whatever else the save options record holds.
TEST(StepSaveOptions, BlocksKeepTheirStoredFormAndReadBack)
{
    using batch_test::PutDword;
    using batch_test::PutString;
    StepHolder<CSaveFormatFunction> save(kFuncSaveFormat);
    save->extension = "png";
    save->saveOptions.SelectFormatCode(KIT_FMT_PNG);
    save->saveOptions.m_bitsPerPixel = 8;
    save->saveOptions.m_progressive = 3;
    save->saveOptions.m_paletteType = kPaletteGrayScale; // not part of the block
    save->saveMultiPage = 1;
    auto stream = batch_test::NewMemoryStream();
    ASSERT_EQ(save->Save(stream.Get()), S_OK);
    // The expected bytes are put together by hand instead of being taken from the step, so a
    // changed order or an extra field shows up as a difference.
    std::vector<unsigned char> want;
    PutDword(want, 0x10009);
    PutString(want, "png");
    // The image format block is the first five values: version, format code, depth 8, quality 0
    // and passes 3. The final 1 is saveMultiPage, which belongs to the step and follows the block.
    for (unsigned value : { 0x10009u, unsigned(KIT_FMT_PNG), 8u, 0u, 3u, 1u })
        PutDword(want, value);
    EXPECT_EQ(batch_test::StreamBytes(stream.Get()), want);

    // Loading from the handmade bytes, not from the stream just saved, keeps a matching mistake in
    // Save and Load from cancelling itself out.
    StepHolder<CSaveFormatFunction> back(kFuncSaveFormat);
    auto again = batch_test::StreamOver(want);
    ASSERT_EQ(back->Load(again.Get()), S_OK);
    EXPECT_EQ(back->saveOptions.m_format, DWORD(KIT_FMT_PNG));
    EXPECT_EQ(back->saveOptions.m_bitsPerPixel, 8);
    EXPECT_EQ(back->saveOptions.m_progressive, 3);
    // The block stores no extension of its own, so the options have to derive it from the format
    // code they read back.
    CString ext;
    back->saveOptions.GetDefaultExtension(ext);
    EXPECT_EQ(ext, CString("png"));
    // The answer depends on the format alone: PNG cannot hold several pages, although the stored
    // step has its multi-page flag set to 1.
    EXPECT_FALSE(FormatSupportsMultiPage(back->saveOptions));

    // A new multi-page step writes a TIFF at 24 bits with the kit's default quality.
    StepHolder<CMultiPageImageFunction> multi(kFuncMultiPage);
    EXPECT_TRUE(FormatSupportsMultiPage(multi->saveOptions));
    auto multiStream = batch_test::NewMemoryStream();
    ASSERT_EQ(multi->Save(multiStream.Get()), S_OK);
    std::vector<unsigned char> multiWant;
    PutDword(multiWant, 0x10009);
    PutString(multiWant, "");
    PutDword(multiWant, 0);
    PutString(multiWant, "");
    // In this step the block comes last. No further DWORD follows the passes, unlike in the Save
    // format step.
    for (unsigned value : { 0x10009u, unsigned(KIT_FMT_TIF), 24u, 0u, 0u })
        PutDword(multiWant, value);
    EXPECT_EQ(batch_test::StreamBytes(multiStream.Get()), multiWant);
}

// A stored depth of 0 writes the picture at its own depth.
TEST(SaveFormat, DepthZeroKeepsTheBitmapsDepth)
{
    const std::string src = HomePath("deep.png");
    ASSERT_TRUE(batch_test::WritePicture(src, 12, 10, 0x204060, KIT_FMT_PNG));
    StepHolder<CSaveFormatFunction> f(kFuncSaveFormat);
    // The last argument is the depth. Passing 0 explicitly replaces whatever depth a new step
    // would start with.
    InitStepSaveOptions(f->saveOptions, KIT_FMT_PNG, 0);
    BagHolder holder;
    holder.bag->PutString(kBagDestFolder, HomePath("zero").c_str());
    CreateFolderPath(nullptr, HomePath("zero").c_str(), FALSE, FALSE);
    CBatchItem item(src.c_str());
    Outcome o = Save(f.step, item, 0, holder.bag);
    EXPECT_EQ(o.outcome, 0) << (LPCTSTR)o.message;
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(HomePath("zero/deep.png").c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 12);
    // The working bitmap has 24 bits per pixel, and a stored 0 has to come out as that depth in
    // the written file.
    EXPECT_EQ(info.BitsPerPixel, 24);
}

// Adding pages to an existing file that cannot hold them fails with a reason and leaves the
// file as it was; so does an append whose format cannot be written.
TEST(MultiPageImage, AFileThatCannotTakePagesIsLeftWhole)
{
    const std::string src = HomePath("c.png");
    ASSERT_TRUE(batch_test::WritePicture(src, 8, 8, 0x0000FF, KIT_FMT_PNG));
    const std::string out = HomePath("single.tif");
    ASSERT_TRUE(batch_test::WritePicture(out, 5, 5, 0x00FF00, KIT_FMT_PNG)); // a PNG inside
    // The bytes are taken before the step runs and compared afterwards, which catches even a
    // change that would leave the file readable.
    const std::string before = glimmora::test::ReadFileBytes(out);
    StepHolder<CMultiPageImageFunction> f(kFuncMultiPage);
    f->outputFile = out.c_str();
    // Action 1 adds pages, so the step has to deal with the existing content. Overwriting would
    // simply replace it and never meet the mismatch between the name and the PNG inside.
    f->existingAction = 1;
    CBatchItem item(src.c_str());
    ProgressContext context;
    CString message;
    int outcome = 0;
    f->ProcessItem(&item, 0, nullptr, nullptr, &context, &message, &outcome);
    EXPECT_EQ(outcome, 1000);
    EXPECT_NE(message.Find(" - error. "), -1) << (LPCTSTR)message;
    EXPECT_NE(message.Find(out.c_str()), -1) << (LPCTSTR)message;
    EXPECT_EQ(glimmora::test::ReadFileBytes(out), before);
    CStringArray files;
    // The whole home folder is searched, not just the output's name, so a leftover temporary file
    // is found wherever below it the step put it.
    CollectFilesBelow(HomePath("").c_str(), files);
    for (int i = 0; i < files.GetSize(); ++i)
        EXPECT_EQ(files[i].Find(".tmp"), -1) << (LPCTSTR)files[i];
}

TEST(CreateThumbnail, FitsAndFillsTheWorkingBitmap)
{
    const std::string src = HomePath("wide.png");
    ASSERT_TRUE(batch_test::WritePicture(src, 200, 100, 0x0000FF, KIT_FMT_PNG));
    StepHolder<CThumbnailFunction> f(kFuncThumbnail);
    f->params.width = 100;
    f->params.height = 100;
    f->params.borderKind = 0;
    // A 200 by 100 picture that keeps its shape fits into 100 by 100 as 100 by 50. Padding fills
    // up the rest, so the height of 100 checked below depends on this setting.
    f->params.padToSize = 1;
    CBatchItem item(src.c_str());
    ProgressContext context;
    CString message;
    int outcome = 0;
    EXPECT_EQ(f->ProcessItem(&item, 0, nullptr, nullptr, &context, &message, &outcome), S_OK);
    // The step writes no file; its result replaces the item's bitmap. It is therefore read here
    // before any work data is freed.
    KitBitmap* bitmap = item.GetBitmap(0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width, 100);
    EXPECT_EQ(bitmap->Height, 100);
}

// A stamp step of a run shows the run's running number where its text asks for it.
TEST(ImageFunctionStep, AStampShowsTheRunsNumber)
{
    const std::string src = HomePath("stamped.png");
    ASSERT_TRUE(batch_test::WritePicture(src, 60, 40, 0xFFFFFF, KIT_FMT_PNG));
    // Runs one stamp step on a fresh item and returns every pixel, row by row. The settings take
    // the route of a stored scenario: property set, stream, then the step's Load. If there is no
    // bitmap the list stays empty.
    auto stamped = [&](const char* text, CParamBag* bag) {
        StepHolder<CImageFunctionStep> f(1600);
        ComPtr<IPropertySet> set;
        EXPECT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
        set->SetStringById(PID_STAMP_TEMPLATE, text, -1);
        StampPlacement placement;
        placement.alignment = STAMP_CENTER | DWORD(STAMP_CENTER) << 16;
        set->SetBinaryById(PID_STAMP_PLACEMENT, &placement, sizeof placement);
        auto stream = batch_test::NewMemoryStream();
        set->Save(stream.Get());
        LARGE_INTEGER zero {};
        // Saving leaves the stream positioned behind the data, so without this Load would start
        // reading at the end.
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(f->Load(stream.Get()), S_OK);
        CBatchItem item(src.c_str());
        ProgressContext context;
        CString message;
        int outcome = 0;
        f->ProcessItem(&item, 0, bag, nullptr, &context, &message, &outcome);
        std::vector<COLORREF> pixels;
        if (const KitBitmap* b = item.GetBitmap(0))
            for (LONG y = 0; y < b->Height; ++y)
                for (LONG x = 0; x < b->Width; ++x)
                    pixels.push_back(KitGetPixelColor(b, y, x));
        // The pixels are copied out first, because the bitmap is part of the work data that is
        // freed here.
        item.FreeWorkData();
        return pixels;
    };
    BagHolder holder;
    holder.bag->PutDword(kBagIncrement, 7);
    // With the increment at 7, the placeholder has to draw exactly what the literal text "X7"
    // draws.
    const std::vector<COLORREF> numbered = stamped("X<Image index>", holder.bag);
    // Two empty lists would compare equal, so the match below means something only once there are
    // pixels.
    ASSERT_FALSE(numbered.empty());
    EXPECT_EQ(numbered, stamped("X7", holder.bag));
    // This proves that the digit reaches the picture. Had nothing been drawn, or had the number
    // been ignored, the pictures could not differ in this way.
    EXPECT_NE(numbered, stamped("X0", holder.bag));
}

namespace {

// exiftool's value of each tag (numbers as numbers), by tag name.
std::map<std::string, std::string> ToolTags(const std::string& path)
{
    std::string output;
    // The -s option prints tag names instead of descriptions, and -n prints raw values, so an
    // orientation arrives as 6 and not as words.
    glimmora::test::RunTool({ "exiftool", "-s", "-n", "-Make", "-Model", "-DateTimeOriginal",
                                "-Orientation", "-ImageWidth", "-ImageHeight", path },
        &output);
    std::map<std::string, std::string> tags;
    size_t at = 0;
    while (at < output.size()) {
        // The last line may lack a newline. Find then gives npos, the minimum turns that into the
        // output's length, and the next start lies past the end, which stops the loop.
        const size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        // Only the first colon separates name and value, so a date such as 2024:05:06 07:08:09
        // stays whole.
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon), value = line.substr(colon + 1);
            // The tool pads names with spaces to line up its columns; the lookup by name needs
            // them removed.
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            while (!value.empty() && value.front() == ' ')
                value.erase(value.begin());
            tags[name] = value;
        }
        at = end + 1;
    }
    return tags;
}

// A resize to 40 pixels wide, as the scenario editor stores it.
IScenarioFunction* ResizeStep()
{
    IScenarioFunction* f = nullptr;
    // EXPECT is used throughout because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_EQ(CreateScenarioFunction(&f, 1400), S_OK);
    ComPtr<IPropertySet> set;
    EXPECT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    // 40 by 30 has the shape of the 80 by 60 picture as stored. Once turned upright the picture is
    // 60 by 80, and the rows below still expect it to be 40 wide, so the width is the side that
    // counts.
    set->SetUInt32ById(PID_RESIZE_WIDTH, 40);
    set->SetUInt32ById(PID_RESIZE_HEIGHT, 30);
    set->SetUInt32ById(PID_RESIZE_ASPECT, 1);
    set->SetBoolById(PID_RESIZE_PERCENT, FALSE);
    auto stream = batch_test::NewMemoryStream();
    set->Save(stream.Get());
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(f->Load(stream.Get()), S_OK);
    return f;
}

} // namespace

// Convert (Save format alone) and Resize then Save format, run as the batch wizard runs them:
// a JPEG output keeps the camera's Exif data, and its orientation tag says how the written
// pixels stand (turned upright by the loader when the orientation option is on: 1; left as
// stored otherwise: the camera's 6).
TEST(SaveFormat, AJpegOutputKeepsTheCamerasExifWithTheOrientationOfItsPixels)
{
    if (!glimmora::test::HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const std::string src = HomePath("camera/dsc.jpg");
    CreateFolderPath(nullptr, HomePath("camera").c_str(), FALSE, FALSE);
    ASSERT_TRUE(batch_test::WritePicture(src, 80, 60, 0x3366CC, KIT_FMT_JFIF));
    // The tags are added to the finished JPEG. -overwrite_original keeps the tool from leaving a
    // backup copy beside it, and -n lets the orientation be given as the number 6.
    ASSERT_EQ(glimmora::test::RunTool({ "exiftool", "-q", "-overwrite_original", "-n",
                  "-Make=Glimmora Optics", "-Model=Test Camera 1",
                  "-DateTimeOriginal=2024:05:06 07:08:09", "-Orientation=6", src }),
        0);
    struct Row {
        const char* name;
        bool resize;
        BOOL upright;
        const char* orientation;
        const char* width; // of the written pixels
    };
    // Orientation 6 stands for a quarter turn, so 80 by 60 stored pixels become 60 by 80 when
    // turned upright. Tag and pixels have to agree: upright pixels that kept the 6 would be turned
    // a second time by a viewer.
    const Row rows[] = {
        { "convert", false, TRUE, "1", "60" },
        { "convert-stored", false, FALSE, "6", "80" },
        { "resize", true, TRUE, "1", "40" },
        { "resize-stored", true, FALSE, "6", "40" },
    };
    // The option is a global that the loader reads and each row changes, so its value is kept here
    // and put back after the loop.
    const BOOL option = g_Orientation;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_Orientation = row.upright;
        const std::string dest = HomePath(std::string("out-") + row.name);
        CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
        CScenario scenario;
        // The resize is added before the save, since the written file must already show the
        // smaller picture.
        if (row.resize)
            scenario.AddToEveryImage(ResizeStep());
        IScenarioFunction* save = nullptr;
        ASSERT_EQ(CreateScenarioFunction(&save, kFuncSaveFormat), S_OK);
        InitStepSaveOptions(static_cast<CSaveFormatFunction*>(save)->saveOptions, KIT_FMT_JFIF);
        static_cast<CSaveFormatFunction*>(save)->extension = "jpg";
        scenario.AddToEveryImage(save);
        CParamBag* bag = CParamBag::Create();
        bag->PutString(kBagDestFolder, dest.c_str());
        bag->PutDword(kBagOverwriteFile, 1);
        CPtrArray items;
        items.Add(new CBatchItem(src.c_str()));
        CBatchProcessor processor;
        processor.SetParamBag(bag);
        processor.SetWorkerCount(1);
        ASSERT_EQ(processor.Start(&items, &scenario), 0);
        // The workers use the items and the scenario, so the run has to be over before the results
        // are read and the items deleted.
        processor.Wait();
        DWORD processed = 0, errors = 0;
        processor.GetResults(&processed, &errors, nullptr, nullptr);
        processor.SetParamBag(nullptr);
        DeleteBatchItems(&items);
        EXPECT_EQ(errors, 0u);
        // The output takes the source's name. Looking up a tag that is absent gives an empty
        // string, so lost Exif data shows as a failed comparison.
        auto tags = ToolTags(dest + "/dsc.jpg");
        EXPECT_EQ(tags["Make"], "Glimmora Optics");
        EXPECT_EQ(tags["Model"], "Test Camera 1");
        EXPECT_EQ(tags["DateTimeOriginal"], "2024:05:06 07:08:09");
        EXPECT_EQ(tags["Orientation"], row.orientation);
        EXPECT_EQ(tags["ImageWidth"], row.width);
    }
    g_Orientation = option;
}
