// platform/imaging/codecs/kit_exif.cpp
//
// TIFF structures in memory, as they appear in TIFF files and in the EXIF block of a JPEG
// (APP1 "Exif\0\0"): header, IFD chain, entries, the EXIF sub-IFD and the thumbnail of
// IFD1. Everything is read through bounds-checked offsets; an IFD chain that loops or runs
// past kMaxIfds stops. Also the kit's comment table and the EXIF block the JPEG writer
// stores comments in.
//
//   header  "II" 42 first-IFD:4 (or "MM", big-endian)
//   IFD     count:2, count x {tag:2 type:2 count:4 value-or-offset:4}, next-IFD:4
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/kit_tiff_types.h"

#include <algorithm>
#include <set>

namespace glimmora::kit {

namespace {
// Bounds the walk along next-IFD links, so the largest index IfdOffset can resolve is 255 and
// IfdCount does not exceed 256.
constexpr int kMaxIfds = 256;
}

size_t TiffTypeSize(uint16_t type)
{
    return KitTiffTypeSize(type);
}

// The reader keeps the caller's pointer and copies nothing, so the bytes must outlive the block.
// The byte order has to be settled here before any other number is read: the 42 itself is stored
// as 2A 00 after "II" and 00 2A after "MM".
bool TiffBlock::Open(const BYTE* data, size_t size)
{
    m_r = ByteReader { data, size, true };
    if (size < 8)
        return false;
    if (data[0] == 'I' && data[1] == 'I')
        m_r.little = true;
    else if (data[0] == 'M' && data[1] == 'M')
        m_r.little = false;
    else
        return false;
    return m_r.U16(2) == 42;
}

// Follows the chain from the header's first-IFD field at offset 4, counting links until index is
// reached. Since 0 ends a chain, it also serves as the "no such IFD" answer, and Find accepts it
// as a plain miss.
uint32_t TiffBlock::IfdOffset(int index) const
{
    std::set<uint32_t> seen;
    uint32_t ifd = m_r.U32(4);
    for (int i = 0; ifd != 0 && i < kMaxIfds; ++i) {
        // An offset already visited means the chain has looped. With IFD0 linking to IFD1 and IFD1
        // back to IFD0, indexes 0 and 1 resolve and index 2 gives 0.
        if (!m_r.Has(ifd, 2) || !seen.insert(ifd).second)
            return 0;
        if (i == index)
            return ifd;
        size_t count = m_r.U16(ifd);
        // The link sits behind the entries: an IFD at 8 with 3 entries has it at 8 + 2 + 36 = 46.
        // If that lies past the end, U32 yields 0 and the IFD counts as the last one.
        ifd = m_r.U32(ifd + 2 + count * 12);
    }
    return 0;
}

// Each step walks the chain again from the header, so the cost grows with the square of the
// chain's length; the cap keeps that bounded.
int TiffBlock::IfdCount() const
{
    int n = 0;
    while (n < kMaxIfds && IfdOffset(n) != 0)
        ++n;
    return n;
}

// Scans the entries linearly, so files whose tags are not sorted still work. The first entry with
// the tag decides: if its type or range is bad the answer is false, even when a later duplicate
// would be good. On false, entry may be partly filled and must not be used.
bool TiffBlock::Find(uint32_t ifd, uint16_t tag, IfdEntry* entry) const
{
    if (ifd == 0 || !m_r.Has(ifd, 2))
        return false;
    size_t count = m_r.U16(ifd);
    for (size_t i = 0; i < count; ++i) {
        size_t e = ifd + 2 + i * 12;
        if (!m_r.Has(e, 12))
            return false;
        if (m_r.U16(e) != tag)
            continue;
        entry->tag = tag;
        entry->type = m_r.U16(e + 2);
        entry->count = m_r.U32(e + 4);
        size_t unit = TiffTypeSize(entry->type);
        // Dividing instead of multiplying keeps a huge count from overflowing the product below.
        // In a block of 1000 bytes an 8-byte type may have at most 125 values. A unit of 0 is a
        // type without a known size, and is refused before the division.
        if (unit == 0 || entry->count > m_r.size / unit)
            return false;
        entry->valueBytes = unit * entry->count;
        // Values of up to four bytes sit in the entry's own last field; longer ones are reached
        // through the offset stored there. Two SHORTs are inline, while one 8-byte RATIONAL is
        // pointed to.
        entry->valueOffset = entry->valueBytes <= 4 ? e + 8 : m_r.U32(e + 8);
        return m_r.Has(entry->valueOffset, entry->valueBytes);
    }
    return false;
}

bool TiffBlock::Number(uint32_t ifd, uint16_t tag, uint32_t* value) const
{
    IfdEntry e;
    // Find accepts a count of 0, whose empty value range says nothing about readable bytes, so it
    // is turned away here.
    if (!Find(ifd, tag, &e) || e.count == 0)
        return false;
    switch (e.type) {
    case 1:
        *value = m_r.U8(e.valueOffset);
        return true;
    // A SHORT is stored at the front of the four-byte field in both byte orders, so reading two
    // bytes at valueOffset is right for "MM" blocks too.
    case 3:
        *value = m_r.U16(e.valueOffset);
        return true;
    case 4:
    // Type 13 is the TIFF IFD type, a 32-bit offset read just like a LONG.
    case 13:
        *value = m_r.U32(e.valueOffset);
        return true;
    default:
        return false;
    }
}

// Refuses a pointer back to the IFD it came from and one outside the block. Only the two count
// bytes are checked here; Find checks the entries as it reaches them.
uint32_t TiffBlock::SubIfd(uint32_t ifd, uint16_t tag) const
{
    uint32_t sub = 0;
    if (!Number(ifd, tag, &sub) || sub == ifd || !m_r.Has(sub, 2))
        return 0;
    return sub;
}

// Tag 274 is Orientation. The result is 1 to 8, or 0 when the tag is absent, of another type or
// out of range; ApplyOrientation leaves the picture alone for 0 as well as 1.
int OrientationOfTiffBlock(const TiffBlock& block, uint32_t ifd)
{
    uint32_t v = 0;
    if (!block.Number(ifd, 274, &v) || v < 1 || v > 8)
        return 0;
    return int(v);
}

// --- JPEG segments -------------------------------------------------------------------------------

namespace {

// Calls visit(marker, payload, length) for each segment before the scan; stops when visit
// returns true.
template <typename Visit> bool WalkJpeg(const BYTE* d, size_t n, Visit visit)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return false;
        BYTE marker = d[i + 1];
        // Extra FF bytes may pad the space before a marker. Moving on by one byte lets the last FF
        // act as the marker's prefix.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // End of image or start of scan: entropy-coded data follows a scan header, and it cannot
        // be walked as segments.
        if (marker == 0xD9 || marker == 0xDA)
            return false;
        // TEM and the restart markers stand alone, with no length field to skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // The length is big-endian and counts its own two bytes, hence the minimum of 2 and the
        // payload of len - 2. A stored length of 16 gives a 14-byte payload, and the next marker
        // is 18 bytes after this one.
        size_t len = size_t(d[i + 2]) << 8 | d[i + 3];
        if (len < 2 || i + 2 + len > n)
            return false;
        if (visit(marker, d + i + 4, len - 2))
            return true;
        i += 2 + len;
    }
    return false;
}

} // namespace

