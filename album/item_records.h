// album/item_records.h
//
// The item records: one file as a mosaic, an album, a search result or the wallpaper
// changer's list shows it. CBaseItem (the common part) <- CImageItem <- CAlbumItem <-
// CSearchItem, CWallpaperItem. Folder mosaics use CImageItem, albums and the parking album
// CAlbumItem. Items are counted (CCounted, interlocked); the creator holds the first reference,
// and a ComPtr holds an item as it holds an interface.
//
// Stream form (each part starts with its own DWORD version, written 0x10009):
//   base part   version, path, id, FILETIME, size, CImageFileInfo, ItemFieldBlock,
//               CImageAdjust; >= 0x10005: metadata-read DWORD, DWORD n, n x {DWORD id,
//               string}; < 0x10005: three ignored DWORDs and the part ends;
//               >= 0x10009: FILETIME date added
//   image part  version, WORD order position, WORD (older: thumbnail size), bookmark,
//               compression, album-file flag, album stamp; >= 0x10002 quality;
//               >= 0x10004 own-slideshow DWORD + the item subset of the slideshow settings;
//               >= 0x10005 thumbnail width, height, volume serial, volume label (older: the
//               WORD is width and height and the part ends); >= 0x10009 WORD + MrwSettings,
//               WORD + CRW development settings
//   album part  version; >= 0x10008 carried category names, carried custom field names
//
// The item subset of the slideshow settings belongs to the slideshow subsystem; the item
// keeps it as the exact bytes it was read as (ItemSlideShowPart) and writes them back.
// The thumbnail is a 24-bit bitmap of the imaging kit, stored encoded as a JPEG or BMP file.
#pragma once

#include "album/field_document.h"
#include "core/crw_develop_settings.h"
#include "core/image_file_info.h"
#include "core/mrw_settings.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h" // the holder of items
#include "platform/win32/kernel/counted.h"

#include <memory>
#include <mutex>
#include <vector>

class CArchive;
struct KitBitmap;
struct BroadcastRecord;

// Display adjustments: 8 DWORDs; the flag word is compared and carried, never stored.
class CImageAdjust {
public:
    CImageAdjust() = default;
    CImageAdjust(LONG brightness, LONG contrast, LONG saturation, LONG hue, BOOL mirrorH,
        BOOL mirrorV, DWORD rotation);

    BOOL IsEmpty() const; // the first seven words are 0
    // Brightness, contrast, saturation and hue (each when not 0), then the mirror flags, then
    // a rotation that is not 0, through the imaging kit; nothing without a bitmap.
    void Apply(KitBitmap* bitmap) const;
    void Reset(); // the seven values to 0; the flag word stays
    void Copy(const CImageAdjust& other) { *this = other; }
    BOOL Equals(const CImageAdjust& other) const;
    // version; brightness, contrast, saturation, hue, mirror h, mirror v; >= 0x10006 rotation
    void Serialize(CArchive& ar);
    // Tells every window that the item of path has these adjustments now (kBroadcastAdjustments
    // from window: the path, then brightness, contrast, saturation, hue, mirror h, mirror v, the
    // flag word and rotation).
    void Broadcast(HWND window, LPCTSTR path) const;
    // Takes the adjustments of a kBroadcastAdjustments about path (one string, equal to path, and
    // at least eight values); FALSE, nothing taken, for any other record.
    BOOL TakeBroadcast(const BroadcastRecord* record, LPCTSTR path);

    LONG m_nBrightness = 0;
    LONG m_nContrast = 0;
    LONG m_nSaturation = 0;
    LONG m_nHue = 0;
    BOOL m_bMirrorH = FALSE;
    BOOL m_bMirrorV = FALSE;
    DWORD m_dwRotation = 0; // 0, 90, 180 or 270
    DWORD m_dwFlags = 0; // 0 in image items, 1 in the album kinds
};

