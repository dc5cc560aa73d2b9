// Lossless JPEG transformations against libjpeg-turbo's own jpegtran (libjpeg-turbo-progs,
// installed by scripts/deps.sh) on the decoded pixels, the trim rules, and file rotation.
#include "imagefile/shell/jpeg_transform.h"
#include "imagefile/shell/jpeg_transform_dialogs.h"

#include "core/settings.h"
#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "platform/imaging/kit_jpeg_transform.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/item_dialogs.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace glimmora;
using namespace glimmora::test;

// jpegtran's option for each transformation code.
std::vector<std::string> JpegtranArgs(int code)
{
    switch (code) {
    case KDX_JPEG_FLIP_HORIZONTAL:
        return { "-flip", "horizontal" };
    case KDX_JPEG_FLIP_VERTICAL:
        return { "-flip", "vertical" };
    // Transposing mirrors across the diagonal through the top-left corner, which stays in place.
    // Transverse mirrors across the other diagonal and swaps the top-left and bottom-right
    // corners.
    case KDX_JPEG_TRANSPOSE:
        return { "-transpose" };
    case KDX_JPEG_TRANSVERSE:
        return { "-transverse" };
    case KDX_JPEG_ROTATE_90:
        return { "-rotate", "90" };
    case KDX_JPEG_ROTATE_180:
        return { "-rotate", "180" };
    case KDX_JPEG_ROTATE_270:
        return { "-rotate", "270" };
    // Any other code, KDX_JPEG_NONE included, adds no option, and jpegtran then copies the picture
    // unturned.
    default:
        return {};
    }
}

int RunJpegtran(std::vector<std::string> args, const std::string& in, const std::string& out)
{
    // The list is a copy, so the caller's options stay as they were. The marker option goes in
    // front, and the output and input names go behind the caller's options because jpegtran
    // expects the input file last.
    args.insert(args.begin(), { "-copy", "all" });
    args.insert(args.end(), { "-outfile", out, in });
    // Not 0, so a run that reports no status is not taken for a success.
    int status = -1;
    RunProgram("jpegtran", args, &status);
    return status;
}

// Both files decoded by the same decoder have the same size and the same bytes.
void ExpectSamePixels(const std::string& a, const std::string& b, const std::string& what)
{
    // A failed ASSERT in here ends only this helper; the calling test is marked as failed but goes
    // on.
    KitBitmap x = {}, y = {};
    ASSERT_EQ(KitLoadBitmap(a.c_str(), &x, 0, KIT_ORDER_BGR), KIT_SUCCESS) << what;
    ASSERT_EQ(KitLoadBitmap(b.c_str(), &y, 0, KIT_ORDER_BGR), KIT_SUCCESS) << what;
    EXPECT_EQ(x.Width, y.Width) << what;
    EXPECT_EQ(x.Height, y.Height) << what;
    EXPECT_EQ(x.BitsPerPixel, y.BitsPerPixel) << what;
    // The loop uses the first picture's size for both, so it may run only when the sizes agree;
    // otherwise it would ask for pixels outside the second one.
    if (x.Width == y.Width && x.Height == y.Height && x.BitsPerPixel == y.BitsPerPixel) {
        // One flag instead of a check per pixel: a wrong turn of a 48 x 32 picture gives one
        // message and not up to 1536. Both loops stop at the first difference.
        bool same = true;
        for (LONG r = 0; r < x.Height && same; ++r)
            for (LONG c = 0; c < x.Width && same; ++c)
                same = KitGetPixelColor(&x, r, c) == KitGetPixelColor(&y, r, c);
        EXPECT_TRUE(same) << what;
    }
    KitFreeBitmap(&x);
    KitFreeBitmap(&y);
}

// Red grows to the right and green downwards, so each turn or flip gives a visibly different
// picture. At 50 x 35 neither wraps: 49 * 5 = 245 and 34 * 7 = 238. Blue is the product cut to a
// byte and does wrap.
std::string MakeJpeg(const std::string& name, LONG width, LONG height, int format)
{
    const std::string path = HomePath(name);
    BitmapPtr picture = MakePicture(width, height,
        [](LONG x, LONG y) { return RGB(BYTE(x * 5), BYTE(y * 7), BYTE((x * y) & 0xFF)); });
    SaveBitmap(path, picture.get(), format);
    return path;
}

