// tests/platform/ole/storage_unread_test.cpp
//
// A storage's children are made from the directory only when first asked for. What that
// could get wrong: a storage not read yet that is enumerated, renamed in, destroyed in or
// added to (directly or transacted) must give the same tree, and a file gsf reads whole, as
// one read at once; damage in a storage nobody reads, and streams that share a sector, must
// still keep the file from opening (so that no commit ever trusts it); and an element found
// by name before its storage is enumerated must not be listed, or written, twice. A file opened
// on demand (for reading only) must answer as one read whole, read a small part of a large
// file, and report damage at the first call that reaches it.
#include "tests/platform/ole/storage_util.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace storage_test;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::RunToolForData;
using glimmora::test::WriteFileBytes;

namespace {

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kTransacted = STGM_TRANSACTED | kRW;
constexpr int kInner = 40; // enough children for a red-black tree of several levels

std::string InnerName(int i)
{
    return "k" + std::to_string(i);
}

// root { a (5000 bytes), s { k0..k39 (mini streams), big (6000 bytes), t { x } } }, as the
// tree ReadTree gives.
std::map<std::string, std::string> SampleTree()
{
    std::map<std::string, std::string> tree { { "a", Pattern(5000, 1) }, { "s/", "" },
        { "s/big", Pattern(6000, 2) }, { "s/t/", "" }, { "s/t/x", "x" } };
    for (int i = 0; i < kInner; ++i)
        tree["s/" + InnerName(i)] = Pattern(static_cast<size_t>(10 + i), 100u + i);
    return tree;
}

void WriteTree(const std::string& path, const std::map<std::string, std::string>& tree)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(path, kRW | STGM_CREATE, root), S_OK);
    for (const auto& [where, bytes] : tree) {
        // Parents come before their children in the map's order ("s/" < "s/big").
        IStorage* parent = root.Get();
        ComPtr<IStorage> held[4];
        size_t from = 0, depth = 0;
        for (size_t slash; (slash = where.find('/', from)) != std::string::npos;) {
            const std::u16string name = Wide(where.substr(from, slash - from));
            ComPtr<IStorage>& next = held[depth++];
            if (parent->OpenStorage(
                    name.c_str(), nullptr, kRW, nullptr, 0, next.ReleaseAndGetAddressOf())
                != S_OK)
                ASSERT_EQ(
                    parent->CreateStorage(name.c_str(), kRW, 0, 0, next.GetAddressOf()), S_OK);
            parent = next.Get();
            from = slash + 1;
        }
        if (from < where.size())
            ASSERT_EQ(PutStream(parent, where.substr(from), bytes), S_OK);
    }
}

std::map<std::string, std::string> StoredTree(const std::string& path)
{
    ComPtr<IStorage> root;
    EXPECT_EQ(Open(path, kRead, root), S_OK);
    std::map<std::string, std::string> tree;
    if (root)
        EXPECT_EQ(ReadTree(root.Get(), tree), S_OK);
    return tree;
}

// gsf finds every stream of tree, of its size and bytes, and no other.
void ExpectGsfReads(const std::string& path, const std::map<std::string, std::string>& tree)
{
    if (RunToolForData({ "gsf", "--version" }) != 0)
        return; // gsf (libgsf-bin) is not installed; the interop tests say so
    std::map<std::string, size_t> streams;
    for (const auto& [where, bytes] : tree)
        if (where.back() != '/')
            streams[where] = bytes.size();
    EXPECT_EQ(GsfList(path), streams);
    // One run for all: `gsf cat` gives the streams named one after the other.
    std::vector<std::string> command { "gsf", "cat", path };
    std::string expected;
    for (const auto& [where, size] : streams) {
        command.push_back(where);
        expected += tree.at(where);
    }
    std::string out;
    ASSERT_EQ(RunToolForData(command, &out), 0);
    EXPECT_TRUE(out == expected) << "contents differ";
}

// The names of the elements of storage s, as its enumerator lists them.
std::vector<std::string> Listed(IStorage* s)
{
    std::vector<std::string> names;
    ComPtr<IEnumSTATSTG> en;
    EXPECT_EQ(s->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf()), S_OK);
    STATSTG st;
    ULONG n = 0;
    while (en && en->Next(1, &st, &n) == S_OK && n == 1) {
        names.emplace_back(
            st.pwcsName, st.pwcsName + std::char_traits<char16_t>::length(st.pwcsName));
        CoTaskMemFree(st.pwcsName);
    }
    return names;
}

// One call on "s" as the first thing any call asks of it, and the tree it leaves.
struct FirstTouch {
    const char* what;
    std::function<void(IStorage* s, std::map<std::string, std::string>& tree)> apply;
};

uint32_t LoadLe32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void StoreLe32(std::string& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// The offset in the file of the directory entry named name (directories of up to 100
// sectors, each in the FAT's first sector's range or the header's; enough for the sample).
size_t RecordAt(const std::string& file, const std::u16string& name)
{
    uint32_t sector = LoadLe32(file, 48);
    for (int guard = 0; guard < 100 && sector < 0xFFFFFFFAu; ++guard) {
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = (sector + 1) * 512 + k * 128;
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
        const uint32_t fatSector = LoadLe32(file, 76 + 4 * (sector / 128));
        sector = LoadLe32(file, (fatSector + 1) * 512 + 4 * (sector % 128));
    }
    ADD_FAILURE() << "no entry";
    return 0;
}

} // namespace

