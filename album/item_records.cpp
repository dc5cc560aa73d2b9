// album/item_records.cpp
//
// The item records: construction, copying, field texts, metadata and the stream forms of
// every stored version.
#include "album/item_records.h"

#include "album/internal/archive_helpers.h"
#include "core/display_texts.h"
#include "core/file_functions.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "core/volume_functions.h"
#include "platform/afx/archive.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_color_adjust.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace album_archive;

namespace {

// Passed to InitHashTable by the CBaseItem constructor. The count affects how fast a key is found,
// not how many values the map can hold, so it stays small for a table that exists once per item.
constexpr DWORD kMetadataBuckets = 17;

void CopyStrings(CStringArray& to, const CStringArray& from)
{
    to.Copy(from);
}

BOOL FileTimeSet(const FILETIME& ft)
{
    return ft.dwLowDateTime != 0 && ft.dwHighDateTime != 0;
}

// Passes values of the slideshow subset from the reader to a writer that keeps the bytes.
class SubsetCopier {
public:
    SubsetCopier(CArchive& in, CArchive& out)
        : m_in(in)
        , m_out(out)
    {
    }
    // Returns the value it has just copied, so the caller can branch on a version number without
    // reading it a second time from the source archive.
    DWORD Dword()
    {
        DWORD v = ReadDword(m_in);
        m_out << v;
        return v;
    }
    void Dwords(int n)
    {
        for (int i = 0; i < n; ++i)
            Dword();
    }
    void String()
    {
        CString s;
        m_in >> s;
        m_out << s;
    }
    // Copies through a 64-byte buffer in pieces: 60 bytes go in one pass, 100 would go as 64 and
    // then 36. ReadExact raises on a short source, so a partly filled piece is not written.
    void Bytes(UINT n)
    {
        BYTE buffer[64];
        while (n > 0) {
            const UINT piece = n < sizeof(buffer) ? n : static_cast<UINT>(sizeof(buffer));
            ReadExact(m_in, buffer, piece);
            m_out.Write(buffer, piece);
            n -= piece;
        }
    }

private:
    CArchive& m_in;
    CArchive& m_out;
};

} // namespace

// --- CImageAdjust ----------------------------------------------------------------------------

CImageAdjust::CImageAdjust(LONG brightness, LONG contrast, LONG saturation, LONG hue, BOOL mirrorH,
    BOOL mirrorV, DWORD rotation)
    : m_nBrightness(brightness)
    , m_nContrast(contrast)
    , m_nSaturation(saturation)
    , m_nHue(hue)
    , m_bMirrorH(mirrorH)
    , m_bMirrorV(mirrorV)
    , m_dwRotation(rotation)
{
}

// m_dwFlags is left out on purpose of the test: a new CAlbumItem carries flag value 1 and still
// counts as unadjusted. HasUserData and GetStateFlags both rely on this answer.
BOOL CImageAdjust::IsEmpty() const
{
    return m_nBrightness == 0 && m_nContrast == 0 && m_nSaturation == 0 && m_nHue == 0
        && !m_bMirrorH && !m_bMirrorV && m_dwRotation == 0;
}

// Changes the caller's bitmap in place. The steps build on one another, colour first, then
// mirroring, then rotation, so reordering them changes the picture: mirroring before a 90 degree
// turn is not the same as mirroring after it.
void CImageAdjust::Apply(KitBitmap* bitmap) const
{
    if (!bitmap)
        return;
    // A value the kit refuses (out of its range) leaves the bitmap as that step found it.
    if (m_nBrightness != 0)
        KitChangeBitmapBrightness(bitmap, m_nBrightness);
    if (m_nContrast != 0)
        KitChangeBitmapContrast(bitmap, m_nContrast);
    if (m_nSaturation != 0)
        KitChangeBitmapSaturation(bitmap, m_nSaturation);
    if (m_nHue != 0)
        KitChangeBitmapHue(bitmap, m_nHue);
    MirrorBitmap(bitmap, m_bMirrorH, m_bMirrorV);
    // Stored as a DWORD; -90 arrives as its two's complement.
    const LONG angle = static_cast<LONG>(m_dwRotation) % 360;
    // The remainder keeps its sign and whole turns drop out: 450 becomes 90 and is passed as 9000,
    // -90 is passed as -9000, and 360 becomes 0 and skips the rotation.
    if (angle != 0)
        KitRotateBitmap(bitmap, angle * 100, KIT_ROTATE_RESIZE, 0);
}

void CImageAdjust::Reset()
{
    // The flags are set aside because the assignment from a default object would overwrite them,
    // and with them the value the CAlbumItem constructor gave.
    const DWORD flags = m_dwFlags;
    *this = CImageAdjust();
    m_dwFlags = flags;
}

// Unlike IsEmpty, this compares the flags too. The mirror settings are compared as truth values,
// so 1 and another nonzero value count as the same.
BOOL CImageAdjust::Equals(const CImageAdjust& o) const
{
    return m_nBrightness == o.m_nBrightness && m_nContrast == o.m_nContrast
        && m_nSaturation == o.m_nSaturation && m_nHue == o.m_nHue && m_dwRotation == o.m_dwRotation
        && m_dwFlags == o.m_dwFlags && (m_bMirrorH != 0) == (o.m_bMirrorH != 0)
        && (m_bMirrorV != 0) == (o.m_bMirrorV != 0);
}

