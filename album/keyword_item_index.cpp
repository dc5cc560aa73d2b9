// album/keyword_item_index.cpp
//
// The keyword-to-items index: notes of records kept as a log over a sorted base, the
// answer to a keyword query over an item list, and the stream form with its checks. Whether
// a stored index describes the album's records is CAlbumStorage's question (the stamp).
#include "album/keyword_item_index.h"

#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kKeywordItemsMagic[4] = { 'K', 'W', 'I', 'X' };
constexpr DWORD kKeywordItemsVersion = 1;
constexpr size_t kKeywordItemsHeader = 4 + 4 + 8 + 4 + 8;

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
    std::vector<std::string> words;
    SplitWords(keywords, words);
    Append(id, HashPath(path), words, static_cast<DWORD>(words.size()));
}

void CKeywordItemIndex::NoteNoRecord(DWORD id)
{
    Append(id, 0, {}, kNoRecord);
}

void CKeywordItemIndex::Forget(DWORD id)
{
    Append(id, 0, {}, kUnknown);
}

void CKeywordItemIndex::Clear()
{
    m_words.clear();
    m_wordIds.clear();
    m_refs.clear();
    m_base.clear();
    m_log.clear();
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

std::vector<BYTE> CKeywordItemIndex::Store(std::uint64_t stamp)
{
    Settle();
    // Only the words still in use are written, renumbered in their first use.
    std::vector<DWORD> renumber(m_words.size(), kNoRecord);
    std::vector<DWORD> used;
    for (const Entry& e : m_base)
        for (DWORD r = 0; e.count != kNoRecord && r < e.count; ++r) {
            DWORD& to = renumber[m_refs[e.first + r]];
            if (to == kNoRecord) {
                to = static_cast<DWORD>(used.size());
                used.push_back(m_refs[e.first + r]);
            }
        }
    std::vector<BYTE> payload;
    PutVarint(payload, used.size());
    for (DWORD w : used) {
        PutVarint(payload, m_words[w].size());
        payload.insert(payload.end(), m_words[w].begin(), m_words[w].end());
    }
    PutVarint(payload, m_base.size());
    DWORD last = 0;
    for (const Entry& e : m_base) {
        PutVarint(payload, e.id - last);
        last = e.id;
        if (e.count == kNoRecord) {
            PutVarint(payload, 0);
            continue;
        }
        PutVarint(payload, static_cast<std::uint64_t>(e.count) + 1);
        PutFixed(payload, e.pathHash, 4);
        for (DWORD r = 0; r < e.count; ++r)
            PutVarint(payload, renumber[m_refs[e.first + r]]);
    }
    std::vector<BYTE> out(kKeywordItemsMagic, kKeywordItemsMagic + 4);
    PutFixed(out, kKeywordItemsVersion, 4);
    PutFixed(out, stamp, 8);
    PutFixed(out, payload.size(), 4);
    PutFixed(out, KeywordItemsHash(payload.data(), payload.size()), 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

BOOL CKeywordItemIndex::Load(
    const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    if (!data || size < kKeywordItemsHeader || std::memcmp(data, kKeywordItemsMagic, 4) != 0)
        return FALSE;
    KeywordItemsReader header(data + 4, kKeywordItemsHeader - 4);
    std::uint64_t version = 0, payloadSize = 0, hash = 0;
    if (!header.Fixed(version, 4) || !header.Fixed(stamp, 8) || !header.Fixed(payloadSize, 4)
        || !header.Fixed(hash, 8))
        return FALSE;
    const BYTE* payload = data + kKeywordItemsHeader;
    if (version != kKeywordItemsVersion || payloadSize != size - kKeywordItemsHeader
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
    return TRUE;
}
