// fuzz/album/keyword_items_seeds.cpp
//
// Writes "KeywordItems" streams made by the index's own writer into the folder it is given
// (one with notes of changes after it), and one in the old form made by the tests' writer of
// it (tests/support/old_keyword_items.h).
#include "album/keyword_item_index.h"
#include "fuzz/seed_registry.h"
#include "tests/support/old_keyword_items.h"

#include <algorithm>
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

    // Two records of one path, runs of ids with gaps, and words many records share.
    CKeywordItemIndex shared;
    for (DWORD id = 1; id < 300; ++id) {
        if (id % 50 == 0)
            continue;
        if (id % 17 == 0) {
            shared.NoteNoRecord(id);
            continue;
        }
        CString path;
        path.Format("/p/%u.jpg", id % 23 == 0 ? id - 1 : id);
        shared.NoteRecord(id, path, id % 3 ? "sea a" : "beach, seaside");
    }
    const std::vector<BYTE> sharedBytes = shared.Store(5);
    SaveKeywordItems(folder, "shared", sharedBytes);

    // The same with notes of changes put into it as a close puts them.
    CKeywordItemIndex changed;
    std::uint64_t stamp = 0;
    if (CKeywordItemIndex::Load(sharedBytes.data(), sharedBytes.size(), stamp, changed)) {
        changed.NoteRecord(400, "/p/1.jpg", "volcano sea");
        changed.NoteRecord(3, "/p/3.jpg", "");
        changed.NoteNoRecord(4);
        changed.Forget(5);
        KeywordItemsChanges changes;
        if (changed.StoreChanges(6, changes)) {
            std::vector<BYTE> bytes(sharedBytes.begin(), sharedBytes.begin() + changes.notesAt);
            std::copy(changes.header.begin(), changes.header.end(), bytes.begin());
            bytes.insert(bytes.end(), changes.notes.begin(), changes.notes.end());
            SaveKeywordItems(folder, "with_notes", bytes);
        }
    }

    std::vector<glimmora::test::OldKeywordRecord> old(3);
    old[0] = { 1, true, CKeywordItemIndex::HashPath("/p/1.jpg"), { "SEA", "SUNSET" } };
    old[1] = { 2, false, 0, {} };
    old[2] = { 4, true, CKeywordItemIndex::HashPath("/p/1.jpg"), { "A" } };
    SaveKeywordItems(folder, "old_form", glimmora::test::OldKeywordItemsStream(9, old));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_album_keyword_items", MakeKeywordItemsSeeds);
