// album/keyword_item_index.cpp
//
// The keyword-to-items index: notes of records kept as a log over a sorted base, the
// answer to a keyword query over an item list, and the stream form with its checks: a stored
// index opened for a query and read only as far as the query needs, or read whole before it
// takes a note. Whether a stored index describes the album's records is CAlbumStorage's
// question (the stamp).
#include "album/keyword_item_index.h"

#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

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
std::vector<DWORD> RepeatedValues(std::vector<DWORD> values)
{
    std::sort(values.begin(), values.end());
    std::vector<DWORD> repeated;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] == values[i - 1] && (repeated.empty() || repeated.back() != values[i]))
            repeated.push_back(values[i]);
    return repeated;
}

BOOL IsKeywordSeparator(char c)
{
    return c != '\0' && std::strchr(kKeywordWordSeparators, c) != nullptr;
}

char KeywordAsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::uint64_t KeywordItemsHash(const BYTE* data, size_t size)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ULL;
    }
    return h;
}

DWORD KeywordItemsHash32(const BYTE* data, size_t size)
{
    const std::uint64_t h = KeywordItemsHash(data, size);
    return static_cast<DWORD>(h ^ (h >> 32));
}

void PutVarint(std::vector<BYTE>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<BYTE>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<BYTE>(v));
}

// A little-endian number of 4 or 8 bytes.
void PutFixed(std::vector<BYTE>& out, std::uint64_t v, int bytes)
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
bool IsKeptWord(const std::string& word)
{
    if (word.empty())
        return false;
    for (char c : word)
        if (IsKeywordSeparator(c) || KeywordAsciiUpper(c) != c)
            return false;
    return true;
}

} // namespace

void CKeywordItemIndex::SplitWords(const CString& text, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    const int n = text.GetLength();
    const char* t = text.GetString();
    for (int i = 0; i <= n; ++i) {
        if (i == n || IsKeywordSeparator(t[i])) {
            if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(word);
            word.clear();
        } else {
            word += KeywordAsciiUpper(t[i]);
        }
    }
}

DWORD CKeywordItemIndex::HashPath(const CString& path)
{
    const std::uint64_t h = KeywordItemsHash(
        reinterpret_cast<const BYTE*>(path.GetString()), static_cast<size_t>(path.GetLength()));
    return static_cast<DWORD>(h ^ (h >> 32));
}

DWORD CKeywordItemIndex::WordId(const std::string& word)
{
    const auto found = m_wordIds.find(word);
    if (found != m_wordIds.end())
        return found->second;
    const DWORD id = static_cast<DWORD>(m_words.size());
    m_words.push_back(word);
    m_wordIds.emplace(word, id);
    return id;
}

void CKeywordItemIndex::Append(
    DWORD id, DWORD pathHash, const std::vector<std::string>& words, DWORD count)
{
    const DWORD first = static_cast<DWORD>(m_refs.size());
    for (const std::string& word : words)
        m_refs.push_back(WordId(word));
    m_log.push_back({ id, pathHash, first, count });
    // A long session that writes the same records again and again folds its log now and
    // then, so that the notes never hold much more than the album.
    if (m_log.size() > m_base.size() + 65536)
        Settle();
}

void CKeywordItemIndex::NoteRecord(DWORD id, const CString& path, const CString& keywords)
{
    ReadWhole();
    std::vector<std::string> words;
    SplitWords(keywords, words);
    Append(id, HashPath(path), words, static_cast<DWORD>(words.size()));
    m_changed.push_back(id);
}

void CKeywordItemIndex::NoteNoRecord(DWORD id)
{
    ReadWhole();
    Append(id, 0, {}, kNoRecord);
    m_changed.push_back(id);
}

void CKeywordItemIndex::Forget(DWORD id)
{
    ReadWhole();
    Append(id, 0, {}, kUnknown);
    m_changed.push_back(id);
}

void CKeywordItemIndex::Clear()
{
    m_words.clear();
    m_wordIds.clear();
    m_refs.clear();
    m_base.clear();
    m_log.clear();
    m_stored.reset();
    m_bytesRead = 0;
    m_damaged = FALSE;
    m_oldForm = FALSE;
    m_inStream.reset();
    m_pending.reset();
    m_changed.clear();
}

