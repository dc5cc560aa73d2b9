// fuzz/album/keyword_items_seeds.cpp
//
// Writes "KeywordItems" streams made by the index's own writer into the folder it is given.
#include "album/keyword_item_index.h"
#include "fuzz/seed_registry.h"

#include <cstdio>
#include <string>

namespace {

void SaveKeywordItems(const std::string& folder, const char* name, const std::vector<BYTE>& bytes)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int MakeKeywordItemsSeeds(const std::string& folder)
{
    CKeywordItemIndex empty;
    SaveKeywordItems(folder, "empty", empty.Store(1));

    CKeywordItemIndex some;
    some.NoteRecord(1, "/p/1.jpg", "Sea, sunset");
    some.NoteRecord(2, "/p/2.jpg", "mountain;snow sea");
    some.NoteRecord(3, "/p/1.jpg", "");
    some.NoteNoRecord(7);
    some.NoteRecord(1000, "/p/x.jpg", "a b c d e f g");
    SaveKeywordItems(folder, "some", some.Store(0x1122334455667788ULL));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_album_keyword_items", MakeKeywordItemsSeeds);
