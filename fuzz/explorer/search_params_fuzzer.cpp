// fuzz/explorer/search_params_fuzzer.cpp
//
// The search criteria reader over arbitrary bytes: the whole record (first byte even) or the
// text part alone (odd); what it read must store and read back the same.
#include "explorer/search_params.h"

#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

bool Load(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& body)
{
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load);
        body(ar);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

std::vector<BYTE> Store(const std::function<void(CArchive&)>& body)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        body(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool textOnly = (data[0] & 1) != 0;
    const std::vector<BYTE> input(data + 1, data + size);
    auto run = [textOnly](CSearchParams& p) {
        return [&p, textOnly](CArchive& ar) {
            if (textOnly)
                p.SerializeTextPart(ar);
            else
                p.Serialize(ar);
        };
    };
    CSearchParams params;
    if (!Load(input, run(params)))
        return 0;
    params.PrepareText();
    params.MatchWords("some text, with words");
    params.MatchPathNames("/a/b/c.jpg");
    params.ReleasePrepared();
    const std::vector<BYTE> again = Store(run(params));
    CSearchParams back;
    if (!Load(again, run(back)) || Store(run(back)) != again)
        __builtin_trap(); // what the writer wrote, the reader must read the same
    return 0;
}
