// tests/platform/ole/storage_interop_test.cpp
//
// Compound files against an independent implementation, libgsf's `gsf` tool: what we write
// it lists and reads back byte for byte, and what it writes we open with every stream.
// Sizes cover the mini stream, the cut-off, and a stream large enough that the FAT needs
// more than the header's 109 sector slots (the DIFAT chain).
#include "tests/platform/ole/storage_util.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <sstream>

using namespace storage_test;
using glimmora::test::HomePath;
using glimmora::test::RunToolForData;

namespace {

// No STGM_TRANSACTED here, so writes through a root opened with this mode take effect without a
// Commit. Nested storages reuse the same value because COM requires STGM_SHARE_EXCLUSIVE when
// opening or creating a storage inside another.
constexpr DWORD kStorageInteropDirectRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// 109 FAT sectors map 109 * 128 sectors of 512 bytes: about 7.1 MB.
constexpr size_t kBeyondHeaderFat = 8u << 20;

// The path is relative to the root, with '/' between storages; its last component is the stream
// name.
struct Member {
    std::string path;
    size_t size;
};

// Order matters: an entry's index seeds its Pattern, and the last check below hard-codes 7 for
// "medium". Streams under 4096 bytes live in the mini stream in 64-byte units, hence the sizes
// either side of 64 and 4096.
const Member kMembers[] = {
    { "empty", 0 },
    { "one", 1 },
    { "mini63", 63 },
    { "mini64", 64 },
    { "below", 4095 },
    { "cutoff", 4096 },
    { "above", 4097 },
    { "medium", 300000 },
    { "huge", kBeyondHeaderFat },
    { "Album/1", 1000 },
    { "Album/THUMBS/17", 7000 },
    { "Album/THUMBS/18", 20 },
};

// A non-zero result makes both tests skip rather than fail.
bool HaveGsf()
{
    return RunToolForData({ "gsf", "--version" }) == 0;
}

} // namespace

TEST(StorageInterop, WrittenHereReadByGsf)
{
    if (!HaveGsf())
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    const std::string file = HomePath("ours.stg");
    {
        // The enclosing block releases the root before gsf opens the file; until then it is held
        // with exclusive sharing.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Wide(file).c_str(), kStorageInteropDirectRW | STGM_CREATE, 0,
                      root.ReleaseAndGetAddressOf()),
            S_OK);
        for (size_t i = 0; i < std::size(kMembers); ++i) {
            const std::string& p = kMembers[i].path;
            // Declared inside the loop so both are released after each member; a storage still
            // open exclusively could not be opened again for the next one. The raw pointer below
            // only borrows from them or from root.
            ComPtr<IStorage> album, thumbs;
            IStorage* where = root.Get();
            if (p.rfind("Album/", 0) == 0) {
                HRESULT hr = root->OpenStorage(u"Album", nullptr, kStorageInteropDirectRW, nullptr,
                    0, album.ReleaseAndGetAddressOf());
                // The first member under a storage creates it and later ones reopen it: "Album/1"
                // creates Album, "Album/THUMBS/17" opens Album and creates THUMBS,
                // "Album/THUMBS/18" opens both.
                if (hr == STG_E_FILENOTFOUND)
                    hr = root->CreateStorage(
                        u"Album", kStorageInteropDirectRW, 0, 0, album.ReleaseAndGetAddressOf());
                ASSERT_EQ(hr, S_OK);
                where = album.Get();
                if (p.rfind("Album/THUMBS/", 0) == 0) {
                    hr = album->OpenStorage(u"THUMBS", nullptr, kStorageInteropDirectRW, nullptr, 0,
                        thumbs.ReleaseAndGetAddressOf());
                    if (hr == STG_E_FILENOTFOUND)
                        hr = album->CreateStorage(u"THUMBS", kStorageInteropDirectRW, 0, 0,
                            thumbs.ReleaseAndGetAddressOf());
                    ASSERT_EQ(hr, S_OK);
                    where = thumbs.Get();
                }
            }
            // With no slash, npos + 1 wraps to 0 and the whole path is the leaf; "Album/THUMBS/17"
            // gives "17".
            const std::string leaf = p.substr(p.find_last_of('/') + 1);
            ASSERT_EQ(
                PutStream(where, leaf, Pattern(kMembers[i].size, static_cast<unsigned>(i))), S_OK);
        }
    }
    const auto listed = GsfList(file);
    for (size_t i = 0; i < std::size(kMembers); ++i) {
        SCOPED_TRACE(kMembers[i].path);
        // Asserted first because at() throws on a missing key.
        ASSERT_EQ(listed.count(kMembers[i].path), 1u);
        EXPECT_EQ(listed.at(kMembers[i].path), kMembers[i].size);
        std::string out;
        ASSERT_EQ(RunToolForData({ "gsf", "cat", file, kMembers[i].path }, &out), 0);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data.
        EXPECT_TRUE(out == Pattern(kMembers[i].size, static_cast<unsigned>(i)))
            << "contents differ";
    }
    // Catches surplus entries, which the loop above cannot see. The listing must therefore hold
    // streams only, not the Album and THUMBS storages.
    EXPECT_EQ(listed.size(), std::size(kMembers));
}