void CImageAdjust::Broadcast(HWND window, LPCTSTR path) const
{
    // The record belongs to this method until PostBroadcast accepts it. After a successful post it
    // must not be touched here; after a refused one it is deleted here.
    auto* record = new BroadcastRecord;
    record->strings.Add(path ? path : "");
    // The order is a contract with TakeBroadcast, which reads by index: the flags are value 6 and
    // the rotation value 7. A new value belongs at the end, since the receiver accepts more than
    // eight.
    for (DWORD value : { static_cast<DWORD>(m_nBrightness), static_cast<DWORD>(m_nContrast),
             static_cast<DWORD>(m_nSaturation), static_cast<DWORD>(m_nHue),
             static_cast<DWORD>(m_bMirrorH), static_cast<DWORD>(m_bMirrorV), m_dwFlags,
             m_dwRotation })
        record->values.Add(value);
    if (!PostBroadcast(kBroadcastAdjustments, window, record))
        delete record;
}

// Takes over the values only when the record carries exactly one string, equal to path, and at
// least eight values. Otherwise it returns FALSE with the object unchanged, so an item can be
// offered records meant for other paths.
BOOL CImageAdjust::TakeBroadcast(const BroadcastRecord* record, LPCTSTR path)
{
    // Paths are compared as the file system compares them: with their case.
    if (!record || !path || record->strings.GetSize() != 1 || record->strings[0] != path
        || record->values.GetSize() < 8)
        return FALSE;
    const CDWordArray& v = record->values;
    m_nBrightness = static_cast<LONG>(v[0]);
    m_nContrast = static_cast<LONG>(v[1]);
    m_nSaturation = static_cast<LONG>(v[2]);
    m_nHue = static_cast<LONG>(v[3]);
    m_bMirrorH = static_cast<BOOL>(v[4]);
    m_bMirrorV = static_cast<BOOL>(v[5]);
    m_dwFlags = v[6];
    m_dwRotation = v[7];
    return TRUE;
}

// The stored form leaves out m_dwFlags, so loading keeps the flags the object already has. Reading
// and writing must keep the same order, as the values carry no names or lengths.
void CImageAdjust::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kRecordVersion << static_cast<DWORD>(m_nBrightness) << static_cast<DWORD>(m_nContrast)
           << static_cast<DWORD>(m_nSaturation) << static_cast<DWORD>(m_nHue)
           << static_cast<DWORD>(m_bMirrorH) << static_cast<DWORD>(m_bMirrorV) << m_dwRotation;
        return;
    }
    const DWORD version = ReadDword(ar);
    m_nBrightness = static_cast<LONG>(ReadDword(ar));
    m_nContrast = static_cast<LONG>(ReadDword(ar));
    m_nSaturation = static_cast<LONG>(ReadDword(ar));
    m_nHue = static_cast<LONG>(ReadDword(ar));
    m_bMirrorH = static_cast<BOOL>(ReadDword(ar));
    m_bMirrorV = static_cast<BOOL>(ReadDword(ar));
    // The rotation joined the record with version 0x10006. For an older record nothing more may be
    // read, since the next bytes belong to whatever follows, and m_dwRotation keeps the value it
    // had.
    if (version >= 0x10006)
        m_dwRotation = ReadDword(ar);
}

// --- ItemFieldBlock --------------------------------------------------------------------------

void ItemFieldBlock::Clear()
{
    categoryIds.RemoveAll();
    thumbLabel.Empty();
    keywords.Empty();
    sound.Empty();
    url.Empty();
    customValues.RemoveAll();
    comments.Empty();
    extraList.RemoveAll();
    carriedCategoryNames.RemoveAll();
    carriedCustomFieldNames.RemoveAll();
}

void ItemFieldBlock::Copy(const ItemFieldBlock& o)
{
    categoryIds.Copy(o.categoryIds);
    thumbLabel = o.thumbLabel;
    keywords = o.keywords;
    sound = o.sound;
    url = o.url;
    CopyStrings(customValues, o.customValues);
    comments = o.comments;
    CopyStrings(extraList, o.extraList);
    CopyStrings(carriedCategoryNames, o.carriedCategoryNames);
    CopyStrings(carriedCustomFieldNames, o.carriedCustomFieldNames);
}

// The carried category and custom field names are not part of this block's stored form;
// CAlbumItem::Serialize writes them after the image part.
void ItemFieldBlock::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kRecordVersion << thumbLabel << keywords << sound << url << comments;
    } else {
        // The version is read only to move past it; the layout below is the same whatever it says.
        ReadDword(ar);
        ar >> thumbLabel >> keywords >> sound >> url >> comments;
    }
    // These arrays handle both directions themselves, so the three calls serve reading and writing
    // and their order is part of the format.
    categoryIds.Serialize(ar);
    customValues.Serialize(ar);
    extraList.Serialize(ar);
}

// --- ItemSlideShowPart -----------------------------------------------------------------------

