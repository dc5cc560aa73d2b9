// imagefile/metadata/exif_fields.h
//
// The metadata id space and the EXIF field table: every descriptive value the image-file
// layer reads or writes (TIFF text fields, EXIF camera data, comments, maker-note values)
// travels as a MetaFieldRecord carrying its metadata id, and CMetaTagList holds the records
// of one file. Ids 0..184 belong to the field table and are also the imaging kit's comment
// numbers; maker-note decoders own higher ranges. Album files store values under field id
// -10 - metadata id, so no id here may ever be renumbered.
//
// The formatters turn raw values into the texts users read. Bytes reach them as the reader
// delivers them; the Motorola flag says the 32-bit halves of rationals (and the version word)
// still stand most significant byte first.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <list>
#include <memory>
#include <vector>

// TIFF value types.
inline constexpr DWORD kTiffByte = 1;
inline constexpr DWORD kTiffAscii = 2;
inline constexpr DWORD kTiffShort = 3;
inline constexpr DWORD kTiffLong = 4;
inline constexpr DWORD kTiffRational = 5;
inline constexpr DWORD kTiffSByte = 6;
inline constexpr DWORD kTiffUndefined = 7;
inline constexpr DWORD kTiffSShort = 8;
inline constexpr DWORD kTiffSLong = 9;
inline constexpr DWORD kTiffSRational = 10;
inline constexpr DWORD kTiffFloat = 11;
inline constexpr DWORD kTiffDouble = 12;

// Bytes of one unit of a TIFF type (the kit's table, kit_tiff_types.h); 0 for a type that
// is not assigned.
DWORD TiffTypeUnitSize(DWORD type);

// Metadata ids that code refers to by name.
inline constexpr int kMetaArtist = 0;
inline constexpr int kMetaDateTime = 2;
inline constexpr int kMetaDescription = 3;
inline constexpr int kMetaMake = 5;
inline constexpr int kMetaSoftware = 9;
inline constexpr int kMetaDateTimeOriginal = 22;
inline constexpr int kMetaMakerNote = 36;
inline constexpr int kMetaUserComments = 37;
inline constexpr int kMetaRelatedAudioFile = 164;
inline constexpr int kMetaOrientation = 184;

// Field id of the album field catalogue for a metadata id; MetaFieldIndex of the field
// catalogue (album/field_mask_set.h) turns it back.
inline int MetaFieldId(int metaId)
{
    return -10 - metaId;
}

// (value bytes, byte count, text out, Motorola) -> false when the bytes are too few.
using ExifFormatter = bool (*)(const BYTE* bytes, DWORD count, CString& text, BOOL motorola);

struct ExifFieldRow {
    int id; // -1 for hidden rows
    WORD tag; // 65535: no tag of its own (kit comments only)
    DWORD hidden; // 1: known to the reader, never a record
    const char* name; // "" for hidden rows
    const char* defaultText; // written into saved files when the field has no usable value
    ExifFormatter formatter; // null: the value's bytes are the text
    int parentId; // date field a sub-second field is joined to, or -1
    DWORD type; // the type every record of this field carries
};

inline constexpr WORD kNoExifTag = 65535;

const ExifFieldRow* GetExifFieldTable(int* count);
const ExifFieldRow* FindExifFieldById(int id);
const ExifFieldRow* FindExifFieldByTag(WORD tag);

// The metadata ids a file of a kit format code can carry, in list order.
struct CommentGroup {
    const DWORD* formats;
    int formatCount;
    const int* ids;
    int idCount;
};
const CommentGroup* FindCommentGroup(DWORD format);

// --- Records ----------------------------------------------------------------------------------

struct MetaFieldRecord {
    int id = -1;
    CString name;
    CString text;
    DWORD type = kTiffAscii;
    std::vector<BYTE> data; // the raw value; empty when none was kept
    DWORD flags = 0; // kMetaTextMade

    BOOL HasData() const { return !data.empty(); }
    DWORD GetSize() const { return static_cast<DWORD>(data.size()); }
};
inline constexpr DWORD kMetaTextMade = 0x1;

// An ordered list of records; new ones go to the tail, lookups take the first match.
class CMetaTagList {
public:
    explicit CMetaTagList(int blockSize = 10) { }

    MetaFieldRecord& AddTail();
    MetaFieldRecord& AddTail(const MetaFieldRecord& record);
    MetaFieldRecord* FindById(int id); // never for id -1
    const MetaFieldRecord* FindById(int id) const;
    MetaFieldRecord* FindByName(LPCTSTR name);
    void RemoveAll() { m_records.clear(); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    BOOL IsEmpty() const { return m_records.empty(); }

    // Appends a record for the field table row of id with its text made from bytes (taken as
    // host-order text whose last byte is its terminator). FALSE when the table has no such id.
    BOOL AddMetaFieldRecordById(int id, const BYTE* bytes, DWORD count);

    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::list<MetaFieldRecord> m_records;
};

// First record of the list with that id; null for -1 or none.
const MetaFieldRecord* FindMetaRecordById(const CMetaTagList& list, int id);

// The record maker of every reader: appends one record for row (see the .cpp for the steps).
// lastByteNotValue: the final byte is a terminator the caller added, not part of the value.
void AddMetaFieldRecord(CMetaTagList& list, const ExifFieldRow& row, const BYTE* bytes, DWORD count,
    BOOL keepRaw, BOOL makeText, BOOL motorola, BOOL lastByteNotValue);

// --- Field lists ------------------------------------------------------------------------------

// Name of a field: the table's for a top-level row, else the maker-note registry's; "" for -1,
// sub-second rows and unknown ids.
void GetExifFieldName(int id, CString& name);
void ListAllExifFields(CMetaTagList& list);
// Code 96 gives every EXIF field and every maker-note field.
void ListExifFieldGroup(CMetaTagList& list, DWORD format);

// The process-wide maker-note field registry: filled once at start-up, emptied at shutdown.
void RegisterMakerNoteFields();
void FreeMakerNoteFields();
std::vector<std::unique_ptr<MetaFieldRecord>>& MakerNoteFieldRegistry();

BOOL IsRawFaxFormat(DWORD format); // kit codes 66, 67, 68

// --- Formatters -------------------------------------------------------------------------------
bool FormatPlainRational(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatFNumber(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatDistance(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatFocalLength(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatBrightness(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatExposureProgram(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatLightSource(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatMeteringMode(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatColorSpace(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatOrientation(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatSensingMethod(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatFileSource(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatSceneType(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatShort(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatShortOrRational(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatSubjectLocation(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatIsoList(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatBytesAsText(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatFlash(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatVersion(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatExposureTime(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatApexAperture(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatApexShutter(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatExposureBias(const BYTE* b, DWORD n, CString& t, BOOL mm);
bool FormatDateTime(const BYTE* b, DWORD n, CString& t, BOOL mm);
