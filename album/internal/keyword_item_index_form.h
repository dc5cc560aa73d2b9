// album/internal/keyword_item_index_form.h
//
// The stream form of the keyword-to-items index that its writing (keyword_item_index.cpp)
// and its reading (keyword_item_index_reading.cpp) share: the form's constants, its numbers
// and hashes, the checked reader of its bytes, and what an opened index keeps of a stream.
#pragma once

#include "album/keyword_item_index.h"
#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace keyword_items_form {

// The first place in the sorted v[0, size) whose element is not before a value (before(x): x
// comes before it), found by looking on from place from: no search when the values asked for
// rise by less than a step, a gallop when they jump ahead, a search of what lies behind when
// they fall back.
template <class T, class Before>
inline size_t SeekFrom(const T* v, size_t size, size_t from, Before before)
{
    from = std::min(from, size);
    if (from > 0 && !before(v[from - 1]))
        return static_cast<size_t>(std::partition_point(v, v + from - 1, before) - v);
    // Everything before from comes before the value.
    if (from == size || !before(v[from]))
        return from;
    size_t low = from + 1, step = 1;
    while (step <= size - low && before(v[low + step - 1])) {
        low += step;
        step *= 2;
    }
    return static_cast<size_t>(
        std::partition_point(v + low, v + std::min(size, low + step), before) - v);
}

constexpr BYTE kKeywordItemsMagic[4] = { 'K', 'W', 'I', 'X' };
constexpr DWORD kKeywordItemsVersion1 = 1;
constexpr size_t kKeywordItemsHeader1 = 4 + 4 + 8 + 4 + 8;
constexpr DWORD kKeywordItemsVersion = 2;
constexpr DWORD kKeywordItemsVersionNotes = 3;
constexpr BYTE kKeywordItemsNotesMagic[4] = { 'K', 'W', 'N', 'T' };
constexpr size_t kKeywordItemsTrailer = 4 + 4 + 8;
// Magic, version, stamp, four section sizes, three section hashes, the header's own hash.
constexpr size_t kKeywordItemsHeaderHashed = 4 + 4 + 8 + 4 * 4 + 8 * 3;
constexpr size_t kKeywordItemsHeader = kKeywordItemsHeaderHashed + 8;

// The values that occur more than once, each once, in rising order: the path hashes that two
// records share, found by sorting the few hundred kilobytes of an album's hashes rather than
// counting them in a hash map (a node for each of 100,000 records, every time).
inline std::vector<DWORD> RepeatedValues(std::vector<DWORD> values)
{
    std::sort(values.begin(), values.end());
    std::vector<DWORD> repeated;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] == values[i - 1] && (repeated.empty() || repeated.back() != values[i]))
            repeated.push_back(values[i]);
    return repeated;
}

inline BOOL IsKeywordSeparator(char c)
{
    return c != '\0' && std::strchr(kKeywordWordSeparators, c) != nullptr;
}

inline char KeywordAsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::uint64_t KeywordItemsHash(const BYTE* data, size_t size)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ULL;
    }
    return h;
}

inline DWORD KeywordItemsHash32(const BYTE* data, size_t size)
{
    const std::uint64_t h = KeywordItemsHash(data, size);
    return static_cast<DWORD>(h ^ (h >> 32));
}

inline void PutVarint(std::vector<BYTE>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<BYTE>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<BYTE>(v));
}

// A little-endian number of 4 or 8 bytes.
inline void PutFixed(std::vector<BYTE>& out, std::uint64_t v, int bytes)
{
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(bytes));
    if (bytes == 4)
        byte_order::StoreLE32(out.data() + at, static_cast<std::uint32_t>(v));
    else
        byte_order::StoreLE64(out.data() + at, v);
}

// Reads the stream form; every read checks what is left, and any fault ends the reading.
class KeywordItemsReader {
public:
    KeywordItemsReader(const BYTE* data, size_t size)
        : m_p(data)
        , m_end(data + size)
    {
    }
    bool Varint(std::uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end)
                return false;
            const BYTE b = *m_p++;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Fixed(std::uint64_t& v, int bytes)
    {
        if (Left() < static_cast<size_t>(bytes))
            return false;
        v = bytes == 4 ? byte_order::LoadLE32(m_p) : byte_order::LoadLE64(m_p);
        m_p += bytes;
        return true;
    }
    bool Bytes(std::string& out, size_t n)
    {
        if (Left() < n)
            return false;
        out.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        return true;
    }
    size_t Left() const { return static_cast<size_t>(m_end - m_p); }

private:
    const BYTE* m_p;
    const BYTE* m_end;
};

// A word as the index keeps it: not empty, no separator, no lower-case ASCII letter.
inline bool IsKeptWord(const std::string& word)
{
    if (word.empty())
        return false;
    for (char c : word)
        if (IsKeywordSeparator(c) || KeywordAsciiUpper(c) != c)
            return false;
    return true;
}

} // namespace keyword_items_form

// An opened version 2 index: what the header, the words and the tail said. Every list here
// was checked as it was read; the posting lists and the paths are read when asked for.
struct CKeywordItemIndex::Stored {
    KeywordItemsSource source;
    size_t postingsAt = 0; // offsets in the stream
    size_t postingsSize = 0;
    size_t pathsAt = 0;
    size_t pathsSize = 0;
    std::uint64_t pathsHash = 0;
    std::vector<std::string> words; // rising byte order
    std::vector<size_t> listAt; // word -> offset of its list in the postings; one more at the end
    std::vector<DWORD> listHash;
    std::vector<std::pair<DWORD, DWORD>> runs; // known ids, first and last, rising
    std::vector<DWORD> absent; // known ids without a record, rising
    std::vector<std::pair<DWORD, DWORD>> shared; // id and path hash, rising id
    size_t present = 0; // known ids with a record
    // Version 3: the notes, which replace what the base says of their ids; and what a query
    // walks by, the known ids and the records of shared paths as base and notes together have
    // them (without notes, the base's own).
    struct Note {
        DWORD id;
        DWORD kind; // kNoteNoRecord, kNoteUnknown or kNoteRecord
        DWORD pathHash;
        std::vector<std::string> words;
    };
    static constexpr DWORD kNoteNoRecord = 0, kNoteUnknown = 1, kNoteRecord = 2;
    std::vector<Note> notes; // rising id
    std::vector<std::pair<DWORD, DWORD>> queryRuns;
    std::vector<std::pair<DWORD, DWORD>> queryShared;

