// imagefile/metadata/maker_notes.cpp
//
// The Minolta and Canon maker-note decoders and the maker-note field registry.
#include "imagefile/metadata/maker_notes.h"

#include "core/display_texts.h"
#include "imagefile/internal/tiff_byte_order.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// One row ties a record id to its display name and TIFF type. The same tables serve the field
// registry and the making of records, so an id without a row is neither listed nor stored.
struct MakerNoteRow {
    int id;
    const char* name;
    DWORD type;
};

// RegisterRows cuts this table by id range: 234 to 256 are registered as base fields, 284 to 317
// by the Minolta decoder. Ids must stay unique, because the lookup stops at the first match.
const MakerNoteRow kMakerNoteFields[] = {
    { 234, "(MN) Exposure Mode", kTiffLong },
    { 235, "(MN) Subject Program", kTiffLong },
    { 236, "(MN) White Balance", kTiffLong },
    { 237, "(MN) ISO Setting", kTiffLong },
    { 238, "(MN) Metering Mode", kTiffLong },
    { 239, "(MN) Macro Mode", kTiffLong },
    { 240, "(MN) Drive Mode", kTiffLong },
    { 241, "(MN) Digital Zoom", kTiffLong },
    { 242, "(MN) Flash Mode", kTiffLong },
    { 243, "(MN) Flash Fired", kTiffLong },
    { 244, "(MN) Flash Compensation", kTiffLong },
    { 245, "(MN) Focus Mode", kTiffLong },
    { 246, "(MN) Focus Type", kTiffLong },
    { 247, "(MN) Brightness", kTiffLong },
    { 248, "(MN) Contrast", kTiffLong },
    { 249, "(MN) Saturation", kTiffLong },
    { 250, "(MN) Sharpness", kTiffLong },
    { 251, "(MN) Image Quality", kTiffLong },
    { 252, "(MN) Self Timer", kTiffShort },
    { 253, "(MN) Image Number", kTiffAscii },
    { 254, "(MN) Firmware Version", kTiffAscii },
    { 255, "(MN) Camera Serial Number", kTiffLong },
    { 256, "(MN) Owner Name", kTiffAscii },
    { 284, "(MN Minolta) Film Speed ISO", kTiffLong },
    { 285, "(MN Minolta) Film Speed APEX", kTiffLong },
    { 286, "(MN Minolta) Shutter Speed", kTiffLong },
    { 287, "(MN Minolta) APEX Time", kTiffLong },
    { 288, "(MN Minolta) Aperture", kTiffLong },
    { 289, "(MN Minolta) APEX Aperture Value", kTiffLong },
    { 290, "(MN Minolta) Exposure Compensation", kTiffLong },
    { 291, "(MN Minolta) Bracket Step", kTiffLong },
    { 292, "(MN Minolta) Focal Length", kTiffLong },
    { 293, "(MN Minolta) Focal Length 35mm ecv.", kTiffLong },
    { 294, "(MN Minolta) Focus Distance", kTiffLong },
    { 295, "(MN Minolta) Date & Time", kTiffLong },
    { 296, "(MN Minolta) Max Aperture", kTiffLong },
    { 297, "(MN Minolta) WB Red", kTiffLong },
    { 298, "(MN Minolta) WB Green", kTiffLong },
    { 299, "(MN Minolta) WB Blue", kTiffLong },
    { 300, "(MN Minolta) Color Mode", kTiffLong },
    { 301, "(MN Minolta) Color Filter", kTiffLong },
    { 302, "(MN Minolta) BW Filter", kTiffLong },
    { 303, "(MN Minolta) Internal Flash", kTiffLong },
    { 304, "(MN Minolta) Spot Focus Point X", kTiffLong },
    { 305, "(MN Minolta) Spot Focus Point Y", kTiffLong },
    { 306, "(MN Minolta) Wide Focus Zone", kTiffLong },
    { 307, "(MN Minolta) Focus Area", kTiffLong },
    { 308, "(MN Minolta) Compressed Image Size", kTiffLong },
    { 309, "(MN Minolta) Interval Length", kTiffLong },
    { 310, "(MN Minolta) Interval Number", kTiffLong },
    { 311, "(MN Minolta) Interval Mode", kTiffLong },
    { 312, "(MN Minolta) File Number", kTiffLong },
    { 313, "(MN Minolta) Last File Number", kTiffLong },
    { 314, "(MN Minolta) Folder Name", kTiffLong },
    { 315, "(MN Minolta) Bracket Mode", kTiffLong },
    { 316, "(MN Minolta) Color Profile", kTiffLong },
    { 317, "(MN Minolta) Data Imprint", kTiffLong },
};

// Fields that Canon notes add to the shared ones. The search is linear, so the rows need no
// sorting (390 stands before 389); their order is the order in which they are registered.
const MakerNoteRow kCanonFields[] = {
    { 384, "(MN Canon) Image Size", kTiffShort },
    { 385, "(MN Canon) Image Type", kTiffAscii },
    { 386, "(MN Canon) Flash Details", kTiffShort },
    { 387, "(MN Canon) AF Point Selected", kTiffShort },
    { 388, "(MN Canon) AF Point Used", kTiffShort },
    { 390, "(MN Canon) Focus Mode 2", kTiffShort },
    { 389, "(MN Canon) Sequence Number", kTiffShort },
    { 391, "(MN Canon) Long Focal Length", kTiffShort },
    { 392, "(MN Canon) Short Focal Length", kTiffShort },
    { 393, "(MN Canon) Focal Units / mm", kTiffShort },
};