TEST(JpegTransform, MatchesJpegtranForEveryCodeWithAndWithoutTrim)
{
    struct Source {
        const char* name;
        LONG width, height;
        int format;
    };
    // With 16-pixel blocks 48 x 32 is exactly 3 by 2 blocks, while 50 x 35 leaves 2 columns and 3
    // rows over. With 8-pixel blocks 50 x 35 is 6 by 4 blocks, again with 2 columns and 3 rows
    // over.
    const Source kSources[] = {
        { "whole.jpg", 48, 32, KIT_FMT_JFIF_411 }, // whole 16 x 16 blocks
        { "partial.jpg", 50, 35, KIT_FMT_JFIF_411 }, // partial blocks both ways
        { "partial444.jpg", 50, 35, KIT_FMT_JFIF }, // 8 x 8 blocks
    };
    for (const Source& s : kSources) {
        const std::string source = MakeJpeg(s.name, s.width, s.height, s.format);
        // Relies on the transformation codes being consecutive numbers from the horizontal flip to
        // the turn by 270 degrees.
        for (int code = KDX_JPEG_FLIP_HORIZONTAL; code <= KDX_JPEG_ROTATE_270; ++code) {
            const std::string what = std::string(s.name) + " code " + std::to_string(code);
            // The trimming question agrees with jpegtran -perfect.
            const int perfect = RunJpegtran(
                [&] {
                    auto a = JpegtranArgs(code);
                    a.push_back("-perfect");
                    return a;
                }(),
                source, HomePath("perfect.jpg"));
            // The answer runs against the function's name: 1 means that the transformation is
            // exact and nothing needs trimming, 0 that partial blocks are in the way. With
            // -perfect jpegtran fails in just that second case. For whole.jpg the answer is 1 for
            // each code; for partial.jpg it is 0 for a turn by 90 degrees but 1 for a transpose,
            // which moves no partial block to the top or left edge.
            EXPECT_EQ(kdxJpegMayImageBeTrimmed(source.c_str(), code), perfect == 0 ? 1 : 0) << what;
            for (BOOL trim : { FALSE, TRUE }) {
                // Both names are used again on each pass, so the comparison has to follow directly
                // after the two programs have written them.
                const std::string ours = HomePath("ours.jpg");
                const std::string theirs = HomePath("theirs.jpg");
                ASSERT_EQ(
                    kdxJpegTransform(nullptr, code, 2, FALSE, trim, source.c_str(), ours.c_str()),
                    S_OK)
                    << what;
                auto args = JpegtranArgs(code);
                if (trim)
                    args.push_back("-trim");
                ASSERT_EQ(RunJpegtran(args, source, theirs), 0) << what;
                ExpectSamePixels(ours, theirs, what + (trim ? " trimmed" : ""));
            }
        }
    }
    // Grey output, also like jpegtran's.
    const std::string colour = HomePath("whole.jpg");
    // Uses whole.jpg from the loop above, which is still as it was made because the loop wrote its
    // results to other names. The fourth argument asks for grey, the fifth for trimming.
    ASSERT_EQ(kdxJpegTransform(nullptr, KDX_JPEG_ROTATE_90, 2, TRUE, TRUE, colour.c_str(),
                  HomePath("grey.jpg").c_str()),
        S_OK);
    ASSERT_EQ(
        RunJpegtran({ "-grayscale", "-rotate", "90", "-trim" }, colour, HomePath("g2.jpg")), 0);
    ExpectSamePixels(HomePath("grey.jpg"), HomePath("g2.jpg"), "grayscale");
}

