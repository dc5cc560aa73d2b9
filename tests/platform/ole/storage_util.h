// tests/platform/ole/storage_util.h
//
// Helpers the compound-file and stream tests share: seek offsets and sizes, wide names, stream
// contents in and out, a whole tree read into a map, a folder's entries, the rows of a
// commit-failure table.
#pragma once

#include "platform/ole/ole.h"
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace storage_test {

inline LARGE_INTEGER Li(LONGLONG v)
{
    LARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}

inline ULARGE_INTEGER Uli(ULONGLONG v)
{
    ULARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}

inline std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline std::string Pattern(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    // Through the plain pointer: the string's iterators are calls of their own in the
    // unoptimised sanitizer builds, and the tests make hundreds of megabytes of this.
    char* c = s.data();
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        c[i] = static_cast<char>(x >> 16);
    }
    return s;
}

inline HRESULT Create(const std::string& path, DWORD mode, ComPtr<IStorage>& out)
{
    return StgCreateDocfile(Wide(path).c_str(), mode, 0, out.ReleaseAndGetAddressOf());
}

inline HRESULT Open(const std::string& path, DWORD mode, ComPtr<IStorage>& out)
{
    return StgOpenStorage(
        Wide(path).c_str(), nullptr, mode, nullptr, 0, out.ReleaseAndGetAddressOf());
}

inline HRESULT PutStream(IStorage* stg, const std::string& name, const std::string& bytes)
{
    ComPtr<IStream> stm;
    HRESULT hr = stg->CreateStream(Wide(name).c_str(),
        STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stm.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (SUCCEEDED(hr) && written != bytes.size())
        return E_FAIL;
    return hr;
}

// The stream's whole content; FAILED result when it cannot be opened or read.
inline HRESULT GetStream(IStorage* stg, const std::string& name, std::string& out)
{
    ComPtr<IStream> stm;
    HRESULT hr = stg->OpenStream(Wide(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
        stm.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    STATSTG st;
    hr = stm->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    out.assign(static_cast<size_t>(st.cbSize.QuadPart), '\0');
    ULONG got = 0;
    hr = stm->Read(out.data(), static_cast<ULONG>(out.size()), &got);
    if (SUCCEEDED(hr) && got != out.size())
        return E_FAIL;
    return hr;
}

// Every element below stg: "a/b/c" -> content for streams, "a/b/" -> "" for storages.
inline HRESULT ReadTree(
    IStorage* stg, std::map<std::string, std::string>& out, const std::string& prefix = "")
{
    ComPtr<IEnumSTATSTG> en;
    HRESULT hr = stg->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    STATSTG st;
    ULONG n = 0;
    while (en->Next(1, &st, &n) == S_OK && n == 1) {
        std::u16string wname(st.pwcsName);
        CoTaskMemFree(st.pwcsName);
        std::string name(wname.begin(), wname.end());
        if (st.type == STGTY_STREAM) {
            std::string bytes;
            hr = GetStream(stg, name, bytes);
            if (FAILED(hr))
                return hr;
            out[prefix + name] = std::move(bytes);
        } else {
            out[prefix + name + "/"] = "";
            ComPtr<IStorage> sub;
            hr = stg->OpenStorage(wname.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                0, sub.ReleaseAndGetAddressOf());
            if (FAILED(hr))
                return hr;
            hr = ReadTree(sub.Get(), out, prefix + name + "/");
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// A row of a commit-failure table: which call fails (the nth of its kind, with that errno) and
// what the commit must report for it.
struct CommitFailure {
    const char* what;
    glimmora::os::Call call;
    unsigned nth;
    int error;
    HRESULT expected;
};

// The names of the entries in folder, in the order the folder lists them.
std::vector<std::string> EntryNames(const std::string& folder);

// The streams `gsf list` finds in file, by path, with their sizes; a failed run fails the test.
std::map<std::string, size_t> GsfList(const std::string& file);

} // namespace storage_test
