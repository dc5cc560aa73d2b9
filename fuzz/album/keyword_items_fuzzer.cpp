// fuzz/album/keyword_items_fuzzer.cpp
//
// The reader of an album's "KeywordItems" stream over arbitrary bytes, both ways it reads:
// opened and read only as far as a query needs (a search), and read whole (a writer). What
// either takes must answer a query over any item list without a fault, the two must agree
// where both took the bytes, what the writer makes of it must read back to the same bytes
// again, and a change put into the stream as a close puts it must read back as it was made.
#include "album/keyword_item_index.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDWordArray ids;
    for (DWORD id : { 0u, 1u, 2u, 3u, 7u, 1000u, 0xFFFFFFFFu })
        ids.Add(id);
    std::vector<KeywordItemsQuery> queries;
    for (BOOL whole : { TRUE, FALSE }) {
        for (BOOL all : { TRUE, FALSE }) {
            KeywordItemsQuery query;
            query.words.Add("A");
            query.words.Add("SEA");
            query.wholeWords = whole;
            query.allWords = all;
            queries.push_back(query);
        }
    }

    auto source = [data, size](size_t offset, size_t n, BYTE* out) -> BOOL {
        if (offset > size || n > size - offset)
            return FALSE;
        std::memcpy(out, data + offset, n);
        return TRUE;
    };
    CKeywordItemIndex opened;
    std::uint64_t openedStamp = 0;
    const BOOL opens = CKeywordItemIndex::Open(source, size, openedStamp, opened);
    std::vector<std::vector<BYTE>> openedAnswers;
    for (const KeywordItemsQuery& query : queries) {
        std::vector<BYTE> read;
        opened.ItemsToRead(ids, query, read);
        if (read.size() != static_cast<size_t>(ids.GetSize()))
            __builtin_trap();
        openedAnswers.push_back(read);
    }
    opened.ReadWhole();

    CKeywordItemIndex index;
    std::uint64_t stamp = 0;
    if (!CKeywordItemIndex::Load(data, size, stamp, index))
        return 0;
    if (!opens || openedStamp != stamp)
        __builtin_trap(); // what reads whole opens too
    for (size_t q = 0; q < queries.size(); ++q) {
        std::vector<BYTE> read;
        index.ItemsToRead(ids, queries[q], read);
        if (read.size() != static_cast<size_t>(ids.GetSize()) || read != openedAnswers[q])
            __builtin_trap(); // an intact index answers alike however it was read
    }
    const std::vector<BYTE> written = index.Store(stamp);
    CKeywordItemIndex back;
    std::uint64_t backStamp = 0;
    if (!CKeywordItemIndex::Load(written.data(), written.size(), backStamp, back)
        || backStamp != stamp || back.Store(stamp) != written)
        __builtin_trap(); // what the writer wrote, the reader must read

    // A change put into the stream as a close puts it (header and notes, the rest as it is)
    // reads back as the index that took the change answers.
    index.NoteRecord(2, "/p/fuzzed.jpg", "sea, a");
    index.NoteNoRecord(3);
    KeywordItemsChanges changes;
    if (!index.StoreChanges(stamp + 1, changes))
        return 0;
    if (changes.expectedSize != size || changes.notesAt > size
        || changes.header.size() > changes.notesAt)
        __builtin_trap();
    std::vector<BYTE> changed(data, data + changes.notesAt);
    std::memcpy(changed.data(), changes.header.data(), changes.header.size());
    changed.insert(changed.end(), changes.notes.begin(), changes.notes.end());
    CKeywordItemIndex after;
    if (!CKeywordItemIndex::Load(changed.data(), changed.size(), backStamp, after)
        || backStamp != stamp + 1)
        __builtin_trap();
    for (const KeywordItemsQuery& query : queries) {
        std::vector<BYTE> expected, read;
        index.ItemsToRead(ids, query, expected);
        after.ItemsToRead(ids, query, read);
        if (read != expected)
            __builtin_trap();
    }
    return 0;
}