// Searches the shared table alone, so a Canon id such as 384 gives null here. The returned pointer
// refers to a static table and needs no release.
const MakerNoteRow* FindMakerNoteRow(int id)
{
    for (const MakerNoteRow& r : kMakerNoteFields)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Canon's own rows come first, then the shared table, because the Canon decoder also fills common
// fields: 384 is found in the first, 234 (exposure mode) in the second.
const MakerNoteRow* FindCanonRow(int id)
{
    for (const MakerNoteRow& r : kCanonFields)
        if (r.id == id)
            return &r;
    return FindMakerNoteRow(id);
}

// Appends the rows whose id lies in firstId to lastId, both ends included, and passes over ids the
// registry already holds. Registering the same range a second time therefore changes nothing.
void RegisterRows(
    MakerNoteRegistry& registry, const MakerNoteRow* rows, size_t count, int firstId, int lastId)
{
    for (size_t i = 0; i < count; ++i) {
        const MakerNoteRow& row = rows[i];
        if (row.id < firstId || row.id > lastId)
            continue;
        bool known = false;
        // The scan covers the whole registry, including rows appended earlier in this call, so a
        // repeated id inside the table is also entered once.
        for (const auto& r : registry)
            known = known || r->id == row.id;
        if (known)
            continue;
        auto record = std::make_unique<MetaFieldRecord>();
        record->id = row.id;
        record->name = row.name;
        record->type = row.type;
        registry.push_back(std::move(record));
    }
}

// One 12-byte directory entry, with its numbers already converted from the note's byte order. The
// value is kept as the raw 32-bit number: depending on type and count, the decoders take it as the
// data itself or as an offset to which they add base.
struct NoteEntry {
    WORD tag;
    WORD type;
    DWORD count;
    DWORD value;
};

// The entries of a note that lie wholly inside its bytes.
std::vector<NoteEntry> ParseNote(const BYTE* note, DWORD size, BOOL motorola)
{
    std::vector<NoteEntry> entries;
    // A null note or one too short for the 16-bit entry count gives an empty list, which callers
    // need not tell apart from a note with no entries.
    if (!note || size < 2)
        return entries;
    DWORD count = byte_order::Load16(note, motorola);
    // Entry i ends at byte 2 + 12 * (i + 1), and that end must lie inside the note whatever the
    // stored count claims. A 30-byte note claiming 5 entries yields 2, since the second ends at 26
    // and a third would end at 38. The count comes from 16 bits, so the product cannot overflow a
    // DWORD.
    for (DWORD i = 0; i < count && 2 + 12 * (i + 1) <= size; ++i) {
        const BYTE* e = note + 2 + 12 * i;
        entries.push_back({ byte_order::Load16(e, motorola), byte_order::Load16(e + 2, motorola),
            byte_order::Load32(e + 4, motorola), byte_order::Load32(e + 8, motorola) });
    }
    return entries;
}

// A failed query is reported as size 0, which makes ReadBlock refuse the block instead of reading
// with an unknown limit.
ULONGLONG FileSizeOf(HANDLE file)
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

// A block of a note, never larger than the file can hold.
bool ReadBlock(HANDLE file, ULONGLONG offset, DWORD size, std::vector<BYTE>& out)
{
    // This test must come before the buffer is sized: the length comes from the note, and a
    // damaged one could otherwise ask for an allocation of up to 4 GB. The callers' offset is the
    // sum of two 32-bit numbers, so adding the size cannot wrap in 64 bits.
    if (size == 0 || offset + size > FileSizeOf(file))
        return false;
    out.assign(size, 0);
    return ReadFileAt(file, out.data(), offset, size);
}

// What both makers' decoders share: the count, and no answer to any interface query.
class CMakerNoteDecoder : public CRefCounted<Implements<IMakerNoteDecoder>> {
public:
    // COM callers expect the out pointer to be null after a failed query, so it is cleared before
    // the error is returned. A holder of a decoder has to keep using the pointer it got from the
    // create function.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
};

// --- Minolta --------------------------------------------------------------------------------

struct MakerNotesValueText {
    DWORD value;
    const char* text;
};

// Finds the text by value, not by position, so tables may have gaps. A value without a row stays
// visible in hexadecimal: 9 in a table that lacks it becomes "Unknown 0x00000009".
template <size_t N> CString Lookup(const MakerNotesValueText (&table)[N], DWORD v)
{
    for (const MakerNotesValueText& p : table)
        if (p.value == v)
            return p.text;
    CString t;
    t.Format("Unknown 0x%08X", v);
    return t;
}

constexpr MakerNotesValueText kExposureProgram[] = { { 0, "Program mode (P)" },
    { 1, "Aperture priority (A)" }, { 2, "Shutter priority (S)" }, { 3, "Manual mode (M)" },
    { 4, "Auto" }, { 5, "Program-shift A" }, { 6, "Program-shift S" } };
// Where a table comes in an A and a B form, the A form belongs to the 32-bit block and the B form
// to the 16-bit block. The two number the same setting differently: quality 2 is "fine" in A,
// while B uses 16 for it.
constexpr MakerNotesValueText kFlashModeA[] = { { 0, "fill-flash" }, { 1, "red-eye reduction" },
    { 2, "rear flash sync" }, { 3, "wireless" } };
constexpr MakerNotesValueText kFlashModeB[] = { { 0, "off" }, { 1, "on" } };
constexpr MakerNotesValueText kWhiteBalanceA[]
    = { { 0, "auto" }, { 1, "daylight" }, { 2, "cloudy" }, { 3, "tungsten" }, { 5, "custom" },
          { 7, "fluorescent" }, { 8, "fluorescent 2" }, { 11, "custom 2" }, { 12, "custom 3" } };
constexpr MakerNotesValueText kWhiteBalanceB[]
    = { { 0, "auto" }, { 1, "daylight" }, { 2, "shade" }, { 3, "cloudy" }, { 4, "tungsten" },
          { 5, "fluorescent" }, { 256, "Kelvin" }, { 512, "manual" } };
constexpr MakerNotesValueText kQualityA[] = { { 0, "raw" }, { 1, "superfine" }, { 2, "fine" },
    { 3, "standard" }, { 4, "economy" }, { 5, "extra fine" } };
constexpr MakerNotesValueText kQualityB[]
    = { { 0, "raw" }, { 16, "fine" }, { 32, "normal" }, { 34, "raw+jpeg" }, { 48, "economy" } };
constexpr MakerNotesValueText kDriveMode[]
    = { { 0, "single" }, { 1, "continuous" }, { 2, "self-timer" }, { 4, "bracketing" },
          { 5, "interval" }, { 6, "UHS continuous" }, { 7, "HS continuous" } };
constexpr MakerNotesValueText kMetering[]
    = { { 0, "multi-segment" }, { 1, "center weighted" }, { 2, "spot" } };
constexpr MakerNotesValueText kOffOn[] = { { 0, "off" }, { 1, "on" } };
constexpr MakerNotesValueText kDigitalZoom[] = { { 0, "off" }, { 1, "used" }, { 2, "2x" } };
constexpr MakerNotesValueText kNoYes[] = { { 0, "no" }, { 1, "yes" } };
constexpr MakerNotesValueText kNoFired[] = { { 0, "no" }, { 1, "fired" } };
constexpr MakerNotesValueText kBracketStep[] = { { 0, "1/3 EV" }, { 1, "2/3 EV" }, { 2, "1 EV" } };
constexpr MakerNotesValueText kSharpness[] = { { 0, "hard" }, { 1, "normal" }, { 2, "soft" } };
constexpr MakerNotesValueText kSubjectProgram[] = { { 0, "none" }, { 1, "portrait" }, { 2, "text" },
    { 3, "night portrait" }, { 4, "sunset" }, { 5, "sports action" } };
constexpr MakerNotesValueText kIsoA[]
    = { { 0, "100" }, { 1, "200" }, { 2, "400" }, { 3, "800" }, { 4, "auto" } };
constexpr MakerNotesValueText kIsoB[] = { { 0, "auto" }, { 1, "100" }, { 3, "200" }, { 4, "400" },
    { 5, "800" }, { 6, "1600" }, { 7, "3200" } };
constexpr MakerNotesValueText kIntervalMode[] = { { 0, "still image" }, { 1, "time-lapse movie" } };
constexpr MakerNotesValueText kFolderName[] = { { 0, "standard form" }, { 1, "date form" } };
constexpr MakerNotesValueText kColorModeA[] = { { 0, "natural color" }, { 1, "black&white" },
    { 2, "vivid color" }, { 3, "solarization" }, { 4, "AdobeRGB" } };
constexpr MakerNotesValueText kColorModeB[]
    = { { 0, "Natural sRGB" }, { 1, "Natural+ sRGB" }, { 4, "AdobeRGB" } };
constexpr MakerNotesValueText kFocusZone[]
    = { { 0, "no zone" }, { 1, "center zone (horizontal orientation)" },
          { 2, "center zone (vertical orientation)" }, { 3, "left zone" }, { 4, "right zone" } };
constexpr MakerNotesValueText kFocusModeA[] = { { 0, "Auto (AF)" }, { 1, "Manual (MF)" } };
constexpr MakerNotesValueText kFocusModeB[] = { { 0, "Single-shot AF" }, { 1, "Continuous AF" },
    { 3, "Automatic AF" }, { 4, "Manual (MF)" } };
constexpr MakerNotesValueText kFocusArea[] = { { 0, "wide focus (normal)" }, { 1, "spot focus" } };
constexpr MakerNotesValueText kBracketMode[]
    = { { 0, "exposure" }, { 1, "contrast" }, { 2, "saturation" }, { 3, "filter" } };
constexpr MakerNotesValueText kColorProfile[] = { { 0, "not embedded" }, { 1, "embedded" } };
constexpr MakerNotesValueText kDataImprint[] = { { 0, "none" }, { 1, "yyyy/mm/dd" },
    { 2, "mm/dd/hr:min" }, { 3, "text" }, { 4, "text + id#" } };

// Names the rule by which Emit turns a raw number into text. Skip, ModelFlag and Date have no case
// there: Decode32 deals with the last two itself, and Skip rows carry id 0 and are passed over.
enum class Fmt {
    Skip,
    ModelFlag,
    ExposureProgram,
    FlashModeA,
    FlashModeB,
    WhiteBalanceA,
    WhiteBalanceB,
    QualityA,
    QualityB,
    DriveMode,
    Metering,
    OffOn,
    DigitalZoom,
    NoYes,
    NoFired,
    BracketStep,
    Sharpness,
    SubjectProgram,
    IsoA,
    IsoB,
    IntervalMode,
    FolderName,
    ColorModeA,
    ColorModeB,
    FocusZone,
    FocusModeA,
    FocusModeB,
    FocusArea,
    BracketMode,
    Decimal,
    SignedDecimal,
    MinusThree,
    Div256,
    Div8Minus6,
    Minutes,
    Frames,
    FilmSpeed,
    ShutterSpeed,
    Aperture,
    MaxAperture,
    ExposureComp,
    FlashComp,
    FocalLength,
    FocusDistance,
    Date
};

// The row's place in the table stands for the place of the value in the block, so inserting or
// dropping a row would shift every field after it. Id 0 means that no record is made.
struct MapPos {
    int id;
    Fmt fmt;
};

// Position k - 1 handles value k of the 32-bit block (value 0 is skipped).
const MapPos kMinolta32[50] = {
    { 234, Fmt::ExposureProgram },
    { 242, Fmt::FlashModeA },
    { 236, Fmt::WhiteBalanceA },
    { 0, Fmt::Skip },
    { 251, Fmt::QualityA },
    { 240, Fmt::DriveMode },
    { 238, Fmt::Metering },
    { 284, Fmt::FilmSpeed },
    { 286, Fmt::ShutterSpeed },
    { 288, Fmt::Aperture },
    { 239, Fmt::OffOn },
    { 241, Fmt::DigitalZoom },
    { 290, Fmt::ExposureComp },
    { 291, Fmt::BracketStep },
    { 0, Fmt::Skip },
    { 309, Fmt::Minutes },
    { 310, Fmt::Frames },
    { 292, Fmt::FocalLength },
    { 294, Fmt::FocusDistance },
    { 243, Fmt::NoYes },
    { 295, Fmt::Date },
    { 0, Fmt::Skip },
    { 296, Fmt::MaxAperture },
    { 0, Fmt::Skip },
    { 0, Fmt::Skip },
    { 312, Fmt::OffOn },
    { 313, Fmt::Decimal },
    { 297, Fmt::Div256 },
    { 298, Fmt::Div256 },
    { 299, Fmt::Div256 },
    { 249, Fmt::MinusThree },
    { 248, Fmt::MinusThree },
    { 250, Fmt::Sharpness },
    { 235, Fmt::SubjectProgram },
    { 244, Fmt::FlashComp },
    { 237, Fmt::IsoA },
    { 1, Fmt::ModelFlag },
    { 311, Fmt::IntervalMode },
    { 314, Fmt::FolderName },
    { 300, Fmt::ColorModeA },
    { 301, Fmt::MinusThree },
    { 302, Fmt::SignedDecimal },
    { 303, Fmt::NoFired },
    { 247, Fmt::Div8Minus6 },
    { 304, Fmt::Decimal },
    { 305, Fmt::Decimal },
    { 306, Fmt::FocusZone },
    { 245, Fmt::FocusModeA },
    { 307, Fmt::FocusArea },
    { 315, Fmt::BracketMode },
};

// The 16-bit block is mapped sparsely, so here each row names the index of its value explicitly.
struct Map16Pos {
    int pos;
    int id;
    Fmt fmt;
};

// Rows must stay in ascending order of position, because Decode16 stops at the first one that lies
// beyond the block.
const Map16Pos kMinolta16[] = { { 0, 234, Fmt::ExposureProgram }, { 3, 251, Fmt::QualityB },
    { 4, 236, Fmt::WhiteBalanceB }, { 14, 245, Fmt::FocusModeB }, { 21, 242, Fmt::FlashModeB },
    { 28, 237, Fmt::IsoB }, { 30, 290, Fmt::ExposureComp }, { 37, 300, Fmt::ColorModeB },
    { 38, 250, Fmt::Decimal }, { 39, 248, Fmt::Decimal }, { 40, 249, Fmt::Decimal } };

// Exact comparison is sound for its callers: they pass multiples of 1/8 or 1/16, which a double
// holds without rounding at these sizes.
bool IsWhole(double v)
{
    return std::floor(v) == v;
}

// The f-number is 2 to the power v / 16 - 0.5, and a whole exponent drops the decimal. For example
// 40 gives exponent 2 and "F4", while 48 gives 2.5 and "F5.7".
CString FNumberText(DWORD v)
{
    double a = v / 16.0 - 0.5;
    double f = std::pow(2.0, a);
    CString t;
    t.Format(IsWhole(a) ? "F%.0f" : "F%.1f", f);
    return t;
}

// Unpacks the year from the upper 16 bits, the month from the next byte and the day from the
// lowest. 0x07D30A05 is year 2003, month 10, day 5.
CString DateText(DWORD v)
{
    SYSTEMTIME st {};
    st.wYear = static_cast<WORD>(v >> 16);
    st.wMonth = static_cast<WORD>((v >> 8) & 0xFF);
    st.wDay = static_cast<WORD>(v & 0xFF);
    FILETIME ft;
    CString t;
    // The conversion fails for impossible dates such as month 13, and ft is then left unset and
    // must not be used. The empty text leads to the plain numeric form below, so damaged values
    // are still shown.
    if (SystemTimeToFileTime(&st, &ft))
        t = FormatFileTimeText(ft, FTT_DATE | FTT_LONGDATE);
    if (t.IsEmpty())
        t.Format("%u/%02u/%02u", st.wYear, st.wMonth, st.wDay);
    return t;
}

// Unpacks the hour from the upper 16 bits, then minute and second from one byte each: 0x000E1E05
// is 14:30:05.
CString TimeText(DWORD v)
{
    SYSTEMTIME st {};
    // The conversion rejects a zero month or day, so a valid dummy date is filled in; the
    // formatting flags ask for the time alone.
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = static_cast<WORD>(v >> 16);
    st.wMinute = static_cast<WORD>((v >> 8) & 0xFF);
    st.wSecond = static_cast<WORD>(v & 0xFF);
    FILETIME ft;
    CString t;
    if (SystemTimeToFileTime(&st, &ft))
        t = FormatFileTimeText(ft, FTT_TIME | FTT_SECONDS);
    if (t.IsEmpty())
        t.Format("%02u:%02u:%02u", st.wHour, st.wMinute, st.wSecond);
    return t;
}

// Stores the number lowest byte first whatever order the note used, so 5 becomes 05 00 00 00. Any
// data the record held before is replaced.
void SetRaw(MetaFieldRecord* r, DWORD v)
{
    BYTE b[4] = { BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24) };
    r->data.assign(b, b + 4);
}

