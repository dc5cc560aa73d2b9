// fuzz/platform/ole/compound_file_seeds.cpp
//
// Writes small compound files made by our own engine into the folder it is given: an empty
// file, mini-stream and regular streams, nested storages, many siblings.
#include "fuzz/seed_registry.h"
#include "platform/ole/ole.h"

#include <string>

namespace {

// MakeSeeds opens one root per file through Make and fills it through Put; kMode serves roots,
// storages and streams alike, and since it lacks STGM_TRANSACTED, nothing here calls Commit and
// releasing the pointers finishes each file.
constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;

// Widens byte by byte without decoding UTF-8, so names and the folder path must be ASCII.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void Put(IStorage* stg, const std::string& name, size_t size)
{
    ComPtr<IStream> stm;
    if (FAILED(stg->CreateStream(Wide(name).c_str(), kMode, 0, 0, stm.ReleaseAndGetAddressOf())))
        return;
    std::string bytes(size, '\0');
    // The size seeds the pattern, so streams differ: size 10 starts 10, 41, 72.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 31 + size);
    stm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
}

// The HRESULT is dropped; callers that go on to use the root test the pointer for null instead.
ComPtr<IStorage> Make(const std::string& folder, const std::string& name)
{
    ComPtr<IStorage> root;
    StgCreateDocfile(Wide(folder + "/" + name).c_str(), kMode, 0, root.ReleaseAndGetAddressOf());
    return root;
}

int MakeSeeds(const std::string& folder)
{
    Make(folder, "empty.stg"); // closed as soon as it is made
    if (ComPtr<IStorage> root = Make(folder, "streams.stg")) {
        Put(root.Get(), "a", 10);
        Put(root.Get(), "Abracadabra", 4);
        // Streams under 4096 bytes live in the mini stream, so exactly 4096 is the smallest that
        // takes regular sectors.
        Put(root.Get(), "cutoff", 4096);
        Put(root.Get(), "large", 9000);
    }
    if (ComPtr<IStorage> root = Make(folder, "nested.stg")) {
        ComPtr<IStorage> sub;
        if (SUCCEEDED(root->CreateStorage(u"THUMBS", kMode, 0, 0, sub.ReleaseAndGetAddressOf()))) {
            Put(sub.Get(), "1", 300);
            ComPtr<IStorage> deeper;
            if (SUCCEEDED(
                    sub->CreateStorage(u"inner", kMode, 0, 0, deeper.ReleaseAndGetAddressOf()))) {
                Put(deeper.Get(), "x", 70);
            }
        }
        Put(root.Get(), "top", 5000);
    }
    if (ComPtr<IStorage> root = Make(folder, "siblings.stg")) {
        // Sizes run from 0 to 117, so stream "0" stays empty and the others all fit the mini
        // stream.
        for (int i = 0; i < 40; ++i)
            Put(root.Get(), std::to_string(i), static_cast<size_t>(i * 3));
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_ole_compound_file", MakeSeeds);
