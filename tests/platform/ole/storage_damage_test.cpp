// tests/platform/ole/storage_damage_test.cpp
//
// What the compound-file engine does with trouble: damaged files (cut short, loops in the
// FAT, the mini FAT or the directory tree, sizes beyond the file, sector numbers out of
// range, entries in use that nothing links to, a header whose counts disagree with the
// tables) fail to open with an STG_E_ result and never crash or hang; a process killed at
// any point of a commit leaves the file as before or as after; a full disk fails the
// commit and leaves the old file; and the directory trees we write are valid red-black
// trees in the format's name order.
#include "tests/platform/ole/storage_util.h"
#include "tests/support/temp_home.h"

#include "platform/ole/internal/compound_file.h"
#include "platform/win32/kernel/kernel.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage_test;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::RunInChild;
using glimmora::test::WriteFileBytes;

namespace {

constexpr DWORD kDirectRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadExcl = STGM_READ | STGM_SHARE_EXCLUSIVE;

uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void Put32(std::string& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
size_t SectorOffset(uint32_t sector)
{
    return (static_cast<size_t>(sector) + 1) * 512;
}

// A small file: root { big (5000 bytes), mini (100 bytes), sub { s (10 bytes) } }.
std::string SampleFile()
{
    const std::string path = HomePath("sample.stg");
    {
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfile(Wide(path).c_str(), kDirectRW | STGM_CREATE, 0,
                      root.ReleaseAndGetAddressOf()),
            S_OK);
        EXPECT_EQ(PutStream(root.Get(), "big", Pattern(5000, 1)), S_OK);
        EXPECT_EQ(PutStream(root.Get(), "mini", Pattern(100, 2)), S_OK);
        ComPtr<IStorage> sub;
        EXPECT_EQ(root->CreateStorage(u"sub", kDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(PutStream(sub.Get(), "s", Pattern(10, 3)), S_OK);
    }
    return ReadFileBytes(path);
}

// The FAT entry of a sector (files of up to 109 FAT sectors).
uint32_t FatEntry(const std::string& file, uint32_t sector)
{
    const uint32_t fatSector = Get32(file, 76 + 4 * (sector / 128));
    return Get32(file, SectorOffset(fatSector) + 4 * (sector % 128));
}

// The directory entry (offset in the file) of the element with the given name.
size_t EntryOffset(const std::string& file, const std::u16string& name)
{
    uint32_t sector = Get32(file, 48);
    for (int guard = 0; guard < 100000 && sector < 0xFFFFFFFAu; ++guard) {
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = SectorOffset(sector) + k * 128;
            std::u16string got;
            for (size_t c = 0; c < 32; ++c) {
                char16_t ch;
                std::memcpy(&ch, file.data() + at + 2 * c, 2);
                if (!ch)
                    break;
                got.push_back(ch);
            }
            if (got == name)
                return at;
        }
        sector = FatEntry(file, sector);
    }
    ADD_FAILURE() << "no entry";
    return 0;
}

// The first directory entry no element uses.
size_t UnusedEntryOffset(const std::string& file)
{
    for (uint32_t sector = Get32(file, 48); sector < 0xFFFFFFFAu; sector = FatEntry(file, sector))
        for (size_t k = 0; k < 4; ++k)
            if (file[SectorOffset(sector) + k * 128 + 66] == 0)
                return SectorOffset(sector) + k * 128;
    ADD_FAILURE() << "no unused entry";
    return 0;
}

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    HRESULT expected;
};

} // namespace