TEST(StorageUnread, FirstTouchOfAStorageNotYetReadKeepsTheWholeTree)
{
    const FirstTouch cases[] = {
        { "enumerated",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                std::vector<std::string> expected;
                for (const auto& [where, bytes] : tree)
                    if (where.rfind("s/", 0) == 0 && where.size() > 2) {
                        const std::string rest = where.substr(2);
                        const size_t slash = rest.find('/');
                        if (slash == std::string::npos || slash + 1 == rest.size())
                            expected.push_back(rest.substr(0, slash));
                    }
                std::vector<std::string> names = Listed(s);
                std::sort(names.begin(), names.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(names, expected);
            } },
        { "a child found by name, then all enumerated",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                std::string bytes;
                EXPECT_EQ(GetStream(s, "k17", bytes), S_OK);
                EXPECT_TRUE(bytes == tree.at("s/k17"));
                EXPECT_EQ(Listed(s).size(), kInner + 2u); // found once, listed once
            } },
        { "renamed in",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                EXPECT_EQ(s->RenameElement(u"k3", u"renamed"), S_OK);
                EXPECT_EQ(s->RenameElement(u"k4", u"k5"), STG_E_ACCESSDENIED); // taken
                tree["s/renamed"] = tree.at("s/k3");
                tree.erase("s/k3");
            } },
        { "destroyed in",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                EXPECT_EQ(s->DestroyElement(u"k5"), S_OK);
                EXPECT_EQ(s->DestroyElement(u"t"), S_OK);
                EXPECT_EQ(s->DestroyElement(u"none"), STG_E_FILENOTFOUND);
                tree.erase("s/k5");
                tree.erase("s/t/");
                tree.erase("s/t/x");
            } },
        { "a stream created in",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                ComPtr<IStream> again;
                EXPECT_EQ(s->CreateStream(u"K7", kRW, 0, 0, again.GetAddressOf()),
                    STG_E_FILEALREADYEXISTS); // names compare without case
                EXPECT_EQ(PutStream(s, "new", Pattern(7000, 9)), S_OK);
                EXPECT_EQ(PutStream(s, "k8", "replaced"), S_OK);
                tree["s/new"] = Pattern(7000, 9);
                tree["s/k8"] = "replaced";
            } },
        { "a storage created in",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                ComPtr<IStorage> sub;
                ASSERT_EQ(s->CreateStorage(u"sub", kRW, 0, 0, sub.GetAddressOf()), S_OK);
                EXPECT_EQ(PutStream(sub.Get(), "y", "yy"), S_OK);
                tree["s/sub/"] = "";
                tree["s/sub/y"] = "yy";
            } },
        { "its storage opened and added to",
            [](IStorage* s, std::map<std::string, std::string>& tree) {
                ComPtr<IStorage> t;
                ASSERT_EQ(s->OpenStorage(u"t", nullptr, kRW, nullptr, 0, t.GetAddressOf()), S_OK);
                EXPECT_EQ(PutStream(t.Get(), "z", "zz"), S_OK);
                tree["s/t/z"] = "zz";
            } },
    };
    const std::string path = HomePath("unread.stg");
    for (const DWORD mode : { kRW, kTransacted }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode == kRW ? ", direct" : ", transacted"));
            std::map<std::string, std::string> tree = SampleTree();
            WriteTree(path, tree);
            {
                ComPtr<IStorage> root;
                ASSERT_EQ(Open(path, mode, root), S_OK);
                ComPtr<IStorage> s;
                ASSERT_EQ(
                    root->OpenStorage(u"s", nullptr, mode, nullptr, 0, s.GetAddressOf()), S_OK);
                c.apply(s.Get(), tree);
                ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
                s.Reset();
                ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
            }
            EXPECT_EQ(StoredTree(path), tree);
            ExpectGsfReads(path, tree);
        }
    }
}

// A transacted root whose storage was never read, changed only at the top: the commit
// writes the whole tree, the storage's children with it, in place or as a new file.
TEST(StorageUnread, CommitWritesChildrenNeverRead)
{
    const std::string path = HomePath("untouched.stg");
    std::map<std::string, std::string> tree = SampleTree();
    WriteTree(path, tree);
    for (int round = 0; round < 3; ++round) {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransacted, root), S_OK);
        const std::string name = "top" + std::to_string(round);
        // Large enough, the second time, that the commit declines to change the file in place.
        const std::string bytes = Pattern(round == 1 ? 400000 : 300, 50u + round);
        ASSERT_EQ(PutStream(root.Get(), name, bytes), S_OK);
        tree[name] = bytes;
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(StoredTree(path), tree);
    ExpectGsfReads(path, tree);
}