TEST(StorageInterop, WrittenByGsfReadHere)
{
    if (!HaveGsf())
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    // gsf createole takes files and folders; a folder becomes a storage of its name.
    const std::string src = HomePath("src");
    for (size_t i = 0; i < std::size(kMembers); ++i) {
        const std::filesystem::path p = src + "/" + kMembers[i].path;
        std::filesystem::create_directories(p.parent_path());
        glimmora::test::WriteFileBytes(
            p.string(), Pattern(kMembers[i].size, static_cast<unsigned>(i)));
    }
    const std::string file = HomePath("theirs.ole");
    ASSERT_EQ(RunToolForData({ "gsf", "createole", file, src }), 0);

    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Wide(file).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                  0, root.ReleaseAndGetAddressOf()),
        S_OK);
    std::map<std::string, std::string> tree;
    ASSERT_EQ(ReadTree(root.Get(), tree), S_OK);
    for (size_t i = 0; i < std::size(kMembers); ++i) {
        SCOPED_TRACE(kMembers[i].path);
        // The folder itself was passed to createole, so its name is the top storage and prefixes
        // every key.
        const std::string key = "src/" + kMembers[i].path;
        ASSERT_EQ(tree.count(key), 1u);
        EXPECT_TRUE(tree.at(key) == Pattern(kMembers[i].size, static_cast<unsigned>(i)))
            << "contents differ";
    }

    // Changed here and written back, it still reads in gsf.
    root.Reset();
    // The read-only root had to be released first, as it was opened with exclusive sharing. In
    // transacted mode, changes stay pending until Commit on this root and are lost if it is
    // released without one.
    ASSERT_EQ(StgOpenStorage(Wide(file).c_str(), nullptr, STGM_TRANSACTED | kStorageInteropDirectRW,
                  nullptr, 0, root.ReleaseAndGetAddressOf()),
        S_OK);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->OpenStorage(u"src", nullptr, kStorageInteropDirectRW, nullptr, 0,
                  sub.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_EQ(sub->DestroyElement(u"huge"), S_OK);
    ASSERT_EQ(PutStream(sub.Get(), "added", "new stream"), S_OK);
    // The child goes before the commit, and the root before gsf reads the file.
    sub.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    const auto listed = GsfList(file);
    EXPECT_EQ(listed.count("src/huge"), 0u);
    // "new stream" is 10 bytes. The next line checks that a nested stream nobody touched survived
    // the rewrite.
    EXPECT_EQ(listed.at("src/added"), 10u);
    EXPECT_EQ(listed.at("src/Album/THUMBS/17"), 7000u);
    std::string out;
    ASSERT_EQ(RunToolForData({ "gsf", "cat", file, "src/medium" }, &out), 0);
    // 7 is the index of "medium" in kMembers, the seed its contents were written with.
    EXPECT_TRUE(out == Pattern(300000, 7));
}