void CKeywordItemIndex::Settle()
{
    if (m_log.empty())
        return;
    std::stable_sort(
        m_log.begin(), m_log.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    std::vector<Entry> merged;
    merged.reserve(m_base.size() + m_log.size());
    std::vector<DWORD> refs;
    refs.reserve(m_refs.size());
    auto keep = [&](const Entry& e) {
        if (e.count == kUnknown)
            return;
        Entry copy = e;
        copy.first = static_cast<DWORD>(refs.size());
        if (e.count != kNoRecord)
            refs.insert(refs.end(), m_refs.begin() + e.first, m_refs.begin() + e.first + e.count);
        merged.push_back(copy);
    };
    size_t b = 0;
    for (size_t l = 0; l < m_log.size();) {
        size_t last = l;
        while (last + 1 < m_log.size() && m_log[last + 1].id == m_log[l].id)
            ++last;
        const DWORD id = m_log[l].id;
        while (b < m_base.size() && m_base[b].id < id)
            keep(m_base[b++]);
        if (b < m_base.size() && m_base[b].id == id)
            ++b; // the log's note replaces it
        keep(m_log[last]);
        l = last + 1;
    }
    while (b < m_base.size())
        keep(m_base[b++]);
    m_base.swap(merged);
    m_refs.swap(refs);
    m_log.clear();
}

const CKeywordItemIndex::Entry* CKeywordItemIndex::Find(DWORD id) const
{
    const auto at = std::lower_bound(
        m_base.begin(), m_base.end(), id, [](const Entry& e, DWORD value) { return e.id < value; });
    return at != m_base.end() && at->id == id ? &*at : nullptr;
}

BOOL CKeywordItemIndex::ItemsToRead(
    const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read)
{
    if (m_stored) {
        BOOL allKnown = TRUE;
        if (StoredItemsToRead(ids, query, read, allKnown))
            return allKnown;
        DropStored(TRUE); // answered below from nothing known: every item is read
    }
    Settle();
    const INT_PTR n = ids.GetSize();
    read.assign(static_cast<size_t>(n), 0);
    // hits[q][w]: word w of the index satisfies word q of the query.
    const size_t queryWords = static_cast<size_t>(query.words.GetSize());
    std::vector<std::vector<char>> hits(queryWords, std::vector<char>(m_words.size(), 0));
    for (size_t q = 0; q < queryWords; ++q) {
        std::string wanted = query.words[static_cast<INT_PTR>(q)].GetString();
        for (char& c : wanted)
            c = KeywordAsciiUpper(c);
        if (query.wholeWords) {
            const auto found = m_wordIds.find(wanted);
            if (found != m_wordIds.end())
                hits[q][found->second] = 1;
        } else {
            for (size_t w = 0; w < m_words.size(); ++w)
                hits[q][w] = m_words[w].find(wanted) != std::string::npos ? 1 : 0;
        }
    }
    auto canMatch = [&](const Entry& e) {
        if (queryWords == 0)
            return false;
        for (size_t q = 0; q < queryWords; ++q) {
            bool found = false;
            for (DWORD r = 0; r < e.count && !found; ++r)
                found = hits[q][m_refs[e.first + r]] != 0;
            if (query.allWords && !found)
                return false;
            if (!query.allWords && found)
                return true;
        }
        return query.allWords != FALSE;
    };
    BOOL allKnown = TRUE;
    std::vector<DWORD> matchedPaths;
    // Item lists mostly run in rising id order: the next entry is tried before a search.
    const Entry* previous = nullptr;
    for (INT_PTR i = 0; i < n; ++i) {
        const DWORD id = ids[i];
        if (id == 0)
            continue;
        const Entry* e = nullptr;
        if (previous && previous + 1 < m_base.data() + m_base.size() && previous[1].id == id)
            e = previous + 1;
        else
            e = Find(id);
        if (e)
            previous = e;
        if (!e) {
            read[static_cast<size_t>(i)] = 1;
            allKnown = FALSE;
        } else if (e->count != kNoRecord && canMatch(*e)) {
            read[static_cast<size_t>(i)] = 1;
            matchedPaths.push_back(e->pathHash);
        }
    }
    if (matchedPaths.empty())
        return allKnown;
    std::sort(matchedPaths.begin(), matchedPaths.end());
    for (INT_PTR i = 0; i < n; ++i) {
        if (read[static_cast<size_t>(i)] || ids[i] == 0)
            continue;
        const Entry* e = Find(ids[i]);
        if (e && e->count != kNoRecord
            && std::binary_search(matchedPaths.begin(), matchedPaths.end(), e->pathHash))
            read[static_cast<size_t>(i)] = 1;
    }
    return allKnown;
}

// ---- The stored index --------------------------------------------------------------------------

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
        KeywordItemsReader in(data, size);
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
                        || !IsKeptWord(word))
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
        if (KeywordItemsHash32(data, size) != hash)
            return false;
        KeywordItemsReader in(data, size);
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

CKeywordItemIndex::CKeywordItemIndex() = default;
CKeywordItemIndex::~CKeywordItemIndex() = default;
CKeywordItemIndex::CKeywordItemIndex(CKeywordItemIndex&&) noexcept = default;
CKeywordItemIndex& CKeywordItemIndex::operator=(CKeywordItemIndex&&) noexcept = default;

BOOL CKeywordItemIndex::Knows(DWORD id) const
{
    return m_stored ? m_stored->Known(id) : Find(id) != nullptr;
}

size_t CKeywordItemIndex::BytesRead() const
{
    return m_bytesRead;
}

