// album/field_mask_set.cpp
//
// Field masks: defaults by mode, membership tests by use, ordered lists and the stream form
// of every stored version.
#include "album/field_mask_set.h"

#include "album/internal/archive_helpers.h"
#include "core/settings.h"
#include "core/string_resources.h"

#include <atomic>
#include <initializer_list>

using namespace album_archive;

namespace {

// Decides, for each use such as Show, Print or Export, which fields of an item take part and in
// what order. A public use code becomes an index that picks the use's row in the default tables
// and its element in the set's arrays: item mask, metadata mask, all flag, EXIF level and ordered
// list. The constructor fills in defaults by mode, and SetField and SetFieldList change them.
// IsField reads the masks and GetFieldList the order, independently, so ordering a field does not
// switch it on. Serialize carries this state through an archive, Load and Save through the
// settings.
enum UseIndex : int {
    kShow,
    kEdit,
    kList,
    kPrint,
    kPublishing,
    kSlideShow,
    kFullScreen,
    kExport,
    kTools,
    kCustom,
    kExif,
};

// Codes with no index give -1, and callers must test for that before they index an array with the
// result.
int IndexOfUse(int code)
{
    switch (code) {
    case kUseShow:
        return kShow;
    case kUseEdit:
        return kEdit;
    case kUseList:
        return kList;
    case kUsePrint:
        return kPrint;
    case kUsePublishing:
        return kPublishing;
    case kUseSlideShow:
        return kSlideShow;
    case kUseFullScreen:
        return kFullScreen;
    case kUseExport:
        return kExport;
    case kUseTools:
        return kTools;
    case kUseCustom:
        return kCustom;
    case kUseExif:
        return kExif;
    default:
        return -1;
    }
}

// Each id becomes one bit: 14, 15 and 16 give 0x1C000. Ids are reduced modulo 32, so the result
// describes a single mask element.
constexpr DWORD Bits(std::initializer_list<int> ids)
{
    DWORD mask = 0;
    for (int id : ids)
        mask |= 1u << (id & 31);
    return mask;
}

// Both ends are included, and both must lie within 0..31 because the shift is not reduced here.
// Range(4, 8) gives 0x1F0.
constexpr DWORD Range(int from, int to)
{
    DWORD mask = 0;
    for (int id = from; id <= to; ++id)
        mask |= 1u << id;
    return mask;
}

// Default field masks of the nine uses Show to Tools.
//   use          folder mosaic                        album changer
const DWORD kDefaultMasks[9][3] = {
    { Range(0, 8) | Bits({ 14, 15, 16 }), Range(0, 8) | Bits({ 10, 11, 12, 14, 15, 16 }),
        Range(0, 3) }, // Show
    { Bits({ 14, 15, 16 }), Bits({ 10, 11, 12, 14, 15, 16, 17 }), Bits({ 14, 16 }) }, // Edit
    { Range(0, 3), Range(0, 12) | Bits({ 14, 15, 16 }), Range(0, 3) }, // List
    { Bits({ 0 }), Bits({ 0, 14, 15, 16 }), Range(0, 3) }, // Print
    { Bits({ 0 }), Bits({ 0 }), Range(0, 3) }, // Publishing
    { Range(0, 8) | Bits({ 10, 11, 12, 14, 15, 16 }),
        Range(0, 8) | Bits({ 10, 11, 12, 14, 15, 16 }), Range(0, 3) }, // SlideShow
    { Range(0, 8) | Bits({ 10, 11, 12, 14, 15, 16 }),
        Range(0, 8) | Bits({ 10, 11, 12, 14, 15, 16 }), Range(0, 3) }, // FullScreen
    { Bits({ 0, 1, 2, 15, 16 }) | Range(4, 8),
        Bits({ 0, 1, 2, 10, 11, 12, 14, 15, 16 }) | Range(4, 8), Range(0, 3) }, // Export
    { Bits({ 0, 1, 2, 15, 16 }) | Range(4, 8), Bits({ 0, 1, 2, 10, 12, 14, 15, 16 }) | Range(4, 8),
        Range(0, 3) }, // Tools
};

// Ids 0..20 left out of the default ordered lists.
//   use                                 album mode                      folder mosaic
struct DefaultListRow {
    // A set bit leaves the id out. Rows written as a complement name the ids they keep: ~Bits({
    // 14, 15, 16 }) lists just those three and so drops 18 to 20 as well, while Bits({ 3, 13, 17
    // }) leaves 18 to 20 in the list.
    DWORD albumOut;
    DWORD mosaicOut;
};
// Rows follow the order of UseIndex, which indexes them directly. The Custom and Exif rows drop
// all the built-in ids, so those lists hold only what GetDefaultFieldList appends after them.
const DefaultListRow kDefaultListOut[kExif + 1] = {
    { Bits({ 13, 17 }), ~(Range(0, 8) | Bits({ 14, 15, 16 })) }, // Show
    { Range(1, 9) | Bits({ 13 }), ~Bits({ 14, 15, 16 }) }, // Edit
    { Bits({ 13, 17 }), ~(Range(0, 8) | Bits({ 14, 15, 16 })) }, // List
    { Bits({ 3, 13, 17 }), Bits({ 3, 13, 17 }) }, // Print
    { Bits({ 3, 13, 17 }), Bits({ 3, 10, 11, 12, 13, 17 }) }, // Publishing
    { Bits({ 3, 13, 17 }), Bits({ 3, 10, 11, 12, 13, 17 }) }, // SlideShow
    { Bits({ 3, 13, 17 }), Bits({ 3, 10, 11, 12, 13, 17 }) }, // FullScreen
    { Bits({ 3, 9, 13, 17 }), Bits({ 3, 9, 10, 11, 12, 13, 17 }) }, // Export
    { Bits({ 3, 13, 17 }), Bits({ 3, 10, 11, 12, 13, 17 }) }, // Tools
    { ~0u, ~0u }, // Custom
    { ~0u, ~0u }, // Exif
};

// Built-in field names.
const struct {
    int id;
    UINT stringId;
} kFieldNames[] = {
    { 0, 59483 },
    { 1, 59477 },
    { 2, 59478 },
    { 3, 59525 },
    { 4, 59480 },
    { 5, 59479 },
    { 6, 59506 },
    { 7, 59482 },
    { 8, 59481 },
    { 9, 59573 },
    { 10, 59476 },
    { 11, 59473 },
    { 12, 59470 },
    { 14, 59474 },
    { 15, 59471 },
    { 16, 59472 },
    { 17, 59667 },
    { 18, 59793 },
    { 19, 59794 },
    { 20, 59987 },
};

// The all flag wins before the index is even looked at. Otherwise index 48 is bit 16 of element 1,
// and an index beyond the stored elements counts as off, so a short mask is valid.
BOOL InMask(int index, DWORD all, const CDWordArray& mask)
{
    if (all)
        return TRUE;
    if (index < 0 || index / 32 >= mask.GetSize())
        return FALSE;
    return (mask[index / 32] >> (index % 32)) & 1;
}

BOOL OneOf(int id, std::initializer_list<int> ids)
{
    for (int i : ids) {
        if (i == id)
            return TRUE;
    }
    return FALSE;
}

// The array grows with zero elements until it reaches the index. Switching on 48 in a one-element
// mask adds a second element and sets it to 0x10000. A negative index is ignored.
void SetMaskBit(CDWordArray& mask, int index, BOOL on)
{
    if (index < 0)
        return;
    while (mask.GetSize() <= index / 32)
        mask.Add(0);
    if (on)
        mask[index / 32] |= 1u << (index % 32);
    else
        mask[index / 32] &= ~(1u << (index % 32));
}

int CountCustomIds(const CDWordArray& list)
{
    int n = 0;
    for (DWORD id : list) {
        // The signed cast matters: metadata ids are negative but stored as DWORD, and compared
        // unsigned they would count as custom ids.
        if (static_cast<int>(id) >= 48)
            ++n;
    }
    return n;
}

} // namespace

