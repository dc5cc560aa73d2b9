// tests/platform/afx/file_test.cpp
//
// CFile over real files (open flags, failures reported or thrown, seek/length/truncate),
// CMemFile growth in steps and over attached blocks, and CSharedFile handing its block over
// as an HGLOBAL.
#include "platform/afx/archive.h"
#include "platform/afx/file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

TEST(CFile, WriteSeekReadAndTruncate)
{
    const std::string path = HomePath("data.bin");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 5u); // fewer at the end
        EXPECT_STREQ(buf, "world");
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
        f.SetLength(5);
        EXPECT_EQ(f.GetLength(), 5u);
        EXPECT_EQ(f.GetPosition(), 5u);
        f.SeekToBegin();
        EXPECT_EQ(f.SeekToEnd(), 5u);
        EXPECT_EQ(f.GetFilePath(), path.c_str());
        EXPECT_EQ(f.GetFileName(), "data.bin");
        EXPECT_EQ(f.GetFileTitle(), "data");
        CFile* dup = f.Duplicate(); // shares the position
        ASSERT_NE(dup, nullptr);
        dup->Seek(1, CFile::begin);
        EXPECT_EQ(f.GetPosition(), 1u);
        delete dup;
        f.SeekToEnd();
        f.Close();
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }
    EXPECT_EQ(ReadFileBytes(path), "hello");

    // modeNoTruncate keeps the content; modeCreate alone empties the file.
    {
        CFile f;
        ASSERT_TRUE(
            f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
        f.SeekToEnd();
        f.Write("!", 1);
    }
    EXPECT_EQ(ReadFileBytes(path), "hello!");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    }
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(CFile, OpenFailuresAreReportedOrThrown)
{
    const std::string missing = HomePath("no/such/file.bin");
    CFile f;
    CFileException error;
    EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &error));
    EXPECT_TRUE(
        error.m_cause == CFileException::fileNotFound || error.m_cause == CFileException::badPath);
    EXPECT_NE(error.m_lOsError, 0);
    EXPECT_EQ(error.m_strFileName, missing.c_str());

    int cause = -1;
    try {
        CFile g(HomePath("missing.bin").c_str(), CFile::modeRead);
    } catch (CFileException* e) {
        cause = e->m_cause;
        EXPECT_NE(e->GetErrorMessage().Find("missing.bin"), -1);
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST(CFile, ArchiveOverARealFile)
{
    const std::string path = HomePath("arch.bin");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < 3000; ++i) // several buffers' worth
            ar << static_cast<DWORD>(i);
        ar << CString("end");
        ar.Close();
    }
    EXPECT_EQ(ReadFileBytes(path).size(), 3000u * 4 + 4);
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    DWORD v = 0;
    for (int i = 0; i < 3000; ++i) {
        ar >> v;
        ASSERT_EQ(v, static_cast<DWORD>(i));
    }
    CString s;
    ar >> s;
    EXPECT_EQ(s, "end");
}

TEST(CMemFile, GrowsInStepsAndZeroFillsGaps)
{
    CMemFile f(100);
    f.Write("abc", 3);
    f.Seek(250, CFile::begin);
    f.Write("z", 1);
    EXPECT_EQ(f.GetLength(), 251u);
    f.SeekToBegin();
    char buf[300];
    EXPECT_EQ(f.Read(buf, sizeof buf), 251u); // a read past the end returns what there is
    EXPECT_EQ(std::memcmp(buf, "abc", 3), 0);
    for (int i = 3; i < 250; ++i)
        ASSERT_EQ(buf[i], 0) << i;
    f.SetLength(2);
    EXPECT_EQ(f.GetPosition(), 2u);
    f.SetLength(10); // regrown bytes read as zero, not as the old "c"
    f.Seek(2, CFile::begin);
    EXPECT_EQ(f.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 0);

    int thrown = 0;
    try {
        f.Seek(-20, CFile::current);
    } catch (CFileException* e) {
        thrown += e->m_cause == CFileException::badSeek;
        e->Delete();
    }
    try {
        f.SetLength(0x100000000ull); // beyond what a memory file may hold: fails before allocating
    } catch (CMemoryException* e) {
        ++thrown;
        e->Delete();
    }
    EXPECT_EQ(thrown, 2);

    BYTE* block = f.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(f.GetLength(), 0u);
    std::free(block);
}

TEST(CMemFile, AttachedBlocks)
{
    // Read-only (grow step 0): the block is the content; writing past it throws.
    BYTE fixed[4] = { 1, 2, 3, 4 };
    {
        CMemFile f(fixed, sizeof fixed);
        EXPECT_EQ(f.GetLength(), 4u);
        f.Seek(2, CFile::begin);
        f.Write("\x09", 1); // inside the block is fine
        int thrown = 0;
        try {
            f.Write("xyz", 3);
        } catch (CMemoryException* e) {
            ++thrown;
            e->Delete();
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_EQ(f.Detach(), fixed);
    }
    EXPECT_EQ(fixed[2], 9);

    // Growable: the block starts empty and may move; Detach hands the current one back.
    auto* grow = static_cast<BYTE*>(std::malloc(8));
    CMemFile g;
    g.Attach(grow, 8, 16);
    EXPECT_EQ(g.GetLength(), 0u);
    const std::string text(40, 'q');
    g.Write(text.data(), 40);
    EXPECT_EQ(g.GetLength(), 40u);
    BYTE* now = g.Detach();
    EXPECT_EQ(std::memcmp(now, text.data(), 40), 0);
    std::free(now);
}

TEST(CSharedFile, DetachGivesAGlobalHandle)
{
    CSharedFile f;
    CArchive ar(&f, CArchive::store);
    ar << CString("clip") << static_cast<DWORD>(7);
    ar.Close();
    const auto length = static_cast<size_t>(f.GetLength());
    HGLOBAL h = f.Detach();
    ASSERT_NE(h, nullptr);
    EXPECT_GE(GlobalSize(h), length);
    auto* p = static_cast<const char*>(GlobalLock(h));
    EXPECT_EQ(std::string(p, 5),
        "\x04"
        "clip");
    GlobalUnlock(h);

    CSharedFile reader;
    reader.SetHandle(h, FALSE); // the reader now owns the block and frees it
    CArchive in(&reader, CArchive::load);
    CString s;
    DWORD d;
    in >> s >> d;
    EXPECT_EQ(s, "clip");
    EXPECT_EQ(d, 7u);
}