void ItemSlideShowPart::Load(CArchive& ar)
{
    // The stored part has no length in front of it, so its end can be found only by walking its
    // layout value by value. What is walked is kept as bytes and not interpreted, which lets Store
    // write it back later. A wrong count here would shift everything read after it.
    bytes = StoreToBytes([&](CArchive& out) {
        SubsetCopier c(ar, out);
        // The profile's own header: version, then (from 0x10005) order and delay.
        if (c.Dword() > 0x10004)
            c.Dwords(2);
        // The item part of the settings block.
        const DWORD v = c.Dword();
        c.Dwords(9); // four show flags, four use-own flags, the effect's enabled flag
        // v is a second version number, separate from the one in the profile's header. At 0x10007
        // it adds four values, and at 0x10008 also a value, a string and two more values.
        if (v >= 0x10007)
            c.Dwords(4);
        if (v >= 0x10008) {
            c.Dword();
            c.String();
            c.Dwords(2);
        }
        c.Bytes(48); // the image effect record
        c.Dwords(10); // transition: version and nine values
        c.Bytes(48); // the transition's effect record
        c.Dword(); // shapes: image source, image path, 33 values
        c.String();
        c.Dwords(33);
        c.String(); // title: text, 9 values, image path, 4 values, font, 15 values, rect
        c.Dwords(9);
        c.String();
        c.Dwords(4);
        c.Bytes(60);
        c.Dwords(15);
        c.Bytes(16);
    });
}

// Writes the bytes without a length or a marker. With no bytes nothing is written, so the caller
// must not announce a slideshow part then; SerializeImagePart checks this before it sets its flag.
void ItemSlideShowPart::Store(CArchive& ar) const
{
    if (!bytes.empty())
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// --- CBaseItem -------------------------------------------------------------------------------

CBaseItem::CBaseItem()
{
    m_metadata.InitHashTable(kMetadataBuckets);
}

CBaseItem::~CBaseItem() = default;

// Returns the item's identity, file data, adjustments and fields to empty. The metadata map is not
// part of this; ClearMetadata empties it.
void CBaseItem::Reset()
{
    m_dirty = 0;
    m_id = 0;
    m_fileTime = FILETIME {};
    m_fileSize = 0;
    m_path.Empty();
    m_adjust.Reset();
    m_fileInfo.Clear();
    m_fields.Clear();
    m_pCrw.reset();
}

// Hands out a copy made under the lock, so another thread calling SetPath cannot change the text
// while it is being read. The lock is recursive, so a method that already holds it may call this.
CString CBaseItem::CopyPath() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_path;
}

void CBaseItem::SetPath(LPCTSTR path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_path = path ? path : "";
}

// Copies the content but not the identity: the id, the dirty mark and the date added stay those of
// the target. The metadata map is not copied either; CopyMetadata does that.
void CBaseItem::CopyFrom(const CBaseItem& o)
{
    if (&o == this)
        return;
    m_path = o.m_path;
    m_fileTime = o.m_fileTime;
    m_fileSize = o.m_fileSize;
    m_adjust = o.m_adjust;
    m_fileInfo = o.m_fileInfo;
    m_fields.Copy(o.m_fields);
    m_mrw = o.m_mrw;
    // The settings are held by a unique pointer, so the target gets an object of its own. A source
    // without settings clears the target's.
    m_pCrw = o.m_pCrw ? std::make_unique<CrwDevelopSettings>(*o.m_pCrw) : nullptr;
}

// Counts adjustments, the URL and the comments. A label, keywords or a sound alone do not make
// this TRUE.
BOOL CBaseItem::HasUserData() const
{
    return !m_adjust.IsEmpty() || !m_fields.url.IsEmpty() || !m_fields.comments.IsEmpty();
}

void CBaseItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A thumbnail worker stores the items it finished while the window's thread may
        // rename them.
        ar << kRecordVersion << CopyPath() << m_id;
        StoreFileTime(ar, m_fileTime);
        ar << m_fileSize;
        m_fileInfo.Serialize(ar);
        m_fields.Serialize(ar);
        m_adjust.Serialize(ar);
        // The count goes ahead of the pairs because the reader loops by it. The pairs follow in
        // the hash table's order, which carries no meaning, since the reader stores them by key.
        ar << m_metadataRead << static_cast<DWORD>(m_metadata.GetCount());
        for (POSITION pos = m_metadata.GetStartPosition(); pos;) {
            DWORD key = 0;
            CString value;
            m_metadata.GetNextAssoc(pos, key, value);
            ar << key << value;
        }
        StoreFileTime(ar, m_dateAdded);
        return;
    }
    const DWORD version = ReadDword(ar);
    ar >> m_path >> m_id;
    LoadFileTime(ar, m_fileTime);
    ar >> m_fileSize;
    m_fileInfo.Serialize(ar);
    m_fields.Serialize(ar);
    m_adjust.Serialize(ar);
    // Records before 0x10005 end with three values that have no use here. They must still be read,
    // because the image part follows directly in the same archive.
    if (version < 0x10005) {
        ReadDword(ar);
        ReadDword(ar);
        ReadDword(ar);
        return;
    }
    m_metadataRead = ReadDword(ar);
    const DWORD n = ReadDword(ar);
    for (DWORD i = 0; i < n; ++i) {
        const DWORD key = ReadDword(ar);
        CString value;
        ar >> value;
        // Pairs are added to what the map already holds, and a key that occurs again takes the
        // later value. Loading into a used item therefore merges the metadata unless ClearMetadata
        // was called first.
        m_metadata[key] = value;
    }
    // The date added exists from version 0x10009 on; for an older record m_dateAdded keeps its
    // value.
    if (version >= 0x10009)
        LoadFileTime(ar, m_dateAdded);
}