// Damage below a storage that no call ever opens: the open reports it, whatever the mode,
// and leaves the file as it was.
TEST(StorageUnread, DamageInAStorageNeverOpenedIsReportedAtOpening)
{
    const std::string path = HomePath("damaged.stg");
    WriteTree(path, SampleTree());
    const std::string good = ReadFileBytes(path);
    const size_t big = RecordAt(good, u"big");
    const size_t k1 = RecordAt(good, u"k1");
    const size_t k2 = RecordAt(good, u"k2");
    const size_t t = RecordAt(good, u"t");
    const uint32_t dirStart = LoadLe32(good, 48);
    auto idOf = [&](size_t at) { return static_cast<uint32_t>((at - (dirStart + 1) * 512) / 128); };
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Damage cases[] = {
        { "unknown entry type", [&](std::string& b) { b[k1 + 66] = 7; } },
        { "name too long", [&](std::string& b) { b[k1 + 64] = static_cast<char>(66); } },
        { "child id out of range", [&](std::string& b) { StoreLe32(b, t + 76, 5000); } },
        { "storage is its own child", [&](std::string& b) { StoreLe32(b, t + 76, idOf(t)); } },
        { "sibling loop", [&](std::string& b) { StoreLe32(b, k1 + 68, idOf(k1)); } },
        { "stream past the file", [&](std::string& b) { StoreLe32(b, big + 116, 0x00ABCDEF); } },
        { "mini stream past the mini stream",
            [&](std::string& b) { StoreLe32(b, k1 + 120, 4000); } },
        // Two streams share their sectors: a commit in place that freed one would hand the
        // other's bytes out as free space.
        { "big streams share a sector",
            [&](std::string& b) {
                StoreLe32(b, RecordAt(b, u"a") + 116, LoadLe32(b, big + 116));
            } },
        { "mini streams share a mini sector",
            [&](std::string& b) { StoreLe32(b, k1 + 116, LoadLe32(b, k2 + 116)); } },
    };
    for (const auto& c : cases) {
        for (const DWORD mode : { kRead, kRW, kTransacted }) {
            SCOPED_TRACE(c.what);
            std::string bytes = good;
            c.apply(bytes);
            WriteFileBytes(path, bytes);
            ComPtr<IStorage> root;
            EXPECT_EQ(Open(path, mode, root), STG_E_DOCFILECORRUPT);
            EXPECT_FALSE(root);
            EXPECT_TRUE(ReadFileBytes(path) == bytes);
        }
    }
}

// An element found by name in a transacted child, then the child's storage reverted and
// committed: the base keeps each child once.
TEST(StorageUnread, TransactedChildOverAStorageNotYetRead)
{
    const std::string path = HomePath("overlay.stg");
    std::map<std::string, std::string> tree = SampleTree();
    WriteTree(path, tree);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kRW, root), S_OK);
        ComPtr<IStorage> s;
        ASSERT_EQ(
            root->OpenStorage(u"s", nullptr, kTransacted, nullptr, 0, s.GetAddressOf()), S_OK);
        EXPECT_EQ(PutStream(s.Get(), "k9", "first"), S_OK);
        ASSERT_EQ(s->Revert(), S_OK);
        std::string bytes;
        EXPECT_EQ(GetStream(s.Get(), "k9", bytes), S_OK);
        EXPECT_TRUE(bytes == tree.at("s/k9"));
        EXPECT_EQ(PutStream(s.Get(), "k9", "second"), S_OK);
        EXPECT_EQ(s->DestroyElement(u"k10"), S_OK);
        EXPECT_EQ(Listed(s.Get()).size(), kInner + 1u);
        ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
        EXPECT_EQ(Listed(s.Get()).size(), kInner + 1u);
    }
    tree["s/k9"] = "second";
    tree.erase("s/k10");
    EXPECT_EQ(StoredTree(path), tree);
    ExpectGsfReads(path, tree);
}

namespace {

// The sample tree with 9,000 streams more in "pad": a directory of 2,250 sectors of 512 bytes,
// over the megabyte up to which a directory is read once and kept whole.
std::map<std::string, std::string> LargeTree()
{
    std::map<std::string, std::string> tree = SampleTree();
    tree["pad/"] = "";
    for (int i = 0; i < 9000; ++i)
        tree["pad/p" + std::to_string(i)] = std::to_string(i);
    return tree;
}

// LargeTree() written to path. Its 9,000 streams, put one by one, take most of a second under
// the sanitizers, and every test that starts from it starts from the same file: the first
// writes it, the others copy its bytes.
void WriteLargeTree(const std::string& path)
{
    static std::string made;
    if (!made.empty()) {
        WriteFileBytes(path, made);
        return;
    }
    WriteTree(path, LargeTree());
    if (!::testing::Test::HasFatalFailure())
        made = ReadFileBytes(path);
}

// The file offset of each directory entry, by directory id (the FAT's sectors all in the
// header's list, as in a file of a few megabytes).
std::vector<size_t> EntryOffsets(const std::string& file)
{
    std::vector<size_t> at;
    for (uint32_t s = LoadLe32(file, 48); s < 0xFFFFFFFAu && at.size() < 400000;) {
        if (s / 128 >= 109) {
            ADD_FAILURE() << "a FAT sector past the header's list";
            break;
        }
        for (size_t k = 0; k < 4; ++k)
            at.push_back((s + 1) * 512 + k * 128);
        s = LoadLe32(file, (LoadLe32(file, 76 + 4 * (s / 128)) + 1) * 512 + 4 * (s % 128));
    }
    return at;
}

std::u16string EntryName(const std::string& file, size_t at)
{
    std::u16string name;
    for (size_t c = 0; c < 32; ++c) {
        char16_t ch;
        std::memcpy(&ch, file.data() + at + 2 * c, 2);
        if (!ch)
            break;
        name.push_back(ch);
    }
    return name;
}

} // namespace

