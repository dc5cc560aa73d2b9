// platform/imaging/kit_file_source.cpp
//
// KitFileSource: the open descriptor and the bytes read of one file. Reads go through the
// kernel layer's overridable calls (os_calls.h, through kernel.h), so a test can count and
// fail them.
//
// What is kept, and why a byte is never read twice:
//   prefix  bytes [0, p) of the file, contiguous, for the codecs, which parse memory;
//   blocks  whole 64 KiB blocks lying entirely at or past p, for readers that seek far into
//           a file (a camera raw's directories) without wanting all that lies between.
// Growing the prefix takes over the blocks it reaches instead of reading them again, and a
// read that touches the block holding p grows the prefix rather than making a block that
// would overlap it.
#include "platform/imaging/kit_file_source.h"

#include "platform/imaging/codecs/kit_codec.h"
#include "platform/win32/kernel/kernel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

using namespace glimmora;

int KitErrorForOpenErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return KIT_ERROR_FILE_NOT_FOUND;
    case ENAMETOOLONG:
        return KIT_ERROR_INV_FILENAME;
    case ENOMEM:
        return KIT_ERROR_NO_MEMORY;
    default:
        return KIT_ERROR_FILE_OPEN;
    }
}

// The kit holds no file larger than this in one block of memory.
constexpr ULONGLONG kLargestBlock = ULONGLONG(1) << 31;

} // namespace

KitFileSource::~KitFileSource()
{
    Close();
}

KitFileSource::KitFileSource(KitFileSource&& other) noexcept
{
    *this = std::move(other);
}

KitFileSource& KitFileSource::operator=(KitFileSource&& other) noexcept
{
    if (this != &other) {
        Close();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
        m_prefix = std::move(other.m_prefix);
        m_blocks = std::move(other.m_blocks);
    }
    return *this;
}

int KitFileSource::Open(const char* path)
{
    Close();
    if (!path || !*path)
        return KIT_ERROR_INV_FILENAME;
    const int fd = os::Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return KitErrorForOpenErrno(errno);
    struct stat st;
    if (os::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        os::Close(fd);
        return KIT_ERROR_FILE_OPEN;
    }
    m_path = path;
    m_fd = fd;
    m_size = ULONGLONG(st.st_size);
    return KIT_SUCCESS;
}

void KitFileSource::Close()
{
    if (m_fd >= 0)
        os::Close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_path.clear();
    m_prefix.clear();
    m_prefix.shrink_to_fit();
    m_blocks.clear();
}

bool KitFileSource::AppendToPrefix(ULONGLONG to)
{
    ULONGLONG at = m_prefix.size();
    while (at < to) {
        const ULONGLONG index = at / kBlock;
        auto kept = m_blocks.find(index);
        if (kept != m_blocks.end()) {
            // A block read earlier (it starts where the prefix ends): taken over whole, not
            // read again, even where it runs past `to`.
            std::vector<BYTE> block = std::move(kept->second);
            m_blocks.erase(kept);
            if (!block.empty()) {
                m_prefix.insert(m_prefix.end(), block.begin(), block.end());
                at = m_prefix.size();
                continue;
            }
        }
        // The run up to the next kept block (or to `to`) in one read.
        ULONGLONG runEnd = to;
        auto next = m_blocks.upper_bound(index);
        if (next != m_blocks.end())
            runEnd = std::min<ULONGLONG>(runEnd, next->first * kBlock);
        const size_t n = size_t(runEnd - at);
        m_prefix.resize(size_t(runEnd));
        const ssize_t got = os::PReadAll(m_fd, m_prefix.data() + at, n, off_t(at));
        if (got < 0 || size_t(got) != n) {
            m_prefix.resize(size_t(at));
            return false;
        }
        at = runEnd;
    }
    return true;
}

int KitFileSource::Ensure(size_t count)
{
    if (m_fd < 0)
        return KIT_ERROR_FILE_READ;
    const ULONGLONG want = count == 0 ? m_size : std::min<ULONGLONG>(count, m_size);
    if (want <= m_prefix.size())
        return KIT_SUCCESS;
    if (want > kLargestBlock)
        return KIT_ERROR_NO_MEMORY;
    try {
        return AppendToPrefix(want) ? KIT_SUCCESS : KIT_ERROR_FILE_READ;
    } catch (const std::bad_alloc&) {
        return KIT_ERROR_NO_MEMORY;
    }
}

const std::vector<BYTE>* KitFileSource::Block(ULONGLONG index)
{
    auto kept = m_blocks.find(index);
    if (kept != m_blocks.end())
        return &kept->second;
    const ULONGLONG start = index * kBlock;
    if (start >= m_size)
        return nullptr;
    std::vector<BYTE> block(size_t(std::min<ULONGLONG>(kBlock, m_size - start)));
    const ssize_t got = os::PReadAll(m_fd, block.data(), block.size(), off_t(start));
    if (got < 0)
        return nullptr;
    block.resize(size_t(got));
    return &m_blocks.emplace(index, std::move(block)).first->second;
}

long long KitFileSource::ReadThrough(ULONGLONG offset, void* buffer, size_t count)
{
    if (m_fd < 0 || (!buffer && count))
        return -1;
    if (offset >= m_size || count == 0)
        return 0;
    const size_t n = size_t(std::min<ULONGLONG>(count, m_size - offset));
    const ssize_t got = os::PReadAll(m_fd, buffer, n, off_t(offset));
    return got < 0 ? -1 : (long long)got;
}

long long KitFileSource::ReadAt(ULONGLONG offset, void* buffer, size_t count)
{
    if (m_fd < 0 || (!buffer && count))
        return -1;
    if (offset >= m_size || count == 0)
        return 0;
    const ULONGLONG end = std::min<ULONGLONG>(offset + count, m_size);
    // The block that holds the prefix's end is finished as prefix, never kept apart.
    const ULONGLONG prefixBlockEnd
        = std::min<ULONGLONG>((m_prefix.size() / kBlock + 1) * kBlock, m_size);
    if (offset < prefixBlockEnd && end > m_prefix.size()) {
        try {
            if (!AppendToPrefix(std::min(end, prefixBlockEnd)))
                return -1;
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    BYTE* out = static_cast<BYTE*>(buffer);
    ULONGLONG at = offset;
    if (at < m_prefix.size()) {
        const size_t n = size_t(std::min<ULONGLONG>(end, m_prefix.size()) - at);
        std::memcpy(out, m_prefix.data() + at, n);
        out += n;
        at += n;
    }
    while (at < end) {
        const ULONGLONG index = at / kBlock;
        const std::vector<BYTE>* block;
        try {
            block = Block(index);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        if (!block)
            return -1;
        const size_t within = size_t(at - index * kBlock);
        if (within >= block->size())
            break; // the file ended sooner than its size said
        const size_t n = size_t(std::min<ULONGLONG>(end - at, block->size() - within));
        std::memcpy(out, block->data() + within, n);
        out += n;
        at += n;
    }
    return static_cast<long long>(at - offset);
}
