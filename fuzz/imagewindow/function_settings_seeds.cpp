// fuzz/imagewindow/function_settings_seeds.cpp
//
// Writes, into the folder it is given, one seed per function of the table: the row's
// index byte followed by the function's default parameters as our writer stores them.
#include "fuzz/seed_registry.h"
#include "imageedit/image_function.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int MakeSeeds(const std::string& folder)
{
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        ComPtr<IImageFunction> f;
        if (FAILED(CreateImageFunction(f.GetAddressOf(), GetImageFunctionInfo(i)->id)))
            return 1;
        ComPtr<IStream> stream;
        CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
        f->SaveToStream(stream.Get());
        LARGE_INTEGER zero {};
        ULARGE_INTEGER end {};
        stream->Seek(zero, STREAM_SEEK_END, &end);
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        std::vector<BYTE> bytes(size_t(end.QuadPart) + 1);
        bytes[0] = BYTE(i);
        ULONG read = 0;
        if (end.QuadPart)
            stream->Read(bytes.data() + 1, ULONG(end.QuadPart), &read);
        stream.Reset();
        f.Reset();
        char name[32];
        std::snprintf(name, sizeof name, "function_%u", unsigned(GetImageFunctionInfo(i)->id));
        FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
        if (!out)
            return 1;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagewindow_function_settings", MakeSeeds);