// A directory of more than a megabyte is not kept whole at opening: its entries are read
// again as their elements are made, and once more whole before the first commit. The same
// tree must come out (found by name first, listed, changed and committed in place), and
// damage to entries read past the first megabyte must still keep the file from opening.
TEST(StorageUnread, DirectoryOverAMegabyteReadsAndChecksAlike)
{
    const std::string path = HomePath("large.stg");
    std::map<std::string, std::string> tree = LargeTree();
    WriteLargeTree(path);
    const std::string good = ReadFileBytes(path);
    const std::vector<size_t> entries = EntryOffsets(good);
    ASSERT_GT(entries.size() * 128, size_t { 1 } << 20);
    // The directory id and file offset of the entry named name.
    auto find = [&](const std::u16string& name, uint32_t& id) -> size_t {
        for (size_t k = 0; k < entries.size(); ++k)
            if (EntryName(good, entries[k]) == name) {
                id = static_cast<uint32_t>(k);
                return entries[k];
            }
        ADD_FAILURE() << "no entry";
        return 0;
    };

    EXPECT_TRUE(StoredTree(path) == tree); // (a tree too large to print)
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransacted, root), S_OK);
        ComPtr<IStorage> pad;
        ASSERT_EQ(root->OpenStorage(u"pad", nullptr, kRW, nullptr, 0, pad.GetAddressOf()), S_OK);
        std::string bytes;
        EXPECT_EQ(GetStream(pad.Get(), "p8999", bytes), S_OK);
        EXPECT_EQ(bytes, "8999");
        EXPECT_EQ(GetStream(pad.Get(), "p9000", bytes), STG_E_FILENOTFOUND);
        EXPECT_EQ(PutStream(pad.Get(), "p17", "changed"), S_OK);
        EXPECT_EQ(PutStream(pad.Get(), "added", "new"), S_OK);
        EXPECT_EQ(Listed(pad.Get()).size(), 9001u);
        pad.Reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    tree["pad/p17"] = "changed";
    tree["pad/added"] = "new";
    EXPECT_TRUE(StoredTree(path) == tree);
    ExpectGsfReads(path, tree);

    uint32_t last = 0, other = 0, k1 = 0, big = 0, a = 0;
    const size_t lastAt = find(u"p8999", last);
    const size_t otherAt = find(u"p8998", other);
    const size_t k1At = find(u"k1", k1);
    const size_t bigAt = find(u"big", big);
    const size_t aAt = find(u"a", a);
    // What the cases damage lies past the first megabyte of the directory.
    EXPECT_GE(std::max(last, other), 8192u);
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Damage cases[] = {
        { "unknown entry type", [&](std::string& b) { b[lastAt + 66] = 7; } },
        { "name too long", [&](std::string& b) { b[lastAt + 64] = static_cast<char>(66); } },
        { "sibling loop", [&](std::string& b) { StoreLe32(b, lastAt + 68, last); } },
        { "mini streams share a mini sector",
            [&](std::string& b) { StoreLe32(b, lastAt + 116, LoadLe32(b, otherAt + 116)); } },
        { "big streams share a sector",
            [&](std::string& b) { StoreLe32(b, aAt + 116, LoadLe32(b, bigAt + 116)); } },
        { "unknown entry type of an early entry", [&](std::string& b) { b[k1At + 66] = 7; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.apply(bytes);
        WriteFileBytes(path, bytes);
        ComPtr<IStorage> root;
        EXPECT_EQ(Open(path, kRead, root), STG_E_DOCFILECORRUPT);
        EXPECT_FALSE(root);
    }
}

// The release of a direct-mode root writes its changes without making the elements it never
// reached when the commit in place can place them alone; a change it cannot place that way
// (a stream too large beside the file, an element gone) still writes the whole tree. Either
// way the file holds the tree as changed, and a small change (a stream added, or one of a
// storage of thousands replaced) reads a few entries of the directory again, not the
// directory whole, nor the replaced stream's siblings.
TEST(StorageUnread, ReleaseWritesTheChangeAndLeavesTheRestUnmade)
{
    const struct {
        const char* what;
        const char* storage; // where the stream is put: "" for the root
        const char* name;
        std::string bytes;
        const char* destroyed; // an element of the root destroyed, or null
        bool small;
    } cases[] = {
        { "a small stream", "", "added", Pattern(300, 7), nullptr, true },
        { "a stream larger than the file", "", "added", Pattern(3 << 20, 8), nullptr, false },
        { "a small stream and a storage gone", "", "added", Pattern(300, 9), "s", false },
        { "a stream of a large storage replaced", "pad", "p17", Pattern(300, 10), nullptr, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("release.stg");
        std::map<std::string, std::string> tree = LargeTree();
        WriteLargeTree(path);
        const size_t directory = EntryOffsets(ReadFileBytes(path)).size() * 128;
        ASSERT_GT(directory, size_t { 1 } << 20); // not kept whole at opening
        glimmora::test::FileReadCounter counter(path);
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(Open(path, kRW, root), S_OK);
            counter.Reset();
            ComPtr<IStorage> inner;
            if (*c.storage)
                ASSERT_EQ(root->OpenStorage(Wide(c.storage).c_str(), nullptr, kRW, nullptr, 0,
                              inner.GetAddressOf()),
                    S_OK);
            ASSERT_EQ(PutStream(inner ? inner.Get() : root.Get(), c.name, c.bytes), S_OK);
            if (c.destroyed)
                ASSERT_EQ(root->DestroyElement(Wide(c.destroyed).c_str()), S_OK);
        }
        if (c.small)
            EXPECT_LT(counter.BytesRead(), directory / 4);
        tree[*c.storage ? std::string(c.storage) + "/" + c.name : std::string(c.name)] = c.bytes;
        if (c.destroyed) {
            const std::string prefix = std::string(c.destroyed) + "/";
            for (auto it = tree.begin(); it != tree.end();)
                it = it->first.rfind(prefix, 0) == 0 ? tree.erase(it) : std::next(it);
        }
        EXPECT_EQ(StoredTree(path), tree);
        ExpectGsfReads(path, tree);
    }
}

// Thousands of entries of one name in one storage (a damaged or hostile file; the first
// reached counts): sorting them out reads each entry a bounded number of times, not once for
// every pair, which a directory read again from the file would turn into millions of reads.
TEST(StorageUnread, ManyEntriesOfOneNameAreSortedOutOnce)
{
    const std::string path = HomePath("names.stg");
    std::map<std::string, std::string> tree = LargeTree();
    WriteLargeTree(path);
    std::string bytes = ReadFileBytes(path);
    int renamed = 0;
    for (size_t at : EntryOffsets(bytes)) {
        const std::u16string name = EntryName(bytes, at);
        if (name.size() == 5 && name[0] == u'p' && name >= u"p1000" && name <= u"p4999") {
            const std::u16string same = u"dupli"; // as long, so the record's length holds
            std::memcpy(bytes.data() + at, same.data(), 10);
            ++renamed;
        }
    }
    ASSERT_EQ(renamed, 4000);
    WriteFileBytes(path, bytes);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kRead, root), S_OK);
    ComPtr<IStorage> pad;
    ASSERT_EQ(root->OpenStorage(u"pad", nullptr, kRead, nullptr, 0, pad.GetAddressOf()), S_OK);
    // A few hundred reads of the file are plenty for its 2,250 directory sectors; the reads
    // past them fail.
    glimmora::os::ScopedFailure budget(glimmora::os::Call::PRead, 300, EIO, 0);
    EXPECT_EQ(Listed(pad.Get()).size(), 9000u - 4000u + 1u);
    std::string got;
    EXPECT_EQ(GetStream(pad.Get(), "dupli", got), S_OK);
    EXPECT_EQ(GetStream(pad.Get(), "p999", got), S_OK);
    EXPECT_EQ(got, "999");
}

