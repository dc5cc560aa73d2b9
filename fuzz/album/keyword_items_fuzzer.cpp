// fuzz/album/keyword_items_fuzzer.cpp
//
// The reader of an album's "KeywordItems" stream over arbitrary bytes. What it takes must
// answer a query over any item list, and what the writer makes of it must read back to the
// same bytes again.
#include "album/keyword_item_index.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CKeywordItemIndex index;
    std::uint64_t stamp = 0;
    if (!CKeywordItemIndex::Load(data, size, stamp, index))
        return 0;
    CDWordArray ids;
    for (DWORD id : { 0u, 1u, 2u, 3u, 7u, 1000u, 0xFFFFFFFFu })
        ids.Add(id);
    for (BOOL whole : { TRUE, FALSE }) {
        KeywordItemsQuery query;
        query.words.Add("A");
        query.words.Add("SEA");
        query.wholeWords = whole;
        std::vector<BYTE> read;
        index.ItemsToRead(ids, query, read);
        if (read.size() != static_cast<size_t>(ids.GetSize()))
            __builtin_trap();
    }
    const std::vector<BYTE> written = index.Store(stamp);
    CKeywordItemIndex back;
    std::uint64_t backStamp = 0;
    if (!CKeywordItemIndex::Load(written.data(), written.size(), backStamp, back)
        || backStamp != stamp || back.Store(stamp) != written)
        __builtin_trap(); // what the writer wrote, the reader must read
    return 0;
}