TEST(StorageDamage, DamagedFilesFailToOpen)
{
    const std::string good = SampleFile();
    ASSERT_GT(good.size(), 4096u);
    const uint32_t fatSector = Get32(good, 76);
    const uint32_t miniFatStart = Get32(good, 60);
    auto fat = [&](std::string& b, uint32_t i, uint32_t v) {
        Put32(b, SectorOffset(fatSector) + 4 * i, v);
    };
    auto field = [](const std::u16string& name, size_t at, uint32_t v) {
        return [name, at, v](std::string& b) { Put32(b, EntryOffset(b, name) + at, v); };
    };
    const Damage cases[] = {
        { "empty", [](std::string& b) { b.clear(); }, STG_E_FILEALREADYEXISTS },
        { "signature only", [](std::string& b) { b.resize(8); }, STG_E_DOCFILECORRUPT },
        { "half a header", [](std::string& b) { b.resize(300); }, STG_E_DOCFILECORRUPT },
        { "header only", [](std::string& b) { b.resize(512); }, STG_E_DOCFILECORRUPT },
        { "cut in the streams", [](std::string& b) { b.resize(3000); }, STG_E_DOCFILECORRUPT },
        { "cut before the FAT", [&](std::string& b) { b.resize(SectorOffset(fatSector)); },
            STG_E_DOCFILECORRUPT },
        { "wrong byte order", [](std::string& b) { b[28] = 0; }, STG_E_DOCFILECORRUPT },
        { "wrong sector shift", [](std::string& b) { b[30] = 10; }, STG_E_DOCFILECORRUPT },
        { "FAT count beyond the file", [](std::string& b) { Put32(b, 44, 1000); },
            STG_E_DOCFILECORRUPT },
        { "FAT sector out of range", [](std::string& b) { Put32(b, 76, 0x00FFFFFF); },
            STG_E_DOCFILECORRUPT },
        { "DIFAT chain out of range",
            [](std::string& b) {
                Put32(b, 44, 110);
                Put32(b, 68, 0x7FFFFFFF);
            },
            STG_E_DOCFILECORRUPT },
        { "directory start out of range", [](std::string& b) { Put32(b, 48, 0xFFFFFF00); },
            STG_E_DOCFILECORRUPT },
        { "FAT loop in a stream", [&](std::string& b) { fat(b, 3, 3); }, STG_E_DOCFILECORRUPT },
        { "FAT loop back to the start", [&](std::string& b) { fat(b, 8, 0); },
            STG_E_DOCFILECORRUPT },
        { "FAT chain ends early", [&](std::string& b) { fat(b, 4, 0xFFFFFFFE); },
            STG_E_DOCFILECORRUPT },
        { "directory chain loops", [&](std::string& b) { fat(b, Get32(b, 48), Get32(b, 48)); },
            STG_E_DOCFILECORRUPT },
        { "mini FAT loop", [&](std::string& b) { Put32(b, SectorOffset(miniFatStart), 0); },
            STG_E_DOCFILECORRUPT },
        { "stream size beyond the file", field(u"big", 120, 0x10000000), STG_E_DOCFILECORRUPT },
        { "mini stream size beyond the file", field(u"Root Entry", 120, 0x01000000),
            STG_E_DOCFILECORRUPT },
        { "mini size beyond the mini stream", field(u"mini", 120, 4000), STG_E_DOCFILECORRUPT },
        { "stream start out of range", field(u"big", 116, 0x00ABCDEF), STG_E_DOCFILECORRUPT },
        { "child id out of range", field(u"sub", 76, 5000), STG_E_DOCFILECORRUPT },
        { "child points at the root", field(u"sub", 76, 0), STG_E_DOCFILECORRUPT },
        { "sibling points at itself",
            [](std::string& b) {
                const size_t at = EntryOffset(b, u"mini");
                const uint32_t self
                    = static_cast<uint32_t>((at - SectorOffset(Get32(b, 48))) / 128);
                Put32(b, at + 68, self);
            },
            STG_E_DOCFILECORRUPT },
        { "storage is its own child",
            [](std::string& b) {
                const size_t at = EntryOffset(b, u"sub");
                const uint32_t self
                    = static_cast<uint32_t>((at - SectorOffset(Get32(b, 48))) / 128);
                Put32(b, at + 76, self);
            },
            STG_E_DOCFILECORRUPT },
        { "name length too long",
            [](std::string& b) { b[EntryOffset(b, u"big") + 64] = static_cast<char>(200); },
            STG_E_DOCFILECORRUPT },
        { "unknown entry type", [](std::string& b) { b[EntryOffset(b, u"big") + 66] = 7; },
            STG_E_DOCFILECORRUPT },
        { "root is not a root", [](std::string& b) { b[EntryOffset(b, u"Root Entry") + 66] = 1; },
            STG_E_DOCFILECORRUPT },
        // A directory written over in part: a new entry whose link never came.
        { "an entry in use nothing links to",
            [](std::string& b) {
                const size_t free = UnusedEntryOffset(b);
                b.replace(free, 128, b.substr(EntryOffset(b, u"mini"), 128));
                const std::u16string ghost = u"ghost";
                std::memcpy(b.data() + free, ghost.data(), 2 * ghost.size());
            },
            STG_E_DOCFILECORRUPT },
        // A header of one version over the tables of another.
        { "mini FAT count is not its chain's length", [](std::string& b) { Put32(b, 64, 2); },
            STG_E_DOCFILECORRUPT },
    };
    const std::string path = HomePath("damaged.stg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.apply(bytes);
        WriteFileBytes(path, bytes);
        ComPtr<IStorage> stg;
        EXPECT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0,
                      stg.ReleaseAndGetAddressOf()),
            c.expected);
        EXPECT_FALSE(stg);
        // The damaged file is left as it was.
        EXPECT_TRUE(ReadFileBytes(path) == bytes);
    }
    // The undamaged sample itself opens.
    WriteFileBytes(path, good);
    ComPtr<IStorage> stg;
    ASSERT_EQ(StgOpenStorage(
                  Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0, stg.ReleaseAndGetAddressOf()),
        S_OK);
    std::map<std::string, std::string> tree;
    EXPECT_EQ(ReadTree(stg.Get(), tree), S_OK);
    EXPECT_EQ(tree.size(), 4u);
}

