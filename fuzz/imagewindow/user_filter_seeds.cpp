// fuzz/imagewindow/user_filter_seeds.cpp
//
// Writes, into the folder it is given, user filter files made by our writer: the default
// filter, a 3 x 3 and an 11 x 11 filter, and one with divisor and bias alone.
#include "fuzz/seed_registry.h"
#include "imageedit/image_function.h"
#include "imageedit/user_filter_file.h"
#include "platform/ole/com_ptr.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A filter of the given matrix (size 0: the defaults), as a user filter file.
bool WriteSeed(const std::string& path, int size, long divisor, long bias)
{
    ComPtr<IImageFunction> f;
    if (FAILED(CreateImageFunction(f.GetAddressOf(), 900)))
        return false;
    if (size > 0) {
        ComPtr<IPropertySet> set;
        CreatePropertySet(set.GetAddressOf());
        set->SetUInt32ById(23, DWORD(divisor));
        set->SetUInt32ById(24, DWORD(bias));
        set->SetUInt32ById(25, DWORD(size));
        std::vector<int32_t> matrix(size_t(size) * size_t(size));
        for (size_t i = 0; i < matrix.size(); ++i)
            matrix[i] = int32_t(i % 7) - 3;
        set->SetBinaryById(26, matrix.data(), DWORD(matrix.size() * 4));
        LoadParametersFromSet(f.Get(), set.Get());
    }
    std::vector<BYTE> bytes;
    const bool ok = SUCCEEDED(WriteUserFilter(f.Get(), bytes));
    f.Reset();
    FILE* out = ok ? std::fopen(path.c_str(), "wb") : nullptr;
    if (!out)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return true;
}

int MakeSeeds(const std::string& folder)
{
    const bool ok = WriteSeed(folder + "/default.kdf", 0, 0, 0)
        && WriteSeed(folder + "/three.kdf", 3, 1, 0) && WriteSeed(folder + "/eleven.kdf", 11, 9, -4)
        && WriteSeed(folder + "/one.kdf", 1, 2, 100);
    return ok ? 0 : 1;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagewindow_user_filter", MakeSeeds);
