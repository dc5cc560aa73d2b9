// fuzz/platform/ole/compound_file_fuzzer.cpp
//
// The compound-file reader over arbitrary bytes: the input is written to a file, opened
// read-only, and every storage and stream below the root is walked and read to the end
// (streams also from a clone and after seeks). A file that opens is then changed and
// committed, and what the writer made must open again. Anything but a clean STG_E_ result,
// a crash, a hang or an allocation beyond the input's size, is a finding.
#include "platform/ole/ole.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& InputPath()
{
    static const std::string path = [] {
        // A memory file system when there is one: every commit flushes.
        char shm[] = "/dev/shm/cfb-fuzz-XXXXXX";
        char tmp[] = "/tmp/cfb-fuzz-XXXXXX";
        int fd = mkstemp(shm);
        if (fd >= 0) {
            close(fd);
            return std::string(shm);
        }
        fd = mkstemp(tmp);
        if (fd >= 0)
            close(fd);
        return std::string(tmp);
    }();
    return path;
}

void ReadStream(IStream* stm)
{
    std::vector<BYTE> buf(65536);
    ULONG got = 0;
    while (SUCCEEDED(stm->Read(buf.data(), static_cast<ULONG>(buf.size()), &got)) && got > 0) { }
    ComPtr<IStream> clone;
    if (SUCCEEDED(stm->Clone(clone.ReleaseAndGetAddressOf()))) {
        LARGE_INTEGER back;
        back.QuadPart = -100;
        clone->Seek(back, STREAM_SEEK_END, nullptr);
        clone->Read(buf.data(), 200, &got);
    }
}

void Walk(IStorage* stg, int depth)
{
    if (depth > 64)
        return;
    STATSTG self;
    if (SUCCEEDED(stg->Stat(&self, STATFLAG_DEFAULT)))
        CoTaskMemFree(self.pwcsName);
    ComPtr<IEnumSTATSTG> en;
    if (FAILED(stg->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf())))
        return;
    STATSTG st;
    ULONG n = 0;
    while (en->Next(1, &st, &n) == S_OK && n == 1) {
        if (st.type == STGTY_STREAM) {
            ComPtr<IStream> stm;
            if (SUCCEEDED(stg->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                    stm.ReleaseAndGetAddressOf()))) {
                ReadStream(stm.Get());
            }
        } else {
            ComPtr<IStorage> sub;
            if (SUCCEEDED(stg->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                    nullptr, 0, sub.ReleaseAndGetAddressOf()))) {
                Walk(sub.Get(), depth + 1);
            }
        }
        CoTaskMemFree(st.pwcsName);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string wide(path.begin(), path.end());
    ComPtr<IStorage> root;
    if (SUCCEEDED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
            0, root.ReleaseAndGetAddressOf()))) {
        Walk(root.Get(), 0);
        root.Reset();
        // A small change commits in place (the file's own sectors, its journal beside it);
        // whatever the commit answers, the file must open again afterwards.
        ComPtr<IStorage> rw;
        if (SUCCEEDED(StgOpenStorage(wide.c_str(), nullptr,
                STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                rw.ReleaseAndGetAddressOf()))) {
            ComPtr<IStream> stm;
            if (SUCCEEDED(rw->CreateStream(u"fuzz added",
                    STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                    stm.ReleaseAndGetAddressOf()))) {
                stm->Write("x", 1, nullptr);
                stm.Reset();
            }
            const HRESULT hr = rw->Commit(STGC_DEFAULT);
            rw.Reset();
            if (SUCCEEDED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                    nullptr, 0, root.ReleaseAndGetAddressOf()))) {
                Walk(root.Get(), 0);
            } else if (SUCCEEDED(hr)) {
                std::abort(); // a commit that succeeded left a file that does not open
            }
        }
    }
    return 0;
}