TEST(JpegTransform, InPlaceKeepsMarkersAndFailuresChangeNothing)
{
    const std::string path = MakeJpeg("self.jpg", 48, 32, KIT_FMT_JFIF_411);
    // The tag serves here as a marker to look for afterwards. This level copies it unchanged;
    // resetting it is left to RotateImageFile.
    AddJpegOrientation(path, 3);
    ASSERT_EQ(
        kdxJpegTransform(nullptr, KDX_JPEG_ROTATE_90, 2, FALSE, TRUE, path.c_str(), path.c_str()),
        S_OK);
    KitFileInfo info = {};
    ASSERT_EQ(KitFileInformation(path.c_str(), &info, nullptr), KIT_SUCCESS);
    // The 48 x 32 picture has become 32 x 48, which shows that the file was replaced although
    // source and target are the same path.
    EXPECT_EQ(info.Width, 32);
    EXPECT_EQ(info.Height, 48);
    EXPECT_EQ(KitReadOrientation(path.c_str()), 3); // the EXIF segment was copied

    // Taken after the successful turn. The failing calls below all name this file as their target,
    // so the comparison at the end covers every one of them.
    const std::string bytes = ReadFileBytes(path);
    WriteFileBytes(HomePath("text.jpg"), "no picture here");
    EXPECT_EQ(kdxJpegTransform(nullptr, KDX_JPEG_ROTATE_90, 2, FALSE, TRUE,
                  HomePath("text.jpg").c_str(), path.c_str()),
        KDX_JPEG_E_NOT_LOSSLESS);
    // Keeps the first third of the file: it still begins as a JPEG but ends too early, unlike the
    // text file, which is none from its first byte.
    WriteFileBytes(HomePath("cut.jpg"), bytes.substr(0, bytes.size() / 3));
    EXPECT_LT(kdxJpegTransform(nullptr, KDX_JPEG_ROTATE_90, 2, FALSE, TRUE,
                  HomePath("cut.jpg").c_str(), path.c_str()),
        0);
    EXPECT_LT(kdxJpegTransform(nullptr, KDX_JPEG_ROTATE_90, 2, FALSE, TRUE,
                  HomePath("missing.jpg").c_str(), path.c_str()),
        0);
    EXPECT_EQ(
        kdxJpegTransform(nullptr, 8, 2, FALSE, TRUE, path.c_str(), path.c_str()), E_INVALIDARG);
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

class RotateFile : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The chooser outlives a test, so one left in place would go on answering crop questions
        // in the tests that follow.
        SetJpegCropChooser(nullptr);
        automation::ClearMessageBoxResponders();
    }

    static FILETIME SetOldTime(const std::string& path)
    {
        // The third field is the day of the week, which SystemTimeToFileTime ignores, so 0 will
        // do. What matters is that the time lies well in the past, where a file written now cannot
        // land.
        SYSTEMTIME st = { 2019, 3, 0, 9, 8, 7, 6, 0 };
        FILETIME old = {};
        SystemTimeToFileTime(&st, &old);
        HANDLE file
            = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // The two null pointers leave the creation and access times alone; only the time of the
        // last write is set.
        SetFileTime(file, nullptr, nullptr, &old);
        // The file was opened without sharing, so it must be closed before the code under test can
        // open it.
        CloseHandle(file);
        return old;
    }

    static FILETIME WriteTime(const std::string& path)
    {
        // Zeroed, so if the attributes cannot be read the result is time 0, which does not match
        // the time that was set.
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    }

    static SIZE SizeOf(const std::string& path)
    {
        KitFileInfo info = {};
        EXPECT_EQ(KitFileInformation(path.c_str(), &info, nullptr), KIT_SUCCESS);
        return { info.Width, info.Height };
    }
};

TEST_F(RotateFile, LosslessTurnResetsTheTagAndKeepsTheTime)
{
    const std::string path = MakeJpeg("turn.jpg", 48, 32, KIT_FMT_JFIF_411);
    AddJpegOrientation(path, 6);
    const FILETIME old = SetOldTime(path);
    // The turn by 90 degrees makes the 48 x 32 file 32 wide. With the settings untouched the tag
    // then reads as 0 and the file keeps its old time.
    ASSERT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), S_OK);
    EXPECT_EQ(SizeOf(path).cx, 32);
    EXPECT_EQ(KitReadOrientation(path.c_str()), 0);
    // FILETIME has no comparison of its own, so its two halves are checked one by one.
    EXPECT_EQ(WriteTime(path).dwLowDateTime, old.dwLowDateTime);
    EXPECT_EQ(WriteTime(path).dwHighDateTime, old.dwHighDateTime);
    SetOldTime(path);

    // With the tag kept and the time not: the tag stays, the time moves.
    WriteSettingDword("General", "KeepOrientationTag", 1);
    WriteSettingDword("Image", "KeepModifiedTime", 0);
    // The first turn took the tag away, so it is written again for the second one.
    AddJpegOrientation(path, 6);
    ASSERT_EQ(RotateImageFile(nullptr, path.c_str(), -90, nullptr), S_OK);
    EXPECT_EQ(SizeOf(path).cx, 48);
    EXPECT_EQ(KitReadOrientation(path.c_str()), 6);
    // The high half alone is enough: one step of it is 2^32 units of 100 ns, about seven minutes,
    // and the old time lies much further back than that.
    EXPECT_NE(WriteTime(path).dwHighDateTime, old.dwHighDateTime);
}

