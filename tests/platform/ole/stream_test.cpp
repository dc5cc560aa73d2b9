// tests/platform/ole/stream_test.cpp
//
// Movable global memory (handles, lock counts, moving only when allowed) and the memory
// stream over it: seek/read/write/size, clones, interface queries, copying, and the block's
// life with and without delete-on-release.
#include "platform/ole/ole.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/platform/ole/storage_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using storage_test::Li;
using storage_test::Uli;

TEST(GlobalMemory, MovableBlocksHaveSmallHandlesAndLockCounts)
{
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, nullptr);
    const auto value = reinterpret_cast<UINT_PTR>(h);
    EXPECT_LT(value, 0x10000u); // a number, never an address
    EXPECT_EQ(value % 4, 2u);
    EXPECT_EQ(GlobalSize(h), 10u);

    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);

    // Locked: may not move unless told it may.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 10u);
    EXPECT_EQ(GlobalReAlloc(h, 4, 0), h); // shrinking stays in place
    EXPECT_EQ(GlobalSize(h), 4u);

    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

    p[0] = 7; // written while it was locked
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), h); // unlocked: it may move, the handle stays
    auto* q = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(q[0], 7);
    EXPECT_EQ(q[4], 0); // growth reads as zero, even over the bytes cut off before
    GlobalUnlock(h);

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h); // a second free fails
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 40), nullptr);

    // Fixed blocks: the handle is the address.
    HGLOBAL f = GlobalAlloc(GPTR, 16);
    EXPECT_EQ(GlobalLock(f), f);
    EXPECT_EQ(GlobalSize(f), 16u);
    EXPECT_EQ(GlobalFree(f), nullptr);
}

TEST(HGlobalStream, SeekReadWriteAndSize)
{
    ComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.GetAddressOf()), S_OK);
    ULONG n = 0;
    ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);

    struct SeekCase {
        LONGLONG move;
        DWORD origin;
        HRESULT hr;
        ULONGLONG position; // where the stream is afterwards
    };
    const SeekCase seeks[] = {
        { 0, STREAM_SEEK_SET, S_OK, 0 },
        { 6, STREAM_SEEK_CUR, S_OK, 6 },
        { -5, STREAM_SEEK_END, S_OK, 6 },
        { -7, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 6 }, // before the start: refused, kept
        { 20, STREAM_SEEK_SET, S_OK, 20 }, // past the end is allowed
        { 0, 7, STG_E_INVALIDFUNCTION, 20 },
    };
    for (const auto& c : seeks) {
        ULARGE_INTEGER pos = Uli(12345);
        EXPECT_EQ(s->Seek(Li(c.move), c.origin, &pos), c.hr) << c.move;
        ASSERT_EQ(s->Seek(Li(0), STREAM_SEEK_CUR, &pos), S_OK);
        EXPECT_EQ(pos.QuadPart, c.position) << c.move;
    }

    // Writing at 20 leaves a zero gap from 11 to 20.
    ASSERT_EQ(s->Write("!", 1, nullptr), S_OK);
    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.type, STGTY_STREAM);
    EXPECT_EQ(st.cbSize.QuadPart, 21u);
    s->Seek(Li(0), STREAM_SEEK_SET, nullptr);
    char buf[64];
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(n, 21u); // a short read is still S_OK
    EXPECT_EQ(std::string(buf, 21), std::string("hello world\0\0\0\0\0\0\0\0\0!", 21));
    EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(n, 0u);

    ASSERT_EQ(s->SetSize(Uli(5)), S_OK);
    ASSERT_EQ(s->SetSize(Uli(8)), S_OK);
    s->Seek(Li(0), STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), std::string("hello\0\0\0", 8));
    EXPECT_EQ(s->SetSize(Uli(ULONGLONG(1) << 40)), STG_E_MEDIUMFULL);

    EXPECT_EQ(s->Read(nullptr, 1, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Write(nullptr, 1, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->LockRegion(Uli(0), Uli(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.Reset(), 0u);
}

TEST(HGlobalStream, ClonesShareTheBlockAndKeepTheirOwnPosition)
{
    ComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.GetAddressOf()), S_OK);
    s->Write("abcdef", 6, nullptr);
    ComPtr<IStream> c;
    ASSERT_EQ(s->Clone(c.GetAddressOf()), S_OK);
    c->Seek(Li(0), STREAM_SEEK_SET, nullptr);
    s->Write("XY", 2, nullptr); // the original goes on at 6
    char buf[16];
    ULONG n = 0;
    c->Read(buf, sizeof buf, &n);
    EXPECT_EQ(std::string(buf, n), "abcdefXY");

    EXPECT_TRUE(c.As<ISequentialStream>());
    EXPECT_TRUE(c.As<IUnknown>());
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(c->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(c->QueryInterface(IID_IStream, nullptr), E_POINTER);

    HGLOBAL h = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(c.Get(), &h), S_OK);
    EXPECT_EQ(GlobalSize(h), 8u);
    s.Reset();
    EXPECT_EQ(GlobalSize(h), 8u); // the clone still holds the block
    c.Reset();
    EXPECT_EQ(GlobalSize(h), 0u); // freed with the last stream
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
}

TEST(HGlobalStream, ExistingBlockKeptWithoutDeleteOnRelease)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "data", 4);
    GlobalUnlock(h);

    ComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, s.GetAddressOf()), S_OK);
    char buf[8];
    ULONG n = 0;
    s->Read(buf, sizeof buf, &n);
    EXPECT_EQ(std::string(buf, n), "data");
    s->Write("+more", 5, nullptr);

    ComPtr<IStream> copy;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, copy.GetAddressOf()), S_OK);
    s->Seek(Li(2), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER read, written;
    ASSERT_EQ(s->CopyTo(copy.Get(), Uli(100), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 7u);
    EXPECT_EQ(written.QuadPart, 7u);
    HGLOBAL hc = nullptr;
    GetHGlobalFromStream(copy.Get(), &hc);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(hc)), 7), "ta+more");
    GlobalUnlock(hc);
    copy.Reset();
    EXPECT_EQ(s->CopyTo(nullptr, Uli(1), nullptr, nullptr), STG_E_INVALIDPOINTER);

    s.Reset();
    ASSERT_EQ(GlobalSize(h), 9u); // still there, grown by the write
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(h)), 9), "data+more");
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);

    IStream* bad = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HGLOBAL>(0x7FF2), FALSE, &bad), E_INVALIDARG);
    EXPECT_EQ(bad, nullptr);
}