// Checks the red-black tree of one storage's children: name order, a black top, no red
// node with a red child, and the same number of black nodes on every path.
TEST(StorageDamage, WrittenDirectoryTreesAreRedBlack)
{
    for (int count : { 1, 2, 3, 4, 5, 7, 8, 9, 31, 100, 255 }) {
        SCOPED_TRACE(count);
        const std::string path = HomePath("rb.stg");
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kDirectRW | STGM_CREATE, 0,
                          root.ReleaseAndGetAddressOf()),
                S_OK);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(PutStream(root.Get(), "n" + std::to_string(i * 7919 % 1000), "x"), S_OK);
        }
        const std::string file = ReadFileBytes(path);
        std::vector<std::string> dir; // 128-byte records in id order
        const uint32_t fatSector = Get32(file, 76);
        for (uint32_t s = Get32(file, 48); s < 0xFFFFFFFAu;
             s = Get32(file, SectorOffset(fatSector) + 4 * s))
            for (size_t k = 0; k < 4; ++k)
                dir.push_back(file.substr(SectorOffset(s) + k * 128, 128));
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
        int visited = 0;
        // Returns the black height of the subtree, -1 on a violation.
        std::function<int(uint32_t, bool)> check = [&](uint32_t id, bool parentRed) -> int {
            if (id == 0xFFFFFFFFu)
                return 1;
            if (id >= dir.size() || ++visited > count)
                return -1;
            const bool red = dir[id][67] == 0;
            if (red && parentRed)
                return -1;
            const int left = check(Get32(dir[id], 68), red);
            inOrder.push_back(nameOf(id));
            const int right = check(Get32(dir[id], 72), red);
            if (left < 0 || right < 0 || left != right)
                return -1;
            return left + (red ? 0 : 1);
        };
        const uint32_t top = Get32(dir[0], 76);
        ASSERT_LT(top, dir.size());
        EXPECT_EQ(dir[top][67], 1) << "the top is black";
        EXPECT_GT(check(top, false), 0);
        EXPECT_EQ(visited, count);
        for (size_t i = 1; i < inOrder.size(); ++i)
            EXPECT_LT(glimmora::cfb::CompareNames(inOrder[i - 1], inOrder[i]), 0);
    }
}

// A child commits a large change and kills itself at the Nth write, flush or rename of the
// commit, for every N until the commit gets through. Whatever N, the file opens and holds
// either the old or the new version.
namespace {

int g_killAt = 0;
int g_points = 0;
glimmora::os::OsCallTable g_real;

void Point()
{
    if (++g_points == g_killAt)
        raise(SIGKILL);
}
ssize_t KillingWrite(int fd, const void* buf, size_t n)
{
    Point();
    return g_real.write(fd, buf, n);
}
ssize_t KillingPWrite(int fd, const void* buf, size_t n, off_t at)
{
    Point();
    return g_real.pwrite(fd, buf, n, at);
}
int KillingFsync(int fd)
{
    Point();
    return g_real.fsync(fd);
}
int KillingRename(const char* from, const char* to)
{
    Point();
    const int rc = g_real.rename(from, to);
    Point();
    return rc;
}

} // namespace