// Turns the two kinds of Minolta settings block into records of one tag list. It holds that list
// by reference, so the list must outlive the decoder; every block of a note goes through the same
// object.
class MinoltaBlockDecoder {
public:
    explicit MinoltaBlockDecoder(CMetaTagList& list)
        : m_list(list)
    {
    }

    // Walks the block's numbers and the position table side by side. The block is read in Motorola
    // order even when the note's own directory is not, and up to three bytes left over at the end
    // are ignored. A short block simply ends the walk, leaving the later fields without records.
    void Decode32(const std::vector<BYTE>& block)
    {
        std::vector<DWORD> values;
        for (size_t i = 0; i + 4 <= block.size(); i += 4)
            values.push_back(byte_order::Load32(block.data() + i, TRUE));
        bool modelFlag = false;
        // Value k belongs to position k - 1, and both counters step together throughout the loop.
        // Starting k at 1 leaves out value 0.
        size_t k = 1;
        int pos = 0;
        while (pos < 50 && k < values.size()) {
            const MapPos& p = kMinolta32[pos];
            DWORD v = values[k];
            if (p.fmt == Fmt::ModelFlag) {
                // Remembered until the end of the walk, where it decides whether the block carries
                // a color profile before the data imprint.
                modelFlag = v == 5;
            } else if (p.fmt == Fmt::Date) {
                CString text = DateText(v);
                // The date takes two neighbouring values, with the time in the second. If the
                // block ends right after the date, the date stands alone. The raw data of the
                // record holds the date number, not the time.
                if (k + 1 < values.size()) {
                    text += " ";
                    text += TimeText(values[k + 1]);
                }
                Put(p.id, v, text);
                // Steps over the time value and its Skip row. Both counters have to move here,
                // because moving one alone would pair every later value with the wrong field.
                ++k;
                ++pos;
            } else if (p.id != 0) {
                Emit(p.id, p.fmt, v);
            }
            ++k;
            ++pos;
        }
        // The table covers values 1 to 50, so the tail begins at value 51. With the flag set, 51
        // is the color profile and 52 the data imprint; without it, 51 is already the data
        // imprint. Each is written only if the block reaches that far.
        if (pos >= 50 && k < values.size()) {
            if (modelFlag) {
                Put(316, values[k], Lookup(kColorProfile, values[k]));
                ++k;
            }
            if (k < values.size())
                Put(317, values[k], Lookup(kDataImprint, values[k]));
        }
    }