// The children of two storages found by name in turn, as an album finds an item's record and
// then its thumbnail, in a directory read again from the file: each block of entries is read
// once, not once for every child (which would read the directory over again a hundred times).
TEST(StorageUnread, ChildrenOfTwoStoragesFoundInTurnReadTheDirectoryOnce)
{
    constexpr int kEach = 4500; // 9,000 entries and more: over the megabyte kept whole
    const std::string path = HomePath("two.stg");
    std::map<std::string, std::string> tree { { "a/", "" }, { "b/", "" } };
    for (int i = 0; i < kEach; ++i) {
        tree["a/x" + std::to_string(i)] = "a";
        tree["b/x" + std::to_string(i)] = "b";
    }
    WriteTree(path, tree);
    ASSERT_GT(EntryOffsets(ReadFileBytes(path)).size() * 128, size_t { 1 } << 20);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kRead, root), S_OK);
    ComPtr<IStorage> a, b;
    ASSERT_EQ(root->OpenStorage(u"a", nullptr, kRead, nullptr, 0, a.GetAddressOf()), S_OK);
    ASSERT_EQ(root->OpenStorage(u"b", nullptr, kRead, nullptr, 0, b.GetAddressOf()), S_OK);
    // Only the elements are made (their streams are not read): a few hundred reads of the
    // file are plenty for its 2,300 directory sectors; the reads past them fail.
    glimmora::os::ScopedFailure budget(glimmora::os::Call::PRead, 300, EIO, 0);
    int found = 0;
    for (int i = 0; i < kEach; ++i)
        for (IStorage* s : { a.Get(), b.Get() }) {
            const std::u16string name = Wide("x" + std::to_string(i));
            ComPtr<IStream> stream;
            found += s->OpenStream(name.c_str(), nullptr, kRead, 0, stream.GetAddressOf()) == S_OK;
        }
    EXPECT_EQ(found, 2 * kEach);
}

// --- Opening on demand ---------------------------------------------------------------------------

