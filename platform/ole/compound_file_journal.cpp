// platform/ole/compound_file_journal.cpp
//
// The rollback journal of commits in place: its form, and the recovery an open runs.
#include "platform/ole/internal/compound_file_parts.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace glimmora::cfb {

// --- The rollback journal of commits in place by earlier versions -----------------------------
//
// Earlier versions committed in place by overwriting the table sectors that differ (FAT,
// DIFAT, mini FAT, directory) and the header where they were, after their old bytes were safe
// in a journal beside the file (".<name>.~cfbj"); a crash half way left a file that only the
// journal makes whole again. Commits no longer overwrite anything the file uses
// (compound_file_commit.cpp) and write no journal, but an album last written by such a
// version may still come with one, so the open (under the file's exclusive flock) honours it:
//
//   1. the journal was written and flushed; 2. new bytes went to free space; 3. changed table
//   sectors, then the header, in place; 4. the file was flushed: the commit done; 5. the
//   journal's magic was cleared, unflushed, and the journal kept beside the file for the
//   next commit.
//
// So a journal in force may describe a commit the file holds whole; it also holds where the
// commit wrote and a checksum of all it wrote, and an open that finds the file holding every
// one of those bytes knows the commit was done and only removes the journal. Otherwise the
// open writes the old bytes back and cuts the file to its old length. A journal that is cut
// short, cleared or fails a checksum was never in force and is removed.
//
// The journal is the file's while the two stay together: copied or moved with it (a backup,
// another folder, another disk), it is honoured there too. Whether a journal in force was
// written for the file beside it is told by content: every page it names holds either its
// old bytes or the ones the commit writes there. A journal written for a file that has since
// been replaced by another fails that test and is left alone, never applied and never taken
// for a stale one: only a journal that fits, once its commit is undone or found done, and a
// journal not in force, are removed.
//
// Journal layout (little-endian):
//
//   offset        size  field
//   0             8     magic "GLCFBJ03" ("GLCFBJ02": no page checksums after the ranges;
//                       "GLCFBJ01": neither those nor written ranges, always rolled back)
//   8             4     page size: 512
//   12            4     entry count n
//   16            8     the file's length before the commit
//   24            8     the file's device number  } where the journal was written; the file
//   32            8     the file's inode number   } there needs no check of its pages
//   40            4     CRC-32 of bytes 0..39
//   44            4     written range count m (zero in "GLCFBJ01")
//   48 + 524 k    8     entry k: the file offset of the page
//                 512   entry k: the page's bytes before the commit
//                 4     entry k: CRC-32 of its offset and bytes
//   R = 48 + 524 n      (GLCFBJ02 and GLCFBJ03:)
//   R + 16 r      8     range r: the file offset the commit writes at
//                 8     range r: how many bytes it writes there
//   P = R + 16 m        (GLCFBJ03 only:)
//   P + 4 k       4     CRC-32 of page k's bytes after the commit
//   P + 4 n       4     CRC-32 of the bytes of all ranges, in range order, after the commit
//                       (at P in GLCFBJ02)
//   then          4     "JEND"
//                 4     CRC-32 of every byte before it
//
// In force exactly when it holds all of that and every checksum holds; bytes past that are
// left from a longer journal of an earlier commit.