// The user's fields of an item.
struct ItemFieldBlock {
    CDWordArray categoryIds; // field 11
    CString thumbLabel; // field 10
    CString keywords; // field 12
    CString sound; // field 14
    CString url; // field 15
    CStringArray customValues; // fields 48 + index
    CString comments; // field 16
    CStringArray extraList; // stored and copied unchanged
    CStringArray carriedCategoryNames; // not in the block's stream form
    CStringArray carriedCustomFieldNames; // not in the block's stream form

    void Clear();
    void Copy(const ItemFieldBlock& other);
    // version (ignored when read); label, keywords, sound, URL, comments; category ids;
    // custom values; extra list
    void Serialize(CArchive& ar);
};

// The item subset of an item's own slideshow settings, kept as the bytes of its stored form.
// Reading walks the form (its versions included) to find where it ends.
struct ItemSlideShowPart {
    std::vector<BYTE> bytes; // empty: none

    void Load(CArchive& ar); // reads one stored subset into bytes
    void Store(CArchive& ar) const;
};

// Reading a file's metadata is the image-file layer's work, and that layer sits above the
// item records: it installs its reader here once (InstallItemMetadataSource). Without one,
// ReadMetadata reads nothing, ApplyMetadataToTagList changes nothing and the information
// fields (format, image size, resolution, colour resolution) are empty.
struct ItemMetadataValue {
    int id; // metadata id
    CString text;
};
struct ItemMetadataSource {
    BOOL (*readFileInfo)(LPCTSTR path, CImageFileInfo* info);
    BOOL (*readMetadata)(LPCTSTR path, DWORD format, std::vector<ItemMetadataValue>& values);
    void (*fieldName)(int metaId, CString& name); // "" for an id without a name
    // Fills texts[0..9] from the information (format, sub-format and compression,
    // dimensions, width, height, colour depth, resolution, memory size, pages, movie length).
    int (*infoTexts)(const CImageFileInfo* info, CString* texts);
};
inline constexpr int kItemInfoTextCount = 10;
void SetItemMetadataSource(const ItemMetadataSource* source);
const ItemMetadataSource* GetItemMetadataSource();

// The file information triple of an item: its image file information, last-write time and
// size.
struct ItemFileInfo {
    CImageFileInfo info;
    FILETIME time {};
    DWORD size = 0;
};

// The state bits of an item, as GetStateFlags gives them and the views mark them: the report
// list's state pictures are numbered by the sum, so the values never change. The cover bit is
// a view's own (only the album knows its picture item); an item never sets it.
inline constexpr DWORD kItemStateBookmark = 0x1; // bookmarked
inline constexpr DWORD kItemStateAdjusted = 0x2; // display adjustments
inline constexpr DWORD kItemStateCover = 0x4; // the album's picture item
inline constexpr DWORD kItemStateSound = 0x8; // a sound of its own

class CBaseItem : public CCounted<CBaseItem> {
public:
    CBaseItem();
    CBaseItem(const CBaseItem&) = delete;
    CBaseItem& operator=(const CBaseItem&) = delete;

    // --- virtual operations, in slot order ---
    virtual void Serialize(CArchive& ar); // the base part
    virtual void Reset();
    virtual void GetLabelOrName(CString& out) const = 0;
    virtual DWORD GetStateFlags() const { return 0; } // kItemState* bits
    virtual DWORD GetVolumeSerial() const = 0;
    virtual void GetVolumeLabel(CString& out) const = 0;
    virtual void SetVolumeSerial(DWORD serial) = 0;
    virtual void SetVolumeLabel(LPCTSTR label) = 0;
    virtual ~CBaseItem();

    // The path under the item lock. A view's thumbnail worker reads the paths of the items it
    // works on, on its own threads, while the window's thread may rename, relink or move
    // them: a shown item's path is changed through SetPath and read off the window's thread
    // through CopyPath.
    CString CopyPath() const;
    void SetPath(LPCTSTR path);

    void CopyFrom(const CBaseItem& item);
    BOOL HasUserData() const;
    void SetDateAdded(const FILETIME& ft) { m_dateAdded = ft; }
    void GetFileInfo(ItemFileInfo& out) const;
    void SetFileInfo(const ItemFileInfo& in);
    // The last-write time and size of path, then its image file information (through the
    // installed metadata source); FALSE, nothing changed and the file not opened, when it is
    // not found.
    BOOL ReadFileInfo(LPCTSTR path);

