// imagefile/metadata/exif_reader.cpp
//
// The EXIF file reader over the kernel layer's file handles.
#include "imagefile/metadata/exif_reader.h"

#include "imagefile/internal/maker_note_trial.h"
#include "imagefile/internal/tiff_byte_order.h"
#include "imagefile/metadata/maker_notes.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file_source.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kTagExifIfd = 34665;
constexpr WORD kTagSubIfds = 330;
constexpr WORD kTagMakerNote = 37500;
constexpr WORD kTagPrintIm = 50341;

// A failed size query gives 0, which the bounds checks built on it treat as an empty file.
ULONGLONG SizeOf(HANDLE file)
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

// Puts the file pointer back when the scope ends. WalkIfd reads entries one after another straight
// from the file, so each detour to a value, sub-IFD or maker note has to return to the next entry.
class FilePositionKeeper {
public:
    explicit FilePositionKeeper(HANDLE file)
        : m_file(file)
    {
        LARGE_INTEGER zero {};
        SetFilePointerEx(file, zero, &m_at, FILE_CURRENT);
    }
    ~FilePositionKeeper() { SetFilePointerEx(m_file, m_at, nullptr, FILE_BEGIN); }

private:
    HANDLE m_file;
    LARGE_INTEGER m_at {};
};

// A HEIF or AVIF file keeps its EXIF block as an item of the container, wherever the writer
// put it: the kit finds it in the file's bytes. Files of other kinds are not read whole.
bool FindContainerExif(HANDLE file, DWORD* base, ULONGLONG* end)
{
    // 512 MB also fits a DWORD, so the cast of size in the single ReadFile call below loses
    // nothing.
    constexpr ULONGLONG kMostRead = ULONGLONG(512) << 20;
    const ULONGLONG size = SizeOf(file);
    if (size < 16 || size > kMostRead)
        return false;
    BYTE head[64] = {};
    LARGE_INTEGER start {};
    DWORD read = 0;
    const DWORD headSize = DWORD(std::min<ULONGLONG>(size, sizeof(head)));
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)
        || !ReadFile(file, head, headSize, &read, nullptr) || read != headSize)
        return false;
    const int format = KitSniffFormat(head, read);
    if (format != KIT_FMT_HEIF && format != KIT_FMT_AVIF)
        return false;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)
        || !ReadFile(file, bytes.data(), DWORD(size), &read, nullptr) || read != size)
        return false;
    size_t offset = 0, length = 0;
    if (KitFindContainerExif(bytes.data(), bytes.size(), &offset, &length) != KIT_SUCCESS
        || offset > 0xFFFFFFF0u)
        return false;
    *base = static_cast<DWORD>(offset);
    if (end)
        *end = offset + length;
    return true;
}

} // namespace

void NormalizeTiffUnits(BYTE* bytes, DWORD size, DWORD type, BOOL motorola)
{
    imagefile::TiffUnitsToHost(bytes, size, type, motorola != FALSE);
}

