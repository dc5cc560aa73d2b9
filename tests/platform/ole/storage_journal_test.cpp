// tests/platform/ole/storage_journal_test.cpp
//
// Commits in place: what a small commit into a large file writes (counted through the OS-call
// table), that nothing the file uses is written before its header, a process killed or a call
// failing at every write and flush of such a commit (the file whole for libgsf's `gsf` at every
// kill), and files changed in place read by `gsf` and keeping their red-black directory trees.
// Also the rollback journal earlier versions left beside a file they overwrote in place:
// rolled back, found done, or ignored when cut short, damaged or written for another file.
#include "tests/platform/ole/storage_util.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include "platform/ole/internal/compound_file_parts.h"
#include "platform/win32/kernel/kernel.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage_test;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::RunInChild;
using glimmora::test::RunToolForData;
using glimmora::test::WriteFileBytes;

namespace {

constexpr DWORD kStorageJournalDirectRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kTransactedRW = STGM_TRANSACTED | kStorageJournalDirectRW;
constexpr DWORD kStorageJournalReadExcl = STGM_READ | STGM_SHARE_EXCLUSIVE;

using Tree = std::map<std::string, std::string>;

std::string JournalOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".~cfbj")).string();
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// A new file holding the streams of tree (names without '/').
void Build(const std::string& path, const Tree& tree)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kStorageJournalDirectRW | STGM_CREATE, 0,
                  root.ReleaseAndGetAddressOf()),
        S_OK);
    for (const auto& [name, bytes] : tree)
        ASSERT_EQ(PutStream(root.Get(), name, bytes), S_OK);
}

Tree TreeOf(const std::string& path)
{
    ComPtr<IStorage> stg;
    Tree tree;
    EXPECT_EQ(Open(path, kStorageJournalReadExcl, stg), S_OK);
    if (stg)
        EXPECT_EQ(ReadTree(stg.Get(), tree), S_OK);
    return tree;
}

// A change made to an open root, and the same change made to a tree.
struct Change {
    const char* what;
    std::function<HRESULT(IStorage*)> apply;
    std::function<void(Tree&)> expect;
};

const Change kChanges[] = {
    { "one stream added, one replaced, one small one rewritten",
        [](IStorage* root) {
            HRESULT hr = PutStream(root, "added", Pattern(1000, 41));
            if (SUCCEEDED(hr))
                hr = PutStream(root, "b3", Pattern(6000, 42));
            if (SUCCEEDED(hr))
                hr = PutStream(root, "s7", "changed");
            return hr;
        },
        [](Tree& t) {
            t["added"] = Pattern(1000, 41);
            t["b3"] = Pattern(6000, 42);
            t["s7"] = "changed";
        } },
    { "streams destroyed and one added",
        [](IStorage* root) {
            HRESULT hr = root->DestroyElement(u"s9");
            if (SUCCEEDED(hr))
                hr = root->DestroyElement(u"b1");
            if (SUCCEEDED(hr))
                hr = PutStream(root, "late", Pattern(5000, 43));
            return hr;
        },
        [](Tree& t) {
            t.erase("s9");
            t.erase("b1");
            t["late"] = Pattern(5000, 43);
        } },
};

// A file of a few hundred sectors: mini streams and regular ones.
Tree BaseTree()
{
    Tree t;
    for (int i = 0; i < 200; ++i)
        t["s" + std::to_string(i)] = Pattern(500, static_cast<unsigned>(i));
    for (int i = 0; i < 20; ++i)
        t["b" + std::to_string(i)] = Pattern(6000, static_cast<unsigned>(1000 + i));
    return t;
}

// --- Counting and killing through the OS-call table ---------------------------------------

glimmora::os::OsCallTable g_storageJournalReal;
std::map<std::string, uint64_t> g_written; // path -> bytes written while counting
int g_storageJournalKillAt = 0;
int g_storageJournalPoints = 0;