// Helper of GetFieldText for fields 4, 6, 7 and 8. It relies on the caller having emptied out:
// album files, items whose file information is not filled in and a missing source simply return
// and leave the field blank.
void CBaseItem::InfoFieldText(int fieldId, CString& out) const
{
    const ItemMetadataSource* source = GetItemMetadataSource();
    if (!m_fileInfo.filled || m_albumFile || !source || !source->infoTexts)
        return;
    CString texts[kItemInfoTextCount];
    if (source->infoTexts(&m_fileInfo, texts) != 1)
        return;
    // Only a movie has a length; it stands in the colour's place, without the image's sizes.
    const BOOL movie = !texts[9].IsEmpty();
    switch (fieldId) {
    case 4:
        out = texts[0];
        if (!texts[1].IsEmpty())
            out += ", " + texts[1];
        break;
    // The indexes run crosswise to the field numbers: field 6 takes text 7 and field 7 takes text
    // 6.
    case 6:
        if (!movie)
            out = texts[7];
        break;
    case 7:
        if (!movie)
            out = texts[6];
        break;
    default:
        out = movie ? texts[9] : texts[5];
        break;
    }
}

// Empties out first and returns 1 whatever the field, so an unknown field or a missing value shows
// as empty text and not as an error.
int CBaseItem::GetFieldText(int fieldId, CString& out, int mode, const IFieldDocument* doc) const
{
    out.Empty();
    const BOOL albumFileItem = m_albumFile != 0;
    switch (fieldId) {
    case 0:
        out = m_path;
        break;
    case 1:
        // Mode 1 gives kilobytes with one decimal: 1536 bytes become 1.5K. Other modes use the
        // general size text.
        if (mode == 1)
            out.Format("%.1fK", m_fileSize / 1024.0);
        else
            out = FormatSizeText(m_fileSize, TRUE);
        break;
    case 2:
        out = FormatFileDateTime(m_fileTime, TRUE);
        break;
    case 5:
        if (!albumFileItem)
            out.Format("%lu x %lu pixels", static_cast<unsigned long>(m_fileInfo.width),
                static_cast<unsigned long>(m_fileInfo.height));
        break;
    case 4:
    case 6:
    case 7:
    case 8:
        InfoFieldText(fieldId, out);
        break;
    case 9:
        // For a document that is not an album the folder comes from the document; without a
        // document, or for an album, it is taken from the item's own path.
        out = (!doc || doc->IsAlbumDocument()) ? GetFileFolder(m_path) : doc->GetDocumentFolder();
        break;
    case 10:
        out = m_fields.thumbLabel;
        break;
    case 11: {
        CString joined;
        // Ids are translated through the document when it does not show carried categories and the
        // item has ids; an id without a name is skipped. In the other cases, including an item
        // with no ids, the carried names are joined.
        if (doc && !doc->ShowsCarriedCategories() && m_fields.categoryIds.GetSize() > 0) {
            for (DWORD id : m_fields.categoryIds) {
                CString name;
                if (!doc->GetCategoryName(id, name))
                    continue;
                if (!joined.IsEmpty())
                    joined += ";";
                joined += name;
            }
        } else {
            for (const CString& name : m_fields.carriedCategoryNames) {
                if (name.IsEmpty())
                    continue;
                if (!joined.IsEmpty())
                    joined += ";";
                joined += name;
            }
        }
        out = joined;
        break;
    }
    case 12:
        out = m_fields.keywords;
        break;
    case 14:
        out = m_fields.sound;
        break;
    case 15:
        out = m_fields.url;
        break;
    case 16:
        out = m_fields.comments;
        break;
    case 18:
        if (GetVolumeSerial() != 0)
            out = FormatVolumeSerial(GetVolumeSerial());
        break;
    case 19:
        GetVolumeLabel(out);
        break;
    case 20:
        if (FileTimeSet(m_dateAdded))
            out = FormatFileTimeText(m_dateAdded, 7);
        break;
    default:
        // Negative fields are metadata, stored by ReadMetadata under -10 minus the source's id,
        // and are shown only after m_metadataRead is set. Custom fields start at 48, so field 50
        // is customValues[2]; one past the end of the array stays empty.
        if (fieldId < 0) {
            if (m_metadataRead)
                GetMetadataValue(fieldId, out);
        } else if (fieldId >= 48 && fieldId - 48 < m_fields.customValues.GetSize()) {
            out = m_fields.customValues[fieldId - 48];
        }
        // 3, 13 and 17 are always empty.
        break;
    }
    return 1;
}

// A null text is taken as empty. Fields that come from the file itself, such as size, time and
// dimensions, and the negative metadata fields match no case and are ignored.
void CBaseItem::SetFieldText(int fieldId, LPCTSTR text)
{
    const CString value = text ? text : "";
    switch (fieldId) {
    case 0:
    case 9: // the text replaces the whole path, as for field 0
        SetPath(value);
        return;
    case 10:
        m_fields.thumbLabel = value;
        return;
    // Replaces the carried names with the parts between semicolons and drops empty ones: "A;;B"
    // gives A and B, and an empty text clears the list. The category ids do not change here;
    // ResolveCategoryNames turns the names into ids.
    case 11: {
        m_fields.carriedCategoryNames.RemoveAll();
        int start = 0;
        for (;;) {
            const int semi = value.Find(';', start);
            const CString part = semi < 0 ? value.Mid(start) : value.Mid(start, semi - start);
            if (!part.IsEmpty())
                m_fields.carriedCategoryNames.Add(part);
            if (semi < 0)
                break;
            start = semi + 1;
        }
        return;
    }
    case 12:
        m_fields.keywords = value;
        return;
    case 14:
        m_fields.sound = value;
        return;
    case 15:
        m_fields.url = value;
        return;
    case 16:
        m_fields.comments = value;
        return;
    case 18:
        SetVolumeSerial(ParseVolumeSerial(value));
        return;
    case 19:
        SetVolumeLabel(value);
        return;
    default:
        // The array grows as needed: setting field 50 on an item without custom values makes three
        // entries, the first two empty.
        if (fieldId >= 48)
            m_fields.customValues.SetAtGrow(fieldId - 48, value);
        return;
    }
}

