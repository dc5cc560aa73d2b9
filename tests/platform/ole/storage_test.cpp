// tests/platform/ole/storage_test.cpp
//
// Compound-file storages through their interfaces: create and open modes, streams that
// grow and shrink across the mini-stream cut-off, enumeration order, rename and destroy,
// transacted storages (root and nested) with commit and revert, share modes within one
// process and between processes, copying a tree, and the temporary file deleted on
// release.
#include "tests/platform/ole/storage_util.h"
#include "tests/support/temp_home.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace storage_test;
using glimmora::test::HomePath;
using glimmora::test::RunInChild;

namespace {

// Drives compound-file storages through their COM interfaces and checks the HRESULTs, the element
// trees and the bytes that end up on disk. A typical test builds a file in an inner scope, lets
// the interface pointers go so that the changes are written and the share locks dropped, then
// reopens the file and compares its tree with an expected map. That release is part of the test:
// an exclusive writer still open would turn the check into a share violation. Transacted tests
// instead keep a writer open and look at the file from a second opening, a byte copy or a child
// process, to tell private changes from committed ones.
constexpr DWORD kStorageDirectRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Read-only and exclusive, the mode used to look at a finished file. It is refused with
// STG_E_SHAREVIOLATION while a direct-mode writer still holds the file, so a test releases such a
// writer before it checks.
constexpr DWORD kStorageReadExcl = STGM_READ | STGM_SHARE_EXCLUSIVE;
// Carries the same bits as the direct read-write storage mode but is passed for streams inside a
// storage, where exclusive sharing is required of an element open.
constexpr DWORD kStreamRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Opens the file afresh and lets ReadTree fill a map from element path to bytes; a storage shows
// up as a key ending in a slash with an empty value, as in "sub/". The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value. If the open fails the
// map comes back empty, and a caller's at() then throws.
std::map<std::string, std::string> StorageTreeOf(const std::string& path)
{
    ComPtr<IStorage> stg;
    std::map<std::string, std::string> tree;
    EXPECT_EQ(Open(path, kStorageReadExcl, stg), S_OK) << path;
    if (stg) {
        EXPECT_EQ(ReadTree(stg.Get(), tree), S_OK);
    }
    return tree;
}

// Gives -1 when stat fails, so a missing file can be told from an empty one; the temporary-file
// test relies on that to see that the file is gone.
off_t FileSize(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

} // namespace

// No Commit is called here: in direct mode the changes reach the file when the storage is released
// at the end of the inner scope. The two root streams lie on either side of the 4096-byte
// mini-stream cut-off, 5 bytes and 70000 bytes.
TEST(Storage, CreateWriteReopenRead)
{
    const std::string path = HomePath("a.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW | STGM_CREATE, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "small", "hello"), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "large", Pattern(70000, 1)), S_OK);
        // Declared after the root and therefore released before it, since locals are destroyed in
        // reverse order.
        ComPtr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage(u"sub", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(PutStream(sub.Get(), "inner", Pattern(300, 2)), S_OK);
    }
    EXPECT_EQ(StgIsStorageFile(Wide(path).c_str()), S_OK);
    const auto tree = StorageTreeOf(path);
    // Comparing the whole map, not single entries, also catches elements that should not be there.
    const std::map<std::string, std::string> expected = {
        { "small", "hello" },
        { "large", Pattern(70000, 1) },
        { "sub/", "" },
        { "sub/inner", Pattern(300, 2) },
    };
    EXPECT_EQ(tree, expected);
}

TEST(Storage, CreateAndOpenModes)
{
    const std::string path = HomePath("m.stg");
    ComPtr<IStorage> stg;
    EXPECT_EQ(Open(path, kStorageReadExcl, stg), STG_E_FILENOTFOUND);
    ASSERT_EQ(Create(path, kStorageDirectRW, stg), S_OK);
    // Gives up the exclusive hold, so that the next call is answered for the file's existence and
    // not for its share mode.
    stg.Reset();
    // Without STGM_CREATE an existing file stays.
    EXPECT_EQ(Create(path, kStorageDirectRW, stg), STG_E_FILEALREADYEXISTS);
    // Direct-mode writers must be exclusive; access 3 is no mode.
    EXPECT_EQ(Open(path, STGM_READWRITE | STGM_SHARE_DENY_WRITE, stg), STG_E_INVALIDFLAG);
    // The access modes are 0 for read, 1 for write and 2 for read-write; 3 sets both of the last
    // two bits and names none of them.
    EXPECT_EQ(Open(path, 3 | STGM_SHARE_EXCLUSIVE, stg), STG_E_INVALIDFLAG);
    // A read-only storage refuses changes.
    ASSERT_EQ(Open(path, kStorageReadExcl, stg), S_OK);
    ComPtr<IStream> stm;
    EXPECT_EQ(
        stg->CreateStream(u"x", kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()), STG_E_ACCESSDENIED);
    // No element "x" exists, yet the answer is access denied and not file not found: the storage's
    // access mode is checked before the name is looked up.
    EXPECT_EQ(stg->DestroyElement(u"x"), STG_E_ACCESSDENIED);
    stg.Reset();

    // A file that is not a compound file, and StgIsStorageFile on it.
    const std::string text = HomePath("plain.txt");
    glimmora::test::WriteFileBytes(text, "just some text, long enough to hold a header");
    // S_FALSE is a success code, so a SUCCEEDED test would take this text file for a storage;
    // callers must compare with S_OK.
    EXPECT_EQ(StgIsStorageFile(Wide(text).c_str()), S_FALSE);
    EXPECT_EQ(StgIsStorageFile(Wide(HomePath("none")).c_str()), STG_E_FILENOTFOUND);
    // For an open, this code means that the file exists but is not a compound file, unlike in the
    // create above, where it means that the name is taken.
    EXPECT_EQ(Open(text, kStorageReadExcl, stg), STG_E_FILEALREADYEXISTS);
    // STGM_CREATE replaces it.
    ASSERT_EQ(Create(text, kStorageDirectRW | STGM_CREATE, stg), S_OK);
    stg.Reset();
    EXPECT_EQ(StgIsStorageFile(Wide(text).c_str()), S_OK);
}

TEST(Storage, ElementNamesAndLookups)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(HomePath("n.stg"), kStorageDirectRW, root), S_OK);
    ComPtr<IStream> stm;
    struct Case {
        const char16_t* name;
        HRESULT expected;
    };
    const Case cases[] = {
        { u"", STG_E_INVALIDNAME },
        { u"a/b", STG_E_INVALIDNAME },
        { u"a\\b", STG_E_INVALIDNAME },
        { u"a:b", STG_E_INVALIDNAME },
        { u"a!b", STG_E_INVALIDNAME },
        { u"1234567890123456789012345678901", S_OK }, // 31 characters
        { u"12345678901234567890123456789012", STG_E_INVALIDNAME }, // 32
        { u"\x05SummaryInformation", S_OK },
    };
    for (const auto& c : cases) {
        // The failure message narrows the name unit by unit through the iterator constructor,
        // which is enough because the names in the table are ASCII.
        EXPECT_EQ(
            root->CreateStream(c.name, kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()), c.expected)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        stm.Reset();
    }
    // A null name is a bad pointer, a different error from the empty name in the table.
    EXPECT_EQ(root->CreateStream(nullptr, kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()),
        STG_E_INVALIDPOINTER);