    // Field texts by field id (mode 1: the short size form). Always 1.
    int GetFieldText(int fieldId, CString& out, int mode, const IFieldDocument* doc) const;
    // The format, image size, resolution and colour resolution fields (4, 6, 7, 8): the
    // image-file layer's texts of the file information; empty before it is read.
    void InfoFieldText(int fieldId, CString& out) const;
    void SetFieldText(int fieldId, LPCTSTR text);
    int FindCarriedCustomField(LPCTSTR name) const;
    // name -> id; each carried name the map knows becomes a category id.
    void ResolveCategoryNames(const CMapStringToPtr& nameToId);
    void MapCustomFields(const CStringArray& targetNames);

    // Metadata read from the file or edited by the user, keyed by the (negative) field id.
    void SetMetadataValue(int fieldId, LPCTSTR text);
    void GetMetadataValue(int fieldId, CString& out) const;
    void ClearMetadata();
    int GetMetadataState() const; // 0 not read, 1 read and empty, 2 read with entries
    void SetMetadataRead() { m_metadataRead = 1; }
    void CopyMetadata(const CBaseItem& item);
    // The file information when not read yet, then the metadata as values keyed by field id
    // (the file read without the item lock, the values taken under it); the related audio file
    // becomes the sound when there is none, the date fills an empty custom field "Date" of doc.
    // TRUE when the metadata was read.
    BOOL ReadMetadata(LPCTSTR path, const IFieldDocument* doc);
    // Each value that is not empty and whose field has a name goes into the list's record
    // of that name (FindByName), which loses its raw data.
    template <class TagList> void ApplyMetadataToTagList(TagList& list) const
    {
        const ItemMetadataSource* source = GetItemMetadataSource();
        if (!source)
            return;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (POSITION pos = m_metadata.GetStartPosition(); pos;) {
            DWORD key = 0;
            CString value;
            m_metadata.GetNextAssoc(pos, key, value);
            CString name;
            source->fieldName(-10 - static_cast<int>(key), name);
            if (value.IsEmpty() || name.IsEmpty())
                continue;
            if (auto* record = list.FindByName(name)) {
                record->text = value;
                record->data.clear();
            }
        }
    }

    CString m_path;
    DWORD m_id = 0;
    FILETIME m_fileTime {};
    DWORD m_fileSize = 0;
    ItemFieldBlock m_fields;
    CImageAdjust m_adjust;
    CImageFileInfo m_fileInfo;
    MrwSettings m_mrw;
    std::unique_ptr<CrwDevelopSettings> m_pCrw;
    DWORD m_albumFile = 0;
    DWORD m_dirty = 0;
    mutable std::recursive_mutex m_lock; // the metadata, the thumbnail and changes of m_path
    FILETIME m_dateAdded {};
    CMap<DWORD, DWORD, CString, LPCTSTR> m_metadata;
    DWORD m_metadataRead = 0;
};

class CImageItem : public CBaseItem {
public:
    CImageItem();
    ~CImageItem() override;

    void Serialize(CArchive& ar) override; // base part, then the image part
    void GetLabelOrName(CString& out) const override;
    DWORD GetStateFlags() const override;
    DWORD GetVolumeSerial() const override { return m_volumeSerial; }
    void GetVolumeLabel(CString& out) const override { out = m_volumeLabel; }
    void SetVolumeSerial(DWORD serial) override { m_volumeSerial = serial; }
    void SetVolumeLabel(LPCTSTR label) override { m_volumeLabel = label; }
    virtual void GetPath(CString& out) const { out = m_path; }

    void CopyFrom(const CImageItem& item);

