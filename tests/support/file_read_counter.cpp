// tests/support/file_read_counter.cpp
//
// The counting entries: descriptors of the watched path are remembered with their position,
// and each read marks its byte range in a per-byte tally.
#include "tests/support/file_read_counter.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace glimmora::test {
namespace {

// State shared by the replacement calls and the counter's methods. The lock guards the counts and
// positions; kept is filled before the calls are installed and not changed afterwards, so it is
// used without the lock.
struct FileReadTally {
    std::mutex lock;
    std::string path;
    os::OsCallTable kept {};
    // read() is given no offset, so the position has to be followed here through open, read and
    // lseek.
    std::map<int, off_t> positions; // open descriptors of the path -> file position
    std::vector<unsigned> timesRead; // per byte
    int opens = 0;
    int reads = 0;
    size_t bytes = 0;
    size_t again = 0;

    // The caller holds the lock. Reading bytes 0 to 99 and then 50 to 149 gives 2 reads, 200 bytes
    // and 50 again, with 150 entries in timesRead.
    void Mark(off_t at, ssize_t n)
    {
        // Failed reads and end of file count as no read at all.
        if (n <= 0 || at < 0)
            return;
        ++reads;
        const size_t end = size_t(at) + size_t(n);
        if (timesRead.size() < end)
            timesRead.resize(end);
        for (size_t i = size_t(at); i < end; ++i)
            again += timesRead[i]++ > 0 ? 1 : 0;
        bytes += size_t(n);
    }
};

// The table entries are plain functions with no object of their own, so they reach the tally
// through this pointer; it must be set while they are installed.
FileReadTally* g_fileReadTally = nullptr;

int CountingOpen(const char* path, int flags, mode_t mode)
{
    const int fd = g_fileReadTally->kept.open(path, flags, mode);
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    // The comparison is of the text alone: the same file opened by another spelling of its path is
    // not counted.
    if (fd >= 0 && path && g_fileReadTally->path == path) {
        ++g_fileReadTally->opens;
        g_fileReadTally->positions[fd] = 0;
    }
    return fd;
}

int CountingClose(int fd)
{
    {
        // Forgotten before the real close: once closed, the number can be handed to another
        // thread's open, whose new entry a later erase would remove.
        std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
        g_fileReadTally->positions.erase(fd);
    }
    return g_fileReadTally->kept.close(fd);
}

ssize_t CountingRead(int fd, void* buf, size_t count)
{
    const ssize_t n = g_fileReadTally->kept.read(fd, buf, count);
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    auto watched = g_fileReadTally->positions.find(fd);
    if (watched != g_fileReadTally->positions.end() && n > 0) {
        // Marks what the call returned, not what was asked for, so a short read counts only its
        // own bytes.
        g_fileReadTally->Mark(watched->second, n);
        watched->second += n;
    }
    return n;
}

ssize_t CountingPRead(int fd, void* buf, size_t count, off_t offset)
{
    const ssize_t n = g_fileReadTally->kept.pread(fd, buf, count, offset);
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    // pread leaves the file position where it was, so the stored one is not moved.
    if (g_fileReadTally->positions.count(fd))
        g_fileReadTally->Mark(offset, n);
    return n;
}

off_t CountingLseek(int fd, off_t offset, int whence)
{
    const off_t at = g_fileReadTally->kept.lseek(fd, offset, whence);
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    auto watched = g_fileReadTally->positions.find(fd);
    // The result is the absolute position, whatever whence was; a failed seek leaves the stored
    // one as it is.
    if (watched != g_fileReadTally->positions.end() && at >= 0)
        watched->second = at;
    return at;
}

} // namespace

FileReadCounter::FileReadCounter(std::string path)
{
    g_fileReadTally = new FileReadTally;
    g_fileReadTally->path = std::move(path);
    os::OsCallTable& calls = os::Calls();
    // The copy must be taken before the entries are replaced, or the counting functions would call
    // themselves.
    g_fileReadTally->kept = calls;
    calls.open = CountingOpen;
    calls.close = CountingClose;
    calls.read = CountingRead;
    calls.pread = CountingPRead;
    calls.lseek = CountingLseek;
}

FileReadCounter::~FileReadCounter()
{
    // The table is put back before the tally is deleted, because the counting entries dereference
    // it. The whole table is assigned, so other entries changed meanwhile revert too.
    os::Calls() = g_fileReadTally->kept;
    delete g_fileReadTally;
    g_fileReadTally = nullptr;
}

int FileReadCounter::Opens() const
{
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    return g_fileReadTally->opens;
}

int FileReadCounter::Reads() const
{
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    return g_fileReadTally->reads;
}

size_t FileReadCounter::BytesRead() const
{
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    return g_fileReadTally->bytes;
}

// Each repeat counts: a byte read three times adds two.
size_t FileReadCounter::BytesReadAgain() const
{
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    return g_fileReadTally->again;
}

// Positions are kept, so descriptors still open go on being counted at the right offsets. With
// timesRead cleared, bytes read earlier count as new the next time.
void FileReadCounter::Reset()
{
    std::lock_guard<std::mutex> guard(g_fileReadTally->lock);
    g_fileReadTally->opens = 0;
    g_fileReadTally->reads = 0;
    g_fileReadTally->bytes = 0;
    g_fileReadTally->again = 0;
    g_fileReadTally->timesRead.clear();
}

} // namespace glimmora::test