    // Names compare without regard to case; a name exists once.
    ASSERT_EQ(PutStream(root.Get(), "Photo", "1"), S_OK);
    // Differs from the existing "Photo" in case alone, and without STGM_CREATE a taken name is
    // refused instead of replaced.
    EXPECT_EQ(root->CreateStream(u"PHOTO", kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()),
        STG_E_FILEALREADYEXISTS);
    std::string got;
    EXPECT_EQ(GetStream(root.Get(), "photo", got), S_OK);
    EXPECT_EQ(got, "1");
    ComPtr<IStorage> sub;
    // The name exists but belongs to a stream, so asking for a storage of that name finds nothing.
    EXPECT_EQ(root->OpenStorage(
                  u"Photo", nullptr, kStorageDirectRW, nullptr, 0, sub.ReleaseAndGetAddressOf()),
        STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStream(u"missing", nullptr, kStreamRW, 0, stm.ReleaseAndGetAddressOf()),
        STG_E_FILENOTFOUND);

    // An element is open once at a time.
    ASSERT_EQ(
        root->OpenStream(u"Photo", nullptr, kStreamRW, 0, stm.ReleaseAndGetAddressOf()), S_OK);
    // A second pointer is needed here: ReleaseAndGetAddressOf on stm would release the first
    // opening before the call, and the conflict would never arise.
    ComPtr<IStream> again;
    EXPECT_EQ(root->OpenStream(u"Photo", nullptr, kStreamRW, 0, again.ReleaseAndGetAddressOf()),
        STG_E_ACCESSDENIED);
    // STGM_CREATE replaces an existing element, but not one that is still open.
    EXPECT_EQ(
        root->CreateStream(u"Photo", kStreamRW | STGM_CREATE, 0, 0, again.ReleaseAndGetAddressOf()),
        STG_E_ACCESSDENIED);
    // Releasing the last reference closes the element, and the same open that was refused above
    // now succeeds.
    stm.Reset();
    EXPECT_EQ(
        root->OpenStream(u"Photo", nullptr, kStreamRW, 0, again.ReleaseAndGetAddressOf()), S_OK);
}

