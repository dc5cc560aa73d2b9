// tests/storage/engine/read_ahead_test.cpp
//
// A read-only file reads consecutive chain pages in one call. With large pages a run of 64
// of them once meant single reads of many megabytes; a run stays within 4 MB (or one page,
// when a page alone is larger) whatever the page size, and the stream's bytes come back
// whole. Every positional read is watched through the kernel layer's OS-call table.
#include "tests/storage/engine/engine_fixture.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>

using namespace glimmora::test;
using namespace glimmora::test::storage;

namespace {

std::atomic<size_t> g_largestRead { 0 };
std::atomic<int> g_reads { 0 };

ssize_t WatchedPread(int fd, void* buf, size_t count, off_t offset)
{
    g_reads.fetch_add(1);
    size_t seen = g_largestRead.load();
    while (count > seen && !g_largestRead.compare_exchange_weak(seen, count)) { }
    return ::pread(fd, buf, count, offset);
}

// Puts the watcher in the table for the scope and takes it out again.
class ReadWatch {
public:
    ReadWatch()
        : m_saved(glimmora::os::Calls().pread)
    {
        g_largestRead = 0;
        g_reads = 0;
        glimmora::os::Calls().pread = WatchedPread;
    }
    ~ReadWatch() { glimmora::os::Calls().pread = m_saved; }
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

private:
    ssize_t (*m_saved)(int, void*, size_t, off_t);
};

std::string ReadAheadPattern(size_t n)
{
    std::string s(n, '\0');
    // Through the plain pointer: the string's operator[] is a call of its own in the
    // unoptimised sanitizer builds.
    char* c = s.data();
    for (size_t i = 0; i < n; ++i)
        c[i] = static_cast<char>(i * 13 + i / 65521);
    return s;
}

// The stream "long" read through a read-only open in pieces of chunk bytes (expected: about
// how many there are, so that the result grows in one step).
std::string ReadReadOnly(const std::string& path, DWORD chunk, size_t expected)
{
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ);
    if (!root)
        return "<no open>";
    ComPtr<IStgStream> stream;
    if (FAILED(root->OpenStream("long", stream.GetAddressOf())) || !stream)
        return "<no stream>";
    ComPtr<IPageStream> view;
    if (FAILED(stream->OpenStream(view.GetAddressOf(), 1)) || !view)
        return "<no view>";
    std::string bytes, buffer(chunk, '\0');
    bytes.reserve(expected);
    for (;;) {
        DWORD got = 0;
        if (FAILED(view->Read(buffer.data(), chunk, &got)))
            return "<read failed>";
        bytes.append(buffer.data(), got);
        if (got < chunk)
            return bytes;
    }
}

} // namespace

TEST(StorageReadAhead, RunsOfLargePagesStayWithinFourMegabytes)
{
    constexpr size_t kRunLimit = 4u << 20;
    for (DWORD pageSize : { 128u << 10, 1u << 20, 6u << 20 }) {
        SCOPED_TRACE(pageSize);
        const std::string path = HomePath("long" + std::to_string(pageSize) + ".kds");
        // Three times the limit, or three pages of the largest size.
        const std::string bytes = ReadAheadPattern(3 * std::max<size_t>(kRunLimit, pageSize));
        {
            ComPtr<IStgElement> root = MakeFile(path, pageSize);
            ASSERT_TRUE(root);
            NewStream(root.Get(), "long", bytes);
        }
        for (DWORD chunk : { 40000u, DWORD(bytes.size()) + 1 }) {
            SCOPED_TRACE(chunk);
            ReadWatch watch;
            EXPECT_TRUE(ReadReadOnly(path, chunk, bytes.size()) == bytes);
            EXPECT_GT(g_reads.load(), 0);
            EXPECT_LE(g_largestRead.load(), std::max<size_t>(kRunLimit, pageSize));
        }
    }
}
