// tests/platform/ole/storage_no_locks_test.cpp
//
// Compound files on file systems without byte-range locks or flock (some network mounts
// answer ENOLCK or EOPNOTSUPP): an open goes through without share checks rather than
// failing, and the file reads and writes as anywhere else. The lock calls fail through the
// kernel layer's OS-call table.
#include "platform/ole/ole.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace {

using glimmora::test::HomePath;
namespace os = glimmora::os;

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Releases the interface at the end of the scope.
template <class T> struct Held {
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

HRESULT PutText(IStorage* stg, const char16_t* name, const std::string& text)
{
    Held<IStream> stream;
    HRESULT hr = stg->CreateStream(
        name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream.p);
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stream.p->Write(text.data(), static_cast<ULONG>(text.size()), &written);
    return SUCCEEDED(hr) && written != text.size() ? E_FAIL : hr;
}

std::string GetText(IStorage* stg, const char16_t* name)
{
    Held<IStream> stream;
    if (FAILED(stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream.p)))
        return "<none>";
    char buffer[64];
    ULONG got = 0;
    if (FAILED(stream.p->Read(buffer, sizeof buffer, &got)))
        return "<unreadable>";
    return std::string(buffer, got);
}

TEST(CompoundFileWithoutLocks, OpensWithoutShareChecksInsteadOfFailing)
{
    constexpr DWORD kExclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    constexpr DWORD kReader = STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE;
    const struct {
        const char* what;
        int error;
        bool flockToo;
    } cases[] = {
        { "no locks at all (ENOLCK)", ENOLCK, true },
        { "no locks at all (EOPNOTSUPP)", EOPNOTSUPP, true },
        { "flock but no byte-range locks", ENOLCK, false },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("nolocks" + std::to_string(n++) + ".stg");
        {
            os::ScopedFailure noRanges(os::Call::LockRange, 1, c.error, 0);
            std::optional<os::ScopedFailure> noFlock;
            if (c.flockToo)
                noFlock.emplace(os::Call::Flock, 1, c.error, 0);
            Held<IStorage> writer;
            ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kExclusive, 0, &writer.p), S_OK);
            ASSERT_EQ(PutText(writer.p, u"note", "kept"), S_OK);
            ASSERT_EQ(writer.p->Commit(STGC_DEFAULT), S_OK);
            // Where locks work this open is refused while the writer holds the file; here
            // nothing can tell, so it is let through.
            Held<IStorage> reader;
            EXPECT_EQ(
                StgOpenStorage(Wide(path).c_str(), nullptr, kReader, nullptr, 0, &reader.p), S_OK);
            EXPECT_GT(noRanges.Failures(), 0u);
            if (noFlock)
                EXPECT_GT(noFlock->Failures(), 0u);
        }
        // With locks back, the file holds what was written and is shared as usual again.
        Held<IStorage> again;
        ASSERT_EQ(
            StgOpenStorage(Wide(path).c_str(), nullptr, kExclusive, nullptr, 0, &again.p), S_OK);
        EXPECT_EQ(GetText(again.p, u"note"), "kept");
        Held<IStorage> refused;
        EXPECT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReader, nullptr, 0, &refused.p),
            STG_E_SHAREVIOLATION);
    }
}

} // namespace
