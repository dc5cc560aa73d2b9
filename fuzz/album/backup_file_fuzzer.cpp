// fuzz/album/backup_file_fuzzer.cpp
//
// Backup and album files as restore and merge read them, over arbitrary bytes: the bytes
// become a file in a private temporary folder (which is also the runtime home), read whole
// and checked as a restore's source, and then every file content it may hold is read.
#include "album/maintenance/album_restore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/glimmora-backup-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        const std::string path = made ? made : "/tmp";
        setenv("GLIMMORA_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

class AlbumItems : public IItemCreator {
public:
    CImageItem* CreateItem() const override { return new CAlbumItem; }
};

// Frees what a successful read handed out.
void Drop(BOOL ok, BYTE* data)
{
    if (ok)
        delete[] data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/input.kdb";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        AlbumItems creator;
        CAlbumFileSource source;
        if (source.Read(path.c_str(), &creator, TRUE, TRUE)) {
            CAlbumStorage* storage = source.storage;
            for (const auto& [id, item] : source.items) {
                BYTE* bytes = nullptr;
                DWORD length = 0;
                Drop(storage->ReadThumbnailData(id, &bytes, &length), bytes);
                Drop(storage->ReadBlobById(id, &bytes, &length, "Images"), bytes);
                Drop(storage->ReadBlobById(id, &bytes, &length, "Audio"), bytes);
            }
            CMapStringToPtr playlists;
            storage->LoadPlaylistMap(playlists);
            for (POSITION pos = playlists.GetStartPosition(); pos;) {
                CString key;
                void* tick = nullptr;
                playlists.GetNextAssoc(pos, key, tick);
                BYTE* bytes = nullptr;
                DWORD length = 0;
                Drop(storage->ReadPlaylistItem(
                         static_cast<DWORD>(reinterpret_cast<UINT_PTR>(tick)), &bytes, &length),
                    bytes);
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