void CKeywordItemIndex::DropStored(BOOL damaged)
{
    const size_t bytesRead = m_bytesRead;
    Clear();
    m_bytesRead = bytesRead;
    m_damaged = damaged;
}

std::vector<BYTE> CKeywordItemIndex::Store(std::uint64_t stamp)
{
    ReadWhole();
    Settle();
    // Each word's records, in rising id order as the base runs; the runs of known ids; the
    // known ids without a record; the path hash of each record.
    std::vector<std::vector<DWORD>> lists(m_words.size());
    std::vector<std::pair<DWORD, DWORD>> runs;
    std::vector<DWORD> absent;
    std::vector<const Entry*> present;
    for (const Entry& e : m_base) {
        if (e.id == 0)
            continue; // no item has it; a note of it has nothing to say
        if (!runs.empty() && runs.back().second + 1 == e.id)
            runs.back().second = e.id;
        else
            runs.emplace_back(e.id, e.id);
        if (e.count == kNoRecord) {
            absent.push_back(e.id);
            continue;
        }
        present.push_back(&e);
        for (DWORD r = 0; r < e.count; ++r) {
            std::vector<DWORD>& list = lists[m_refs[e.first + r]];
            if (list.empty() || list.back() != e.id)
                list.push_back(e.id);
        }
    }
    std::vector<DWORD> used;
    for (DWORD w = 0; w < lists.size(); ++w)
        if (!lists[w].empty())
            used.push_back(w);
    std::sort(used.begin(), used.end(), [&](DWORD a, DWORD b) { return m_words[a] < m_words[b]; });

    std::vector<BYTE> words, postings, tail, paths;
    PutVarint(words, used.size());
    for (DWORD w : used) {
        const size_t at = postings.size();
        PutVarint(postings, lists[w].size());
        DWORD last = 0;
        for (DWORD id : lists[w]) {
            PutVarint(postings, id - last);
            last = id;
        }
        PutVarint(words, m_words[w].size());
        words.insert(words.end(), m_words[w].begin(), m_words[w].end());
        PutVarint(words, postings.size() - at);
        PutFixed(words, KeywordItemsHash32(postings.data() + at, postings.size() - at), 4);
    }
    PutVarint(tail, runs.size());
    DWORD end = 0; // the last id of the run before
    for (const auto& [first, last] : runs) {
        PutVarint(tail, first - end);
        PutVarint(tail, static_cast<std::uint64_t>(last - first) + 1);
        end = last;
    }
    PutVarint(tail, absent.size());
    DWORD last = 0;
    for (DWORD id : absent) {
        PutVarint(tail, id - last);
        last = id;
    }
    // The few records whose path hash is not theirs alone are listed, so that a query finds
    // them without the paths of every record.
    PutSharedPaths(tail);
    for (const Entry* e : present)
        PutFixed(paths, e->pathHash, 4);

    std::vector<BYTE> out(kKeywordItemsMagic, kKeywordItemsMagic + 4);
    PutFixed(out, kKeywordItemsVersion, 4);
    PutFixed(out, stamp, 8);
    for (const std::vector<BYTE>* section : { &words, &postings, &tail, &paths })
        PutFixed(out, section->size(), 4);
    for (const std::vector<BYTE>* section : { &words, &tail, &paths })
        PutFixed(out, KeywordItemsHash(section->data(), section->size()), 8);
    PutFixed(out, KeywordItemsHash(out.data(), out.size()), 8);
    out.reserve(out.size() + words.size() + postings.size() + tail.size() + paths.size());
    for (const std::vector<BYTE>* section : { &words, &postings, &tail, &paths })
        out.insert(out.end(), section->begin(), section->end());
    m_pending = std::make_unique<InStream>();
    m_pending->header.assign(out.begin(), out.begin() + kKeywordItemsHeader);
    m_pending->notesAt = out.size();
    m_pending->size = out.size();
    m_pendingWhole = TRUE;
    return out;
}

