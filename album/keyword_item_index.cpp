// album/keyword_item_index.cpp
//
// The keyword-to-items index: notes of records kept as a log over a sorted base, the
// answer to a keyword query over an item list, and the writing of the stream form, whole or
// as the changes since the stream was read. Its reading (a stored index opened for a query
// and read only as far as the query needs, or read whole before it takes a note) is in
// keyword_item_index_reading.cpp. Whether a stored index describes the album's records is
// CAlbumStorage's question (the stamp).
#include "album/keyword_item_index.h"

#include "album/internal/keyword_item_index_form.h"
#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace keyword_items_form;

// Fills words with the distinct words of a keywords text, in the order they first appear. Case is
// folded before the duplicate check, so "Sea sea" gives one "SEA". SplitKeywords in the keyword
// index, by contrast, keeps case and repeats.
void CKeywordItemIndex::SplitWords(const CString& text, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    const int n = text.GetLength();
    const char* t = text.GetString();
    // Runs one step past the end, so that a last word with no separator behind it is entered too.
    // i == n is tested first, which keeps t[n] out of the comparison.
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

// Folds the 64-bit hash to 32 bits by XOR of its halves. Two paths may share a value; in
// ItemsToRead that costs an extra item read and loses no match.
DWORD CKeywordItemIndex::HashPath(const CString& path)
{
    const std::uint64_t h = KeywordItemsHash(
        reinterpret_cast<const BYTE*>(path.GetString()), static_cast<size_t>(path.GetLength()));
    return static_cast<DWORD>(h ^ (h >> 32));
}

// A word's id is its position in m_words. Positions must not move while entries refer to them, so
// Settle leaves words in place that no entry uses any more, and Store skips those.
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

// count is handed over apart from words because it may be a marker, kNoRecord or kUnknown, instead
// of a number of words. The refs of one entry lie together in m_refs, from first on.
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

// Records that the id is known to have no record, so a query passes over the item. After Forget,
// by contrast, the id is unknown and the query has the item read.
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

// Dropping m_inStream as well makes StoreChanges refuse, so the next index written has to be a
// whole one from Store.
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

// Merges the log into the base. Afterwards the base holds at most one entry per id, in rising
// order, with no kUnknown among them. Base ids 2, 5, 9 and notes 5 (record), 7 (record), 5
// (unknown) leave 2, 7, 9. Entry pointers taken before a merge are no longer valid.
void CKeywordItemIndex::Settle()
{
    if (m_log.empty())
        return;
    // The sort must be stable: notes of one id stay in the order they were made, and the last of
    // them is the one that counts.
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
        // The refs are copied to a new array without those of replaced entries, so first has to be
        // set anew. For kNoRecord, count is a marker and must not be used as a length.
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

// Looks in the base alone. ItemsToRead and StoreChanges call Settle first, so that the notes in
// the log are found as well. An entry found may still be a kNoRecord one.
const CKeywordItemIndex::Entry* CKeywordItemIndex::Find(DWORD id) const
{
    const auto at = std::lower_bound(
        m_base.begin(), m_base.end(), id, [](const Entry& e, DWORD value) { return e.id < value; });
    return at != m_base.end() && at->id == id ? &*at : nullptr;
}

// Sets read[i] to 1 for each item whose record has to be read to answer the query: those that may
// match, those the index does not know, and those sharing a path hash with a match. Returns FALSE
// when an id other than 0 is unknown. Id 0 is passed over and keeps its 0.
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
    // Words are compared once per query word here, so that the test of a record is mere table
    // lookups, however many records share a word.
    std::vector<std::vector<char>> hits(queryWords, std::vector<char>(m_words.size(), 0));
    for (size_t q = 0; q < queryWords; ++q) {
        std::string wanted = query.words[static_cast<INT_PTR>(q)].GetString();
        // The same folding as in SplitWords; without it a query in small letters would find
        // nothing.
        for (char& c : wanted)
            c = KeywordAsciiUpper(c);
        if (query.wholeWords) {
            const auto found = m_wordIds.find(wanted);
            if (found != m_wordIds.end())
                hits[q][found->second] = 1;
        } else {
            // A part of a word is enough here: "SE" hits both "SEA" and "HOUSE". That takes a pass
            // over all words, where a whole word takes one map lookup.
            for (size_t w = 0; w < m_words.size(); ++w)
                hits[q][w] = m_words[w].find(wanted) != std::string::npos ? 1 : 0;
        }
    }
    // With allWords the first query word missing decides, otherwise the first one found. If the
    // loop ends undecided, all were found in the one case and none in the other, hence the return
    // of allWords. A query without words matches no known record.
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
        // The bound is checked before previous[1] is read, since previous may be the last entry of
        // the base.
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
    // A second pass, because a record sharing a matched path may stand earlier in the list than
    // the match. kNoRecord entries are left out: their path hash of 0 stands for no path.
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

// Clear resets the byte count and the damage mark, so the count is saved before it and both are
// set after it.
void CKeywordItemIndex::DropStored(BOOL damaged)
{
    const size_t bytesRead = m_bytesRead;
    Clear();
    m_bytesRead = bytesRead;
    m_damaged = damaged;
}

// Builds the whole stream: header, words, postings, tail, paths. The caller writes it and then
// reports through KeepStored; until then the new stream is merely pending.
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
        // Known ids are kept as runs, with or without a record: 3, 4, 5, 9 become 3-5 and 9-9. The
        // absent list then tells which of them have no record.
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
            // The ids of one entry arrive together, so a look at the last one is enough to keep
            // the list free of repeats and strictly rising.
            if (list.empty() || list.back() != e.id)
                list.push_back(e.id);
        }
    }
    std::vector<DWORD> used;
    for (DWORD w = 0; w < lists.size(); ++w)
        if (!lists[w].empty())
            used.push_back(w);
    // Sorted by the words' bytes, so the order written does not depend on the order in which the
    // words were first met.
    std::sort(used.begin(), used.end(), [&](DWORD a, DWORD b) { return m_words[a] < m_words[b]; });

    std::vector<BYTE> words, postings, tail, paths;
    PutVarint(words, used.size());
    for (DWORD w : used) {
        const size_t at = postings.size();
        PutVarint(postings, lists[w].size());
        DWORD last = 0;
        for (DWORD id : lists[w]) {
            // Ids are written as gaps, which keeps the numbers small: 3, 7, 8 become 3, 4, 1.
            PutVarint(postings, id - last);
            last = id;
        }
        PutVarint(words, m_words[w].size());
        words.insert(words.end(), m_words[w].begin(), m_words[w].end());
        // No offset is written: a posting list starts where the lengths of the words before it add
        // up to. Its own hash lets one list be checked without the others.
        PutVarint(words, postings.size() - at);
        PutFixed(words, KeywordItemsHash32(postings.data() + at, postings.size() - at), 4);
    }
    PutVarint(tail, runs.size());
    DWORD end = 0; // the last id of the run before
    for (const auto& [first, last] : runs) {
        // Counted from the end of the run before: 3-5 and 9-9 give gap 3, length 3, then gap 4,
        // length 1.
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
    // The hashes carry no ids. They follow the rising ids of the known records, so their order is
    // what ties them to a record.
    for (const Entry* e : present)
        PutFixed(paths, e->pathHash, 4);

    std::vector<BYTE> out(kKeywordItemsMagic, kKeywordItemsMagic + 4);
    PutFixed(out, kKeywordItemsVersion, 4);
    PutFixed(out, stamp, 8);
    for (const std::vector<BYTE>* section : { &words, &postings, &tail, &paths })
        PutFixed(out, section->size(), 4);
    // Postings are left out here because each list has its hash in the words section.
    for (const std::vector<BYTE>* section : { &words, &tail, &paths })
        PutFixed(out, KeywordItemsHash(section->data(), section->size()), 8);
    // Must come last: it covers the 56 bytes before it, which are magic, version, stamp, four
    // sizes and three section hashes.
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

// Lists id and path hash of the records whose hash occurs more than once, in the base's rising id
// order. PutSharedPaths relies on that order for its gaps, and both need a settled base.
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

// Writes the changes as notes behind the unchanged base, with a new header. FALSE means the index
// has to be written whole with Store; the list of changed ids is kept for that case.
BOOL CKeywordItemIndex::StoreChanges(std::uint64_t stamp, KeywordItemsChanges& changes)
{
    // m_inStream is tested again after ReadWhole, since dropping a stored index resets it.
    if (!m_inStream || !ReadWhole() || !m_inStream)
        return FALSE;
    Settle();
    // An id noted several times is listed several times. Sorted and made unique, it gets one note
    // with its final state, and the gaps stay positive.
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    std::vector<BYTE> notes;
    PutVarint(notes, m_changed.size());
    DWORD last = 0;
    for (DWORD id : m_changed) {
        PutVarint(notes, id - last);
        last = id;
        const Entry* e = Find(id);
        // Settle has removed forgotten ids from the base, so a changed id not found there is one
        // to be marked unknown.
        if (!e) {
            PutVarint(notes, Stored::kNoteUnknown);
        } else if (e->count == kNoRecord) {
            PutVarint(notes, Stored::kNoteNoRecord);
        } else {
            // One number holds both the kind of note and the word count: three words give
            // kNoteRecord + 3. The sum is made in 64 bits so that it cannot wrap.
            PutVarint(notes, std::uint64_t { Stored::kNoteRecord } + e->count);
            PutFixed(notes, e->pathHash, 4);
            for (DWORD r = 0; r < e->count; ++r) {
                // Words are spelled out, as their ids hold for this object in memory and the
                // base's word list may lack them.
                const std::string& word = m_words[m_refs[e->first + r]];
                PutVarint(notes, word.size());
                notes.insert(notes.end(), word.begin(), word.end());
            }
        }
    }
    // The list covers all records, not just the changed ones: a changed record may now share its
    // path with an unchanged one.
    PutSharedPaths(notes);
    // Notes past an eighth of the base cost every search that reads them: the index is
    // written whole again, and the notes start anew.
    const size_t base = m_inStream->notesAt - kKeywordItemsHeader;
    // The eighth takes over once the base passes 65,536 bytes: a base of 40,000 bytes allows 8,192
    // bytes of notes, one of 800,000 allows 100,000.
    if (notes.size() > std::max<size_t>(8192, base / 8) || notes.size() > 0xFFFFFFFFu)
        return FALSE;
    const std::uint64_t notesHash = KeywordItemsHash(notes.data(), notes.size());
    // The hash is taken before this trailer is added, and the length leaves out the 4 magic bytes
    // just appended. Magic, length and hash make 16 bytes after the notes.
    notes.insert(notes.end(), kKeywordItemsNotesMagic, kKeywordItemsNotesMagic + 4);
    PutFixed(notes, notes.size() - 4, 4);
    PutFixed(notes, notesHash, 8);
    // The section sizes and hashes still hold, as the base is not touched. Version and stamp are
    // replaced at their offsets first, because the header's hash covers both.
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
    // notes has been moved from by now, so the size is taken from changes. New notes start where
    // the old ones did and replace them.
    m_pending->size = changes.notesAt + changes.notes.size();
    m_pendingWhole = FALSE;
    return TRUE;
}

// Tells whether the stream last built by Store or StoreChanges reached the album. No note may be
// taken between building and this call, or a whole write would clear its id from m_changed
// unwritten.
void CKeywordItemIndex::KeepStored(BOOL written)
{
    if (!written) {
        // What the stream holds is now uncertain, so no changes are put on top of it until a whole
        // index has been written.
        m_inStream.reset();
    } else if (m_pending) {
        m_inStream = std::move(m_pending);
        // After a write of notes the ids stay, because the next notes overwrite these and have to
        // carry the same changes again.
        if (m_pendingWhole)
            m_changed.clear();
    }
    m_pending.reset();
}