bool FindJpegExif(const BYTE* data, size_t size, const BYTE** exif, size_t* exifSize)
{
    return WalkJpeg(data, size, [&](BYTE marker, const BYTE* p, size_t len) {
        // 14 bytes are the six-byte prefix plus the eight-byte TIFF header. Other APP1 segments,
        // such as XMP, fail the comparison and the walk goes on. The results point into data, past
        // the prefix, because TIFF offsets count from there.
        if (marker != 0xE1 || len < 14 || std::memcmp(p, "Exif\0\0", 6) != 0)
            return false;
        *exif = p + 6;
        *exifSize = len - 6;
        return true;
    });
}

bool FindJpegIccProfile(const BYTE* data, size_t size, std::vector<BYTE>* profile)
{
    // APP2 "ICC_PROFILE\0", then the segment's number (from 1) and the count of segments,
    // then its part of the profile. A profile whose parts are missing, repeated or disagree
    // on the count is no profile: the picture is then shown as stored.
    constexpr size_t kHead = 14;
    // Keyed by segment number, so the parts join in numbered order even if the file stores 2
    // before 1. The pointers refer to data, and nothing is copied until the set proves whole.
    std::map<int, std::pair<const BYTE*, size_t>> parts;
    int count = 0;
    bool broken = false;
    WalkJpeg(data, size, [&](BYTE marker, const BYTE* p, size_t len) {
        if (marker != 0xE2 || len < kHead || std::memcmp(p, "ICC_PROFILE\0", 12) != 0)
            return false;
        const int number = p[12];
        const int total = p[13];
        // The first segment fixes the count, and later ones must agree with it.
        if (number < 1 || total < 1 || number > total || (count && total != count)
            || parts.count(number)) {
            broken = true;
            return true;
        }
        count = total;
        parts[number] = { p + kHead, len - kHead };
        return false;
    });
    profile->clear();
    // The numbers are distinct and lie within 1 to count, so having count of them means none is
    // missing. Segments 1 and 3 of 3 give a size of 2 and are refused.
    if (broken || count == 0 || int(parts.size()) != count)
        return false;
    for (const auto& part : parts)
        profile->insert(profile->end(), part.second.first, part.second.first + part.second.second);
    return !profile->empty();
}