BOOL CKeywordItemIndex::Load(
    const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    if (!data)
        return FALSE;
    if (size >= 8 && std::memcmp(data, kKeywordItemsMagic, 4) == 0
        && byte_order::LoadLE32(data + 4) == kKeywordItemsVersion1)
        return LoadVersion1(data, size, stamp, out);
    auto source = [data, size](size_t offset, size_t n, BYTE* to) {
        if (offset > size || n > size - offset)
            return FALSE;
        std::memcpy(to, data + offset, n);
        return TRUE;
    };
    if (!Open(source, size, stamp, out))
        return FALSE;
    if (!out.ReadWhole()) {
        out.Clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CKeywordItemIndex::Open(
    KeywordItemsSource source, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    BYTE head[kKeywordItemsHeader];
    const size_t first = std::min(size, kKeywordItemsHeader);
    if (!source || size < 8 || !source(0, first, head)
        || std::memcmp(head, kKeywordItemsMagic, 4) != 0)
        return FALSE;
    const DWORD version = byte_order::LoadLE32(head + 4);
    if (version == kKeywordItemsVersion1) {
        // The old form has one hash over everything: it is read whole or not at all.
        if (size > 0xFFFFFFFFu)
            return FALSE;
        std::vector<BYTE> bytes(size);
        return source(0, size, bytes.data()) && LoadVersion1(bytes.data(), size, stamp, out);
    }
    if ((version != kKeywordItemsVersion && version != kKeywordItemsVersionNotes)
        || size < kKeywordItemsHeader
        || KeywordItemsHash(head, kKeywordItemsHeaderHashed)
            != byte_order::LoadLE64(head + kKeywordItemsHeaderHashed))
        return FALSE;
    auto stored = std::make_unique<Stored>();
    stored->source = std::move(source);
    const std::uint64_t wordsSize = byte_order::LoadLE32(head + 16);
    const std::uint64_t postingsSize = byte_order::LoadLE32(head + 20);
    const std::uint64_t tailSize = byte_order::LoadLE32(head + 24);
    const std::uint64_t pathsSize = byte_order::LoadLE32(head + 28);
    const std::uint64_t wordsHash = byte_order::LoadLE64(head + 32);
    const std::uint64_t tailHash = byte_order::LoadLE64(head + 40);
    stored->pathsHash = byte_order::LoadLE64(head + 48);
    const std::uint64_t baseEnd
        = kKeywordItemsHeader + wordsSize + postingsSize + tailSize + pathsSize;
    // Version 3: the notes and their trailer after the base.
    std::uint64_t notesSize = 0, notesHash = 0;
    if (version == kKeywordItemsVersionNotes) {
        BYTE trailer[kKeywordItemsTrailer];
        if (size < baseEnd + kKeywordItemsTrailer
            || !stored->source(size - kKeywordItemsTrailer, kKeywordItemsTrailer, trailer)
            || std::memcmp(trailer, kKeywordItemsNotesMagic, 4) != 0)
            return FALSE;
        notesSize = byte_order::LoadLE32(trailer + 4);
        notesHash = byte_order::LoadLE64(trailer + 8);
        if (baseEnd + notesSize + kKeywordItemsTrailer != size)
            return FALSE;
    } else if (baseEnd != size) {
        return FALSE;
    }
    stored->postingsAt = kKeywordItemsHeader + static_cast<size_t>(wordsSize);
    stored->postingsSize = static_cast<size_t>(postingsSize);
    const size_t tailAt = stored->postingsAt + stored->postingsSize;
    stored->pathsAt = tailAt + static_cast<size_t>(tailSize);
    stored->pathsSize = static_cast<size_t>(pathsSize);

    // The words, each with where its list lies.
    std::vector<BYTE> bytes;
    if (!stored->Read(kKeywordItemsHeader, static_cast<size_t>(wordsSize), bytes)
        || KeywordItemsHash(bytes.data(), bytes.size()) != wordsHash)
        return FALSE;
    KeywordItemsReader words(bytes.data(), bytes.size());
    std::uint64_t count = 0;
    // A word takes seven bytes at least: its length, a byte, its list's size and hash.
    if (!words.Varint(count) || count > words.Left() / 7)
        return FALSE;
    stored->words.reserve(count);
    stored->listAt.reserve(count + 1);
    stored->listHash.reserve(count);
    std::uint64_t at = 0;
    for (std::uint64_t w = 0; w < count; ++w) {
        std::uint64_t length = 0, listSize = 0, hash = 0;
        std::string word;
        if (!words.Varint(length) || length > words.Left() || !words.Bytes(word, length)
            || !IsKeptWord(word) || (w > 0 && !(stored->words.back() < word))
            || !words.Varint(listSize) || listSize == 0 || listSize > postingsSize - at
            || !words.Fixed(hash, 4))
            return FALSE;
        stored->words.push_back(std::move(word));
        stored->listAt.push_back(static_cast<size_t>(at));
        stored->listHash.push_back(static_cast<DWORD>(hash));
        at += listSize;
    }
    stored->listAt.push_back(static_cast<size_t>(at));
    if (words.Left() != 0 || at != postingsSize)
        return FALSE;

    // The tail: the known ids, those without a record, and the records of shared paths.
    if (!stored->Read(tailAt, static_cast<size_t>(tailSize), bytes)
        || KeywordItemsHash(bytes.data(), bytes.size()) != tailHash)
        return FALSE;
    KeywordItemsReader tail(bytes.data(), bytes.size());
    if (!tail.Varint(count) || count > tail.Left() / 2)
        return FALSE;
    stored->runs.reserve(count);
    std::uint64_t end = 0, known = 0;
    for (std::uint64_t r = 0; r < count; ++r) {
        std::uint64_t gap = 0, length = 0;
        if (!tail.Varint(gap) || !tail.Varint(length) || gap == 0 || length == 0
            || gap > 0xFFFFFFFFu - end || length > 0xFFFFFFFFu - (end + gap) + 1)
            return FALSE;
        const std::uint64_t first = end + gap;
        end = first + length - 1;
        known += length;
        stored->runs.emplace_back(static_cast<DWORD>(first), static_cast<DWORD>(end));
    }
    if (!tail.Varint(count) || count > tail.Left() || count > known)
        return FALSE;
    stored->absent.reserve(count);
    std::uint64_t id = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t step = 0;
        if (!tail.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id
            || !stored->Known(static_cast<DWORD>(id + step)))
            return FALSE;
        id += step;
        stored->absent.push_back(static_cast<DWORD>(id));
    }
    stored->present = static_cast<size_t>(known - count);
    if (!tail.Varint(count) || count > tail.Left() / 5)
        return FALSE;
    stored->shared.reserve(count);
    id = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t step = 0, hash = 0;
        if (!tail.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id || !tail.Fixed(hash, 4)
            || !stored->Present(static_cast<DWORD>(id + step)))
            return FALSE;
        id += step;
        stored->shared.emplace_back(static_cast<DWORD>(id), static_cast<DWORD>(hash));
    }
    if (tail.Left() != 0 || pathsSize != static_cast<std::uint64_t>(stored->present) * 4)
        return FALSE;
    if (version == kKeywordItemsVersionNotes) {
        if (!stored->Read(static_cast<size_t>(baseEnd), static_cast<size_t>(notesSize), bytes)
            || KeywordItemsHash(bytes.data(), bytes.size()) != notesHash
            || !stored->ReadNotes(bytes.data(), bytes.size()))
            return FALSE;
    } else {
        stored->queryRuns = stored->runs;
        stored->queryShared = stored->shared;
    }
    stamp = byte_order::LoadLE64(head + 8);
    out.m_bytesRead = kKeywordItemsHeader + static_cast<size_t>(wordsSize + tailSize)
        + (version == kKeywordItemsVersionNotes
                ? static_cast<size_t>(notesSize) + kKeywordItemsTrailer
                : 0);
    out.m_inStream = std::make_unique<InStream>();
    out.m_inStream->header.assign(head, head + kKeywordItemsHeader);
    out.m_inStream->notesAt = static_cast<size_t>(baseEnd);
    out.m_inStream->size = size;
    for (const Stored::Note& note : stored->notes)
        out.m_changed.push_back(note.id);
    out.m_stored = std::move(stored);
    return TRUE;
}

