// tests/storage/engine/base_offset_test.cpp
//
// A container that begins inside a larger file (a show appended to a player program): read
// through the read-only mapping and through the plain file, changed in place without
// touching the bytes before it, and refused where the mapping would have to hand out bytes
// beyond its end.
#include "tests/storage/engine/engine_fixture.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using namespace glimmora::test;
using namespace glimmora::test::storage;

namespace {

// An odd-sized "program" in front of the container, so nothing lines up with pages.
std::string Prefix()
{
    std::string p(4099, '\0');
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<char>(i * 13 + 1);
    return p;
}

} // namespace

TEST(StorageBaseOffset, AContainerAfterOtherBytesReadsAndChangesInPlace)
{
    const std::string sample = HomePath("sample.kds");
    MakeSampleFile(sample);
    const std::string prefix = Prefix();
    const std::string player = HomePath("player.bin");
    WriteFileBytes(player, prefix + ReadFileBytes(sample));
    const DWORD base = static_cast<DWORD>(prefix.size());

    struct Case {
        const char* what;
        DWORD access;
    };
    for (const Case& c :
        { Case { "mapped", GENERIC_READ }, Case { "plain file", GENERIC_READ | GENERIC_WRITE } }) {
        SCOPED_TRACE(c.what);
        const WalkResult r = WalkFile(player, c.access, base);
        EXPECT_EQ(r.detail, 0u);
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.records, 2);
        EXPECT_EQ(r.streams, 2);
    }
    // Without the offset the file is not a container whose pages make sense.
    EXPECT_NE(WalkFile(player, GENERIC_READ, 0).hr, S_OK);

    // A change made through the offset lands after the prefix, which stays as it was.
    {
        ComPtr<IStgElement> root = OpenStgFile(player, GENERIC_READ | GENERIC_WRITE, base);
        ASSERT_TRUE(root);
        NewStream(root.Get(), "added", "appended through the offset");
    }
    const std::string after = ReadFileBytes(player);
    ASSERT_GT(after.size(), prefix.size());
    EXPECT_EQ(after.substr(0, prefix.size()), prefix);
    ComPtr<IStgElement> root = OpenStgFile(player, GENERIC_READ, base);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadStream(root.Get(), "added"), "appended through the offset");
    EXPECT_EQ(ReadStream(root.Get(), "st").size(), 5000u);
    // The container part of the file is exactly what the same change makes in a plain file.
    {
        ComPtr<IStgElement> plain = OpenStgFile(sample, GENERIC_READ | GENERIC_WRITE);
        ASSERT_TRUE(plain);
        NewStream(plain.Get(), "added", "appended through the offset");
    }
    EXPECT_EQ(after.substr(prefix.size()), ReadFileBytes(sample));
}

TEST(StorageBaseOffset, TheMappingNeverHandsOutBytesBeyondItsEnd)
{
    const std::string sample = HomePath("sample.kds");
    MakeSampleFile(sample);
    const std::string prefix = Prefix();
    const std::string bytes = ReadFileBytes(sample);
    RawFile raw = RawFile::Load(sample);
    const ChildEntry stream = FindRootChild(raw, "st");
    ASSERT_EQ(stream.kind, STGKIND_STREAM);
    const size_t header = raw.PagePos(stream.firstPage);
    const uint64_t data = raw.U64(header + 4 + raw.U32(header));
    const uint64_t last = raw.Next(data);
    ASSERT_NE(last, 0u);
    // Cut the file inside the last page of the stream's data: the page is partly missing.
    const size_t cut = prefix.size() + raw.PagePos(last) + 100;
    ASSERT_LT(cut, prefix.size() + bytes.size());
    const std::string player = HomePath("cut.bin");
    WriteFileBytes(player, (prefix + bytes).substr(0, cut));
    const DWORD base = static_cast<DWORD>(prefix.size());

    ComPtr<IStgElement> root = OpenStgFile(player, GENERIC_READ, base);
    if (!root)
        return; // refused at the open: as good
    auto lock = Lock(root.Get());
    CPageManager& pages = Pages(root.Get());
    EXPECT_EQ(pages.PageLimit(), last - 1); // only whole pages lie in the mapping
    EXPECT_THROW(pages.LoadPage(last), StgError);
    lock.unlock();
    EXPECT_THROW(ReadStream(root.Get(), "st"), std::exception);
}

TEST(StorageBaseOffset, OffsetsAtOrBeyondTheEndAreRefused)
{
    const std::string sample = HomePath("sample.kds");
    MakeSampleFile(sample);
    const DWORD size = static_cast<DWORD>(ReadFileBytes(sample).size());
    for (DWORD access : { GENERIC_READ, GENERIC_READ | GENERIC_WRITE }) {
        for (DWORD base : { size, size + 1, 0xFFFFFFFFu }) {
            IStgElement* root = reinterpret_cast<IStgElement*>(0x1);
            EXPECT_EQ(kdStgOpenFile(sample.c_str(), access, base, &root), KDSTG_DETAIL_CANNOT_START)
                << "base " << base << " access " << access;
            EXPECT_EQ(root, reinterpret_cast<IStgElement*>(0x1));
        }
    }
}