TEST_F(RotateFile, PartialBlocksAskTheCropQuestion)
{
    const std::string source = MakeJpeg("src.jpg", 50, 35, KIT_FMT_JFIF_411);
    const std::string bytes = ReadFileBytes(source);
    const std::string path = HomePath("photo.jpg");
    // Static because the chooser is a lambda without captures: it can use static variables but not
    // the test's locals. Static values survive a repeated run of the test, so both are set before
    // they are used.
    static JpegCropChoice s_choice;
    static int s_asked;
    SetJpegCropChooser([](HWND, LPCTSTR, BOOL allowRecompress) {
        ++s_asked;
        // A rotation may offer to recompress, unlike the transformation dialog, whose crop
        // question has that choice disabled.
        EXPECT_TRUE(allowRecompress);
        return s_choice;
    });

    // No chooser answer: cancelled, nothing changed.
    WriteFileBytes(path, bytes);
    s_choice = JpegCropChoice::Cancel;
    s_asked = 0;
    // 1 is a success code that means nothing was done, so a cancelled question is not reported as
    // an error.
    EXPECT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), 1);
    EXPECT_EQ(s_asked, 1);
    EXPECT_EQ(ReadFileBytes(path), bytes);

    // "Do not crop" and "Crop" match jpegtran without and with -trim.
    for (JpegCropChoice choice : { JpegCropChoice::DoNotCrop, JpegCropChoice::Crop }) {
        // Each choice starts again from the stored bytes, since the pass before has turned the
        // file. The reference is made from src.jpg, which is not changed.
        WriteFileBytes(path, bytes);
        s_choice = choice;
        ASSERT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), S_OK);
        std::vector<std::string> args = { "-rotate", "90" };
        if (choice == JpegCropChoice::Crop)
            args.push_back("-trim");
        ASSERT_EQ(RunJpegtran(args, source, HomePath("ref.jpg")), 0);
        ExpectSamePixels(
            path, HomePath("ref.jpg"), choice == JpegCropChoice::Crop ? "crop" : "keep");
    }

    // "Recompress" asks about quality: No leaves the file, Yes turns the whole picture.
    WriteFileBytes(path, bytes);
    s_choice = JpegCropChoice::Recompress;
    // The answer must be waiting before the call, because the message box opens and is answered
    // inside it.
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), 1);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    automation::PushMessageBoxAnswer(IDYES);
    ASSERT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), S_OK);
    // The whole 50 x 35 picture arrives as 35 x 50, so recompressing loses no edges.
    EXPECT_EQ(SizeOf(path).cx, 35);
    EXPECT_EQ(SizeOf(path).cy, 50);
    // Both queued answers were taken, so the quality question was asked each time.
    EXPECT_EQ(automation::PendingMessageBoxResponders(), 0u);
}