TEST(StorageDamage, KilledCommitLeavesOldOrNewFile)
{
    const std::string path = HomePath("crash.stg");
    const std::string oldBig = Pattern(1500000, 1), newBig = Pattern(1700000, 2);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kDirectRW | STGM_CREATE, 0,
                      root.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(PutStream(root.Get(), "big", oldBig), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "note", "before"), S_OK);
    }
    const std::string original = ReadFileBytes(path);
    int sawOld = 0, sawNew = 0;
    bool finished = false;
    for (int n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE(n);
        WriteFileBytes(path, original);
        const int status = RunInChild([&]() {
            ComPtr<IStorage> root;
            if (StgOpenStorage(Wide(path).c_str(), nullptr, STGM_TRANSACTED | kDirectRW, nullptr, 0,
                    root.ReleaseAndGetAddressOf())
                != S_OK)
                return 2;
            if (PutStream(root.Get(), "big", newBig) != S_OK
                || PutStream(root.Get(), "note", "after") != S_OK)
                return 3;
            auto& calls = glimmora::os::Calls();
            g_real = calls;
            g_killAt = n;
            calls.write = KillingWrite;
            calls.pwrite = KillingPWrite;
            calls.fsync = KillingFsync;
            calls.fdatasync = KillingFsync;
            calls.rename = KillingRename;
            const HRESULT hr = root->Commit(STGC_DEFAULT);
            calls = g_real;
            return hr == S_OK ? 0 : 4;
        });
        ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
        finished = status == 0;
        ComPtr<IStorage> stg;
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0,
                      stg.ReleaseAndGetAddressOf()),
            S_OK);
        std::string note, big;
        ASSERT_EQ(GetStream(stg.Get(), "note", note), S_OK);
        ASSERT_EQ(GetStream(stg.Get(), "big", big), S_OK);
        if (note == "before") {
            EXPECT_TRUE(big == oldBig);
            ++sawOld;
            EXPECT_FALSE(finished);
        } else {
            EXPECT_EQ(note, "after");
            EXPECT_TRUE(big == newBig);
            ++sawNew;
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(sawOld, 5); // the commit was cut at many points
    EXPECT_GE(sawNew, 2); // killed just after the rename, and done
    // The commit that got through removed the versions the killed ones left half written.
    EXPECT_EQ(EntryNames(glimmora::test::TempHome()), std::vector<std::string> { "crash.stg" });
}

// Rows: which call fails during a commit. The commit reports it, the file keeps the old
// version, no temporary file is left, and the storage can still commit later.
TEST(StorageDamage, FailedCommitKeepsTheOldFile)
{
    using glimmora::os::Call;
    const CommitFailure cases[] = {
        { "disk full on the first write", Call::Write, 1, ENOSPC, STG_E_MEDIUMFULL },
        { "disk full later", Call::Write, 3, ENOSPC, STG_E_MEDIUMFULL },
        { "write error", Call::Write, 2, EIO, STG_E_WRITEFAULT },
        { "flush fails", Call::Fsync, 1, EIO, STG_E_WRITEFAULT },
        { "rename fails", Call::Rename, 1, EACCES, STG_E_ACCESSDENIED },
        { "no temporary file", Call::Open, 1, EACCES, STG_E_ACCESSDENIED },
    };
    const std::string folder = HomePath("f");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/fail.stg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kDirectRW | STGM_CREATE, 0,
                          root.ReleaseAndGetAddressOf()),
                S_OK);
            ASSERT_EQ(PutStream(root.Get(), "s", "old"), S_OK);
        }
        const std::string before = ReadFileBytes(path);
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_TRANSACTED | kDirectRW, nullptr,
                      0, root.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(PutStream(root.Get(), "s", Pattern(2000000, 5)), S_OK);
        {
            glimmora::os::ScopedFailure failure(c.call, c.nth, c.error);
            EXPECT_EQ(root->Commit(STGC_DEFAULT), c.expected);
        }
        EXPECT_TRUE(ReadFileBytes(path) == before);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << "a temporary file was left behind";
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.Reset();
        ComPtr<IStorage> check;
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0,
                      check.ReleaseAndGetAddressOf()),
            S_OK);
        std::string got;
        ASSERT_EQ(GetStream(check.Get(), "s", got), S_OK);
        EXPECT_TRUE(got == Pattern(2000000, 5));
    }
}

