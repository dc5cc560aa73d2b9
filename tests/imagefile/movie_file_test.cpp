// tests/imagefile/movie_file_test.cpp
//
// Movie files through the media layer: the description with movies disabled (the default)
// and enabled, through the movie row of the format handlers too; the product text; the
// default frame position by length; still frames at their sizes; a frame on the clipboard;
// the clips of phones and cameras (their thumbnail frames compared with ffmpeg's own); and
// the quiet failures of a missing file and of a truncated clip.
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/movie_file.h"

#include "core/options.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"
#include "tests/support/movie_clips.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace glimmora::test;

namespace {

class MovieFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        m_saved = g_DisableMovies;
    }
    void TearDown() override { g_DisableMovies = m_saved; }

    // A 64 x 48 Ogg Theora clip of 2 s under a movie extension; empty when it can't be made.
    std::string MakeClip()
    {
        const std::string path = HomePath("clip.mpg");
        if (!CanEncodeOgg() || !MakeOggMovie(path, 20, 64, 48))
            return {};
        return path;
    }

    BOOL m_saved = TRUE;
};

TEST_F(MovieFileTest, DisabledMoviesAreDescribedWithoutBeingOpened)
{
    g_DisableMovies = TRUE;
    // Not opened: the bytes need not be a movie at all.
    const std::string movie = HomePath("never.mpg");
    WriteFileBytes(movie, "not a movie");
    CImageFileInfo info;
    info.width = 99;
    ASSERT_EQ(ReadMovieInfo(movie.c_str(), &info), S_OK);
    EXPECT_EQ(info.format, 8194u);
    EXPECT_EQ(info.kitValue, 2u);
    EXPECT_EQ(info.filled, 1u);
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(info.movieLength, 0u);
    EXPECT_EQ(ExtractMovieFrame(movie.c_str(), 0, 0), nullptr);
    CString type, text = "kept";
    EXPECT_TRUE(GetMovieFileInfo(movie.c_str(), &type, &text));
    EXPECT_FALSE(type.IsEmpty());
    EXPECT_STREQ(text, "kept");
    EXPECT_FALSE(GetMovieFileInfo(movie.c_str(), nullptr, &text));
    EXPECT_EQ(ReadMovieInfo(movie.c_str(), nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadMovieInfo("", &info), E_INVALIDARG);
}

TEST_F(MovieFileTest, EnabledMoviesGiveSizeLengthTextAndFrames)
{
    const std::string clip = MakeClip();
    if (clip.empty())
        GTEST_SKIP() << "gst-launch-1.0 could not make the clip";
    g_DisableMovies = FALSE;
    CImageFileInfo info;
    ASSERT_EQ(ReadMovieInfo(clip.c_str(), &info), S_OK);
    EXPECT_EQ(info.format, 8194u);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    EXPECT_NEAR(static_cast<double>(info.movieLength), 2000.0, 150.0);
    // The same through the movie row of the format handlers.
    CImageFileInfo byRow;
    EXPECT_GE(GetInfoWithFormatHandler(clip.c_str(), &byRow), 0);
    EXPECT_EQ(byRow.width, 64u);
    EXPECT_EQ(byRow.movieLength, info.movieLength);

    CString text;
    EXPECT_TRUE(GetMovieFileInfo(clip.c_str(), nullptr, &text));
    EXPECT_FALSE(text.IsEmpty());

    struct Size {
        int mode;
        LONG width, height;
    };
    for (const Size& s : { Size { 0, 64, 48 }, Size { 1, 32, 24 }, Size { 2, 128, 96 } }) {
        SCOPED_TRACE(s.mode);
        KitBitmapPtr frame = ExtractMovieFrame(clip.c_str(), s.mode, 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Width, s.width);
        EXPECT_EQ(frame->Height, s.height);
        // The test pattern's top left bar is light grey.
        const COLORREF corner = KitGetPixelColor(frame.Get(), 1, 1);
        EXPECT_GT(GetRValue(corner), 150);
        EXPECT_GT(GetGValue(corner), 150);
    }
    KitBitmapPtr later = ExtractMovieFrame(clip.c_str(), 0, 1.5);
    EXPECT_NE(later, nullptr) << "a given position";

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(CopyMovieFrameToClipboard(clip.c_str(), 0.5));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
}

// Video for Windows files are movies of the media layer, described through the movie row,
// while "avi" is a movie type of the file types.
TEST_F(MovieFileTest, AviFilesAreMovies)
{
    const std::string clip = MakeClip();
    if (clip.empty())
        GTEST_SKIP() << "gst-launch-1.0 could not make the clip";
    g_DisableMovies = FALSE;
    RebuildFileTypeTable(); // "avi" is a movie type of the built-in table
    const std::string avi = HomePath("clip.avi");
    ASSERT_EQ(std::rename(clip.c_str(), avi.c_str()), 0);
    EXPECT_TRUE(IsFormatHandlerFile(avi.c_str()));
    CImageFileInfo info;
    ASSERT_GE(GetInfoWithFormatHandler(avi.c_str(), &info), 0);
    EXPECT_EQ(info.format, 8194u);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(GetCustomMediaKind(avi.c_str(), nullptr), 2);
}

TEST_F(MovieFileTest, MissingMoviesFailQuietly)
{
    g_DisableMovies = FALSE;
    const std::string missing = HomePath("gone.mpg");
    CImageFileInfo info;
    EXPECT_EQ(ReadMovieInfo(missing.c_str(), &info), E_FAIL);
    EXPECT_EQ(info.format, 0u);
    EXPECT_EQ(ExtractMovieFrame(missing.c_str(), 0, 0), nullptr);
    EXPECT_EQ(ExtractMovieFrame(nullptr, 0, 0), nullptr);
    EXPECT_FALSE(CopyMovieFrameToClipboard(missing.c_str(), 1));
    CString text;
    EXPECT_FALSE(GetMovieFileInfo(missing.c_str(), nullptr, &text));
    // A file that is no movie at all.
    const std::string noise = HomePath("noise.mpg");
    WriteFileBytes(noise, std::string(3000, '\x11'));
    EXPECT_EQ(ReadMovieInfo(noise.c_str(), &info), E_FAIL);
}

// A kit bitmap's size and mean colour, to hold against ffmpeg's frame.
FrameMean MeanOfBitmap(KitBitmap* bitmap)
{
    FrameMean mean { bitmap->Width, bitmap->Height };
    double sums[3] = {};
    for (LONG y = 0; y < bitmap->Height; ++y)
        for (LONG x = 0; x < bitmap->Width; ++x) {
            const COLORREF c = KitGetPixelColor(bitmap, y, x); // row first
            sums[0] += GetRValue(c);
            sums[1] += GetGValue(c);
            sums[2] += GetBValue(c);
        }
    const double pixels = static_cast<double>(bitmap->Width) * bitmap->Height;
    mean.red = sums[0] / pixels;
    mean.green = sums[1] / pixels;
    mean.blue = sums[2] / pixels;
    return mean;
}

// Less than one frame's step of the clips' colour ramp (9 levels).
constexpr double kSameFrame = 5;

struct ClipCase {
    const char* name;
    const char* encoder;
};
// H.264 in every ISO and QuickTime container people meet, HEVC as newer phones write it,
// VP9 in Matroska and WebM, AV1 in WebM.
const ClipCase kClips[] = {
    { "clip.mp4", "libx264" },
    { "clip.mov", "libx264" },
    { "clip.m4v", "libx264" },
    { "clip.3gp", "libx264" },
    { "hevc.mp4", "libx265" },
    { "clip.mkv", "libvpx-vp9" },
    { "clip.webm", "libvpx-vp9" },
    { "av1.webm", "libaom-av1" },
};

// Each clip is a movie item: its type, its size and length, and a thumbnail that is the frame
// one second in, as ffmpeg decodes it.
TEST_F(MovieFileTest, ClipsOfPhonesAndCamerasAreMoviesWithAFrameOneSecondIn)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not there to make the clips";
    g_DisableMovies = FALSE;
    RebuildFileTypeTable();
    std::vector<std::pair<std::string, std::string>> made;
    for (const ClipCase& c : kClips)
        if (HaveClipEncoder(c.encoder))
            made.emplace_back(HomePath(c.name), c.encoder);
    ASSERT_TRUE(MakeMovieClips(made, 2));
    FrameMean atStart;
    ASSERT_TRUE(ClipFrameByFfmpeg(made.front().first, 0.0, atStart));
    for (const auto& [clip, encoder] : made) {
        SCOPED_TRACE(clip);
        EXPECT_TRUE(IsFormatHandlerFile(clip.c_str()));
        EXPECT_EQ(GetCustomMediaKind(clip.c_str(), nullptr), 2);
        CImageFileInfo info;
        ASSERT_GE(GetInfoWithFormatHandler(clip.c_str(), &info), 0);
        EXPECT_EQ(info.format, 8194u);
        EXPECT_EQ(info.width, 160u);
        EXPECT_EQ(info.height, 120u);
        EXPECT_NEAR(static_cast<double>(info.movieLength), 2000.0, 100.0);

        CImageFileInfo described;
        KitBitmapPtr frame = LoadMovieThumbnail(clip.c_str(), &described, 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(described.format, 8194u);
        EXPECT_EQ(described.width, 160u);
        EXPECT_EQ(described.movieLength, info.movieLength);
        FrameMean atOne;
        ASSERT_TRUE(ClipFrameByFfmpeg(clip, 1.0, atOne));
        ASSERT_GT(ColourDistance(atOne, atStart), 60) << "the clip's frames tell no time";
        const FrameMean mean = MeanOfBitmap(frame.Get());
        EXPECT_EQ(mean.width, atOne.width);
        EXPECT_EQ(mean.height, atOne.height);
        EXPECT_LT(ColourDistance(mean, atOne), kSameFrame)
            << "ours " << mean.red << "," << mean.green << "," << mean.blue << " ffmpeg's "
            << atOne.red << "," << atOne.green << "," << atOne.blue;
    }
}

// A clip shorter than two seconds gives the frame of its middle.
TEST_F(MovieFileTest, AShortClipGivesTheFrameOfItsMiddle)
{
    if (!HaveClipEncoder("libx264"))
        GTEST_SKIP() << "ffmpeg with libx264 is not there to make the clip";
    g_DisableMovies = FALSE;
    RebuildFileTypeTable();
    const std::string clip = HomePath("short.mp4");
    ASSERT_TRUE(MakeMovieClip(clip, "libx264", 0.5));
    CImageFileInfo info;
    KitBitmapPtr frame = LoadMovieThumbnail(clip.c_str(), &info, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(static_cast<double>(info.movieLength), 500.0, 100.0);
    // 250 ms in: the frame shown from 200 ms to 300 ms.
    FrameMean shown;
    ASSERT_TRUE(ClipFrameByFfmpeg(clip, 0.2, shown));
    EXPECT_LT(ColourDistance(MeanOfBitmap(frame.Get()), shown), kSameFrame);
}

// A clip cut short (a copy that stopped halfway) gives no frame and no crash, in bounded time.
TEST_F(MovieFileTest, ATruncatedClipFailsCleanly)
{
    if (!HaveClipEncoder("libx264"))
        GTEST_SKIP() << "ffmpeg with libx264 is not there to make the clip";
    g_DisableMovies = FALSE;
    RebuildFileTypeTable();
    const std::string whole = HomePath("whole.mp4");
    ASSERT_TRUE(MakeMovieClip(whole, "libx264", 2));
    const std::string bytes = ReadFileBytes(whole);
    // Cut in the pictures, before the index that ffmpeg writes at the end; cut in the header.
    for (const size_t keep : { bytes.size() / 2, size_t { 40 } }) {
        SCOPED_TRACE(keep);
        const std::string cut = HomePath("cut" + std::to_string(keep) + ".mp4");
        WriteFileBytes(cut, bytes.substr(0, keep));
        CImageFileInfo info;
        KitBitmapPtr frame = LoadMovieThumbnail(cut.c_str(), &info, 0);
        EXPECT_EQ(frame, nullptr);
    }
}

TEST(MovieFramePosition, FollowsTheLengthOfTheMovie)
{
    struct Case {
        DWORD length, expected;
    };
    const Case kCases[] = {
        { 0, 0 },
        { 1500, 750 },
        { 1999, 999 },
        { 2000, 1000 },
        { 10000, 1000 },
        { 15000, 1000 },
        { 15015, 1001 },
        { 60000, 4000 },
        { 75000, 5000 },
        { 75001, 5000 },
        { 120000, 5000 },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(DefaultMovieFramePosition(c.length), c.expected) << c.length;
}

} // namespace