std::string PathOfFd(int fd)
{
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

ssize_t CountingWrite(int fd, const void* buf, size_t n)
{
    const ssize_t done = g_storageJournalReal.write(fd, buf, n);
    if (done > 0)
        g_written[PathOfFd(fd)] += static_cast<uint64_t>(done);
    return done;
}
ssize_t CountingPWrite(int fd, const void* buf, size_t n, off_t at)
{
    const ssize_t done = g_storageJournalReal.pwrite(fd, buf, n, at);
    if (done > 0)
        g_written[PathOfFd(fd)] += static_cast<uint64_t>(done);
    return done;
}

std::map<std::string, uint64_t> g_read; // path -> bytes read while counting
ssize_t CountingPRead(int fd, void* buf, size_t n, off_t at)
{
    const ssize_t done = g_storageJournalReal.pread(fd, buf, n, at);
    if (done > 0)
        g_read[PathOfFd(fd)] += static_cast<uint64_t>(done);
    return done;
}

// Commits root with every byte written counted by file in g_written.
HRESULT CommitCountingWrites(IStorage* root)
{
    auto& calls = glimmora::os::Calls();
    g_storageJournalReal = calls;
    g_written.clear();
    calls.write = CountingWrite;
    calls.pwrite = CountingPWrite;
    g_read.clear();
    calls.pread = CountingPRead;
    const HRESULT hr = root->Commit(STGC_DEFAULT);
    calls = g_storageJournalReal;
    return hr;
}

void StorageJournalPoint()
{
    if (++g_storageJournalPoints == g_storageJournalKillAt)
        raise(SIGKILL);
}
ssize_t StorageJournalKillingWrite(int fd, const void* buf, size_t n)
{
    StorageJournalPoint();
    return g_storageJournalReal.write(fd, buf, n);
}
ssize_t StorageJournalKillingPWrite(int fd, const void* buf, size_t n, off_t at)
{
    StorageJournalPoint();
    return g_storageJournalReal.pwrite(fd, buf, n, at);
}
int StorageJournalKillingFsync(int fd)
{
    StorageJournalPoint();
    return g_storageJournalReal.fsync(fd);
}
int KillingFtruncate(int fd, off_t length)
{
    StorageJournalPoint();
    return g_storageJournalReal.ftruncate(fd, length);
}
int StorageJournalKillingRename(const char* from, const char* to)
{
    StorageJournalPoint();
    const int rc = g_storageJournalReal.rename(from, to);
    StorageJournalPoint();
    return rc;
}
int KillingUnlink(const char* path)
{
    StorageJournalPoint();
    const int rc = g_storageJournalReal.unlink(path);
    StorageJournalPoint();
    return rc;
}
// Each of names as gsf reads it from path is tree's: one run for the bytes of them all (a run
// of gsf per stream took most of these tests' time), told apart by the sizes gsf lists.
void ExpectGsfReads(
    const std::string& path, const Tree& tree, const std::vector<std::string>& names)
{
    const std::map<std::string, size_t> listed = GsfList(path);
    std::vector<std::string> argv { "gsf", "cat", path };
    for (const std::string& name : names) {
        argv.push_back(name);
        const auto at = listed.find(name);
        ASSERT_TRUE(at != listed.end()) << name << " is not listed";
        ASSERT_EQ(at->second, tree.at(name).size()) << name;
    }
    std::string out;
    ASSERT_EQ(RunToolForData(argv, &out), 0);
    size_t at = 0;
    for (const std::string& name : names) {
        const std::string& bytes = tree.at(name);
        EXPECT_TRUE(out.compare(at, bytes.size(), bytes) == 0) << name;
        at += bytes.size();
    }
    EXPECT_EQ(out.size(), at);
}

// The tables of a version-3 file as its bytes hold them.
struct FileTables {
    explicit FileTables(std::string file)
        : bytes(std::move(file))
    {
        const uint32_t fatCount = Get32(44);
        for (size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(76 + 4 * i));
        for (uint32_t d = Get32(68); fatSectors.size() < fatCount && d < 0xFFFFFFFAu;
             d = Get32((size_t { d } + 1) * 512 + 508))
            for (size_t k = 0; k < 127 && fatSectors.size() < fatCount; ++k)
                fatSectors.push_back(Get32((size_t { d } + 1) * 512 + 4 * k));
        for (uint32_t f : fatSectors)
            for (size_t k = 0; k < 128; ++k)
                fat.push_back(Get32((size_t { f } + 1) * 512 + 4 * k));
        for (uint32_t s : Chain(Get32(60)))
            for (size_t k = 0; k < 128; ++k)
                miniFat.push_back(Get32((size_t { s } + 1) * 512 + 4 * k));
        const std::vector<uint32_t> dir = Chain(Get32(48));
        if (!dir.empty())
            miniStream = Chain(Get32((size_t { dir[0] } + 1) * 512 + 116));
    }
    uint32_t Get32(size_t at) const
    {
        uint32_t v = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    // The chain from start through the FAT, as far as it goes (bounded).
    std::vector<uint32_t> Chain(uint32_t start) const
    {
        std::vector<uint32_t> chain;
        for (uint32_t s = start; s < fat.size() && chain.size() <= fat.size(); s = fat[s])
            chain.push_back(s);
        return chain;
    }
    // Whether bytes [at, at + n) hold nothing this version of the file uses: sectors its FAT
    // calls free (or past it), and in the mini stream's sectors the mini sectors its mini FAT
    // calls free. The header is in use.
    bool Unused(uint64_t at, uint64_t n) const
    {
        for (uint64_t b = at; b < at + n; b = (b / 64 + 1) * 64) {
            if (b < 512)
                return false;
            const uint64_t sector = b / 512 - 1;
            if (sector >= fat.size() || fat[sector] == 0xFFFFFFFFu)
                continue;
            const auto in = std::find(miniStream.begin(), miniStream.end(), sector);
            if (in == miniStream.end())
                return false;
            const uint64_t unit
                = static_cast<uint64_t>(in - miniStream.begin()) * 8 + (b % 512) / 64;
            if (unit < miniFat.size() && miniFat[unit] != 0xFFFFFFFFu)
                return false;
        }
        return true;
    }

    std::string bytes;
    std::vector<uint32_t> fatSectors, fat, miniFat, miniStream;
};

// Red-black check of the root's children in the file's directory: name order, a black top,
// no red node with a red child, one black height. Returns the children counted, -1 on a fault.
int CheckRootTree(const std::string& file)
{
    const FileTables tables(file);
    std::vector<std::string> dir;
    for (uint32_t s : tables.Chain(tables.Get32(48)))
        for (size_t k = 0; k < 4; ++k)
            dir.push_back(file.substr((size_t { s } + 1) * 512 + k * 128, 128));
    auto nameOf = [&](uint32_t id) {
        std::u16string n;
        for (size_t c = 0; c < 31; ++c) {
            char16_t ch;
            std::memcpy(&ch, dir[id].data() + 2 * c, 2);
            if (!ch)
                break;
            n.push_back(ch);
        }
        return n;
    };
    std::vector<std::u16string> inOrder;
    bool bad = false;
    std::function<int(uint32_t, bool)> check = [&](uint32_t id, bool parentRed) -> int {
        if (id == 0xFFFFFFFFu)
            return 1;
        if (id >= dir.size() || inOrder.size() > dir.size())
            return -1;
        const bool red = dir[id][67] == 0;
        if (red && parentRed)
            return -1;
        uint32_t left, right;
        std::memcpy(&left, dir[id].data() + 68, 4);
        std::memcpy(&right, dir[id].data() + 72, 4);
        const int l = check(left, red);
        inOrder.push_back(nameOf(id));
        const int r = check(right, red);
        if (l < 0 || r < 0 || l != r)
            return -1;
        return l + (red ? 0 : 1);
    };
    uint32_t top;
    std::memcpy(&top, dir[0].data() + 76, 4);
    if (top >= dir.size() || dir[top][67] != 1 || check(top, false) < 0)
        return -1;
    for (size_t i = 1; i < inOrder.size(); ++i)
        bad = bad || glimmora::cfb::CompareNames(inOrder[i - 1], inOrder[i]) >= 0;
    return bad ? -1 : static_cast<int>(inOrder.size());
}

} // namespace

// A small change to a large file writes a few sectors, not the file, and no journal; the
// commits after it reuse what the first one left, and the file reads back whole.
TEST(StorageJournal, SmallCommitIntoLargeFileWritesLittle)
{
    struct Case {
        const char* what;
        int streams;
        size_t size;
    };
    const Case cases[] = {
        { "50 streams of 1 MB", 50, 1u << 20 },
        { "3000 streams of 1000 bytes", 3000, 1000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("large.stg");
        Tree tree;
        for (int i = 0; i < c.streams; ++i)
            tree["item" + std::to_string(i)] = Pattern(c.size, static_cast<unsigned>(i));
        Build(path, tree);
        const std::string canonical = std::filesystem::canonical(path).string();
        const std::string journal = std::filesystem::canonical(HomePath("")).string() + "/."
            + std::filesystem::path(path).filename().string() + ".~cfbj";
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            ComPtr<IStorage> root;
            ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
            const std::string name = "added" + std::to_string(round);
            tree[name] = Pattern(1024, 77 + static_cast<unsigned>(round));
            ASSERT_EQ(PutStream(root.Get(), name, tree[name]), S_OK);
            const HRESULT hr = CommitCountingWrites(root.Get());
            ASSERT_EQ(hr, S_OK);
            EXPECT_GT(g_written[canonical], 1024u);
            EXPECT_LT(g_written[canonical], 64u * 1024);
            EXPECT_EQ(g_written.size(), 1u) << "no other file was written";
            EXPECT_FALSE(Exists(journal));
            root.Reset();
        }
        EXPECT_TRUE(TreeOf(path) == tree);
        EXPECT_EQ(CheckRootTree(ReadFileBytes(path)), static_cast<int>(tree.size()));
    }
}

// Files changed in place stay files other tools read: gsf lists every stream with its size
// and reads the ones written in place byte for byte; the root's children stay a red-black
// tree through insertions and removals.
TEST(StorageJournal, ChangedInPlaceReadByGsfAndRedBlack)
{
    const std::string path = HomePath("interop.stg");
    Tree tree = BaseTree();
    Build(path, tree);
    for (int round = 0; round < 40; ++round) {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, round % 2 ? kTransactedRW : kStorageJournalDirectRW, root), S_OK);
        const std::string name = "n" + std::to_string(round * 7919 % 1000);
        tree[name] = Pattern(round % 3 ? 300 : 4500, 500 + static_cast<unsigned>(round));
        ASSERT_EQ(PutStream(root.Get(), name, tree[name]), S_OK);
        if (round % 10 == 9) {
            const std::string gone = "s" + std::to_string(round);
            ASSERT_EQ(root->DestroyElement(Wide(gone).c_str()), S_OK);
            tree.erase(gone);
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.Reset();
        EXPECT_FALSE(Exists(JournalOf(path)));
        ASSERT_EQ(CheckRootTree(ReadFileBytes(path)), static_cast<int>(tree.size())) << round;
    }
    EXPECT_TRUE(TreeOf(path) == tree);

    if (RunToolForData({ "gsf", "--version" }) != 0)
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    std::map<std::string, size_t> sizes;
    for (const auto& [name, bytes] : tree)
        sizes[name] = bytes.size();
    EXPECT_EQ(GsfList(path), sizes);
    std::vector<std::string> written;
    for (int round = 0; round < 40; round += 7)
        written.push_back("n" + std::to_string(round * 7919 % 1000));
    ExpectGsfReads(path, tree, written);
}

// A child makes a change in place and is killed at the Nth write, flush, cut, rename or
// removal of the commit, for every N until the commit gets through. gsf then lists the file
// the kill left, the old version's streams or the new one's, before anything of ours opens
// it; then another process opens it: old or new version, whole, and no journal anywhere.
TEST(StorageJournal, KilledInPlaceCommitLeavesOldOrNewFile)
{
    const std::string path = HomePath("kill.stg");
    // A file of a few hundred sectors, and one whose FAT sectors past the header's are written
    // where they lie (a DIFAT).
    Tree large = BaseTree();
    for (int i = 0; i < 8; ++i)
        large["mb" + std::to_string(i)] = Pattern(1u << 20, 700 + static_cast<unsigned>(i));
    const Tree bases[] = { BaseTree(), large };
    const bool gsf = RunToolForData({ "gsf", "--version" }) == 0;
    auto sizes = [](const Tree& t) {
        std::map<std::string, size_t> out;
        for (const auto& [name, bytes] : t)
            out[name] = bytes.size();
        return out;
    };
    for (size_t row = 0; row < 4; ++row) {
        const Tree* const before = &bases[row / 2];
        const Change* const change = &kChanges[row % 2];
        SCOPED_TRACE(change->what);
        SCOPED_TRACE(before == &bases[1] ? "a file with a DIFAT" : "a small file");
        Build(path, *before);
        const std::string original = ReadFileBytes(path);
        ASSERT_EQ(FileTables(original).fatSectors.size() > 109, before == &bases[1]);
        Tree after = *before;
        change->expect(after);
        int sawOld = 0, sawNew = 0;
        bool finished = false;
        for (int n = 1; n < 400 && !finished; ++n) {
            SCOPED_TRACE(n);
            WriteFileBytes(path, original);
            const int status = RunInChild([&]() {
                ComPtr<IStorage> root;
                if (Open(path, kTransactedRW, root) != S_OK)
                    return 2;
                if (change->apply(root.Get()) != S_OK)
                    return 3;
                auto& calls = glimmora::os::Calls();
                g_storageJournalReal = calls;
                g_storageJournalKillAt = n;
                calls.write = StorageJournalKillingWrite;
                calls.pwrite = StorageJournalKillingPWrite;
                calls.fsync = StorageJournalKillingFsync;
                calls.fdatasync = StorageJournalKillingFsync;
                calls.ftruncate = KillingFtruncate;
                calls.rename = StorageJournalKillingRename;
                calls.unlink = KillingUnlink;
                const HRESULT hr = root->Commit(STGC_DEFAULT);
                calls = g_storageJournalReal;
                return hr == S_OK ? 0 : 4;
            });
            ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
            finished = status == 0;
            EXPECT_FALSE(Exists(JournalOf(path)));
            if (gsf) {
                const std::map<std::string, size_t> listed = GsfList(path);
                EXPECT_TRUE(listed == sizes(*before) || listed == sizes(after));
            }
            const Tree got = TreeOf(path);
            if (got == *before) {
                ++sawOld;
                EXPECT_FALSE(finished);
                // The file as the kill left it takes the same commit.
                ComPtr<IStorage> root;
                ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
                ASSERT_EQ(change->apply(root.Get()), S_OK);
                ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
                root.Reset();
                EXPECT_TRUE(TreeOf(path) == after);
            } else {
                EXPECT_TRUE(got == after);
                ++sawNew;
            }
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(sawOld, 2) << "kills while the new sectors were written";
        EXPECT_GE(sawNew, 1);
        EXPECT_EQ(EntryNames(glimmora::test::TempHome()), std::vector<std::string> { "kill.stg" });
    }
}

namespace {

// Every write of a file's header fails; the others are made.
ssize_t HeaderFailingPWrite(int fd, const void* buf, size_t n, off_t at)
{
    if (at == 0) {
        errno = EIO;
        return -1;
    }
    return g_storageJournalReal.pwrite(fd, buf, n, at);
}

} // namespace

// A stream added into a file with a DIFAT that runs on past the sectors its FAT covers, the
// header failing to be written: the file as it was, with the new sectors written where it has
// nothing, is whole for gsf, which checks every entry of the FAT the header names against that
// FAT's length (a link from a sector taken below its end to one past it must not be written
// into one of those FAT sectors before the header).
TEST(StorageJournal, StreamRunningPastTheFatLeavesTheOldFileWholeUntilTheHeader)
{
    if (RunToolForData({ "gsf", "--version" }) != 0)
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    const std::string path = HomePath("past.stg");
    Tree before = BaseTree();
    for (int i = 0; i < 8; ++i)
        before["mb" + std::to_string(i)] = Pattern(1u << 20, 700 + static_cast<unsigned>(i));
    Build(path, before);
    const size_t fatEnd = FileTables(ReadFileBytes(path)).fat.size();
    ASSERT_GT(fatEnd, std::filesystem::file_size(path) / 512) << "room left in the last FAT sector";
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "added", Pattern(200000, 77)), S_OK);
        auto& calls = glimmora::os::Calls();
        g_storageJournalReal = calls;
        calls.pwrite = HeaderFailingPWrite;
        const HRESULT hr = root->Commit(STGC_DEFAULT);
        calls = g_storageJournalReal;
        EXPECT_EQ(hr, STG_E_WRITEFAULT);
    }
    EXPECT_GT(std::filesystem::file_size(path) / 512, fatEnd) << "written past the FAT's end";
    std::map<std::string, size_t> sizes;
    for (const auto& [name, bytes] : before)
        sizes[name] = bytes.size();
    EXPECT_EQ(GsfList(path), sizes);
    EXPECT_TRUE(TreeOf(path) == before);
}

