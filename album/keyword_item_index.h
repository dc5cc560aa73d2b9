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
// Stream "KeywordItems" (every number little-endian; varint: 7 bits a byte, low first;
// hash: FNV-1a, a 32-bit one folded from the 64-bit). A search opens the index by reading the
// header, the words and the tail, and then only the posting lists of the words it asks about:
// an album of 100,000 items answers one word from a few kilobytes. Writers read it whole.
//   header, 64 bytes: "KWIX", DWORD version 2, 8-byte stamp (the album's "ItemsStamp" when it
//     was written), DWORD sizes of the words, the postings, the tail and the paths, 8-byte
//     hashes of the words, the tail and the paths, 8-byte hash of the 56 bytes before it;
//   words: varint n, then n words in rising byte order (not empty, no separator, no a-z), each
//     varint length + bytes, varint size of its posting list, DWORD hash of that list;
//   postings: the words' lists one after the other, each varint count and the record ids in
//     rising order as varint steps (from 0, never 0);
//   tail: the ids the index knows, as varint r runs of varint gap (from the end of the last
//     run, never 0) and varint length (never 0); the known ids that have no record, varint
//     count and steps; the records whose path hash another record has too, varint count and
//     pairs of varint id step and DWORD path hash, in rising id order;
//   paths: a DWORD path hash for each known id that has a record, in rising id order.
// Version 3 is a version 2 index (the base) followed by notes of the records changed since the
// base was written, so that a writer puts into the stream what changed (the header, the
// notes) instead of all of it: the header as version 2's (its version 3, the sizes and hashes
// those of the base); then the notes: varint m, m records in rising id order, each varint id
// step (from 0, never 0), varint kind (0: known to have no record, 1: not known, k + 2: a
// record of k words), for a record a DWORD path hash and its k words (varint length +
// bytes); then the records whose path hash another record has too, as the whole index now
// has them (replacing the tail's), varint count and pairs of varint id step and DWORD path
// hash; last 16 bytes: "KWNT", DWORD size of the notes, 8-byte hash of the notes. A note
// replaces what the base says of its id. When the notes grow past an eighth of the base, the
// next writer stores the index whole again (version 2).
// Version 1, which albums written before kept, is read whole and written as version 2 by the
// next writer (OldForm): "KWIX", DWORD 1, 8-byte stamp, DWORD payload size, 8-byte hash of
// the payload, then the payload: varint n words, each varint length + bytes; varint m records
// in rising id order, each varint id step (from 0, never 0), varint word count + 1 (0: no
// record of that id), DWORD path hash, word indexes (varint).
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// Writes into a stream that holds expectedSize bytes of a stored index: header over its first
// bytes, and notes from notesAt on, the stream cut after them.
struct KeywordItemsChanges {
    size_t expectedSize = 0;
    std::vector<BYTE> header;
    size_t notesAt = 0;
    std::vector<BYTE> notes;
};

// Reads size bytes at offset of a stored index into out; FALSE when they could not be read.
using KeywordItemsSource = std::function<BOOL(size_t offset, size_t size, BYTE* out)>;

class CKeywordItemIndex {
public:
    CKeywordItemIndex();
    ~CKeywordItemIndex();
    CKeywordItemIndex(CKeywordItemIndex&&) noexcept;
    CKeywordItemIndex& operator=(CKeywordItemIndex&&) noexcept;

    // --- What is known of each record --------------------------------------------------------
    void NoteRecord(DWORD id, const CString& path, const CString& keywords);
    void NoteNoRecord(DWORD id);
    // The record may have changed in a way nobody saw: it is read again when needed.
    void Forget(DWORD id);
    // Whether the record is known as of the last fold of the notes (a note since may be
    // missed, never a wrong answer given).
    BOOL Knows(DWORD id) const;
    void Clear();

    // For each position of ids (an item list), read[i] = 1 when the item there has to be read
    // to answer the query exactly: it can match, its record is unknown, or it shares a path
    // with an item that can match. TRUE when every position was known.
    BOOL ItemsToRead(
        const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read);