TEST_F(RotateFile, OtherFormatsReadOnlyFilesAndPages)
{
    // A lossless format is turned by saving it again, without the quality question.
    const std::string png = HomePath("a.png");
    SaveBitmap(png, MakeBlockPicture(4).get(), KIT_FMT_PNG); // 12 x 8
    // Empties the record of shown boxes, so the check further down speaks of this turn alone.
    automation::ClearShownMessageBoxes();
    ASSERT_EQ(RotateImageFile(nullptr, png.c_str(), 90, nullptr), S_OK);
    EXPECT_EQ(SizeOf(png).cx, 8);
    EXPECT_EQ(SizeOf(png).cy, 12);
    // The bitmap starts zeroed and belongs to the pointer, which releases it even if an ASSERT
    // ends the test.
    BitmapPtr turned(new KitBitmap {});
    ASSERT_EQ(KitLoadBitmap(png.c_str(), turned.get(), 24, KIT_ORDER_BGR), KIT_SUCCESS);
    // The top-left block of the upright picture comes from the stored bottom-left one.
    EXPECT_EQ(KitGetPixelColor(turned.get(), 1, 1), BlockColor(0, 1));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());

    // A read-only file asks first; No leaves it.
    const std::string jpeg = MakeJpeg("ro.jpg", 48, 32, KIT_FMT_JFIF_411);
    const std::string bytes = ReadFileBytes(jpeg);
    // Takes write permission from everyone, which is what makes the file read-only for the code
    // under test.
    chmod(jpeg.c_str(), 0444);
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(RotateImageFile(nullptr, jpeg.c_str(), 180, nullptr), 1);
    EXPECT_EQ(ReadFileBytes(jpeg), bytes);

    // Several pages: refused without a word.
    const std::string tiff = HomePath("pages.tif");
    CImageSaveOptions options;
    options.SelectFormat(3, 24, nullptr);
    const PagePlacement append = { kPlaceAppend, 0 };
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(SaveImageFile(tiff.c_str(), MakeBitmap(8, 4, 0).get(), &options, nullptr, nullptr,
                      &append, nullptr, nullptr),
            1);
    // The question about the read-only file is already on record, so the number of boxes is
    // compared and not whether there are any.
    const size_t shown = automation::ShownMessageBoxes().size();
    EXPECT_EQ(RotateImageFile(nullptr, tiff.c_str(), 90, nullptr), 1);
    EXPECT_EQ(automation::ShownMessageBoxes().size(), shown);

    CImageFileInfo info;
    EXPECT_EQ(CheckRotateInPlace(nullptr, nullptr), E_INVALIDARG);
    ASSERT_EQ(GetImageFileInfo(tiff.c_str(), &info), 1);
    // The file with two pages gives 1, turning in place is not possible; the PNG below gives 0.
    // The second argument is optional.
    EXPECT_EQ(CheckRotateInPlace(&info, nullptr), 1);
    ASSERT_EQ(GetImageFileInfo(png.c_str(), &info), 1);
    // Any value but 0, so the check below proves that the function wrote its 0.
    DWORD kind = 9;
    EXPECT_EQ(CheckRotateInPlace(&info, &kind), 0);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(CheckJpegTransformInPlace(&info, nullptr), 0);
}

TEST_F(RotateFile, AutomaticRotationTurnsByTheTagAndTrims)
{
    // Starts at 2 because orientation 1 means the picture is already upright and there is nothing
    // to turn.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string path
            = MakeJpeg("auto" + std::to_string(orientation) + ".jpg", 50, 35, KIT_FMT_JFIF_411);
        AddJpegOrientation(path, orientation);
        // What the file shows upright, decoded through the loader's own orientation.
        KitBitmapPtr upright = LoadImageFile(path.c_str(), nullptr);
        ASSERT_NE(upright, nullptr);
        CImageFileInfo info;
        ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
        EXPECT_TRUE(IsExifRotated(path.c_str()));
        ASSERT_EQ(AutoRotateJpegFile(nullptr, path.c_str(), &info), S_OK) << orientation;
        EXPECT_FALSE(IsExifRotated(path.c_str()));
        const SIZE size = SizeOf(path);
        // Trimmed: never larger than the upright picture, and at most one block smaller.
        EXPECT_LE(size.cx, upright->Width) << orientation;
        // With orientation 6 the stored 50 x 35 picture is 35 wide when upright. Trimming to whole
        // blocks leaves 32, within the allowed 20 to 35.
        EXPECT_GT(size.cx, upright->Width - 16) << orientation;
        EXPECT_LE(size.cy, upright->Height) << orientation;
        EXPECT_GT(size.cy, upright->Height - 16) << orientation;
        KitBitmap turned = {};
        ASSERT_EQ(KitLoadBitmap(path.c_str(), &turned, 24, KIT_ORDER_BGR), KIT_SUCCESS);
        // Trimming drops stored edges only: the corner where the stored first pixel shows
        // upright is the same picture in both.
        const bool right
            = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
        // Together with the flag for the right side this names the corner where the first stored
        // pixel ends up. Orientation 6 puts it at the top right: right is true, bottom false.
        const bool bottom
            = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
        auto at = [&](const KitBitmap* b) {
            // Measures from the chosen corner and not from the top left, because the two pictures
            // can differ in size. For orientation 6 column 28 of the trimmed 32 is compared with
            // column 31 of 35, both the fourth from the right edge.
            return KitGetPixelColor(b, bottom ? b->Height - 4 : 3, right ? b->Width - 4 : 3);
        };
        // Near and not equal: one picture was decoded and then turned, the other turned as stored
        // and then decoded, so small differences are allowed.
        EXPECT_TRUE(NearColor(at(&turned), at(upright.Get()), 24)) << orientation;
        KitFreeBitmap(&turned);
        EXPECT_EQ(AutoRotateJpegFile(nullptr, path.c_str(), &info), 1); // nothing left to do
    }
    EXPECT_EQ(AutoRotateJpegFile(nullptr, nullptr, nullptr), E_INVALIDARG);
}