// The two signature bytes are read at the current position, while *base and the marker scan count
// from the file start, so the handle must stand at 0 on entry. The position is not restored; Walk
// seeks to the base itself. errorWord is written only on failure.
HRESULT FindTiffHeader(HANDLE file, DWORD* base, int* errorWord, ULONGLONG* end)
{
    auto fail = [&]() {
        if (errorWord)
            *errorWord = -2;
        return E_FAIL;
    };
    BYTE head[2];
    DWORD read = 0;
    if (!ReadFile(file, head, 2, &read, nullptr) || read != 2)
        return fail();
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) {
        *base = 0;
        if (end)
            *end = SizeOf(file);
        return S_OK;
    }
    if (head[0] != 0xFF || head[1] != 0xD8)
        return FindContainerExif(file, base, end) ? S_OK : fail();
    // Offset 2 skips the start marker. With a segment of length 16 there, the next marker is at 2
    // + 2 + 16 = 20. If that one is the EXIF segment, its identifier starts at 24 and the TIFF
    // header, which becomes *base, at 30.
    ULONGLONG offset = 2;
    for (;;) {
        BYTE marker[4];
        LARGE_INTEGER to {};
        to.QuadPart = static_cast<LONGLONG>(offset);
        // The upper limit keeps offset + 10 within a DWORD for *base.
        if (offset > 0xFFFFFFF0ull || !SetFilePointerEx(file, to, nullptr, FILE_BEGIN)
            || !ReadFile(file, marker, 4, &read, nullptr) || read != 4 || marker[0] != 0xFF)
            return fail();
        // Metadata segments come before the picture data: the scan ends there.
        if (marker[1] == 0xDA || marker[1] == 0xD9)
            return fail();
        DWORD length = (DWORD(marker[2]) << 8) | marker[3];
        // Other kinds of data share this marker, so the six identifier bytes decide. A segment
        // without them is passed over; the read does no harm because each pass seeks to its own
        // offset.
        if (marker[1] == 0xE1) {
            BYTE exif[6];
            if (!ReadFile(file, exif, 6, &read, nullptr) || read != 6)
                return fail();
            if (std::memcmp(exif, "Exif\0\0", 6) == 0) {
                LARGE_INTEGER back {};
                back.QuadPart = static_cast<LONGLONG>(offset + 4);
                SetFilePointerEx(file, back, nullptr, FILE_BEGIN);
                *base = static_cast<DWORD>(offset + 10);
                if (end)
                    *end = offset + 2 + length;
                return S_OK;
            }
        }
        // The length counts its own two bytes but not the marker's, hence + 2. Even a length of 0
        // moves the scan forward, so the loop must end.
        offset += length + 2;
    }
}

// An end of 0 means the whole file. Otherwise m_fileSize becomes the end of the EXIF block, and
// the reader's seeks and reads stop there instead of running into picture data. Both base and end
// count from the file start.
void ExifIfdReader::Attach(HANDLE file, DWORD base, CMetaTagList* list, ULONGLONG end)
{
    m_file = file;
    m_base = base;
    m_list = list;
    m_motorola = FALSE;
    m_fileSize = SizeOf(file);
    if (end != 0 && end < m_fileSize)
        m_fileSize = end;
    m_visited.clear();
}

bool ExifIfdReader::SeekTo(ULONGLONG offset)
{
    // An offset equal to the limit is accepted here; the read that follows it fails in ReadExact.
    if (offset > m_fileSize)
        return false;
    LARGE_INTEGER to {};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN);
}

ULONGLONG ExifIfdReader::Tell()
{
    LARGE_INTEGER zero {}, at {};
    SetFilePointerEx(m_file, zero, &at, FILE_CURRENT);
    return static_cast<ULONGLONG>(at.QuadPart);
}

bool ExifIfdReader::ReadExact(void* data, DWORD size)
{
    if (Tell() + size > m_fileSize)
        return false;
    DWORD read = 0;
    return ReadFile(m_file, data, size, &read, nullptr) && read == size;
}

WORD ExifIfdReader::To16(const BYTE* b) const
{
    return imagefile::TiffWord(b, m_motorola);
}

DWORD ExifIfdReader::To32(const BYTE* b) const
{
    return imagefile::TiffDword(b, m_motorola);
}

// A count that cannot be read and one above 32767 both come back as 0, which callers take as a
// directory with nothing to walk.
WORD ExifIfdReader::ReadEntryCount()
{
    BYTE b[2];
    if (!ReadExact(b, 2))
        return 0;
    WORD count = To16(b);
    return (count & 0x8000) ? 0 : count;
}

// Value offsets count from the TIFF header, not the file start: with base 30, an entry value of
// 200 is read at 230.
BOOL ExifIfdReader::ReadValueAt(const ExifIfdEntry& entry, BYTE* buffer, DWORD size)
{
    ULONGLONG at = ULONGLONG(m_base) + entry.value;
    if (size == 0 || at + size > m_fileSize)
        return FALSE;
    FilePositionKeeper keep(m_file);
    return SeekTo(at) && ReadExact(buffer, size);
}

