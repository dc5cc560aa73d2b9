// batch/memory_stream.cpp
//
// Memory streams over the OLE layer's global-memory stream.
#include "batch/memory_stream.h"

#include "platform/ole/hglobal_stream.h"

ComPtr<IStream> NewMemoryStream(const void* data, size_t size)
{
    ComPtr<IStream> stream;
    // TRUE makes the stream own its memory, which is freed with the last reference.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf())))
        return ComPtr<IStream>();
    ULONG written = 0;
    if (data && size)
        stream->Write(data, static_cast<ULONG>(size), &written);
    LARGE_INTEGER zero {};
    // Writing leaves the position behind the data, so a reader would find nothing without this
    // step back.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

std::vector<unsigned char> MemoryStreamBytes(IStream* stream)
{
    std::vector<unsigned char> bytes;
    if (!stream)
        return bytes;
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    // Seeking to the end yields the size; the position must return to the start before reading.
    stream->Seek(zero, STREAM_SEEK_END, &end);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    bytes.resize(static_cast<size_t>(end.QuadPart));
    ULONG got = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Cuts the buffer to what was really read.
    bytes.resize(got);
    return bytes;
}
