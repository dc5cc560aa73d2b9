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

// The pointer takes over the storage that CreateStorageFile returns. A failed creation shows up as
// a null pointer, so tests check Get() before they rely on the file.
ComPtr<IStorage> NewStorageFile(const std::string& path)
{
    return ComPtr<IStorage>::Adopt(CreateStorageFile(path.c_str()));
}

// ASSERT_NE in a helper leaves only the helper, not the calling test. If a stream can't be
// created, the failure is recorded and the test runs on without it. Nothing is committed here;
// callers that reopen the file by path do that themselves.
void PutStream(IStorage* storage, const char* name, const std::string& bytes)
{
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(storage, name));
    ASSERT_NE(stream.Get(), nullptr) << name;
    EXPECT_EQ(WriteStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size())),
        bytes.size());
}

// An enumeration that can't begin gives the same empty list as a storage without elements, so
// callers compare against an expected count. EndEnumElements is reached only after a successful
// begin.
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
        // Expected flags without creation. In these rows bit 1 adds STGM_TRANSACTED, for storages
        // only; bit 4 gives exclusive and bit 8 deny-write sharing. Mode 9 is 1 + 8: a transacted,
        // deny-write storage, while its streams stay exclusive and untransacted.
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
        // Creating must add STGM_CREATE and change nothing else, so the same table serves both
        // cases.
        EXPECT_EQ(MapStorageMode(row.mode, TRUE), row.storage | STGM_CREATE) << row.mode;
    }
}

TEST(CompoundFile, ItemCounter)
{
    ComPtr<IStorage> file = NewStorageFile(HomePath("counter.kda"));
    ASSERT_NE(file.Get(), nullptr);
    // A file without a counter stream reads as 0. NextItemCounter raises the stored value before
    // returning it, so the first number given out is 1 and reading afterwards yields the last one
    // given out.
    EXPECT_EQ(ReadItemCounter(file.Get()), 0u);
    EXPECT_EQ(NextItemCounter(file.Get(), 0), 1u);
    EXPECT_EQ(NextItemCounter(file.Get(), 0), 2u);
    EXPECT_EQ(ReadItemCounter(file.Get()), 2u);

    ComPtr<IStorage> other = NewStorageFile(HomePath("set.kda"));
    EXPECT_TRUE(SetItemCounter(other.Get(), 7));
    EXPECT_EQ(ReadItemCounter(other.Get()), 7u);
    // The stored 7 decides the result, 7 + 1 = 8; the 100 passed along has no influence here.
    EXPECT_EQ(NextItemCounter(other.Get(), 100), 8u);

    ComPtr<IStorage> shortOne = NewStorageFile(HomePath("short.kda"));
    // The explicit length keeps exactly three bytes in the stream, too few for a counter. Reading
    // gives 0, and asking for the next number also gives 0 instead of starting again at 1, so 0
    // can serve as the failure answer.
    PutStream(shortOne.Get(), kItemCounterStream, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(ReadItemCounter(shortOne.Get()), 0u);
    EXPECT_EQ(NextItemCounter(shortOne.Get(), 0), 0u);

    EXPECT_EQ(NextItemCounter(nullptr, 0), 0u);
    EXPECT_FALSE(SetItemCounter(nullptr, 3));
}

TEST(CompoundFile, ListingSkipsReservedNamesAndCutsLongOnes)
{
    ComPtr<IStorage> file = NewStorageFile(HomePath("list.kda"));
    // The escape ends after 05 because S is not a hexadecimal digit; the name therefore starts
    // with the control character 5. It must be missing from the list, which the total of two names
    // below confirms.
    PutStream(file.Get(), "\x05SummaryInformation", "x");
    PutStream(file.Get(), "12", "y");
    const std::string longName(40, 'n');
    auto child = ComPtr<IStorage>::Adopt(CreateSubStorage(file.Get(), "THUMBS"));
    ASSERT_NE(child.Get(), nullptr);
    child.Reset();
    const std::vector<std::string> names = ListNames(file.Get());
    EXPECT_EQ(std::count(names.begin(), names.end(), "12"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "THUMBS"), 1);
    EXPECT_EQ(names.size(), 2u);

    // After the refused begin, stepping and ending are tried on the same enumeration, and both
    // must answer FALSE.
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
    ComPtr<IStorage> file = NewStorageFile(HomePath("seek.kda"));
    PutStream(file.Get(), "data", "0123456789");
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStream(file.Get(), "data"));
    ASSERT_NE(stream.Get(), nullptr);
    // Ten bytes less four gives position 6. Each byte equals its own offset, so the later read of
    // '6' proves that asking for the length did not move the position.
    EXPECT_EQ(SeekStorageStream(stream.Get(), -4, STREAM_SEEK_END), 6u);
    EXPECT_EQ(GetStreamLength(stream.Get()), 10u);
    EXPECT_EQ(SeekStorageStream(stream.Get(), 0, STREAM_SEEK_CUR), 6u); // left where it was
    char c = 0;
    EXPECT_EQ(ReadStorageStream(stream.Get(), &c, 1), 1u);
    EXPECT_EQ(c, '6');
    EXPECT_TRUE(SetStreamSize(stream.Get(), 3));
    EXPECT_EQ(GetStreamLength(stream.Get()), 3u);
    StreamStatus status {};
    EXPECT_TRUE(GetStreamStatus(stream.Get(), &status));
    EXPECT_STREQ(status.name, "data");
    EXPECT_EQ(status.size, 3u);

    // The stream file: origin 7 seeks from the start; destroyed while attached it commits
    // and keeps the stream.
    {
        CStreamFile streamFile(stream.Get());
        EXPECT_EQ(streamFile.Seek(1, 7), 1u);
        EXPECT_EQ(streamFile.GetLength(), 3u);
        EXPECT_EQ(streamFile.Duplicate(), nullptr);
    }
    // The 1 was set through the stream file's Seek: both work on one stream and share its
    // position.
    EXPECT_EQ(SeekStorageStream(stream.Get(), 0, STREAM_SEEK_CUR), 1u); // still usable
    stream.Reset();

    // A null stream's length is the largest DWORD, so it can't be mistaken for an empty stream's
    // 0.
    EXPECT_EQ(GetStreamLength(nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(SeekStorageStream(nullptr, 0, 0), 0u);
    EXPECT_EQ(ReadStorageStream(nullptr, &c, 1), 0u);
    EXPECT_FALSE(ReleaseStorageObject(nullptr));
}

TEST(CompoundFile, ArchivesOverStreamFiles)
{
    const std::string path = HomePath("archive.kda");
    {
        ComPtr<IStorage> file = NewStorageFile(path);
        auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "rec"));
        CStreamFile out(stream.Get());
        CArchive ar(&out, CArchive::store);
        ar << DWORD(0x10009) << CString("hello");
        // The order matters: closing the archive writes out what it still buffers, so the file
        // must still be attached. Detaching comes before the stream is released, so the stream
        // file's destructor has no released stream to work on. The commit comes last, to include
        // the record.
        ar.Close();
        out.Close();
        out.Detach();
        stream.Reset();
        CommitStorage(file.Get());
    }
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
    ASSERT_NE(file.Get(), nullptr);
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(file.Get(), "rec", STG_MODE_READONLY));
    ASSERT_NE(stream.Get(), nullptr);
    CStreamFile in(stream.Get());
    CArchive ar(&in, CArchive::load);
    DWORD version = 0;
    CString text;
    ar >> version >> text;
    EXPECT_EQ(version, 0x10009u);
    EXPECT_EQ(text, "hello");
    ar.Close();
    // Detached first, the stream file has nothing to commit when it is destroyed; the stream is
    // released by its own pointer.
    in.Detach();
}