BOOL CKeywordItemIndex::StoredItemsToRead(
    const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read, BOOL& allKnown)
{
    const Stored& stored = *m_stored;
    const INT_PTR n = ids.GetSize();
    read.assign(static_cast<size_t>(n), 0);
    allKnown = TRUE;
    // The records each query word can match: the union of its words' lists, each list read
    // once however many query words it serves.
    const size_t queryWords = static_cast<size_t>(query.words.GetSize());
    std::unordered_map<size_t, std::vector<DWORD>> lists;
    std::vector<std::vector<DWORD>> perWord(queryWords);
    for (size_t q = 0; q < queryWords; ++q) {
        std::string wanted = query.words[static_cast<INT_PTR>(q)].GetString();
        for (char& c : wanted)
            c = KeywordAsciiUpper(c);
        std::vector<size_t> hits;
        if (query.wholeWords) {
            const auto at = std::lower_bound(stored.words.begin(), stored.words.end(), wanted);
            if (at != stored.words.end() && *at == wanted)
                hits.push_back(static_cast<size_t>(at - stored.words.begin()));
        } else {
            for (size_t w = 0; w < stored.words.size(); ++w)
                if (stored.words[w].find(wanted) != std::string::npos)
                    hits.push_back(w);
        }
        std::vector<DWORD>& records = perWord[q];
        for (size_t w : hits) {
            auto found = lists.find(w);
            if (found == lists.end()) {
                std::vector<DWORD> list;
                if (!stored.ReadList(w, list, m_bytesRead))
                    return FALSE;
                found = lists.emplace(w, std::move(list)).first;
            }
            records.insert(records.end(), found->second.begin(), found->second.end());
        }
        // A noted record is what its note says, whatever the base's lists say of it.
        if (!stored.notes.empty()) {
            records.erase(std::remove_if(records.begin(), records.end(),
                              [&](DWORD id) { return stored.NoteOf(id) != nullptr; }),
                records.end());
            for (const Stored::Note& note : stored.notes)
                if (note.kind == Stored::kNoteRecord
                    && std::any_of(note.words.begin(), note.words.end(), [&](const std::string& w) {
                           return query.wholeWords ? w == wanted
                                                   : w.find(wanted) != std::string::npos;
                       }))
                    records.push_back(note.id);
        }
        if (hits.size() > 1 || !stored.notes.empty()) {
            std::sort(records.begin(), records.end());
            records.erase(std::unique(records.begin(), records.end()), records.end());
        }
    }
    std::vector<DWORD> matches;
    for (size_t q = 0; q < queryWords; ++q) {
        if (q == 0) {
            matches = perWord[0];
            continue;
        }
        std::vector<DWORD> merged;
        if (query.allWords)
            std::set_intersection(matches.begin(), matches.end(), perWord[q].begin(),
                perWord[q].end(), std::back_inserter(merged));
        else
            std::set_union(matches.begin(), matches.end(), perWord[q].begin(), perWord[q].end(),
                std::back_inserter(merged));
        matches.swap(merged);
    }
    // The item list mostly holds its ids in rising order: the runs, the matches and the records
    // of shared paths are walked beside it (SeekFrom), most ids a compare or two each instead
    // of a search of each table. Kept in locals: the flags written could be any of them.
    using IdPair = std::pair<DWORD, DWORD>;
    const DWORD* list = ids.GetData();
    BYTE* out = read.data();
    const IdPair* runs = stored.queryRuns.data();
    const size_t runCount = stored.queryRuns.size();
    const IdPair* shared = stored.queryShared.data();
    const size_t sharedCount = stored.queryShared.size();
    const DWORD* matched = matches.data();
    const size_t matchCount = matches.size();
    std::vector<DWORD> matchedPaths;
    // The places of listed records that share their paths and cannot match themselves, with
    // their path hashes: only they can be brought in by a match of the same path.
    std::vector<std::pair<size_t, DWORD>> sharing;
    size_t run = 0, match = 0, share = 0;
    // Ids above quiet and below quietEnd are known, match nothing and share no path: passed
    // with a compare each (the next match lies about a hundred ids ahead in a large album).
    std::uint64_t quiet = 0, quietEnd = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const DWORD id = list[i];
        if (id > quiet && id < quietEnd)
            continue;
        if (id == 0)
            continue;
        run = SeekFrom(runs, runCount, run, [id](const IdPair& r) { return r.second < id; });
        if (run == runCount || runs[run].first > id) {
            out[i] = 1;
            allKnown = FALSE;
            quiet = quietEnd = 0;
            continue;
        }
        share
            = SeekFrom(shared, sharedCount, share, [id](const IdPair& s) { return s.first < id; });
        const bool isShared = share < sharedCount && shared[share].first == id;
        match = SeekFrom(matched, matchCount, match, [id](DWORD m) { return m < id; });
        const bool isMatch = match < matchCount && matched[match] == id;
        if (isMatch) {
            out[i] = 1;
            if (isShared)
                matchedPaths.push_back(shared[share].second);
        } else if (isShared) {
            sharing.emplace_back(i, shared[share].second);
        }
        // From this id (or the one after it) up to the end of its run, the next match and
        // the next shared record.
        quiet = isMatch || isShared ? id : std::uint64_t { id } - 1;
        quietEnd = std::uint64_t { runs[run].second } + 1;
        if (match + (isMatch ? 1 : 0) < matchCount)
            quietEnd = std::min<std::uint64_t>(quietEnd, matched[match + (isMatch ? 1 : 0)]);
        if (share + (isShared ? 1 : 0) < sharedCount)
            quietEnd = std::min<std::uint64_t>(quietEnd, shared[share + (isShared ? 1 : 0)].first);
    }
    // A record whose path hash no other record has shares its path with none: only the
    // listed ones can bring another item in.
    if (matchedPaths.empty())
        return TRUE;
    std::sort(matchedPaths.begin(), matchedPaths.end());
    for (const auto& [place, hash] : sharing)
        if (std::binary_search(matchedPaths.begin(), matchedPaths.end(), hash))
            out[place] = 1;
    return TRUE;
}

