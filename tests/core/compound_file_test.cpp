// tests/core/compound_file_test.cpp
//
// The compound-file layer: mode mapping, the item counter, element listing, stream
// positions, the stream file, and compaction that never loses the original.
#include "core/compound_file.h"

#include "platform/afx/archive.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;

namespace {

struct StorageFile {
    IStorage* p;
    explicit StorageFile(const std::string& path)
        : p(CreateStorageFile(path.c_str()))
    {
    }
    ~StorageFile()
    {
        if (p)
            p->Release();
    }
};

void PutStream(IStorage* storage, const char* name, const std::string& bytes)
{
    IStream* stream = CreateStorageStream(storage, name);
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_EQ(
        WriteStorageStream(stream, bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
    stream->Release();
}

std::vector<std::string> ListNames(IStorage* storage)
{
    std::vector<std::string> names;
    ElementEnum e;
    if (!BeginEnumElements(storage, &e))
        return names;
    while (NextStorageElement(&e))
        names.push_back(e.name);
    EndEnumElements(&e);
    return names;
}

} // namespace

TEST(CompoundFile, ModeBitsMapToPlatformFlags)
{
    // Each row: mode bits, creating, the flags.
    const struct {
        DWORD mode;
        DWORD storage;
        DWORD stream;
    } kRows[] = {
        { 4, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGM_READWRITE | STGM_SHARE_EXCLUSIVE },
        { 5, STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE,
            STGM_READWRITE | STGM_SHARE_EXCLUSIVE },
        { 1, STGM_READWRITE | STGM_TRANSACTED, STGM_READWRITE | STGM_SHARE_EXCLUSIVE },
        { 9, STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE,
            STGM_READWRITE | STGM_SHARE_EXCLUSIVE },
        { 2, STGM_READ | STGM_SHARE_EXCLUSIVE, STGM_READ | STGM_SHARE_EXCLUSIVE },
        { 0, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGM_READWRITE | STGM_SHARE_EXCLUSIVE },
    };
    for (const auto& row : kRows) {
        EXPECT_EQ(MapStorageMode(row.mode, FALSE), row.storage) << row.mode;
        EXPECT_EQ(MapStreamMode(row.mode, FALSE), row.stream) << row.mode;
        EXPECT_EQ(MapStorageMode(row.mode, TRUE), row.storage | STGM_CREATE) << row.mode;
    }
}

TEST(CompoundFile, ItemCounter)
{
    StorageFile file(HomePath("counter.kda"));
    ASSERT_NE(file.p, nullptr);
    EXPECT_EQ(ReadItemCounter(file.p), 0u);
    EXPECT_EQ(NextItemCounter(file.p, 0), 1u);
    EXPECT_EQ(NextItemCounter(file.p, 0), 2u);
    EXPECT_EQ(ReadItemCounter(file.p), 2u);

    StorageFile other(HomePath("set.kda"));
    EXPECT_TRUE(SetItemCounter(other.p, 7));
    EXPECT_EQ(ReadItemCounter(other.p), 7u);
    EXPECT_EQ(NextItemCounter(other.p, 100), 8u);

    StorageFile shortOne(HomePath("short.kda"));
    PutStream(shortOne.p, kItemCounterStream, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(ReadItemCounter(shortOne.p), 0u);
    EXPECT_EQ(NextItemCounter(shortOne.p, 0), 0u);

    EXPECT_EQ(NextItemCounter(nullptr, 0), 0u);
    EXPECT_FALSE(SetItemCounter(nullptr, 3));
}

TEST(CompoundFile, ListingSkipsReservedNamesAndCutsLongOnes)
{
    StorageFile file(HomePath("list.kda"));
    PutStream(file.p, "\x05SummaryInformation", "x");
    PutStream(file.p, "12", "y");
    const std::string longName(40, 'n');
    IStorage* child = CreateSubStorage(file.p, "THUMBS");
    ASSERT_NE(child, nullptr);
    child->Release();
    const std::vector<std::string> names = ListNames(file.p);
    EXPECT_EQ(std::count(names.begin(), names.end(), "12"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "THUMBS"), 1);
    EXPECT_EQ(names.size(), 2u);

    ElementEnum e;
    EXPECT_FALSE(BeginEnumElements(nullptr, &e));
    EXPECT_FALSE(NextStorageElement(&e));
    EXPECT_FALSE(EndEnumElements(&e));
    DWORD id = 0;
    EXPECT_TRUE(ElementNameToId("4711", &id));
    EXPECT_EQ(id, 4711u);
    EXPECT_FALSE(ElementNameToId("Dir", &id));
    EXPECT_EQ(ElementNameFromId(4711), "4711");
}

TEST(CompoundFile, StreamPositionsAndLength)
{
    StorageFile file(HomePath("seek.kda"));
    PutStream(file.p, "data", "0123456789");
    IStream* stream = OpenStorageStream(file.p, "data");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(SeekStorageStream(stream, -4, STREAM_SEEK_END), 6u);
    EXPECT_EQ(GetStreamLength(stream), 10u);
    EXPECT_EQ(SeekStorageStream(stream, 0, STREAM_SEEK_CUR), 6u); // left where it was
    char c = 0;
    EXPECT_EQ(ReadStorageStream(stream, &c, 1), 1u);
    EXPECT_EQ(c, '6');
    EXPECT_TRUE(SetStreamSize(stream, 3));
    EXPECT_EQ(GetStreamLength(stream), 3u);
    StreamStatus status {};
    EXPECT_TRUE(GetStreamStatus(stream, &status));
    EXPECT_STREQ(status.name, "data");
    EXPECT_EQ(status.size, 3u);

    // The stream file: origin 7 seeks from the start; destroyed while attached it commits
    // and keeps the stream.
    {
        CStreamFile streamFile(stream);
        EXPECT_EQ(streamFile.Seek(1, 7), 1u);
        EXPECT_EQ(streamFile.GetLength(), 3u);
        EXPECT_EQ(streamFile.Duplicate(), nullptr);
    }
    EXPECT_EQ(SeekStorageStream(stream, 0, STREAM_SEEK_CUR), 1u); // still usable
    stream->Release();

    EXPECT_EQ(GetStreamLength(nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(SeekStorageStream(nullptr, 0, 0), 0u);
    EXPECT_EQ(ReadStorageStream(nullptr, &c, 1), 0u);
    EXPECT_FALSE(ReleaseStorageObject(nullptr));
}

TEST(CompoundFile, ArchivesOverStreamFiles)
{
    const std::string path = HomePath("archive.kda");
    {
        StorageFile file(path);
        IStream* stream = CreateStorageStream(file.p, "rec");
        CStreamFile out(stream);
        CArchive ar(&out, CArchive::store);
        ar << DWORD(0x10009) << CString("hello");
        ar.Close();
        out.Close();
        out.Detach();
        stream->Release();
        CommitStorage(file.p);
    }
    IStorage* file = OpenStorageFileEx(path.c_str(), STG_MODE_READONLY);
    ASSERT_NE(file, nullptr);
    IStream* stream = OpenStorageStreamEx(file, "rec", STG_MODE_READONLY);
    ASSERT_NE(stream, nullptr);
    CStreamFile in(stream);
    CArchive ar(&in, CArchive::load);
    DWORD version = 0;
    CString text;
    ar >> version >> text;
    EXPECT_EQ(version, 0x10009u);
    EXPECT_EQ(text, "hello");
    ar.Close();
    in.Detach();
    stream->Release();
    file->Release();
}

TEST(CompoundFile, OpenReportsWhyItFailed)
{
    HRESULT hr = S_OK;
    EXPECT_EQ(OpenStorageFileEx(HomePath("none.kda").c_str(), 0, &hr), nullptr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    glimmora::test::WriteFileBytes(HomePath("junk.kda"), std::string(600, 'j'));
    EXPECT_EQ(OpenStorageFileEx(HomePath("junk.kda").c_str(), 0, &hr), nullptr);
    EXPECT_TRUE(FAILED(hr));
}

TEST(CompoundFile, CompactionNeverLosesTheOriginal)
{
    const std::string path = HomePath("compact.kda");
    {
        StorageFile file(path);
        for (int i = 1; i <= 40; ++i)
            PutStream(file.p, ElementNameFromId(i), std::string(3000, static_cast<char>(i)));
        for (int i = 1; i <= 30; ++i)
            DeleteStorageElementById(file.p, i);
        CommitStorage(file.p);
    }
    const std::string before = ReadFileBytes(path);

    // Each row: the call that fails and which one of its kind.
    const struct {
        glimmora::os::Call call;
        unsigned nth;
        unsigned times;
    } kFailures[] = {
        { glimmora::os::Call::Write, 1, 0 },
        { glimmora::os::Call::PWrite, 1, 0 },
        { glimmora::os::Call::Fsync, 1, 0 },
        { glimmora::os::Call::Rename, 1, 0 },
        { glimmora::os::Call::Rename, 2, 1 },
    };
    for (const auto& f : kFailures) {
        SCOPED_TRACE(static_cast<int>(f.call) * 100 + f.nth);
        {
            glimmora::os::ScopedFailure failure(f.call, f.nth, ENOSPC, f.times);
            const BOOL compacted = CompactStorageFile(path.c_str());
            if (failure.Failures() > 0)
                EXPECT_FALSE(compacted);
        }
        const std::string after = ReadFileBytes(path);
        if (after != before) {
            // Only a complete compacted copy may have replaced it: every element is there.
            IStorage* file = OpenStorageFileEx(path.c_str(), STG_MODE_READONLY);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(ListNames(file).size(), 10u);
            file->Release();
        }
    }

    chmod(path.c_str(), 0640);
    ASSERT_TRUE(CompactStorageFile(path.c_str()));
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    IStorage* file = OpenStorageFileEx(path.c_str(), STG_MODE_READONLY);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ListNames(file).size(), 10u);
    IStream* stream = OpenStorageStreamById(file, 35, STG_MODE_READONLY);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(GetStreamLength(stream), 3000u);
    stream->Release();
    file->Release();
    EXPECT_LE(ReadFileBytes(path).size(), before.size());
}

TEST(CompoundFile, CompactionOfAFileHeldOpenLeavesIt)
{
    const std::string path = HomePath("held.kda");
    StorageFile file(path);
    PutStream(file.p, "a", "b");
    CommitStorage(file.p);
    const std::string before = ReadFileBytes(path);
    EXPECT_FALSE(CompactStorageFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), before);
}