// An id without a row, such as 13, gives FALSE and leaves out as it was.
BOOL LoadItemFieldName(int fieldId, CString& out)
{
    for (const auto& row : kFieldNames) {
        if (row.id == fieldId) {
            out = LoadResString(row.stringId);
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// One source serves the whole process. The atomic covers only the exchange of the pointer, not the
// lifetime of the object behind it.
std::atomic<const MetadataFieldSource*> g_metadataSource { nullptr };

// The metadata group (a kit format code) that an EXIF level shows.
DWORD GroupOfExifLevel(DWORD level)
{
    // Level 0 and levels above 3 give group 0, which GetDefaultFieldList takes as nothing to list.
    switch (level) {
    case 1:
        return 10;
    case 2:
        return 3;
    case 3:
        return 96;
    default:
        return 0;
    }
}

} // namespace

// Only the pointer is kept, so the source must outlive its use by the field functions. Null
// removes it, after which metadata fields get no names and no default list.
void SetMetadataFieldSource(const MetadataFieldSource* source)
{
    g_metadataSource.store(source);
}

const MetadataFieldSource* GetMetadataFieldSource()
{
    return g_metadataSource.load();
}

// The sign and size of the id choose where the name comes from: negative ids are metadata fields,
// ids from 48 are the document's custom fields, and the rest are built in. Without a metadata
// source or a built-in row, out keeps its former text.
void GetFieldName(int fieldId, const IFieldDocument* doc, CString& out)
{
    if (fieldId < 0) {
        const MetadataFieldSource* source = GetMetadataFieldSource();
        if (source && source->fieldName)
            source->fieldName(MetaFieldIndex(fieldId), out);
        return;
    }
    if (fieldId >= 48) {
        // A custom id past the document's names, or one asked for without a document, yields an
        // empty name. Id 50 needs at least three custom names.
        out.Empty();
        if (doc && fieldId - 48 < doc->GetCustomFieldNames().GetSize())
            out = doc->GetCustomFieldNames()[fieldId - 48];
        return;
    }
    LoadItemFieldName(fieldId, out);
}

// Mode 0 is the folder mosaic. Any other mode counts as an album, and mode 2 also sets the changer
// flag, so tests of m_albumMode hold for the changer too.
FieldMaskSet::FieldMaskSet(int mode)
{
    m_albumMode = mode != 0 ? 1 : 0;
    m_changerMode = mode == 2 ? 1 : 0;
    for (int u = kShow; u <= kTools; ++u)
        ApplyDefaultMask(u, mode);
    // The uses set to 0 start from their default masks. Those set to 1 ignore their masks until
    // SetField clears the flag. The custom and EXIF uses get no default mask and rely on the flag.
    m_all[kEdit] = m_all[kShow] = m_all[kList] = m_all[kPrint] = m_all[kPublishing] = 0;
    m_all[kSlideShow] = m_all[kFullScreen] = m_all[kExport] = m_all[kTools] = 1;
    m_all[kExif] = m_all[kCustom] = 1;
    m_showExif[kExif] = 3;
}

// Only the nine uses Show to Tools have a row in kDefaultMasks, so use must not be kCustom or
// kExif. A mode outside 0..2 takes the folder mosaic column.
void FieldMaskSet::ApplyDefaultMask(int use, int mode)
{
    CDWordArray& mask = m_itemMask[use];
    mask.RemoveAll();
    mask.Add(kDefaultMasks[use][mode < 0 || mode > 2 ? 0 : mode]);
    // The second element covers ids 32 to 63, so in an album the first sixteen custom fields, 48
    // to 63, are editable by default.
    if (use == kEdit && mode == 1)
        mask.Add(0xFFFFFFFF);
}

// Fixed rules for the use and mode come first, then the mask or the all flag. A field barred by
// such a rule stays off even when all is set, and an unknown use code has no fields.
BOOL FieldMaskSet::IsField(int useCode, int id) const
{
    const int u = IndexOfUse(useCode);
    if (u < 0)
        return FALSE;
    if (id < 0) {
        const int index = MetaFieldIndex(id);
        // Metadata fields never belong to the custom use. Edit and Exif consult the mask directly,
        // while the other uses also need a nonzero EXIF level. The all flag is the same one that
        // governs the item fields.
        switch (u) {
        case kCustom:
            return FALSE;
        case kEdit:
        case kExif:
            return InMask(index, m_all[u], m_metaMask[u]);
        default:
            return m_showExif[u] ? InMask(index, m_all[u], m_metaMask[u]) : FALSE;
        }
    }
    const CDWordArray& mask = m_itemMask[u];
    const DWORD all = m_all[u];
    if (u == kExif)
        return FALSE;
    // Custom fields exist in album mode only, so a folder mosaic answers FALSE whatever its mask
    // holds.
    if (u == kCustom)
        return m_albumMode ? InMask(id, all, mask) : FALSE;
    if (m_albumMode) {
        switch (u) {
        case kShow:
        case kList:
            // Field 0 cannot be hidden in Show and List: it passes even after SetField has cleared
            // its bit.
            return id == 0 ? TRUE : InMask(id, all, mask);
        case kEdit:
            return InMask(id, all, mask);
        case kExport:
            return OneOf(id, { 3, 9, 17 }) ? FALSE : InMask(id, all, mask);
        case kTools:
            return OneOf(id, { 3, 17 }) ? FALSE : InMask(id, all, mask);
        default: // Print, Publishing, SlideShow, FullScreen
            return id == 17 ? FALSE : InMask(id, all, mask);
        }
    }
    // The ids that Show and List accept in a folder mosaic besides 0. Ids 9 to 12 fall outside, so
    // they stay off there even with the all flag set.
    const BOOL common = (id >= 1 && id <= 8) || (id >= 14 && id <= 16);
    switch (u) {
    case kShow:
    case kList:
        return id == 0 ? TRUE : (common ? InMask(id, all, mask) : FALSE);
    case kEdit:
        // A folder mosaic can edit only fields 14 to 16, whatever else the mask or the all flag
        // allows.
        return id >= 14 && id <= 16 ? InMask(id, all, mask) : FALSE;
    case kPrint:
        return (id <= 9 || (id >= 14 && id <= 16)) ? InMask(id, all, mask) : FALSE;
    case kExport:
        return OneOf(id, { 3, 9, 10, 11, 12, 17 }) ? FALSE : InMask(id, all, mask);
    case kTools:
        return OneOf(id, { 3, 10, 11, 12, 17 }) ? FALSE : InMask(id, all, mask);
    default: // Publishing, SlideShow, FullScreen
        return (id >= 9 && id <= 12) || id == 17 ? FALSE : InMask(id, all, mask);
    }
}

void FieldMaskSet::SetField(int useCode, int id, BOOL on)
{
    const int u = IndexOfUse(useCode);
    if (u < 0)
        return;
    // Naming a single field ends the all state, and from then on the masks decide for item and
    // metadata fields alike. In a new album set, switching off field 5 for SlideShow turns mask
    // 0x1DDFF into 0x1DDDF, and fields 18 to 20, which passed under the flag, are now off too.
    m_all[u] = 0;
    if (id < 0)
        SetMaskBit(m_metaMask[u], MetaFieldIndex(id), on);
    else
        SetMaskBit(m_itemMask[u], id, on);
    m_modified = 1;
}

// Id 0 and the negative metadata ids are ignored, which keeps them out of the custom use's masks.
void FieldMaskSet::SetCustomField(int id, BOOL on)
{
    if (id > 0)
        SetField(kUseCustom, id, on);
}

// The counterpart for metadata: only negative ids get through, so the item mask of the EXIF use is
// never touched from here.
void FieldMaskSet::SetExifField(int id, BOOL on)
{
    if (id < 0)
        SetField(kUseExif, id, on);
}

// The custom use has no EXIF level and reports 0, as an unknown code does.
DWORD FieldMaskSet::GetShowExif(int useCode) const
{
    const int u = IndexOfUse(useCode);
    return (u < 0 || u == kCustom) ? 0 : m_showExif[u];
}

void FieldMaskSet::SetShowExif(int useCode, DWORD value)
{
    const int u = IndexOfUse(useCode);
    if (u < 0 || u == kCustom)
        return;
    m_showExif[u] = value;
    m_modified = 1;
}

// A nonzero result means that IsField skips the masks of this use, though not its fixed
// exclusions.
DWORD FieldMaskSet::GetAllFlag(int useCode) const
{
    const int u = IndexOfUse(useCode);
    return u < 0 ? 0 : m_all[u];
}

// Gives the set's own array, not a copy, so it follows later changes and lives only as long as the
// set. It shows neither the all flag nor the exclusions made by IsField.
const CDWordArray* FieldMaskSet::GetItemMask(int useCode) const
{
    const int u = IndexOfUse(useCode);
    return u < 0 ? nullptr : &m_itemMask[u];
}

// Built-in ids come first in ascending order, followed by either the metadata fields or the custom
// fields. An unknown use code leaves nothing out and lists all of 0 to 20.
void FieldMaskSet::GetDefaultFieldList(
    int useCode, CDWordArray& out, const IFieldDocument* doc) const
{
    out.RemoveAll();
    const int u = IndexOfUse(useCode);
    const DWORD leftOut
        = u < 0 ? 0 : (m_albumMode ? kDefaultListOut[u].albumOut : kDefaultListOut[u].mosaicOut);
    for (int id = 0; id <= 20; ++id) {
        if (!((leftOut >> id) & 1))
            out.Add(static_cast<DWORD>(id));
    }
    // The EXIF use takes its fields from the group of its own level; the initial level 3 selects
    // group 96. Without a source or a group the list stays empty, and custom fields are not added
    // in either case.
    if (u == kExif) {
        const MetadataFieldSource* source = GetMetadataFieldSource();
        const DWORD group = GroupOfExifLevel(m_showExif[kExif]);
        if (!source || !source->listGroup || !group)
            return;
        std::vector<std::pair<int, CString>> fields;
        source->listGroup(group, fields);
        // The source lists fields by index, and MetaFieldIndex turns each into the negative id
        // that the rest of the class expects. IsField applies the same function to get back to the
        // index.
        for (const auto& field : fields)
            if (field.first >= 0) // hidden rows have no field of their own
                out.Add(static_cast<DWORD>(MetaFieldIndex(field.first)));
        return;
    }
    // This asks the document, not m_albumMode. Three custom names add ids 48, 49 and 50.
    if (doc && doc->IsAlbumDocument()) {
        const INT_PTR n = doc->GetCustomFieldNames().GetSize();
        for (INT_PTR i = 0; i < n; ++i)
            out.Add(static_cast<DWORD>(48 + i));
    }
}

// An unknown use code returns before out is cleared, so the caller's array keeps its contents.
void FieldMaskSet::GetFieldList(int useCode, CDWordArray& out, const IFieldDocument* doc) const
{
    const int u = IndexOfUse(useCode);
    if (u < 0)
        return;
    const CDWordArray& stored = m_order[u];
    if (stored.IsEmpty()) {
        GetDefaultFieldList(useCode, out, doc);
        return;
    }
    // A stored order that holds fewer custom ids than the document has names would hide the newer
    // fields, so the default order is returned instead: three names against stored 48 and 49 do
    // this. The stored order itself is not changed. EXIF lists hold no custom ids and are exempt.
    if (u != kExif && doc && doc->IsAlbumDocument()
        && doc->GetCustomFieldNames().GetSize() > CountCustomIds(stored)) {
        GetDefaultFieldList(useCode, out, doc);
        return;
    }
    out.Copy(stored);
}

// The given order comes first, and default fields it lacks are appended, so none is lost. For
// Print in an album without custom fields, {5, 0} becomes 5, 0, 1, 2, 4, 6 to 12, 14 to 16, 18 to
// 20. The given ids are not checked, and duplicates remain.
void FieldMaskSet::SetFieldList(int useCode, const CDWordArray& list, const IFieldDocument* doc)
{
    const int u = IndexOfUse(useCode);
    if (u < 0)
        return;
    // A separate copy keeps the searched list fixed while m_order[u] grows, even if the caller
    // passed that very array.
    CDWordArray given;
    given.Copy(list);
    m_order[u].Copy(given);
    m_modified = 1;
    CDWordArray defaults;
    GetDefaultFieldList(useCode, defaults, doc);
    for (DWORD id : defaults) {
        bool found = false;
        for (DWORD g : given) {
            if (g == id) {
                found = true;
                break;
            }
        }
        if (!found)
            m_order[u].Add(id);
    }
}

namespace {

// The first field of the list with that name, or -1.
int FindNamed(const CDWordArray& list, LPCTSTR name, const IFieldDocument* doc)
{
    for (DWORD id : list) {
        // The string must be new for each id, since GetFieldName can leave it untouched and a
        // reused one would still hold the previous field's name.
        CString fieldName;
        GetFieldName(static_cast<int>(id), doc, fieldName);
        if (fieldName == name)
            return static_cast<int>(id);
    }
    return -1;
}

} // namespace

// Searches in the order GetFieldList yields, so when two fields share a name the one placed first
// wins. An unknown use code gives an empty list and therefore -1.
int FieldMaskSet::FindField(LPCTSTR name, int useCode, const IFieldDocument* doc) const
{
    CDWordArray list;
    GetFieldList(useCode, list, doc);
    return FindNamed(list, name, doc);
}

// Ignores the stored order, so the result does not depend on how the user has arranged the fields.
int FieldMaskSet::FindDefaultField(LPCTSTR name, int useCode, const IFieldDocument* doc) const
{
    CDWordArray list;
    GetDefaultFieldList(useCode, list, doc);
    return FindNamed(list, name, doc);
}

// The modified flag is taken over with the rest, so the copy counts as changed exactly when its
// source does.
void FieldMaskSet::Copy(const FieldMaskSet& o)
{
    if (&o == this)
        return;
    m_albumMode = o.m_albumMode;
    m_changerMode = o.m_changerMode;
    m_modified = o.m_modified;
    for (int u = 0; u < kUses; ++u) {
        m_itemMask[u].Copy(o.m_itemMask[u]);
        m_all[u] = o.m_all[u];
        m_showExif[u] = o.m_showExif[u];
        m_order[u].Copy(o.m_order[u]);
        m_metaMask[u].Copy(o.m_metaMask[u]);
    }
}

// The stream has no tags: the order of the calls is the format, and it differs between blocks,
// with Edit first among the flags but Show first among the masks. Writing uses one layout, while
// reading follows the stored version. A member added to one branch needs its match in the other.
void FieldMaskSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kRecordVersion << m_all[kEdit] << m_all[kShow] << m_all[kList] << m_all[kPrint];
        for (int u : { kShow, kEdit, kList, kPrint })
            m_itemMask[u].Serialize(ar);
        for (int u : { kPublishing, kSlideShow, kFullScreen }) {
            ar << m_all[u];
            m_itemMask[u].Serialize(ar);
        }
        ar << m_all[kExport];
        m_itemMask[kExport].Serialize(ar);
        ar << m_all[kTools];
        m_itemMask[kTools].Serialize(ar);
        for (int u : { kEdit, kShow, kList, kPrint, kPublishing, kSlideShow, kFullScreen, kExport })
            ar << m_showExif[u];
        ar << m_showExif[kTools];
        for (int u : { kEdit, kShow, kList, kPrint, kPublishing, kSlideShow, kFullScreen, kExport })
            m_order[u].Serialize(ar);
        m_order[kTools].Serialize(ar);
        for (int u : { kShow, kEdit, kList, kPrint, kPublishing, kSlideShow, kFullScreen, kExport })
            m_metaMask[u].Serialize(ar);
        m_metaMask[kTools].Serialize(ar);
        m_itemMask[kCustom].Serialize(ar);
        m_metaMask[kExif].Serialize(ar);
        m_order[kExif].Serialize(ar);
        m_order[kCustom].Serialize(ar);
        ar << m_showExif[kExif] << m_all[kExif] << m_all[kCustom];
        return;
    }

    // The version decides which blocks follow. An early return leaves the later members as they
    // were before the call, in a new set the constructor's defaults.
    const DWORD v = ReadDword(ar);
    const BOOL mosaic = m_albumMode == 0;
    // A mask read empty takes the default of its use; one from before 0x10002 gains the
    // second element that later versions keep.
    auto readMask = [&](int u, CDWordArray& into, int defaultMode) {
        into.Serialize(ar);
        if (into.IsEmpty()) {
            into.Add(kDefaultMasks[u][defaultMode]);
            if (u == kEdit && defaultMode == 1)
                into.Add(0xFFFFFFFF);
        } else if (v < 0x10002) {
            // The low twelve bits of the first element become a new second one, and any former
            // second element moves up. A stored {0x1C00F} becomes {0x1C00F, 0x00F}. A default
            // filled in above already has its present form and is left alone.
            into.InsertAt(1, into[0] & 0xFFF);
        }
    };
    // Reads into a temporary array so that an album set also moves past the mosaic's mask without
    // taking it over.
    auto readMosaicMask = [&](int u) {
        CDWordArray mask;
        readMask(u, mask, 0);
        if (mosaic)
            m_itemMask[u].Copy(mask);
    };

    ar >> m_all[kEdit] >> m_all[kShow] >> m_all[kList];
    if (v < 0x10005) {
        // Before 0x10005 the record held album and mosaic values side by side. The second group is
        // read in any case to keep the position in the stream, and replaces the first only in a
        // mosaic set. Its order is List, Edit, Show, unlike the group before it.
        DWORD list = ReadDword(ar), edit = ReadDword(ar), show = ReadDword(ar);
        if (mosaic) {
            m_all[kList] = list;
            m_all[kEdit] = edit;
            m_all[kShow] = show;
        }
    }
    ar >> m_all[kPrint];
    if (v < 0x10005) {
        const DWORD print = ReadDword(ar);
        if (mosaic)
            m_all[kPrint] = print;
    }
    for (int u : { kShow, kEdit, kList })
        readMask(u, m_itemMask[u], 1);
    if (v < 0x10005) {
        for (int u : { kList, kEdit, kShow })
            readMosaicMask(u);
    }
    readMask(kPrint, m_itemMask[kPrint], 1);
    if (v < 0x10005)
        readMosaicMask(kPrint);
    if (v < 0x10004)
        return;
    for (int u : { kPublishing, kSlideShow, kFullScreen }) {
        ar >> m_all[u];
        readMask(u, m_itemMask[u], 1);
    }
    // Only version 0x10004 has a second, mosaic group for these three uses: earlier versions lack
    // the uses altogether, and later ones keep a single group.
    if (v == 0x10004) {
        for (int u : { kPublishing, kSlideShow, kFullScreen }) {
            const DWORD all = ReadDword(ar);
            if (mosaic)
                m_all[u] = all;
            readMosaicMask(u);
        }
    }
    if (v < 0x10005)
        return;
    ar >> m_all[kExport];
    readMask(kExport, m_itemMask[kExport], 1);
    // The Tools values joined each block at 0x10006, so each block repeats this test. Reading them
    // from a 0x10005 record would shift everything after them.
    if (v >= 0x10006) {
        ar >> m_all[kTools];
        readMask(kTools, m_itemMask[kTools], 1);
    }
    for (int u : { kEdit, kShow, kList, kPrint, kPublishing, kSlideShow, kFullScreen, kExport })
        ar >> m_showExif[u];
    if (v >= 0x10006)
        ar >> m_showExif[kTools];
    for (int u : { kEdit, kShow, kList, kPrint, kPublishing, kSlideShow, kFullScreen, kExport })
        m_order[u].Serialize(ar);
    if (v >= 0x10006)
        m_order[kTools].Serialize(ar);
    for (int u : { kShow, kEdit, kList, kPrint, kPublishing, kSlideShow, kFullScreen, kExport })
        m_metaMask[u].Serialize(ar);
    if (v >= 0x10006)
        m_metaMask[kTools].Serialize(ar);
    if (v < 0x10008)
        return;
    m_itemMask[kCustom].Serialize(ar);
    m_metaMask[kExif].Serialize(ar);
    m_order[kExif].Serialize(ar);
    m_order[kCustom].Serialize(ar);
    ar >> m_showExif[kExif] >> m_all[kExif] >> m_all[kCustom];
}