    // Picks single values out of a block of 16-bit Motorola-order numbers. A 64-byte block holds
    // 32 of them, so the rows up to position 30 are written and the row for position 37 ends the
    // loop.
    void Decode16(const std::vector<BYTE>& block)
    {
        size_t count = block.size() / 2;
        for (const Map16Pos& p : kMinolta16) {
            if (static_cast<size_t>(p.pos) >= count)
                break;
            Emit(p.id, p.fmt, byte_order::Load16(block.data() + 2 * p.pos, TRUE));
        }
    }

    // Stores the text together with the raw number. Because the record is looked up by id, writing
    // a field twice overwrites the first result, so a later block of the same note wins over an
    // earlier one. An id without a table row is dropped silently.
    void Put(int id, DWORD v, const CString& text)
    {
        if (MetaFieldRecord* r = AddMakerNoteRecord(id, m_list)) {
            r->text = text;
            SetRaw(r, v);
            r->flags |= kMetaTextMade;
        }
    }

private:
    // Makes the text for one value and stores it under id. Film speed, shutter speed, aperture and
    // focal length also store a second record derived from the same number, ahead of their own.
    void Emit(int id, Fmt fmt, DWORD v)
    {
        CString t;
        switch (fmt) {
        case Fmt::ExposureProgram:
            t = Lookup(kExposureProgram, v);
            break;
        case Fmt::FlashModeA:
            t = Lookup(kFlashModeA, v);
            break;
        case Fmt::FlashModeB:
            t = Lookup(kFlashModeB, v);
            break;
        case Fmt::WhiteBalanceA:
            t = Lookup(kWhiteBalanceA, v);
            break;
        case Fmt::WhiteBalanceB:
            t = Lookup(kWhiteBalanceB, v);
            break;
        case Fmt::QualityA:
            t = Lookup(kQualityA, v);
            break;
        case Fmt::QualityB:
            t = Lookup(kQualityB, v);
            break;
        case Fmt::DriveMode:
            t = Lookup(kDriveMode, v);
            break;
        case Fmt::Metering:
            t = Lookup(kMetering, v);
            break;
        case Fmt::OffOn:
            t = Lookup(kOffOn, v);
            break;
        case Fmt::DigitalZoom:
            t = Lookup(kDigitalZoom, v);
            break;
        case Fmt::NoYes:
            t = Lookup(kNoYes, v);
            break;
        case Fmt::NoFired:
            t = Lookup(kNoFired, v);
            break;
        case Fmt::BracketStep:
            t = Lookup(kBracketStep, v);
            break;
        case Fmt::Sharpness:
            t = Lookup(kSharpness, v);
            break;
        case Fmt::SubjectProgram:
            t = Lookup(kSubjectProgram, v);
            break;
        case Fmt::IsoA:
            t = Lookup(kIsoA, v);
            break;
        case Fmt::IsoB:
            t = Lookup(kIsoB, v);
            break;
        case Fmt::IntervalMode:
            t = Lookup(kIntervalMode, v);
            break;
        case Fmt::FolderName:
            t = Lookup(kFolderName, v);
            break;
        case Fmt::ColorModeA:
            t = Lookup(kColorModeA, v);
            break;
        case Fmt::ColorModeB:
            t = Lookup(kColorModeB, v);
            break;
        case Fmt::FocusZone:
            t = Lookup(kFocusZone, v);
            break;
        case Fmt::FocusModeA:
            t = Lookup(kFocusModeA, v);
            break;
        case Fmt::FocusModeB:
            t = Lookup(kFocusModeB, v);
            break;
        case Fmt::FocusArea:
            t = Lookup(kFocusArea, v);
            break;
        case Fmt::BracketMode:
            t = Lookup(kBracketMode, v);
            break;
        case Fmt::Decimal:
            t.Format("%u", v);
            break;
        case Fmt::SignedDecimal:
            t.Format("%d", static_cast<LONG>(v));
            break;
        case Fmt::MinusThree:
            // The unsigned subtraction may wrap below 3, and the cast turns the result back into a
            // negative number: 1 is shown as -2.
            t.Format("%d", static_cast<LONG>(v - 3));
            break;
        case Fmt::Div256:
            t.Format("%.3f", v / 256.0);
            break;
        case Fmt::Div8Minus6:
            // Eighths with an offset of 6, so 48 is shown as 0.000 and 56 as 1.000.
            t.Format("%.3f", v / 8.0 - 6);
            break;
        case Fmt::Minutes:
            // The stored number is one less than the minutes, so 0 means 1 min. Widening before
            // the addition keeps the largest DWORD from wrapping to 0.
            t.Format("%llu min", static_cast<unsigned long long>(v) + 1);
            break;
        case Fmt::Frames:
            t.Format("%u frames", v);
            break;
        // The number counts eighths of a step: x = v / 8 - 1, and the speed is 3.125 times 2 to
        // the power x. 48 gives x = 5, so the text is "100" and record 285 gets "5.00".
        case Fmt::FilmSpeed: {
            double x = v / 8.0 - 1;
            t.Format("%.0f", 3.125 * std::pow(2.0, x));
            CString apex;
            apex.Format("%.2f", x);
            Put(285, v, apex);
            break;
        }
        // The exposure time is 2 to the power (48 - v) / 8 seconds. 32 gives "4 sec", 48 gives "1
        // sec" and 104 gives "1/128 sec", with 7.00 as the value of record 287. The 48.0 keeps the
        // subtraction in floating point, so numbers above 48 become negative instead of wrapping.
        case Fmt::ShutterSpeed: {
            double s = (48.0 - v) / 8.0;
            if (s >= 0) {
                t.Format(IsWhole(s) ? "%.0f sec" : "%.1f sec", std::pow(2.0, s));
            } else {
                double r = std::pow(2.0, -s);
                // Times between half a second and one second are written as decimals, since a
                // rounded fraction would mislead: 52 gives r = 1.41, which is shown as "0.7 sec"
                // rather than "1/1 sec".
                if (r >= 2)
                    t.Format("1/%.0f sec", r);
                else
                    t.Format("%.1f sec", 1 / r);
            }
            CString apex;
            apex.Format("%.2f", v / 8.0 - 6);
            Put(287, v, apex);
            break;
        }
        // The same number gives both the f-number and its APEX value: 40 is stored as "F4" and, in
        // record 289, as 4.0.
        case Fmt::Aperture: {
            t = FNumberText(v);
            CString apex;
            apex.Format("%.1f", v / 8.0 - 1);
            Put(289, v, apex);
            break;
        }
        case Fmt::MaxAperture:
            t = FNumberText(v);
            break;
        // Thirds of an EV counted from 6: 6 is "0", 9 is "1 EV" and 3 is "-1 EV". Dividing as a
        // double lets numbers below 6 come out negative.
        case Fmt::ExposureComp: {
            double c = v / 3.0 - 2;
            if (c == 0)
                t = "0";
            else
                t.Format("%.0f EV", c);
            break;
        }
        case Fmt::FlashComp:
            // Widened to a signed type before 6 is taken off, so that a stored 0 gives "-2 EV"
            // rather than a huge number.
            t.Format("%lld EV", (static_cast<long long>(v) - 6) / 3);
            break;
        // The number is in 1/256 mm. The factor for record 293 is 3.9333 / 256, so 2560 gives
        // "10.000 mm" here and "39.333 mm" there.
        case Fmt::FocalLength: {
            t.Format("%.3f mm", v / 256.0);
            CString ecv;
            ecv.Format("%.3f mm", v * 0.015364453125);
            Put(293, v, ecv);
            break;
        }
        // Thousandths of a meter, with 0 set apart to mean infinity: 1500 is "1.500 meters".
        case Fmt::FocusDistance:
            if (v == 0)
                t = "infinity";
            else
                t.Format("%.3f meters", v / 1000.0);
            break;
        // Returns before the Put below, so a format without a text rule leaves no empty record
        // behind.
        default:
            return;
        }
        Put(id, v, t);
    }

