// tests/support/file_read_counter.h
//
// Counts what happens to one file through the kernel layer's overridable calls (os_calls.h):
// how often it is opened and which of its bytes are read, and how many of them more than once.
// While a counter lives it replaces the open, close, read, pread and lseek entries of the call
// table (putting back what it found when it ends); other files pass through untouched. One
// counter at a time.
#pragma once

#include <cstddef>
#include <string>

namespace glimmora::test {

class FileReadCounter {
public:
    explicit FileReadCounter(std::string path);
    ~FileReadCounter();
    FileReadCounter(const FileReadCounter&) = delete;
    FileReadCounter& operator=(const FileReadCounter&) = delete;

    // Opens of the path since the counter was made.
    int Opens() const;
    // Read calls on its descriptors, the bytes they returned, and the bytes among those that
    // an earlier read had returned already.
    int Reads() const;
    size_t BytesRead() const;
    size_t BytesReadAgain() const;
    // Forgets what was counted (the counter stays installed).
    void Reset();
};

} // namespace glimmora::test