BOOL CKeywordItemIndex::ReadWhole()
{
    if (!m_stored)
        return TRUE;
    const std::unique_ptr<Stored> stored = std::move(m_stored);
    std::vector<BYTE> postings, paths;
    if (!stored->Read(stored->postingsAt, stored->postingsSize, postings)
        || !stored->Read(stored->pathsAt, stored->pathsSize, paths)
        || KeywordItemsHash(paths.data(), paths.size()) != stored->pathsHash) {
        DropStored(TRUE);
        return FALSE;
    }
    m_bytesRead += postings.size() + paths.size();
    // Every known id in order, and which word each record uses, by the records' places.
    std::vector<DWORD> presentIds;
    presentIds.reserve(stored->present);
    std::vector<Entry> base;
    base.reserve(stored->present + stored->absent.size());
    for (const auto& [first, last] : stored->runs) {
        for (std::uint64_t id = first; id <= last; ++id) {
            const DWORD d = static_cast<DWORD>(id);
            if (std::binary_search(stored->absent.begin(), stored->absent.end(), d)) {
                base.push_back({ d, 0, 0, kNoRecord });
            } else {
                base.push_back(
                    { d, byte_order::LoadLE32(paths.data() + 4 * presentIds.size()), 0, 0 });
                presentIds.push_back(d);
            }
        }
    }
    std::vector<DWORD> counts(presentIds.size(), 0);
    std::vector<std::pair<DWORD, DWORD>> uses; // record place, word
    std::vector<DWORD> list;
    for (size_t w = 0; w < stored->words.size(); ++w) {
        const size_t at = stored->listAt[w];
        if (!stored->ParseList(
                postings.data() + at, stored->listAt[w + 1] - at, stored->listHash[w], list)) {
            DropStored(TRUE);
            return FALSE;
        }
        for (DWORD id : list) {
            const DWORD place = static_cast<DWORD>(
                std::lower_bound(presentIds.begin(), presentIds.end(), id) - presentIds.begin());
            ++counts[place];
            uses.emplace_back(place, static_cast<DWORD>(w));
        }
    }
    // The listed records of shared paths must be exactly those the paths say.
    std::vector<DWORD> hashes(presentIds.size());
    for (size_t k = 0; k < presentIds.size(); ++k)
        hashes[k] = byte_order::LoadLE32(paths.data() + 4 * k);
    const std::vector<DWORD> repeated = RepeatedValues(hashes);
    std::vector<std::pair<DWORD, DWORD>> shared;
    if (!repeated.empty())
        for (size_t k = 0; k < presentIds.size(); ++k)
            if (std::binary_search(repeated.begin(), repeated.end(), hashes[k]))
                shared.emplace_back(presentIds[k], hashes[k]);
    if (shared != stored->shared) {
        DropStored(TRUE);
        return FALSE;
    }
    std::vector<DWORD> firsts(presentIds.size() + 1, 0);
    for (size_t k = 0; k < presentIds.size(); ++k)
        firsts[k + 1] = firsts[k] + counts[k];
    std::vector<DWORD> refs(uses.size());
    std::vector<DWORD> next(firsts.begin(), firsts.end() - 1);
    for (const auto& [place, word] : uses)
        refs[next[place]++] = word;
    size_t place = 0;
    for (Entry& e : base) {
        if (e.count == kNoRecord)
            continue;
        e.first = firsts[place];
        e.count = counts[place];
        ++place;
    }
    m_words = stored->words;
    for (size_t w = 0; w < m_words.size(); ++w)
        m_wordIds.emplace(m_words[w], static_cast<DWORD>(w));
    m_refs.swap(refs);
    m_base.swap(base);
    if (stored->notes.empty())
        return TRUE;
    // The notes replace what the base said of their ids; the records of shared paths they list
    // must then be exactly those the paths say.
    for (const Stored::Note& note : stored->notes) {
        const DWORD count = note.kind == Stored::kNoteRecord ? static_cast<DWORD>(note.words.size())
            : note.kind == Stored::kNoteNoRecord             ? kNoRecord
                                                             : kUnknown;
        Append(note.id, note.pathHash, note.words, count);
    }
    Settle();
    if (SharedPaths() != stored->queryShared) {
        DropStored(TRUE);
        return FALSE;
    }
    return TRUE;
}