namespace {

// A commit of one root whose every write to the file, and flush of it, is noted in order.
struct FileCall {
    bool flush;
    uint64_t at, n; // a write's
    std::string bytes; // what it wrote
};
std::vector<FileCall> g_fileCalls;
std::string g_noted; // the file whose calls are noted
ssize_t NotingPWrite(int fd, const void* buf, size_t n, off_t at)
{
    const ssize_t done = g_storageJournalReal.pwrite(fd, buf, n, at);
    if (PathOfFd(fd) == g_noted)
        g_fileCalls.push_back(
            { false, static_cast<uint64_t>(at), n, std::string(static_cast<const char*>(buf), n) });
    if (done > 0)
        g_written[PathOfFd(fd)] += static_cast<uint64_t>(done);
    return done;
}
int NotingFsync(int fd)
{
    if (PathOfFd(fd) == g_noted)
        g_fileCalls.push_back({ true, 0, 0, {} });
    return g_storageJournalReal.fsync(fd);
}
int NotingFdatasync(int fd)
{
    if (PathOfFd(fd) == g_noted)
        g_fileCalls.push_back({ true, 0, 0, {} });
    return g_storageJournalReal.fdatasync(fd);
}

} // namespace

// What the file as it stands reads is never changed by a commit in place: every write before
// the header lands where the file has nothing, or (a file of over 109 FAT sectors, whose DIFAT
// moves with the FAT sectors it names) in a FAT sector past the header's, changing only
// entries of sectors the file calls free; then comes a flush, then the header, whole, and its
// flush; after it only entries of sectors freed are written, where they lie in the FAT. No
// other file is written, no journal either. Rows: a change, and the file it is made to.
TEST(StorageJournal, NothingTheFileUsesIsWrittenBeforeItsHeader)
{
    Tree large = BaseTree();
    for (int i = 0; i < 15; ++i)
        large["mb" + std::to_string(i)] = Pattern(1u << 20, 700 + static_cast<unsigned>(i));
    struct Case {
        const char* what;
        const Tree* base;
        const Change* change;
    };
    const Case cases[] = {
        { "added, replaced and rewritten", nullptr, &kChanges[0] },
        { "destroyed and added", nullptr, &kChanges[1] },
        { "a file with a DIFAT", &large, &kChanges[0] },
    };
    const Tree small = BaseTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("ordered.stg");
        const Tree& before = c.base ? *c.base : small;
        Build(path, before);
        Tree after = before;
        c.change->expect(after);
        const FileTables old(ReadFileBytes(path));
        ASSERT_EQ(old.fatSectors.size() > 109, c.base != nullptr);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        ASSERT_EQ(c.change->apply(root.Get()), S_OK);
        auto& calls = glimmora::os::Calls();
        g_storageJournalReal = calls;
        g_written.clear();
        g_fileCalls.clear();
        g_noted = std::filesystem::canonical(path).string();
        calls.pwrite = NotingPWrite;
        calls.fsync = NotingFsync;
        calls.fdatasync = NotingFdatasync;
        const HRESULT hr = root->Commit(STGC_DEFAULT);
        calls = g_storageJournalReal;
        ASSERT_EQ(hr, S_OK);
        root.Reset();
        EXPECT_EQ(g_written.size(), 1u) << "no other file was written";
        EXPECT_FALSE(Exists(JournalOf(path)));
        // [writes the file does not read] flush, header, flush [freed entries].
        size_t header = 0;
        while (header < g_fileCalls.size()
            && (g_fileCalls[header].flush || g_fileCalls[header].at != 0))
            ++header;
        ASSERT_LT(header + 1, g_fileCalls.size());
        ASSERT_GE(header, 2u);
        EXPECT_EQ(g_fileCalls[header].n, 512u);
        EXPECT_TRUE(g_fileCalls[header - 1].flush);
        EXPECT_TRUE(g_fileCalls[header + 1].flush);
        const FileTables now(ReadFileBytes(path));
        // Whether sector s is one of a version's FAT sectors past the header's, and where.
        auto fatIndex = [](const FileTables& t, uint64_t s) {
            for (size_t k = 109; k < t.fatSectors.size(); ++k)
                if (t.fatSectors[k] == s)
                    return k;
            return size_t { 0 };
        };
        // Where sector s stands in the file's DIFAT chain, or -1.
        auto difatIndex = [](const FileTables& t, uint64_t s) {
            uint32_t d = t.Get32(68);
            for (long k = 0; k < static_cast<long>(t.Get32(72)) && d < t.fat.size();
                 ++k, d = t.Get32((size_t { d } + 1) * 512 + 508))
                if (d == s)
                    return k;
            return -1L;
        };
        for (size_t i = 0; i < g_fileCalls.size(); ++i) {
            const FileCall& call = g_fileCalls[i];
            if (call.flush)
                EXPECT_TRUE(i + 1 == header || i == header + 1) << "a flush at call " << i;
            if (call.flush || i == header)
                continue;
            for (uint64_t at = call.at; at < call.at + call.n; at += 512) {
                const uint64_t s = at / 512 - 1;
                const FileTables& in = i < header ? old : now;
                const size_t k = fatIndex(in, s);
                if (i < header && old.Unused(at, 512))
                    continue;
                // One of the file's DIFAT sectors, changed only in slots past its FAT count.
                if (const long d = difatIndex(old, s); i < header && d >= 0) {
                    for (size_t e = 0; e < 128; ++e) {
                        const size_t slot = 109 + static_cast<size_t>(d) * 127 + e;
                        if (e < 127 && slot >= old.fatSectors.size())
                            continue;
                        uint32_t v;
                        std::memcpy(&v, call.bytes.data() + (at - call.at) + 4 * e, 4);
                        EXPECT_EQ(v, old.Get32(at + 4 * e)) << "DIFAT sector " << d << " at " << e;
                    }
                    continue;
                }
                ASSERT_NE(k, 0u) << "a write at " << at << (i < header ? " before" : " after")
                                 << " the header";
                for (size_t e = 0; e < 128; ++e) {
                    uint32_t v;
                    std::memcpy(&v, call.bytes.data() + (at - call.at) + 4 * e, 4);
                    const uint32_t was = old.fat[k * 128 + e];
                    if (v == was)
                        continue;
                    // Before the header: only sectors free in the file are taken; after it:
                    // only sectors freed are called free (the taken ones written again).
                    if (i < header)
                        EXPECT_EQ(was, 0xFFFFFFFFu) << "entry " << k * 128 + e << " was in use";
                    else
                        EXPECT_TRUE(v == 0xFFFFFFFFu || was == 0xFFFFFFFFu)
                            << "entry " << k * 128 + e << " relinked after the header";
                }
            }
        }
        EXPECT_TRUE(TreeOf(path) == after);
        if (RunToolForData({ "gsf", "--version" }) == 0) {
            std::map<std::string, size_t> sizes;
            for (const auto& [name, bytes] : after)
                sizes[name] = bytes.size();
            EXPECT_EQ(GsfList(path), sizes);
        }
    }
}