    // --- Stream form -------------------------------------------------------------------------
    // The index whole (version 2).
    std::vector<BYTE> Store(std::uint64_t stamp);
    // What changed since the stored index this one was opened from (or last stored, see
    // KeepStored) was written, as writes into that stream (KeywordItemsChanges), which make it
    // a version 3 index. FALSE when there is no such stored index, it turns out damaged, or
    // the notes have grown to where the index is to be stored whole.
    BOOL StoreChanges(std::uint64_t stamp, KeywordItemsChanges& changes);
    // Whether the stream now holds what the last Store or StoreChanges gave (the next
    // StoreChanges builds on it), or anything else (it builds on nothing).
    void KeepStored(BOOL written);
    // FALSE, with out left empty, unless the bytes are a whole, intact index (either version).
    static BOOL Load(const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out);
    // Opens a stored index of size bytes that source reads, checking its header, words and
    // tail; the posting lists are read when a query needs them, and the whole index (checked
    // whole) before the first note. source must stay readable, and the stream unchanged, until
    // then. A version 1 index is read whole at once. FALSE, with out left empty, when what was
    // read is not an intact index.
    static BOOL Open(
        KeywordItemsSource source, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out);
    // The stored index was found damaged after it opened (a posting list, or the rest when it
    // was read whole): the index then knows nothing, and this stays TRUE until Clear.
    BOOL Damaged() const { return m_damaged; }
    // The index came from a version 1 stream: a writer should store it again.
    BOOL OldForm() const { return m_oldForm; }
    // What was read of the stored index so far, in bytes.
    size_t BytesRead() const;
    // Reads the rest of an opened stored index into the notes' form, so that the stream is
    // no longer needed; FALSE (and nothing known, Damaged) when it is not intact. TRUE at
    // once when no stored index is open.
    BOOL ReadWhole();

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

    struct Stored; // an opened stored index not read whole yet
    static BOOL LoadVersion1(
        const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out);
    // ItemsToRead from the opened stored index; FALSE when a posting list is damaged.
    BOOL StoredItemsToRead(const CDWordArray& ids, const KeywordItemsQuery& query,
        std::vector<BYTE>& read, BOOL& allKnown);
    void DropStored(BOOL damaged);

    DWORD WordId(const std::string& word);
    void Append(DWORD id, DWORD pathHash, const std::vector<std::string>& words, DWORD count);
    // Folds the log into the sorted base: the last note of an id wins.
    void Settle();
    const Entry* Find(DWORD id) const; // in the base, after Settle
    // The records whose path hash another record has too (id, hash), rising id; after Settle.
    std::vector<std::pair<DWORD, DWORD>> SharedPaths() const;
    // They as the stream form lists them: varint count, pairs of varint id step and DWORD hash.
    void PutSharedPaths(std::vector<BYTE>& out) const;

    std::vector<std::string> m_words; // word id -> word
    std::unordered_map<std::string, DWORD> m_wordIds;
    std::vector<DWORD> m_refs; // word ids of the entries, each entry a run
    std::vector<Entry> m_base; // sorted by id, one entry an id
    std::vector<Entry> m_log; // notes since the last Settle, in their order
    // The stored index the stream holds as far as StoreChanges may build on it: its header, where
    // its base ends (and notes begin) and its size; and the ids noted since that base was
    // written (unsorted, repeats allowed), which its next notes hold.
    struct InStream {
        std::vector<BYTE> header;
        size_t notesAt = 0;
        size_t size = 0;
    };
    std::unique_ptr<InStream> m_inStream;
    std::unique_ptr<InStream> m_pending; // what the last Store or StoreChanges gave
    BOOL m_pendingWhole = FALSE;
    std::vector<DWORD> m_changed;
    // While set, the stored index is the whole truth and the members above are empty.
    std::unique_ptr<Stored> m_stored;
    size_t m_bytesRead = 0; // of stored indexes since the last Clear
    BOOL m_damaged = FALSE;
    BOOL m_oldForm = FALSE;
};