namespace {

HRESULT OpenOnDemand(const std::string& path, DWORD mode, ComPtr<IStorage>& out)
{
    return StgOpenStorageOnDemand(Wide(path).c_str(), mode, out.ReleaseAndGetAddressOf());
}

// What a storage's element of that name says of itself through Stat, as text to compare.
std::string Described(IStorage* parent, const std::u16string& name, bool storage)
{
    STATSTG st {};
    HRESULT hr;
    if (storage) {
        ComPtr<IStorage> s;
        hr = parent->OpenStorage(name.c_str(), nullptr, kRead, nullptr, 0, s.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = s->Stat(&st, STATFLAG_NONAME);
    } else {
        ComPtr<IStream> s;
        hr = parent->OpenStream(name.c_str(), nullptr, kRead, 0, s.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = s->Stat(&st, STATFLAG_NONAME);
    }
    if (FAILED(hr))
        return "failed " + std::to_string(hr);
    return std::to_string(st.cbSize.QuadPart) + " " + std::to_string(st.clsid.Data1) + " "
        + std::to_string(st.grfStateBits) + " " + std::to_string(st.mtime.dwLowDateTime) + " "
        + std::to_string(st.ctime.dwLowDateTime);
}

} // namespace

// A file read on demand answers as one read whole: the same listings and contents, each
// element found by name before or after its storage is listed (and not listed twice after it
// was found), names that are not there not found, classes, state bits and times alike; and it
// cannot be written.
TEST(StorageOnDemand, AnswersAsTheWholeReading)
{
    const std::string path = HomePath("ondemand.stg");
    std::map<std::string, std::string> tree = LargeTree();
    WriteLargeTree(path);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kTransacted, root), S_OK);
        ComPtr<IStorage> s;
        ASSERT_EQ(root->OpenStorage(u"s", nullptr, kRW, nullptr, 0, s.GetAddressOf()), S_OK);
        const CLSID clsid { 0x12345678, 1, 2, { 3, 4, 5, 6, 7, 8, 9, 10 } };
        ASSERT_EQ(s->SetClass(clsid), S_OK);
        ASSERT_EQ(s->SetStateBits(0x55, 0xFF), S_OK);
        s.Reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    // Several opens of the file at once: none may deny reading.
    constexpr DWORD kShared = STGM_READ | STGM_SHARE_DENY_WRITE;
    ComPtr<IStorage> whole, lazy;
    ASSERT_EQ(Open(path, kShared, whole), S_OK);
    ASSERT_EQ(OpenOnDemand(path, kShared, lazy), S_OK);
    // By name first: the descent of each storage's tree.
    for (const auto& [where, bytes] : tree) {
        SCOPED_TRACE(where);
        std::vector<ComPtr<IStorage>> chain { lazy };
        size_t from = 0;
        for (size_t slash; (slash = where.find('/', from)) != std::string::npos;) {
            ComPtr<IStorage> next;
            ASSERT_EQ(chain.back()->OpenStorage(Wide(where.substr(from, slash - from)).c_str(),
                          nullptr, kRead, nullptr, 0, next.GetAddressOf()),
                S_OK);
            chain.push_back(next);
            from = slash + 1;
        }
        if (from == where.size())
            continue;
        std::string got;
        ASSERT_EQ(GetStream(chain.back().Get(), where.substr(from), got), S_OK);
        EXPECT_TRUE(got == bytes);
        EXPECT_EQ(GetStream(chain.back().Get(), where.substr(from) + "x", got), STG_E_FILENOTFOUND);
    }
    std::string got;
    EXPECT_EQ(GetStream(lazy.Get(), "zz", got), STG_E_FILENOTFOUND);
    EXPECT_EQ(GetStream(lazy.Get(), "A", got), S_OK) << "names compare without case";
    // Then listed: each once, as the whole reading lists them.
    std::map<std::string, std::string> read;
    ASSERT_EQ(ReadTree(lazy.Get(), read), S_OK);
    EXPECT_TRUE(read == tree);
    EXPECT_EQ(Listed(lazy.Get()), Listed(whole.Get()));
    for (const char* name : { "s", "pad" })
        EXPECT_EQ(
            Described(lazy.Get(), Wide(name), true), Described(whole.Get(), Wide(name), true));
    EXPECT_EQ(Described(lazy.Get(), u"a", false), Described(whole.Get(), u"a", false));
    // A second open, listed first and then found by name.
    ComPtr<IStorage> listedFirst;
    ASSERT_EQ(OpenOnDemand(path, kShared, listedFirst), S_OK);
    std::map<std::string, std::string> again;
    ASSERT_EQ(ReadTree(listedFirst.Get(), again), S_OK);
    EXPECT_TRUE(again == tree);
    EXPECT_EQ(GetStream(listedFirst.Get(), "a", got), S_OK);
    EXPECT_TRUE(got == tree["a"]);
    // Reading only; copies of its elements go elsewhere whole.
    EXPECT_EQ(PutStream(lazy.Get(), "new", "x"), STG_E_ACCESSDENIED);
    EXPECT_EQ(lazy->DestroyElement(u"a"), STG_E_ACCESSDENIED);
    ComPtr<IStorage> other;
    EXPECT_EQ(OpenOnDemand(path, kRW, other), STG_E_INVALIDFLAG);
    const std::string copyPath = HomePath("copy.stg");
    {
        ComPtr<IStorage> fresh;
        ASSERT_EQ(OpenOnDemand(path, kShared, fresh), S_OK);
        ComPtr<IStorage> copy;
        ASSERT_EQ(Create(copyPath, kRW | STGM_CREATE, copy), S_OK);
        ASSERT_EQ(fresh->CopyTo(0, nullptr, nullptr, copy.Get()), S_OK);
    }
    EXPECT_TRUE(StoredTree(copyPath) == tree);
}

// Opening a large file on demand and reading a few of its streams reads a small part of it;
// opening it whole reads its directory once at least.
TEST(StorageOnDemand, ReadsLittleOfALargeFile)
{
    const std::string path = HomePath("large.stg");
    WriteLargeTree(path);
    const size_t fileSize = ReadFileBytes(path).size();
    const size_t directory = EntryOffsets(ReadFileBytes(path)).size() * 128;
    ASSERT_GT(directory, fileSize / 2); // the test is about the directory
    glimmora::test::FileReadCounter counter(path);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kRead, root), S_OK);
    }
    EXPECT_GE(counter.BytesRead(), directory);
    counter.Reset();
    {
        ComPtr<IStorage> root, pad;
        ASSERT_EQ(OpenOnDemand(path, kRead, root), S_OK);
        ASSERT_EQ(root->OpenStorage(u"pad", nullptr, kRead, nullptr, 0, pad.GetAddressOf()), S_OK);
        std::string got;
        for (const char* name : { "p0", "p4500", "p8999" }) {
            ASSERT_EQ(GetStream(pad.Get(), name, got), S_OK);
            EXPECT_EQ(got, std::string(name + 1));
        }
        EXPECT_EQ(GetStream(pad.Get(), "p9000", got), STG_E_FILENOTFOUND);
    }
    EXPECT_LT(counter.BytesRead(), fileSize / 20);
    EXPECT_LT(counter.BytesReadAgain(), counter.BytesRead() / 4);
}