// Rows: which call fails during a commit in place (nth 0: the commit's last of its kind, the
// header's write). The commit reports it, the file keeps the old version with no journal
// beside it, and the same change commits later. A header that can be neither written nor put
// back leaves the file either version, and the next commit writes it anew.
TEST(StorageJournal, FailedInPlaceCommitKeepsTheOldFile)
{
    using glimmora::os::Call;
    const CommitFailure cases[] = {
        { "disk full at the first write", Call::PWrite, 1, ENOSPC, STG_E_MEDIUMFULL },
        { "the new sectors' flush fails", Call::Fsync, 1, EIO, STG_E_WRITEFAULT },
        { "the header's write fails", Call::PWrite, 0, EIO, STG_E_WRITEFAULT },
        { "the header's flush fails", Call::Fsync, 2, EIO, STG_E_WRITEFAULT },
    };
    const std::string path = HomePath("fail.stg");
    const Tree before = BaseTree();
    Tree after = before;
    kChanges[0].expect(after);
    // The writes of the commit, counted once: the last is the header's.
    unsigned writes = 0;
    {
        Build(path, before);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        ASSERT_EQ(kChanges[0].apply(root.Get()), S_OK);
        glimmora::os::ScopedFailure counter(Call::PWrite, 1000000, EIO);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        writes = counter.CallsSeen();
        ASSERT_GE(writes, 2u);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(path, before);
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
            ASSERT_EQ(kChanges[0].apply(root.Get()), S_OK);
            glimmora::os::ScopedFailure failure(c.call, c.nth ? c.nth : writes, c.error);
            EXPECT_EQ(root->Commit(STGC_DEFAULT), c.expected);
            EXPECT_EQ(failure.Failures(), 1u);
        }
        EXPECT_FALSE(Exists(JournalOf(path)));
        EXPECT_TRUE(TreeOf(path) == before);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        ASSERT_EQ(kChanges[0].apply(root.Get()), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.Reset();
        EXPECT_TRUE(TreeOf(path) == after);
    }

    SCOPED_TRACE("the old header cannot be put back either");
    Build(path, before);
    struct stat was { };
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
    ASSERT_EQ(kChanges[0].apply(root.Get()), S_OK);
    {
        glimmora::os::ScopedFailure failure(Call::Fsync, 2, EIO, 0);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_WRITEFAULT);
    }
    const std::string copy = HomePath("fail-copy.stg");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    const Tree either = TreeOf(copy);
    EXPECT_TRUE(either == before || either == after);
    ASSERT_EQ(PutStream(root.Get(), "late", "L"), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    struct stat now { };
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, was.st_ino) << "written anew, not in place";
    after["late"] = "L";
    EXPECT_TRUE(TreeOf(path) == after);
}

namespace {

std::string PageOf(const std::string& file, size_t k)
{
    std::string page = file.substr(std::min(file.size(), k * 512), 512);
    page.resize(512, '\0');
    return page;
}

// The pages a commit of after over before wrote: those that differ, and those past before.
std::vector<size_t> PagesWritten(const std::string& before, const std::string& after)
{
    std::vector<size_t> pages;
    for (size_t k = 0; k < (after.size() + 511) / 512; ++k)
        if ((k + 1) * 512 > before.size() || PageOf(after, k) != PageOf(before, k))
            pages.push_back(k);
    return pages;
}

// The journal an earlier version's commit of after over before (the file's bytes) left beside
// a file of that device and inode, as those versions wrote it ("GLCFBJ03"): the old bytes of
// every page the commit overwrote, the runs it wrote, the checksums of what it wrote.
std::string EarlierJournal(
    const std::string& before, const std::string& after, const struct stat& st)
{
    using glimmora::cfb::Crc32;
    auto put = [](std::string& out, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto crc = [](const std::string& bytes, uint32_t from = 0) {
        return Crc32(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), from);
    };
    const std::vector<size_t> written = PagesWritten(before, after);
    std::vector<size_t> overwritten;
    for (size_t k : written)
        if ((k + 1) * 512 <= before.size())
            overwritten.push_back(k);
    std::vector<std::pair<size_t, size_t>> runs; // first page, pages
    for (size_t k : written) {
        if (!runs.empty() && runs.back().first + runs.back().second == k)
            ++runs.back().second;
        else
            runs.emplace_back(k, 1);
    }
    std::string j = "GLCFBJ03";
    put(j, 512, 4);
    put(j, overwritten.size(), 4);
    put(j, before.size(), 8);
    put(j, static_cast<uint64_t>(st.st_dev), 8);
    put(j, static_cast<uint64_t>(st.st_ino), 8);
    put(j, crc(j), 4);
    put(j, runs.size(), 4);
    for (size_t k : overwritten) {
        std::string entry;
        put(entry, k * 512, 8);
        entry += PageOf(before, k);
        put(entry, crc(entry), 4);
        j += entry;
    }
    uint32_t all = 0;
    for (const auto& [first, count] : runs) {
        put(j, first * 512, 8);
        put(j, count * 512, 8);
        for (size_t k = first; k < first + count; ++k)
            all = crc(PageOf(after, k), all);
    }
    for (size_t k : overwritten)
        put(j, crc(PageOf(after, k)), 4);
    put(j, all, 4);
    j += "JEND";
    put(j, crc(j), 4);
    return j;
}

// What such a commit left when the write of its last page never reached the disk.
std::string TornFile(const std::string& before, const std::string& after)
{
    std::vector<size_t> written = PagesWritten(before, after);
    written.pop_back();
    std::string torn = before;
    torn.resize(std::max(before.size(), after.size()), '\0');
    for (size_t k : written)
        torn.replace(k * 512, 512, PageOf(after, k));
    return torn;
}

} // namespace

// Earlier versions committed in place by overwriting tables under a journal. A journal left
// by such a commit killed before it finished: whole, it is rolled back by the next open (in
// another process, read-only). Left by a commit killed just before it cleared it, beside a
// file that holds the whole commit, the commit was done: only the journal goes. Cut short
// at any byte, damaged at any byte, or written for another file, it was never in force and
// only goes away.
TEST(StorageJournal, OnlyAWholeJournalOfThisFileIsRolledBack)
{
    const std::string path = HomePath("cut.stg");
    const std::string journal = JournalOf(path);
    const Tree before
        = { { "s7", "before" }, { "b3", Pattern(6000, 1) }, { "big", Pattern(100000, 2) } };
    Tree after = before;
    kChanges[0].expect(after);
    // The file as each change committed makes it, and as an earlier version's commit of it
    // left the file and its journal: done, or cut short before its last page.
    Build(path, before);
    const std::string old = ReadFileBytes(path);
    auto committed = [&](const std::function<HRESULT(IStorage*)>& change) {
        WriteFileBytes(path, old);
        ComPtr<IStorage> root;
        EXPECT_EQ(Open(path, kTransactedRW, root), S_OK);
        EXPECT_EQ(change(root.Get()), S_OK);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.Reset();
        return ReadFileBytes(path);
    };
    const std::string file = committed(kChanges[0].apply);
    const std::string other
        = committed([](IStorage* root) { return PutStream(root, "other", Pattern(9000, 3)); });
    WriteFileBytes(path, old);
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const std::string whole = EarlierJournal(old, file, st);
    const std::string partFile = TornFile(old, file);
    const std::string& partJournal = whole;
    const std::string otherJournal = EarlierJournal(old, other, st);
    const std::string otherPart = TornFile(old, other);

    // Which version the file holds, told by the streams the change touched.
    auto versionOf = [&]() {
        ComPtr<IStorage> stg;
        if (Open(path, kStorageJournalReadExcl, stg) != S_OK)
            return std::string("unreadable");
        std::string s7, b3, added;
        if (GetStream(stg.Get(), "s7", s7) != S_OK || GetStream(stg.Get(), "b3", b3) != S_OK)
            return std::string("damaged");
        const bool hasAdded = GetStream(stg.Get(), "added", added) == S_OK;
        if (s7 == before.at("s7") && b3 == before.at("b3") && !hasAdded)
            return std::string("old");
        if (s7 == after.at("s7") && b3 == after.at("b3") && added == after.at("added"))
            return std::string("new");
        return std::string("mixed");
    };
    auto openWith = [&](const std::string& f, const std::string& j) {
        WriteFileBytes(path, f);
        WriteFileBytes(journal, j);
        const std::string got = versionOf();
        EXPECT_FALSE(Exists(journal));
        return got;
    };
    EXPECT_NE(openWith(partFile, ""), "new") << "the lost write shows without the journal";
    EXPECT_EQ(openWith(partFile, partJournal), "old");
    EXPECT_TRUE(TreeOf(path) == before);
    // Followed by what is left of a longer journal of an earlier commit, it is still whole.
    EXPECT_EQ(openWith(partFile, partJournal + std::string(3 * 524, '\x5a')), "old");

    EXPECT_EQ(openWith(file, whole), "new");
    EXPECT_TRUE(TreeOf(path) == after);
    EXPECT_EQ(openWith(file, whole + std::string(3 * 524, '\x5a')), "new");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string got = openWith(file, whole.substr(0, cut));
        if (got != "new")
            ADD_FAILURE() << "a journal cut to " << cut << " bytes left the file " << got;
    }
    for (size_t at = 0; at < whole.size(); at += 5) {
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        const std::string got = openWith(file, damaged);
        if (got != "new")
            ADD_FAILURE() << "a journal damaged at byte " << at << " left the file " << got;
    }
    // A whole journal beside a file that replaced the one it was written for is neither
    // applied nor thrown away: the file opens as it is, and the journal waits for its own
    // file, which takes it when it comes back.
    WriteFileBytes(path + ".new", file);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    WriteFileBytes(journal, otherJournal);
    EXPECT_TRUE(TreeOf(path) == after);
    EXPECT_TRUE(Exists(journal));
    WriteFileBytes(path + ".new", otherPart);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    EXPECT_TRUE(TreeOf(path) == before);
    EXPECT_FALSE(Exists(journal));

    // The torn file and its journal copied together elsewhere (a backup, another folder): the
    // journal is the copy's as well, and the copy opens as the old version.
    const std::string copy = HomePath("elsewhere/cut.stg");
    std::filesystem::create_directories(HomePath("elsewhere"));
    WriteFileBytes(copy, partFile);
    WriteFileBytes(JournalOf(copy), partJournal);
    EXPECT_TRUE(TreeOf(copy) == before);
    EXPECT_FALSE(Exists(JournalOf(copy)));
}

