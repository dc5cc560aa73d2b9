// tests/player/windows/test_shows.h
//
// Show packages for the player's window tests, written by the slideshow export's own writer:
// real JPEG slides of plain colours (so screenshots show where a picture went), thumbnails,
// spoken sounds, music and a password as a test asks.
#pragma once

#include "player/engine/player_settings.h"

#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package.h"

#include "tests/support/temp_home.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

// When the test shows were made: the key their remembered options are kept under.
inline constexpr ULONGLONG kTestShowCreated = 0x01C7648B00000000ull;

// A JPEG of one colour (0xRRGGBB) with a darker band across its middle, so a picture
// stretched out of shape or placed off centre shows in a screenshot.
inline std::vector<BYTE> SolidJpeg(LONG width, LONG height, DWORD rgb)
{
    KitBitmap b {};
    KitCreateBitmap(
        &b, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = b.Data + y * b.BytesPerLine;
        const bool band = y >= height / 3 && y < 2 * height / 3;
        for (LONG x = 0; x < width; ++x) {
            row[x * 3 + 0] = static_cast<BYTE>((rgb & 0xFF) >> (band ? 1 : 0));
            row[x * 3 + 1] = static_cast<BYTE>(((rgb >> 8) & 0xFF) >> (band ? 1 : 0));
            row[x * 3 + 2] = static_cast<BYTE>(((rgb >> 16) & 0xFF) >> (band ? 1 : 0));
        }
    }
    BYTE* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(KitSaveMemory(&data, &size, &b, KIT_FMT_JFIF, 24, 0, nullptr), KIT_SUCCESS);
    std::vector<BYTE> bytes(data, data + size);
    KitFreeMemory(data);
    KitFreeBitmap(&b);
    return bytes;
}

inline constexpr DWORD kColours[] = { 0xE04020, 0x20A040, 0x3060E0, 0xE0C020 };

// What a test show holds: slides of the colours above (160 x 120) captioned "Boat <n>";
// slide 1 may carry a spoken sound; with thumbnails, each slide has one of 40 x 30 in its
// colour; a password locks it; music tracks are stored as "track<n>.wav".
struct TestShow {
    const char* title = "Harbour";
    int slides = 1;
    std::vector<BYTE> sound;
    bool thumbnails = false;
    const BYTE* password = nullptr;
    std::vector<std::vector<BYTE>> music;
    // The pictures and the sound as files in "images" and "sounds" beside the package
    // instead of inside it.
    bool onDisk = false;
    // Slide 0 is this clip, stored as movieName, instead of a picture.
    std::vector<BYTE> movie;
    std::string movieName = "clip.mp4";
};

// Remembers for the test shows a minute a slide and no transitions, film strip or hidden
// cursor: a show stays on its first slide, as it came, while a test looks.
inline void RememberStillShows()
{
    ShowSettings remembered;
    remembered.Reset();
    remembered.created = kTestShowCreated;
    remembered.options.delay = 60;
    remembered.options.onend = 1;
    remembered.options.show &= ~(kShowTransitions | kShowThumbnails | kShowHideCursor);
    SavePlayerSettings(remembered, FALSE);
}

// Writes the show to path (which must not exist) with the slideshow export's writer.
inline std::string WriteTestShow(const std::string& path, const TestShow& show)
{
    const int slides = show.slides;
    const std::vector<BYTE>& sound = show.sound;
    const bool thumbnails = show.thumbnails;
    const BYTE* password = show.password;
    const std::vector<std::vector<BYTE>>& music = show.music;
    ShowPackageSettings settings;
    settings.storageMode = kStoreInPackage;
    settings.titleText = show.title;
    const std::string folder = path.substr(0, path.rfind('/'));
    if (show.onDisk) {
        settings.storageMode = kStoreInSubfolders;
        settings.imagesFolder = "images";
        settings.soundsFolder = "sounds";
        mkdir((folder + "/images").c_str(), 0700);
        mkdir((folder + "/sounds").c_str(), 0700);
    }
    settings.createdTime = kTestShowCreated;
    settings.includeThumbnails = thumbnails ? TRUE : FALSE;
    settings.thumbWidth = 40;
    settings.thumbHeight = 30;
    CSlideShowProfile profile(FALSE);
    CShowPackageWriter writer;
    EXPECT_EQ(writer.Create(path.c_str()), 0u);
    EXPECT_EQ(writer.WriteStreams(BuildShowGeneral(profile, settings, password), nullptr,
                  BuildShowTransitions(profile)),
        S_OK);
    EXPECT_EQ(writer.BeginSlides(settings), S_OK);
    for (int n = 0; n < slides; ++n) {
        ShowPackageSlide s;
        s.path.Format("boat%d.jpg", n);
        s.hasCaption = TRUE;
        s.caption.Format("Boat %d", n);
        s.format = 10;
        s.width = 160;
        s.height = 120;
        s.bitsPerPixel = 24;
        s.image = SolidJpeg(160, 120, kColours[n % 4]);
        s.size = static_cast<DWORD>(s.image.size());
        s.modified = 0x01C7649DF5CF6000ull; // noon (UTC) of 12 March 2007: the same day everywhere
        if (n == 0 && !show.movie.empty()) {
            s.path = show.movieName.c_str();
            s.format = 0;
            s.image = show.movie;
            s.size = static_cast<DWORD>(s.image.size());
        }
        if (thumbnails) {
            s.hasThumbnail = TRUE;
            s.thumbnail = SolidJpeg(40, 30, kColours[n % 4]);
        }
        if (n == 1 && !sound.empty()) {
            s.soundPath = "voice.wav";
            s.sound = sound;
        }
        if (show.onDisk) {
            glimmora::test::WriteFileBytes(folder + "/images/" + std::string(LPCSTR(s.path)),
                std::string(s.image.begin(), s.image.end()));
            if (!s.sound.empty())
                glimmora::test::WriteFileBytes(
                    folder + "/sounds/voice.wav", std::string(s.sound.begin(), s.sound.end()));
            s.image.clear();
            s.sound.clear();
        }
        EXPECT_EQ(writer.AddSlide(s), S_OK);
    }
    std::vector<ShowPackageMusic> tracks;
    for (size_t n = 0; n < music.size(); ++n) {
        ShowPackageMusic m;
        m.path.Format("track%zu.wav", n);
        m.sound = music[n];
        tracks.push_back(m);
    }
    if (!tracks.empty())
        EXPECT_EQ(writer.WriteMusic(tracks), S_OK);
    writer.Close();
    return path;
}