// Many lookups in a large storage, in the order of the names (as a search reads the records
// it looks for), read the directory in groups of sectors: far fewer read calls than sectors,
// and few groups read twice.
TEST(StorageOnDemand, ManyLookupsReadTheDirectoryInGroups)
{
    const std::string path = HomePath("lookups.stg");
    WriteLargeTree(path);
    const size_t sectors = EntryOffsets(ReadFileBytes(path)).size() / 4;
    std::vector<std::pair<size_t, std::u16string>> names; // the order of the names
    for (int i = 0; i < 9000; i += 10) {
        const std::string name = "p" + std::to_string(i);
        names.emplace_back(name.size(), std::u16string(name.begin(), name.end()));
    }
    std::sort(names.begin(), names.end());
    glimmora::test::FileReadCounter counter(path);
    ComPtr<IStorage> root, pad;
    ASSERT_EQ(OpenOnDemand(path, kRead, root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"pad", nullptr, kRead, nullptr, 0, pad.GetAddressOf()), S_OK);
    counter.Reset();
    for (const auto& [length, name] : names) {
        ComPtr<IStream> stream;
        ASSERT_EQ(pad->OpenStream(name.c_str(), nullptr, kRead, 0, stream.GetAddressOf()), S_OK);
    }
    EXPECT_LT(counter.Reads() * 4, static_cast<int>(sectors));
    EXPECT_LT(counter.BytesReadAgain(), counter.BytesRead() / 4);
}