// A damaged file the reader takes although two of the root's entries share a name (the first
// one reached stays): a commit would write the one found over the other, or hand the second's
// id to a new element while the old tree still links to it, so no open for writing takes the
// file, and it stays as it was.
TEST(StorageJournal, RepeatedNameInTheFileIsNeverWrittenThrough)
{
    const std::string path = HomePath("twice.stg");
    Tree tree;
    for (int i = 0; i < 40; ++i)
        tree[std::to_string(i)] = Pattern(3 * static_cast<size_t>(i), static_cast<unsigned>(i));
    Build(path, tree);
    std::string file = ReadFileBytes(path);
    uint32_t dirStart;
    std::memcpy(&dirStart, file.data() + 48, 4);
    const std::u16string from = u"7", to = u"8";
    bool renamed = false;
    for (size_t at = (size_t { dirStart } + 1) * 512; at + 128 <= file.size() && !renamed;
         at += 128)
        if (std::memcmp(file.data() + at, from.data(), 4) == 0) {
            std::memcpy(file.data() + at, to.data(), 2);
            renamed = true;
        }
    ASSERT_TRUE(renamed);
    WriteFileBytes(path, file);
    Tree damaged = TreeOf(path);
    ASSERT_EQ(damaged.size(), 39u);

    ComPtr<IStorage> root;
    EXPECT_EQ(Open(path, kTransactedRW, root), STG_E_DOCFILECORRUPT);
    EXPECT_FALSE(root);
    EXPECT_TRUE(ReadFileBytes(path) == file);
    EXPECT_TRUE(TreeOf(path) == damaged);
}

