// imagefile/acquisition/wia_items.h
//
// What the camera import reads from WIA items: typed properties, the file name an item gets
// on disk, the name of its attached sound, its thumbnail as a DIB, the flags shown on its
// picture, and the records of the pictures and sounds of a camera's item tree. Also the texts
// of the WIA error codes.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/global_interface_table.h"
#include "platform/wia/wia.h"
#include "platform/win32/kernel/kernel.h"

#include <mutex>
#include <vector>

// Each: IWiaPropertyStorage, ReadMultiple of one property, the variant's type checked
// (E_INVALIDARG for another type, S_FALSE when the item has no such property).
HRESULT ReadWiaLongProperty(IWiaItem* item, PROPID id, LONG* value);
HRESULT ReadWiaStringProperty(IWiaItem* item, PROPID id, CString* value);
HRESULT ReadWiaGuidProperty(IWiaItem* item, PROPID id, GUID* value);

// WIA_IPA_ITEM_NAME without backslashes, ".", WIA_IPA_FILENAME_EXTENSION without dots, in
// lower case; E_INVALIDARG when either is empty.
HRESULT GetWiaItemFileName(IWiaItem* item, CString* name);
// Whether the item has an attached sound; with name, the sound's file name (img_0001.jpg ->
// snd_0001.wav).
BOOL GetAttachedSoundName(IWiaItem* item, CString* name);
// The text of a WIA error (or the system's text for another code).
void FormatWiaError(HRESULT hr, CString& text);
// A packed 24-bit DIB of the item's thumbnail in moveable shared global memory.
HRESULT ReadWiaThumbnail(IWiaItem* item, HGLOBAL* dib);

// One picture or movie.
struct WiaItemRecord {
    WiaItemRecord() = default;
    ~WiaItemRecord();
    WiaItemRecord(const WiaItemRecord&) = delete;
    WiaItemRecord& operator=(const WiaItemRecord&) = delete;

    BYTE checked = 1;
    HGLOBAL thumbnail = nullptr; // under lock
    std::mutex lock;
    ComPtr<IWiaItem> item;
    DWORD cookie = 0;
    int movie = -1; // -1 not read yet
    int cameraRaw = -1;
    int attachments = -1;
    int isProtected = -1;
    FILETIME time {};
};

// One sound.
struct WiaSoundRecord {
    CString fileName;
    ComPtr<IWiaItem> item;
    DWORD cookie = 0;
};

// The item type's movie and attachment flags, the access rights and the format.
void ReadWiaItemFlags(WiaItemRecord* record);

// The pictures, movies and sounds below parent (folders recursed), each registered in table.
struct WiaItemLists {
    std::vector<WiaItemRecord*> pictures;
    std::vector<WiaSoundRecord*> sounds;
};
void EnumWiaItems(WiaItemLists& lists, IGlobalInterfaceTable* table, IWiaItem* parent);
// Revokes every cookie, frees the thumbnails and deletes the records.
void ReleaseWiaItems(WiaItemLists& lists, IGlobalInterfaceTable* table);