    const Note* NoteOf(DWORD id) const
    {
        const auto at = std::lower_bound(notes.begin(), notes.end(), id,
            [](const Note& n, DWORD value) { return n.id < value; });
        return at != notes.end() && at->id == id ? &*at : nullptr;
    }
    // As base and notes together have it.
    bool PresentNow(DWORD id) const
    {
        const Note* note = NoteOf(id);
        return note ? note->kind == kNoteRecord : Present(id);
    }
    // Reads the notes section; false unless it holds together (with the base).
    bool ReadNotes(const BYTE* data, size_t size)
    {
        keyword_items_form::KeywordItemsReader in(data, size);
        std::uint64_t count = 0;
        if (!in.Varint(count) || count > in.Left() / 2)
            return false;
        notes.reserve(count);
        std::uint64_t id = 0;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t step = 0, kind = 0;
            if (!in.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id || !in.Varint(kind))
                return false;
            id += step;
            Note note { static_cast<DWORD>(id),
                static_cast<DWORD>(std::min<std::uint64_t>(kind, kNoteRecord)), 0, {} };
            if (kind >= kNoteRecord) {
                const std::uint64_t words = kind - kNoteRecord;
                std::uint64_t hash = 0;
                if (words > in.Left() / 2 || !in.Fixed(hash, 4))
                    return false;
                note.pathHash = static_cast<DWORD>(hash);
                for (std::uint64_t w = 0; w < words; ++w) {
                    std::uint64_t length = 0;
                    std::string word;
                    if (!in.Varint(length) || length > in.Left() || !in.Bytes(word, length)
                        || !keyword_items_form::IsKeptWord(word))
                        return false;
                    note.words.push_back(std::move(word));
                }
            }
            notes.push_back(std::move(note));
        }
        if (!in.Varint(count) || count > in.Left() / 5)
            return false;
        queryShared.reserve(count);
        id = 0;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t step = 0, hash = 0;
            if (!in.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id || !in.Fixed(hash, 4)
                || !PresentNow(static_cast<DWORD>(id + step)))
                return false;
            id += step;
            queryShared.emplace_back(static_cast<DWORD>(id), static_cast<DWORD>(hash));
        }
        if (in.Left() != 0)
            return false;
        // The known ids: the base's runs with the noted ids put in or taken out.
        auto add = [&](DWORD first, DWORD last) {
            if (!queryRuns.empty() && queryRuns.back().second + 1 == first)
                queryRuns.back().second = last;
            else
                queryRuns.emplace_back(first, last);
        };
        size_t n = 0;
        auto known = [](const Note& note) { return note.kind != kNoteUnknown; };
        for (const auto& [first, last] : runs) {
            std::uint64_t from = first;
            for (; n < notes.size() && notes[n].id <= last; ++n) {
                const Note& note = notes[n];
                if (note.id > from)
                    add(static_cast<DWORD>(from), note.id - 1);
                if (known(note) && (queryRuns.empty() || queryRuns.back().second < note.id))
                    add(note.id, note.id);
                from = std::max<std::uint64_t>(from, std::uint64_t { note.id } + 1);
            }
            if (from <= last)
                add(static_cast<DWORD>(from), last);
        }
        for (; n < notes.size(); ++n)
            if (known(notes[n]))
                add(notes[n].id, notes[n].id);
        return true;
    }

    bool Known(DWORD id) const
    {
        const auto at = std::lower_bound(runs.begin(), runs.end(), id,
            [](const std::pair<DWORD, DWORD>& run, DWORD value) { return run.second < value; });
        return at != runs.end() && at->first <= id;
    }
    bool Present(DWORD id) const
    {
        return Known(id) && !std::binary_search(absent.begin(), absent.end(), id);
    }
    bool Read(size_t offset, size_t size, std::vector<BYTE>& out) const
    {
        out.resize(size);
        return size == 0 || source(offset, size, out.data());
    }
    // Word w's posting list, checked: rising ids, each a known id with a record.
    bool ReadList(size_t w, std::vector<DWORD>& ids, size_t& bytesRead) const
    {
        ids.clear();
        std::vector<BYTE> bytes;
        const size_t size = listAt[w + 1] - listAt[w];
        if (!Read(postingsAt + listAt[w], size, bytes))
            return false;
        bytesRead += size;
        return ParseList(bytes.data(), size, listHash[w], ids);
    }
    bool ParseList(const BYTE* data, size_t size, DWORD hash, std::vector<DWORD>& ids) const
    {
        ids.clear();
        if (keyword_items_form::KeywordItemsHash32(data, size) != hash)
            return false;
        keyword_items_form::KeywordItemsReader in(data, size);
        std::uint64_t count = 0;
        if (!in.Varint(count) || count > in.Left())
            return false;
        ids.reserve(count);
        std::uint64_t id = 0;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t step = 0;
            if (!in.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id)
                return false;
            id += step;
            if (!Present(static_cast<DWORD>(id)))
                return false;
            ids.push_back(static_cast<DWORD>(id));
        }
        return in.Left() == 0;
    }
};
