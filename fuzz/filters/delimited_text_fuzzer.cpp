// fuzz/filters/delimited_text_fuzzer.cpp
//
// The delimited text reader over arbitrary bytes: the first byte picks the delimiter and the
// qualifier, the rest is the file. Every line read is split, and with a qualifier the fields
// written back by the writer must read back the same.
#include "filters/internal/text_data_source.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// delimiter, qualifier
const char kOptions[][2] = {
    { ',', '\'' },
    { ',', '"' },
    { ';', '"' },
    { '\t', 0 },
    { ' ', '\'' },
    { '|', '"' },
    { 0, '"' },
    { ',', 0 },
};

// A reader over bytes in memory, handing them out in blocks as a file would.
corvacnv::CLineReader ReaderOver(const uint8_t* data, size_t size, char delimiter, char qualifier)
{
    auto at = std::make_shared<size_t>(0);
    return corvacnv::CLineReader(delimiter, qualifier, [=](char* buffer, DWORD want, DWORD* got) {
        const size_t n = std::min<size_t>(want, size - *at);
        std::memcpy(buffer, data + *at, n);
        *at += n;
        *got = static_cast<DWORD>(n);
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& options = kOptions[data[0] % (sizeof kOptions / sizeof kOptions[0])];
    const char delimiter = options[0], qualifier = options[1];
    ++data;
    --size;
    corvacnv::CLineReader reader = ReaderOver(data, size, delimiter, qualifier);
    std::string line;
    for (int lines = 0; lines < 100000; ++lines) {
        const auto r = reader.ReadLine(line);
        if (r < 0)
            break;
        if (line.size() > corvacnv::kMaxLineBytes)
            __builtin_trap(); // the reader's bound
        const std::vector<std::string> fields
            = corvacnv::SplitDelimitedLine(line, delimiter, qualifier);
        if (qualifier && delimiter && !fields.empty()) {
            const std::string written = corvacnv::FormatDelimitedLine(fields, delimiter, qualifier);
            corvacnv::CLineReader again
                = ReaderOver(reinterpret_cast<const uint8_t*>(written.data()), written.size(),
                    delimiter, qualifier);
            std::string back;
            const auto r2 = again.ReadLine(back);
            if (r2 == corvacnv::CLineReader::kLine
                && corvacnv::SplitDelimitedLine(back, delimiter, qualifier) != fields)
                __builtin_trap(); // what the writer wrote, the reader must read
        }
        if (r == corvacnv::CLineReader::kLast)
            break;
    }
    return 0;
}