bool FindJpegComment(const BYTE* data, size_t size, const BYTE** text, size_t* textSize)
{
    return WalkJpeg(data, size, [&](BYTE marker, const BYTE* p, size_t len) {
        if (marker != 0xFE)
            return false;
        *text = p;
        *textSize = len;
        return true;
    });
}

// The offset in tag 513 counts from the TIFF header, so exif must point at "II" or "MM", as
// FindJpegExif returns it. The result points into that block and is checked for a JPEG start
// marker before it is handed out.
bool FindExifStamp(const BYTE* exif, size_t exifSize, const BYTE** jpeg, size_t* jpegSize)
{
    TiffBlock block;
    if (!block.Open(exif, exifSize))
        return false;
    uint32_t ifd1 = block.IfdOffset(1);
    uint32_t offset = 0, length = 0;
    if (!ifd1 || !block.Number(ifd1, 513, &offset) || !block.Number(ifd1, 514, &length))
        return false;
    if (length < 4 || !block.Reader().Has(offset, length))
        return false;
    if (exif[offset] != 0xFF || exif[offset + 1] != 0xD8)
        return false;
    *jpeg = exif + offset;
    *jpegSize = length;
    return true;
}

// --- Comments ----------------------------------------------------------------------------------

const std::vector<CommentRow>& CommentRows()
{
    // Built once and never changed, so the row pointers FindCommentRow returns stay valid. The
    // type column also steers the text handling: KitSetComment cuts type 2 at its first NUL and
    // BuildExifBlock adds the terminator, while type 7 bytes pass through as given.
    static const std::vector<CommentRow> rows = {
        // number, tag, EXIF sub-IFD, type, PNG keyword
        { 0, 315, false, 2, "Author" },
        { 1, 33432, false, 2, "Copyright" },
        { 2, 306, false, 2, "Creation Time" },
        { 3, 270, false, 2, "Description" },
        { 4, 316, false, 2, "Host Computer" },
        { 5, 271, false, 2, "Make" },
        { 6, 272, false, 2, "Model" },
        { 7, 269, false, 2, "Title" },
        { 8, 285, false, 2, "Page Name" },
        { 9, 305, false, 2, "Software" },
        { 22, 36867, true, 2, "Date Time Original" },
        { 23, 36868, true, 2, "Date Time Digitized" },
        { 37, 37510, true, 7, "Comment" },
    };
    return rows;
}

const CommentRow* FindCommentRow(int number)
{
    for (const CommentRow& row : CommentRows())
        if (row.number == number)
            return &row;
    return nullptr;
}