std::vector<std::pair<DWORD, DWORD>> CKeywordItemIndex::SharedPaths() const
{
    // Two records of one path are rare: found by sorting the hashes of every record.
    std::vector<DWORD> hashes;
    hashes.reserve(m_base.size());
    for (const Entry& e : m_base)
        if (e.id != 0 && e.count != kNoRecord)
            hashes.push_back(e.pathHash);
    const std::vector<DWORD> repeated = RepeatedValues(std::move(hashes));
    std::vector<std::pair<DWORD, DWORD>> shared;
    if (!repeated.empty())
        for (const Entry& e : m_base)
            if (e.id != 0 && e.count != kNoRecord
                && std::binary_search(repeated.begin(), repeated.end(), e.pathHash))
                shared.emplace_back(e.id, e.pathHash);
    return shared;
}

void CKeywordItemIndex::PutSharedPaths(std::vector<BYTE>& out) const
{
    const std::vector<std::pair<DWORD, DWORD>> shared = SharedPaths();
    PutVarint(out, shared.size());
    DWORD last = 0;
    for (const auto& [id, hash] : shared) {
        PutVarint(out, id - last);
        PutFixed(out, hash, 4);
        last = id;
    }
}

BOOL CKeywordItemIndex::StoreChanges(std::uint64_t stamp, KeywordItemsChanges& changes)
{
    if (!m_inStream || !ReadWhole() || !m_inStream)
        return FALSE;
    Settle();
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    std::vector<BYTE> notes;
    PutVarint(notes, m_changed.size());
    DWORD last = 0;
    for (DWORD id : m_changed) {
        PutVarint(notes, id - last);
        last = id;
        const Entry* e = Find(id);
        if (!e) {
            PutVarint(notes, Stored::kNoteUnknown);
        } else if (e->count == kNoRecord) {
            PutVarint(notes, Stored::kNoteNoRecord);
        } else {
            PutVarint(notes, std::uint64_t { Stored::kNoteRecord } + e->count);
            PutFixed(notes, e->pathHash, 4);
            for (DWORD r = 0; r < e->count; ++r) {
                const std::string& word = m_words[m_refs[e->first + r]];
                PutVarint(notes, word.size());
                notes.insert(notes.end(), word.begin(), word.end());
            }
        }
    }
    PutSharedPaths(notes);
    // Notes past an eighth of the base cost every search that reads them: the index is
    // written whole again, and the notes start anew.
    const size_t base = m_inStream->notesAt - kKeywordItemsHeader;
    if (notes.size() > std::max<size_t>(8192, base / 8) || notes.size() > 0xFFFFFFFFu)
        return FALSE;
    const std::uint64_t notesHash = KeywordItemsHash(notes.data(), notes.size());
    notes.insert(notes.end(), kKeywordItemsNotesMagic, kKeywordItemsNotesMagic + 4);
    PutFixed(notes, notes.size() - 4, 4);
    PutFixed(notes, notesHash, 8);
    std::vector<BYTE> header = m_inStream->header;
    byte_order::StoreLE32(header.data() + 4, kKeywordItemsVersionNotes);
    byte_order::StoreLE64(header.data() + 8, stamp);
    byte_order::StoreLE64(header.data() + kKeywordItemsHeaderHashed,
        KeywordItemsHash(header.data(), kKeywordItemsHeaderHashed));
    changes.expectedSize = m_inStream->size;
    changes.notesAt = m_inStream->notesAt;
    changes.header = header;
    changes.notes = std::move(notes);
    m_pending = std::make_unique<InStream>();
    m_pending->header = std::move(header);
    m_pending->notesAt = changes.notesAt;
    m_pending->size = changes.notesAt + changes.notes.size();
    m_pendingWhole = FALSE;
    return TRUE;
}

