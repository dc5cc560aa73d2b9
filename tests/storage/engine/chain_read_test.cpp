// tests/storage/engine/chain_read_test.cpp
//
// Streams of many pages read back from a read-only file, where runs of consecutive pages
// come in one read: every read size gives the bytes the plain file gives, and a chain whose
// links jump, run in a circle or leave the container reads the same or fails the same way
// through both.
#include "tests/storage/engine/engine_fixture.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using namespace glimmora::test;
using namespace glimmora::test::storage;

namespace {

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 31 + i / 4093);
    return s;
}

struct Outcome {
    bool ok = false;
    std::string bytes;
};

// The stream "big" read in pieces of chunk bytes until a short read or a failure.
Outcome ReadInChunks(const std::string& path, DWORD access, DWORD chunk)
{
    Outcome out;
    ComPtr<IStgElement> root = OpenStgFile(path, access);
    if (!root)
        return out;
    ComPtr<IStgStream> stream;
    if (FAILED(root->OpenStream("big", stream.GetAddressOf())) || !stream)
        return out;
    ComPtr<IPageStream> view;
    if (FAILED(stream->OpenStream(view.GetAddressOf(), 1)) || !view)
        return out;
    std::string buffer(chunk, '\0');
    for (;;) {
        DWORD got = 0;
        if (FAILED(view->Read(buffer.data(), chunk, &got)))
            return out;
        out.bytes.append(buffer.data(), got);
        if (got < chunk) {
            out.ok = true;
            return out;
        }
    }
}

constexpr size_t kBigBytes = 40 * 4072 + 1000; // 41 pages of 4096

} // namespace

TEST(StorageChainRead, EveryReadSizeGivesTheStreamsBytes)
{
    const std::string path = HomePath("big.kds");
    const std::string bytes = Pattern(kBigBytes);
    {
        ComPtr<IStgElement> root = MakeFile(path);
        ASSERT_TRUE(root);
        NewStream(root.Get(), "big", bytes);
    }
    for (DWORD chunk : { 1u, 100u, 4072u, 4073u, 8192u, 65536u, 300000u }) {
        SCOPED_TRACE(chunk);
        const Outcome mapped = ReadInChunks(path, GENERIC_READ, chunk);
        EXPECT_TRUE(mapped.ok);
        EXPECT_TRUE(mapped.bytes == bytes);
    }
}

TEST(StorageChainRead, DamagedLinksReadAlikeThroughTheMappingAndThePlainFile)
{
    const std::string path = HomePath("big.kds");
    {
        ComPtr<IStgElement> root = MakeFile(path);
        ASSERT_TRUE(root);
        NewStream(root.Get(), "big", Pattern(kBigBytes));
    }
    const RawFile clean = RawFile::Load(path);
    // The stream's header page names its data chain after the stream's name.
    const size_t header = clean.PagePos(FindRootChild(clean, "big").firstPage);
    const uint64_t first = clean.U64(header + 4 + clean.U32(header));
    std::vector<uint64_t> chain { first };
    while (clean.Next(chain.back()) != 0 && chain.size() < 100)
        chain.push_back(clean.Next(chain.back()));
    ASSERT_EQ(chain.size(), 41u);

    struct Case {
        const char* what;
        size_t at; // index in the chain of the page whose next link changes
        uint64_t next;
        bool readable;
    };
    const Case cases[] = {
        { "skips a page", 5, chain[7], true },
        { "jumps back into a circle", 20, chain[3], false },
        { "points to itself", 10, chain[10], false },
        { "leaves the container", 15, clean.PageCount() + 3, false },
        { "names the page just past the end", 39, clean.PageCount() + 1, false },
        { "ends early", 12, 0, true },
    };
    const std::string damaged = HomePath("damaged.kds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawFile raw = clean;
        raw.SetNext(chain[c.at], c.next);
        for (DWORD chunk : { 4000u, 8192u, 300000u }) {
            SCOPED_TRACE(chunk);
            raw.Save(damaged);
            const Outcome mapped = ReadInChunks(damaged, GENERIC_READ, chunk);
            raw.Save(damaged);
            const Outcome plain = ReadInChunks(damaged, GENERIC_READ | GENERIC_WRITE, chunk);
            EXPECT_EQ(mapped.ok, c.readable);
            EXPECT_EQ(plain.ok, c.readable);
            if (c.readable)
                EXPECT_TRUE(mapped.bytes == plain.bytes);
        }
    }
}
