// imagefile/metadata/exif_writer.cpp
//
// The EXIF tag writer: a model of the TIFF structure, in-place patches and the rebuild.
//
// The model keeps every value in the file's byte order as stored, so untouched values are
// written back bit for bit. Layout of a rebuild, in TIFF offsets:
//
//   [header 8][fixed blocks at their old offsets, everything else first fit around them]
//
// IFDs go in order IFD0, its values, its sub-IFDs, its strips, its next IFD; the JPEG
// thumbnail (513/514) of any IFD goes last and its offset is patched. Offsets are even.
#include "imagefile/metadata/exif_writer.h"

#include "imagefile/internal/tiff_byte_order.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/exif_reader.h"
#include "platform/win32/kernel/kernel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

constexpr WORD kExifWriterTagExifIfd = 34665;
constexpr WORD kTagGpsIfd = 34853;
constexpr WORD kTagInteropIfd = 40965;
constexpr size_t kMaxSegmentBytes = 65535; // the whole APP1 segment, marker included
constexpr size_t kSegmentHead = 10; // marker, length, "Exif\0\0"
// IFD0 is parsed at depth 0, so a sub-IFD at depth 4 is still accepted and one at depth 5 ends the
// parse. The next-IFD chain does not add depth; kMaxIfds bounds it instead.
constexpr int kMaxDepth = 4;
constexpr int kMaxIfds = 64;

// Carries the failure code from any helper up to Guarded, which hands word to the caller's
// errorWord. Here -1 means a read-only file, -2 a structure or request that cannot be handled, -3
// a result that does not fit, -4 a removal on a file whose bytes were not loaded; positive values
// are system error codes.
class WriteError {
public:
    explicit WriteError(int word)
        : word(word)
    {
    }
    int word;
};

struct ModelIfd;

// One 12-byte directory entry plus what it points at. An empty data means the value sits in field;
// otherwise data holds the value and field is just an offset, which PlaceIfd rewrites. The
// unique_ptr makes entries move-only.
struct ModelEntry {
    WORD tag = 0;
    WORD type = 0;
    DWORD count = 0;
    BYTE field[4] = {}; // the value field as stored (inline values)
    std::vector<BYTE> data; // out-of-line value as stored
    std::unique_ptr<ModelIfd> sub; // 34665, 34853, 40965
    int kind = 0;
    // Set by the parser for out-of-line UNDEFINED values. Such blocks, maker notes above all, may
    // contain offsets counted from the TIFF header, which moving the block would invalidate.
    bool fixed = false; // keeps oldOffset
    DWORD oldOffset = 0;
    size_t position = 0; // where the 12 bytes stood (TIFF offset), for in-place writes
};

// A directory with the bytes it refers to. Strips and thumbnail are copied out of the file because
// a rebuild gives them new places; the entries that point at them stay in entries and get new
// offsets during layout.
struct ModelIfd {
    int kind = 0; // 0 IFD0, -4 Exif, -3 GPS, -2 interoperability, n the nth of the chain
    std::vector<ModelEntry> entries;
    std::unique_ptr<ModelIfd> next;
    WORD stripTag = 0, countTag = 0; // 273/279 or 324/325
    std::vector<std::vector<BYTE>> strips;
    std::vector<BYTE> thumbnail; // 513/514
};

// Reads and writes numbers in the file's own order; mm is true for Motorola (big-endian) files.
// For 0x0112, Put16 stores 01 12 when mm is set and 12 01 otherwise.
class ByteOrder {
public:
    bool mm = false;
    WORD U16(const BYTE* b) const { return imagefile::TiffWord(b, mm); }
    DWORD U32(const BYTE* b) const { return imagefile::TiffDword(b, mm); }
    void Put16(BYTE* b, WORD v) const
    {
        b[0] = BYTE(mm ? v >> 8 : v);
        b[1] = BYTE(mm ? v : v >> 8);
    }
    void Put32(BYTE* b, DWORD v) const
    {
        // The shifts run 24, 16, 8, 0 for Motorola order and 0, 8, 16, 24 for Intel order.
        for (int i = 0; i < 4; ++i)
            b[i] = BYTE(v >> (mm ? 24 - 8 * i : 8 * i));
    }
};

// --- Parsing ----------------------------------------------------------------------------------

