// fuzz/player/engine/show_seeds.cpp
//
// Writes shows made by the slideshow export's own writer into the folder it is given: one
// package per storage mode (slides with captions, sounds and music), one with slides of their
// own transitions and a transition list, one with a password, and a player copy (a small
// stand-in program with the record's marker, the package appended by the export's copier).
#include "fuzz/seed_registry.h"
#include "show/show_password.h"
#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package.h"

#include <cstdio>
#include <string>

namespace {

// Stored words, least significant byte first.
std::vector<BYTE> Words(std::initializer_list<DWORD> words)
{
    std::vector<BYTE> bytes;
    for (DWORD w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(w >> (8 * i)));
    return bytes;
}

// One transition entry: kind 0, the player's fade, key, 8 steps, direction 0, no parameters.
std::vector<BYTE> FadeEntry(DWORD key)
{
    return Words({ 0, 0x748A3738, 0x4162AC88, 0xFC977DBF, 0x770FBC80, key, 8, 0, 0, 0 });
}

bool Write(const std::string& path, DWORD mode, const BYTE* password, bool moving = false)
{
    std::remove(path.c_str());
    ShowPackageSettings settings;
    settings.storageMode = mode;
    settings.titleText = "Seed";
    settings.authorText = "Writer";
    settings.imagesFolder = "pics";
    settings.soundsFolder = "snd";
    settings.createdTime = 0x01C7648B00000000ull;
    settings.includeThumbnails = TRUE;
    settings.perItemSettings = moving ? TRUE : FALSE;
    CSlideShowProfile profile(FALSE);
    CShowPackageWriter writer;
    if (writer.Create(path.c_str()) != 0)
        return false;
    const std::vector<BYTE> texture = { 'B', 'M' };
    std::vector<BYTE> transitions = BuildShowTransitions(profile);
    if (moving) {
        transitions = Words({ 1, 1, 2 });
        for (DWORD key : { 3u, 3u }) {
            const std::vector<BYTE> entry = FadeEntry(key);
            transitions.insert(transitions.end(), entry.begin(), entry.end());
        }
    }
    writer.WriteStreams(BuildShowGeneral(profile, settings, password), &texture, transitions);
    writer.BeginSlides(settings);
    for (int n = 0; n < 3; ++n) {
        ShowPackageSlide slide;
        slide.path.Format(mode == kStoreLinks ? "/photos/s%d.jpg" : "s%d.jpg", n);
        slide.soundPath = n == 1 ? "a.wav" : "";
        slide.hasCaption = TRUE;
        slide.caption.Format("Slide %d", n);
        slide.size = 10;
        slide.format = 10;
        slide.width = 4;
        slide.height = 3;
        slide.bitsPerPixel = 24;
        slide.hasThumbnail = TRUE;
        slide.thumbnail = { 't' };
        slide.image = { 'i', 'm', 'g', static_cast<BYTE>(n) };
        if (n == 1)
            slide.sound = { 's' };
        if (moving)
            slide.transition = FadeEntry(static_cast<DWORD>(n));
        writer.AddSlide(slide);
    }
    writer.WriteMusic({ { "m.mp3", { 'm' } } });
    writer.Close();
    return true;
}

int MakeSeeds(const std::string& folder)
{
    for (DWORD mode = kStoreInSubfolders; mode <= kStoreLinks; ++mode)
        if (!Write(folder + "/show_mode" + std::to_string(mode) + ".kds", mode, nullptr))
            return 1;
    Write(folder + "/show_moving.kds", kStoreInPackage, nullptr, true);
    BYTE psw[128];
    if (BuildShowPasswordBlock("pw", DefaultShowPasswordParameters(), psw))
        Write(folder + "/show_locked.kds", kStoreInPackage, psw);

    // A player copy: a stand-in program holding the record, the package behind it.
    const std::string program = folder + "/.program";
    FILE* f = std::fopen(program.c_str(), "wb");
    if (!f)
        return 1;
    std::string bytes(512, 'P');
    bytes.replace(64, 8, reinterpret_cast<const char*>(kPackagedShowMarker), 8);
    bytes.replace(72, 16, std::string(16, '\0'));
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::string package = folder + "/show_mode1.kds";
    const std::string copy = folder + "/player_copy";
    std::remove(copy.c_str());
    const bool made = MakePlayerCopy(program.c_str(), package.c_str(), copy.c_str(), 5);
    std::remove(program.c_str());
    return made ? 0 : 1;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_player_show", MakeSeeds);
