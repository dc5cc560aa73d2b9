// fuzz/explorer/search_params_seeds.cpp
//
// Writes search criteria records made by our own writer, each after the byte that picks the
// whole record (0) or the text part (1), into the folder it is given.
#include "explorer/search_params.h"
#include "fuzz/seed_registry.h"

#include "platform/afx/archive.h"
#include "platform/afx/file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Puts the pick byte first and the record right after it. The fuzzer looks at the lowest bit of
// that byte alone to choose between Serialize and SerializeTextPart, so the branch taken here must
// agree with it.
void Save(const std::string& folder, const char* name, BYTE pick, CSearchParams& p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        if (pick)
            p.SerializeTextPart(ar);
        else
            p.Serialize(ar);
        // The archive buffers what is stored, so it is closed before the length is taken;
        // otherwise the tail of the record could be missing.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Storing left the position at the end, where Read would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fputc(pick, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int MakeSeeds(const std::string& folder)
{
    CSearchParams plain;
    Save(folder, "criteria_default", 0, plain);
    CSearchParams full;
    full.m_albumPaths.Add("/a/one.kda");
    full.m_searchText = "red car";
    full.m_useText = 1;
    full.m_textMode = kTextAnyWord;
    // The cast wraps: -15 is kept as 0xFFFFFFF1.
    full.m_chosenExifFields.Add(static_cast<DWORD>(-15));
    full.m_categoryNames.Add("Family");
    full.m_folderPatterns = "*/trip*";
    full.m_namePatterns = "*.jpg;*.png";
    full.m_dateRange.m_mode = kDateBetween;
    Save(folder, "criteria_full", 0, full);
    // The same object as above, stored through its text part alone.
    Save(folder, "criteria_text", 1, full);
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_explorer_search_params", MakeSeeds);
