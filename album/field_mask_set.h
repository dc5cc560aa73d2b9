// album/field_mask_set.h
//
// The field catalogue and the field masks. Every piece of information about an item is a
// field with a numeric id (FieldId): 0..20 the built-in item fields, 48 and above the
// document's custom fields, -10 and below the metadata fields (tag index -10 - id). A
// FieldMaskSet says, for each use of the information (Show, Edit, List, Print, Publishing,
// SlideShow, FullScreen, Export, Tools, Custom, Exif), whether all fields or which ones take
// part, and in which order.
//
// A bit mask is a CDWordArray: bit b of element e stands for field 32 * e + b (item masks:
// the field id; metadata masks: the tag index).
//
// Stream form (version 0x10009; rows by the version they appear in):
//   AllEdit, AllShow, AllList, AllPrint, masks Show, Edit, List, Print     always
//     (below 0x10005 each group is followed by the folder-mosaic copy)
//   AllPublishing + mask, AllSlideShow + mask, AllFullScreen + mask       >= 0x10004
//     (0x10004 only: followed by the folder-mosaic copy)
//   AllExport + mask, ShowExif x 8, ordered lists x 8, metadata masks x 8  >= 0x10005
//   AllTools + mask, ShowExif Tools, ordered Tools, metadata mask Tools    >= 0x10006
//   Custom mask, Exif metadata mask, ordered Exif and Custom, EXIF level,
//   AllExif, AllCustom                                                     >= 0x10008
#pragma once

#include "album/field_document.h"
#include "platform/afx/collections.h"

#include <utility>
#include <vector>

using FieldId = int;

// Metadata field id <-> tag index (the rule is its own inverse).
inline int MetaFieldIndex(int id)
{
    return -10 - id;
}

// Use codes.
enum FieldUse : int {
    kUseShow = 0,
    kUseEdit = 1,
    kUseList = 2,
    kUsePrint = 6,
    kUsePublishing = 8,
    kUseSlideShow = 9,
    kUseFullScreen = 10,
    kUseExport = 14,
    kUseTools = 16,
    kUseCustom = 17,
    kUseExif = 18,
};

// The name of a built-in field from the string table; FALSE (out unchanged) for ids outside
// the table.
BOOL LoadItemFieldName(int fieldId, CString& out);

class FieldMaskSet {
public:
    // 0 folder mosaic, 1 album, 2 wallpaper changer.
    explicit FieldMaskSet(int mode = 0);

    BOOL IsShowField(int id) const { return IsField(kUseShow, id); }
    BOOL IsEditField(int id) const { return IsField(kUseEdit, id); }
    BOOL IsListField(int id) const { return IsField(kUseList, id); }
    BOOL IsPrintField(int id) const { return IsField(kUsePrint, id); }
    BOOL IsPublishingField(int id) const { return IsField(kUsePublishing, id); }
    BOOL IsSlideShowField(int id) const { return IsField(kUseSlideShow, id); }
    BOOL IsFullScreenField(int id) const { return IsField(kUseFullScreen, id); }
    BOOL IsExportField(int id) const { return IsField(kUseExport, id); }
    BOOL IsToolsField(int id) const { return IsField(kUseTools, id); }
    BOOL IsExifField(int id) const { return IsField(kUseExif, id); }
    BOOL IsCustomField(int id) const { return IsField(kUseCustom, id); }
    BOOL IsField(int useCode, int id) const;

    void SetShowField(int id, BOOL on) { SetField(kUseShow, id, on); }
    void SetEditField(int id, BOOL on) { SetField(kUseEdit, id, on); }
    void SetListField(int id, BOOL on) { SetField(kUseList, id, on); }
    void SetPrintField(int id, BOOL on) { SetField(kUsePrint, id, on); }
    void SetPublishingField(int id, BOOL on) { SetField(kUsePublishing, id, on); }
    void SetSlideShowField(int id, BOOL on) { SetField(kUseSlideShow, id, on); }
    void SetFullScreenField(int id, BOOL on) { SetField(kUseFullScreen, id, on); }
    void SetExportField(int id, BOOL on) { SetField(kUseExport, id, on); }
    void SetToolsField(int id, BOOL on) { SetField(kUseTools, id, on); }
    void SetCustomField(int id, BOOL on); // ids above 0 only
    void SetExifField(int id, BOOL on); // negative ids only

    DWORD GetShowExif(int useCode) const;
    void SetShowExif(int useCode, DWORD value);

    void GetFieldList(int useCode, CDWordArray& out, const IFieldDocument* doc) const;
    void GetDefaultFieldList(int useCode, CDWordArray& out, const IFieldDocument* doc) const;
    void SetFieldList(int useCode, const CDWordArray& list, const IFieldDocument* doc);
    int FindField(LPCTSTR name, int useCode, const IFieldDocument* doc) const;
    int FindDefaultField(LPCTSTR name, int useCode, const IFieldDocument* doc) const;

    void Copy(const FieldMaskSet& other);
    void Serialize(CArchive& ar);
    // The registry form, section "Masker": the values of the set's mode (album, wallpaper
    // changer or folder mosaic names). Masks and lists are binary values in archive form.
    void Load();
    void Save() const;

    // All flags by use code (and direct access for the dialogs and tests).
    DWORD GetAllFlag(int useCode) const;
    const CDWordArray* GetItemMask(int useCode) const;

    DWORD m_albumMode = 0;
    DWORD m_changerMode = 0;
    DWORD m_modified = 0;

private:
    static constexpr int kUses = 11; // Show Edit List Print Publishing SlideShow FullScreen
                                     // Export Tools Custom Exif
    void SetField(int useCode, int id, BOOL on);
    void ApplyDefaultMask(int use, int mode);

    CDWordArray m_itemMask[kUses]; // no Exif
    DWORD m_all[kUses] = {};
    DWORD m_showExif[kUses] = {}; // no Custom; Exif holds the EXIF level
    CDWordArray m_order[kUses];
    CDWordArray m_metaMask[kUses]; // no Custom
};

// The field name: metadata names come from the image-file layer; custom fields from the
// document; built-in names from the string table. out is left unchanged otherwise.
void GetFieldName(int fieldId, const IFieldDocument* doc, CString& out);

// What the image-file layer, which sits above this one, lends the field catalogue: the
// metadata fields of a format's group and the name of one metadata field. Without it metadata
// fields have no names and the Exif use's default list is empty.
struct MetadataFieldSource {
    // Appends the group's fields as {metadata id, name}.
    void (*listGroup)(DWORD format, std::vector<std::pair<int, CString>>& out);
    void (*fieldName)(int metadataId, CString& out);
};
// Installs the source (null removes it); the caller keeps it alive.
void SetMetadataFieldSource(const MetadataFieldSource* source);
const MetadataFieldSource* GetMetadataFieldSource();
