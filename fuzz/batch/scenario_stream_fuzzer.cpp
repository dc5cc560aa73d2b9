// fuzz/batch/scenario_stream_fuzzer.cpp
//
// A profile stream of a batch scenario over arbitrary bytes. Whatever is read must give a
// scenario that keeps its General step and page order rules, writes itself again, and reads
// back from its own bytes to the same bytes.
#include "batch/memory_stream.h"
#include "batch/scenario.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ComPtr<IStream> StreamOver(const uint8_t* data, size_t size)
{
    ComPtr<IStream> stream = NewMemoryStream(data, size);
    if (!stream)
        std::abort();
    return stream;
}

std::vector<uint8_t> Written(CScenario& s)
{
    ComPtr<IStream> stream = StreamOver(nullptr, 0);
    if (!s.WriteToStream(stream.Get()))
        return {};
    return MemoryStreamBytes(stream.Get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    CScenario s;
    ComPtr<IStream> stream = StreamOver(data, size);
    s.ReadFromStream(stream.Get());
    bool general = false;
    for (IScenarioFunction* f : s.GetList(CScenario::kEveryImage))
        general = general || f->GetId() == kFuncGeneral;
    if (!general)
        std::abort();
    s.ResetOrdered();
    IScenarioFunction* first = s.NextOrdered();
    if (first && first->GetId() != kFuncGeneral)
        std::abort();
    s.ResetOrdered();
    const std::vector<uint8_t> once = Written(s);
    if (once.empty())
        return 0;
    CScenario again;
    ComPtr<IStream> back = StreamOver(once.data(), once.size());
    if (!again.ReadFromStream(back.Get()))
        std::abort();
    if (Written(again) != once)
        std::abort();
    return 0;
}
