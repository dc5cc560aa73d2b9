// tests/batch/batch_test_util.h
//
// What the batch tests share: memory streams and their bytes, small pictures written as
// files, a bag with one reference that is released with the test, and a destination folder
// that refuses to be written.
#pragma once

#include "batch/param_bag.h"
#include "batch/scenario_function.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"

#include <string>
#include <vector>

namespace batch_test {

ComPtr<IStream> NewMemoryStream();
ComPtr<IStream> StreamOver(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> StreamBytes(IStream* stream);

// Little-endian writers for golden streams.
void PutDword(std::vector<unsigned char>& out, unsigned value);
void PutString(std::vector<unsigned char>& out, const std::string& text); // archive form

// A w x h 24-bit picture of one colour written in the kit's format; FALSE when it failed.
bool WritePicture(const std::string& path, int w, int h, unsigned rgb, int format);

struct BagHolder {
    ComPtr<CParamBag> held = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    CParamBag* const bag = held.Get(); // held's
};

// A step made by the factory, released with the holder.
template <class T> struct StepHolder {
    explicit StepHolder(DWORD id)
    {
        CreateScenarioFunction(held.GetAddressOf(), id);
        step = static_cast<T*>(held.Get());
    }
    T* operator->() const { return step; }
    ComPtr<IScenarioFunction> held;
    T* step = nullptr; // held's
};

// For its scope the OS call table refuses writing under folder, as a full disk does (full:
// every write fails) or a read-only file system (nothing there opens for writing); the
// folder's neighbours are written as ever.
struct RefusingDestination {
    RefusingDestination(const std::string& folder, bool full);
    ~RefusingDestination();
    RefusingDestination(const RefusingDestination&) = delete;
    RefusingDestination& operator=(const RefusingDestination&) = delete;
};

} // namespace batch_test