// Returns a field number for GetFieldText, not an index: the second name gives 49. Case is ignored
// and the first match wins. Test for -1 before using the result, since negative numbers are
// metadata fields there.
int CBaseItem::FindCarriedCustomField(LPCTSTR name) const
{
    for (INT_PTR i = 0; i < m_fields.carriedCustomFieldNames.GetSize(); ++i) {
        if (m_fields.carriedCustomFieldNames[i].CompareNoCase(name) == 0)
            return 48 + static_cast<int>(i);
    }
    return -1;
}

void CBaseItem::ResolveCategoryNames(const CMapStringToPtr& nameToId)
{
    // The present ids are replaced, not extended. As the carried names are removed at the end, a
    // second call finds none and leaves the item without categories, so call this once per set of
    // names.
    m_fields.categoryIds.RemoveAll();
    for (const CString& name : m_fields.carriedCategoryNames) {
        void* id = nullptr;
        // The map keeps the id itself in the pointer's value; it is converted back to a number and
        // must not be followed as an address. Names the map does not hold are dropped.
        if (nameToId.Lookup(name, id))
            m_fields.categoryIds.Add(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(id)));
    }
    m_fields.carriedCategoryNames.RemoveAll();
}

// Rearranges the values to the order of the target's fields, matching names without regard to
// case. With carried names Place, Date, values Rome, 2001 and target names Date, Author, the
// result is 2001 and an empty text; Rome is dropped because no target field is called Place.
void CBaseItem::MapCustomFields(const CStringArray& targetNames)
{
    CStringArray values;
    values.SetSize(targetNames.GetSize());
    const CStringArray& carried = m_fields.carriedCustomFieldNames;
    for (INT_PTR i = 0; i < carried.GetSize(); ++i) {
        for (INT_PTR j = 0; j < targetNames.GetSize(); ++j) {
            if (targetNames[j].CompareNoCase(carried[i]) == 0) {
                // There may be fewer values than names, because trailing fields need not have been
                // set; those stay empty in the result.
                if (i < m_fields.customValues.GetSize())
                    values[j] = m_fields.customValues[i];
                break;
            }
        }
    }
    // The result is built in a separate array because the loop still reads the old values by their
    // old positions.
    m_fields.customValues.Copy(values);
    m_fields.carriedCustomFieldNames.RemoveAll();
}

void CBaseItem::SetMetadataValue(int fieldId, LPCTSTR text)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The negative field number becomes a large unsigned key, -12 for instance 0xFFFFFFF4, and
    // GetMetadataValue makes the same conversion. m_metadataRead is not set here, so GetFieldText
    // does not show the value until something else sets it.
    m_metadata[static_cast<DWORD>(fieldId)] = text ? text : "";
}

void CBaseItem::GetMetadataValue(int fieldId, CString& out) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_metadata.Lookup(static_cast<DWORD>(fieldId), out);
}

void CBaseItem::ClearMetadata()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_metadata.RemoveAll();
    m_metadataRead = 0;
}

// Returns 0 when metadata has not been read, 1 when it was read and there was none, and 2 when
// there are values. State 1 lets a caller avoid reading the same file again.
int CBaseItem::GetMetadataState() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_metadataRead)
        return 0;
    return m_metadata.IsEmpty() ? 1 : 2;
}

namespace {
// Atomic because item threads may ask while the source is being installed. Only the pointer is
// kept, so the object behind it must outlive its use by the items.
std::atomic<const ItemMetadataSource*> g_itemRecordsMetadataSource { nullptr };
} // namespace

void SetItemMetadataSource(const ItemMetadataSource* source)
{
    g_itemRecordsMetadataSource = source;
}
const ItemMetadataSource* GetItemMetadataSource()
{
    return g_itemRecordsMetadataSource;
}

// The information, time and size are taken under one lock, so they belong to the same state of the
// file; SetFileInfo replaces them in the same way.
void CBaseItem::GetFileInfo(ItemFileInfo& out) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    out.info = m_fileInfo;
    out.time = m_fileTime;
    out.size = m_fileSize;
}

void CBaseItem::SetFileInfo(const ItemFileInfo& in)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fileInfo = in.info;
    m_fileTime = in.time;
    m_fileSize = in.size;
}

BOOL CBaseItem::ReadFileInfo(LPCTSTR path)
{
    if (!path || !*path)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The file's time and size first: a file that is not there (a picture of an album on a
    // disk taken away, a search's result moved since) is not opened for its header as well.
    // Asked of the file itself, not of a listing of its folder (which opened the folder for
    // each of a search's results).
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return FALSE;
    // A header that cannot be read does not fail the call: the old information stays, while time
    // and size are still updated below. The filled mark is set after the assignment, which would
    // otherwise overwrite it.
    if (const ItemMetadataSource* source = GetItemMetadataSource()) {
        CImageFileInfo info;
        if (source->readFileInfo(path, &info)) {
            m_fileInfo = info;
            m_fileInfo.filled = 1;
        }
    }
    m_fileTime = data.ftLastWriteTime;
    m_fileSize = data.nFileSizeLow;
    return TRUE;
}