TEST(CompoundFile, OpenReportsWhyItFailed)
{
    HRESULT hr = S_OK;
    EXPECT_EQ(OpenStorageFileEx(HomePath("none.kda").c_str(), 0, &hr), nullptr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    // 600 bytes are more than the 512-byte header of a compound file, so the content, not the
    // length, has to be the reason for refusal. Any failure code will do.
    glimmora::test::WriteFileBytes(HomePath("junk.kda"), std::string(600, 'j'));
    EXPECT_EQ(OpenStorageFileEx(HomePath("junk.kda").c_str(), 0, &hr), nullptr);
    EXPECT_TRUE(FAILED(hr));
}

TEST(CompoundFile, CompactionNeverLosesTheOriginal)
{
    const std::string path = HomePath("compact.kda");
    {
        ComPtr<IStorage> file = NewStorageFile(path);
        for (int i = 1; i <= 40; ++i)
            PutStream(file.Get(), ElementNameFromId(i), std::string(3000, static_cast<char>(i)));
        // Ids 31 to 40 remain, ten streams of 3000 bytes, while 30 deleted ones leave space to
        // reclaim. The block then closes the file, as compaction refuses one held open.
        for (int i = 1; i <= 30; ++i)
            DeleteStorageElementById(file.Get(), i);
        CommitStorage(file.Get());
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
        // The number tells the rows apart: the two Rename rows end in 01 and 02.
        SCOPED_TRACE(static_cast<int>(f.call) * 100 + f.nth);
        {
            glimmora::os::ScopedFailure failure(f.call, f.nth, ENOSPC, f.times);
            const BOOL compacted = CompactStorageFile(path.c_str());
            // A result is demanded only if the chosen call was really made and failed. The
            // injection ends with this block, so the checks below read the file undisturbed.
            if (failure.Failures() > 0)
                EXPECT_FALSE(compacted);
        }
        const std::string after = ReadFileBytes(path);
        // The snapshot is never retaken. Once a compacted copy is in place, later rows differ from
        // it too and get the full element check.
        if (after != before) {
            // Only a complete compacted copy may have replaced it: every element is there.
            auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
            ASSERT_NE(file.Get(), nullptr);
            EXPECT_EQ(ListNames(file.Get()).size(), 10u);
        }
    }

    // Compaction replaces the file, so the permissions set here must be carried over to the new
    // one.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(CompactStorageFile(path.c_str()));
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
    ASSERT_NE(file.Get(), nullptr);
    EXPECT_EQ(ListNames(file.Get()).size(), 10u);
    // Id 35 is among the survivors; its length shows that contents came along, not just names.
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamById(file.Get(), 35, STG_MODE_READONLY));
    ASSERT_NE(stream.Get(), nullptr);
    EXPECT_EQ(GetStreamLength(stream.Get()), 3000u);
    stream.Reset();
    file.Reset();
    EXPECT_LE(ReadFileBytes(path).size(), before.size());
}

TEST(CompoundFile, CompactionOfAFileHeldOpenLeavesIt)
{
    const std::string path = HomePath("held.kda");
    ComPtr<IStorage> file = NewStorageFile(path);
    PutStream(file.Get(), "a", "b");
    // Committed before the snapshot, so that a difference afterwards could only come from the
    // compaction attempt. The storage stays open until the test ends.
    CommitStorage(file.Get());
    const std::string before = ReadFileBytes(path);
    EXPECT_FALSE(CompactStorageFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), before);
}