// A version 4 file (4096-byte sectors) built by hand: the FAT in sector 0, the directory in
// sector 1, one 5000-byte stream in sectors 2 and 3. It opens and reads; written back, it
// becomes a version 3 file with the same contents.
TEST(StorageDamage, Version4FilesAreRead)
{
    constexpr size_t kSector = 4096;
    std::string file(kSector * 5, '\0');
    const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(file.data(), signature, 8);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(file.data() + at, &v, 2); };
    put16(24, 0x3E);
    put16(26, 4);
    put16(28, 0xFFFE);
    put16(30, 12);
    put16(32, 6);
    Put32(file, 40, 1); // directory sectors
    Put32(file, 44, 1); // FAT sectors
    Put32(file, 48, 1); // first directory sector
    Put32(file, 56, 4096);
    Put32(file, 60, 0xFFFFFFFE);
    Put32(file, 68, 0xFFFFFFFE);
    for (size_t i = 0; i < 109; ++i)
        Put32(file, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    const size_t fat = kSector;
    for (size_t i = 0; i < kSector / 4; ++i)
        Put32(file, fat + 4 * i, 0xFFFFFFFF);
    Put32(file, fat + 0, 0xFFFFFFFD);
    Put32(file, fat + 4, 0xFFFFFFFE);
    Put32(file, fat + 8, 3);
    Put32(file, fat + 12, 0xFFFFFFFE);
    const size_t dir = 2 * kSector;
    for (size_t e = 0; e < kSector / 128; ++e)
        for (size_t at : { 68, 72, 76 })
            Put32(file, dir + e * 128 + at, 0xFFFFFFFF);
    auto name = [&](size_t entry, const std::u16string& n) {
        std::memcpy(file.data() + dir + entry * 128, n.data(), 2 * n.size());
        put16(dir + entry * 128 + 64, static_cast<uint16_t>(2 * (n.size() + 1)));
    };
    name(0, u"Root Entry");
    file[dir + 66] = 5;
    file[dir + 67] = 1;
    Put32(file, dir + 76, 1);
    Put32(file, dir + 116, 0xFFFFFFFE);
    name(1, u"v4");
    file[dir + 128 + 66] = 2;
    file[dir + 128 + 67] = 1;
    Put32(file, dir + 128 + 116, 2);
    Put32(file, dir + 128 + 120, 5000);
    const std::string payload = Pattern(5000, 9);
    std::memcpy(file.data() + 3 * kSector, payload.data(), payload.size());

    const std::string path = HomePath("v4.stg");
    WriteFileBytes(path, file);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_TRANSACTED | kDirectRW, nullptr,
                      0, root.ReleaseAndGetAddressOf()),
            S_OK);
        std::string got;
        ASSERT_EQ(GetStream(root.Get(), "v4", got), S_OK);
        EXPECT_TRUE(got == payload);
        ASSERT_EQ(PutStream(root.Get(), "more", "x"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const std::string written = ReadFileBytes(path);
    EXPECT_EQ(written[26], 3);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0,
                  root.ReleaseAndGetAddressOf()),
        S_OK);
    std::map<std::string, std::string> tree;
    ASSERT_EQ(ReadTree(root.Get(), tree), S_OK);
    EXPECT_EQ(tree, (std::map<std::string, std::string> { { "more", "x" }, { "v4", payload } }));
}