// --- Registry form ---------------------------------------------------------------------------

namespace {

constexpr const char* kMaskerSection = "Masker";

// One registry value per member and mode. nullptr: the mode has no such value.
//   use            album                changer (when it differs)  mosaic                     Load
//   default
struct FlagRow {
    // A UseIndex value, not a public use code; it indexes the member arrays directly.
    int use;
    const char* album;
    const char* changer;
    const char* mosaic;
    // Used for the flag and level tables only. The array tables carry 0 here, and a missing array
    // leaves the member unchanged.
    DWORD loadDefault;
};
// These defaults replace the constructor's flags when a value is missing. SlideShow starts with 1
// but becomes 0 after a Load that finds no "AllSlideShow", so its mask then decides.
const FlagRow kAllFlags[] = {
    { kEdit, "AllEdit", "AllEditWPC", "AllMosaicEdit", 0 },
    { kShow, "AllShow", nullptr, "AllMosaicShow", 0 },
    { kList, "AllList", nullptr, "AllMosaic", 0 },
    { kPrint, "AllPrint", nullptr, "AllPrintMosaic", 0 },
    { kPublishing, "AllPublishing", nullptr, "AllPublishingMosaic", 0 },
    { kSlideShow, "AllSlideShow", nullptr, "AllSlideShowMosaic", 0 },
    { kFullScreen, "AllFullScreen", nullptr, "AllFullScreenMosaic", 0 },
    { kExport, "AllExport", nullptr, "AllExportMosaic", 0 },
    { kTools, "AllTools", nullptr, "AllToolsMosaic", 1 },
    { kExif, "AllExif", nullptr, "AllExifMosaic", 1 },
};
const FlagRow kShowExifFlags[] = {
    { kEdit, "ShowExifEdit", nullptr, "ShowExifMosaicEdit", 0 },
    { kShow, "ShowExifShow", nullptr, "ShowExifMosaicShow", 0 },
    { kList, "ShowExifList", nullptr, "ShowExifMosaic", 0 },
    { kPrint, "ShowExifPrint", nullptr, "ShowExifPrintMosaic", 0 },
    { kPublishing, "ShowExifPublishing", nullptr, "ShowExifPublishingMosaic", 0 },
    { kSlideShow, "ShowExifSlideShow", nullptr, "ShowExifSlideShowMosaic", 0 },
    { kFullScreen, "ShowExifFullScreen", nullptr, "ShowExifFullScreenMosaic", 0 },
    { kExport, "ShowExifExport", nullptr, "ShowExifExportMosaic", 0 },
    { kTools, "ShowExifTools", nullptr, "ShowExifToolsMosaic", 1 },
    { kExif, "ShowExifExif", nullptr, "ShowExifExifMosaic", 3 },
};
const FlagRow kItemMasks[] = {
    { kShow, "Show", nullptr, "MosaicShow", 0 },
    { kEdit, "Edit", "EditWPC", "MosaicEdit", 0 },
    { kList, "List", nullptr, "Mosaic", 0 },
    { kPrint, "Print", nullptr, "PrintMosaic", 0 },
    { kPublishing, "Publishing", nullptr, "PublishingMosaic", 0 },
    { kSlideShow, "SlideShow", nullptr, "SlideShowMosaic", 0 },
    { kFullScreen, "FullScreen", nullptr, "FullScreenMosaic", 0 },
    { kExport, "Export", nullptr, "ExportMosaic", 0 },
    { kTools, "Tools", nullptr, "ToolsMosaic", 0 },
    { kCustom, "Custom", nullptr, nullptr, 0 },
};
const FlagRow kOrders[] = {
    { kShow, "OrderShow", nullptr, "OrderMosaicShow", 0 },
    { kEdit, "OrderEdit", "OrderEditWPC", "OrderMosaicEdit", 0 },
    { kList, "OrderList", nullptr, "OrderMosaic", 0 },
    { kPrint, "OrderPrint", nullptr, "OrderPrintMosaic", 0 },
    { kPublishing, "OrderPublishing", nullptr, "OrderPublishingMosaic", 0 },
    { kSlideShow, "OrderSlideShow", nullptr, "OrderSlideShowMosaic", 0 },
    { kFullScreen, "OrderFullScreen", nullptr, "OrderFullScreenMosaic", 0 },
    { kExport, "OrderExport", nullptr, "OrderExportMosaic", 0 },
    { kTools, "OrderTools", nullptr, "OrderToolsMosaic", 0 },
    { kExif, "OrderExif", nullptr, "OrderExifMosaic", 0 },
    { kCustom, "OrderCustom", nullptr, "OrderCustomMosaic", 0 },
};
const FlagRow kMetaMasks[] = {
    { kShow, "ExifShow", nullptr, "ExifMosaicShow", 0 },
    { kEdit, "ExifEdit", nullptr, "ExifMosaicEdit", 0 },
    { kList, "ExifList", nullptr, "ExifMosaic", 0 },
    { kPrint, "ExifPrint", nullptr, "ExifPrintMosaic", 0 },
    { kPublishing, "ExifPublishing", nullptr, "ExifPublishingMosaic", 0 },
    { kSlideShow, "ExifSlideShow", nullptr, "ExifSlideShowMosaic", 0 },
    { kFullScreen, "ExifFullScreen", nullptr, "ExifFullScreenMosaic", 0 },
    { kExport, "ExifExport", nullptr, "ExifExportMosaic", 0 },
    { kTools, "ExifTools", nullptr, "ExifToolsMosaic", 0 },
    { kExif, "ExifExif", nullptr, "ExifExifMosaic", 0 },
};

// The changer has names of its own only in the Edit rows. For the other rows it shares the album's
// values, so saving a changer set also changes what an album set loads.
const char* ValueName(const FlagRow& row, DWORD albumMode, DWORD changerMode)
{
    if (!albumMode)
        return row.mosaic;
    return (changerMode && row.changer) ? row.changer : row.album;
}

// A binary value in archive form; FALSE (array untouched) when missing or unreadable.
BOOL ReadArrayValue(const char* name, CDWordArray& out)
{
    BYTE* data = nullptr;
    const DWORD size = ReadSettingBinary(kMaskerSection, name, &data);
    if (!data)
        return FALSE;
    // Reading into a local array first means that a damaged value cannot leave the member half
    // filled.
    CDWordArray read;
    const BOOL ok
        = album_archive::LoadFromBytes(data, size, [&](CArchive& ar) { read.Serialize(ar); });
    // The settings call hands over an array allocated for the caller, to be freed here once the
    // archive has finished with it, whether or not reading succeeded.
    delete[] data;
    if (ok)
        out.Copy(read);
    return ok;
}

void WriteArrayValue(const char* name, const CDWordArray& array)
{
    // Serialize is not const because it serves both directions; with a storing archive it only
    // reads the elements, so casting the const away changes nothing.
    const std::vector<BYTE> bytes = album_archive::StoreToBytes(
        [&](CArchive& ar) { const_cast<CDWordArray&>(array).Serialize(ar); });
    WriteSettingBinary(kMaskerSection, name, bytes.data(), static_cast<DWORD>(bytes.size()));
}

} // namespace