// Damage in a file read on demand: what opening checks fails the open, as before; what it
// does not is found by the first call that reaches it (STG_E_DOCFILECORRUPT), which changes
// nothing, and every element that does not pass through it still reads as before. Entries
// never reached are never looked at.
TEST(StorageOnDemand, DamageFoundAtTheFirstCallThatReachesIt)
{
    const std::string path = HomePath("damaged.stg");
    WriteTree(path, SampleTree());
    const std::string good = ReadFileBytes(path);
    const size_t big = RecordAt(good, u"big");
    const size_t k1 = RecordAt(good, u"k1");
    const size_t k2 = RecordAt(good, u"k2");
    const size_t t = RecordAt(good, u"t");
    const size_t s = RecordAt(good, u"s");
    const uint32_t dirStart = LoadLe32(good, 48);
    const uint32_t fatSector = LoadLe32(good, 76);
    auto idOf = [&](size_t at) { return static_cast<uint32_t>((at - (dirStart + 1) * 512) / 128); };
    // The directory's last sector holds entries no tree reaches.
    const size_t unused = EntryOffsets(good).back();
    ASSERT_TRUE(EntryName(good, unused).empty());
    // The sample's own tree of "s" has k1 ... k39, big and t: a lookup of k1 passes through the
    // entries above it, and the listing of "s" through all of them.
    enum Reach { kAtOpen, kLookup, kListing, kNever };
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        Reach reach; // when the damage shows
        const char* call; // "s/<name>": the stream whose lookup or reading shows it
    };
    const Damage cases[] = {
        { "directory chain loops",
            [&](std::string& b) { StoreLe32(b, (fatSector + 1) * 512 + 4 * dirStart, dirStart); },
            kAtOpen, "" },
        { "directory start out of range", [](std::string& b) { StoreLe32(b, 48, 0xFFFFFF00); },
            kAtOpen, "" },
        { "root is not a root", [&](std::string& b) { b[RecordAt(b, u"Root Entry") + 66] = 1; },
            kAtOpen, "" },
        { "mini FAT count is not its chain's length", [](std::string& b) { StoreLe32(b, 64, 3); },
            kAtOpen, "" },
        { "entry of unknown type", [&](std::string& b) { b[k1 + 66] = 7; }, kLookup, "s/k1" },
        { "name too long", [&](std::string& b) { b[k1 + 64] = static_cast<char>(66); }, kLookup,
            "s/k1" },
        { "child id out of range", [&](std::string& b) { StoreLe32(b, t + 76, 5000); }, kLookup,
            "s/t/x" },
        { "sibling id out of range", [&](std::string& b) { StoreLe32(b, k1 + 68, 5000); }, kListing,
            "" },
        { "sibling loop", [&](std::string& b) { StoreLe32(b, k1 + 68, idOf(k1)); }, kListing, "" },
        { "a sibling back up the tree", [&](std::string& b) { StoreLe32(b, k1 + 72, idOf(s)); },
            kListing, "" },
        { "storage is its own child", [&](std::string& b) { StoreLe32(b, t + 76, idOf(t)); },
            kListing, "" },
        { "stream past the file", [&](std::string& b) { StoreLe32(b, big + 116, 0x00ABCDEF); },
            kLookup, "s/big" },
        { "mini stream past the mini stream", [&](std::string& b) { StoreLe32(b, k1 + 120, 4000); },
            kLookup, "s/k1" },
        { "big streams share a sector",
            [&](std::string& b) { StoreLe32(b, RecordAt(b, u"a") + 116, LoadLe32(b, big + 116)); },
            kListing, "" },
        { "mini streams share a mini sector",
            [&](std::string& b) { StoreLe32(b, k1 + 116, LoadLe32(b, k2 + 116)); }, kListing, "" },
        { "FAT loop in a stream",
            [&](std::string& b) {
                const uint32_t start = LoadLe32(b, big + 116);
                StoreLe32(b, (fatSector + 1) * 512 + 4 * start, start);
            },
            kLookup, "s/big" },
        { "entry nothing reaches", [&](std::string& b) { b[unused + 66] = 7; }, kNever, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.apply(bytes);
        WriteFileBytes(path, bytes);
        ComPtr<IStorage> root;
        const HRESULT opened = OpenOnDemand(path, kRead, root);
        if (c.reach == kAtOpen) {
            EXPECT_EQ(opened, STG_E_DOCFILECORRUPT);
            EXPECT_FALSE(root);
            continue;
        }
        ASSERT_EQ(opened, S_OK);
        // What does not pass through the damage reads as before.
        std::string got;
        if (std::string(c.what).find("big streams") == std::string::npos) {
            EXPECT_EQ(GetStream(root.Get(), "a", got), S_OK);
            EXPECT_TRUE(got == Pattern(5000, 1));
        }
        ComPtr<IStorage> sub;
        ASSERT_EQ(root->OpenStorage(u"s", nullptr, kRead, nullptr, 0, sub.GetAddressOf()), S_OK);
        // The call that shows it fails, and fails again when asked again.
        if (c.reach == kLookup) {
            const std::string call = c.call;
            for (int again = 0; again < 2; ++again) {
                if (call == "s/t/x") {
                    ComPtr<IStorage> inner;
                    ASSERT_EQ(
                        sub->OpenStorage(u"t", nullptr, kRead, nullptr, 0, inner.GetAddressOf()),
                        S_OK);
                    EXPECT_EQ(GetStream(inner.Get(), "x", got), STG_E_DOCFILECORRUPT);
                } else {
                    EXPECT_EQ(GetStream(sub.Get(), call.substr(2), got), STG_E_DOCFILECORRUPT);
                }
            }
            EXPECT_EQ(GetStream(sub.Get(), "k39", got), S_OK);
            EXPECT_TRUE(got == Pattern(49, 139));
        }
        sub.Reset(); // an element is open once at a time: the listing opens it again
        for (int again = 0; again < 2; ++again) {
            std::map<std::string, std::string> tree;
            const HRESULT listed = ReadTree(root.Get(), tree);
            if (c.reach == kNever) {
                EXPECT_EQ(listed, S_OK);
                EXPECT_TRUE(tree == SampleTree());
            } else {
                EXPECT_EQ(listed, STG_E_DOCFILECORRUPT);
            }
        }
        // Nothing was written, and a whole reading still refuses the file (for the unreached
        // entry, it too has nothing to say).
        EXPECT_TRUE(ReadFileBytes(path) == bytes);
        root.Reset();
        ComPtr<IStorage> whole;
        EXPECT_EQ(Open(path, kRead, whole), c.reach == kNever ? S_OK : STG_E_DOCFILECORRUPT);
    }
}

namespace {

using namespace storage_test;

// A compound file held in memory reads as the same file opened on disk; bytes that are not
// one are refused, and the open owns its copy (the caller's buffer may go at once).
TEST(StorageOnMemory, ReadsWhatTheFileHolds)
{
    const std::string path = HomePath("memory.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root), S_OK);
        ComPtr<IStorage> child;
        ASSERT_EQ(root->CreateStorage(reinterpret_cast<const OLECHAR*>(u"Inner"),
                      STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                      child.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(PutStream(child.Get(), "Data", Pattern(70000, 3)), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    std::string bytes;
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
            OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        bytes.resize(1 << 20);
        DWORD got = 0;
        ASSERT_TRUE(ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr));
        bytes.resize(got);
        CloseHandle(file);
    }
    ComPtr<IStorage> memory;
    {
        std::string copy = bytes;
        ASSERT_EQ(StgOpenStorageOnMemory(reinterpret_cast<const BYTE*>(copy.data()), copy.size(),
                      memory.ReleaseAndGetAddressOf()),
            S_OK);
    }
    ComPtr<IStorage> inner;
    ASSERT_EQ(memory->OpenStorage(reinterpret_cast<const OLECHAR*>(u"Inner"), nullptr,
                  STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, inner.ReleaseAndGetAddressOf()),
        S_OK);
    std::string data;
    ASSERT_EQ(GetStream(inner.Get(), "Data", data), S_OK);
    EXPECT_EQ(data, Pattern(70000, 3));

    ComPtr<IStorage> none;
    const std::string text(4096, 'x');
    EXPECT_TRUE(FAILED(StgOpenStorageOnMemory(
        reinterpret_cast<const BYTE*>(text.data()), text.size(), none.ReleaseAndGetAddressOf())));
    EXPECT_EQ(StgOpenStorageOnMemory(reinterpret_cast<const BYTE*>(text.data()), text.size(), nullptr),
        STG_E_INVALIDPOINTER);
}

} // namespace
