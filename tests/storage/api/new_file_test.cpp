// tests/storage/api/new_file_test.cpp
//
// Files made and opened through the exported functions, checked byte by byte from outside:
// the seven pages of a new file, the header after a clean close, the refusals of
// kdStgCreateFile and kdStgOpenFile, and files whose header words a reader must not insist on.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace glimmora::test;

namespace {

std::string ReadWithIfstream(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool AllZero(const std::string& s, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < s.size(); ++i) {
        if (s[i] != 0)
            return false;
    }
    return true;
}

TEST(StorageNewFile, PageByPage)
{
    const std::string path = HomePath("new.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    EXPECT_EQ(StorageName(root.Get()), "Root");

    // Writes go to the file at once: the bytes are complete while the root is held.
    const std::string bytes = ReadWithIfstream(path);
    const uint32_t P = 4096;
    ASSERT_EQ(bytes.size(), 7u * P);
    RawStorageFile raw(bytes, 0);

    struct PageCase {
        uint64_t page;
        uint64_t previous, next;
        uint32_t used;
    };
    const PageCase trailers[] = {
        { 1, 0, 0, 108 }, // header and allocation block
        { 2, 0, 3, P - 24 }, // the bitmap: four pages linked in order
        { 3, 2, 4, P - 24 }, { 4, 3, 5, P - 24 }, { 5, 4, 0, P - 24 },
        { 6, 0, 0, 28 }, // root header: 4 + 8 + 4 + "Root" + one bucket page
        { 7, 0, 0, 0 }, // root bucket 0, empty
    };
    for (const auto& c : trailers) {
        const PageTrailer t = raw.Trailer(c.page);
        EXPECT_EQ(t.previous, c.previous) << "page " << c.page;
        EXPECT_EQ(t.next, c.next) << "page " << c.page;
        EXPECT_EQ(t.used, c.used) << "page " << c.page;
        EXPECT_EQ(t.flags, 1u) << "page " << c.page;
    }

    // Page 1.
    const std::string p1 = raw.Page(1);
    EXPECT_EQ(p1.substr(0, 8), "CORVANST");
    EXPECT_EQ(U32At(p1, 8), 0x00010000u);
    EXPECT_EQ(U32At(p1, 12), P);
    EXPECT_EQ(U64At(p1, 16), 2u); // bitmap page
    EXPECT_EQ(U64At(p1, 24), 6u); // root page
    EXPECT_EQ(U64At(p1, 32), 1u); // id counter
    EXPECT_EQ(U32At(p1, 40), 0u); // not closed yet
    EXPECT_TRUE(AllZero(p1, 44, 108)); // reserved
    EXPECT_TRUE(AllZero(p1, 108, P - 24)); // rest of the data area

    // Pages 2 to 5: bits for pages 1 to 7 set, nothing else.
    EXPECT_EQ(U32At(raw.Page(2), 0), 0x7Fu);
    EXPECT_TRUE(AllZero(raw.Page(2), 4, P - 24));
    for (uint64_t n = 3; n <= 5; ++n)
        EXPECT_TRUE(AllZero(raw.Page(n), 0, P - 24)) << "bitmap page " << n;
    EXPECT_EQ(raw.DescribedPages(), 4u * (P - 24) * 8);

    // Page 6: the root storage header.
    const std::string p6 = raw.Page(6);
    EXPECT_EQ(U32At(p6, 0), 1u); // one bucket
    EXPECT_EQ(U64At(p6, 4), 1u); // id 1
    EXPECT_EQ(U32At(p6, 12), 4u);
    EXPECT_EQ(p6.substr(16, 4), "Root");
    EXPECT_EQ(U64At(p6, 20), 7u); // bucket 0 on page 7
    EXPECT_TRUE(AllZero(p6, 28, P - 24));
    EXPECT_TRUE(AllZero(raw.Page(7), 0, P - 24));

    // A clean close sets the closed-cleanly word and changes nothing else of page 1.
    root.Reset();
    const std::string closed = ReadWithIfstream(path);
    ASSERT_EQ(closed.size(), 7u * P);
    EXPECT_EQ(U32At(closed, 40), 1u);
    std::string expected = bytes.substr(0, P);
    expected[40] = 1;
    EXPECT_EQ(closed.substr(0, P), expected);
    EXPECT_EQ(closed.substr(P), bytes.substr(P));
}

TEST(StorageNewFile, CreateRefusals)
{
    struct CreateCase {
        const char* what;
        DWORD pageSize;
        bool exists; // the path holds a file already
        DWORD detail;
    };
    const CreateCase cases[] = {
        { "page size 123", 123, false, KDSTG_DETAIL_PAGE_SIZE },
        { "page size 0", 0, false, KDSTG_DETAIL_PAGE_SIZE },
        { "existing file", 4096, true, KDSTG_DETAIL_FILE_EXISTS },
        { "smallest page size", 124, false, 0 },
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = HomePath("create" + std::to_string(n++) + ".kds");
        if (c.exists)
            WriteFileBytes(path, "user data");
        IStgElement* sentinel = reinterpret_cast<IStgElement*>(0x1234);
        IStgElement* root = sentinel;
        EXPECT_EQ(kdStgCreateFile(path.c_str(), c.pageSize, &root), c.detail) << c.what;
        if (c.detail != 0) {
            EXPECT_EQ(root, sentinel) << c.what; // untouched on failure
            if (c.exists)
                EXPECT_EQ(ReadFileBytes(path), "user data") << c.what;
            else
                EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
            continue;
        }
        ASSERT_NE(root, sentinel);
        ASSERT_NE(root, nullptr);
        ComPtr<IStgElement>::Adopt(root).Reset(); // the file closes before its size is read
        EXPECT_EQ(ReadFileBytes(path).size(), 7u * c.pageSize) << c.what;
    }
}

TEST(StorageNewFile, SmallestPageSizeHoldsDataAcrossPages)
{
    // Data areas of 100 bytes: everything spans many pages.
    const std::string path = HomePath("small.kds");
    const std::string data = RandomBytes(1000, 7);
    {
        ComPtr<IStgElement> root = CreateStorageFile(path, 124);
        ASSERT_TRUE(root);
        ComPtr<IStgElement> child = NewStorage(root.Get(), "A storage with a long name", 3);
        ASSERT_TRUE(child);
        NewStream(child.Get(), "data", data);
    }
    ComPtr<IStgElement> root = OpenStorageFile(path, kReadOnly);
    ASSERT_TRUE(root);
    ComPtr<IStgElement> child;
    ASSERT_EQ(
        root->OpenStorage("a storage with a long name", child.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(child);
    ComPtr<IStgStream> stream = OpenStreamByName(child.Get(), "DATA");
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadStream(stream.Get()), data);

    RawStorageFile raw = RawStorageFile::Load(path);
    EXPECT_EQ(raw.PageSize(), 124u);
    std::vector<std::string> problems;
    raw.ReachablePages(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(StorageNewFile, OpenRefusesABaseOffsetOutsideTheFile)
{
    const std::string path = HomePath("offset.kds");
    CreateStorageFile(path).Reset();
    const DWORD size = static_cast<DWORD>(ReadFileBytes(path).size());
    struct OpenCase {
        DWORD access;
        DWORD base;
    };
    const OpenCase cases[] = {
        { kReadOnly, size },
        { kReadOnly, size + 1 },
        { kReadOnly, 0xFFFFFFFFu },
    };
    for (const auto& c : cases) {
        IStgElement* root = nullptr;
        EXPECT_EQ(kdStgOpenFile(path.c_str(), c.access, c.base, &root), KDSTG_DETAIL_CANNOT_START)
            << c.base;
        EXPECT_EQ(root, nullptr);
    }
    // A missing file gives the system's error, not success.
    IStgElement* root = nullptr;
    EXPECT_NE(kdStgOpenFile(HomePath("missing.kds").c_str(), kReadOnly, 0, &root), 0u);
    EXPECT_EQ(root, nullptr);
    EXPECT_NE(kdStgOpenFile(HomePath("missing.kds").c_str(), kReadWrite, 0, &root), 0u);
    EXPECT_EQ(root, nullptr);
}

TEST(StorageNewFile, AFileHeldForWritingIsNotOpenedForWritingAgain)
{
    // Two writers would each keep their own bitmap and page cache and overwrite each other's
    // pages: while one holds the file for writing, no other open for writing succeeds.
    const std::string path = HomePath("held.kds");
    ComPtr<IStgElement> writer = CreateStorageFile(path);
    ASSERT_TRUE(writer);
    ComPtr<IStgElement> second;
    EXPECT_NE(kdStgOpenFile(path.c_str(), kReadWrite, 0, second.ReleaseAndGetAddressOf()), 0u);
    EXPECT_FALSE(second);
    ComPtr<IUnknown> connection;
    EXPECT_NE(
        kdStgOpenDBConnection(path.c_str(), "", kReadWrite, 0, connection.ReleaseAndGetAddressOf()),
        0u);
    EXPECT_FALSE(connection);
    EXPECT_EQ(RunInChild([&] {
        ComPtr<IStgElement> root;
        const DWORD detail
            = kdStgOpenFile(path.c_str(), kReadWrite, 0, root.ReleaseAndGetAddressOf());
        return detail != 0 && !root ? 0 : 1;
    }),
        0);
    // Reading through the mapping is shared with the writer.
    EXPECT_TRUE(OpenStorageFile(path, kReadOnly));
    // Once the writer lets go, the file opens for writing again.
    writer.Reset();
    EXPECT_TRUE(OpenStorageFile(path, kReadWrite));
    NewStream(OpenStorageFile(path, kReadWrite).Get(), "s", "after");
}

TEST(StorageNewFile, HeaderWordsReadersDoNotInsistOn)
{
    // Magic, version and the closed-cleanly word do not stop a file from opening.
    struct PatchCase {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const PatchCase cases[] = {
        { "other magic", 0, 0x44434241 },
        { "other version", 8, 0x00020000 },
        { "not closed cleanly", 40, 0 },
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = HomePath("patched" + std::to_string(n++) + ".kds");
        {
            ComPtr<IStgElement> root = CreateStorageFile(path);
            ASSERT_TRUE(root);
            NewStream(root.Get(), "s", "payload");
        }
        PatchU32(path, c.offset, c.value);
        for (DWORD access : { kReadOnly, kReadWrite }) {
            ComPtr<IStgElement> root = OpenStorageFile(path, access);
            ASSERT_TRUE(root) << c.what;
            ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
            ASSERT_TRUE(s) << c.what;
            EXPECT_EQ(ReadStream(s.Get()), "payload") << c.what;
        }
    }
}

} // namespace