// Storages nest 1000 deep at most: deeper ones cannot be made, and a file that claims more
// (here the innermost stream turned into a storage) counts as damaged.
TEST(StorageDamage, NestingDepthIsBounded)
{
    const std::string path = HomePath("deep.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kDirectRW | STGM_CREATE, 0,
                      root.ReleaseAndGetAddressOf()),
            S_OK);
        std::vector<ComPtr<IStorage>> chain { root };
        for (unsigned i = 0; i < glimmora::cfb::kMaxDepth; ++i) {
            ComPtr<IStorage> next;
            ASSERT_EQ(
                chain.back()->CreateStorage(u"d", kDirectRW, 0, 0, next.GetAddressOf()), S_OK);
            chain.push_back(std::move(next));
        }
        ComPtr<IStorage> tooDeep;
        EXPECT_EQ(chain.back()->CreateStorage(u"d", kDirectRW, 0, 0, tooDeep.GetAddressOf()),
            STG_E_ACCESSDENIED);
        EXPECT_EQ(PutStream(chain.back().Get(), "leaf", "x"), S_OK);
        // Deepest first, so that no release has to close a thousand parents after it.
        while (!chain.empty())
            chain.pop_back();
    }
    std::string bytes = ReadFileBytes(path);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_TRANSACTED | kReadExcl, nullptr,
                      0, root.ReleaseAndGetAddressOf()),
            S_OK);
        std::map<std::string, std::string> tree;
        ASSERT_EQ(ReadTree(root.Get(), tree), S_OK);
        EXPECT_EQ(tree.size(), glimmora::cfb::kMaxDepth + 1);
    }
    bytes[EntryOffset(bytes, u"leaf") + 66] = 1;
    WriteFileBytes(path, bytes);
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0,
                  root.ReleaseAndGetAddressOf()),
        STG_E_DOCFILECORRUPT);
}

// Two storages of one name under one parent (a fuzz finding): the first stays reachable by
// the name, the second and its elements are passed over, and reading them never touches the
// entry that was dropped.
TEST(StorageDamage, SecondStorageOfOneNameIsPassedOver)
{
    const std::string path = HomePath("twins.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), kDirectRW | STGM_CREATE, 0,
                      root.ReleaseAndGetAddressOf()),
            S_OK);
        for (const char16_t* name : { u"aaa", u"aab" }) {
            ComPtr<IStorage> sub;
            ASSERT_EQ(
                root->CreateStorage(name, kDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()), S_OK);
            ASSERT_EQ(PutStream(sub.Get(), "s", "x"), S_OK);
            ComPtr<IStorage> inner;
            ASSERT_EQ(
                sub->CreateStorage(u"in", kDirectRW, 0, 0, inner.ReleaseAndGetAddressOf()), S_OK);
            ASSERT_EQ(PutStream(inner.Get(), "t", "y"), S_OK);
        }
    }
    std::string bytes = ReadFileBytes(path);
    bytes[EntryOffset(bytes, u"aab") + 4] = 'a';
    WriteFileBytes(path, bytes);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kReadExcl, nullptr, 0,
                  root.ReleaseAndGetAddressOf()),
        S_OK);
    std::map<std::string, std::string> tree;
    ASSERT_EQ(ReadTree(root.Get(), tree), S_OK);
    EXPECT_EQ(tree,
        (std::map<std::string, std::string> {
            { "aaa/", "" }, { "aaa/s", "x" }, { "aaa/in/", "" }, { "aaa/in/t", "y" } }));
}

