// fuzz/album/settings_seeds.cpp
//
// Writes "Settings" and "WINDOW" records made by our own writers, each after the byte that
// picks its reader, into the folder it is given.
#include "album/document_settings.h"
#include "album/internal/archive_helpers.h"
#include "fuzz/seed_registry.h"

#include <cstdio>
#include <string>

namespace {

// The pick byte goes in front because the fuzzer takes data[0] % 4 and hands the reader only what
// follows. A pick of 3 leads to the window layout, 0 to settings read with album FALSE, 1 and 2 to
// settings read with album TRUE. A file that cannot be opened is skipped silently.
void Save(const std::string& folder, const char* name, BYTE pick, const std::vector<BYTE>& bytes)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fputc(pick, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int MakeSeeds(const std::string& folder)
{
    DocumentSettings plain(1);
    Save(folder, "settings_album", 1,
        album_archive::StoreToBytes([&](CArchive& ar) { plain.Serialize(ar, TRUE); }));

    DocumentSettings full(1);
    full.albumName = "Holidays";
    full.fieldMasks.SetShowField(-20, TRUE);
    full.fieldMasks.SetCustomField(50, TRUE);
    full.sync = std::make_unique<SyncSettings>();
    auto folderEntry = std::make_unique<SyncFolder>();
    folderEntry->path = "/photos";
    // The list takes ownership and leaves folderEntry null, so the path has to be set before this.
    full.sync->folders.push_back(std::move(folderEntry));
    full.sync->initialValues.keywords = "k";
    full.sync->initialValues.fieldValues["a"] = "b";
    Save(folder, "settings_sync", 2,
        album_archive::StoreToBytes([&](CArchive& ar) { full.Serialize(ar, TRUE); }));

    // FALSE goes with pick 0, since the fuzzer passes pick != 0 as the album flag.
    DocumentSettings mosaic(0);
    Save(folder, "settings_mosaic", 0,
        album_archive::StoreToBytes([&](CArchive& ar) { mosaic.Serialize(ar, FALSE); }));

    CWindowLayout layout;
    layout.panes[0].valueList.Add(3);
    layout.dockState.Add(1);
    Save(folder, "window", 3,
        album_archive::StoreToBytes([&](CArchive& ar) { layout.Serialize(ar); }));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_album_settings", MakeSeeds);
