// batch/memory_stream.h
//
// Memory streams for the stored forms of scenarios and their steps: a stream over a copy of
// some bytes (positioned at its start), and all the bytes a stream holds. Copies of steps go
// through them, and so do the tests and fuzzers of the stored forms.
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/stream.h"

#include <cstddef>
#include <vector>

// Null only when memory runs out.
ComPtr<IStream> NewMemoryStream(const void* data = nullptr, size_t size = 0);
// The whole content; the stream is left at its start.
std::vector<unsigned char> MemoryStreamBytes(IStream* stream);