bool ExifIfdReader::LoadValue(const ExifIfdEntry& e, std::vector<BYTE>& value, bool terminate)
{
    DWORD unit = TiffTypeUnitSize(e.type);
    // The product is made in 64 bits, since a damaged count near 0xFFFFFFFF would wrap in 32.
    ULONGLONG size = ULONGLONG(unit) * e.count;
    if (unit == 0 || size == 0)
        return false;
    // Values of up to four bytes stand in the entry itself: two SHORTs do, one RATIONAL of eight
    // bytes lies at the offset. The raw field is copied rather than e.value, which was already
    // swapped as one 32-bit number. A Motorola SHORT 6 is stored 00 06 00 00, so its own two bytes
    // must be swapped as one unit.
    if (size <= 4) {
        value.assign(e.field, e.field + size);
    } else {
        // Never more than the file holds after the offset: a count is outside data.
        if (ULONGLONG(m_base) + e.value + size > m_fileSize)
            return false;
        value.resize(static_cast<size_t>(size));
        if (!ReadValueAt(e, value.data(), static_cast<DWORD>(size)))
            return false;
    }
    // From here the units are in host order, which is why ProcessEntry passes FALSE for motorola
    // when it makes records.
    NormalizeTiffUnits(value.data(), static_cast<DWORD>(size), e.type, m_motorola);
    if (terminate)
        value.push_back(0);
    return true;
}

// Call Attach before each Walk: it alone empties m_visited, and sub-IFDs entered by an earlier
// walk would otherwise be skipped.
HRESULT ExifIfdReader::Walk(
    BOOL headerOnly, WORD* firstCount, WORD wantedTag, BYTE* buffer, DWORD bufferSize, int lastIfd)
{
    ULONGLONG start = Tell();
    auto restore = [&]() { SeekTo(start); };
    BYTE header[8];
    if (!SeekTo(m_base) || !ReadExact(header, 8)) {
        restore();
        return E_FAIL;
    }
    if (header[0] == 'M' && header[1] == 'M')
        m_motorola = TRUE;
    else if (header[0] == 'I' && header[1] == 'I')
        m_motorola = FALSE;
    else {
        restore();
        return E_FAIL;
    }
    if (To16(header + 2) != 42) {
        restore();
        return E_FAIL;
    }
    ULONGLONG ifd0 = ULONGLONG(m_base) + To32(header + 4);
    if (!SeekTo(ifd0)) {
        restore();
        return E_FAIL;
    }
    WORD count = ReadEntryCount();
    // This path leaves the file just past the entry count, at the first entry, instead of
    // restoring the position. A count of 0 still returns S_OK.
    if (headerOnly) {
        if (firstCount)
            *firstCount = count;
        return S_OK;
    }
    if (firstCount)
        *firstCount = count;
    // IFD0 is entered first, so a link or sub-IFD pointing back to it ends there instead of
    // looping.
    m_visited.insert(ifd0);
    int result = 0;
    if (count != 0)
        result = WalkIfd(count, wantedTag, buffer, bufferSize, FALSE, lastIfd, 0, 0);
    restore();
    // Both 1 (stopped at the wanted tag) and 0 (ran to the end) become S_OK, so the result does
    // not tell whether the tag was present.
    return result < 0 ? result : S_OK;
}

