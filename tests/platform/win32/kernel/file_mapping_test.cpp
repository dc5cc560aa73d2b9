// tests/platform/win32/kernel/file_mapping_test.cpp
//
// File mappings: memory and file-backed, views at unaligned offsets, access checks, names
// shared with another process (the loader's request block), no shared memory left behind,
// and names kept apart by the runtime home.
#include "platform/win32/kernel/kernel.h"
#include "tests/platform/win32/kernel/child_role.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr DWORD kHeaderSize = 2040;
constexpr DWORD kReplySize = 4096;

// Role "mapping-reply": opens the mapping named by the argument, checks the request header
// the parent wrote (bytes i -> i * 7), writes a reply behind it (bytes i -> 255 - i % 256).
// Exit 0 = done, 2 = could not open, 3 = could not map, 4 = header differs.
int MappingReplyRole()
{
    HANDLE h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, glimmora::test::RoleArgument().c_str());
    if (!h)
        return 2;
    auto* base = static_cast<BYTE*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!base)
        return 3;
    for (DWORD i = 0; i < kHeaderSize; ++i) {
        if (base[i] != static_cast<BYTE>(i * 7))
            return 4;
    }
    for (DWORD i = 0; i < kReplySize; ++i)
        base[kHeaderSize + i] = static_cast<BYTE>(255 - i % 256);
    UnmapViewOfFile(base);
    CloseHandle(h);
    return 0;
}

[[maybe_unused]] const int g_role = [] {
    const char* role = glimmora::test::RequestedRole();
    if (role && std::string(role) == "mapping-reply")
        _exit(MappingReplyRole());
    return 0;
}();

TEST(FileMapping, MemoryViewsShareBytesAtAnyOffset)
{
    HANDLE h
        = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 4096, nullptr);
    ASSERT_NE(h, nullptr);
    auto* whole = static_cast<BYTE*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(whole, nullptr);
    for (int i = 0; i < 3 * 4096; ++i)
        whole[i] = static_cast<BYTE>(i % 251);
    // Offsets that are not page multiples still give the bytes at that offset.
    for (DWORD offset : { 1u, 4095u, 4096u, 5000u, 3u * 4096 - 1 }) {
        auto* view = static_cast<BYTE*>(MapViewOfFile(h, FILE_MAP_READ, 0, offset, 1));
        ASSERT_NE(view, nullptr) << offset;
        EXPECT_EQ(view[0], static_cast<BYTE>(offset % 251)) << offset;
        EXPECT_TRUE(UnmapViewOfFile(view));
    }
    // A view keeps the mapping alive after its handle is closed.
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(whole[5000], static_cast<BYTE>(5000 % 251));
    EXPECT_TRUE(FlushViewOfFile(whole, 0));
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_FALSE(UnmapViewOfFile(whole));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(FileMapping, BadRequestsFail)
{
    HANDLE ro = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr);
    ASSERT_NE(ro, nullptr);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    struct Case {
        const char* what;
        HANDLE mapping;
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    };
    const Case kCases[] = {
        { "write to read-only", ro, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED },
        { "no access asked", ro, 0, 0, 0, ERROR_INVALID_PARAMETER },
        { "offset at the end", ro, FILE_MAP_READ, 4096, 0, ERROR_INVALID_PARAMETER },
        { "past the end", ro, FILE_MAP_READ, 4000, 200, ERROR_INVALID_PARAMETER },
        { "not a mapping", event, FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A private (copy) view of a read-only mapping may be written.
    auto* copy = static_cast<BYTE*>(MapViewOfFile(ro, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    copy[0] = 1;
    UnmapViewOfFile(copy);

    EXPECT_EQ(
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, 0x40 /* execute */, 0, 16, nullptr),
        nullptr);
    EXPECT_EQ(CreateFileMapping(event, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "NeverMade"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    CloseHandle(ro);
    CloseHandle(event);
}

TEST(FileMapping, LoaderRequestBlockSeenByAChildProcess)
{
    char name[32];
    snprintf(
        name, sizeof name, "KDFLOAD_MAP_%08lX", static_cast<unsigned long>(GetCurrentThreadId()));
    const DWORD size = kHeaderSize + kReplySize;
    SetLastError(1234);
    HANDLE h = CreateFileMapping(
        INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, size, name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* base = static_cast<BYTE*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(base, nullptr);
    for (DWORD i = 0; i < kHeaderSize; ++i)
        base[i] = static_cast<BYTE>(i * 7);

    ASSERT_EQ(glimmora::test::RunRole("mapping-reply", name), 0);
    for (DWORD i = 0; i < kReplySize; ++i)
        ASSERT_EQ(base[kHeaderSize + i], static_cast<BYTE>(255 - i % 256)) << i;

    // Same name again in this process: the same memory, reported as existing.
    HANDLE again = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* other = static_cast<BYTE*>(MapViewOfFile(again, FILE_MAP_READ, 0, kHeaderSize, 1));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other[0], 255);
    UnmapViewOfFile(other);
    CloseHandle(again);

    // Once the last handle is closed the name is gone (nothing left in shared memory), even
    // though this process still has a view.
    CloseHandle(h);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, name), nullptr);
    EXPECT_EQ(glimmora::test::RunRole("mapping-reply", name), 2);
    UnmapViewOfFile(base);
}

TEST(FileMapping, NamesOfDifferentHomesNeverMeet)
{
    HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Shared");
    ASSERT_NE(h, nullptr);
    std::string otherHome = glimmora::test::HomePath("other");
    int child = glimmora::test::RunInChild([&] {
        setenv("GLIMMORA_HOME", otherHome.c_str(), 1);
        // In this copy of the process the object is known by name, so ask the system only:
        // a fresh creation there must not find ours.
        return glimmora::test::RunRole("mapping-reply", "Shared") == 2 ? 0 : 1;
    });
    EXPECT_EQ(child, 0);
    CloseHandle(h);
}

TEST(FileMapping, FileBackedViewsReadAndWriteTheFile)
{
    std::string path = glimmora::test::HomePath("mapped.bin");
    glimmora::test::WriteFileBytes(path, "0123456789");
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    CloseHandle(file); // the mapping keeps the file open
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 2, 3));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 3), "234");
    memcpy(view, "abc", 3);
    EXPECT_TRUE(FlushViewOfFile(view, 3));
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    EXPECT_EQ(glimmora::test::ReadFileBytes(path), "01abc56789");

    HANDLE readOnly = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileMapping(readOnly, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE ro = CreateFileMapping(readOnly, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(ro, nullptr);
    auto* text = static_cast<const char*>(MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 10), "01abc56789");
    UnmapViewOfFile(text);
    CloseHandle(ro);
    CloseHandle(readOnly);

    std::string empty = glimmora::test::HomePath("empty.bin");
    glimmora::test::WriteFileBytes(empty, "");
    HANDLE emptyFile = CreateFile(empty.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(CreateFileMapping(emptyFile, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(emptyFile);
}

TEST(FileMapping, WritableMappingGrowsAShortFile)
{
    std::string path = glimmora::test::HomePath("grow.bin");
    glimmora::test::WriteFileBytes(path, "ab");
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 8, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 8u);
    CloseHandle(mapping);
    CloseHandle(file);
}

} // namespace