// Damaged files the reader takes although a table calls the last sector of a chain free (a
// chain is read only as far as its size needs): a commit must not take that sector for
// free space. Rows: which table entry says free.
TEST(StorageJournal, SectorsInUseThatTheTablesCallFreeAreNotReused)
{
    auto get32 = [](const std::string& f, size_t at) {
        uint32_t v;
        std::memcpy(&v, f.data() + at, 4);
        return v;
    };
    struct Case {
        const char* what;
        std::function<size_t(const std::string&)> entry; // the offset of the entry to free
        std::string added; // what the commit adds
    };
    const Case cases[] = {
        { "mini FAT: the one mini sector of \"a\"",
            [&](const std::string& f) { return (size_t { get32(f, 60) } + 1) * 512; },
            std::string(40, 'n') },
        { "FAT: the last sector of \"big\"",
            [&](const std::string& f) { return (size_t { get32(f, 76) } + 1) * 512 + 4 * 39; },
            Pattern(5000, 3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("free.stg");
        Tree tree = { { "a", "0123456789" }, { "big", Pattern(20000, 1) } };
        Build(path, tree);
        std::string file = ReadFileBytes(path);
        const size_t at = c.entry(file);
        ASSERT_EQ(get32(file, at), 0xFFFFFFFEu) << "the end of a chain";
        std::memset(file.data() + at, 0xFF, 4);
        WriteFileBytes(path, file);
        ASSERT_TRUE(TreeOf(path) == tree);
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
            ASSERT_EQ(PutStream(root.Get(), "new", c.added), S_OK);
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        }
        tree["new"] = c.added;
        EXPECT_TRUE(TreeOf(path) == tree);
    }
}

namespace {

// A step of the commits below: a change made to the open root, and what it makes of the tree
// (names as ReadTree gives them: "sub/" for a storage, "sub/x" for a stream in it).
struct Step {
    const char* what;
    std::function<HRESULT(IStorage*)> apply;
    std::function<void(Tree&)> expect;
};

HRESULT PutMany(IStorage* root, const std::string& prefix, int count, size_t size)
{
    for (int i = 0; i < count; ++i) {
        const HRESULT hr = PutStream(
            root, prefix + std::to_string(i), Pattern(size, static_cast<unsigned>(size) + i));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
void ExpectMany(Tree& t, const std::string& prefix, int count, size_t size)
{
    for (int i = 0; i < count; ++i)
        t[prefix + std::to_string(i)] = Pattern(size, static_cast<unsigned>(size) + i);
}

// Writes bytes at offset 0 of a stream of a storage opened through the root.
HRESULT WriteInto(IStorage* root, const char16_t* storage, const char16_t* stream,
    const std::string& bytes, DWORD storageMode)
{
    ComPtr<IStorage> sub;
    HRESULT hr = root->OpenStorage(
        storage, nullptr, storageMode, nullptr, 0, sub.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPtr<IStream> stm;
    hr = sub->OpenStream(stream, nullptr, kStorageJournalDirectRW, 0, stm.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ULONG done = 0;
    hr = stm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done);
    stm.Reset();
    if (SUCCEEDED(hr) && (storageMode & STGM_TRANSACTED))
        hr = sub->Commit(STGC_DEFAULT);
    return hr;
}

const Step kSteps[] = {
    { "a mini stream and a regular one added",
        [](IStorage* r) {
            HRESULT hr = PutStream(r, "m-new", Pattern(700, 1));
            return SUCCEEDED(hr) ? PutStream(r, "r-new", Pattern(9000, 2)) : hr;
        },
        [](Tree& t) {
            t["m-new"] = Pattern(700, 1);
            t["r-new"] = Pattern(9000, 2);
        } },
    { "streams rewritten: same size, across the cut-off both ways, emptied, new and empty",
        [](IStorage* r) {
            HRESULT hr = PutStream(r, "s5", Pattern(500, 3));
            if (SUCCEEDED(hr))
                hr = PutStream(r, "s6", Pattern(5000, 4));
            if (SUCCEEDED(hr))
                hr = PutStream(r, "b2", Pattern(100, 5));
            if (SUCCEEDED(hr))
                hr = PutStream(r, "s8", "");
            if (SUCCEEDED(hr))
                hr = PutStream(r, "z-empty", "");
            return hr;
        },
        [](Tree& t) {
            t["s5"] = Pattern(500, 3);
            t["s6"] = Pattern(5000, 4);
            t["b2"] = Pattern(100, 5);
            t["s8"] = "";
            t["z-empty"] = "";
        } },
    { "an empty storage added",
        [](IStorage* r) {
            ComPtr<IStorage> sub;
            return r->CreateStorage(
                u"sub", kStorageJournalDirectRW, 0, 0, sub.ReleaseAndGetAddressOf());
        },
        [](Tree& t) { t["sub/"] = ""; } },
    { "streams added in the storage through a transacted child",
        [](IStorage* r) {
            ComPtr<IStorage> sub;
            HRESULT hr = r->OpenStorage(
                u"sub", nullptr, kTransactedRW, nullptr, 0, sub.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                hr = PutStream(sub.Get(), "t1", Pattern(300, 6));
            if (SUCCEEDED(hr))
                hr = PutStream(sub.Get(), "t2", Pattern(6000, 7));
            return SUCCEEDED(hr) ? sub->Commit(STGC_DEFAULT) : hr;
        },
        [](Tree& t) {
            t["sub/t1"] = Pattern(300, 6);
            t["sub/t2"] = Pattern(6000, 7);
        } },
    { "streams of the storage written over through direct and transacted children",
        [](IStorage* r) {
            HRESULT hr = WriteInto(r, u"sub", u"t1", "over", kStorageJournalDirectRW);
            return SUCCEEDED(hr) ? WriteInto(r, u"sub", u"t2", "OVER", kTransactedRW) : hr;
        },
        [](Tree& t) {
            t["sub/t1"].replace(0, 4, "over");
            t["sub/t2"].replace(0, 4, "OVER");
        } },
    { "class, state bits and times",
        [](IStorage* r) {
            const CLSID clsid = { 0x12345678, 0x9ABC, 0xDEF0, { 1, 2, 3, 4, 5, 6, 7, 8 } };
            HRESULT hr = r->SetClass(clsid);
            if (SUCCEEDED(hr))
                hr = r->SetStateBits(0x5A, 0xFF);
            const FILETIME when { 0x11223344, 0x01D00000 };
            return SUCCEEDED(hr) ? r->SetElementTimes(u"sub", &when, nullptr, &when) : hr;
        },
        [](Tree&) {} },
    { "hundreds of additions grow the directory, the mini FAT and the FAT",
        [](IStorage* r) {
            HRESULT hr = PutMany(r, "many-m", 300, 100);
            return SUCCEEDED(hr) ? PutMany(r, "many-r", 40, 8000) : hr;
        },
        [](Tree& t) {
            ExpectMany(t, "many-m", 300, 100);
            ExpectMany(t, "many-r", 40, 8000);
        } },
    { "a stream destroyed", [](IStorage* r) { return r->DestroyElement(u"s3"); },
        [](Tree& t) { t.erase("s3"); } },
    { "additions after it", [](IStorage* r) { return PutMany(r, "after", 5, 2000); },
        [](Tree& t) { ExpectMany(t, "after", 5, 2000); } },
    { "a file of a hundred FAT sectors",
        [](IStorage* r) { return PutMany(r, "half-mb", 13, 500 * 1024); },
        [](Tree& t) { ExpectMany(t, "half-mb", 13, 500 * 1024); } },
    { "the FAT grows past the header's slots",
        [](IStorage* r) { return PutMany(r, "more", 2, 600 * 1024); },
        [](Tree& t) { ExpectMany(t, "more", 2, 600 * 1024); } },
};

} // namespace

// One open root takes change after change, each committed; after every commit the file (read
// from a copy by another open) holds exactly the tree so far with the root's children a
// red-black tree, its class and state bits once set stay set, and at the end gsf reads every
// stream byte for byte.
TEST(StorageJournal, ChangesCommittedOneAfterAnotherReadBackWhole)
{
    for (const DWORD mode : { kTransactedRW, kStorageJournalDirectRW }) {
        SCOPED_TRACE(mode == kStorageJournalDirectRW ? "direct" : "transacted");
        const std::string path = HomePath("steps.stg");
        const std::string copy = HomePath("steps-copy.stg");
        Tree tree = BaseTree();
        Build(path, tree);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, mode, root), S_OK);
        bool classSet = false;
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.what);
            ASSERT_EQ(step.apply(root.Get()), S_OK);
            step.expect(tree);
            classSet = classSet || std::string(step.what).rfind("class", 0) == 0;
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
            EXPECT_FALSE(Exists(JournalOf(path)));
            std::filesystem::copy_file(
                path, copy, std::filesystem::copy_options::overwrite_existing);
            EXPECT_TRUE(TreeOf(copy) == tree);
            int streamsAtRoot = 0;
            for (const auto& [name, bytes] : tree)
                streamsAtRoot += name.find('/') == std::string::npos ? 1 : 0;
            EXPECT_EQ(CheckRootTree(ReadFileBytes(copy)), streamsAtRoot + 1 - !tree.count("sub/"));
            if (classSet) {
                ComPtr<IStorage> reader;
                ASSERT_EQ(Open(copy, kStorageJournalReadExcl, reader), S_OK);
                STATSTG st;
                ASSERT_EQ(reader->Stat(&st, STATFLAG_NONAME), S_OK);
                EXPECT_EQ(st.clsid.Data1, 0x12345678u);
                EXPECT_EQ(st.grfStateBits, 0x5Au);
            }
        }
        root.Reset();
        EXPECT_FALSE(Exists(JournalOf(path)));
        EXPECT_TRUE(TreeOf(path) == tree);

        if (RunToolForData({ "gsf", "--version" }) != 0)
            continue;
        // A sample: the streams of the storage, the large ones, and every tenth of the rest.
        int index = 0;
        std::vector<std::string> sample;
        for (const auto& [name, bytes] : tree) {
            if (name.back() == '/'
                || (name.find('/') == std::string::npos && bytes.size() < 100000
                    && index++ % 10 != 0))
                continue;
            sample.push_back(name);
        }
        ExpectGsfReads(path, tree, sample);
    }
}

// Streams another file still reads from this one (copied there, not yet written there) keep
// their sectors while this file rewrites them and fills its free space: the other file,
// written afterwards, holds the old bytes.
TEST(StorageJournal, SectorsStillReadElsewhereAreNotReused)
{
    const std::string path = HomePath("source.stg");
    const std::string other = HomePath("other.stg");
    const Tree before = BaseTree();
    Build(path, before);
    ComPtr<IStorage> source, target;
    ASSERT_EQ(Open(path, kStorageJournalDirectRW, source), S_OK);
    ASSERT_EQ(StgCreateDocfile(Wide(other).c_str(), kStorageJournalDirectRW | STGM_CREATE, 0,
                  target.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, target.Get()), S_OK);
    Tree after = before;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Rewritten (their old sectors freed), then new streams that would take free sectors.
        for (int i = 0; i < 5; ++i) {
            const std::string b = "b" + std::to_string(round * 5 + i);
            const std::string s = "s" + std::to_string(round * 5 + i);
            after[b] = Pattern(6000, 300 + static_cast<unsigned>(round * 5 + i));
            after[s] = Pattern(500, 400 + static_cast<unsigned>(round * 5 + i));
            ASSERT_EQ(PutStream(source.Get(), b, after[b]), S_OK);
            ASSERT_EQ(PutStream(source.Get(), s, after[s]), S_OK);
        }
        ASSERT_EQ(source->Commit(STGC_DEFAULT), S_OK);
        const std::string prefix = "fill" + std::to_string(round) + "-";
        ASSERT_EQ(PutMany(source.Get(), prefix + "r", 10, 6000), S_OK);
        ASSERT_EQ(PutMany(source.Get(), prefix + "m", 20, 500), S_OK);
        ExpectMany(after, prefix + "r", 10, 6000);
        ExpectMany(after, prefix + "m", 20, 500);
        ASSERT_EQ(source->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_EQ(target->Commit(STGC_DEFAULT), S_OK);
    target.Reset();
    source.Reset();
    EXPECT_TRUE(TreeOf(other) == before);
    EXPECT_TRUE(TreeOf(path) == after);
}

// A direct-mode file being filled is written as it goes, not only at its release: tens of
// megabytes of streams reach the file before the root lets go, through the journal, and
// the file then reads back whole, streams still open while it was written included.
TEST(StorageJournal, FillingADirectFileWritesItAsItGoes)
{
    const std::string path = HomePath("filled.stg");
    Tree tree = BaseTree();
    Build(path, tree);
    const auto sizeOnDisk = [&]() { return std::filesystem::file_size(path); };
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kStorageJournalDirectRW, root), S_OK);
        // One stream stays open across the writes of the file and is written after them.
        ComPtr<IStream> open;
        ASSERT_EQ(root->CreateStream(u"kept-open", STGM_CREATE | kStorageJournalDirectRW, 0, 0,
                      open.ReleaseAndGetAddressOf()),
            S_OK);
        std::string kept;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "mb" + std::to_string(i);
            tree[name] = Pattern(1u << 20, 900 + static_cast<unsigned>(i));
            ASSERT_EQ(PutStream(root.Get(), name, tree[name]), S_OK);
            const std::string piece = Pattern(3000, 50 + static_cast<unsigned>(i));
            ULONG done = 0;
            ASSERT_EQ(open->Write(piece.data(), static_cast<ULONG>(piece.size()), &done), S_OK);
            kept += piece;
        }
        tree["kept-open"] = kept;
        EXPECT_GT(sizeOnDisk(), 32u << 20) << "written before the release";
        EXPECT_FALSE(Exists(JournalOf(path)));
    }
    EXPECT_TRUE(TreeOf(path) == tree);
    EXPECT_EQ(CheckRootTree(ReadFileBytes(path)), static_cast<int>(tree.size()));
}

// A large stream written anew with a little changed (a list grown by one, one value changed)
// keeps the sectors whose bytes stay the same: the commit writes a few sectors, and the file
// (read here and by gsf) holds the new bytes.
TEST(StorageJournal, RewrittenStreamKeepsItsUnchangedSectors)
{
    const std::string path = HomePath("list.stg");
    Tree tree = BaseTree();
    tree["list"] = Pattern(400 * 1024, 61);
    Build(path, tree);
    const std::string canonical = std::filesystem::canonical(path).string();
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string& list = tree["list"];
        list[static_cast<size_t>(round) * 100000 + 7] ^= 0x5A;
        list += "next";
        ASSERT_EQ(PutStream(root.Get(), "list", list), S_OK);
        const HRESULT hr = CommitCountingWrites(root.Get());
        ASSERT_EQ(hr, S_OK);
        EXPECT_LT(g_written[canonical], 16u * 1024);
    }
    root.Reset();
    EXPECT_TRUE(TreeOf(path) == tree);
    if (RunToolForData({ "gsf", "--version" }) != 0)
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    std::string out;
    ASSERT_EQ(RunToolForData({ "gsf", "cat", path, "list" }, &out), 0);
    EXPECT_TRUE(out == tree["list"]);
}