// ---- the transformation dialogs ---------------------------------------------------------------

class TransformDialogs : public ::testing::Test {
protected:
    void SetUp() override { SetJpegCropChooser(&AskJpegCrop); }
    void TearDown() override
    {
        SetJpegCropChooser(nullptr);
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
    }

    // The next "Lossless JPEG Transformations" dialog: the radio of code, grey when asked,
    // then OK (or Cancel). seen receives whether the grey box could be ticked.
    static void Choose(int code, bool grey, bool ok = true, bool* greyEnabled = nullptr)
    {
        // The lambda runs after this function has returned, so it captures by value. Only the
        // pointer greyEnabled is copied, so the variable behind it must live until the dialog has
        // been answered.
        automation::PushDialogResponder([=](HWND dialog) {
            EXPECT_EQ(automation::WindowText(dialog), "Lossless JPEG Transformations");
            HWND box = automation::FindWindowByControlId(dialog, IDC_JPEG_GRAYSCALE);
            if (greyEnabled)
                *greyEnabled = automation::IsEnabled(box);
            // The table of radio buttons is indexed by the transformation code, KDX_JPEG_NONE
            // included, so the two must keep the same order.
            automation::Click(automation::FindWindowByControlId(dialog, kJpegTransformIds[code]));
            if (grey)
                automation::Click(box);
            automation::Click(automation::FindWindowByControlId(dialog, ok ? IDOK : IDCANCEL));
        });
    }
    // The next crop question: its title and whether Recompress is offered, then button.
    static void AnswerCrop(WORD button, std::string* title, bool* recompress)
    {
        // Copies the two pointers and not what they point to; the caller's variables must still
        // exist when the question appears.
        automation::PushDialogResponder([=](HWND dialog) {
            *title = automation::WindowText(dialog);
            *recompress = automation::IsEnabled(
                automation::FindWindowByControlId(dialog, IDC_CROP_RECOMPRESS));
            automation::Click(automation::FindWindowByControlId(dialog, button));
        });
    }
};

TEST_F(TransformDialogs, EveryChoiceTurnsTheFileAsJpegtranDoes)
{
    const std::string original = MakeJpeg("original.jpg", 48, 32, KIT_FMT_JFIF_411);
    for (int code = KDX_JPEG_FLIP_HORIZONTAL; code <= KDX_JPEG_ROTATE_270; ++code) {
        const std::string what = "code " + std::to_string(code);
        const std::string path = HomePath("photo" + std::to_string(code) + ".jpg");
        // Each code gets a fresh copy under its own name, and jpegtran works from the unchanged
        // original.
        WriteFileBytes(path, ReadFileBytes(original));
        // One responder is enough: 48 x 32 holds only whole blocks, so no crop question follows.
        Choose(code, false);
        ASSERT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), S_OK) << what;
        ASSERT_EQ(RunJpegtran(JpegtranArgs(code), original, HomePath("theirs.jpg")), 0);
        ExpectSamePixels(path, HomePath("theirs.jpg"), what);
        EXPECT_EQ(FilesIn(TempHome()).count("photo" + std::to_string(code) + "001.jpg_"), 0u)
            << "the temporary file is gone";
    }
    // Grey alone is a change too.
    const std::string grey = HomePath("grey.jpg");
    WriteFileBytes(grey, ReadFileBytes(original));
    bool greyEnabled = false;
    Choose(KDX_JPEG_NONE, true, true, &greyEnabled);
    ASSERT_EQ(TransformJpegFileWithDialog(nullptr, grey.c_str()), S_OK);
    EXPECT_TRUE(greyEnabled);
    ASSERT_EQ(RunJpegtran({ "-grayscale" }, original, HomePath("theirs.jpg")), 0);
    ExpectSamePixels(grey, HomePath("theirs.jpg"), "grey");
}