void CKeywordItemIndex::KeepStored(BOOL written)
{
    if (!written) {
        m_inStream.reset();
    } else if (m_pending) {
        m_inStream = std::move(m_pending);
        if (m_pendingWhole)
            m_changed.clear();
    }
    m_pending.reset();
}

BOOL CKeywordItemIndex::LoadVersion1(
    const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    if (!data || size < kKeywordItemsHeader1 || std::memcmp(data, kKeywordItemsMagic, 4) != 0)
        return FALSE;
    KeywordItemsReader header(data + 4, kKeywordItemsHeader1 - 4);
    std::uint64_t version = 0, payloadSize = 0, hash = 0;
    if (!header.Fixed(version, 4) || !header.Fixed(stamp, 8) || !header.Fixed(payloadSize, 4)
        || !header.Fixed(hash, 8))
        return FALSE;
    const BYTE* payload = data + kKeywordItemsHeader1;
    if (version != kKeywordItemsVersion1 || payloadSize != size - kKeywordItemsHeader1
        || KeywordItemsHash(payload, payloadSize) != hash)
        return FALSE;
    KeywordItemsReader in(payload, payloadSize);
    CKeywordItemIndex index;
    std::uint64_t words = 0;
    // Each word takes two bytes at least, each record one: counts beyond the bytes are lies.
    if (!in.Varint(words) || words > in.Left() / 2)
        return FALSE;
    index.m_words.reserve(words);
    for (std::uint64_t w = 0; w < words; ++w) {
        std::uint64_t length = 0;
        std::string word;
        if (!in.Varint(length) || length > in.Left() || !in.Bytes(word, length) || !IsKeptWord(word)
            || !index.m_wordIds.emplace(word, static_cast<DWORD>(w)).second)
            return FALSE;
        index.m_words.push_back(word);
    }
    std::uint64_t records = 0;
    if (!in.Varint(records) || records > in.Left())
        return FALSE;
    index.m_base.reserve(records);
    std::uint64_t id = 0;
    for (std::uint64_t r = 0; r < records; ++r) {
        std::uint64_t step = 0, count = 0, pathHash = 0;
        if (!in.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id || !in.Varint(count))
            return FALSE;
        id += step;
        if (count == 0) {
            index.m_base.push_back({ static_cast<DWORD>(id), 0, 0, kNoRecord });
            continue;
        }
        --count;
        if (count > in.Left() || !in.Fixed(pathHash, 4))
            return FALSE;
        const DWORD first = static_cast<DWORD>(index.m_refs.size());
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t word = 0;
            if (!in.Varint(word) || word >= words)
                return FALSE;
            index.m_refs.push_back(static_cast<DWORD>(word));
        }
        index.m_base.push_back({ static_cast<DWORD>(id), static_cast<DWORD>(pathHash), first,
            static_cast<DWORD>(count) });
    }
    if (in.Left() != 0)
        return FALSE;
    out = std::move(index);
    out.m_oldForm = TRUE;
    out.m_bytesRead = size;
    return TRUE;
}
