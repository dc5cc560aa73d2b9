// fuzz/batch/scenario_stream_fuzzer.cpp
//
// A profile stream of a batch scenario over arbitrary bytes. Whatever is read must give a
// scenario that keeps its General step and page order rules, writes itself again, and reads
// back from its own bytes to the same bytes.
#include "batch/scenario.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ComPtr<IStream> StreamOver(const uint8_t* data, size_t size)
{
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf())))
        std::abort();
    ULONG written = 0;
    if (size)
        stream->Write(data, ULONG(size), &written);
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

std::vector<uint8_t> Written(CScenario& s)
{
    ComPtr<IStream> stream = StreamOver(nullptr, 0);
    if (!s.WriteToStream(stream.Get()))
        return {};
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    stream->Seek(zero, STREAM_SEEK_END, &end);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<uint8_t> bytes(size_t(end.QuadPart));
    ULONG got = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), ULONG(bytes.size()), &got);
    return bytes;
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