TEST(Storage, StreamSeekReadWriteAndClone)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(HomePath("s.stg"), kStorageDirectRW, root), S_OK);
    ComPtr<IStream> stm;
    ASSERT_EQ(root->CreateStream(u"s", kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stm->Write("abcdef", 6, nullptr), S_OK);
    ULARGE_INTEGER pos;
    // Six bytes were written, so four back from the end is position 2 and the following read
    // yields "cdef".
    ASSERT_EQ(stm->Seek(Li(-4), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 2u);
    char buf[16] = {};
    ULONG got = 0;
    ASSERT_EQ(stm->Read(buf, sizeof buf, &got), S_OK);
    EXPECT_EQ(std::string(buf, got), "cdef");
    // Reading at the end is no error: the result is S_OK with a count of 0, so a read loop must
    // stop on the count and not on the HRESULT.
    EXPECT_EQ(stm->Read(buf, sizeof buf, &got), S_OK);
    EXPECT_EQ(got, 0u);
    // A position before the start is refused, and so is an origin other than set, current and end,
    // which are 0, 1 and 2.
    EXPECT_EQ(stm->Seek(Li(-1), STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stm->Seek(Li(0), 7, &pos), STG_E_INVALIDFUNCTION);

    // Writing past the end leaves a gap of zeros.
    ASSERT_EQ(stm->Seek(Li(10), STREAM_SEEK_SET, nullptr), S_OK);
    // One byte at position 10 makes the size 11; bytes 6 to 9 were never written and must read as
    // zeros.
    ASSERT_EQ(stm->Write("Z", 1, nullptr), S_OK);
    STATSTG st;
    ASSERT_EQ(stm->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 11u);
    EXPECT_EQ(st.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(std::u16string(st.pwcsName), u"s");
    // With STATFLAG_DEFAULT, Stat allocates the name with the COM task allocator and the caller
    // owns it.
    CoTaskMemFree(st.pwcsName);

    // A clone has its own position on the same bytes.
    ComPtr<IStream> clone;
    ASSERT_EQ(stm->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    // A clone starts at the position of the stream it was made from, here 11, so it has to be
    // moved back before it can read from the start.
    ASSERT_EQ(clone->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(clone->Read(buf, 11, &got), S_OK);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "abcdef".
    EXPECT_EQ(std::string(buf, got), std::string("abcdef\0\0\0\0Z", 11));
    ASSERT_EQ(clone->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(clone->Write("X", 1, nullptr), S_OK);
    ASSERT_EQ(stm->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    // The byte written through the clone is seen through the original, which shows that the two
    // share data and not just a copy taken at the time of the clone.
    ASSERT_EQ(stm->Read(buf, 1, &got), S_OK);
    EXPECT_EQ(buf[0], 'X');

    // CopyTo into a memory stream.
    ComPtr<IStream> mem;
    // With a null handle the stream allocates its own memory, and TRUE makes it free that memory
    // on its final release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, mem.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stm->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    ULARGE_INTEGER read, written;
    // Asking for more than is left is allowed: 100 bytes are requested, 11 remain from position 0,
    // and both counts report 11.
    ASSERT_EQ(stm->CopyTo(mem.Get(), Uli(100), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 11u);
    EXPECT_EQ(written.QuadPart, 11u);
}

// Each row: a stream written at `from` bytes, then resized to `to`, committed and read back.
TEST(Storage, StreamsGrowAndShrinkAcrossTheCutoff)
{
    struct Case {
        size_t from, to;
    };
    // Streams shorter than 4096 bytes live in the mini stream in 64-byte sectors, longer ones in
    // ordinary sectors. The rows 4095 to 4096 and back move the data from one to the other by a
    // single byte. The rows with 0 and 64 gain or lose exactly one mini sector, and 70000 to 70001
    // grows within the last sector already held.
    const Case cases[] = {
        { 100, 5000 },
        { 5000, 100 },
        { 4095, 4096 },
        { 4096, 4095 },
        { 0, 64 },
        { 64, 0 },
        { 200000, 10 },
        { 10, 200000 },
        { 70000, 70001 },
    };
    const std::string path = HomePath("g.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        for (size_t i = 0; i < std::size(cases); ++i)
            ASSERT_EQ(
                PutStream(root.Get(), "s" + std::to_string(i), Pattern(cases[i].from, i)), S_OK);
    }
    {
        // The resizing happens in a second session, so it starts from streams as they were read
        // from the file and not from state left in memory by the writes.
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kStorageDirectRW, root), S_OK);
        for (size_t i = 0; i < std::size(cases); ++i) {
            ComPtr<IStream> stm;
            ASSERT_EQ(root->OpenStream(Wide("s" + std::to_string(i)).c_str(), nullptr, kStreamRW, 0,
                          stm.ReleaseAndGetAddressOf()),
                S_OK);
            ASSERT_EQ(stm->SetSize(Uli(cases[i].to)), S_OK);
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const auto tree = StorageTreeOf(path);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The expected bytes follow SetSize: shrinking keeps the front, growing adds zeros. The
        // row 100 to 5000 gives 100 pattern bytes and 4900 zeros; 200000 to 10 keeps the first 10
        // bytes.
        std::string expected = Pattern(cases[i].from, i);
        expected.resize(cases[i].to, '\0');
        EXPECT_EQ(tree.at("s" + std::to_string(i)), expected)
            << cases[i].from << " -> " << cases[i].to;
    }
}

TEST(Storage, EnumerationOrderRenameAndDestroy)
{
    const std::string path = HomePath("e.stg");
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
    for (const char* name : { "b", "Abc", "a", "zz", "10", "2" })
        ASSERT_EQ(PutStream(root.Get(), name, name), S_OK);
    ComPtr<IStorage> sub;
    ASSERT_EQ(
        root->CreateStorage(u"C", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()), S_OK);
    // Closes the storage so that it can be destroyed by name further down without an open object
    // on it.
    sub.Reset();

    // Reads the names in batches of four. Seven elements give four with S_OK, then three with
    // S_FALSE; the names of the short batch must be taken before the result is tested, or the last
    // ones would be lost. Each name returned belongs to the caller and is freed here.
    auto names = [&]() {
        std::vector<std::string> out;
        ComPtr<IEnumSTATSTG> en;
        EXPECT_EQ(root->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf()), S_OK);
        STATSTG st[4];
        ULONG n = 0;
        HRESULT hr;
        do {
            hr = en->Next(4, st, &n);
            for (ULONG i = 0; i < n; ++i) {
                out.emplace_back(st[i].pwcsName,
                    st[i].pwcsName + std::char_traits<char16_t>::length(st[i].pwcsName));
                CoTaskMemFree(st[i].pwcsName);
            }
        } while (hr == S_OK);
        return out;
    };
    // Shorter names first, then without regard to case.
    EXPECT_EQ(names(), (std::vector<std::string> { "2", "a", "b", "C", "10", "zz", "Abc" }));

    // Renaming onto a name already in use is refused and does not replace the element there.
    EXPECT_EQ(root->RenameElement(u"zz", u"a"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->RenameElement(u"nope", u"q"), STG_E_FILENOTFOUND);
    ASSERT_EQ(root->RenameElement(u"zz", u"yyyy"), S_OK);
    std::string got;
    EXPECT_EQ(GetStream(root.Get(), "yyyy", got), S_OK);
    // The content still spells the old name, which shows that the rename touched the directory
    // entry and not the data.
    EXPECT_EQ(got, "zz");
    EXPECT_EQ(root->DestroyElement(u"nope"), STG_E_FILENOTFOUND);
    ASSERT_EQ(root->DestroyElement(u"C"), S_OK);
    ASSERT_EQ(root->DestroyElement(u"Abc"), S_OK);
    // The new name has four letters and so moves behind "10"; order follows the present name, not
    // the time of creation.
    EXPECT_EQ(names(), (std::vector<std::string> { "2", "a", "b", "10", "yyyy" }));
    root.Reset();
    EXPECT_EQ(StorageTreeOf(path).size(), 5u);
}

TEST(Storage, DestroyedSpaceIsReused)
{
    const std::string path = HomePath("d.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "keep", Pattern(10000, 1)), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "big", Pattern(1 << 20, 2)), S_OK);
    }
    // Taken after the storage is released, so it is the size of the finished file with both
    // streams in it, and the mark that later rounds must not exceed.
    const off_t full = FileSize(path);
    for (int round = 0; round < 3; ++round) {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(root->DestroyElement(u"big"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // Only the 10000 bytes of "keep" and the file's own tables are left, so the file must
        // really have shrunk by the megabyte; marking the sectors free inside it would not be
        // enough.
        EXPECT_LT(FileSize(path), 20000);
        ASSERT_EQ(PutStream(root.Get(), "big", Pattern(1 << 20, round)), S_OK);
    }
    // Three rounds of destroying and rewriting end at the starting size, so no round leaks
    // sectors. The last round number is 2, which is why the content is compared with the pattern
    // for 2.
    EXPECT_EQ(FileSize(path), full);
    EXPECT_EQ(StorageTreeOf(path).at("big"), Pattern(1 << 20, 2));
}

TEST(Storage, ClassStateBitsAndTimes)
{
    const std::string path = HomePath("c.stg");
    const CLSID clsid = { 0x12345678, 0x9ABC, 0xDEF0, { 1, 2, 3, 4, 5, 6, 7, 8 } };
    FILETIME when;
    when.dwLowDateTime = 0x11223344;
    when.dwHighDateTime = 0x01D00000;
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(root->SetClass(clsid), S_OK);
        // The second argument is a mask: just the bits set in it are taken from the first. From 0,
        // the value 0xF0 under mask 0x30 gives 0x30, and the upper two bits stay clear.
        ASSERT_EQ(root->SetStateBits(0xF0, 0x30), S_OK);
        ComPtr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage(u"sub", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(sub->SetClass(clsid), S_OK);
        sub.Reset();
        // The times are in the order creation, access, modification, and a null pointer leaves
        // that one as it is.
        ASSERT_EQ(root->SetElementTimes(u"sub", &when, nullptr, &when), S_OK);
        EXPECT_EQ(root->SetElementTimes(u"none", &when, nullptr, &when), STG_E_FILENOTFOUND);
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kStorageReadExcl, root), S_OK);
    STATSTG st;
    ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.clsid, clsid);
    EXPECT_EQ(st.grfStateBits, 0x30u);
    // STATFLAG_NONAME leaves the name null, so nothing has to be freed after this call.
    EXPECT_EQ(st.pwcsName, nullptr);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->OpenStorage(
                  u"sub", nullptr, kStorageReadExcl, nullptr, 0, sub.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_EQ(sub->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(std::u16string(st.pwcsName), u"sub");
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(st.clsid, clsid);
    EXPECT_EQ(st.ctime.dwLowDateTime, when.dwLowDateTime);
    EXPECT_EQ(st.mtime.dwHighDateTime, when.dwHighDateTime);
}

TEST(Storage, TransactedRootCommitAndRevert)
{
    const std::string path = HomePath("t.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "a", "old"), S_OK);
    }
    ComPtr<IStorage> writer;
    // Transacted with deny-write keeps other writers out but lets readers in, which allows the
    // file to be checked from outside while this storage holds uncommitted changes.
    ASSERT_EQ(Open(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, writer), S_OK);
    ASSERT_EQ(PutStream(writer.Get(), "a", "new"), S_OK);
    ASSERT_EQ(PutStream(writer.Get(), "b", Pattern(9000, 3)), S_OK);

    // Another reader still sees the file as it was.
    auto readA = [&]() {
        // A fresh reader is opened for every look and released on return, because a transacted
        // reader may go on seeing the version it opened.
        ComPtr<IStorage> reader;
        std::string got;
        EXPECT_EQ(Open(path, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE, reader), S_OK);
        if (reader)
            GetStream(reader.Get(), "a", got);
        return got;
    };
    EXPECT_EQ(readA(), "old");

    // Revert drops the changes; objects opened before it are reverted too.
    ComPtr<IStream> open;
    // Opened before the revert so that there is an object whose underlying element is about to
    // vanish. Such objects stay valid COM pointers but answer STG_E_REVERTED, and must be released
    // and opened again.
    ASSERT_EQ(writer->OpenStream(u"b", nullptr, kStreamRW, 0, open.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(writer->Revert(), S_OK);
    char c;
    EXPECT_EQ(open->Read(&c, 1, nullptr), STG_E_REVERTED);
    open.Reset();
    std::string got;
    // "b" was created after the open and never committed, so the revert removes it, while "a"
    // falls back to its old text.
    EXPECT_EQ(GetStream(writer.Get(), "b", got), STG_E_FILENOTFOUND);
    EXPECT_EQ(GetStream(writer.Get(), "a", got), S_OK);
    EXPECT_EQ(got, "old");

    ASSERT_EQ(PutStream(writer.Get(), "a", "newer"), S_OK);
    EXPECT_EQ(readA(), "old");
    ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(readA(), "newer");

    // After a commit, Revert goes back to the committed version, not the one first opened,
    // and a later commit builds on it.
    ASSERT_EQ(PutStream(writer.Get(), "a", "dropped"), S_OK);
    ASSERT_EQ(PutStream(writer.Get(), "c", "dropped too"), S_OK);
    ASSERT_EQ(writer->Revert(), S_OK);
    EXPECT_EQ(GetStream(writer.Get(), "a", got), S_OK);
    EXPECT_EQ(got, "newer");
    EXPECT_EQ(GetStream(writer.Get(), "c", got), STG_E_FILENOTFOUND);
    // Stream "d" is added after the revert, so the next commit must write it on top of "newer"
    // without bringing back the dropped "c".
    ASSERT_EQ(PutStream(writer.Get(), "d", Pattern(5000, 4)), S_OK);
    ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(readA(), "newer");
    {
        ComPtr<IStorage> reader;
        ASSERT_EQ(Open(path, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE, reader), S_OK);
        EXPECT_EQ(GetStream(reader.Get(), "d", got), S_OK);
        EXPECT_EQ(got, Pattern(5000, 4));
        EXPECT_EQ(GetStream(reader.Get(), "c", got), STG_E_FILENOTFOUND);
    }

    // Changes after the commit are again private, and a release without a commit drops them.
    ASSERT_EQ(PutStream(writer.Get(), "a", "lost"), S_OK);
    writer.Reset();
    EXPECT_EQ(readA(), "newer");
}

TEST(Storage, NestedTransactedStorages)
{
    const std::string path = HomePath("nt.stg");
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root), S_OK);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(
                  u"sub", STGM_TRANSACTED | kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()),
        S_OK);
    // The value 1 is committed to the parent; the later 2 and the stream "y" are not. The revert
    // must therefore bring "x" back to 1 and remove "y", not undo everything since the child was
    // created.
    ASSERT_EQ(PutStream(sub.Get(), "x", "1"), S_OK);
    ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(PutStream(sub.Get(), "x", "2"), S_OK);
    ASSERT_EQ(PutStream(sub.Get(), "y", "2"), S_OK);
    ASSERT_EQ(sub->Revert(), S_OK);
    std::string got;
    EXPECT_EQ(GetStream(sub.Get(), "x", got), S_OK);
    EXPECT_EQ(got, "1");
    EXPECT_EQ(GetStream(sub.Get(), "y", got), STG_E_FILENOTFOUND);
    sub.Reset();

    // The child's commit reached the root's working tree, not yet the file.
    auto onDisk = [&]() {
        // The root holds the file exclusively, so opening it as a storage would be refused.
        // Copying its raw bytes goes around the share check and gives a second file that can be
        // opened, which also requires the file to be a valid compound file before the root's first
        // commit.
        const std::string copy = HomePath("copy.stg");
        glimmora::test::WriteFileBytes(copy, glimmora::test::ReadFileBytes(path));
        return StorageTreeOf(copy);
    };
    EXPECT_EQ(onDisk().count("sub/x"), 0u);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(onDisk().at("sub/x"), "1");

    // Reverting the root drops an uncommitted child commit and reverts the open child.
    ASSERT_EQ(root->OpenStorage(u"sub", nullptr, STGM_TRANSACTED | kStorageDirectRW, nullptr, 0,
                  sub.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_EQ(PutStream(sub.Get(), "x", "3"), S_OK);
    // Moves the 3 into the root's working tree and no further, so the root's revert below still
    // undoes it and the file keeps 1.
    ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(root->Revert(), S_OK);
    ComPtr<IStream> stm;
    EXPECT_EQ(
        sub->OpenStream(u"x", nullptr, kStreamRW, 0, stm.ReleaseAndGetAddressOf()), STG_E_REVERTED);
    // The reverted object still has to be released before the storage can be opened anew.
    sub.Reset();
    ASSERT_EQ(root->OpenStorage(
                  u"sub", nullptr, kStorageDirectRW, nullptr, 0, sub.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_EQ(GetStream(sub.Get(), "x", got), S_OK);
    EXPECT_EQ(got, "1");
}

// A transacted child sees its base through the changes it made: destroyed, renamed and
// re-created elements, new ones in name order among the base's, while the parent sees none
// of it until the commit; a stream still open at the commit goes on being the child's (its
// later writes reach the parent at the next commit), and a revert drops only what came after.
TEST(Storage, TransactedChildSeesItsBaseThroughItsChanges)
{
    const std::string path = HomePath("overlay.stg");
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(path, STGM_TRANSACTED | kStorageDirectRW, root), S_OK);
    ComPtr<IStorage> sub;
    // The child is first filled in direct mode, which puts the five streams straight into the
    // root's working tree; they are the base for the transacted opening later.
    ASSERT_EQ(
        root->CreateStorage(u"sub", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()), S_OK);
    for (const char* name : { "a", "bb", "c", "dd", "e" })
        ASSERT_EQ(PutStream(sub.Get(), name, std::string("base-") + name), S_OK);
    sub.Reset();

    auto treeOf = [](IStorage* stg) {
        std::map<std::string, std::string> t;
        EXPECT_EQ(ReadTree(stg, t), S_OK);
        return t;
    };
    // What the root's working tree holds below "sub", copied out while the child has it open.
    auto parentView = [&]() {
        // Copies the root's tree into a scratch file that is made anew on each call, and reads
        // "sub" there. Opening "sub" a second time on the root would be refused while the child
        // has it open.
        ComPtr<IStorage> view, copied;
        EXPECT_EQ(Create(HomePath("view.stg"), kStorageDirectRW | STGM_CREATE, view), S_OK);
        EXPECT_EQ(root->CopyTo(0, nullptr, nullptr, view.Get()), S_OK);
        EXPECT_EQ(view->OpenStorage(u"sub", nullptr, kStorageDirectRW, nullptr, 0,
                      copied.ReleaseAndGetAddressOf()),
            S_OK);
        return copied ? treeOf(copied.Get()) : std::map<std::string, std::string> {};
    };
    const auto base = parentView();

    ASSERT_EQ(root->OpenStorage(u"sub", nullptr, STGM_TRANSACTED | kStorageDirectRW, nullptr, 0,
                  sub.ReleaseAndGetAddressOf()),
        S_OK);
    // The edits cover the different ways a change can hide or add a name: destroyed, renamed from
    // the base, destroyed and made again under the same name, and created then renamed before any
    // commit.
    ASSERT_EQ(sub->DestroyElement(u"bb"), S_OK);
    ASSERT_EQ(sub->RenameElement(u"c", u"cc"), S_OK);
    ASSERT_EQ(sub->DestroyElement(u"dd"), S_OK);
    ASSERT_EQ(PutStream(sub.Get(), "dd", "again"), S_OK);
    ASSERT_EQ(PutStream(sub.Get(), "b", "new"), S_OK);
    ASSERT_EQ(sub->RenameElement(u"b", u"zz"), S_OK);
    // The same edits applied to a plain map: "bb" goes, "c" moves to "cc", "dd" gets new bytes and
    // "zz" is new. "a" and "e" are untouched and must still show through from the base.
    std::map<std::string, std::string> want = base;
    want.erase("bb");
    want["cc"] = want["c"];
    want.erase("c");
    want["dd"] = "again";
    want["zz"] = "new";
    EXPECT_EQ(treeOf(sub.Get()), want);
    ComPtr<IStream> gone;
    EXPECT_EQ(sub->OpenStream(u"bb", nullptr, kStreamRW, 0, gone.ReleaseAndGetAddressOf()),
        STG_E_FILENOTFOUND);
    // Name order among the base's: shorter names first.
    ComPtr<IEnumSTATSTG> en;
    ASSERT_EQ(sub->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf()), S_OK);
    std::vector<std::u16string> order;
    STATSTG st;
    while (en->Next(1, &st, nullptr) == S_OK) {
        order.emplace_back(st.pwcsName);
        CoTaskMemFree(st.pwcsName);
    }
    // The one-letter names come first, then the two-letter ones; "cc" and "zz" must fall into
    // place beside the base's "dd", not be appended at the end.
    EXPECT_EQ(order, (std::vector<std::u16string> { u"a", u"e", u"cc", u"dd", u"zz" }));

    // A stream kept open across the commit.
    ComPtr<IStream> open;
    ASSERT_EQ(sub->OpenStream(u"a", nullptr, kStreamRW, 0, open.ReleaseAndGetAddressOf()), S_OK);
    // Writes over the first byte, so "base-a" becomes "Aase-a" and the stream's position moves to
    // 1.
    ASSERT_EQ(open->Write("A", 1, nullptr), S_OK);
    want["a"] = "Aase-a";
    EXPECT_EQ(parentView(), base);
    ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(parentView(), want);
    // Goes to position 1, making the child's copy "ABse-a", while the parent keeps the "Aase-a" it
    // got at the commit.
    ASSERT_EQ(open->Write("B", 1, nullptr), S_OK);
    EXPECT_EQ(parentView().at("a"), "Aase-a");
    ASSERT_EQ(PutStream(sub.Get(), "e", "later"), S_OK);
    // Undoes the B and the new text of "e", both made after the commit; the A was part of it and
    // stays.
    ASSERT_EQ(sub->Revert(), S_OK);
    char c;
    EXPECT_EQ(open->Read(&c, 1, nullptr), STG_E_REVERTED);
    open.Reset();
    EXPECT_EQ(treeOf(sub.Get()), want);
    ASSERT_EQ(PutStream(sub.Get(), "e", "last"), S_OK);
    ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
    want["e"] = "last";
    EXPECT_EQ(parentView(), want);
    sub.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    std::map<std::string, std::string> file;
    // The child's map has names relative to "sub", the file's map has full paths, so the prefix is
    // added, and the storage gets its own empty entry.
    for (const auto& [name, bytes] : want)
        file["sub/" + name] = bytes;
    file["sub/"] = "";
    EXPECT_EQ(StorageTreeOf(path), file);
}

TEST(Storage, DirectChildChangesReachTheFileOnRelease)
{
    const std::string path = HomePath("dc.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ComPtr<IStorage> sub;
        ASSERT_EQ(
            root->CreateStorage(u"THUMBS", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(PutStream(sub.Get(), "1", Pattern(5000, 1)), S_OK);
        // The root goes first; the child keeps the file open until it goes too.
        root.Reset();
        // Written after the root pointer is gone: the child alone must keep the open file alive
        // and get this change written on its own release.
        ASSERT_EQ(PutStream(sub.Get(), "2", "two"), S_OK);
    }
    const auto tree = StorageTreeOf(path);
    EXPECT_EQ(tree.at("THUMBS/1"), Pattern(5000, 1));
    EXPECT_EQ(tree.at("THUMBS/2"), "two");
}

TEST(Storage, DestroyingAnOpenElementRevertsIt)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(HomePath("do.stg"), kStorageDirectRW, root), S_OK);
    ComPtr<IStorage> sub;
    ASSERT_EQ(
        root->CreateStorage(u"sub", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStream> stm;
    ASSERT_EQ(sub->CreateStream(u"s", kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(root->DestroyElement(u"sub"), S_OK);
    // The destruction reaches down the tree: the stream lies inside the destroyed storage, and
    // both it and the storage object are cut off.
    EXPECT_EQ(stm->Write("x", 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(sub->Commit(STGC_DEFAULT), STG_E_REVERTED);
}

TEST(Storage, CopyToCopiesTheWholeTree)
{
    const std::string from = HomePath("from.stg"), to = HomePath("to.stg");
    const CLSID clsid = { 7, 7, 7, { 7, 7, 7, 7, 7, 7, 7, 7 } };
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(from, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(root->SetClass(clsid), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "top", Pattern(20000, 1)), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "skip", "x"), S_OK);
        ComPtr<IStorage> a, b;
        ASSERT_EQ(
            root->CreateStorage(u"a", kStorageDirectRW, 0, 0, a.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(PutStream(a.Get(), "s", "in a"), S_OK);
        ASSERT_EQ(a->CreateStorage(u"b", kStorageDirectRW, 0, 0, b.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(PutStream(b.Get(), "deep", Pattern(5000, 2)), S_OK);
    }
    {
        ComPtr<IStorage> src, dst;
        ASSERT_EQ(Open(from, kStorageReadExcl, src), S_OK);
        ASSERT_EQ(Create(to, kStorageDirectRW, dst), S_OK);
        // The target is not empty on purpose of the check: a name found on both sides takes the
        // source's bytes, and a name known just to the target is left alone.
        ASSERT_EQ(PutStream(dst.Get(), "top", "replaced"), S_OK);
        ASSERT_EQ(PutStream(dst.Get(), "mine", "stays"), S_OK);
        // The exclusion list is an array of writable strings ended by a null pointer, hence the
        // local array in place of a literal.
        OLECHAR skip[] = u"skip";
        LPOLESTR exclude[] = { skip, nullptr };
        ASSERT_EQ(src->CopyTo(0, nullptr, exclude, dst.Get()), S_OK);
        STATSTG st;
        ASSERT_EQ(dst->Stat(&st, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(st.clsid, clsid);
    }
    auto expected = StorageTreeOf(from);
    expected.erase("skip");
    expected["mine"] = "stays";
    EXPECT_EQ(StorageTreeOf(to), expected);
}

TEST(Storage, TemporaryFileIsDeletedOnRelease)
{
    ComPtr<IStorage> tmp;
    ASSERT_EQ(StgCreateDocfile(nullptr, kStorageDirectRW | STGM_CREATE | STGM_DELETEONRELEASE, 0,
                  tmp.ReleaseAndGetAddressOf()),
        S_OK);
    // No name was given at creation, so Stat is the way to learn which file was made; the name is
    // needed for the size checks before and after the release.
    STATSTG st;
    ASSERT_EQ(tmp->Stat(&st, STATFLAG_DEFAULT), S_OK);
    const std::u16string wname(st.pwcsName);
    CoTaskMemFree(st.pwcsName);
    const std::string name(wname.begin(), wname.end());
    ASSERT_EQ(PutStream(tmp.Get(), "x", Pattern(10000, 1)), S_OK);
    ASSERT_EQ(tmp->Commit(STGC_DEFAULT), S_OK);
    EXPECT_GT(FileSize(name), 10000);
    tmp.Reset();
    EXPECT_EQ(FileSize(name), -1);
}

// Rows: how the first opener holds the file, how a second one asks, and what it gets.
TEST(Storage, ShareModesHoldWithinAndBetweenProcesses)
{
    const std::string path = HomePath("share.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
    }
    constexpr DWORD T = STGM_TRANSACTED;
    struct Case {
        DWORD first, second;
        HRESULT expected;
    };
    // Sharing is checked in both directions: what the second asks for against what the first
    // denies, and what the second denies against what the first already has. In the sixth row the
    // first opener denies nothing, yet the exclusive writer is refused because a reader is already
    // in. A transacted writer that denies just writing may join that same reader, as the next row
    // shows.
    const Case cases[] = {
        { kStorageDirectRW, kStorageReadExcl, STG_E_SHAREVIOLATION },
        { kStorageDirectRW, T | STGM_READ | STGM_SHARE_DENY_NONE, STG_E_SHAREVIOLATION },
        { T | STGM_READWRITE | STGM_SHARE_DENY_WRITE, T | STGM_READ | STGM_SHARE_DENY_NONE, S_OK },
        { T | STGM_READWRITE | STGM_SHARE_DENY_WRITE, T | STGM_READWRITE | STGM_SHARE_DENY_NONE,
            STG_E_SHAREVIOLATION },
        { T | STGM_READ | STGM_SHARE_DENY_WRITE, T | STGM_READ | STGM_SHARE_DENY_WRITE, S_OK },
        { T | STGM_READ | STGM_SHARE_DENY_NONE, kStorageDirectRW, STG_E_SHAREVIOLATION },
        { T | STGM_READ | STGM_SHARE_DENY_NONE, T | STGM_READWRITE | STGM_SHARE_DENY_WRITE, S_OK },
        { T | STGM_READ | STGM_SHARE_DENY_WRITE, T | STGM_READWRITE | STGM_SHARE_DENY_NONE,
            STG_E_SHAREVIOLATION },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        ComPtr<IStorage> first, second;
        ASSERT_EQ(Open(path, c.first, first), S_OK);
        EXPECT_EQ(Open(path, c.second, second), c.expected);
        // Has to go before the child tries: in the row where a deny-write writer joins a reader,
        // this second opening would itself keep the child's writer out and falsify the result.
        second.Reset();
        // The child opens the file on its own, so a share check kept purely in this process's
        // memory would not be enough; the outcome comes back as the exit code, 0 for a match.
        const int code = RunInChild([&]() {
            ComPtr<IStorage> other;
            return Open(path, c.second, other) == c.expected ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "in another process";
        // STGM_CREATE over a file held against writers is refused too.
        if (c.expected == STG_E_SHAREVIOLATION && (c.second & STGM_READWRITE)) {
            ComPtr<IStorage> replaced;
            EXPECT_EQ(Create(path, kStorageDirectRW | STGM_CREATE, replaced), STG_E_SHAREVIOLATION);
        }
    }
    // Once released, anyone may open it again; a commit carries the locks to the new file.
    ComPtr<IStorage> writer;
    ASSERT_EQ(Open(path, T | STGM_READWRITE | STGM_SHARE_DENY_WRITE, writer), S_OK);
    ASSERT_EQ(PutStream(writer.Get(), "x", "1"), S_OK);
    ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
    ComPtr<IStorage> second;
    // A commit puts a new file in place of the old one. If the locks stayed with the old file,
    // this open and the one in the child process would get through although the writer is still
    // there.
    EXPECT_EQ(Open(path, T | STGM_READWRITE | STGM_SHARE_DENY_NONE, second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(RunInChild([&]() {
        ComPtr<IStorage> other;
        return Open(path, kStorageDirectRW, other) == STG_E_SHAREVIOLATION ? 0 : 1;
    }),
        0);
}

// Compaction the way album files do it: the whole tree into a temporary file, the file made
// anew, the tree copied back. Streams copied out keep reading from the old file after it is
// released, yet that file no longer holds anyone off.
TEST(Storage, CopyOutReleaseAndRecreate)
{
    const std::string path = HomePath("album.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "Abracadabra", std::string("\x07\0\0\0", 4)), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "big", Pattern(300000, 4)), S_OK);
        ComPtr<IStorage> sub;
        ASSERT_EQ(
            root->CreateStorage(u"THUMBS", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(PutStream(sub.Get(), "1", Pattern(3000, 5)), S_OK);
    }
    const auto before = StorageTreeOf(path);
    ComPtr<IStorage> temp;
    ASSERT_EQ(StgCreateDocfile(nullptr, kStorageDirectRW | STGM_CREATE | STGM_DELETEONRELEASE, 0,
                  temp.ReleaseAndGetAddressOf()),
        S_OK);
    {
        // Scoped so that the source is released before the file is made anew; while it was held,
        // the create below would answer with a share violation.
        ComPtr<IStorage> src;
        ASSERT_EQ(Open(path, kStorageReadExcl, src), S_OK);
        ASSERT_EQ(src->CopyTo(0, nullptr, nullptr, temp.Get()), S_OK);
    }
    {
        ComPtr<IStorage> fresh;
        ASSERT_EQ(Create(path, kStorageDirectRW | STGM_CREATE, fresh), S_OK);
        ASSERT_EQ(temp->CopyTo(0, nullptr, nullptr, fresh.Get()), S_OK);
    }
    // Released after the copy back, since this storage is the source of that copy; its file is
    // deleted with it.
    temp.Reset();
    EXPECT_EQ(StorageTreeOf(path), before);
}

// Several processes take turns at one file: each opens it against other writers, adds one
// to a counter and commits. Commits rename new versions over the file while the others try
// to open it; no increment may be lost.
TEST(Storage, WritersInSeveralProcessesLoseNoCommit)
{
    const std::string path = HomePath("counter.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "n", "0"), S_OK);
    }
    constexpr int kProcesses = 3, kRounds = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int done = 0;
            // The limit on attempts makes a child that never gets its turn end with code 4 instead
            // of leaving the parent waiting for good.
            for (long spins = 0; done < kRounds && spins < 10000000; ++spins) {
                ComPtr<IStorage> root;
                const HRESULT hr
                    = Open(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, root);
                // Another process holds the file, which is expected here; the attempt uses up a
                // spin but no round.
                if (hr == STG_E_SHAREVIOLATION) {
                    sched_yield();
                    continue;
                }
                // The child leaves through _exit, which skips the exit handlers and buffered
                // output inherited from the parent. Code 2 stands for a failed open or read, 3 for
                // a failed write or commit, so the status printed by the parent tells the stage.
                std::string n;
                if (hr != S_OK || GetStream(root.Get(), "n", n) != S_OK)
                    _exit(2);
                // Reading, adding one and committing happen under a single opening that denies
                // other writers, so no process can commit between this one's read and its commit.
                // The storage is released at the end of the loop body, which gives the others
                // their turn.
                if (PutStream(root.Get(), "n", std::to_string(std::stoi(n) + 1)) != S_OK
                    || root->Commit(STGC_DEFAULT) != S_OK)
                    _exit(3);
                ++done;
            }
            _exit(done == kRounds ? 0 : 4);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kStorageReadExcl, root), S_OK);
    std::string n;
    ASSERT_EQ(GetStream(root.Get(), "n", n), S_OK);
    // Three processes with 40 rounds each must end at 120; a smaller number means that one commit
    // overwrote another.
    EXPECT_EQ(n, std::to_string(kProcesses * kRounds));
}

TEST(Storage, MoveAndCopyOneElement)
{
    ComPtr<IStorage> root, sub;
    ASSERT_EQ(Create(HomePath("mv.stg"), kStorageDirectRW, root), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "a", "A"), S_OK);
    ASSERT_EQ(
        root->CreateStorage(u"sub", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()), S_OK);
    // The copy leaves "a" in the root, which the move after it needs; that move takes it away, so
    // a third attempt finds nothing.
    ASSERT_EQ(root->MoveElementTo(u"a", sub.Get(), u"b", STGMOVE_COPY), S_OK);
    ASSERT_EQ(root->MoveElementTo(u"a", sub.Get(), u"c", STGMOVE_MOVE), S_OK);
    EXPECT_EQ(root->MoveElementTo(u"a", sub.Get(), u"d", STGMOVE_MOVE), STG_E_FILENOTFOUND);
    // The target is the very storage to be copied, and "b" is already taken there, so the call is
    // refused.
    EXPECT_EQ(root->MoveElementTo(u"sub", sub.Get(), u"b", STGMOVE_COPY), STG_E_ACCESSDENIED);
    std::map<std::string, std::string> tree;
    ASSERT_EQ(ReadTree(sub.Get(), tree), S_OK);
    EXPECT_EQ(tree, (std::map<std::string, std::string> { { "b", "A" }, { "c", "A" } }));
}

TEST(Storage, ReadOnlyStreamsRefuseWrites)
{
    const std::string path = HomePath("ro.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        ASSERT_EQ(PutStream(root.Get(), "s", "abc"), S_OK);
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, kStorageReadExcl, root), S_OK);
    ComPtr<IStream> stm;
    // The storage's own mode limits its streams: a read-only storage gives no writable stream,
    // even before a write is tried.
    EXPECT_EQ(root->OpenStream(u"s", nullptr, kStreamRW, 0, stm.ReleaseAndGetAddressOf()),
        STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStream(
                  u"s", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stm.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_EQ(stm->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(stm->SetSize(Uli(0)), STG_E_ACCESSDENIED);
    ComPtr<IStorage> sub;
    EXPECT_EQ(root->CreateStorage(u"sub", kStorageDirectRW, 0, 0, sub.ReleaseAndGetAddressOf()),
        STG_E_ACCESSDENIED);
}

// File names come as UTF-16 and reach the file system as UTF-8.
TEST(Storage, WideFileNamesBecomeUtf8)
{
    // The name has two-byte and three-byte characters in UTF-8: U+00C9 becomes C3 89 and U+65E5
    // becomes E6 97 A5, the bytes spelled out in the size check below.
    const std::u16string wide = Wide(HomePath("")) + u"\u00c9t\u00e9 \u65e5\u672c.stg";
    ComPtr<IStorage> root;
    ASSERT_EQ(
        StgCreateDocfile(wide.c_str(), kStorageDirectRW, 0, root.ReleaseAndGetAddressOf()), S_OK);
    root.Reset();
    EXPECT_GT(FileSize(HomePath("\xc3\x89t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.stg")), 0);
    EXPECT_EQ(StgIsStorageFile(wide.c_str()), S_OK);
    // A missing folder has its own code, apart from the file-not-found answer for a missing file.
    EXPECT_EQ(StgCreateDocfile((Wide(HomePath("no/such/folder")) + u"/x.stg").c_str(),
                  kStorageDirectRW, 0, root.ReleaseAndGetAddressOf()),
        STG_E_PATHNOTFOUND);
}

TEST(Storage, CommitOnlyIfCurrent)
{
    const std::string path = HomePath("cur.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
    }
    // Denying nothing lets two transacted writers have the file open together, which is what makes
    // an out-of-date commit possible.
    constexpr DWORD kShared = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE;
    ComPtr<IStorage> a, b;
    ASSERT_EQ(Open(path, kShared, a), S_OK);
    ASSERT_EQ(Open(path, kShared, b), S_OK);
    ASSERT_EQ(PutStream(a.Get(), "s", "a"), S_OK);
    ASSERT_EQ(PutStream(b.Get(), "s", "b"), S_OK);
    ASSERT_EQ(a->Commit(STGC_ONLYIFCURRENT), S_OK);
    // The first writer's commit changed the file after this one opened it, so the flag makes the
    // commit fail. The pending change survives the refusal and is written by the default commit
    // later.
    EXPECT_EQ(b->Commit(STGC_ONLYIFCURRENT), STG_E_NOTCURRENT);
    a.Reset();
    EXPECT_EQ(StorageTreeOf(path).at("s"), "a");
    // Without the flag the last commit wins.
    ASSERT_EQ(b->Commit(STGC_DEFAULT), S_OK);
    b.Reset();
    EXPECT_EQ(StorageTreeOf(path).at("s"), "b");
}

TEST(Storage, InterfacesAnswerTheirIdentifiers)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(Create(HomePath("qi.stg"), kStorageDirectRW, root), S_OK);
    ComPtr<IStorage> same;
    ASSERT_EQ(
        root->QueryInterface(IID_IStorage, reinterpret_cast<void**>(same.ReleaseAndGetAddressOf())),
        S_OK);
    EXPECT_EQ(same.Get(), root.Get());
    ComPtr<IStream> stm;
    EXPECT_EQ(
        root->QueryInterface(IID_IStream, reinterpret_cast<void**>(stm.ReleaseAndGetAddressOf())),
        E_NOINTERFACE);
    ASSERT_EQ(root->CreateStream(u"s", kStreamRW, 0, 0, stm.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<ISequentialStream> seq;
    ASSERT_EQ(stm->QueryInterface(
                  IID_ISequentialStream, reinterpret_cast<void**>(seq.ReleaseAndGetAddressOf())),
        S_OK);
    // The storage has one element, so skipping two runs off the end and reports S_FALSE, and a
    // further Next has nothing to give. The clone was taken before the skip and keeps its own
    // position, so it still returns "s".
    ComPtr<IEnumSTATSTG> en, clone;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, en.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(en->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(en->Skip(2), S_FALSE);
    STATSTG st;
    EXPECT_EQ(en->Next(1, &st, nullptr), S_FALSE);
    ASSERT_EQ(clone->Next(1, &st, nullptr), S_OK);
    EXPECT_EQ(std::u16string(st.pwcsName), u"s");
    CoTaskMemFree(st.pwcsName);
}

// Threads of one process share one open file; each works on its own stream.
TEST(Storage, ThreadsShareOneFile)
{
    const std::string path = HomePath("threads.stg");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, kStorageDirectRW, root), S_OK);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&root, t]() {
                for (int i = 0; i < 50; ++i) {
                    // Names cannot clash, since i stays below 50: thread 2 in round 7 writes
                    // "2007". The sizes step by 97 and pass the mini-stream cut-off on the way,
                    // from 4077 bytes at i = 41 to 4174 at i = 42.
                    const std::string name = std::to_string(t * 1000 + i);
                    EXPECT_EQ(PutStream(root.Get(), name, Pattern(100 + i * 97, t)), S_OK);
                    std::string back;
                    EXPECT_EQ(GetStream(root.Get(), name, back), S_OK);
                    EXPECT_TRUE(back == Pattern(100 + i * 97, t));
                    // Commits at i = 9, 19, 29, 39 and 49, thus while other threads may be in the
                    // middle of their own streams; a commit covers the whole root, not just this
                    // thread's work.
                    if (i % 10 == 9) {
                        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
                    }
                }
            });
        // The threads hold a reference to root, so they must be finished before it leaves the
        // scope and the file is closed.
        for (auto& th : threads)
            th.join();
    }
    // Four threads with 50 streams each give 200 entries; fewer would mean that one thread's
    // directory change was lost to another's.
    EXPECT_EQ(StorageTreeOf(path).size(), 200u);
}
