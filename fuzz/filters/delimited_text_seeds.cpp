// fuzz/filters/delimited_text_seeds.cpp
//
// Writes delimited text files made by our own writer, each after the byte that picks the
// options the fuzzer reads it with, into the folder it is given.
#include "filters/internal/text_data_source.h"
#include "fuzz/seed_registry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Save(const std::string& folder, const char* name, unsigned char pick, const std::string& bytes)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fputc(pick, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int MakeSeeds(const std::string& folder)
{
    const std::vector<std::vector<std::string>> rows = {
        { "Title", "Note", "Keywords" },
        { "a,b;c\td", "it's \"quoted\"", "line1\r\nline2\nline3" },
        { "", "''", "\"\"" },
        { "Łódź", "x", "\x1A not first" },
    };
    // pick, delimiter, qualifier (as in the fuzzer's table)
    const struct {
        unsigned char pick;
        char delimiter;
        char qualifier;
        const char* name;
    } kinds[] = {
        { 0, ',', '\'', "comma_apostrophe" },
        { 1, ',', '"', "comma_quote" },
        { 2, ';', '"', "semicolon_quote" },
        { 3, '\t', 0, "tab_plain" },
    };
    for (const auto& kind : kinds) {
        std::string bytes;
        for (const auto& row : rows)
            bytes += corvacnv::FormatDelimitedLine(row, kind.delimiter, kind.qualifier);
        Save(folder, kind.name, kind.pick, bytes);
    }
    Save(folder, "table", 0,
        "'a,b',c\n'it''s',x\n'x'junk,y\na,,b\na,b,\n\n'line1\nline2',z\r\n\x1A\n");
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_filters_delimited_text", MakeSeeds);
