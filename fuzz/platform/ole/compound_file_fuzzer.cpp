// fuzz/platform/ole/compound_file_fuzzer.cpp
//
// The compound-file reader over arbitrary bytes: the input is written to a file, opened
// read-only, and every storage and stream below the root is walked and read to the end
// (streams also from a clone and after seeks), and so is the same file opened on demand: what
// the whole reading accepts, the reading on demand must give alike, and elements are looked up
// by name before their storages are listed. A file that opens is then changed and committed,
// and what the writer made must open again; so must what the release of a direct-mode root
// that changed it leaves. Anything but a clean STG_E_ result, a crash, a
// hang, a difference between the two readings or an allocation beyond the input's size, is a
// finding.
#include "platform/ole/ole.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// What a walk found: "a/b" -> the stream's first bytes (up to 64 KB) and its size, "a/" -> ""
// for a storage, "<where>!" -> the result of a call that failed.
using Found = std::map<std::string, std::string>;

std::string Utf8(const OLECHAR* name)
{
    std::string out;
    for (const OLECHAR* p = name; *p; ++p)
        out.push_back(static_cast<char>(*p < 0x80 ? *p : '?'));
    return out;
}

void ReadStream(IStream* stm, std::string& out)
{
    std::vector<BYTE> buf(65536);
    ULONG got = 0;
    HRESULT hr = stm->Read(buf.data(), static_cast<ULONG>(buf.size()), &got);
    if (SUCCEEDED(hr))
        out.assign(reinterpret_cast<const char*>(buf.data()), got);
    while (SUCCEEDED(hr) && got > 0)
        hr = stm->Read(buf.data(), static_cast<ULONG>(buf.size()), &got);
    STATSTG st;
    if (SUCCEEDED(stm->Stat(&st, STATFLAG_NONAME)))
        out += "#" + std::to_string(st.cbSize.QuadPart);
    ComPtr<IStream> clone;
    if (SUCCEEDED(stm->Clone(clone.ReleaseAndGetAddressOf()))) {
        LARGE_INTEGER back;
        back.QuadPart = -100;
        clone->Seek(back, STREAM_SEEK_END, nullptr);
        clone->Read(buf.data(), 200, &got);
    }
}

void Walk(IStorage* stg, int depth, const std::string& prefix, Found& found)
{
    if (depth > 64)
        return;
    STATSTG self;
    if (SUCCEEDED(stg->Stat(&self, STATFLAG_DEFAULT)))
        CoTaskMemFree(self.pwcsName);
    ComPtr<IEnumSTATSTG> en;
    const HRESULT listed = stg->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf());
    if (FAILED(listed)) {
        found[prefix + "!"] = std::to_string(listed);
        return;
    }
    STATSTG st;
    ULONG n = 0;
    while (en->Next(1, &st, &n) == S_OK && n == 1) {
        const std::string where = prefix + Utf8(st.pwcsName);
        if (st.type == STGTY_STREAM) {
            ComPtr<IStream> stm;
            const HRESULT hr = stg->OpenStream(st.pwcsName, nullptr,
                STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stm.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                ReadStream(stm.Get(), found[where]);
            else
                found[where + "!"] = std::to_string(hr);
        } else {
            ComPtr<IStorage> sub;
            const HRESULT hr = stg->OpenStorage(st.pwcsName, nullptr,
                STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.ReleaseAndGetAddressOf());
            found[where + "/"] = "";
            if (SUCCEEDED(hr))
                Walk(sub.Get(), depth + 1, where + "/", found);
            else
                found[where + "/!"] = std::to_string(hr);
        }
        CoTaskMemFree(st.pwcsName);
    }
}

// Each element the walk found, looked up by name in a file opened on demand before anything
// there is listed: the descent of each storage's tree. Answers may differ from the listing's
// only for trees out of order or names given twice, so nothing is compared; it must not crash.
void FindByName(const std::u16string& path, const Found& found)
{
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorageOnDemand(
            path.c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, root.ReleaseAndGetAddressOf())))
        return;
    int looked = 0;
    for (const auto& [where, bytes] : found) {
        if (++looked > 200 || where.back() == '!')
            break;
        ComPtr<IStorage> at = root;
        std::size_t from = 0;
        for (std::size_t slash; at && (slash = where.find('/', from)) != std::string::npos;) {
            const std::u16string name(where.begin() + from, where.begin() + slash);
            ComPtr<IStorage> next;
            at->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                next.ReleaseAndGetAddressOf());
            at = next;
            from = slash + 1;
        }
        if (!at || from == where.size())
            continue;
        const std::u16string name(where.begin() + from, where.end());
        ComPtr<IStream> stm;
        if (SUCCEEDED(at->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                stm.ReleaseAndGetAddressOf()))) {
            std::string ignored;
            ReadStream(stm.Get(), ignored);
        }
    }
}

// A direct-mode root of the file: one of the root's streams (found by name, nothing listed
// first) written anew and a stream added, then the release, which commits alone without
// making the elements it passes. The file must open again, holding both changes or neither.
void ReplaceAndRelease(const std::u16string& path, const Found& found)
{
    std::string replaced;
    for (const auto& [where, bytes] : found)
        if (where.find_first_of("/!?") == std::string::npos) {
            replaced = where;
            break;
        }
    {
        ComPtr<IStorage> direct;
        if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                nullptr, 0, direct.ReleaseAndGetAddressOf())))
            return;
        for (const std::string& name : { replaced, std::string("fuzz direct") }) {
            if (name.empty())
                continue;
            const std::u16string wide(name.begin(), name.end());
            ComPtr<IStream> stm;
            if (SUCCEEDED(direct->CreateStream(wide.c_str(),
                    STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                    stm.ReleaseAndGetAddressOf())))
                stm->Write("y", 1, nullptr);
        }
    }
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
            root.ReleaseAndGetAddressOf())))
        std::abort(); // the release left a file that does not open
    Found after;
    Walk(root.Get(), 0, "", after);
    const auto added = after.find("fuzz direct");
    if (added != after.end() && !replaced.empty() && after[replaced] != added->second)
        std::abort(); // one change of the release reached the file without the other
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
    // Read on demand: whatever the bytes, only clean results; and a file the whole reading
    // accepts must give the same elements, found as the whole reading finds them.
    Found onDemand;
    bool openedOnDemand = false;
    {
        ComPtr<IStorage> lazy;
        if (SUCCEEDED(StgOpenStorageOnDemand(
                wide.c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, lazy.ReleaseAndGetAddressOf()))) {
            openedOnDemand = true;
            Walk(lazy.Get(), 0, "", onDemand);
        }
    }
    ComPtr<IStorage> root;
    if (SUCCEEDED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
            0, root.ReleaseAndGetAddressOf()))) {
        Found whole;
        Walk(root.Get(), 0, "", whole);
        root.Reset();
        if (!openedOnDemand || onDemand != whole)
            std::abort(); // the reading on demand differs from the whole reading
        FindByName(wide, whole);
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
                Found again;
                Walk(root.Get(), 0, "", again);
                root.Reset();
                ReplaceAndRelease(wide, again);
            } else if (SUCCEEDED(hr)) {
                std::abort(); // a commit that succeeded left a file that does not open
            }
        }
    } else if (openedOnDemand) {
        FindByName(wide, onDemand);
    }
    return 0;
}
