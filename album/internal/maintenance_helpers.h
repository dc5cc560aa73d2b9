// album/internal/maintenance_helpers.h
//
// Pieces the backup, CD package and restore runs share: copying an item record whole
// (through its stored form, so nothing a run does touches the album's own item), the item
// creator that asks the document, placing an id at an order position, and putting a file
// finished beside its target in the target's place.
#pragma once

#include "album/album_storage.h"
#include "album/maintenance/album_maintenance_doc.h"

// The file-content storages of a backup file.
inline constexpr const char* kImages = "Images"; // <id>: an item's image file
inline constexpr const char* kAudio = "Audio"; // <id>: an item's sound annotation
inline constexpr const char* kSlideShowAudio = "SSAudio"; // <n>: music entry n
inline constexpr const char* kTexture = "Texture"; // <file name>: the slideshow texture

// The document's item kind for CAlbumStorage::LoadItem.
class CDocItemCreator : public IItemCreator {
public:
    explicit CDocItemCreator(IAlbumMaintenanceDoc& doc)
        : m_doc(doc)
    {
    }
    CImageItem* CreateItem() const override { return m_doc.CreateItem(); }

private:
    IAlbumMaintenanceDoc& m_doc;
};

// A new item of the document's kind with the record of item (its id included); null when the
// record could not be copied.
CImageItem* CloneItemRecord(IAlbumMaintenanceDoc& doc, CImageItem* item);

// Puts id at position: into a free (0) place, inserted before a taken one, the array grown
// when the position lies beyond its end.
void PlaceIdAtPosition(CDWordArray& ids, DWORD position, DWORD id);
// Drops the free places a growing array left.
void DropFreePlaces(CDWordArray& ids);

// A path beside target for its new version: ".<name>.~<tag><pid>" in target's folder.
CString PathBeside(LPCTSTR target, LPCTSTR tag);
// Renames the finished file at temporary over target (or to it) and flushes the folder.
BOOL PutFileInPlace(LPCTSTR temporary, LPCTSTR target);