    CMetaTagList& m_list;
};

// The shared routine of both Minolta forms; the file comes from open, which the path form
// makes lazy.
template <class OpenFile>
HRESULT DecodeMinolta(
    OpenFile open, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base)
{
    if (!list)
        return E_INVALIDARG;
    // The parser accepts a null note and returns nothing for it, so such a note ends in E_FAIL
    // here rather than in a separate argument check.
    std::vector<NoteEntry> entries = ParseNote(note, size, motorola);
    if (entries.empty())
        return E_FAIL;
    // The first entry identifies the note. All four of its parts must match before the list is
    // changed or a file is opened, so the note of another maker is turned away at no cost.
    const NoteEntry& first = entries[0];
    if (first.tag != 0 || first.type != kTiffUndefined || first.count != 4
        || first.value != 0x4D4C5430u)
        return E_FAIL;
    MinoltaBlockDecoder decoder(*list);
    for (size_t i = 1; i < entries.size(); ++i) {
        const NoteEntry& e = entries[i];
        // UNDEFINED data of exactly 4 bytes lies in the entry itself, so its value is no offset
        // and there is no block to fetch. Tags 1 and 3 hold 32-bit blocks, tag 4 the 16-bit one.
        if ((e.tag == 1 || e.tag == 3 || e.tag == 4) && e.type == kTiffUndefined && e.count != 4) {
            HANDLE file = open();
            std::vector<BYTE> block;
            // A block that cannot be opened or read costs only its own fields. The loop goes on
            // with the next entry, and the call still returns S_OK, so success does not promise
            // that records were added.
            if (file == INVALID_HANDLE_VALUE
                || !ReadBlock(file, ULONGLONG(base) + e.value, e.count, block))
                continue;
            if (e.tag == 4)
                decoder.Decode16(block);
            else
                decoder.Decode32(block);
        } else if (e.tag == 64 && e.type == kTiffLong && e.count == 1 && e.value != 0) {
            CString t;
            t.Format("%u bytes", e.value);
            decoder.Put(308, e.value, t);
        }
    }
    return S_OK;
}

