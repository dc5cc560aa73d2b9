// imagefile/metadata/exif_fields.cpp
//
// The EXIF field table, the comment groups, the record maker and the value formatters.
#include "imagefile/metadata/exif_fields.h"

#include "core/display_texts.h"
#include "platform/imaging/kit_tiff_types.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>

namespace {

// Turns raw metadata values into records with display text, driven by one table that ties a field
// id to a tag, name, type and optional formatter. AddMetaFieldRecord takes a row and its bytes,
// appends a record, keeps the bytes if asked and builds the text. Formatters return false when the
// byte count does not suit them. Their byte-order flag affects 32-bit reads only; 16-bit values
// must already be in host order. Comment groups choose the ids listed for a file format, and a
// registry behind a mutex adds maker-note fields to lists and name lookups.
DWORD ReadHost32(const BYTE* b)
{
    DWORD v;
    // Copied bytewise because a value inside a metadata block need not be aligned for a DWORD.
    std::memcpy(&v, b, 4);
    return v;
}

WORD ReadHost16(const BYTE* b)
{
    WORD v;
    std::memcpy(&v, b, 2);
    return v;
}

DWORD Swap32(DWORD v)
{
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The two halves of a rational, each reversed when the value still stands in "MM" order.
void ReadRational(const BYTE* b, BOOL motorola, DWORD* num, DWORD* den)
{
    *num = ReadHost32(b);
    *den = ReadHost32(b + 4);
    // The halves are swapped one by one; reversing all eight bytes at once would also exchange
    // numerator and denominator.
    if (motorola) {
        *num = Swap32(*num);
        *den = Swap32(*den);
    }
}

bool FormatRationalWith(
    const BYTE* b, DWORD n, CString& t, BOOL mm, const char* prefix, const char* suffix)
{
    // Two 4-byte halves are needed; bytes after the eighth are ignored.
    if (n < 8)
        return false;
    DWORD num, den;
    ReadRational(b, mm, &num, &den);
    // The zero test must come first, since the remainder below would divide by zero. With the
    // prefix "F", 28/10 leaves a remainder and gives "F2.8", while 80/10 gives "F8". Whole
    // quotients print as integers because %g keeps six significant digits and would show 1234567
    // as 1.23457e+06.
    if (den == 0)
        t.Format("%s%u/0%s", prefix, num, suffix);
    else if (num % den != 0)
        t.Format("%s%g%s", prefix, static_cast<double>(num) / den, suffix);
    else
        t.Format("%s%u%s", prefix, num / den, suffix);
    return true;
}

// Signed halves are widened first: INT_MIN / -1 must not trap.
bool FormatSignedRationalWith(
    const BYTE* b, DWORD n, CString& t, BOOL mm, const char* prefix, const char* suffix)
{
    if (n < 8)
        return false;
    DWORD un, ud;
    ReadRational(b, mm, &un, &ud);
    // The cast to LONG restores the sign before widening: 0xFFFFFFFF becomes -1, not 4294967295,
    // so over 3 it prints as -0.333333.
    long long num = static_cast<LONG>(un), den = static_cast<LONG>(ud);
    if (den == 0)
        t.Format("%s%lld/0%s", prefix, num, suffix);
    else if (num % den != 0)
        t.Format("%s%g%s", prefix, static_cast<double>(num) / static_cast<double>(den), suffix);
    else
        t.Format("%s%lld%s", prefix, num / den, suffix);
    return true;
}

struct ValueTextPair {
    WORD value;
    const char* text;
};

// Gives the text of a listed value and falls back to the plain number, so a value without a row
// stays visible: metering mode 7 shows as "7".
template <size_t N> void LookupValue(const ValueTextPair (&table)[N], WORD value, CString& t)
{
    for (const ValueTextPair& p : table) {
        if (p.value == value) {
            t = p.text;
            return;
        }
    }
    t.Format("%hu", value);
}

constexpr ValueTextPair kExposurePrograms[]
    = { { 0, "Not defined" }, { 1, "Manual" }, { 2, "Normal program" }, { 3, "Aperture priority" },
          { 4, "Shutter priority" }, { 5, "Creative program" }, { 6, "Action program" },
          { 7, "Portrait mode" }, { 8, "Landscape mode" } };
// Values between the rows, such as 5 to 8 and 16, have no text and appear as numbers.
constexpr ValueTextPair kExifFieldsLightSources[] = { { 0, "Undefined" }, { 1, "Daylight" },
    { 2, "Fluorescent" }, { 3, "Tungsten (incandescent light)" }, { 4, "Flash" },
    { 9, "Fine weather" }, { 10, "Cloudy weather" }, { 11, "Shade" },
    { 12, "Daylight fluorescent (D 5700 - 7100K)" },
    { 13, "Day white fluorescent (N 4600 - 5400K)" },
    { 14, "Cool white fluorescent (W 3900 - 4500K)" },
    { 15, "White fluorescent (WW 3200 - 3700K)" }, { 17, "Standard light A" },
    { 18, "Standard light B" }, { 19, "Standard light C" }, { 20, "D55" }, { 21, "D65" },
    { 22, "D75" }, { 23, "D50" }, { 24, "ISO studio tungsten" }, { 255, "Other light source" } };
constexpr ValueTextPair kMeteringModes[]
    = { { 0, "Unknown" }, { 1, "Average" }, { 2, "CenterWeightedAverage" }, { 3, "Spot" },
          { 4, "MultiSpot" }, { 5, "Pattern" }, { 6, "Partial" }, { 255, "Other" } };
constexpr ValueTextPair kExifFieldsColorSpaces[] = { { 1, "sRGB" }, { 65535, "Uncalibrated" } };
constexpr ValueTextPair kExifFieldsOrientations[]
    = { { 0, "undefined" }, { 1, "normal" }, { 2, "flipped horizontally" }, { 3, "rotated 180" },
          { 4, "flipped vertically" }, { 5, "rotated -90, flipped vertically" },
          { 6, "rotated +90" }, { 7, "rotated +90, flipped vertically" }, { 8, "rotated -90" } };
constexpr ValueTextPair kSensingMethods[] = { { 1, "Not defined" },
    { 2, "One-chip color area sensor" }, { 3, "Two-chip color area sensor" },
    { 4, "Three-chip color area sensor" }, { 5, "Color sequential area sensor" },
    { 6, "Trilinear sensor" }, { 7, "Color sequential linear sensor" } };
constexpr ValueTextPair kFileSources[] = { { 3, "Digital Still Camera" } };
constexpr ValueTextPair kSceneTypes[] = { { 1, "Directly photographed image" } };

template <size_t N>
bool FormatEnumValue(const ValueTextPair (&table)[N], const BYTE* b, DWORD n, CString& t)
{
    // A longer value is accepted, but its first short alone is looked up.
    if (n < 2)
        return false;
    LookupValue(table, ReadHost16(b), t);
    return true;
}

template <size_t N>
bool FormatByteEnum(const ValueTextPair (&table)[N], const BYTE* b, DWORD n, CString& t)
{
    // Exactly one byte is required here, unlike the short lookup, which tolerates extra bytes.
    if (n != 1)
        return false;
    LookupValue(table, b[0], t);
    return true;
}

// The product has no web address of its own to follow the version, so the text ends there.
constexpr const char* kDescriptionDefault = "File written with Glimmora 1.9.4";
constexpr const char* kSoftwareDefault = "Glimmora 1.9.4";

// The macro's parameters do not follow the order of ExifFieldRow, which is filled by position. A
// change to that struct's field order has to be repeated in all three macros and in the two rows
// written out by hand. The -1 before the type means that the field has no parent.
#define ROW(id, tag, name, type, fmt)                                                              \
    {                                                                                              \
        id, tag, 0, name, nullptr, fmt, -1, type                                                   \
    }
// A subfield names a parent id and has no formatter, so its text is a plain copy that
// AddMetaFieldRecord then joins to the parent's text.
#define SUB(id, tag, name, parent)                                                                 \
    {                                                                                              \
        id, tag, 0, name, nullptr, nullptr, parent, kTiffAscii                                     \
    }
// These rows share the id -1, so they can be found by tag but not told apart by id. The code that
// searches by id therefore treats -1 as no field.
#define HIDDEN(tag, type)                                                                          \
    {                                                                                              \
        -1, tag, 1, "", nullptr, nullptr, -1, type                                                 \
    }

// Both lookups return the first match, so an id other than -1 must stay unique here. A null
// formatter means that the bytes are copied as text.
const ExifFieldRow kExifFields[] = {
    { 3, 270, 0, "Description", kDescriptionDefault, nullptr, -1, kTiffAscii },
    ROW(7, kNoExifTag, "Document name", kTiffAscii, nullptr),
    ROW(8, kNoExifTag, "Page name", kTiffAscii, nullptr),
    ROW(0, 315, "Artist", kTiffAscii, nullptr),
    ROW(1, 33432, "Copyright", kTiffAscii, nullptr),
    ROW(4, kNoExifTag, "Host computer", kTiffAscii, nullptr),
    ROW(5, 271, "Make", kTiffAscii, nullptr),
    ROW(6, 272, "Model", kTiffAscii, nullptr),
    { 9, 305, 0, "Software", kSoftwareDefault, nullptr, -1, kTiffAscii },
    ROW(2, 306, "Date/time", kTiffAscii, FormatDateTime),
    ROW(34, 33434, "Exposure time", kTiffRational, FormatExposureTime),
    ROW(35, 33437, "F number", kTiffRational, FormatFNumber),
    ROW(160, 34850, "Exposure program", kTiffShort, FormatExposureProgram),
    ROW(162, 34855, "ISO speed ratings", kTiffShort, FormatIsoList),
    ROW(21, 36864, "Exif version", kTiffLong, FormatVersion),
    SUB(38, 37520, "Date/time, decimal seconds", 2),
    ROW(22, 36867, "Date/time original", kTiffAscii, nullptr),
    SUB(39, 37521, "Date/time original, decimal seconds", 22),
    ROW(23, 36868, "Date/time digitized", kTiffAscii, nullptr),
    SUB(40, 37522, "Date/time digitized, decimal seconds", 23),
    ROW(24, 37377, "Shutter speed value (APEX)", kTiffSRational, FormatApexShutter),
    ROW(25, 37378, "Aperture value (APEX)", kTiffRational, FormatApexAperture),
    ROW(26, 37379, "Brightness value (APEX)", kTiffSRational, FormatBrightness),
    ROW(27, 37380, "Exposure bias value (APEX)", kTiffSRational, FormatExposureBias),
    ROW(28, 37381, "Max lens aperture (APEX)", kTiffRational, FormatPlainRational),
    ROW(29, 37382, "Distance from lens to subject", kTiffRational, FormatDistance),
    ROW(30, 37383, "Metering mode", kTiffShort, FormatMeteringMode),
    ROW(31, 37384, "Light source", kTiffShort, FormatLightSource),
    ROW(32, 37385, "Flash", kTiffShort, FormatFlash),
    ROW(33, 37386, "Lens focal length", kTiffRational, FormatFocalLength),
    ROW(36, 37500, "Maker note", kTiffUndefined, FormatBytesAsText),
    ROW(37, 37510, "User comments", kTiffUndefined, FormatBytesAsText),
    ROW(158, 40960, "Supported FlashPix version", kTiffLong, FormatVersion),
    ROW(159, 40961, "Color space", kTiffShort, FormatColorSpace),
    ROW(161, 34852, "Spectral sensitivity", kTiffAscii, nullptr),
    ROW(164, 40964, "Related audio file", kTiffAscii, nullptr),
    ROW(165, 41483, "Flash energy (BPCS)", kTiffRational, FormatShortOrRational),
    ROW(167, 41486, "Focal plane X Resolution", kTiffRational, FormatPlainRational),
    ROW(168, 41487, "Focal plane Y Resolution", kTiffRational, FormatPlainRational),
    ROW(169, 41492, "Subject location", kTiffShort, FormatSubjectLocation),
    ROW(170, 41493, "Exposure index", kTiffRational, FormatShortOrRational),
    ROW(171, 41495, "Sensing method", kTiffShort, FormatSensingMethod),
    ROW(172, 41728, "File source", kTiffUndefined, FormatFileSource),
    ROW(173, 41729, "Scene type", kTiffUndefined, FormatSceneType),
    HIDDEN(34665, kTiffUndefined),
    HIDDEN(34853, kTiffUndefined),
    HIDDEN(40965, kTiffUndefined),
    HIDDEN(256, kTiffLong),
    HIDDEN(257, kTiffLong),
    HIDDEN(258, kTiffShort),
    HIDDEN(259, kTiffShort),
    HIDDEN(262, kTiffShort),
    ROW(kMetaOrientation, 274, "Orientation", kTiffShort, FormatOrientation),
    HIDDEN(277, kTiffShort),
    HIDDEN(530, kTiffShort),
    HIDDEN(531, kTiffShort),
    HIDDEN(282, kTiffRational),
    HIDDEN(283, kTiffRational),
    HIDDEN(296, kTiffShort),
    HIDDEN(273, kTiffLong),
    HIDDEN(278, kTiffLong),
    HIDDEN(279, kTiffLong),
    HIDDEN(513, kTiffLong),
    HIDDEN(514, kTiffLong),
    HIDDEN(301, kTiffShort),
    HIDDEN(318, kTiffRational),
    HIDDEN(319, kTiffRational),
    HIDDEN(529, kTiffRational),
    HIDDEN(532, kTiffRational),
    HIDDEN(37121, kTiffUndefined),
    HIDDEN(37122, kTiffRational),
    HIDDEN(40962, kTiffLong),
    HIDDEN(40963, kTiffLong),
    HIDDEN(42016, kTiffAscii),
    HIDDEN(34856, kTiffUndefined),
    HIDDEN(37396, kTiffShort),
    HIDDEN(41484, kTiffUndefined),
    HIDDEN(41488, kTiffShort),
    HIDDEN(41730, kTiffUndefined),
    HIDDEN(41985, kTiffShort),
    HIDDEN(41986, kTiffShort),
    HIDDEN(41987, kTiffShort),
    HIDDEN(41988, kTiffRational),
    HIDDEN(41989, kTiffShort),
    HIDDEN(41990, kTiffShort),
    HIDDEN(41991, kTiffRational),
    HIDDEN(41992, kTiffShort),
    HIDDEN(41993, kTiffShort),
    HIDDEN(41994, kTiffShort),
    HIDDEN(41995, kTiffUndefined),
    HIDDEN(41996, kTiffShort),
};

#undef ROW
#undef SUB
#undef HIDDEN

// A format number belongs in one group only, because FindCommentGroup stops at the first group
// that holds it.
constexpr DWORD kJpegFormats[] = { 10, 23, 21, 5, 2 };
constexpr int kJpegIds[] = { 3 };
constexpr DWORD kTiffFormats[] = { 3, 85, 93, 87, 88, 95, 17, 86, 94, 11, 24, 22 };
constexpr int kTiffIds[] = { 3, 7, 8, 0, 1, 4, 5, 6, 9, 2, 184 };
// WebP and JPEG XL files keep their Exif block in a chunk or box of their own, as whole as here.
constexpr DWORD kExifFormats[] = { 96, 97, 98, 101, 8213, 8214, 8215 };
// The order is the listing order. Ids of subfields, such as 38, 39 and 40, may stand here, but
// ListExifFieldGroup leaves them out.
constexpr int kExifIds[] = { 3, 7, 8, 0, 1, 4, 5, 6, 9, 2, 34, 35, 160, 162, 21, 38, 22, 39, 23, 40,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36, 37, 158, 159, 161, 164, 165, 167, 168, 169, 170,
    171, 172, 173, 184 };
// HEIF and AVIF keep an EXIF block of their own: the texts and dates the kit writes into one.
constexpr DWORD kHeifFormats[] = { 8211, 8212 };
constexpr int kHeifIds[] = { 3, 7, 8, 0, 1, 4, 5, 6, 9, 2, 22, 23, 37 };

// Both counts come from the array types, so adding a format or id needs no second edit. The group
// refers to the arrays instead of owning them, so they must have static lifetime.
template <size_t F, size_t I>
constexpr CommentGroup MakeGroup(const DWORD (&f)[F], const int (&i)[I])
{
    return { f, static_cast<int>(F), i, static_cast<int>(I) };
}

const CommentGroup kCommentGroups[] = {
    MakeGroup(kJpegFormats, kJpegIds),
    MakeGroup(kTiffFormats, kTiffIds),
    MakeGroup(kExifFormats, kExifIds),
    MakeGroup(kHeifFormats, kHeifIds),
};

// MakerNoteFieldRegistry takes no lock itself, so code that touches its contents must hold this
// one. The mutex is not recursive: a function holding it must not call another that locks it.
std::mutex g_registryLock; // the maker-note registry

// Describes a field without a value: data, text and flags keep their defaults. The field lists use
// such records to say which fields exist.
MetaFieldRecord DescriptionOf(const ExifFieldRow& row)
{
    MetaFieldRecord r;
    r.id = row.id;
    r.name = row.name;
    r.type = row.type;
    return r;
}

} // namespace

DWORD TiffTypeUnitSize(DWORD type)
{
    return static_cast<DWORD>(KitTiffTypeSize(type));
}

const ExifFieldRow* GetExifFieldTable(int* count)
{
    // A caller that wants just the table may pass null for the count.
    if (count)
        *count = static_cast<int>(std::size(kExifFields));
    return kExifFields;
}

const ExifFieldRow* FindExifFieldById(int id)
{
    for (const ExifFieldRow& row : kExifFields)
        if (row.id == id)
            return &row;
    return nullptr;
}

// May return a hidden row, whose id is -1 and whose name is empty, so a match does not mean that
// the field can be shown. An unlisted tag gives null.
const ExifFieldRow* FindExifFieldByTag(WORD tag)
{
    for (const ExifFieldRow& row : kExifFields)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

// Returns null for a format without a group. The result points into a static table and is not to
// be freed.
const CommentGroup* FindCommentGroup(DWORD format)
{
    for (const CommentGroup& g : kCommentGroups)
        for (int i = 0; i < g.formatCount; ++i)
            if (g.formats[i] == format)
                return &g;
    return nullptr;
}

BOOL IsRawFaxFormat(DWORD format)
{
    return format == 66 || format == 67 || format == 68;
}

// --- Records ----------------------------------------------------------------------------------

MetaFieldRecord& CMetaTagList::AddTail()
{
    m_records.emplace_back();
    return m_records.back();
}

MetaFieldRecord& CMetaTagList::AddTail(const MetaFieldRecord& record)
{
    m_records.push_back(record);
    return m_records.back();
}

MetaFieldRecord* CMetaTagList::FindById(int id)
{
    // Records made from hidden rows share this id, so a search for it would return whichever of
    // them came first.
    if (id == -1)
        return nullptr;
    for (MetaFieldRecord& r : m_records)
        if (r.id == id)
            return &r;
    return nullptr;
}

const MetaFieldRecord* CMetaTagList::FindById(int id) const
{
    // Dropping const is harmless here because the other overload only reads, and its result
    // becomes const again on return.
    return const_cast<CMetaTagList*>(this)->FindById(id);
}

MetaFieldRecord* CMetaTagList::FindByName(LPCTSTR name)
{
    for (MetaFieldRecord& r : m_records)
        if (!r.name.IsEmpty() && r.name == name)
            return &r;
    return nullptr;
}

BOOL CMetaTagList::AddMetaFieldRecordById(int id, const BYTE* bytes, DWORD count)
{
    const ExifFieldRow* row = FindExifFieldById(id);
    // The test for -1 is needed besides the null test, since the table search would match the
    // first hidden row.
    if (!row || id == -1)
        return FALSE;
    // The bytes are taken as host-ordered, and the last one is not part of a plain text. A caller
    // adding such a text must therefore count its terminator, or the final character is lost.
    AddMetaFieldRecord(*this, *row, bytes, count, TRUE, TRUE, FALSE, TRUE);
    return TRUE;
}

const MetaFieldRecord* FindMetaRecordById(const CMetaTagList& list, int id)
{
    return list.FindById(id);
}

void AddMetaFieldRecord(CMetaTagList& list, const ExifFieldRow& row, const BYTE* bytes, DWORD count,
    BOOL keepRaw, BOOL makeText, BOOL motorola, BOOL lastByteNotValue)
{
    // A null pointer with a nonzero count is treated as an empty value, so nothing below reads
    // through it.
    if (!bytes)
        count = 0;
    // The record is appended before its value is examined. A value that cannot be formatted still
    // leaves a record, with empty text and without kMetaTextMade.
    MetaFieldRecord& r = list.AddTail();
    r.id = row.id;
    r.name = row.name;
    r.type = row.type;

    if (count != 0 && keepRaw) {
        r.data.assign(bytes, bytes + count);
        if (motorola) {
            // Only types built of 32-bit units are reversed, which covers both halves of a
            // rational. Shorts are stored as they came, in line with the formatters, which read
            // them in host order.
            if (row.type == kTiffLong || row.type == kTiffSLong || row.type == kTiffRational
                || row.type == kTiffSRational) {
                // Only full groups of four are turned round. With a count of 10, bytes 0 to 3 and
                // 4 to 7 are reversed, and the last two stay as they are.
                for (DWORD i = 0; i + 4 <= count; i += 4)
                    std::reverse(r.data.begin() + i, r.data.begin() + i + 4);
            }
        }
    }
    // Without text there is nothing to join to a parent either, so stopping here loses nothing.
    if (!makeText)
        return;

    if (!row.formatter) {
        DWORD end = count;
        // Leaves out the terminator: "Abc" with its zero has a count of 4 and an end of 3.
        if (lastByteNotValue && end > 0)
            --end;
        std::string text;
        text.reserve(end);
        for (DWORD i = 0; i < end; ++i) {
            BYTE c = bytes[i];
            // A zero inside the value becomes a space so that it does not cut off the text behind
            // it: 'A', 0, 'B', 0 reads "A B". The comparison uses count, not end, so a zero stays
            // zero only in the very last byte, which the loop reaches when lastByteNotValue is
            // false.
            if (c == 0 && i + 1 < count)
                c = ' ';
            if (c == 0)
                break;
            text.push_back(static_cast<char>(c));
        }
        r.text = text.c_str();
    } else if (!row.formatter(bytes, count, r.text, motorola)) {
        // A formatter gets the original bytes with the order flag, not the stored copy that was
        // already reversed, which would be swapped twice. On failure it may have left some text
        // behind, so that is cleared.
        r.text.Empty();
        return;
    }

    // Joins decimal seconds to their date: "2004:05:06 07:08:09" and "25" give "2004:05:06
    // 07:08:09.25". The parent must already be in the list, so it has to be added before its
    // subfield; otherwise the subfield just keeps its own text. A value of "0" adds nothing.
    if (count != 0 && row.parentId != -1) {
        MetaFieldRecord* parent = list.FindById(row.parentId);
        if (parent && !r.text.IsEmpty() && r.text != "0") {
            parent->text += ".";
            parent->text += r.text;
        }
    }
    // Marks a record whose text was completed, which tells a valid empty text from a failed one.
    r.flags |= kMetaTextMade;
}

// --- Field lists ------------------------------------------------------------------------------

std::vector<std::unique_ptr<MetaFieldRecord>>& MakerNoteFieldRegistry()
{
    // Being a local static, the vector is constructed on first use, and the language makes that
    // step thread-safe. Later changes to it are not protected by this.
    static std::vector<std::unique_ptr<MetaFieldRecord>> registry;
    return registry;
}

void GetExifFieldName(int id, CString& name)
{
    // Cleared first, so an unknown id yields an empty name and not the caller's old text.
    name.Empty();
    if (id == -1)
        return;
    if (const ExifFieldRow* row = FindExifFieldById(id)) {
        // A subfield leaves the name empty, and the return below keeps a known id from being
        // searched again among the maker notes.
        if (row->parentId == -1)
            name = row->name;
        return;
    }
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (const auto& r : MakerNoteFieldRegistry()) {
        if (r->id == id) {
            // The name is assigned under the lock, so FreeMakerNoteFields cannot destroy the
            // record during the copy.
            name = r->name;
            return;
        }
    }
}

namespace {
// The list receives copies, so it stays usable after the registry has been cleared.
void AppendRegistry(CMetaTagList& list)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (const auto& r : MakerNoteFieldRegistry())
        list.AddTail(*r);
}
} // namespace

void ListAllExifFields(CMetaTagList& list)
{
    list.RemoveAll();
    for (const ExifFieldRow& row : kExifFields)
        if (row.parentId == -1)
            list.AddTail(DescriptionOf(row));
    AppendRegistry(list);
}

void ListExifFieldGroup(CMetaTagList& list, DWORD format)
{
    list.RemoveAll();
    // A format without a group leaves the list empty; this is not reported as an error.
    if (const CommentGroup* g = FindCommentGroup(format)) {
        for (int i = 0; i < g->idCount; ++i) {
            const ExifFieldRow* row = FindExifFieldById(g->ids[i]);
            if (row && row->parentId == -1)
                list.AddTail(DescriptionOf(*row));
        }
    }
    // Maker-note fields are added for this one format, not for the others that share its group.
    if (format == 96)
        AppendRegistry(list);
}

void FreeMakerNoteFields()
{
    // Clearing destroys the records the registry owns, so pointers to them must not be kept beyond
    // this call.
    std::lock_guard<std::mutex> lock(g_registryLock);
    MakerNoteFieldRegistry().clear();
}

// --- Formatters -------------------------------------------------------------------------------

bool FormatPlainRational(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    return FormatRationalWith(b, n, t, mm, "", "");
}
bool FormatFNumber(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    return FormatRationalWith(b, n, t, mm, "F", "");
}
bool FormatDistance(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    return FormatRationalWith(b, n, t, mm, "", " m");
}
bool FormatFocalLength(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    return FormatRationalWith(b, n, t, mm, "", " mm");
}
bool FormatBrightness(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    return FormatSignedRationalWith(b, n, t, mm, "", "");
}
// The byte-order parameter is unnamed here, as in the other lookups of short or single-byte
// values, because nothing in them is swapped.
bool FormatExposureProgram(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatEnumValue(kExposurePrograms, b, n, t);
}
bool FormatLightSource(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatEnumValue(kExifFieldsLightSources, b, n, t);
}
bool FormatMeteringMode(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatEnumValue(kMeteringModes, b, n, t);
}
bool FormatColorSpace(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatEnumValue(kExifFieldsColorSpaces, b, n, t);
}
bool FormatOrientation(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatEnumValue(kExifFieldsOrientations, b, n, t);
}
bool FormatSensingMethod(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatEnumValue(kSensingMethods, b, n, t);
}
bool FormatFileSource(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatByteEnum(kFileSources, b, n, t);
}
bool FormatSceneType(const BYTE* b, DWORD n, CString& t, BOOL)
{
    return FormatByteEnum(kSceneTypes, b, n, t);
}

bool FormatShort(const BYTE* b, DWORD n, CString& t, BOOL)
{
    if (n < 2)
        return false;
    t.Format("%hu", ReadHost16(b));
    return true;
}

bool FormatShortOrRational(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    // The length decides the reading: two bytes are a short, and anything else must be long enough
    // for a rational. A 4-byte value fails.
    if (n == 2)
        return FormatShort(b, n, t, mm);
    return FormatPlainRational(b, n, t, mm);
}

bool FormatSubjectLocation(const BYTE* b, DWORD n, CString& t, BOOL)
{
    if (n < 4)
        return false;
    t.Format("X=%hu, Y=%hu", ReadHost16(b), ReadHost16(b + 2));
    return true;
}

bool FormatIsoList(const BYTE* b, DWORD n, CString& t, BOOL)
{
    if (n < 2)
        return false;
    t.Empty();
    // An odd byte at the end is ignored: five bytes give two values, for instance "100, 200".
    for (DWORD i = 0; i + 2 <= n; i += 2) {
        if (i)
            t += ", ";
        t.AppendFormat("%hu", ReadHost16(b + i));
    }
    return true;
}

bool FormatBytesAsText(const BYTE* b, DWORD n, CString& t, BOOL)
{
    // A null pointer gives an empty string whatever n says. Empty input therefore succeeds with
    // empty text.
    std::string s(reinterpret_cast<const char*>(b), b ? n : 0);
    // The assignment below reads up to the first zero, so zeros are turned into spaces to keep
    // what follows them.
    for (char& c : s)
        if (c == 0)
            c = ' ';
    t = s.c_str();
    return true;
}

bool FormatFlash(const BYTE* b, DWORD n, CString& t, BOOL)
{
    if (n < 2)
        return false;
    WORD f = ReadHost16(b);
    // Bit 0 decides alone. When it is clear the other bits are not described, so 0x10 is simply
    // "Not fired".
    if (!(f & 1)) {
        t = "Not fired";
        return true;
    }
    t = "Fired";
    // Bits 1 and 2 hold the strobe return, bits 3 and 4 the mode, and bit 6 red-eye reduction.
    // 0x5F gives 3 for both pairs and has bit 6 set: "Fired, Strobe return light detected, Auto
    // mode, Red-eye reduction". Values without a case add no text.
    switch ((f >> 1) & 3) {
    case 2:
        t += ", Strobe return light not detected";
        break;
    case 3:
        t += ", Strobe return light detected";
        break;
    }
    switch ((f >> 3) & 3) {
    case 1:
        t += ", Compulsory flash firing";
        break;
    case 2:
        t += ", Compulsory flash suppression";
        break;
    case 3:
        t += ", Auto mode";
        break;
    }
    if (f & 0x40)
        t += ", Red-eye reduction";
    return true;
}

bool FormatVersion(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    if (n != 4)
        return FormatBytesAsText(b, n, t, mm);
    // The four characters are handled as one 32-bit value, so the order flag reverses them as a
    // whole.
    DWORD word = ReadHost32(b);
    if (mm)
        word = Swap32(word);
    BYTE d[4];
    std::memcpy(d, &word, 4);
    // One character that is not a digit makes the value plain text. The reordered bytes are passed
    // on, not the input.
    for (BYTE c : d)
        if (c < '0' || c > '9')
            return FormatBytesAsText(d, 4, t, mm);
    // The first two digits form the major number, and a final zero is dropped: "0220" becomes
    // "2.2", "0221" becomes "2.21" and "0100" becomes "1.0".
    unsigned major = 10u * (d[0] - '0') + (d[1] - '0');
    if (d[3] == '0')
        t.Format("%u.%u", major, unsigned(d[2] - '0'));
    else
        t.Format("%u.%u%u", major, unsigned(d[2] - '0'), unsigned(d[3] - '0'));
    return true;
}

bool FormatExposureTime(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    if (n < 8)
        return false;
    DWORD num, den;
    ReadRational(b, mm, &num, &den);
    // Handled first, so 0/0 also reads "0 sec" and the numerator is nonzero in all that follows.
    if (num == 0) {
        t = "0 sec";
        return true;
    }
    DWORD rn = num, rd = den;
    // Reducing lets the simple forms match: 10/1250 becomes 1/125 and prints as "1/125 sec". A
    // zero denominator is left alone for the branches below.
    if (rn && rd) {
        DWORD g = std::gcd(rn, rd);
        rn /= g;
        rd /= g;
    }
    if (rn == 1 && rd == 1) {
        t = "1 sec";
    } else if (rn == 1) {
        t.Format("1/%u sec", rd);
    } else if (rd == 1) {
        t.Format("%u sec", rn);
    } else if (rd == 0) {
        t.Format("%u/0 sec", num);
    } else {
        DWORD hi = std::max(rn, rd), lo = std::min(rn, rd);
        // One decimal is enough when ten times the larger part divides evenly by the smaller. 5/2
        // gives 50 % 2 = 0 and "2.5 sec"; 3/10 gives 100 % 3 = 1 and "1/3.33 sec". The 64-bit
        // factor keeps the product from overflowing. Neither part can be zero here.
        int precision = ((10ull * hi) % lo != 0) ? 2 : 1;
        if (rn < rd)
            t.Format("1/%.*f sec", precision, static_cast<double>(rd) / rn);
        else
            t.Format("%.*f sec", precision, static_cast<double>(rn) / rd);
    }
    return true;
}

bool FormatApexAperture(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    if (n < 8)
        return false;
    DWORD num, den;
    ReadRational(b, mm, &num, &den);
    if (den == 0) {
        t.Format("%u/0", num);
        return true;
    }
    double a = static_cast<double>(num) / den;
    // The f-number is two to the power of half the value: 4/1 prints "4, eq. F4" and 3/1 prints
    // "3, eq. F2.82843". From 64 upwards the value stands alone, without an equivalent.
    if (num % den != 0) {
        if (a >= 64)
            t.Format("%g", a);
        else
            t.Format("%g, eq. F%g", a, std::pow(2.0, a / 2));
    } else {
        if (a >= 64)
            t.Format("%u", num / den);
        else
            t.Format("%u, eq. F%g", num / den, std::pow(2.0, a / 2));
    }
    return true;
}

bool FormatApexShutter(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    if (n < 8)
        return false;
    DWORD un, ud;
    ReadRational(b, mm, &un, &ud);
    // The value is signed, since exposures longer than a second have negative values.
    long long num = static_cast<LONG>(un), den = static_cast<LONG>(ud);
    if (den == 0) {
        t.Format("%lld/0", num);
        return true;
    }
    double v = static_cast<double>(num) / static_cast<double>(den);
    // The time is two to the power of the negated value. 7/1 prints "7, eq. 1/128 sec" and -2/1
    // prints "-2, eq. 4 sec". Zero takes the first branch, giving 1 sec, and from 64 upwards no
    // time is added.
    if (num % den != 0) {
        if (v <= 0)
            t.Format("%g, eq. %g sec", v, std::pow(2.0, -v));
        else if (v < 64)
            t.Format("%g, eq. 1/%g sec", v, std::pow(2.0, v));
        else
            t.Format("%g", v);
    } else {
        long long w = num / den;
        if (w < 1)
            t.Format("%lld, eq. %g sec", w, std::pow(2.0, static_cast<double>(-w)));
        else if (w < 64)
            t.Format("%lld, eq. 1/%g sec", w, std::pow(2.0, static_cast<double>(w)));
        else
            t.Format("%lld", w);
    }
    return true;
}

bool FormatExposureBias(const BYTE* b, DWORD n, CString& t, BOOL mm)
{
    if (n < 8)
        return false;
    DWORD un, ud;
    ReadRational(b, mm, &un, &ud);
    long long num = static_cast<LONG>(un), den = static_cast<LONG>(ud);
    // Nonzero values carry a sign: 1/3 prints "+0.33" and 2/1 prints "+2". Exact zero has its own
    // case because %+lld would print "+0".
    if (den == 0)
        t.Format("%lld/0", num);
    else if (num % den != 0)
        t.Format("%+.2f", static_cast<double>(num) / static_cast<double>(den));
    else if (num == 0)
        t = "0";
    else
        t.Format("%+lld", num / den);
    return true;
}

bool FormatDateTime(const BYTE* b, DWORD n, CString& t, BOOL)
{
    // Nineteen characters, as in "2004:05:06 07:08:09", and a terminator. Other lengths are
    // refused, since the fields are read at fixed offsets.
    if (n != 20)
        return false;
    char s[21];
    std::memcpy(s, b, 20);
    // The extra byte ends the string even if the twentieth input byte is not zero, so strtol and
    // the fallback text stay inside the buffer.
    s[20] = 0;
    // Digits run at most up to the next field; a long run of digits is clamped, not wrapped.
    auto number = [&](int at) {
        long v = std::strtol(s + at, nullptr, 10);
        return static_cast<WORD>(std::clamp(v, 0L, 65535L));
    };
    SYSTEMTIME st {};
    // The offsets skip the separators: in "2004:05:06 07:08:09" the month starts at 5, the day at
    // 8 and the hour at 11. strtol stops at the character after the digits.
    st.wYear = number(0);
    st.wMonth = number(5);
    st.wDay = number(8);
    st.wHour = number(11);
    st.wMinute = number(14);
    st.wSecond = number(17);
    FILETIME ft;
    // Windows rejects impossible dates, such as month 0 from a blank or zeroed field. The original
    // characters are then shown, and the call still counts as a success.
    if (!SystemTimeToFileTime(&st, &ft)) {
        t = s;
        return true;
    }
    t = FormatFileTimeText(ft, FTT_DATE | FTT_TIME | FTT_LONGDATE | FTT_SECONDS);
    // If no formatted text comes back, the original is shown, so a stored date does not vanish.
    if (t.IsEmpty())
        t = s;
    return true;
}