BOOL CBaseItem::ReadMetadata(LPCTSTR path, const IFieldDocument* doc)
{
    const ItemMetadataSource* source = GetItemMetadataSource();
    if (!source || !path || !*path)
        return FALSE;
    // The file is read without the item's lock, which the windows take to paint the item:
    // a slow disk must not stop them. Only what was read is taken over under the lock.
    CImageFileInfo info;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        info = m_fileInfo;
    }
    BOOL newInfo = FALSE;
    if (info.filled == 0) {
        CImageFileInfo read;
        if (source->readFileInfo(path, &read)) {
            info = read;
            info.filled = 1;
            newInfo = TRUE;
        }
    }
    std::vector<ItemMetadataValue> values;
    // Format 0 means the kind of file is not known, so no metadata is asked for. File information
    // gained above is still taken over before the method returns FALSE.
    const BOOL got = info.format != 0 && source->readMetadata(path, info.format, values);
    // The related audio file, found beside the picture when it is there.
    CString sound;
    for (const ItemMetadataValue& v : values)
        if (v.id == 164 && !v.text.IsEmpty()) {
            // Only the file name of the stored text is used, looked for in the picture's folder;
            // when it is not there the text is kept as it stands. This asks the disk, so it is
            // done before the lock is taken.
            sound = CombinePath(GetFileFolder(path), GetFileName(v.text));
            if (GetFileAttributes(sound) == INVALID_FILE_ATTRIBUTES)
                sound = v.text;
        }

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The mark is tested again because another thread may have filled in the information while the
    // file was being read without the lock; what it stored is kept.
    if (newInfo && m_fileInfo.filled == 0)
        m_fileInfo = info;
    if (!got)
        return FALSE;
    for (const ItemMetadataValue& v : values) {
        if (v.id == -1)
            continue;
        // Turns the source's id into the item's field number: 2 becomes -12 and 164 becomes -174.
        // GetFieldText finds the value under that same number.
        m_metadata[static_cast<DWORD>(-10 - v.id)] = v.text;
        // Fills the sound field only when it is empty, so an annotation the item already has is
        // not replaced by the file's own.
        if (v.id == 164 && m_fields.sound.IsEmpty() && !v.text.IsEmpty())
            m_fields.sound = sound;
        // Value 2 also goes to the first custom field named exactly "Date", if the document has
        // one and the item's value for it is missing or empty. The array may be shorter than the
        // list of names, hence the size test before the access.
        if (v.id == 2 && doc) {
            const CStringArray& names = doc->GetCustomFieldNames();
            for (INT_PTR j = 0; j < names.GetSize(); ++j) {
                if (names[j] != "Date")
                    continue;
                if (j >= m_fields.customValues.GetSize() || m_fields.customValues[j].IsEmpty())
                    m_fields.customValues.SetAtGrow(j, v.text);
                break;
            }
        }
    }
    m_metadataRead = 1;
    return TRUE;
}

void CBaseItem::CopyMetadata(const CBaseItem& o)
{
    if (&o == this)
        return;
    // Takes both locks together without risk of deadlock when two threads copy between the same
    // two items in opposite directions. The values are merged: keys the source lacks stay in the
    // target.
    std::scoped_lock guard(m_lock, o.m_lock);
    m_metadataRead = o.m_metadataRead;
    for (POSITION pos = o.m_metadata.GetStartPosition(); pos;) {
        DWORD key = 0;
        CString value;
        o.m_metadata.GetNextAssoc(pos, key, value);
        m_metadata[key] = value;
    }
}

// --- CImageItem ------------------------------------------------------------------------------

CImageItem::CImageItem() = default;

CImageItem::~CImageItem()
{
    FreeThumbnailBitmap(m_pThumbnail);
}

// Releases the kit's image data first and then the structure itself, so it takes only bitmaps
// created with new. Null is accepted.
void FreeThumbnailBitmap(KitBitmap* bitmap)
{
    if (!bitmap)
        return;
    KitFreeBitmap(bitmap);
    delete bitmap;
}

// The item takes ownership and frees the bitmap it held before; null just drops it. Passing the
// bitmap already held must change nothing, since freeing it would leave the item with a dead
// pointer.
void CImageItem::SetThumbnailBitmap(KitBitmap* bitmap)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (bitmap == m_pThumbnail)
        return;
    FreeThumbnailBitmap(m_pThumbnail);
    m_pThumbnail = bitmap;
}

void CImageItem::ForgetThumbnail()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // This locks again inside the lock held here, which works because the mutex is recursive.
    SetThumbnailBitmap(nullptr);
    m_encodedThumb.clear();
    m_viewMark = 0;
    m_madeThumbnail = 0;
    m_thumbFailed = 0;
    m_thumbWidth = m_thumbHeight = 0;
}