TEST_F(TransformDialogs, CancelNoneAndTheCropQuestionLeaveTheFileOrTrimIt)
{
    const std::string path = MakeJpeg("partial.jpg", 50, 35, KIT_FMT_JFIF_411);
    const std::string bytes = ReadFileBytes(path);
    // Cancel, and OK with nothing chosen: nothing happens to the file.
    Choose(KDX_JPEG_ROTATE_90, false, false);
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), 1);
    // Without a turn and without grey the OK button counts as no change and gives 1, just as
    // Cancel does.
    Choose(KDX_JPEG_NONE, false);
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(path), bytes);

    // Partial blocks: the crop question comes, without the recompress choice; Cancel there
    // changes nothing either.
    std::string title;
    // Starts as true, so the check for false proves that the crop dialog was really seen.
    bool recompress = true;
    // Responders are used in the order they are queued: the transformation dialog comes first, the
    // crop question second.
    Choose(KDX_JPEG_ROTATE_90, false);
    AnswerCrop(IDCANCEL, &title, &recompress);
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), 1);
    EXPECT_EQ(title, "JPEG Transform " + path);
    EXPECT_FALSE(recompress);
    EXPECT_EQ(ReadFileBytes(path), bytes);

    struct Case {
        WORD button;
        bool trim;
    };
    for (const Case c : { Case { IDC_CROP_YES, true }, Case { IDC_CROP_NO, false } }) {
        // The pass before has turned the file, so the original bytes are put back first.
        WriteFileBytes(path, bytes);
        Choose(KDX_JPEG_ROTATE_90, false);
        AnswerCrop(c.button, &title, &recompress);
        ASSERT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), S_OK);
        // By now the file is turned, so jpegtran gets the saved bytes under another name as its
        // source.
        WriteFileBytes(HomePath("source.jpg"), bytes);
        auto args = JpegtranArgs(KDX_JPEG_ROTATE_90);
        if (c.trim)
            args.push_back("-trim");
        ASSERT_EQ(RunJpegtran(args, HomePath("source.jpg"), HomePath("theirs.jpg")), 0);
        ExpectSamePixels(path, HomePath("theirs.jpg"), c.trim ? "cropped" : "not cropped");
    }
    // Nothing is left in the queue, so every expected dialog did appear.
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
}

TEST_F(TransformDialogs, BadFilesAreRefusedWithoutTouchingThem)
{
    // Not a JPEG, gone, or not given: no dialog at all.
    const std::string png = HomePath("drawing.png");
    SaveBitmap(png, MakeBitmap(16, 16, RGB(10, 20, 30)).get(), KIT_FMT_PNG);
    const std::string pngBytes = ReadFileBytes(png);
    // Taken before the three refused calls; the count must be the same after them. No responder is
    // queued, since none of them may get as far as a dialog.
    const size_t dialogs = automation::ShownDialogs().size();
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, png.c_str()), 1);
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, HomePath("gone.jpg").c_str()), E_FAIL);
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(automation::ShownDialogs().size(), dialogs);
    EXPECT_EQ(ReadFileBytes(png), pngBytes);

    // Read-only: No keeps it as it is; Yes turns it and it stays read-only.
    const std::string path = MakeJpeg("locked.jpg", 48, 32, KIT_FMT_JFIF_411);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    automation::PushMessageBoxAnswer(IDNO);
    // The read-only question comes before the transformation dialog: only the message box has an
    // answer waiting here, and No ends the call with 1.
    EXPECT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    automation::PushMessageBoxAnswer(IDYES);
    Choose(KDX_JPEG_ROTATE_180, false);
    ASSERT_EQ(TransformJpegFileWithDialog(nullptr, path.c_str()), S_OK);
    EXPECT_NE(ReadFileBytes(path), bytes);
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0222 selects the write bits of owner, group and others; none of them may have come back
    // after the file was replaced.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "still read-only";
}

