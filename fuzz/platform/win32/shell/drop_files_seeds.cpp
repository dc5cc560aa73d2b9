// fuzz/platform/win32/shell/drop_files_seeds.cpp
//
// Writes dropped-file lists into the folder it is given: ones made by our own maker (one
// name, several with UTF-8 and spaces, none) and a UTF-16 list as other programs write them.
#include "fuzz/seed_registry.h"
#include "platform/win32/shell/shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Save(const std::string& path, const void* bytes, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
}

void SaveBlock(const std::string& path, HGLOBAL block)
{
    if (!block)
        return;
    Save(path, GlobalLock(block), GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
}

int MakeSeeds(const std::string& folder)
{
    SaveBlock(
        folder + "/one.drop", glimmora::CreateDropFiles({ "/photos/a.jpg" }, { 1, 2 }, FALSE));
    SaveBlock(folder + "/many.drop",
        glimmora::CreateDropFiles(
            { "/my photos/\xC3\xA9t\xC3\xA9.jpg", "/b", "/c/d e/f.png" }, { 300, 40 }, TRUE));
    SaveBlock(folder + "/none.drop", glimmora::CreateDropFiles({}, { 0, 0 }, FALSE));

    DROPFILES header { sizeof(DROPFILES), { 5, 6 }, FALSE, TRUE };
    std::vector<unsigned char> wide(sizeof header);
    std::memcpy(wide.data(), &header, sizeof header);
    for (char16_t c : std::u16string(u"/a/\u00e9.jpg"))
        wide.insert(wide.end(),
            { static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8) });
    wide.insert(wide.end(), { 0, 0, 0, 0 });
    Save(folder + "/wide.drop", wide.data(), wide.size());
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_win32_shell_drop_files", MakeSeeds);
