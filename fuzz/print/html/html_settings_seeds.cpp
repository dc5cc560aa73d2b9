// fuzz/print/html/html_settings_seeds.cpp
//
// Writes, into the folder given as the only argument, the settings block of each gallery
// kind as our writer stores it.
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"
#include "print/html/html_settings.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    for (DWORD kind = 1; kind <= 3; ++kind) {
        HtmlGeneratorSettings s;
        s.Kind = kind;
        ComPtr<IStream> stream;
        CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf());
        if (FAILED(SaveHtmlSettings(s, stream.Get())))
            return 1;
        LARGE_INTEGER zero {};
        ULARGE_INTEGER end {};
        stream->Seek(zero, STREAM_SEEK_END, &end);
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        std::vector<unsigned char> bytes(size_t(end.QuadPart));
        ULONG got = 0;
        stream->Read(bytes.data(), ULONG(bytes.size()), &got);
        const std::string path = std::string(argv[1]) + "/kind" + std::to_string(kind) + ".bin";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    return 0;
}