// Encodes the bitmap and returns a new[] array that the caller must delete[], or null on failure.
// bmpFlag works both ways: nonzero asks for BMP, zero lets the depth decide, and it is set to 1
// when BMP had to be chosen.
BYTE* SaveBitmapToMemory(KitBitmap* bitmap, DWORD* size, DWORD* bmpFlag, BOOL greyscale)
{
    if (!bitmap || !bitmap->Data || !size || !bmpFlag)
        return nullptr;
    const int depth = bitmap->BitsPerPixel;
    int format = KIT_FMT_BMP;
    int bits = 24;
    // With the flag 0, a 24-bit bitmap is saved as 24-bit JPEG and an 8-bit grey one as 8-bit
    // JPEG. An 8-bit colour bitmap sets the flag and is saved as BMP.
    if (*bmpFlag == 0) {
        if (depth > 8) {
            format = KIT_FMT_JFIF;
            bits = 24;
        } else if (greyscale) {
            format = KIT_FMT_JFIF;
            bits = 8;
        } else {
            *bmpFlag = 1;
        }
    }
    if (format == KIT_FMT_BMP)
        bits = depth == 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    // Both resolutions the larger one while saving, so that the thumbnail keeps its shape.
    const LONG xRes = bitmap->XResolution;
    const LONG yRes = bitmap->YResolution;
    bitmap->XResolution = bitmap->YResolution = std::max(xRes, yRes);
    BYTE* data = nullptr;
    size_t length = 0;
    const int rc = KitSaveMemory(&data, &length, bitmap, format, bits, 16, nullptr);
    // The caller's bitmap was altered for the save, so its resolutions are put back before the
    // result is looked at and before any return.
    bitmap->XResolution = xRes;
    bitmap->YResolution = yRes;
    if (rc != KIT_SUCCESS || !data || length == 0 || length > 0xFFFFFFF0u) {
        KitFreeMemory(data);
        return nullptr;
    }
    // The kit's buffer must go back through KitFreeMemory while the caller releases with delete[],
    // so the bytes are copied into an array of the right kind.
    BYTE* copy = new BYTE[length];
    std::memcpy(copy, data, length);
    KitFreeMemory(data);
    *size = static_cast<DWORD>(length);
    return copy;
}

// Returns a 24-bit bitmap that the caller owns, or null for empty or unreadable bytes. The header
// is checked before anything is allocated, and a load that fails or gives another depth frees the
// new bitmap.
KitBitmap* CImageItem::DecodeThumbnail(const BYTE* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return nullptr;
    KitFileInfo info {};
    if (KitFileInformationMemory(buffer, size, &info, nullptr) != KIT_SUCCESS)
        return nullptr;
    auto* bitmap = new KitBitmap {};
    if (KitLoadMemory(
            buffer, size, bitmap, 24, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
            != KIT_SUCCESS
        || bitmap->BitsPerPixel != 24) {
        FreeThumbnailBitmap(bitmap);
        return nullptr;
    }
    return bitmap;
}

// Falls back to the whole path in lower case; CAlbumItem uses just the file name.
void CImageItem::GetLabelOrName(CString& out) const
{
    if (!m_fields.thumbLabel.IsEmpty()) {
        out = m_fields.thumbLabel;
        return;
    }
    out = m_path;
    out.MakeLower();
}

DWORD CImageItem::GetStateFlags() const
{
    DWORD flags = 0;
    if (m_bookmark)
        flags |= kItemStateBookmark;
    if (!m_adjust.IsEmpty())
        flags |= kItemStateAdjusted;
    if (!m_fields.sound.IsEmpty())
        flags |= kItemStateSound;
    return flags;
}

// Copies the thumbnail's dimensions but neither its bitmap nor its encoded bytes. The bitmap is
// owned by one item and freed in its destructor, so sharing the pointer would free it twice.
void CImageItem::CopyFrom(const CImageItem& o)
{
    if (&o == this)
        return;
    CBaseItem::CopyFrom(o);
    m_orderPosition = o.m_orderPosition;
    m_thumbWidth = o.m_thumbWidth;
    m_thumbHeight = o.m_thumbHeight;
    m_bookmark = o.m_bookmark;
    m_thumbCompression = o.m_thumbCompression;
    m_thumbQuality = o.m_thumbQuality;
    m_albumFile = o.m_albumFile;
    m_albumStamp = o.m_albumStamp;
    m_ownSlideShow = o.m_ownSlideShow;
    m_slideShow = o.m_slideShow;
    m_volumeSerial = o.m_volumeSerial;
    m_volumeLabel = o.m_volumeLabel;
}

void CImageItem::SerializeImagePart(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The flag is stored as 1 only when there are bytes to follow. Load walks a fixed layout
        // after a set flag and would otherwise take the next fields for slideshow data.
        const DWORD ownSlideShow = (m_ownSlideShow && !m_slideShow.bytes.empty()) ? 1 : 0;
        // The zero WORD keeps the place where older records held a single thumbnail size, which
        // the reader takes as oldSize. Width and height now follow further down.
        ar << kRecordVersion << static_cast<WORD>(m_orderPosition) << static_cast<WORD>(0)
           << m_bookmark << m_thumbCompression << m_albumFile << m_albumStamp << m_thumbQuality
           << ownSlideShow;
        if (ownSlideShow)
            m_slideShow.Store(ar);
        ar << m_thumbWidth << m_thumbHeight << m_volumeSerial << m_volumeLabel;
        // A WORD of 0 or 1 stands before each of the two optional settings blocks and tells the
        // reader whether the block follows.
        ar << static_cast<WORD>(m_mrw.HasOwnSettings() ? 1 : 0);
        if (m_mrw.HasOwnSettings())
            m_mrw.Serialize(ar);
        ar << static_cast<WORD>(m_pCrw ? 1 : 0);
        if (m_pCrw)
            m_pCrw->Serialize(ar);
        return;
    }
    const DWORD version = ReadDword(ar);
    m_orderPosition = ReadWord(ar);
    const WORD oldSize = ReadWord(ar);
    ar >> m_bookmark >> m_thumbCompression >> m_albumFile >> m_albumStamp;
    // The record grew by version: the quality at 0x10002, the slideshow part at 0x10004, separate
    // dimensions and volume data at 0x10005, and the two settings blocks at 0x10009. Each test
    // must stay at its place in the reading order.
    if (version >= 0x10002)
        ar >> m_thumbQuality;
    if (version >= 0x10004) {
        m_ownSlideShow = ReadDword(ar);
        if (m_ownSlideShow)
            m_slideShow.Load(ar);
    }
    if (version < 0x10005) {
        // Older thumbnails had one size for both directions, so a stored 120 becomes 120 by 120.
        m_thumbWidth = m_thumbHeight = oldSize;
        return;
    }
    ar >> m_thumbWidth >> m_thumbHeight >> m_volumeSerial >> m_volumeLabel;
    if (version < 0x10009)
        return;
    if (ReadWord(ar) != 0) {
        m_mrw.Serialize(ar);
        m_mrw.SetOwnSettings(TRUE);
    }
    if (ReadWord(ar) != 0) {
        if (!m_pCrw)
            m_pCrw = std::make_unique<CrwDevelopSettings>();
        m_pCrw->Serialize(ar);
    }
}