namespace {
// Per thread, so saves prepared on one thread do not see another's comments or profile. Both
// persist until they are replaced or cleared through the setters below.
thread_local std::map<int, std::vector<BYTE>> t_comments;
thread_local std::vector<BYTE> t_profile;

// Overwrites four bytes already in v, for offsets known only after later parts are written. The
// caller must have reserved them.
void Set32(std::vector<BYTE>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = BYTE(x >> (8 * i));
}

// One entry to be written. The value is already in little-endian file order, and its size must be
// a multiple of the type's unit, since the count is derived from it.
struct OutEntry {
    uint16_t tag, type;
    std::vector<BYTE> value;
};

// Writes one IFD at the end of v (entries sorted by tag), values after it; returns the
// offset of its next-IFD field.
size_t WriteIfd(
    std::vector<BYTE>& v, std::vector<OutEntry> entries, size_t* subPointerAt, uint16_t subTag)
{
    // TIFF requires ascending tags, and callers append in any order; the EXIF pointer, for
    // instance, is added last.
    std::sort(entries.begin(), entries.end(),
        [](const OutEntry& a, const OutEntry& b) { return a.tag < b.tag; });
    const size_t start = v.size();
    Put16(v, uint32_t(entries.size()));
    // Longer values start after the count, the entries and the next-IFD field. For three entries
    // at offset 8 that is 8 + 2 + 36 + 4 = 50, so two resolutions land at 50 and 58.
    size_t valuesAt = start + 2 + entries.size() * 12 + 4;
    std::vector<BYTE> values;
    for (const OutEntry& e : entries) {
        Put16(v, e.tag);
        Put16(v, e.type);
        const size_t unit = TiffTypeSize(e.type);
        Put32(v, uint32_t(e.value.size() / unit));
        // Remembers where this entry's value field lies, so the caller can fill in the sub-IFD's
        // offset once that IFD has a place.
        if (e.tag == subTag && subPointerAt)
            *subPointerAt = v.size();
        if (e.value.size() <= 4) {
            std::vector<BYTE> inl = e.value;
            inl.resize(4, 0);
            v.insert(v.end(), inl.begin(), inl.end());
        } else {
            Put32(v, uint32_t(valuesAt + values.size()));
            values.insert(values.end(), e.value.begin(), e.value.end());
            // TIFF wants values on even offsets, so an odd one is followed by a pad byte that its
            // count leaves out.
            if (values.size() & 1)
                values.push_back(0);
        }
    }
    size_t next = v.size();
    // Zero ends the chain unless the caller patches this field, as BuildExifBlock does to link
    // IFD1.
    Put32(v, 0);
    v.insert(v.end(), values.begin(), values.end());
    return next;
}

} // namespace

const std::map<int, std::vector<BYTE>>& PendingComments()
{
    return t_comments;
}

const std::vector<BYTE>& PendingProfile()
{
    return t_profile;
}

std::vector<BYTE> BuildExifBlock(const std::map<int, std::vector<BYTE>>& comments, LONG xdpi,
    LONG ydpi, const std::vector<BYTE>& stamp)
{
    std::vector<OutEntry> ifd0, exif;
    if (xdpi > 0 && ydpi > 0) {
        auto rational = [](LONG v) {
            std::vector<BYTE> r;
            Put32(r, uint32_t(v));
            Put32(r, 1);
            return r;
        };
        ifd0.push_back(OutEntry { 282, 5, rational(xdpi) });
        ifd0.push_back(OutEntry { 283, 5, rational(ydpi) });
        // Resolution unit 2 is inches, matching the dpi values in tags 282 and 283.
        ifd0.push_back(OutEntry { 296, 3, { 2, 0 } });
    }
    for (const auto& [number, bytes] : comments) {
        const CommentRow* row = FindCommentRow(number);
        if (!row)
            continue;
        OutEntry e { row->tag, row->type, bytes };
        if (row->type == 2)
            e.value.push_back(0);
        (row->exifIfd ? exif : ifd0).push_back(std::move(e));
    }
    if (ifd0.empty() && exif.empty())
        return {};
    // Four placeholder bytes keep the pointer inline in its entry, where it can be patched once
    // the EXIF sub-IFD is written behind IFD0.
    if (!exif.empty())
        ifd0.push_back(OutEntry { 34665, 4, { 0, 0, 0, 0 } });
    // Offsets count from the TIFF header, so the block is built alone and prefixed after.
    std::vector<BYTE> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    size_t subAt = 0;
    const size_t nextAt = WriteIfd(tiff, ifd0, &subAt, 34665);
    if (!exif.empty()) {
        // The sub-IFD begins at the current end of the buffer, so its offset must be taken before
        // WriteIfd appends to it.
        Set32(tiff, subAt, uint32_t(tiff.size()));
        WriteIfd(tiff, exif, nullptr, 0);
    }
    if (!stamp.empty()) {
        // IFD1: the stamp as a JPEG right behind its three entries.
        const uint32_t ifd1 = uint32_t(tiff.size());
        // Holds because all three values fit inline, so WriteIfd adds exactly 42 bytes. A fourth
        // entry or a longer value would move the stamp and break this offset.
        const uint32_t at = ifd1 + 2 + 3 * 12 + 4;
        Set32(tiff, nextAt, ifd1);
        std::vector<BYTE> where, length;
        Put32(where, at);
        Put32(length, uint32_t(stamp.size()));
        WriteIfd(tiff, { { 259, 3, { 6, 0 } }, { 513, 4, where }, { 514, 4, length } }, nullptr, 0);
        tiff.insert(tiff.end(), stamp.begin(), stamp.end());
    }
    std::vector<BYTE> v = { 'E', 'x', 'i', 'f', 0, 0 };
    v.insert(v.end(), tiff.begin(), tiff.end());
    return v;
}