TEST_F(TransformDialogs, ThePreviewMovesEveryPixelAsTheCodeSays)
{
    // A 3 x 2 picture of distinct colours; (x, y) -> where each code puts it in the result.
    BitmapPtr picture
        = MakePicture(3, 2, [](LONG x, LONG y) { return RGB(BYTE(x * 80), BYTE(y * 120), 50); });
    // The expected size of the result and the new place of each pixel. For the turn by 90 degrees
    // (0, 0) goes to (1, 0), from the top left to the top right of a picture 2 wide and 3 high,
    // and (2, 1) goes to (0, 2), the bottom left.
    struct Case {
        int code;
        LONG width, height;
        POINT (*map)(LONG x, LONG y);
    };
    const Case kCases[] = {
        { KDX_JPEG_NONE, 3, 2,
            [](LONG x, LONG y) {
                return POINT { x, y };
            } },
        { KDX_JPEG_FLIP_HORIZONTAL, 3, 2,
            [](LONG x, LONG y) {
                return POINT { 2 - x, y };
            } },
        { KDX_JPEG_FLIP_VERTICAL, 3, 2,
            [](LONG x, LONG y) {
                return POINT { x, 1 - y };
            } },
        { KDX_JPEG_TRANSPOSE, 2, 3,
            [](LONG x, LONG y) {
                return POINT { y, x };
            } },
        { KDX_JPEG_TRANSVERSE, 2, 3,
            [](LONG x, LONG y) {
                return POINT { 1 - y, 2 - x };
            } },
        { KDX_JPEG_ROTATE_90, 2, 3,
            [](LONG x, LONG y) {
                return POINT { 1 - y, x };
            } },
        { KDX_JPEG_ROTATE_180, 3, 2,
            [](LONG x, LONG y) {
                return POINT { 2 - x, 1 - y };
            } },
        { KDX_JPEG_ROTATE_270, 2, 3,
            [](LONG x, LONG y) {
                return POINT { y, 2 - x };
            } },
    };
    for (const Case& c : kCases) {
        // The same picture is the source for each code, so the copy must leave it untouched.
        const KitBitmapPtr turned
            = CJpegTransformDlg::TransformedCopy(picture.get(), c.code, FALSE);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->Width, c.width) << c.code;
        EXPECT_EQ(turned->Height, c.height) << c.code;
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 3; ++x) {
                // The map gives x and y, while KitGetPixelColor takes the row first, hence y
                // before x in both calls.
                const POINT to = c.map(x, y);
                EXPECT_EQ(KitGetPixelColor(turned.Get(), to.y, to.x),
                    KitGetPixelColor(picture.get(), y, x))
                    << "code " << c.code << " pixel " << x << "," << y;
            }
    }
    // A picture of 256 colours or fewer cannot be made grey.
    const KitBitmapPtr grey
        = CJpegTransformDlg::TransformedCopy(picture.get(), KDX_JPEG_NONE, TRUE);
    ASSERT_NE(grey, nullptr);
    // Row 1, column 2 was RGB(160, 120, 50), three different values, so equal channels prove the
    // conversion.
    const COLORREF c = KitGetPixelColor(grey.Get(), 1, 2);
    EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
    bool greyEnabled = true;
    // Opens the dialog on the grey copy just made and cancels it; only the state of the grey box
    // is wanted.
    Choose(KDX_JPEG_NONE, false, false, &greyEnabled);
    CJpegTransformDlg dialog(nullptr, grey.Get());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(greyEnabled) << "an 8-bit picture";
}

TEST_F(TransformDialogs, RotationAsksTheCropQuestionWithRecompress)
{
    const std::string path = MakeJpeg("turn.jpg", 50, 35, KIT_FMT_JFIF_411);
    const std::string bytes = ReadFileBytes(path);
    std::string title;
    // Starts as false, the opposite of what is expected: here the crop question must offer to
    // recompress.
    bool recompress = false;
    // The angle is already given, so the crop question is the only dialog and needs the only
    // responder.
    AnswerCrop(IDCANCEL, &title, &recompress);
    EXPECT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), 1);
    EXPECT_TRUE(recompress);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    AnswerCrop(IDC_CROP_YES, &title, &recompress);
    ASSERT_EQ(RotateImageFile(nullptr, path.c_str(), 90, nullptr), S_OK);
    // The file itself has been turned and cropped by now, so the reference is made from the bytes
    // saved at the start.
    WriteFileBytes(HomePath("source.jpg"), bytes);
    ASSERT_EQ(
        RunJpegtran({ "-rotate", "90", "-trim" }, HomePath("source.jpg"), HomePath("t.jpg")), 0);
    ExpectSamePixels(path, HomePath("t.jpg"), "rotated and cropped");
}

} // namespace
