// tests/core/kdstg_stream_file_test.cpp
//
// CKdStgStreamFile over a scripted in-memory stream (origin mapping, length without moving,
// failures that must not pass as success) and over a real stream of a storage file, written
// and read back through archives.
#include "core/kdstg_stream_file.h"

#include "platform/afx/archive.h"
#include "platform/ole/com_ptr.h"
#include "storage/kdstg.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using glimmora::test::HomePath;

namespace {

// An IPageStream over a string that records the seeks it is asked for and can be told to
// fail or to take fewer bytes than it is given.
class MemoryPageStream final : public IPageStream {
public:
    std::string data;
    DWORD position = 0;
    std::vector<std::pair<LONG, DWORD>> seeks; // (offset, origin)
    bool failAll = false;
    DWORD writeLimit = ~0u; // bytes one Write accepts

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP Read(void* buffer, DWORD count, DWORD* read) override
    {
        if (failAll)
            return E_FAIL;
        const DWORD n = position < data.size()
            ? std::min<DWORD>(count, static_cast<DWORD>(data.size()) - position)
            : 0;
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        if (read)
            *read = n;
        return S_OK;
    }
    STDMETHODIMP Write(const void* buffer, DWORD count, DWORD* written) override
    {
        if (failAll)
            return E_FAIL;
        const DWORD n = std::min(count, writeLimit);
        if (data.size() < position + n)
            data.resize(position + n);
        std::memcpy(data.data() + position, buffer, n);
        position += n;
        if (written)
            *written = n;
        return S_OK;
    }
    STDMETHODIMP Seek(LONG offset, DWORD origin, DWORD* newPosition) override
    {
        seeks.emplace_back(offset, origin);
        if (failAll)
            return E_FAIL;
        LONGLONG base = origin == 1 ? position : origin == 2 ? data.size() : 0;
        LONGLONG target = std::max<LONGLONG>(0, base + offset);
        position = static_cast<DWORD>(target);
        if (newPosition)
            *newPosition = position;
        return S_OK;
    }
    STDMETHODIMP Commit() override { return S_OK; }
};

// The cause of the CFileException that fn throws, or -1 when it throws none.
template <class Fn> int FileErrorCause(Fn fn)
{
    try {
        fn();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(KdStgStreamFile, SeekMapsOriginsAndLengthKeepsThePosition)
{
    MemoryPageStream stream;
    stream.data = "0123456789";
    stream.position = 4;
    CKdStgStreamFile file(&stream);
    EXPECT_EQ(file.GetPosition(), 4u); // starts where the stream stands

    struct SeekCase {
        LONGLONG offset;
        UINT from;
        DWORD origin; // what the stream is asked
        ULONGLONG result;
    };
    const SeekCase cases[] = {
        { 3, CFile::begin, 0, 3 },
        { 2, CFile::current, 1, 5 },
        { -4, CFile::end, 2, 6 },
        { 7, 3, 0, 7 }, // an unknown origin seeks from the beginning
        { 1, 0x7FFFFFFF, 0, 1 },
    };
    for (const auto& c : cases) {
        stream.seeks.clear();
        EXPECT_EQ(file.Seek(c.offset, c.from), c.result) << c.from;
        ASSERT_EQ(stream.seeks.size(), 1u);
        EXPECT_EQ(stream.seeks[0].first, c.offset);
        EXPECT_EQ(stream.seeks[0].second, c.origin) << c.from;
    }

    file.Seek(6, CFile::begin);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 6u); // asking the length did not move it
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(file.Read(buf, 8), 0u); // at the end

    // The stream's positions are 32-bit: a wider offset is refused, the position kept.
    stream.seeks.clear();
    EXPECT_EQ(FileErrorCause([&] { file.Seek(LONGLONG(1) << 32, CFile::begin); }),
        CFileException::badSeek);
    EXPECT_TRUE(stream.seeks.empty());
    EXPECT_EQ(file.GetPosition(), 10u);
}

TEST(KdStgStreamFile, SmallOperationsDoNothing)
{
    MemoryPageStream stream;
    stream.data = "abc";
    {
        CKdStgStreamFile file(&stream);
        file.SetFilePath("show/S_GENERAL");
        EXPECT_EQ(file.GetFilePath(), "show/S_GENERAL");
        EXPECT_EQ(file.GetFileName(), "S_GENERAL");
        EXPECT_EQ(file.Duplicate(), nullptr);
        file.SetLength(0);
        file.LockRange(0, 3);
        file.UnlockRange(0, 3);
        file.Flush();
        file.Abort();
        file.Close();
        EXPECT_EQ(file.GetLength(), 3u);
        void* start = nullptr;
        EXPECT_EQ(file.GetBufferPtr(CFile::bufferCheck, 0, &start), 0u);
    }
    EXPECT_EQ(stream.data, "abc");
}

TEST(KdStgStreamFile, FailuresAreNotReportedAsSuccess)
{
    MemoryPageStream stream;
    stream.data = "abc";
    CKdStgStreamFile file(&stream);
    stream.writeLimit = 2;
    // A short write would lose data.
    EXPECT_EQ(FileErrorCause([&] { file.Write("xyz", 3); }), CFileException::diskFull);
    stream.writeLimit = ~0u;

    stream.failAll = true;
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetLength(), 0u);
    char buf[4];
    EXPECT_EQ(FileErrorCause([&] { file.Read(buf, 4); }), CFileException::hardIO);
    EXPECT_EQ(FileErrorCause([&] { file.Write("a", 1); }), CFileException::diskFull);
    EXPECT_EQ(FileErrorCause([&] { file.Seek(0, CFile::begin); }), CFileException::badSeek);
    file.Write("", 0); // nothing to write: nothing to fail
}

TEST(KdStgStreamFile, ArchivesThroughAStream)
{
    MemoryPageStream stream;
    {
        CKdStgStreamFile file(&stream);
        CArchive ar(&file, CArchive::store);
        ar << DWORD(0x10009) << CString("Holiday") << ULONGLONG(42);
        ar.Close();
    }
    stream.position = 0;
    CKdStgStreamFile file(&stream);
    CArchive ar(&file, CArchive::load);
    DWORD version = 0;
    CString title;
    ULONGLONG n = 0;
    ar >> version >> title >> n;
    EXPECT_EQ(version, 0x10009u);
    EXPECT_EQ(title, "Holiday");
    EXPECT_EQ(n, 42u);
}

// Records archived into a stream of a storage file, committed, and read back after the file
// was closed and opened again read-only.
TEST(KdStgStreamFile, OverAStorageFileStream)
{
    const std::string path = HomePath("show.kds");
    const std::string big(10000, 'x'); // several pages
    {
        ComPtr<IStgElement> root;
        ASSERT_EQ(kdStgCreateFile(path.c_str(), 4096, root.ReleaseAndGetAddressOf()), 0u);
        ComPtr<IStgStream> stream;
        ULONGLONG id = 0;
        ASSERT_EQ(
            root->CreateStream("S_TRANSITIONS", stream.ReleaseAndGetAddressOf(), &id, nullptr),
            S_OK);
        ComPtr<IPageStream> view;
        ASSERT_EQ(stream->OpenStream(view.ReleaseAndGetAddressOf(), FALSE), S_OK);
        {
            CKdStgStreamFile file(view.Get());
            CArchive ar(&file, CArchive::store);
            ar << DWORD(0x10009) << CString(big.c_str()) << ULONGLONG(7);
            ar.Close();
            EXPECT_EQ(file.GetLength(), 4u + 1 + 2 + big.size() + 8);
        }
        EXPECT_EQ(stream->Commit(), S_OK);
    }
    ComPtr<IStgElement> root;
    ASSERT_EQ(kdStgOpenFile(path.c_str(), 0x80000000u, 0, root.ReleaseAndGetAddressOf()), 0u);
    ComPtr<IStgStream> stream;
    ASSERT_EQ(root->OpenStream("S_TRANSITIONS", stream.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPageStream> view;
    ASSERT_EQ(stream->OpenStream(view.ReleaseAndGetAddressOf(), TRUE), S_OK);
    {
        CKdStgStreamFile file(view.Get());
        EXPECT_EQ(file.GetLength(), 4u + 1 + 2 + big.size() + 8);
        EXPECT_EQ(file.GetPosition(), 0u);
        CArchive ar(&file, CArchive::load);
        DWORD version = 0;
        CString text;
        ULONGLONG n = 0;
        ar >> version >> text >> n;
        EXPECT_EQ(version, 0x10009u);
        EXPECT_EQ(text.GetLength(), static_cast<int>(big.size()));
        EXPECT_EQ(n, 7u);
        char c;
        EXPECT_EQ(file.Read(&c, 1), 0u);
    }
}

} // namespace