// The file must stand at the first of count entries. Returns a negative HRESULT for a cut-off
// entry, 1 to stop the whole walk and 0 when done. chainIndex is the place in the chain of linked
// IFDs; with lastIfd 0 only IFD0 and its sub-IFDs are read.
int ExifIfdReader::WalkIfd(WORD count, WORD wantedTag, BYTE* buffer, DWORD bufferSize, BOOL inSub,
    int lastIfd, int chainIndex, int depth)
{
    for (;;) {
        for (WORD i = 0; i < count; ++i) {
            BYTE raw[12];
            if (!ReadExact(raw, 12))
                return E_FAIL;
            ExifIfdEntry e;
            e.tag = To16(raw);
            e.type = To16(raw + 2);
            e.count = To32(raw + 4);
            e.value = To32(raw + 8);
            std::memcpy(e.field, raw + 8, 4);
            int r = 0;
            if (buffer) {
                if (e.tag == wantedTag) {
                    r = ProcessEntry(e, wantedTag, buffer, bufferSize, lastIfd, chainIndex, depth);
                    // The search stops only in the last IFD asked for. With lastIfd 1, a value
                    // found in IFD0 is copied and the walk goes on, so the same tag in IFD1
                    // overwrites it. Inside a sub-IFD the remaining entries are read too.
                    if (!inSub && chainIndex == lastIfd)
                        return 1;
                } else if (e.tag == kTagExifIfd || e.tag == kTagSubIfds) {
                    r = ProcessEntry(e, wantedTag, buffer, bufferSize, lastIfd, chainIndex, depth);
                }
            } else {
                r = ProcessEntry(e, wantedTag, buffer, bufferSize, lastIfd, chainIndex, depth);
            }
            if (r < 0)
                return r;
            if (r == 1)
                return 1;
        }
        BYTE next[4];
        // A missing link field is no error, since all entries of this IFD have been handled by
        // now.
        if (!ReadExact(next, 4))
            return 0;
        DWORD offset = To32(next);
        if (offset == 0 || chainIndex + 1 > lastIfd)
            return 0;
        ULONGLONG at = ULONGLONG(m_base) + offset;
        // Offsets are noted as absolute positions in one set shared by chain links and sub-IFDs.
        // An IFD is thus walked once, and the set's size caps the total number.
        if (!m_visited.insert(at).second || m_visited.size() > kMaxExifIfdCount || !SeekTo(at))
            return 0;
        count = ReadEntryCount();
        if (count == 0)
            return 0;
        ++chainIndex;
    }
}

// An entry that cannot be used gives 0, so the walk carries on with the next one. When wantedTag
// is itself a maker-note or sub-IFD tag, the special branches are passed by and the entry is
// treated as a plain value.
int ExifIfdReader::ProcessEntry(const ExifIfdEntry& e, WORD wantedTag, BYTE* buffer,
    DWORD bufferSize, int lastIfd, int chainIndex, int depth)
{
    if (e.tag == kTagMakerNote && e.tag != wantedTag) {
        if (!m_list || e.type != kTiffUndefined)
            return 0;
        std::vector<BYTE> note;
        if (!LoadValue(e, note, false))
            return 0;
        const ExifFieldRow* row = FindExifFieldByTag(kTagMakerNote);
        // The first maker note wins: once its record is in the list, a later one is neither
        // decoded nor added.
        if (!row || m_list->FindById(row->id))
            return 0;
        {
            // The decoders receive the open file and may move its pointer.
            FilePositionKeeper keep(m_file);
            DecodeMakerNoteFromFile(
                m_file, note.data(), static_cast<DWORD>(note.size()), m_motorola, m_list, m_base);
        }
        AddMetaFieldRecord(
            *m_list, *row, note.data(), static_cast<DWORD>(note.size()), TRUE, TRUE, FALSE, FALSE);
        return 0;
    }
    if ((e.tag == kTagExifIfd || e.tag == kTagSubIfds) && e.tag != wantedTag) {
        if (e.type != kTiffLong || depth + 1 > kMaxExifIfdDepth)
            return 0;
        ULONGLONG at = ULONGLONG(m_base) + e.value;
        if (!m_visited.insert(at).second || m_visited.size() > kMaxExifIfdCount)
            return 0;
        // Returns the file to the parent's next entry once the sub-IFD has been walked.
        FilePositionKeeper keep(m_file);
        if (!SeekTo(at))
            return 0;
        WORD count = ReadEntryCount();
        if (count == 0)
            return 0;
        int r = WalkIfd(count, wantedTag, buffer, bufferSize, TRUE, lastIfd, chainIndex, depth + 1);
        // A damaged sub-IFD ends only its own walk: what IFD0 holds after it is still read.
        return r < 0 ? 0 : r;
    }
    if (e.tag == kTagPrintIm)
        return 0;

    const ExifFieldRow* row = FindExifFieldByTag(e.tag);
    if (m_list) {
        if (!row || row->hidden || row->id == -1)
            return 0;
        // The first value with raw data is kept, so a tag repeated in a later IFD does not replace
        // it.
        const MetaFieldRecord* known = m_list->FindById(row->id);
        if (known && known->HasData())
            return 0;
    }
    std::vector<BYTE> value;
    if (!LoadValue(e, value, e.type == kTiffAscii))
        return 0;
    // The zero that LoadValue adds behind ASCII text is left out of size, so lastByteNotValue is
    // FALSE below.
    DWORD size = TiffTypeUnitSize(e.type) * e.count;
    if (buffer) {
        // A value too large for the buffer is not copied at all, rather than cut; a smaller one
        // fills only the first bytes.
        if (size <= bufferSize)
            std::memcpy(buffer, value.data(), size);
        return 0;
    }
    if (m_list)
        AddMetaFieldRecord(*m_list, *row, value.data(), size, TRUE, TRUE, FALSE, FALSE);
    return 0;
}