class ModelParser {
public:
    ModelParser(const BYTE* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    // Checks the 8-byte header and parses from IFD0 down. The detected order is also returned
    // through order, since later writes must use it. Only the MM case assigns the flag, so the
    // caller has to pass a fresh ByteOrder.
    std::unique_ptr<ModelIfd> Parse(ByteOrder& order)
    {
        if (m_size < 8)
            throw WriteError(-2);
        if (m_data[0] == 'M' && m_data[1] == 'M')
            order.mm = true;
        else if (!(m_data[0] == 'I' && m_data[1] == 'I'))
            throw WriteError(-2);
        m_order = order;
        if (order.U16(m_data + 2) != 42)
            throw WriteError(-2);
        return ParseIfd(order.U32(m_data + 4), 0, 0);
    }

private:
    // The 64-bit parameters keep the sum of two 32-bit file values from wrapping: 0xFFFFFFF0 +
    // 0x20 stays above m_size instead of becoming 0x10.
    bool Inside(ULONGLONG offset, ULONGLONG size) const { return offset + size <= m_size; }

    // Builds one IFD and recurses into its sub-IFDs and its successor. Offsets count from the TIFF
    // header. Broken structure throws, while an ordinary value that lies outside the data just
    // drops its entry.
    std::unique_ptr<ModelIfd> ParseIfd(DWORD offset, int kind, int depth)
    {
        // The conditions run in order: the offset is known to lie inside the data before the count
        // is read from it. Inserting into m_visited rejects an offset met before, so an IFD chain
        // that points back to itself ends here.
        if (offset < 8 || !Inside(offset, 2) || depth > kMaxDepth || ++m_ifds > kMaxIfds
            || !m_visited.insert(offset).second)
            throw WriteError(-2);
        WORD count = m_order.U16(m_data + offset);
        // The whole table must be present: with 3 entries that is 2 + 36 + 4 = 42 bytes. The entry
        // loop and the read of the next offset rely on this and check nothing further.
        if (!Inside(offset, 2ull + 12ull * count + 4))
            throw WriteError(-2);
        auto ifd = std::make_unique<ModelIfd>();
        ifd->kind = kind;
        DWORD thumbOffset = 0, thumbLength = 0;
        const ModelEntry *stripOffsets = nullptr, *stripCounts = nullptr;
        for (WORD i = 0; i < count; ++i) {
            const BYTE* e = m_data + offset + 2 + 12 * i;
            ModelEntry entry;
            entry.tag = m_order.U16(e);
            entry.type = m_order.U16(e + 2);
            entry.count = m_order.U32(e + 4);
            std::memcpy(entry.field, e + 8, 4);
            entry.position = offset + 2 + 12 * i;
            // A value of up to 4 bytes is stored in the entry itself, a longer one elsewhere: two
            // SHORTs (4 bytes) are inline, three (6 bytes) are not. The product is 64-bit because
            // count comes straight from the file.
            ULONGLONG size = ULONGLONG(TiffTypeUnitSize(entry.type)) * entry.count;
            if (entry.tag == kExifWriterTagExifIfd || entry.tag == kTagGpsIfd
                || entry.tag == kTagInteropIfd) {
                entry.kind = entry.tag == kExifWriterTagExifIfd ? -4
                    : entry.tag == kTagGpsIfd                   ? -3
                                                                : -2;
                // The pointer's field is taken as an offset whatever type and count the entry
                // states. Passing depth + 1 is what bounds the nesting.
                entry.sub = ParseIfd(m_order.U32(e + 8), entry.kind, depth + 1);
            } else if (size > 4) {
                DWORD at = m_order.U32(e + 8);
                // A value outside the data was never readable: it is not carried over, unless
                // the picture's own structure depends on it.
                if (!Inside(at, size)) {
                    bool structural = entry.tag == 273 || entry.tag == 279 || entry.tag == 324
                        || entry.tag == 325 || entry.tag == 513 || entry.tag == 514;
                    if (structural)
                        throw WriteError(-2);
                    continue;
                }
                entry.data.assign(m_data + at, m_data + at + size);
                entry.oldOffset = at;
                entry.fixed = entry.type == kTiffUndefined;
            }
            if (entry.tag == 513)
                thumbOffset = m_order.U32(e + 8);
            if (entry.tag == 514)
                thumbLength = m_order.U32(e + 8);
            ifd->entries.push_back(std::move(entry));
        }
        // This runs after the entry loop because push_back can reallocate the vector, which would
        // leave pointers taken earlier dangling.
        for (const ModelEntry& e : ifd->entries) {
            if (e.tag == 273 || e.tag == 324)
                stripOffsets = &e;
            if (e.tag == 279 || e.tag == 325)
                stripCounts = &e;
            // Offsets we cannot follow would point into nothing after a rebuild.
            if (e.tag == 330 || e.tag == 288 || e.tag == 289)
                throw WriteError(-2);
        }
        if (thumbLength) {
            if (!Inside(thumbOffset, thumbLength))
                throw WriteError(-2);
            ifd->thumbnail.assign(m_data + thumbOffset, m_data + thumbOffset + thumbLength);
        }
        // Offsets and byte counts are useless without each other, so both must be present with
        // equal counts; strip i is then the pair of their i-th values.
        if (stripOffsets || stripCounts) {
            if (!stripOffsets || !stripCounts || stripOffsets->count != stripCounts->count)
                throw WriteError(-2);
            ifd->stripTag = stripOffsets->tag;
            ifd->countTag = stripCounts->tag;
            for (DWORD i = 0; i < stripOffsets->count; ++i) {
                ULONGLONG at = ValueAt(*stripOffsets, i), size = ValueAt(*stripCounts, i);
                if (!Inside(at, size))
                    throw WriteError(-2);
                ifd->strips.emplace_back(m_data + at, m_data + at + size);
            }
        }
        // The successor is followed just for IFD0 and its chain (kind 0 and up); a sub-IFD's next
        // offset is ignored and comes out as 0 after a rebuild. An offset outside the data ends
        // the chain without an error.
        DWORD next = m_order.U32(m_data + offset + 2 + 12 * count);
        if (next != 0 && kind >= 0 && Inside(next, 2))
            ifd->next = ParseIfd(next, kind + 1, depth);
        return ifd;
    }

    // Reads element i of a SHORT or LONG array from wherever the value lives, the field or data.
    // Other types, or an index past the stored bytes, throw -2, so a strip table cannot be read
    // beyond its end.
    DWORD ValueAt(const ModelEntry& e, DWORD i) const
    {
        const BYTE* b = e.data.empty() ? e.field : e.data.data();
        size_t size = e.data.empty() ? 4 : e.data.size();
        if (e.type == kTiffShort && 2 * i + 2 <= size)
            return m_order.U16(b + 2 * i);
        if (e.type == kTiffLong && 4 * i + 4 <= size)
            return m_order.U32(b + 4 * i);
        throw WriteError(-2);
    }

    const BYTE* m_data;
    size_t m_size;
    ByteOrder m_order;
    std::set<DWORD> m_visited;
    int m_ifds = 0;
};

// Depth first: an IFD, then its sub-IFDs, then the next one in the chain. The first match wins,
// and kind 0 gives the root itself.
ModelIfd* FindIfd(ModelIfd* ifd, int kind)
{
    for (ModelIfd* at = ifd; at; at = at->next.get()) {
        if (at->kind == kind)
            return at;
        for (ModelEntry& e : at->entries)
            if (e.sub)
                if (ModelIfd* found = FindIfd(e.sub.get(), kind))
                    return found;
    }
    return nullptr;
}

// Accepts a null IFD and then finds nothing, which lets NeedsRebuild pass on the result of FindIfd
// unchecked. With duplicate tags the first entry is returned.
ModelEntry* FindEntry(ModelIfd* ifd, WORD tag)
{
    if (!ifd)
        return nullptr;
    for (ModelEntry& e : ifd->entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// The IFD of the target kind; the Exif IFD is made (and pointed at from IFD0) when missing.
ModelIfd* TargetIfd(ModelIfd* root, int kind, bool create)
{
    if (ModelIfd* found = FindIfd(root, kind))
        return found;
    // No other IFD is ever made: when the kind is not the Exif IFD, or create is false as in
    // RemoveExifTags, a missing target gives null.
    if (kind != kExifTargetExifIfd || !create)
        return nullptr;
    ModelEntry pointer;
    pointer.tag = kExifWriterTagExifIfd;
    pointer.type = kTiffLong;
    pointer.count = 1;
    pointer.kind = -4;
    pointer.sub = std::make_unique<ModelIfd>();
    pointer.sub->kind = -4;
    // What readers expect of every Exif IFD; the colour space is not claimed.
    const struct {
        WORD tag, type;
        BYTE value[4];
    } required[] = { { 36864, kTiffUndefined, { '0', '2', '3', '0' } },
        { 40960, kTiffUndefined, { '0', '1', '0', '0' } },
        { 40961, kTiffShort, { 0xFF, 0xFF, 0, 0 } } };
    for (const auto& r : required) {
        ModelEntry e;
        e.tag = r.tag;
        e.type = r.type;
        e.count = r.type == kTiffShort ? 1 : 4;
        std::memcpy(e.field, r.value, 4);
        pointer.sub->entries.push_back(std::move(e));
    }
    // The pointer goes in front of the first higher tag, which keeps a sorted IFD0 sorted. The
    // returned IFD lives on the heap, so its address stays good when the entries vector moves its
    // elements.
    auto at = std::find_if(root->entries.begin(), root->entries.end(),
        [](const ModelEntry& e) { return e.tag > kExifWriterTagExifIfd; });
    return root->entries.insert(at, std::move(pointer))->sub.get();
}

// Gives the value's bytes in file order. A type other than SHORT or LONG is encoded as text with a
// terminating zero; ValidTags has limited that case to ASCII.
std::vector<BYTE> EncodeValue(const ExifTagValue& t, const ByteOrder& order)
{
    std::vector<BYTE> bytes;
    if (t.type == kTiffShort) {
        bytes.resize(2);
        order.Put16(bytes.data(), WORD(t.value));
    } else if (t.type == kTiffLong) {
        bytes.resize(4);
        order.Put32(bytes.data(), t.value);
    } else {
        bytes.assign(t.text.begin(), t.text.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Replaces the first entry with this tag or inserts a new one. The model alone changes; offsets
// are settled later by the layout. A replacement starts with fixed false, so an old block's
// reserved place is given up.
void ApplyTag(ModelIfd* ifd, const ExifTagValue& t, const ByteOrder& order)
{
    ModelEntry entry;
    entry.tag = t.tag;
    entry.type = t.type;
    std::vector<BYTE> bytes = EncodeValue(t, order);
    entry.count = t.type == kTiffAscii ? DWORD(t.text.size() + 1) : 1;
    // Short values are left-justified in the zeroed field. The text "abc" takes 4 bytes with its
    // terminator and stays inline; "abcd" takes 5 and goes to data.
    if (bytes.size() <= 4)
        std::memcpy(entry.field, bytes.data(), bytes.size());
    else
        entry.data = std::move(bytes);
    for (ModelEntry& e : ifd->entries) {
        if (e.tag == t.tag) {
            e = std::move(entry);
            return;
        }
    }
    auto at = std::find_if(ifd->entries.begin(), ifd->entries.end(),
        [&](const ModelEntry& e) { return e.tag > t.tag; });
    ifd->entries.insert(at, std::move(entry));
}

// Adds up tables, values, strips and thumbnails of the chain and its sub-IFDs, rounding blocks up
// to even lengths as Allocate does: a 5-byte value counts as 6. Gaps left around fixed blocks are
// not included.
size_t ModelSize(const ModelIfd* ifd)
{
    size_t size = 0;
    for (const ModelIfd* at = ifd; at; at = at->next.get()) {
        size += 2 + 12 * at->entries.size() + 4;
        for (const ModelEntry& e : at->entries) {
            size += (e.data.size() + 1) & ~size_t(1);
            if (e.sub)
                size += ModelSize(e.sub.get());
        }
        for (const auto& s : at->strips)
            size += (s.size() + 1) & ~size_t(1);
        size += (at->thumbnail.size() + 1) & ~size_t(1);
    }
    return size;
}

// --- Layout -----------------------------------------------------------------------------------

class Layout {
public:
    // The output starts with 8 zero bytes for the header, which Serialize fills in at the end;
    // allocation therefore begins at offset 8.
    Layout(size_t limit, const ByteOrder& order)
        : out(8, 0)
        , m_limit(limit)
        , m_order(order)
    {
    }

    // Must cover the whole tree before the first Allocate, or a movable block could land on bytes
    // that a fixed one needs.
    void ReserveFixed(ModelIfd* ifd)
    {
        for (ModelIfd* at = ifd; at; at = at->next.get()) {
            for (ModelEntry& e : at->entries) {
                if (e.fixed) {
                    size_t end = size_t(e.oldOffset) + e.data.size();
                    if (e.oldOffset < 8 || end > m_limit)
                        throw WriteError(-3);
                    // Ranges are half-open, so blocks may touch but not overlap: [100, 140) and
                    // [120, 160) are refused. Both cannot be written back independently at their
                    // old offsets.
                    for (const auto& r : m_reserved)
                        if (e.oldOffset < r.second && end > r.first)
                            throw WriteError(-2);
                    m_reserved.push_back({ e.oldOffset, end });
                }
                if (e.sub)
                    ReserveFixed(e.sub.get());
            }
        }
        std::sort(m_reserved.begin(), m_reserved.end());
    }

    // First fit from the last placement, then from the start; even offsets.
    size_t Allocate(size_t size)
    {
        // The second pass, from offset 8, can use gaps that were skipped earlier. After a move the
        // candidate is tested against the ranges again; it only ever grows, so the loop ends. With
        // [100, 151) taken, 20 bytes wanted at 90 move to 152.
        for (size_t from : { m_cursor, size_t(8) }) {
            size_t at = (from + 1) & ~size_t(1);
            bool moved = true;
            while (moved) {
                moved = false;
                for (const auto& r : m_reserved) {
                    if (at < r.second && at + size > r.first) {
                        at = (r.second + 1) & ~size_t(1);
                        moved = true;
                    }
                }
                for (const auto& r : m_used) {
                    if (at < r.second && at + size > r.first) {
                        at = (r.second + 1) & ~size_t(1);
                        moved = true;
                    }
                }
            }
            if (at + size <= m_limit) {
                m_used.push_back({ at, at + size });
                m_cursor = at + size;
                Grow(at + size);
                return at;
            }
        }
        throw WriteError(-3);
    }

    void Write(size_t at, const std::vector<BYTE>& bytes)
    {
        // Needed for fixed blocks, which are written without going through Allocate and may lie
        // past the current end of the output.
        Grow(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), out.begin() + at);
    }

    // Reserves room for the table first, then places what it refers to, and writes the table last,
    // when the offsets in its fields are known. Returns the table's offset for the parent or the
    // header to store. The fields of the model are overwritten on the way.
    size_t PlaceIfd(ModelIfd* ifd, std::vector<std::pair<ModelEntry*, ModelIfd*>>& thumbs)
    {
        const size_t n = ifd->entries.size();
        const size_t at = Allocate(2 + 12 * n + 4);
        std::vector<std::pair<size_t, size_t>> stripArrays; // (entry index, place of its data)
        for (size_t i = 0; i < n; ++i) {
            ModelEntry& e = ifd->entries[i];
            if (e.data.empty())
                continue;
            size_t place = e.fixed ? e.oldOffset : Allocate(e.data.size());
            Write(place, e.data);
            m_order.Put32(e.field, DWORD(place));
        }
        // The recursion returns where the sub-IFD landed, and that becomes this entry's pointer
        // value. The old offset read from the file is thereby replaced.
        for (ModelEntry& e : ifd->entries)
            if (e.sub)
                m_order.Put32(e.field, DWORD(PlaceIfd(e.sub.get(), thumbs)));
        if (!ifd->strips.empty())
            PlaceStrips(ifd);
        // The thumbnail's bytes go last (PlaceThumbnails).
        if (!ifd->thumbnail.empty())
            if (ModelEntry* e = FindEntry(ifd, 513))
                thumbs.push_back({ e, ifd });
        // Zero marks the end of the chain.
        DWORD next = ifd->next ? DWORD(PlaceIfd(ifd->next.get(), thumbs)) : 0;
        std::vector<BYTE> bytes(2 + 12 * n + 4);
        m_order.Put16(bytes.data(), WORD(n));
        for (size_t i = 0; i < n; ++i) {
            const ModelEntry& e = ifd->entries[i];
            BYTE* b = bytes.data() + 2 + 12 * i;
            m_order.Put16(b, e.tag);
            m_order.Put16(b + 2, e.type);
            m_order.Put32(b + 4, e.count);
            std::memcpy(b + 8, e.field, 4);
            // Remembers where the entry was written, so that PlaceThumbnails can patch it. The
            // entry's address serves as the key, so the entries vectors must not change during
            // layout.
            m_entryPlaces[&e] = at + 2 + 12 * i;
        }
        m_order.Put32(bytes.data() + 2 + 12 * n, next);
        Write(at, bytes);
        return at;
    }

    // Copies the strips to new places and then overwrites the offsets array. Strip lengths do not
    // change, so the byte counts entry remains valid as it is.
    void PlaceStrips(ModelIfd* ifd)
    {
        ModelEntry* offsets = FindEntry(ifd, ifd->stripTag);
        std::vector<DWORD> places;
        for (const auto& strip : ifd->strips) {
            size_t place = Allocate(std::max<size_t>(strip.size(), 1));
            Write(place, strip);
            places.push_back(DWORD(place));
        }
        // Taken after the last Allocate, since growing the output may move its buffer and leave an
        // earlier pointer dangling. For an out-of-line array, PlaceIfd has already put the new
        // offset in field; an inline one is changed in field before the table is written.
        BYTE* target
            = offsets->data.empty() ? offsets->field : out.data() + m_order.U32(offsets->field);
        for (size_t i = 0; i < places.size(); ++i) {
            if (offsets->type == kTiffShort) {
                // A SHORT array has 2 bytes per offset and is not widened, so a strip placed
                // beyond 65535 makes the rebuild fail.
                if (places[i] > 0xFFFF)
                    throw WriteError(-3);
                m_order.Put16(target + 2 * i, WORD(places[i]));
            } else {
                m_order.Put32(target + 4 * i, places[i]);
            }
        }
    }

    // The 513 fields are patched in the IFD bytes already written.
    void PlaceThumbnails(std::vector<std::pair<ModelEntry*, ModelIfd*>>& thumbs)
    {
        for (auto& t : thumbs) {
            ModelIfd* ifd = t.second;
            // Allocating before out.data() is taken matters here too, because the buffer may move.
            // The 8 added below skips tag, type and count to reach the value field.
            size_t place = Allocate(ifd->thumbnail.size());
            Write(place, ifd->thumbnail);
            m_order.Put32(out.data() + m_entryPlaces[t.first] + 8, DWORD(place));
        }
    }

    std::vector<BYTE> out;

private:
    void Grow(size_t size)
    {
        if (out.size() < size)
            out.resize(size, 0);
    }

    size_t m_limit;
    ByteOrder m_order;
    size_t m_cursor = 8;
    std::vector<std::pair<size_t, size_t>> m_reserved, m_used;
    std::map<const ModelEntry*, size_t> m_entryPlaces;
};

// Turns the model into a complete TIFF block: fixed ranges first, then the IFD tree, then
// thumbnails, and the header once IFD0's offset is known. Throws -3 when the result would pass
// limit.
std::vector<BYTE> Serialize(ModelIfd* root, const ByteOrder& order, size_t limit)
{
    Layout layout(limit, order);
    layout.ReserveFixed(root);
    std::vector<std::pair<ModelEntry*, ModelIfd*>> thumbs;
    size_t ifd0 = layout.PlaceIfd(root, thumbs);
    layout.PlaceThumbnails(thumbs);
    layout.out[0] = order.mm ? 'M' : 'I';
    layout.out[1] = order.mm ? 'M' : 'I';
    order.Put16(layout.out.data() + 2, 42);
    order.Put32(layout.out.data() + 4, DWORD(ifd0));
    return std::move(layout.out);
}

// --- Files ------------------------------------------------------------------------------------

struct LoadedFile {
    // The entire file, not just the metadata, since Store writes out a full replacement. The
    // segment fields and base are file offsets, whereas offsets in the model count from base.
    std::vector<BYTE> bytes;
    bool jpeg = false;
    size_t segmentStart = 0; // JPEG: the APP1 marker
    size_t segmentEnd = 0;
    size_t base = 0; // the TIFF header
    mode_t mode = 0644;
};

// Reads the whole file and locates its TIFF structure. The handle is closed before returning, so
// that nothing holds the file when Store replaces it.
LoadedFile Load(LPCSTR path, bool removal)
{
    if (!path || !*path)
        throw WriteError(ERROR_INVALID_PARAMETER);
    DWORD attributes = GetFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw WriteError(-1);
    // Write access is requested although the handle is just read from, so a file that cannot be
    // opened for writing fails here with the system's error, before any work is done.
    HANDLE file
        = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw WriteError(static_cast<int>(GetLastError()));
    LoadedFile f;
    DWORD base = 0;
    ULONGLONG end = 0;
    int word = 0;
    HRESULT hr = FindTiffHeader(file, &base, &word, &end);
    LARGE_INTEGER size {};
    bool sized = GetFileSizeEx(file, &size);
    if (SUCCEEDED(hr) && sized) {
        f.bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        LARGE_INTEGER zero {};
        // FindTiffHeader leaves the position inside the file, hence the return to the start. A
        // length above 32 bits fails the comparison with read, because the requested size is
        // truncated.
        if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)
            || !ReadFile(file, f.bytes.data(), DWORD(f.bytes.size()), &read, nullptr)
            || read != f.bytes.size())
            hr = E_FAIL;
    }
    CloseHandle(file);
    // For a removal, -4 reports that no bytes were loaded, as when the file has no EXIF structure;
    // a read that failed midway still gives -2.
    if (FAILED(hr) || !sized)
        throw WriteError(removal && f.bytes.empty() ? -4 : -2);
    f.base = base;
    // A TIFF file has its header at offset 0, while in a JPEG it follows the segment head. With
    // the segment right after the 2-byte start marker, base is 12 and segmentStart 2.
    f.jpeg = base != 0;
    if (f.jpeg) {
        f.segmentStart = base - kSegmentHead;
        f.segmentEnd = static_cast<size_t>(end);
    }
    struct stat st { };
    // Keeps the permission bits for the replacement file and masks off the file type; 0644 stands
    // in when Stat fails.
    if (glimmora::os::Stat(path, &st) == 0)
        f.mode = st.st_mode & 07777;
    return f;
}

// Hands the finished bytes to ReplaceFile with the old mode. A short write makes the callback
// return false, which ends in an error carrying errno, or -2 when errno is 0.
void Store(LPCSTR path, const LoadedFile& f, const std::vector<BYTE>& bytes)
{
    bool ok = glimmora::os::ReplaceFile(path, f.mode, [&](int fd) {
        return glimmora::os::WriteAll(fd, bytes.data(), bytes.size())
            == static_cast<ssize_t>(bytes.size());
    });
    if (!ok)
        throw WriteError(errno ? errno : -2);
}

std::unique_ptr<ModelIfd> ParseModel(const LoadedFile& f, ByteOrder& order)
{
    size_t end = f.jpeg ? f.segmentEnd : f.bytes.size();
    // Guards the subtraction below from wrapping. For a JPEG the parser sees just the segment, so
    // an offset leading into the picture data counts as outside.
    if (end > f.bytes.size() || f.base > end)
        throw WriteError(-2);
    return ModelParser(f.bytes.data() + f.base, end - f.base).Parse(order);
}

// Produces the new file's bytes. In a JPEG the segment alone is replaced and what stands before
// and after it is copied; a TIFF is the structure itself, so the output is just what the model
// holds.
std::vector<BYTE> Rebuilt(const LoadedFile& f, ModelIfd* root, const ByteOrder& order)
{
    if (f.jpeg) {
        // An early test on the sum of the parts. Gaps around fixed blocks can still push the
        // layout past the limit, in which case Allocate throws the same -3.
        if (ModelSize(root) + 8 + kSegmentHead > kMaxSegmentBytes)
            throw WriteError(-3);
        std::vector<BYTE> tiff = Serialize(root, order, kMaxSegmentBytes - kSegmentHead);
        std::vector<BYTE> out(f.bytes.begin(), f.bytes.begin() + f.segmentStart);
        // The JPEG length field counts itself but not the marker: a 1000-byte TIFF block gives
        // 1008, stored as 03 F0. The limit passed to Serialize keeps this within 65533.
        size_t length = tiff.size() + kSegmentHead - 2;
        const BYTE head[]
            = { 0xFF, 0xE1, BYTE(length >> 8), BYTE(length), 'E', 'x', 'i', 'f', 0, 0 };
        out.insert(out.end(), head, head + kSegmentHead);
        out.insert(out.end(), tiff.begin(), tiff.end());
        out.insert(out.end(), f.bytes.begin() + f.segmentEnd, f.bytes.end());
        return out;
    }
    // Gives a TIFF room to grow while still bounding the output: a 100,000-byte file may reach
    // 300,000 bytes, a tiny one 65,536.
    size_t limit = std::max<size_t>(3 * f.bytes.size(), 65536);
    return Serialize(root, order, limit);
}

// True when at least one tag is missing, has another type or has too little room. A missing IFD
// counts as missing tags, as FindEntry returns null for it.
bool NeedsRebuild(ModelIfd* root, const ExifTagList& tags, int kind)
{
    ModelIfd* ifd = FindIfd(root, kind);
    for (const ExifTagValue& t : tags) {
        ModelEntry* e = FindEntry(ifd, t.tag);
        // A text's count leaves out its terminator; the old space must hold that too.
        const DWORD needed = t.type == kTiffAscii ? t.count + 1 : t.count;
        if (!e || e->type != t.type || e->count < needed)
            return true;
    }
    return false;
}

// Where the entry of tag stands for an in-place write: IFD0, or the IFDs reached through
// 34665 and 330 from IFD0 and the chain.
ModelEntry* FindInPlace(ModelIfd* root, WORD tag, int kind)
{
    if (kind == kExifTargetIfd0)
        return FindEntry(root, tag);
    for (ModelIfd* at = root; at; at = at->next.get())
        for (ModelEntry& e : at->entries)
            if (e.sub && e.tag == kExifWriterTagExifIfd)
                if (ModelEntry* found = FindEntry(e.sub.get(), tag))
                    return found;
    return nullptr;
}

// True when [start, end) touches the TIFF header or an IFD's table (its count, entries and
// next-IFD offset). A damaged file can point a value there; writing the value in place would
// break the structure every reader walks.
bool OverlapsStructure(const ModelIfd* ifd, size_t start, size_t end)
{
    if (start < 8)
        return true;
    for (; ifd; ifd = ifd->next.get()) {
        if (ifd->entries.empty())
            continue;
        // The table's extent comes from its entries' positions. With entries at 10, 22 and 34, it
        // runs from 8, where the count stands, to 34 + 12 + 4 = 50, past the next-IFD offset.
        size_t first = SIZE_MAX;
        size_t last = 0;
        for (const ModelEntry& e : ifd->entries) {
            first = std::min(first, e.position);
            last = std::max(last, e.position);
            if (e.sub && OverlapsStructure(e.sub.get(), start, end))
                return true;
        }
        const size_t tableStart = first >= 2 ? first - 2 : 0;
        const size_t tableEnd = last + 12 + 4;
        if (start < tableEnd && tableStart < end)
            return true;
    }
    return false;
}

// Changes the loaded bytes, not the file and not the model. A tag that is absent or does not fit
// throws, and since Store runs after the last tag, the file then stays as it was.
void WriteInPlace(
    LoadedFile& f, ModelIfd* root, const ExifTagValue& t, int kind, const ByteOrder& order)
{
    ModelEntry* e = FindInPlace(root, t.tag, kind);
    if (!e)
        throw WriteError(-2);
    // Model positions count from the TIFF header: with base 12, the entry at position 22 is at
    // file offset 34.
    BYTE* entry = f.bytes.data() + f.base + e->position;
    if (t.type == kTiffShort || t.type == kTiffLong) {
        order.Put16(entry, t.tag);
        order.Put16(entry + 2, t.type);
        order.Put32(entry + 4, 1);
        // A SHORT fills just the first 2 bytes of the field, so the rest is cleared of the old
        // value. An earlier out-of-line value stays in the file with nothing pointing at it from
        // this entry.
        std::memset(entry + 8, 0, 4);
        if (t.type == kTiffShort)
            order.Put16(entry + 8, WORD(t.value));
        else
            order.Put32(entry + 8, t.value);
        return;
    }
    // The old count includes the terminator: a text as long as that would lose it.
    if (t.type != kTiffAscii || e->type != kTiffAscii || t.text.size() >= e->count)
        throw WriteError(-2);
    if (!e->data.empty()
        && OverlapsStructure(root, e->oldOffset, size_t(e->oldOffset) + e->data.size()))
        throw WriteError(-2);
    // The count stays: the old space, zero-filled, now holds the shorter text.
    BYTE* value = e->data.empty() ? entry + 8 : f.bytes.data() + f.base + e->oldOffset;
    // Clearing first supplies the terminator and removes the tail of the old text: 12 characters
    // written to a count of 20 are followed by 8 zeros.
    std::memset(value, 0, e->data.empty() ? 4 : e->data.size());
    std::memcpy(value, t.text.data(), t.text.size());
}

// The boundary where exceptions become an HRESULT. errorWord may be null and is left untouched on
// success.
template <class Body> HRESULT Guarded(int* errorWord, Body body)
{
    try {
        body();
        return S_OK;
    } catch (const WriteError& e) {
        if (errorWord)
            *errorWord = e.word;
    } catch (const std::bad_alloc&) {
        if (errorWord)
            *errorWord = ERROR_NOT_ENOUGH_MEMORY;
    }
    return E_FAIL;
}

// Limits requests to the three types EncodeValue and WriteInPlace can write.
bool ValidTags(const ExifTagList& tags)
{
    for (const ExifTagValue& t : tags)
        if (t.type != kTiffShort && t.type != kTiffLong && t.type != kTiffAscii)
            return false;
    return true;
}

} // namespace

ExifTagValue SetShortTagValue(WORD tag, WORD value)
{
    ExifTagValue t;
    t.tag = tag;
    t.type = kTiffShort;
    t.count = 1;
    t.value = value;
    return t;
}

ExifTagValue SetLongTagValue(WORD tag, DWORD value)
{
    ExifTagValue t = SetShortTagValue(tag, 0);
    t.type = kTiffLong;
    t.value = value;
    return t;
}

// A null text is treated as empty. count leaves out the terminator, unlike the count stored in the
// file: "abc" has 3 here and is written with 4 by ApplyTag.
ExifTagValue SetAsciiTagValue(WORD tag, const char* text)
{
    ExifTagValue t;
    t.tag = tag;
    t.type = kTiffAscii;
    t.text = text ? text : "";
    t.count = DWORD(t.text.size());
    return t;
}

// Writes the tags as a group: in place when the existing entries have room, otherwise by
// rebuilding. Arguments are checked before the file is opened.
HRESULT WriteExifTags(
    LPCSTR path, const ExifTagList& tags, int ifdKind, BOOL rebuildAllowed, int* errorWord)
{
    if (tags.empty() || !ValidTags(tags)
        || (ifdKind != kExifTargetIfd0 && ifdKind != kExifTargetExifIfd)) {
        if (errorWord)
            *errorWord = ERROR_INVALID_PARAMETER;
        return E_FAIL;
    }
    return Guarded(errorWord, [&]() {
        LoadedFile f = Load(path, false);
        ByteOrder order;
        std::unique_ptr<ModelIfd> root = ParseModel(f, order);
        // With rebuilding disallowed, the in-place path is tried even when NeedsRebuild is true. A
        // SHORT or LONG can then still replace an entry of another type, while a missing tag or a
        // longer text fails with -2.
        if (!NeedsRebuild(root.get(), tags, ifdKind) || !rebuildAllowed) {
            for (const ExifTagValue& t : tags)
                WriteInPlace(f, root.get(), t, ifdKind, order);
            Store(path, f, f.bytes);
            return;
        }
        // Creating the Exif IFD can insert into IFD0, so the target is fetched before tags are
        // applied and its pointer is used for the whole list.
        ModelIfd* target = TargetIfd(root.get(), ifdKind, true);
        for (const ExifTagValue& t : tags)
            ApplyTag(target, t, order);
        Store(path, f, Rebuilt(f, root.get(), order));
    });
}

// Drops tags from the model and rebuilds. Tags that are absent are skipped, and the file is
// rewritten even when nothing was removed.
HRESULT RemoveExifTags(LPCSTR path, const std::vector<WORD>& tags, int ifdKind, int* errorWord)
{
    return Guarded(errorWord, [&]() {
        LoadedFile f = Load(path, true);
        ByteOrder order;
        std::unique_ptr<ModelIfd> root = ParseModel(f, order);
        if (ModelIfd* target = TargetIfd(root.get(), ifdKind, false)) {
            for (WORD tag : tags) {
                auto it = std::find_if(target->entries.begin(), target->entries.end(),
                    [&](const ModelEntry& e) { return e.tag == tag; });
                // Erasing an entry also destroys the sub-IFD it owns, so removing 34665 from IFD0
                // drops the Exif IFD with its values. Of duplicate tags, the first goes for each
                // mention in the list.
                if (it != target->entries.end())
                    target->entries.erase(it);
            }
        }
        Store(path, f, Rebuilt(f, root.get(), order));
    });
}

HRESULT WriteExifShortTag(
    LPCSTR path, WORD tag, WORD value, int ifdKind, BOOL rebuildAllowed, int* errorWord)
{
    return WriteExifTags(
        path, { SetShortTagValue(tag, value) }, ifdKind, rebuildAllowed, errorWord);
}