// --- Orientation helper for loads --------------------------------------------------------------

int ApplyOrientation(KitBitmap* bitmap, int orientation)
{
    // Follows the EXIF numbering, with angles in hundredths of a degree. Orientations 5 and 7 are
    // a quarter turn plus a mirror, so they take two steps, and a failed turn returns its code
    // before the flip.
    switch (orientation) {
    case 2:
        return KitReverseBitmap(bitmap);
    case 3:
        return KitRotateBitmap(bitmap, 18000, KIT_ROTATE_RESIZE, 0);
    case 4:
        return KitFlipBitmap(bitmap);
    case 5: {
        int rc = KitRotateBitmap(bitmap, -9000, KIT_ROTATE_RESIZE, 0);
        return rc == KIT_SUCCESS ? KitFlipBitmap(bitmap) : rc;
    }
    case 6:
        return KitRotateBitmap(bitmap, 9000, KIT_ROTATE_RESIZE, 0);
    case 7: {
        int rc = KitRotateBitmap(bitmap, 9000, KIT_ROTATE_RESIZE, 0);
        return rc == KIT_SUCCESS ? KitFlipBitmap(bitmap) : rc;
    }
    case 8:
        return KitRotateBitmap(bitmap, -9000, KIT_ROTATE_RESIZE, 0);
    default:
        return KIT_SUCCESS;
    }
}

} // namespace glimmora::kit

using namespace glimmora::kit;

int KitSetSaveProfile(const BYTE* icc, size_t size)
{
    // An ICC profile starts with its own size and "acsp" at offset 36.
    if (icc && size > 0 && (size < 128 || std::memcmp(icc + 36, "acsp", 4) != 0))
        return KIT_ERROR_INV_PARAMETER;
    if (icc && size > 0)
        t_profile.assign(icc, icc + size);
    else
        t_profile.clear();
    return KIT_SUCCESS;
}

// Null data removes the pending comment and succeeds even for a number the table lacks, while
// non-null data of size 0 stores an empty one.
int KitSetComment(int number, const BYTE* data, size_t size)
{
    if (number < 0)
        return KIT_ERROR_INV_PARAMETER;
    if (!data) {
        t_comments.erase(number);
        return KIT_SUCCESS;
    }
    if (!FindCommentRow(number))
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    if (size > 65535)
        return KIT_ERROR_INV_PARAMETER;
    std::vector<BYTE> bytes(data, data + size);
    // A text's terminator is the writer's business.
    if (FindCommentRow(number)->type == 2) {
        auto z = std::find(bytes.begin(), bytes.end(), BYTE(0));
        // Without an embedded NUL, find returns the end and nothing is erased; "ab\0cd" becomes
        // "ab".
        bytes.erase(z, bytes.end());
    }
    t_comments[number] = std::move(bytes);
    return KIT_SUCCESS;
}

// Takes a JPEG or a bare TIFF structure. A JPEG without an EXIF segment falls through to Open,
// which rejects its first bytes, so the answer is 0.
int KitReadOrientationMemory(const BYTE* data, size_t size)
{
    if (!data)
        return 0;
    const BYTE* exif;
    size_t exifSize;
    TiffBlock block;
    if (FindJpegExif(data, size, &exif, &exifSize)) {
        if (!block.Open(exif, exifSize))
            return 0;
    } else if (!block.Open(data, size)) {
        return 0;
    }
    return OrientationOfTiffBlock(block, block.IfdOffset(0));
}