// Damage that reading passes over but a write would go through: a chain that links on past
// its stream's size (a commit frees the chain with it, or the undamaged chain it runs into)
// and two elements of one name (a commit writes the one found over the other). The file
// opens for reading, its elements read as far as their sizes say, the damage named by
// StgGetDamage; an open for writing refuses it; the file is left as it was.
TEST(StorageDamage, DamageAWriteWouldSpreadOpensForReadingOnly)
{
    const std::string good = SampleFile();
    const uint32_t fatSector = Get32(good, 76);
    auto fat = [&](std::string& b, uint32_t i, uint32_t v) {
        Put32(b, SectorOffset(fatSector) + 4 * i, v);
    };
    // The last sector of a chain, and its first, through the FAT.
    auto chainOf = [&](const std::string& b, uint32_t start) {
        std::vector<uint32_t> chain;
        for (uint32_t s = start; s < 0xFFFFFFFAu && chain.size() < 1000; s = FatEntry(b, s))
            chain.push_back(s);
        return chain;
    };
    const std::vector<uint32_t> big = chainOf(good, Get32(good, EntryOffset(good, u"big") + 116));
    const std::vector<uint32_t> miniStream
        = chainOf(good, Get32(good, EntryOffset(good, u"Root Entry") + 116));
    ASSERT_EQ(big.size(), 10u); // 5000 bytes
    ASSERT_FALSE(miniStream.empty());
    const size_t miniFat = SectorOffset(Get32(good, 60));
    const uint32_t miniStart = Get32(good, EntryOffset(good, u"mini") + 116);

    struct Case {
        const char* what;
        std::function<void(std::string&)> apply;
        DWORD damage;
    };
    const Case cases[] = {
        { "last link back to its first sector",
            [&](std::string& b) { fat(b, big.back(), big.front()); }, STGDAMAGE_CHAIN },
        { "last link into another chain",
            [&](std::string& b) { fat(b, big.back(), miniStream.front()); }, STGDAMAGE_CHAIN },
        { "a mini chain's last link back to its start",
            [&](std::string& b) { Put32(b, miniFat + 4 * (miniStart + 1), miniStart); },
            STGDAMAGE_CHAIN },
        { "two streams of one name",
            [](std::string& b) {
                const size_t at = EntryOffset(b, u"mini");
                const std::u16string name = u"big";
                std::memset(b.data() + at, 0, 64);
                std::memcpy(b.data() + at, name.data(), 2 * name.size());
                b[at + 64] = static_cast<char>(2 * (name.size() + 1));
            },
            STGDAMAGE_DUPLICATENAME },
    };
    const std::string path = HomePath("spread.stg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.apply(bytes);
        WriteFileBytes(path, bytes);
        ComPtr<IStorage> stg;
        EXPECT_EQ(Open(path, kDirectRW, stg), STG_E_DOCFILECORRUPT);
        EXPECT_FALSE(stg);
        ASSERT_EQ(Open(path, kReadExcl, stg), S_OK);
        DWORD damage = 0;
        EXPECT_EQ(StgGetDamage(stg.Get(), &damage), S_OK);
        EXPECT_EQ(damage, c.damage);
        // Each stream reads as far as its size (of two of one name, whichever is found).
        std::string content;
        EXPECT_EQ(GetStream(stg.Get(), "big", content), S_OK);
        EXPECT_TRUE(content == Pattern(5000, 1) || content == Pattern(100, 2));
        stg.Reset();
        EXPECT_TRUE(ReadFileBytes(path) == bytes);
    }
    // The sound file has none of it.
    WriteFileBytes(path, good);
    ComPtr<IStorage> stg;
    ASSERT_EQ(Open(path, kDirectRW, stg), S_OK);
    DWORD damage = 1;
    EXPECT_EQ(StgGetDamage(stg.Get(), &damage), S_OK);
    EXPECT_EQ(damage, 0u);
}

// A commit killed between writing its new sectors and switching the header leaves the file
// longer than its FAT describes. Readers pass over the rest; an open for writing that has
// the file alone cuts it off, so that the FAT describes every sector again. An open for
// reading leaves the file as it is.
TEST(StorageDamage, SectorsPastTheFatAreCutOffAtAnOpenForWriting)
{
    const std::string good = SampleFile();
    const size_t described = (static_cast<size_t>(Get32(good, 44)) * 128 + 1) * 512;
    ASSERT_LE(good.size(), described);
    const std::string path = HomePath("long.stg");
    for (size_t extra : { size_t { 1 }, size_t { 3478 } }) {
        SCOPED_TRACE(extra);
        std::string bytes = good;
        bytes.resize(described, '\0');
        bytes += Pattern(extra * 512, 9);
        WriteFileBytes(path, bytes);
        ComPtr<IStorage> stg;
        ASSERT_EQ(Open(path, kReadExcl, stg), S_OK);
        stg.Reset();
        EXPECT_EQ(ReadFileBytes(path).size(), bytes.size());
        ASSERT_EQ(Open(path, kDirectRW, stg), S_OK);
        std::map<std::string, std::string> tree;
        EXPECT_EQ(ReadTree(stg.Get(), tree), S_OK);
        EXPECT_EQ(tree.size(), 4u);
        stg.Reset();
        const std::string after = ReadFileBytes(path);
        EXPECT_EQ(after.size(), described);
        EXPECT_TRUE(after == bytes.substr(0, described));
    }
}