// Both entry points run DecodeMinolta and differ in where the file handle comes from and who
// closes it.
class CMinoltaMakerNoteDecoder final : public CMakerNoteDecoder {
public:
    STDMETHODIMP DecodeFromPath(LPCSTR path, const BYTE* note, DWORD size, BOOL motorola,
        CMetaTagList* list, DWORD base) override
    {
        // Null means not tried yet, while INVALID_HANDLE_VALUE means tried and failed. Keeping the
        // two apart lets several blocks share one open file and stops a failed open from being
        // repeated for each block.
        HANDLE file = nullptr;
        auto open = [&]() {
            if (!file)
                file = path ? CreateFile(
                           path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                            : INVALID_HANDLE_VALUE;
            return file;
        };
        HRESULT hr = DecodeMinolta(open, note, size, motorola, list, base);
        // The handle is closed only if a block asked for the file and the open succeeded; a note
        // without such blocks never touches the file.
        if (file && file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return hr;
    }
    STDMETHODIMP DecodeFromFile(HANDLE file, const BYTE* note, DWORD size, BOOL motorola,
        CMetaTagList* list, DWORD base) override
    {
        // The handle stays the caller's and is not closed here, but reading blocks moves its file
        // position.
        return DecodeMinolta([file]() { return file; }, note, size, motorola, list, base);
    }
    STDMETHODIMP AddFieldDescriptions(MakerNoteRegistry* registry) override
    {
        if (!registry)
            return E_INVALIDARG;
        RegisterRows(*registry, kMakerNoteFields, std::size(kMakerNoteFields), 284, 317);
        return S_OK;
    }
};

// --- Canon ----------------------------------------------------------------------------------

struct SignedText {
    // The signed counterpart of the Minolta pair, needed because Canon settings use negative
    // numbers such as -1 for "Low". The same type also holds bit masks for AppendBitNames.
    int value;
    const char* text;
};

template <size_t N> CString LookupSigned(const SignedText (&table)[N], int v)
{
    for (const SignedText& p : table)
        if (p.value == v)
            return p.text;
    CString t;
    t.Format("Unknown %d", v);
    return t;
}

// Appends to t, comma-separated, the name of each bit of `names` set in bits.
template <size_t N> void AppendBitNames(CString& t, const SignedText (&names)[N], unsigned bits)
{
    // The table's order decides the order of the names, not the bit positions. With the flash
    // table 0x2010 gives "Internal flash, FP sync enabled". Bits without a row are left out, and
    // text already in t is kept and followed by a comma.
    for (const SignedText& n : names) {
        if (bits & unsigned(n.value)) {
            if (!t.IsEmpty())
                t += ", ";
            t += n.text;
        }
    }
}

constexpr SignedText kCanonMacro[] = { { 1, "On" }, { 2, "Off" } };
constexpr SignedText kCanonQuality[] = { { 2, "Normal" }, { 3, "Fine" }, { 5, "Superfine" } };
constexpr SignedText kCanonFlash[]
    = { { 0, "Off" }, { 1, "Auto" }, { 2, "On" }, { 3, "Red-eye reduction" }, { 4, "Slow synchro" },
          { 5, "Auto, red-eye reduction" }, { 6, "On, red-eye reduction" }, { 16, "External" } };
constexpr SignedText kCanonFocus[] = { { 0, "One-Shot" }, { 1, "AI Servo" }, { 2, "AI Focus" },
    { 3, "MF" }, { 4, "Single" }, { 5, "Continuous" }, { 6, "MF" } };
constexpr SignedText kCanonImageSize[] = { { 0, "Large" }, { 1, "Medium" }, { 2, "Small" } };
constexpr SignedText kCanonEasyMode[] = { { 0, "Full auto" }, { 1, "Manual" }, { 2, "Landscape" },
    { 3, "Fast shutter" }, { 4, "Slow shutter" }, { 5, "Night" }, { 6, "B&W" }, { 7, "Sepia" },
    { 8, "Portrait" }, { 9, "Sports" }, { 10, "Macro" }, { 11, "Pan focus" } };
constexpr SignedText kCanonZoom[] = { { 0, "Off" }, { 1, "2x" }, { 2, "4x" } };
constexpr SignedText kCanonLevel[] = { { 0, "Normal" }, { 1, "High" }, { -1, "Low" } };
constexpr SignedText kCanonIso[]
    = { { 15, "Auto" }, { 16, "50" }, { 17, "100" }, { 18, "200" }, { 19, "400" } };
constexpr SignedText kCanonMetering[]
    = { { 3, "Evaluative" }, { 4, "Partial" }, { 5, "Center-weighted" } };
constexpr SignedText kCanonFocusType[]
    = { { 0, "Manual" }, { 1, "Auto" }, { 3, "Macro" }, { 8, "Locked" } };
constexpr SignedText kCanonAfPoint[] = { { 12288, "None (MF)" }, { 12289, "Auto-selected" },
    { 12290, "Right" }, { 12291, "Center" }, { 12292, "Left" } };
constexpr SignedText kCanonExposure[] = { { 0, "Easy shooting" }, { 1, "Program" }, { 2, "Tv" },
    { 3, "Av" }, { 4, "Manual" }, { 5, "A-DEP" } };
constexpr SignedText kCanonFlashFired[] = { { 0, "Did not fire" }, { 1, "Fired" } };
constexpr SignedText kCanonContinuous[] = { { 0, "Single" }, { 1, "Continuous" } };
constexpr SignedText kCanonWhiteBalance[] = { { 0, "Auto" }, { 1, "Sunny" }, { 2, "Cloudy" },
    { 3, "Tungsten" }, { 4, "Flourescent" }, { 5, "Flash" }, { 6, "Custom" },
    { 7, "Black and White" }, { 8, "Shade" }, { 9, "Manual temperature" } };
constexpr SignedText kCanonFlashBias[] = { { 0, "0" }, { 12, "+0.33" }, { 16, "+0.5" },
    { 20, "+0.67" }, { 32, "+1" }, { 44, "+1.33" }, { 48, "+1.5" }, { 52, "+1.67" }, { 64, "+2" },
    { -64, "-2" }, { -52, "-1.67" }, { -48, "-1.5" }, { -44, "-1.33" }, { -32, "-1" },
    { -20, "-0.67" }, { -16, "-0.5" }, { -12, "-0.33" } };

// The row supplies the name only; the type is the caller's, because Canon stores some shared
// fields differently. Flash mode (242) is LONG in the table but SHORT in a Canon note. Unlike the
// Minolta Put, this leaves the record's raw data alone.
void PutCanon(CMetaTagList& list, int id, DWORD type, const CString& text)
{
    const MakerNoteRow* row = FindCanonRow(id);
    if (!row)
        return;
    if (MetaFieldRecord* r = AddNamedMetaRecord(id, row->name, type, list)) {
        r->text = text;
        r->flags |= kMetaTextMade;
    }
}

// Joins byte pairs with the low byte first and extends the sign: F4 FF becomes -12, which the
// flash bias table shows as "-0.33". An odd last byte is ignored.
std::vector<int> SignedShorts(const std::vector<BYTE>& block)
{
    std::vector<int> v;
    for (size_t i = 0; i + 2 <= block.size(); i += 2)
        v.push_back(static_cast<int16_t>(block[i] | (block[i + 1] << 8)));
    return v;
}

// The index in the block selects the field; index 0 is skipped, and indexes without a case are
// ignored. The values must be visited in ascending order, since entry 5 depends on entry 2, and
// entry 25 on 23 and 24. A short block just leaves its later fields out.
void DecodeCanonSettings(CMetaTagList& list, const std::vector<int>& v)
{
    bool selfTimer = false;
    int longFocal = 0, shortFocal = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        int x = v[i];
        CString t;
        switch (i) {
        case 1:
            PutCanon(list, 239, kTiffShort, LookupSigned(kCanonMacro, x));
            break;
        case 2:
            if (x == 0) {
                t = "Off";
            } else {
                // The delay is in tenths of a second, so 100 becomes "10.0s". The flag set here
                // changes how drive mode 0 is worded further on.
                t.Format("%u.%us", unsigned(x) / 10, unsigned(x) % 10);
                selfTimer = true;
            }
            PutCanon(list, 252, kTiffShort, t);
            break;
        case 3:
            PutCanon(list, 251, kTiffShort, LookupSigned(kCanonQuality, x));
            break;
        case 4:
            PutCanon(list, 242, kTiffShort, LookupSigned(kCanonFlash, x));
            break;
        case 5:
            // Drive mode 0 covers both a single picture and the self-timer; the delay read at
            // index 2 tells them apart.
            if (x == 0)
                t = selfTimer ? "Timer" : "Single";
            else if (x == 1)
                t = "Continuous";
            else
                t.Format("Unknown %d", x);
            PutCanon(list, 240, kTiffShort, t);
            break;
        case 7:
            PutCanon(list, 245, kTiffShort, LookupSigned(kCanonFocus, x));
            break;
        case 10:
            PutCanon(list, 384, kTiffShort, LookupSigned(kCanonImageSize, x));
            break;
        case 11:
            PutCanon(list, 235, kTiffShort, LookupSigned(kCanonEasyMode, x));
            break;
        case 12:
            PutCanon(list, 241, kTiffShort, LookupSigned(kCanonZoom, x));
            break;
        case 13:
            PutCanon(list, 248, kTiffShort, LookupSigned(kCanonLevel, x));
            break;
        case 14:
            PutCanon(list, 249, kTiffShort, LookupSigned(kCanonLevel, x));
            break;
        case 15:
            PutCanon(list, 250, kTiffShort, LookupSigned(kCanonLevel, x));
            break;
        // Zero makes no record at all, instead of an "Unknown 0" speed.
        case 16:
            if (x != 0)
                PutCanon(list, 237, kTiffShort, LookupSigned(kCanonIso, x));
            break;
        case 17:
            PutCanon(list, 238, kTiffShort, LookupSigned(kCanonMetering, x));
            break;
        case 18:
            PutCanon(list, 246, kTiffShort, LookupSigned(kCanonFocusType, x));
            break;
        case 19:
            PutCanon(list, 387, kTiffShort, LookupSigned(kCanonAfPoint, x));
            break;
        case 20:
            PutCanon(list, 234, kTiffShort, LookupSigned(kCanonExposure, x));
            break;
        case 23:
            longFocal = x;
            break;
        case 24:
            shortFocal = x;
            break;
        case 25:
            t.Format("%d", x);
            PutCanon(list, 393, kTiffShort, t);
            // The two focal lengths seen just before are in units of 1 / x mm, so 672 with x = 32
            // gives 21.000000. With x = 0 there is nothing to divide by, and only the unit field
            // is stored.
            if (x != 0) {
                t.Format("%f", static_cast<double>(longFocal) / x);
                PutCanon(list, 391, kTiffShort, t);
                t.Format("%f", static_cast<double>(shortFocal) / x);
                PutCanon(list, 392, kTiffShort, t);
            }
            break;
        case 28:
            PutCanon(list, 243, kTiffShort, LookupSigned(kCanonFlashFired, x));
            break;
        case 29: {
            static const SignedText bits[] = { { 0x4000, "External E-TTL" },
                { 0x2000, "Internal flash" }, { 0x800, "FP sync used" },
                { 0x80, "2nd-curtain sync used" }, { 0x10, "FP sync enabled" } };
            // If none of the listed bits is set, the text stays empty, but the record is still
            // written.
            AppendBitNames(t, bits, unsigned(x));
            PutCanon(list, 386, kTiffShort, t);
            break;
        }
        case 32:
            PutCanon(list, 390, kTiffShort, LookupSigned(kCanonContinuous, x));
            break;
        default:
            break;
        }
    }
}

// Works by index as the settings block does, but no entry here depends on an earlier one.
void DecodeCanonShotInfo(CMetaTagList& list, const std::vector<int>& v)
{
    for (size_t i = 1; i < v.size(); ++i) {
        int x = v[i];
        CString t;
        switch (i) {
        case 7:
            PutCanon(list, 236, kTiffShort, LookupSigned(kCanonWhiteBalance, x));
            break;
        case 9:
            t.Format("%d", x);
            PutCanon(list, 389, kTiffShort, t);
            break;
        case 14: {
            // The number was sign-extended on reading, so the upper half is cleared before the top
            // four bits are taken as a count. Otherwise 0xA001 would give a huge count instead of
            // 10.
            unsigned bits = static_cast<unsigned>(x) & 0xFFFF;
            if (bits >> 12)
                t.Format("%u points", bits >> 12);
            // The names follow the count in the same text: 0x2003 becomes "2 points, Center,
            // Right".
            const SignedText names[] = { { 4, "Left" }, { 2, "Center" }, { 1, "Right" } };
            AppendBitNames(t, names, bits);
            PutCanon(list, 388, kTiffShort, t);
            break;
        }
        case 15:
            PutCanon(list, 244, kTiffShort, LookupSigned(kCanonFlashBias, x));
            break;
        default:
            break;
        }
    }
}

// Relies on the camera make being in the list already, so the ordinary tags must be read before
// the maker note. Trailing blanks and letter case do not matter, but the rest must match in full:
// "CANON " passes, "Canon X" does not. A null list or a missing make counts as no match.
bool MakeIsCanon(const CMetaTagList* list)
{
    const MetaFieldRecord* make = list ? list->FindById(kMetaMake) : nullptr;
    if (!make)
        return false;
    CString text = make->text;
    text.TrimRight();
    return text.CompareNoCase("canon") == 0;
}

CString MakerNotesTextOf(const std::vector<BYTE>& bytes)
{
    // The copy supplies a terminator of its own, so a field whose bytes are all nonzero still ends
    // properly.
    std::string s(bytes.begin(), bytes.end());
    return s.c_str(); // up to the first zero byte
}

// The path form opens the file and hands over to the file form, which does all the decoding. Canon
// notes are recognized by the make in the tag list, not by a mark in the note itself.
class CCanonMakerNoteDecoder final : public CMakerNoteDecoder {
public:
    STDMETHODIMP DecodeFromPath(LPCSTR path, const BYTE* note, DWORD size, BOOL motorola,
        CMetaTagList* list, DWORD base) override
    {
        if (!note || size == 0 || !list)
            return E_INVALIDARG;
        // Tested before the open, so that pictures of other makes cost no file access. The file
        // form repeats the test because it can also be called directly.
        if (!MakeIsCanon(list))
            return E_FAIL;
        HANDLE file = path
            ? CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
            : INVALID_HANDLE_VALUE;
        // Unlike the Minolta path form, this one opens the file at once and fails without it, even
        // for a note whose usable values all lie in its entries.
        if (file == INVALID_HANDLE_VALUE)
            return E_FAIL;
        HRESULT hr = DecodeFromFile(file, note, size, motorola, list, base);
        CloseHandle(file);
        return hr;
    }
    STDMETHODIMP DecodeFromFile(HANDLE file, const BYTE* note, DWORD size, BOOL motorola,
        CMetaTagList* list, DWORD base) override
    {
        if (file == INVALID_HANDLE_VALUE || !file || !note || size == 0 || !list)
            return E_INVALIDARG;
        if (!MakeIsCanon(list))
            return E_FAIL;
        for (const NoteEntry& e : ParseNote(note, size, motorola)) {
            std::vector<BYTE> block;
            // Widened before adding, so that a large base and offset cannot wrap around to a low
            // position in the file.
            ULONGLONG at = ULONGLONG(base) + e.value;
            if ((e.tag == 1 || e.tag == 4) && e.type == kTiffShort && e.count != 4) {
                // The count is in 16-bit units. The limit keeps the doubled byte count inside a
                // DWORD: 0x80000000 * 2 would wrap to 0. A block that cannot be read is skipped,
                // and the other entries are still decoded.
                if (e.count > 0x7FFFFFFFu || !ReadBlock(file, at, e.count * 2, block))
                    continue;
                if (e.tag == 1)
                    DecodeCanonSettings(*list, SignedShorts(block));
                else
                    DecodeCanonShotInfo(*list, SignedShorts(block));
            } else if (e.type == kTiffAscii
                && ((e.tag == 6 && e.count == 32) || (e.tag == 7 && e.count == 24)
                    || (e.tag == 9 && e.count == 32))) {
                if (!ReadBlock(file, at, e.count, block))
                    continue;
                // Tag 6 goes to the image type, tag 7 to the firmware version and tag 9 to the
                // owner name. The condition above lets through these tags alone, each with its one
                // expected length.
                int id = e.tag == 6 ? 385 : e.tag == 7 ? 254 : 256;
                PutCanon(*list, id, kTiffAscii, MakerNotesTextOf(block));
            } else if (e.tag == 8 && e.type == kTiffLong && e.count == 1) {
                CString t;
                // The value lies in the entry itself. The last four decimal digits are split off,
                // so 1171234 becomes "117-1234".
                t.Format("%03u-%04u", e.value / 10000, e.value % 10000);
                PutCanon(*list, 253, kTiffLong, t);
            } else if (e.tag == 12 && e.type == kTiffLong && e.count == 1) {
                CString t;
                // The upper half is written as four hexadecimal digits and the lower as five
                // decimal ones: 0x0AB10040 becomes "0AB100064".
                t.Format("%04X%05u", e.value >> 16, e.value & 0xFFFF);
                PutCanon(*list, 255, kTiffLong, t);
            }
        }
        return S_OK;
    }
    STDMETHODIMP AddFieldDescriptions(MakerNoteRegistry* registry) override
    {
        if (!registry)
            return E_INVALIDARG;
        // Covers Canon's own rows only. The shared fields this decoder also fills are registered
        // by RegisterBaseMakerNoteFields.
        RegisterRows(*registry, kCanonFields, std::size(kCanonFields), 384, 393);
        return S_OK;
    }
};

// On success the caller takes over the new object's reference and must release it. When memory
// runs out, the out pointer is set to null and no exception leaves the function.
template <class T> HRESULT CreateDecoder(IMakerNoteDecoder** decoder)
{
    if (!decoder)
        return E_INVALIDARG;
    *decoder = new (std::nothrow) T();
    return *decoder ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT CreateMinoltaMakerNoteDecoder(IMakerNoteDecoder** decoder)
{
    return CreateDecoder<CMinoltaMakerNoteDecoder>(decoder);
}

HRESULT CreateCanonMakerNoteDecoder(IMakerNoteDecoder** decoder)
{
    return CreateDecoder<CCanonMakerNoteDecoder>(decoder);
}

// The range stops short of the Minolta rows in the same table, which that maker's decoder adds
// itself. No row has id 257, so 256 is the last one taken.
void RegisterBaseMakerNoteFields(MakerNoteRegistry& registry)
{
    RegisterRows(registry, kMakerNoteFields, std::size(kMakerNoteFields), 234, 257);
}

// Fills the shared registry with the base fields first and then each maker's own, which fixes the
// order of the list. Calling it again adds nothing, because known ids are skipped.
void RegisterMakerNoteFields()
{
    MakerNoteRegistry& registry = MakerNoteFieldRegistry();
    RegisterBaseMakerNoteFields(registry);
    // A new maker's decoder has to be listed here for its fields to be registered. One that cannot
    // be created is passed over, and the others still register.
    for (auto create : { CreateMinoltaMakerNoteDecoder, CreateCanonMakerNoteDecoder }) {
        IMakerNoteDecoder* raw = nullptr;
        if (FAILED(create(&raw)))
            continue;
        // Takes over the reference the create function handed out, so each decoder is released at
        // the end of its pass.
        ComPtr<IMakerNoteDecoder> decoder = ComPtr<IMakerNoteDecoder>::Adopt(raw);
        decoder->AddFieldDescriptions(&registry);
    }
}

// Reads exactly size bytes from an absolute position and leaves the file pointer moved, so callers
// sharing the handle must not count on its old position. A size of 0 or a null buffer is a
// failure.
BOOL ReadFileAt(HANDLE file, void* buffer, ULONGLONG offset, DWORD size)
{
    // The file pointer is a signed 64-bit number, so a larger offset would turn negative in the
    // cast below.
    if (size == 0 || !buffer || offset > 0x7FFFFFFFFFFFFFFFull)
        return FALSE;
    LARGE_INTEGER to {};
    to.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER now {};
    if (!SetFilePointerEx(file, to, &now, FILE_BEGIN) || now.QuadPart != to.QuadPart)
        return FALSE;
    DWORD read = 0;
    // ReadFile also reports success when the file ends early, so the byte count has to be compared
    // as well. After a failure the buffer may be partly filled.
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

// Takes name and type from the shared table, whose rows include the Minolta fields but not
// Canon's. Null means that the id has no row and the list is unchanged.
MetaFieldRecord* AddMakerNoteRecord(int id, CMetaTagList& list)
{
    const MakerNoteRow* row = FindMakerNoteRow(id);
    if (!row)
        return nullptr;
    return AddNamedMetaRecord(id, row->name, row->type, list);
}

// Reuses the record that already has this id, so a field appears once however often it is written.
// Id -1 stands for no identity: it is not looked up, and each call appends a new record.
MetaFieldRecord* AddNamedMetaRecord(int id, LPCTSTR name, DWORD type, CMetaTagList& list)
{
    MetaFieldRecord* r = id == -1 ? nullptr : list.FindById(id);
    if (!r) {
        r = &list.AddTail();
        r->id = id;
    }
    // A reused record gets the new name and type, but its text, data and flags stay as they were
    // until the caller replaces them.
    r->name = name;
    r->type = type;
    return r;
}