// A large stream changed through its stream object (bytes overwritten, appended, cut, grown
// with zeros): the commit neither reads nor writes the sectors it left alone, and the file
// reads back whole, in gsf too.
TEST(StorageJournal, StreamChangedInPlaceCommitsWhatChanged)
{
    const std::string path = HomePath("grown.stg");
    Tree tree = BaseTree();
    tree["list"] = Pattern(400 * 1024, 71);
    Build(path, tree);
    const std::string canonical = std::filesystem::canonical(path).string();
    struct Round {
        const char* what;
        std::function<HRESULT(IStream*, std::string&)> apply;
    };
    auto writeAt = [](IStream* s, std::string& bytes, size_t at, const std::string& what) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(at);
        HRESULT hr = s->Seek(to, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr))
            hr = s->Write(what.data(), static_cast<ULONG>(what.size()), nullptr);
        if (bytes.size() < at + what.size())
            bytes.resize(at + what.size());
        bytes.replace(at, what.size(), what);
        return hr;
    };
    auto resize = [](IStream* s, std::string& bytes, size_t size) {
        ULARGE_INTEGER to;
        to.QuadPart = size;
        bytes.resize(size, '\0');
        return s->SetSize(to);
    };
    const Round rounds[] = {
        { "a byte in the middle, four at the end",
            [&](IStream* s, std::string& b) {
                const HRESULT hr = writeAt(s, b, 200000, "x");
                return FAILED(hr) ? hr : writeAt(s, b, b.size(), "next");
            } },
        { "cut short by a thousand bytes",
            [&](IStream* s, std::string& b) { return resize(s, b, b.size() - 1000); } },
        { "grown by zeros",
            [&](IStream* s, std::string& b) { return resize(s, b, b.size() + 3000); } },
        { "cut, then written past the cut",
            [&](IStream* s, std::string& b) {
                const HRESULT hr = resize(s, b, b.size() - 5000);
                return FAILED(hr) ? hr : writeAt(s, b, b.size() + 100, "after a gap");
            } },
    };
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        {
            ComPtr<IStream> stream;
            ASSERT_EQ(root->OpenStream(u"list", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                          stream.ReleaseAndGetAddressOf()),
                S_OK);
            ASSERT_EQ(round.apply(stream.Get(), tree["list"]), S_OK);
        }
        ASSERT_EQ(CommitCountingWrites(root.Get()), S_OK);
        EXPECT_LT(g_written[canonical], 16u * 1024);
        EXPECT_LT(g_read[canonical], 16u * 1024);
    }
    root.Reset();
    EXPECT_TRUE(TreeOf(path) == tree);
    if (RunToolForData({ "gsf", "--version" }) != 0)
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    std::string out;
    ASSERT_EQ(RunToolForData({ "gsf", "cat", path, "list" }, &out), 0);
    EXPECT_TRUE(out == tree["list"]);
}

namespace {

// What is wrong with how the file's sectors are held, or "" when every sector is free or in
// exactly one of: a stream's chain, the mini stream's, the directory's, the mini FAT's, the
// FAT sectors, the DIFAT sectors; and each chain is as long as it needs.
std::string SectorFaults(const std::string& file)
{
    const FileTables t(file);
    const uint64_t sectors = file.size() / 512 - 1;
    std::vector<int> uses(std::max<size_t>(t.fat.size(), sectors), 0);
    std::ostringstream faults;
    auto use = [&](uint32_t s, const char* what) {
        if (s >= sectors)
            faults << what << " uses sector " << s << " past the end; ";
        else
            ++uses[s];
    };
    auto chain = [&](uint32_t start, uint64_t need, const char* what) {
        uint64_t n = 0;
        for (uint32_t s = start; s != 0xFFFFFFFEu; s = t.fat[s], ++n) {
            if (s >= t.fat.size() || n > t.fat.size()) {
                faults << what << " runs off the FAT at " << s << "; ";
                return;
            }
            use(s, what);
        }
        if (need && n != need)
            faults << what << " holds " << n << " sectors for " << need << "; ";
    };
    for (uint32_t s : t.fatSectors) {
        use(s, "the FAT");
        if (s < t.fat.size() && t.fat[s] != 0xFFFFFFFDu)
            faults << "FAT sector " << s << " not marked; ";
    }
    uint32_t d = t.Get32(68);
    for (uint32_t k = 0; k < t.Get32(72) && d < t.fat.size();
         ++k, d = t.Get32((size_t { d } + 1) * 512 + 508)) {
        use(d, "the DIFAT");
        if (t.fat[d] != 0xFFFFFFFCu)
            faults << "DIFAT sector " << d << " not marked; ";
    }
    chain(t.Get32(48), 0, "the directory");
    if (t.Get32(64) > 0)
        chain(t.Get32(60), t.Get32(64), "the mini FAT");
    for (uint32_t s : t.Chain(t.Get32(48)))
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = (size_t { s } + 1) * 512 + k * 128;
            const uint8_t type = static_cast<uint8_t>(file[at + 66]);
            const uint32_t size = t.Get32(at + 120);
            if ((type == 5 && size > 0) || (type == 2 && size >= 4096))
                chain(t.Get32(at + 116), (size + 511) / 512,
                    type == 5 ? "the mini stream" : "a stream");
        }
    for (size_t s = 0; s < uses.size(); ++s) {
        const bool free = s >= t.fat.size() || t.fat[s] == 0xFFFFFFFFu;
        if (s >= sectors ? !free : (uses[s] > 1 || (uses[s] == 0) != free))
            faults << "sector " << s << " (" << (free ? "free" : "in use") << ") in " << uses[s]
                   << " chains; ";
    }
    return faults.str();
}

// The change adding an item makes to an album: a thumbnail and a record, new streams, and the
// list of items, its count at its start and the new id at its end.
HRESULT AddItemTo(IStorage* root, int i, Tree& tree)
{
    const std::string n = std::to_string(i);
    HRESULT hr = PutStream(root, "t" + n, Pattern(6000, 900 + static_cast<unsigned>(i)));
    if (SUCCEEDED(hr))
        hr = PutStream(root, "r" + n, Pattern(300, 1900 + static_cast<unsigned>(i)));
    ComPtr<IStream> ids;
    if (SUCCEEDED(hr))
        hr = root->OpenStream(u"ids", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
            ids.ReleaseAndGetAddressOf());
    std::string& list = tree["ids"];
    const uint32_t count = static_cast<uint32_t>(list.size() / 4);
    const char* id = reinterpret_cast<const char*>(&count);
    list.append(id, 4);
    std::memcpy(list.data(), id, 4);
    if (SUCCEEDED(hr))
        hr = ids->Write(id, 4, nullptr);
    if (SUCCEEDED(hr))
        hr = ids->Seek(Li(static_cast<LONGLONG>(list.size()) - 4), STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = ids->Write(id, 4, nullptr);
    tree["t" + n] = Pattern(6000, 900 + static_cast<unsigned>(i));
    tree["r" + n] = Pattern(300, 1900 + static_cast<unsigned>(i));
    return hr;
}

// An album's items (thumbnails, records, the list of ids) beside a filler stream of that many
// bytes, which makes the file as large as the case needs.
Tree ItemsTree(size_t filler)
{
    Tree tree;
    std::string ids;
    for (uint32_t i = 0; i < 2000; ++i)
        ids.append(reinterpret_cast<const char*>(&i), 4);
    tree["ids"] = ids;
    for (int i = 0; i < 300; ++i) {
        tree["t" + std::to_string(i)] = Pattern(6000, 900 + static_cast<unsigned>(i));
        tree["r" + std::to_string(i)] = Pattern(300, 1900 + static_cast<unsigned>(i));
    }
    tree["zfiller"] = Pattern(filler, 5);
    return tree;
}

// The bytes a commit of one item added writes into the file at path, root open on it, on
// average over a dozen such commits; the first commit after the open, which moves what it
// first changes, is not counted.
double WrittenPerItem(const std::string& path, IStorage* root, Tree& tree, int& next)
{
    const std::string canonical = std::filesystem::canonical(path).string();
    EXPECT_EQ(AddItemTo(root, next++, tree), S_OK);
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    uint64_t written = 0;
    const int rounds = 12;
    for (int i = 0; i < rounds; ++i) {
        EXPECT_EQ(AddItemTo(root, next++, tree), S_OK);
        EXPECT_EQ(CommitCountingWrites(root), S_OK);
        written += g_written[canonical];
    }
    return static_cast<double>(written) / rounds;
}

} // namespace