void CImageItem::Serialize(CArchive& ar)
{
    CBaseItem::Serialize(ar);
    SerializeImagePart(ar);
}

// size is used only when reading and is the length of the whole stored thumbnail, its 4-byte
// version included. Storing ignores it.
void CImageItem::SerializeThumbnail(CArchive& ar, DWORD size)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (ar.IsStoring()) {
        ar << kRecordVersion;
        // Bytes already encoded are written as they are, which saves the work of encoding and the
        // loss of a second JPEG pass. The bitmap is encoded only when there are none.
        if (!m_encodedThumb.empty()) {
            ar.Write(m_encodedThumb.data(), static_cast<UINT>(m_encodedThumb.size()));
        } else if (m_pThumbnail) {
            DWORD encodedSize = 0;
            // The call may change m_thumbCompression to 1. SerializeImagePart stores that member,
            // so an image part written after this one carries the value that matches the encoding.
            std::unique_ptr<BYTE[]> encoded(SaveBitmapToMemory(
                m_pThumbnail, &encodedSize, &m_thumbCompression, m_fileInfo.grayscale));
            if (encoded) {
                m_encodedSize = encodedSize;
                ar.Write(encoded.get(), encodedSize);
            }
        }
        // The encoded bytes are not needed once written. Clearing alone would keep the vector's
        // memory, so it is asked to give that back as well.
        m_encodedThumb.clear();
        m_encodedThumb.shrink_to_fit();
        return;
    }
    m_encodedSize = size;
    // Four bytes or fewer hold no picture, and the test also keeps size - 4 below from wrapping
    // round to a huge number.
    if (size <= 4)
        return;
    DWORD version = 0;
    if (ar.Read(&version, 4) != 4)
        return;
    std::vector<BYTE> buffer(size - 4);
    // A size of 5004 means 5000 picture bytes. A short read or bytes that do not decode leave the
    // present thumbnail in place and raise no error from here.
    if (ar.Read(buffer.data(), size - 4) == size - 4) {
        if (KitBitmap* bitmap = DecodeThumbnail(buffer.data(), size - 4))
            SetThumbnailBitmap(bitmap);
    }
}

// --- CAlbumItem ------------------------------------------------------------------------------

CAlbumItem::CAlbumItem()
{
    // This value survives CImageAdjust::Reset and takes part in Equals, so an album item's
    // adjustments differ from a default CImageAdjust whose flags have another value, even with no
    // change made.
    m_adjust.m_dwFlags = 1;
}

void CAlbumItem::Serialize(CArchive& ar)
{
    CImageItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kRecordVersion;
        m_fields.carriedCategoryNames.Serialize(ar);
        m_fields.carriedCustomFieldNames.Serialize(ar);
        return;
    }
    // This part has its own version, which must be read in every case; the two name lists follow
    // it from 0x10008 on. Older records leave the lists as they are.
    if (ReadDword(ar) >= 0x10008) {
        m_fields.carriedCategoryNames.Serialize(ar);
        m_fields.carriedCustomFieldNames.Serialize(ar);
    }
}

void CAlbumItem::GetLabelOrName(CString& out) const
{
    if (!m_fields.thumbLabel.IsEmpty()) {
        out = m_fields.thumbLabel;
        return;
    }
    out = GetFileName(m_path);
    out.MakeLower();
}

// Gives the file name without its folder, despite what the name suggests; CopyPath returns the
// full path.
void CAlbumItem::GetPath(CString& out) const
{
    out = GetFileName(m_path);
}

FILETIME LocalFileTimeNow()
{
    FILETIME utc {}, local {};
    GetSystemTimeAsFileTime(&utc);
    // If the conversion fails the UTC time is returned, so the caller still gets a usable time and
    // not zeros.
    if (!FileTimeToLocalFileTime(&utc, &local))
        return utc;
    return local;
}