// The set's mode picks the value names, so it must be fixed before this call. Missing flags and
// levels fall back to the table's default, whereas missing or unreadable arrays keep what the set
// already holds.
void FieldMaskSet::Load()
{
    // A missing version reads as 0, so masks stored without one are treated as the old form.
    const DWORD version = ReadSettingDword(kMaskerSection, "Version", 0);
    for (const FlagRow& row : kAllFlags) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            m_all[row.use] = ReadSettingDword(kMaskerSection, name, row.loadDefault);
    }
    for (const FlagRow& row : kShowExifFlags) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            m_showExif[row.use] = ReadSettingDword(kMaskerSection, name, row.loadDefault);
    }
    for (const FlagRow& row : kItemMasks) {
        const char* name = ValueName(row, m_albumMode, m_changerMode);
        CDWordArray& mask = m_itemMask[row.use];
        // The order of the tests matters: a mask is widened only if it was really read, so a
        // default that stayed in place is not altered, and mask[0] is reached only when an element
        // exists.
        if (name && ReadArrayValue(name, mask) && version < 0x10002 && !mask.IsEmpty())
            mask.InsertAt(1, mask[0] & 0xFFF);
    }
    for (const FlagRow& row : kOrders) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            ReadArrayValue(name, m_order[row.use]);
    }
    for (const FlagRow& row : kMetaMasks) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            ReadArrayValue(name, m_metaMask[row.use]);
    }
}

// The current version is written along with masks in their present form, so the next Load does not
// widen them again. Rows without a name for the mode are skipped, as the custom mask is in a
// folder mosaic.
void FieldMaskSet::Save() const
{
    WriteSettingDword(kMaskerSection, "Version", kRecordVersion);
    for (const FlagRow& row : kAllFlags) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            WriteSettingDword(kMaskerSection, name, m_all[row.use]);
    }
    if (m_albumMode)
        WriteSettingDword(kMaskerSection, "AllCustom", m_all[kCustom]);
    for (const FlagRow& row : kShowExifFlags) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            WriteSettingDword(kMaskerSection, name, m_showExif[row.use]);
    }
    for (const FlagRow& row : kItemMasks) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            WriteArrayValue(name, m_itemMask[row.use]);
    }
    for (const FlagRow& row : kOrders) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            WriteArrayValue(name, m_order[row.use]);
    }
    for (const FlagRow& row : kMetaMasks) {
        if (const char* name = ValueName(row, m_albumMode, m_changerMode))
            WriteArrayValue(name, m_metaMask[row.use]);
    }
}
