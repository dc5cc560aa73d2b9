// tests/batch/batch_test_util.cpp
//
// Helpers of the batch tests.
#include "batch_test_util.h"

#include "batch/memory_stream.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit.h"

#include <cstring>

namespace batch_test {

ComPtr<IStream> NewMemoryStream()
{
    return ::NewMemoryStream();
}

ComPtr<IStream> StreamOver(const std::vector<unsigned char>& bytes)
{
    return ::NewMemoryStream(bytes.data(), bytes.size());
}

std::vector<unsigned char> StreamBytes(IStream* stream)
{
    return MemoryStreamBytes(stream);
}

void PutDword(std::vector<unsigned char>& out, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutString(std::vector<unsigned char>& out, const std::string& text)
{
    out.push_back(static_cast<unsigned char>(text.size())); // the tests keep texts short
    out.insert(out.end(), text.begin(), text.end());
}

bool WritePicture(const std::string& path, int w, int h, unsigned rgb, int format)
{
    KitBitmap* bitmap = NewBitmap(w, h, 24, rgb, nullptr);
    if (!bitmap)
        return false;
    const int rc = KitSaveFile(path.c_str(), bitmap, format, 24, 0, 0, nullptr);
    FreeBitmap(bitmap);
    return rc == KIT_SUCCESS;
}

} // namespace batch_test