// What a commit of one item added writes does not grow with the file: an album whose FAT is
// listed by the header alone, and one whose DIFAT has several sectors (each names the next,
// so changing the one that names the FAT sector at the file's end would move them all).
TEST(StorageJournal, CommitWritesAsMuchIntoALargeFileAsIntoASmallOne)
{
    struct Case {
        const char* what;
        size_t filler;
        size_t difat; // sectors the new file's DIFAT holds
    };
    const Case cases[] = {
        { "no DIFAT", 1u << 20, 0 },
        { "a DIFAT of 6 sectors", 48u << 20, 6 },
    };
    double perCommit[2] = {};
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(cases[c].what);
        const std::string path = HomePath("items.stg");
        Tree tree = ItemsTree(cases[c].filler);
        Build(path, tree);
        ASSERT_EQ(FileTables(ReadFileBytes(path)).Get32(72), cases[c].difat);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        int next = 300;
        perCommit[c] = WrittenPerItem(path, root.Get(), tree, next);
        root.Reset();
        const std::string file = ReadFileBytes(path);
        EXPECT_EQ(SectorFaults(file), "");
        EXPECT_TRUE(TreeOf(path) == tree);
    }
    // Each adds 6,000 bytes of thumbnail: the tables it changes cost about the same.
    EXPECT_LE(perCommit[1], perCommit[0] + 1024) << "small file: " << perCommit[0];
}

// A file grown by commits in place from a small one past the sectors the header's FAT sectors
// cover, items added as it grew, so that the ends of its directory, mini stream and mini FAT lie
// where the file ended then: a commit of a small change to the item added last writes about
// what the same commit writes into a small file, and every sector stays free or in one chain.
TEST(StorageJournal, FileGrownByCommitsInPlaceTakesASmallChangeForWhatASmallOneDoes)
{
    // Bytes written by a commit of one record rewritten, on average over a dozen after the
    // first two (which move what they first change).
    auto perChange
        = [](const std::string& path, IStorage* root, Tree& tree, const std::string& name) {
              const std::string canonical = std::filesystem::canonical(path).string();
              uint64_t written = 0;
              for (unsigned i = 0; i < 14; ++i) {
                  tree[name] = Pattern(300, 5000 + i);
                  EXPECT_EQ(PutStream(root, name, tree[name]), S_OK);
                  EXPECT_EQ(CommitCountingWrites(root), S_OK);
                  written += i >= 2 ? g_written[canonical] : 0;
              }
              return static_cast<double>(written) / 12;
          };
    double small = 0;
    {
        const std::string path = HomePath("small.stg");
        Tree tree = ItemsTree(1u << 20);
        Build(path, tree);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        small = perChange(path, root.Get(), tree, "r299");
    }
    const std::string path = HomePath("grown.stg");
    Tree tree = ItemsTree(1u << 20);
    Build(path, tree);
    struct stat before { };
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
    int next = 300;
    // A third of the file at a time (a commit mostly new writes a new file instead).
    for (unsigned round = 0; std::filesystem::file_size(path) < (24u << 20); ++round) {
        const std::string name = "bulk" + std::to_string(round);
        tree[name] = Pattern(std::filesystem::file_size(path) / 3, 7000 + round);
        ASSERT_EQ(PutStream(root.Get(), name, tree[name]), S_OK);
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(AddItemTo(root.Get(), next++, tree), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    struct stat grown { };
    ASSERT_EQ(stat(path.c_str(), &grown), 0);
    ASSERT_EQ(grown.st_ino, before.st_ino) << "grown in place, not written anew";
    ASSERT_GE(FileTables(ReadFileBytes(path)).Get32(72), 2u) << "DIFAT sectors";
    EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");

    const double perItem = perChange(path, root.Get(), tree, "r" + std::to_string(next - 1));
    EXPECT_LE(perItem, small + 1024) << "small file: " << small;
    // The same change again: the file takes what the commits before freed.
    const auto size = std::filesystem::file_size(path);
    perChange(path, root.Get(), tree, "r" + std::to_string(next - 1));
    EXPECT_LE(std::filesystem::file_size(path), size + 4 * 512);
    root.Reset();
    EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");
    EXPECT_TRUE(TreeOf(path) == tree);
}

// The same change committed again and again reuses the sectors the commits before it freed:
// the file stops growing, and every sector stays free or in exactly one chain, after each
// commit and after the file is closed.
TEST(StorageJournal, RepeatedCommitsReuseWhatTheyFree)
{
    const std::string path = HomePath("again.stg");
    Tree tree = ItemsTree(24u << 20);
    Build(path, tree);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
    uint64_t sizeAt10 = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::string bytes = Pattern(6000 + 512 * (round % 3), 4000 + round);
        ASSERT_EQ(PutStream(root.Get(), "t7", bytes), S_OK);
        tree["t7"] = bytes;
        std::string& list = tree["ids"];
        list[static_cast<size_t>(round) * 4] ^= 0x11;
        list[list.size() - 1] ^= 0x22;
        ASSERT_EQ(PutStream(root.Get(), "ids", list), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        if (round % 13 == 0)
            EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");
        if (round == 10)
            sizeAt10 = std::filesystem::file_size(path);
    }
    EXPECT_LE(std::filesystem::file_size(path), sizeAt10 + 16 * 512);
    root.Reset();
    EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");
    EXPECT_TRUE(TreeOf(path) == tree);
}

// A sector the FAT holds that no chain reaches (what a commit cut short leaves) is taken back
// by the next open's commits: the file again holds every sector free or in one chain.
TEST(StorageJournal, SectorsNoChainReachesAreTakenBack)
{
    const std::string path = HomePath("orphan.stg");
    Tree tree = ItemsTree(8u << 20);
    Build(path, tree);
    std::string file = ReadFileBytes(path);
    const FileTables t(file);
    ASSERT_GT(t.fatSectors.size(), 109u);
    ASSERT_EQ(t.fat[0], 0xFFFFFFFFu) << "a new file with a DIFAT begins with free sectors";
    const uint32_t end = 0xFFFFFFFEu;
    std::memcpy(file.data() + (size_t { t.fatSectors[0] } + 1) * 512, &end, 4);
    WriteFileBytes(path, file);
    ASSERT_NE(SectorFaults(file), "");
    ASSERT_TRUE(TreeOf(path) == tree);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        ASSERT_EQ(AddItemTo(root.Get(), 300, tree), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");
    EXPECT_TRUE(TreeOf(path) == tree);
}

// Commits of a few items each into a file written anew whose FAT runs past the header's 109
// sectors: their tables' sectors go into the free sectors the file begins with, and no cold
// sector is copied out of the way to make room there (every close of an album's Add Files
// copied 4 MB of them); the file stays sound and reads as written.
TEST(StorageJournal, CommitsOfAFewItemsCopyNoColdSectors)
{
    const std::string path = HomePath("records.stg");
    Tree tree = ItemsTree(8u << 20);
    for (int i = 300; i < 3000; ++i)
        tree["r" + std::to_string(i)] = Pattern(300, 1900 + static_cast<unsigned>(i));
    Build(path, tree);
    ASSERT_GE(FileTables(ReadFileBytes(path)).Get32(72), 1u) << "DIFAT sectors";
    int next = 3000;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
        StgCommitCounts before {}, after {};
        StgGetCommitCounts(&before);
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(AddItemTo(root.Get(), next++, tree), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.Reset();
        StgGetCommitCounts(&after);
        EXPECT_EQ(after.commits - before.commits, 1u) << "committed in place";
        EXPECT_EQ(after.sectorsCopied - before.sectorsCopied, 0u);
        // 20 thumbnails of 12 sectors, 20 records, the list's ends and the tables.
        EXPECT_LE(after.sectorsWritten - before.sectorsWritten, 600u);
    }
    EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");
    EXPECT_TRUE(TreeOf(path) == tree);
}

// A long list that a file written anew put past the sectors the header's FAT sectors cover,
// grown at its end by one item at a time: it moves below a step at a commit, not whole at the
// first commit that grows it (which cost an album of 100,000 items 1.2 MB at a close), and
// the file stays sound and reads as written.
TEST(StorageJournal, AListGrownPastTheDifatsReachIsNotWrittenWhole)
{
    const std::string path = HomePath("list.stg");
    Tree tree = ItemsTree(0);
    tree.erase("zfiller");
    // Named to come first among the big streams, so that everything after it lies past.
    tree["f"] = Pattern(8u << 20, 5);
    std::string& ids = tree["ids"];
    for (uint32_t i = 2000; i < 50000; ++i)
        ids.append(reinterpret_cast<const char*>(&i), 4);
    Build(path, tree);
    ASSERT_GE(FileTables(ReadFileBytes(path)).Get32(72), 1u) << "DIFAT sectors";
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kTransactedRW, root), S_OK);
    int next = 300;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        StgCommitCounts before {}, after {};
        StgGetCommitCounts(&before);
        ASSERT_EQ(AddItemTo(root.Get(), next++, tree), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        StgGetCommitCounts(&after);
        EXPECT_EQ(after.commits - before.commits, 1u) << "committed in place";
        // The list alone is 391 sectors; a step moves 128 of them, a thumbnail is 12.
        EXPECT_LE(after.sectorsWritten - before.sectorsWritten, 300u);
    }
    root.Reset();
    EXPECT_EQ(SectorFaults(ReadFileBytes(path)), "");
    EXPECT_TRUE(TreeOf(path) == tree);
}
