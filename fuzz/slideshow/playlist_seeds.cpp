// fuzz/slideshow/playlist_seeds.cpp
//
// Writes playlists made by our own writer, each after the byte that picks its kind, into
// the folder it is given.
#include "fuzz/seed_registry.h"
#include "slideshow/model/playlists.h"

#include <cstdio>
#include <string>

namespace {

void Prefix(const std::string& from, const std::string& to, BYTE pick)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (in && out) {
        std::fputc(pick, out);
        int c;
        while ((c = std::fgetc(in)) != EOF)
            std::fputc(c, out);
    }
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
    std::remove(from.c_str());
}

int MakeSeeds(const std::string& folder)
{
    const StringList music = { "a.mp3", "/music/b.mp3", "sub/c.wav", "list.m3u", "list.pls" };
    WritePlaylist((folder + "/tmp.m3u").c_str(), &music);
    Prefix(folder + "/tmp.m3u", folder + "/m3u", 0);
    WritePlaylist((folder + "/tmp.pls").c_str(), &music);
    Prefix(folder + "/tmp.pls", folder + "/pls", 1);
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_slideshow_playlist", MakeSeeds);
