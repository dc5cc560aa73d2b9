// tests/platform/ole/storage_no_locks_test.cpp
//
// Compound files on file systems without byte-range locks or flock (some network mounts
// answer ENOLCK or EOPNOTSUPP): an open goes through without share checks rather than
// failing, and the file reads and writes as anywhere else. The lock calls fail through the
// kernel layer's OS-call table.
#include "platform/ole/ole.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/platform/ole/storage_util.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace {

using glimmora::test::HomePath;
using storage_test::Wide;
namespace os = glimmora::os;

HRESULT PutText(IStorage* stg, const char16_t* name, const std::string& text)
{
    ComPtr<IStream> stream;
    HRESULT hr = stg->CreateStream(
        name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.GetAddressOf());
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
    return SUCCEEDED(hr) && written != text.size() ? E_FAIL : hr;
}

std::string GetText(IStorage* stg, const char16_t* name)
{
    ComPtr<IStream> stream;
    if (FAILED(stg->OpenStream(
            name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.GetAddressOf())))
        return "<none>";
    char buffer[64];
    ULONG got = 0;
    if (FAILED(stream->Read(buffer, sizeof buffer, &got)))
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
            ComPtr<IStorage> writer;
            ASSERT_EQ(
                StgCreateDocfile(Wide(path).c_str(), kExclusive, 0, writer.GetAddressOf()), S_OK);
            ASSERT_EQ(PutText(writer.Get(), u"note", "kept"), S_OK);
            ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
            // Where locks work this open is refused while the writer holds the file; here
            // nothing can tell, so it is let through.
            ComPtr<IStorage> reader;
            EXPECT_EQ(StgOpenStorage(
                          Wide(path).c_str(), nullptr, kReader, nullptr, 0, reader.GetAddressOf()),
                S_OK);
            EXPECT_GT(noRanges.Failures(), 0u);
            if (noFlock)
                EXPECT_GT(noFlock->Failures(), 0u);
        }
        // With locks back, the file holds what was written and is shared as usual again.
        ComPtr<IStorage> again;
        ASSERT_EQ(StgOpenStorage(
                      Wide(path).c_str(), nullptr, kExclusive, nullptr, 0, again.GetAddressOf()),
            S_OK);
        EXPECT_EQ(GetText(again.Get(), u"note"), "kept");
        ComPtr<IStorage> refused;
        EXPECT_EQ(StgOpenStorage(
                      Wide(path).c_str(), nullptr, kReader, nullptr, 0, refused.GetAddressOf()),
            STG_E_SHAREVIOLATION);
    }
}

} // namespace
