// fuzz/imagewindow/function_settings_seeds.cpp
//
// Writes, into the folder it is given, one seed per function of the table: the row's
// index byte followed by the function's default parameters as our writer stores them; and
// a Resize to 250,000 percent, a valid setting whose picture the fuzzer must refuse at once.
#include "fuzz/seed_registry.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/image_function.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool WriteSeed(const std::string& path, int row, IImageFunction* f)
{
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
    f->SaveToStream(stream.Get());
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    stream->Seek(zero, STREAM_SEEK_END, &end);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> bytes(size_t(end.QuadPart) + 1);
    bytes[0] = BYTE(row);
    ULONG read = 0;
    if (end.QuadPart)
        stream->Read(bytes.data() + 1, ULONG(end.QuadPart), &read);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    return std::fclose(out) == 0;
}

int MakeSeeds(const std::string& folder)
{
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const WORD id = GetImageFunctionInfo(i)->id;
        ComPtr<IImageFunction> f;
        if (FAILED(CreateImageFunction(f.GetAddressOf(), id)))
            return 1;
        char name[32];
        std::snprintf(name, sizeof name, "function_%u", unsigned(id));
        if (!WriteSeed(folder + "/" + name, i, f.Get()))
            return 1;
        if (id != 1400) // Resize
            continue;
        PropertyValue huge;
        huge.SetScalar(PVK_UINT32, 250000);
        if (!f->SetParameter(PID_RESIZE_WIDTH, huge) || !f->SetParameter(PID_RESIZE_HEIGHT, huge)
            || !WriteSeed(folder + "/resize_250000_percent", i, f.Get()))
            return 1;
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagewindow_function_settings", MakeSeeds);