    // The thumbnail stream: DWORD 0x10009, then the encoded thumbnail. Reading is given the
    // stream size; only a stream longer than 4 bytes read whole gives a thumbnail, and the
    // encoded size becomes the stream size in every case.
    void SerializeThumbnail(CArchive& ar, DWORD size);
    BOOL HasThumbnail() const { return m_pThumbnail != nullptr || !m_encodedThumb.empty(); }
    // Takes the bitmap (or null); the old one is freed.
    void SetThumbnailBitmap(KitBitmap* bitmap);
    // Drops the thumbnail, its stored form, its size and the marks of its making, so that
    // the next look at the item makes it anew (after its picture changed).
    void ForgetThumbnail();
    KitBitmap* GetThumbnailBitmap() const { return m_pThumbnail; }
    // A new 24-bit bitmap from an encoded thumbnail (JPEG or BMP file bytes), or null.
    static KitBitmap* DecodeThumbnail(const BYTE* buffer, DWORD size);

    // The image-item part alone (after the base part).
    void SerializeImagePart(CArchive& ar);

    // Items whose file is an album (album_file_items.cpp). The album is opened directly,
    // read-only; an album that is open elsewhere answers as one that cannot be opened.
    // This item's stored thumbnail in that album, taken over; TRUE when one came.
    BOOL LoadThumbnailFromAlbum(LPCTSTR albumPath);
    // The path of the album's picture item, moved to the album file's root when the album
    // was moved; empty when anything is missing.
    void GetAlbumCoverPath(CString& out, LPCTSTR albumPath);

    DWORD m_viewMark = 0;
    DWORD m_orderPosition = 0; // stored as WORD
    DWORD m_thumbWidth = 0;
    DWORD m_thumbHeight = 0;
    DWORD m_bookmark = 0;
    DWORD m_thumbCompression = 0; // 0 JPEG, else BMP
    DWORD m_albumStamp = static_cast<DWORD>(-1);
    KitBitmap* m_pThumbnail = nullptr; // 24 bits per pixel; owned
    std::vector<BYTE> m_encodedThumb; // the stored form while it is written or read
    DWORD m_thumbDirty = 0;
    DWORD m_savedSelection = 0;
    DWORD m_madeThumbnail = 0;
    DWORD m_encodedSize = 0;
    DWORD m_thumbFailed = 0;
    DWORD m_thumbQuality = 0;
    DWORD m_fromPreview = 0; // shown but never written to THUMBS
    ItemSlideShowPart m_slideShow;
    DWORD m_ownSlideShow = 0;
    DWORD m_brokenLink = 0;
    DWORD m_volumeSerial = 0;
    CString m_volumeLabel;
    CString m_sortTexts[3];
    DWORD m_copyId = 0;
    DWORD m_cutMark
        = 0; // put on the clipboard by Cut: drawn dimmed until pasted or cleared; never stored
};

class CAlbumItem : public CImageItem {
public:
    CAlbumItem();
    void Serialize(CArchive& ar) override; // image-item form, then the album part
    void GetLabelOrName(CString& out) const override;
    void GetPath(CString& out) const override;
};

class CSearchItem : public CAlbumItem {
public:
    CString m_foundIn; // the album or folder the item was found in
};

class CWallpaperItem : public CAlbumItem { };

// The album's picture item id (its settings), with the album's name; -1 when the album
// cannot be opened.
DWORD GetAlbumCoverId(LPCTSTR albumPath, CString& name);
// The thumbnail of the album's picture item (a new bitmap the caller frees with
// FreeThumbnailBitmap), or null.
KitBitmap* LoadAlbumCoverThumbnail(LPCTSTR albumPath);
void FreeThumbnailBitmap(KitBitmap* bitmap);

// Encodes a thumbnail: BMP when *bmpFlag is set, else JPEG (24 bits above 8 bits per pixel,
// 8 bits for a greyscale image of at most 8 bits; any other palette image goes to BMP and
// sets *bmpFlag). A new[] buffer with *size bytes, or null.
BYTE* SaveBitmapToMemory(KitBitmap* bitmap, DWORD* size, DWORD* bmpFlag, BOOL greyscale);

// The local time now, as items keep their date added (UTC when it cannot be converted).
FILETIME LocalFileTimeNow();