// CRC-32 (the zlib one), eight bytes a step: a journal sums all its commit wrote.
std::uint32_t Crc32(const BYTE* p, std::size_t n, std::uint32_t crc)
{
    static const auto tables = [] {
        std::vector<std::array<std::uint32_t, 256>> t(8);
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (std::size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    const auto& t = tables;
    crc = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        const std::uint32_t lo = crc ^ byte_order::LoadLE32(p);
        const std::uint32_t hi = byte_order::LoadLE32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; ++p, --n)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Checks a journal's bytes; true with what it says when it is in force.
bool ParseJournal(const std::vector<BYTE>& j, JournalText& out)
{
    if (j.size() < kJournalHead + 8)
        return false;
    const bool v3 = std::memcmp(j.data(), kJournalMagic, 8) == 0;
    const bool v2 = v3 || std::memcmp(j.data(), kJournalMagicV2, 8) == 0;
    if (!v2 && std::memcmp(j.data(), kJournalMagicV1, 8) != 0)
        return false;
    if (byte_order::LoadLE32(j.data() + 8) != kPage
        || Crc32(j.data(), 40) != byte_order::LoadLE32(j.data() + 40))
        return false;
    const std::uint64_t n = byte_order::LoadLE32(j.data() + 12);
    const std::uint64_t m = v2 ? byte_order::LoadLE32(j.data() + 44) : 0;
    const std::uint64_t rangesAt = kJournalHead + n * kJournalEntry;
    const std::uint64_t pageCrcsAt = rangesAt + m * kJournalRange;
    const std::uint64_t size = (v2 ? pageCrcsAt + (v3 ? 4 * n : 0) + 4 : rangesAt) + 8;
    if (j.size() < size)
        return false;
    const BYTE* tail = j.data() + size - 8;
    if (std::memcmp(tail, "JEND", 4) != 0
        || Crc32(j.data(), size - 4) != byte_order::LoadLE32(tail + 4))
        return false;
    out.length = byte_order::LoadLE64(j.data() + 16);
    out.dev = byte_order::LoadLE64(j.data() + 24);
    out.ino = byte_order::LoadLE64(j.data() + 32);
    out.pages.clear();
    for (std::uint64_t k = 0; k < n; ++k) {
        const BYTE* e = j.data() + kJournalHead + k * kJournalEntry;
        if (Crc32(e, 8 + kPage) != byte_order::LoadLE32(e + 8 + kPage))
            return false;
        const std::uint64_t offset = byte_order::LoadLE64(e);
        if (offset % kPage != 0 || offset + kPage > out.length)
            return false;
        out.pages.push_back({ offset, std::vector<BYTE>(e + 8, e + 8 + kPage) });
    }
    out.hasRanges = v2;
    out.ranges.clear();
    for (std::uint64_t r = 0; r < m; ++r) {
        const BYTE* e = j.data() + rangesAt + r * kJournalRange;
        out.ranges.emplace_back(byte_order::LoadLE64(e), byte_order::LoadLE64(e + 8));
    }
    out.hasPageCrcs = v3;
    if (v3)
        for (std::uint64_t k = 0; k < n; ++k)
            out.pages[k].newCrc = byte_order::LoadLE32(j.data() + pageCrcsAt + 4 * k);
    out.rangesCrc = v2 ? byte_order::LoadLE32(j.data() + pageCrcsAt + (v3 ? 4 * n : 0)) : 0;
    return true;
}

// Whether the journal was written for this file, told by content: each page it names holds
// its old bytes or the commit's new ones. A copy of the file that travelled with its journal
// fits; a file that replaced the one the journal was written for does not.
bool JournalFitsFile(int fd, const JournalText& j)
{
    if (!j.hasPageCrcs)
        return false;
    std::vector<BYTE> page(kPage);
    for (const JournalPage& p : j.pages) {
        if (os::PReadAll(fd, page.data(), kPage, static_cast<off_t>(p.offset))
            != static_cast<ssize_t>(kPage))
            return false;
        const std::uint32_t crc = Crc32(page.data(), kPage);
        if (crc != p.newCrc && crc != Crc32(p.bytes.data(), kPage))
            return false;
    }
    return true;
}

// Whether the file holds every byte the journal's commit wrote: the commit was done.
bool CommitFinished(int fd, const JournalText& j)
{
    if (!j.hasRanges)
        return false;
    struct stat st { };
    if (os::Fstat(fd, &st) != 0 || st.st_size < 0)
        return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::vector<BYTE> buffer;
    std::uint32_t crc = 0;
    for (const auto& [offset, n] : j.ranges) {
        if (offset > size || n > size - offset)
            return false;
        for (std::uint64_t done = 0; done < n;) {
            const std::size_t step
                = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1 << 20));
            buffer.resize(step);
            if (os::PReadAll(fd, buffer.data(), step, static_cast<off_t>(offset + done))
                != static_cast<ssize_t>(step))
                return false;
            crc = Crc32(buffer.data(), step, crc);
            done += step;
        }
    }
    return crc == j.rangesCrc;
}

// Puts the old pages back, cuts the file to its old length and flushes it.
bool ApplyJournal(int fd, std::uint64_t length, const std::vector<JournalPage>& pages)
{
    for (const JournalPage& p : pages)
        if (os::PWriteAll(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset))
            != static_cast<ssize_t>(p.bytes.size()))
            return false;
    return os::Ftruncate(fd, static_cast<off_t>(length)) == 0 && os::Fsync(fd) == 0;
}

bool RemoveJournal(const std::string& journalPath)
{
    if (os::Unlink(journalPath.c_str()) != 0 && errno != ENOENT)
        return false;
    os::FlushFolder(journalPath);
    return true;
}

HRESULT RecoverJournal(int fd, const std::string& journalPath)
{
    try {
        struct stat js { };
        if (os::Stat(journalPath.c_str(), &js) != 0)
            return S_OK;
        const int jfd = os::Open(journalPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (jfd < 0)
            return errno == ENOENT ? S_OK : STG_E_ACCESSDENIED;
        std::vector<BYTE> j;
        struct stat st { };
        bool readOk = os::Fstat(jfd, &st) == 0 && st.st_size >= 0
            && static_cast<std::uint64_t>(st.st_size) < (std::uint64_t { 1 } << 31);
        if (readOk) {
            j.resize(static_cast<std::size_t>(st.st_size));
            readOk = os::PReadAll(jfd, j.data(), j.size(), 0) == static_cast<ssize_t>(j.size());
        }
        os::Close(jfd);
        if (!readOk)
            return STG_E_READFAULT;
        JournalText text;
        struct stat fs { };
        if (os::Fstat(fd, &fs) != 0)
            return STG_E_READFAULT;
        if (ParseJournal(j, text)) {
            const bool written = text.dev == static_cast<std::uint64_t>(fs.st_dev)
                && text.ino == static_cast<std::uint64_t>(fs.st_ino);
            // Written for a file that has been replaced since: this one owes it nothing, and
            // the file it was written for may still turn up with it.
            if (!written && !JournalFitsFile(fd, text))
                return S_OK;
            // A commit the file holds whole was done: only its journal goes.
            if (!CommitFinished(fd, text) && !ApplyJournal(fd, text.length, text.pages))
                return STG_E_WRITEFAULT;
        }
        return RemoveJournal(journalPath) ? S_OK : STG_E_ACCESSDENIED;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

} // namespace glimmora::cfb
