// fuzz/filters/xml_dataset_fuzzer.cpp
//
// The XML import over arbitrary bytes: the file is parsed, every name, record and list is
// read, and the records are exported and imported again, which must give as many records.
#include "filters/internal/bstr_text.h"
#include "filters/internal/xml_data_source.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The process number keeps fuzzers running side by side apart. Within one process the path stays
// the same, so each input overwrites the last.
std::string TempPath(const char* kind)
{
    return std::string("/tmp/fuzz_filters_xml_") + std::to_string(getpid()) + kind;
}

// The position in names is the field number, which the export relies on.
struct Read {
    std::vector<std::string> names;
    std::vector<ComPtr<IKdxRecord>> records;
};

// A file the reader refuses gives an empty result rather than an error, so the caller then exports
// a dataset with no fields and no records.
Read ImportFile(const std::string& path)
{
    Read out;
    ComPtr<IKdxDataSource> source;
    if (FAILED(corvacnv::CXmlDataSource::CreateReader(path, source.GetAddressOf())))
        return out;
    source->Start();
    LONG count = 0;
    source->GetFieldCount(&count);
    for (int i = 0; i < count; ++i) {
        BSTR name = nullptr;
        if (source->GetFieldName(i, &name) != S_OK)
            __builtin_trap(); // every number below the count has a name
        out.names.push_back(corvacnv::Utf8FromBstr(name));
        SysFreeString(name);
    }
    BSTR text = nullptr;
    if (source->GetCategories(&text) == S_OK)
        SysFreeString(text);
    // The old string may have been freed, so its pointer must not be passed on.
    text = nullptr;
    if (source->GetCustomFields(&text) == S_OK)
        SysFreeString(text);
    IKdxRecord* record = nullptr;
    // The first result other than S_OK ends the list, be it the end or a failure. The records are
    // used after this source is released.
    while (source->GetNextRecord(&record) == S_OK)
        out.records.push_back(ComPtr<IKdxRecord>::Adopt(record));
    source->Stop();
    return out;
}

void RemoveTemporaries()
{
    std::remove(TempPath(".in").c_str());
    std::remove(TempPath(".out").c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static is initialised once, so the removal is registered once however many inputs are run.
    static const bool cleanup = std::atexit(RemoveTemporaries) == 0;
    (void)cleanup;
    const std::string in = TempPath(".in"), out = TempPath(".out");
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const Read first = ImportFile(in);

    ComPtr<IKdxDataSource> writer;
    if (FAILED(corvacnv::CXmlDataSource::CreateWriter(out, writer.GetAddressOf())))
        return 0;
    writer->Start();
    // Fields are created under the numbers they were read with, so that the records' values still
    // match them. All are created as not custom, whatever they were in the input.
    for (size_t i = 0; i < first.names.size(); ++i) {
        BSTR name = corvacnv::BstrFromUtf8(first.names[i]);
        writer->CreateField(static_cast<int>(i), name, 0);
        SysFreeString(name);
    }
    for (const auto& record : first.records) {
        LONG result = 0;
        // Success takes both: the return code and the separate result.
        if (writer->SaveRecord(record.Get(), &result) != S_OK || result != 0)
            __builtin_trap();
    }
    writer->Stop();
    if (writer->Close() != S_OK)
        __builtin_trap();
    // The writer is let go before its file is opened for reading.
    writer = nullptr;
    const Read second = ImportFile(out);
    // Only the number of records is compared, not their values. With 3 records read at first, an
    // export that cannot be opened counts as 0 and traps.
    if (second.records.size() != first.records.size())
        __builtin_trap(); // what the writer wrote, the reader must read
    return 0;
}
