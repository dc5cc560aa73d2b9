// tests/imagefile/movie_file_test.cpp
//
// Movie files through the media layer: the description with movies disabled (the default)
// and enabled, through the movie row of the format handlers too; the product text; the
// default frame position by length; still frames at their sizes; a frame on the clipboard;
// and the quiet failures of a missing file.
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/movie_file.h"

#include "core/options.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"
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
        KitBitmap* frame = ExtractMovieFrame(clip.c_str(), s.mode, 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Width, s.width);
        EXPECT_EQ(frame->Height, s.height);
        // The test pattern's top left bar is light grey.
        const COLORREF corner = KitGetPixelColor(frame, 1, 1);
        EXPECT_GT(GetRValue(corner), 150);
        EXPECT_GT(GetGValue(corner), 150);
        FreeBitmap(frame);
    }
    KitBitmap* later = ExtractMovieFrame(clip.c_str(), 0, 1.5);
    EXPECT_NE(later, nullptr) << "a given position";
    FreeBitmap(later);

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
