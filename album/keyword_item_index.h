// album/keyword_item_index.h
//
// CKeywordItemIndex: which item records use which keyword word, so that a search of the
// keywords reads only the records that can match instead of every record of the album. It
// knows a record exactly or not at all: each note comes from the record as it was written
// or read, and a record it does not know is always read. Kept in the album file as the
// stream "KeywordItems" (CAlbumStorage writes and trusts it, album_storage_keyword_items.cpp).
//
// Words are the keywords text cut at the search's whole-word separators, ASCII letters
// upper-cased, so that one entry serves case-sensitive and case-blind searches alike; the
// search still tests every record it reads, so the index only has to name a superset of the
// matches. It also keeps a hash of each record's path: two records of one path are one item
// of the album (the later in the item list wins), and a record read for the search must be
// read with the others of its path.
//
// Stream "KeywordItems" (every number little-endian; varint: 7 bits a byte, low first):
//   "KWIX", DWORD version 1, 8-byte stamp (the album's "ItemsStamp" when it was written),
//   DWORD payload size, 8-byte FNV-1a hash of the payload, then the payload:
//   varint n words, each varint length + bytes (not empty, no separator, no a-z, all
//   different); varint m records in rising id order, each varint id step (from 0, never 0),
//   varint word count + 1 (0: no record of that id), DWORD path hash, word indexes (varint).
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The characters that end a word in a keywords text: the search's whole-word separators.
inline constexpr const char* kKeywordWordSeparators = " ,.!?;:";

// A search of the keywords field alone, in the terms the index can answer.
struct KeywordItemsQuery {
    CStringArray words; // as the search compares them; none empty or holding a separator
    BOOL wholeWords = TRUE; // a keyword word must equal a word; else hold it
    BOOL allWords = FALSE; // every word must be found; else one is enough
};

class CKeywordItemIndex {
public:
    CKeywordItemIndex() = default;

    // --- What is known of each record --------------------------------------------------------
    void NoteRecord(DWORD id, const CString& path, const CString& keywords);
    void NoteNoRecord(DWORD id);
    // The record may have changed in a way nobody saw: it is read again when needed.
    void Forget(DWORD id);
    // Whether the record is known as of the last fold of the notes (a note since may be
    // missed, never a wrong answer given).
    BOOL Knows(DWORD id) const { return Find(id) != nullptr; }
    void Clear();

    // For each position of ids (an item list), read[i] = 1 when the item there has to be read
    // to answer the query exactly: it can match, its record is unknown, or it shares a path
    // with an item that can match. TRUE when every position was known.
    BOOL ItemsToRead(
        const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read);

    // --- Stream form -------------------------------------------------------------------------
    std::vector<BYTE> Store(std::uint64_t stamp);
    // FALSE, with out left empty, unless the bytes are a whole, intact index.
    static BOOL Load(const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out);

    // The keywords text cut into words as the index keeps them.
    static void SplitWords(const CString& text, std::vector<std::string>& words);
    static DWORD HashPath(const CString& path);

private:
    static constexpr DWORD kNoRecord = 0xFFFFFFFFu; // count of a known absent record
    static constexpr DWORD kUnknown = 0xFFFFFFFEu; // count of a forgotten one (log only)

    struct Entry {
        DWORD id;
        DWORD pathHash;
        DWORD first; // into m_refs
        DWORD count; // words, or kNoRecord / kUnknown
    };

    DWORD WordId(const std::string& word);
    void Append(DWORD id, DWORD pathHash, const std::vector<std::string>& words, DWORD count);
    // Folds the log into the sorted base: the last note of an id wins.
    void Settle();
    const Entry* Find(DWORD id) const; // in the base, after Settle

    std::vector<std::string> m_words; // word id -> word
    std::unordered_map<std::string, DWORD> m_wordIds;
    std::vector<DWORD> m_refs; // word ids of the entries, each entry a run
    std::vector<Entry> m_base; // sorted by id, one entry an id
    std::vector<Entry> m_log; // notes since the last Settle, in their order
};
