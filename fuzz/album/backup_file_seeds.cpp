// fuzz/album/backup_file_seeds.cpp
//
// Writes a backup file made by our own writers (settings, fields, categories, two item
// records with their list, a thumbnail, image and sound contents, a playlist map and item)
// into the folder it is given.
#include "album/maintenance/album_restore.h"
#include "fuzz/seed_registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int MakeSeeds(const std::string& folder)
{
    // The settings the storage reads live in a home of their own, not among the seeds.
    char home[] = "/tmp/glimmora-backup-seeds-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("GLIMMORA_HOME", home, 1);
    const std::string path = folder + "/backup.kdb";
    if (!CreateAlbumFile(nullptr, path.c_str()))
        return 1;
    auto* storage = new CAlbumStorage;
    if (!storage->Open(path.c_str(), TRUE, TRUE, FALSE))
        return 1;
    DocumentSettings settings;
    settings.albumName = "Seeds";
    storage->SaveSettings(settings);
    CStringArray fields;
    fields.Add("Place");
    storage->SaveFieldNames(fields);
    CMapStringToPtr categories;
    CStringArray names;
    categories["Dogs"] = reinterpret_cast<void*>(1);
    names.Add("Dogs");
    storage->SaveCategories(categories, names);
    CDWordArray ids;
    const BYTE bytes[] = { 'j', 'p', 'g' };
    for (int i = 0; i < 2; ++i) {
        auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path = i ? "/photos/b.jpg" : "/photos/a.jpg";
        item->m_fields.keywords = "sea, beach";
        item->m_fields.categoryIds.Add(1);
        item->m_fields.customValues.Add("Garden");
        storage->StoreItem(item.Get());
        ids.Add(item->m_id);
        item->m_encodedThumb.assign(bytes, bytes + sizeof(bytes));
        storage->SaveThumbnail(item.Get(), TRUE);
        storage->WriteBlobById(item->m_id, bytes, sizeof(bytes), "Images");
        storage->WriteBlobById(item->m_id, bytes, sizeof(bytes), "Audio");
    }
    storage->SaveItemIds(ids);
    CMapStringToPtr playlist;
    playlist["song.mp3"] = reinterpret_cast<void*>(7);
    storage->SavePlaylistMap(playlist);
    storage->WritePlaylistItem(7, bytes, sizeof(bytes));
    CString ignored;
    storage->Release(ignored);
    // The seed must be one the reader takes whole.
    struct : IItemCreator {
        CImageItem* CreateItem() const override { return new CAlbumItem; }
    } creator;
    BOOL taken = FALSE;
    {
        CAlbumFileSource source;
        taken = source.Read(path.c_str(), &creator, TRUE, TRUE) && source.items.size() == 2;
    }
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return taken ? 0 : 1;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_album_backup_file", MakeSeeds);