BOOL DecodeMakerNoteFromFile(
    HANDLE file, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base)
{
    return imagefile::DecodeWithEachMaker([&](IMakerNoteDecoder& decoder) {
        return decoder.DecodeFromFile(file, note, size, motorola, list, base);
    });
}

namespace {

DWORD To32Big(const BYTE* p)
{
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
}

bool ReadAt(HANDLE file, ULONGLONG at, void* out, DWORD count)
{
    LARGE_INTEGER to {};
    to.QuadPart = static_cast<LONGLONG>(at);
    DWORD read = 0;
    // The limit keeps the offset positive as a signed LONGLONG.
    return at < (1ull << 62) && SetFilePointerEx(file, to, nullptr, FILE_BEGIN)
        && ReadFile(file, out, count, &read, nullptr) && read == count;
}

// The TIFF block of a WebP file's EXIF chunk (some writers start it with "Exif\0\0").
//   "RIFF" size:4 LE "WEBP" | chunks {fourcc:4, size:4 LE, data, pad to even}
bool FindWebpExif(HANDLE file, ULONGLONG fileSize, DWORD* base, ULONGLONG* end)
{
    BYTE head[12];
    if (!ReadAt(file, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "WEBP", 4) != 0)
        return false;
    ULONGLONG at = 12;
    for (int chunks = 0; chunks < 4096 && at + 8 <= fileSize; ++chunks) {
        BYTE chunk[8];
        if (!ReadAt(file, at, chunk, 8))
            return false;
        const ULONGLONG size = DWORD(chunk[4]) | DWORD(chunk[5]) << 8 | DWORD(chunk[6]) << 16
            | DWORD(chunk[7]) << 24;
        if (std::memcmp(chunk, "EXIF", 4) == 0) {
            ULONGLONG start = at + 8;
            BYTE prefix[6];
            // For a chunk at 12 the data starts at 20; with the prefix the TIFF header, from which
            // all offsets count, is at 26.
            if (size >= 6 && ReadAt(file, start, prefix, 6)
                && std::memcmp(prefix, "Exif\0\0", 6) == 0)
                start += 6;
            if (start > 0xFFFFFFF0ull)
                return false;
            *base = static_cast<DWORD>(start);
            *end = std::min(at + 8 + size, fileSize);
            return true;
        }
        // Chunks are padded to even length: one of 7 bytes takes 8 + 7 + 1 = 16.
        at += 8 + size + (size & 1);
    }
    return false;
}

// The TIFF block of a JPEG XL container's "Exif" box, which starts with the block's offset.
//   00 00 00 0C "JXL " 0D 0A 87 0A | boxes {size:4 BE (1: size:8 BE follows; 0: to the end),
//   type:4, data}
bool FindJxlExif(HANDLE file, ULONGLONG fileSize, DWORD* base, ULONGLONG* end)
{
    static const BYTE kSignature[12]
        = { 0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A };
    BYTE head[12];
    if (!ReadAt(file, 0, head, 12) || std::memcmp(head, kSignature, 12) != 0)
        return false;
    ULONGLONG at = 12;
    for (int boxes = 0; boxes < 4096 && at + 8 <= fileSize; ++boxes) {
        BYTE box[16];
        if (!ReadAt(file, at, box, 8))
            return false;
        ULONGLONG size = To32Big(box);
        ULONGLONG header = 8;
        if (size == 1) {
            if (!ReadAt(file, at + 8, box + 8, 8))
                return false;
            size = ULONGLONG(To32Big(box + 8)) << 32 | To32Big(box + 12);
            header = 16;
        } else if (size == 0) {
            size = fileSize - at;
        }
        // A size of at least the header moves the loop forward, and comparing with the remainder
        // avoids overflow in at + size for a huge 64-bit size.
        if (size < header || size > fileSize - at)
            return false;
        if (std::memcmp(box + 4, "Exif", 4) == 0) {
            BYTE offset[4];
            if (size < header + 4 || !ReadAt(file, at + header, offset, 4))
                return false;
            // The stored offset counts from behind its own four bytes. For a box at 40 with an
            // 8-byte header, offset 0 gives 52 and offset 6 gives 58.
            const ULONGLONG start = at + header + 4 + To32Big(offset);
            if (start >= at + size || start > 0xFFFFFFF0ull)
                return false;
            *base = static_cast<DWORD>(start);
            *end = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

// Callers give either a list, to collect every known field, or a buffer, to fetch one tag; WalkIfd
// and ProcessEntry choose their mode by which is set.
HRESULT ReadWith(LPCSTR path, CMetaTagList* list, WORD tag, BYTE* buffer, DWORD bufferSize)
{
    if (!path || !*path)
        return E_FAIL;
    HANDLE file
        = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    DWORD base = 0;
    ULONGLONG end = 0;
    HRESULT hr = FindTiffHeader(file, &base, nullptr, &end);
    // WebP and JPEG XL keep the block in a chunk or box of their own. Only read here: the
    // writer edits JPEG segments and TIFF files in place and leaves these to a save.
    if (FAILED(hr)) {
        const ULONGLONG size = SizeOf(file);
        // Both finders read at absolute offsets, so it does not matter where FindTiffHeader left
        // the file.
        if (FindWebpExif(file, size, &base, &end) || FindJxlExif(file, size, &base, &end))
            hr = S_OK;
    }
    if (SUCCEEDED(hr)) {
        ExifIfdReader reader;
        reader.Attach(file, base, list, end);
        hr = reader.Walk(FALSE, nullptr, tag, buffer, bufferSize, 0);
    }
    CloseHandle(file);
    return hr;
}

} // namespace

HRESULT ReadExifMetadata(LPCSTR path, CMetaTagList& list)
{
    // Tag 0 matches none of the special tags, so ProcessEntry decodes maker notes and enters
    // sub-IFDs.
    return ReadWith(path, &list, 0, nullptr, 0);
}

HRESULT ReadExifTag(LPCSTR path, WORD tag, BYTE* buffer, DWORD bufferSize)
{
    if (!buffer)
        return E_INVALIDARG;
    return ReadWith(path, nullptr, tag, buffer, bufferSize);
}

// The value arrives in host order. *orientation stays untouched when the tag is absent or its
// value exceeds two bytes, even with S_OK, so set it to a known value before the call.
HRESULT ReadExifOrientation(LPCSTR path, WORD* orientation)
{
    return ReadExifTag(path, 274, reinterpret_cast<BYTE*>(orientation), sizeof(WORD));
}
