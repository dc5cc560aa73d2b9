// fuzz/slideshow/playlist_fuzzer.cpp
//
// The playlist readers over arbitrary bytes: the first byte picks ".m3u" or ".pls"; the rest
// is written to a playlist file in a private temporary folder, which is read and then
// expanded as a show's music list (it may name itself, other playlists or nothing real).
#include "slideshow/model/playlists.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/glimmora-playlist-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string path = Folder() + ((data[0] & 1) ? "/list.pls" : "/list.m3u");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    StringList list;
    if (!ReadPlaylist(path.c_str(), &list))
        __builtin_trap(); // a playlist path is always taken
    if (list.size() > kMaxMusicFiles)
        __builtin_trap();
    const MusicListExpansion expanded = ExpandMusicList({ CString(path.c_str()) });
    if (expanded.files.size() > kMaxMusicFiles)
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
