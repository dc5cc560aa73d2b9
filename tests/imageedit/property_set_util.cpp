// tests/imageedit/property_set_util.cpp
//
// The helpers of property_set_util.h.
#include "tests/imageedit/property_set_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace property_set_test {

// Builds property sets, memory streams and byte vectors for the tests and turns one form into
// another. NewStream hands back a stream standing at its first byte, StreamBytes reads one through
// from start to end, and SaveBytes uses both to check that a set saved in two ways gives the same
// bytes. The Put functions append fields to a record made by hand. NewBudgetStream wraps a memory
// stream in CBudgetStream, whose single allowance for reads and writes makes a load or save break
// off at a chosen point.
ComPtr<IPropertySet> NewSet()
{
    ComPtr<IPropertySet> set;
    EXPECT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    return set;
}

ComPtr<IStream> NewStream(const Bytes& bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    // Writing leaves the position behind the last byte, so the stream is rewound or a reader would
    // find nothing. Empty content needs neither step.
    if (!bytes.empty()) {
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        LARGE_INTEGER zero {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    return stream;
}

ULONGLONG StreamPosition(IStream* stream)
{
    LARGE_INTEGER zero {};
    ULARGE_INTEGER pos {};
    // A move of zero from the current position reports where the stream stands without changing
    // it.
    stream->Seek(zero, STREAM_SEEK_CUR, &pos);
    return pos.QuadPart;
}

Bytes StreamBytes(IStream* stream)
{
    // Measuring and reading both move the position, so it is kept here and put back at the end; a
    // test can look at the bytes in the middle of a load or save.
    const ULONGLONG here = StreamPosition(stream);
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    stream->Seek(zero, STREAM_SEEK_END, &end);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    Bytes bytes(static_cast<size_t>(end.QuadPart));
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    LARGE_INTEGER back {};
    back.QuadPart = static_cast<LONGLONG>(here);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return bytes;
}

Bytes SaveBytes(IPropertySet* set)
{
    ComPtr<IStream> stream = NewStream();
    EXPECT_EQ(set->Save(stream.Get()), S_OK);
    const Bytes viaStream = StreamBytes(stream.Get());
    const DWORD size = set->GetSaveSize();
    EXPECT_EQ(size, viaStream.size());
    // One byte more than needed: the writer must stop at the form's end.
    Bytes memory(size + 1, 0xEE);
    // The limit handed over includes the spare byte, so only the writer's own count keeps it
    // intact: for a form of 10 bytes the cursor must stop at 10 and byte 10 must still hold 0xEE.
    BYTE* cursor = memory.data();
    EXPECT_TRUE(set->SaveToMemoryAt(&cursor, memory.data() + memory.size()));
    EXPECT_EQ(cursor - memory.data(), static_cast<ptrdiff_t>(size));
    EXPECT_EQ(memory.back(), 0xEE);
    memory.pop_back();
    EXPECT_EQ(memory, viaStream);
    return viaStream;
}

void PutWord(Bytes& b, WORD w)
{
    // The low byte goes first: 0x1234 is appended as 34 12.
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
}

void PutDword(Bytes& b, DWORD d)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(d >> (8 * i)));
}

void PutText(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

class CBudgetStream final
    : public CRefCounted<Implements<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    CBudgetStream(ComPtr<IStream>&& inner, ULONG budget, HRESULT error)
        : m_error(error)
        , m_budget(budget)
    {
        m_inner = std::move(inner);
    }
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!Spend(cb)) {
            if (pcbRead)
                *pcbRead = 0;
            return m_error;
        }
        return m_inner->Read(pv, cb, pcbRead);
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (!Spend(cb)) {
            if (pcbWritten)
                *pcbWritten = 0;
            return m_error;
        }
        return m_inner->Write(pv, cb, pcbWritten);
    }
    STDMETHODIMP Seek(LARGE_INTEGER m, DWORD o, ULARGE_INTEGER* p) override
    {
        return m_inner->Seek(m, o, p);
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    bool Spend(ULONG cb)
    {
        // The requested count is charged, and a refused call costs nothing. With a budget of 10, a
        // call for 8 leaves 2, a call for 4 then fails, and one for 2 still passes.
        if (cb > m_budget)
            return false;
        m_budget -= cb;
        return true;
    }

    ComPtr<IStream> m_inner;
    HRESULT m_error;
    ULONG m_budget;
};

ComPtr<IStream> NewBudgetStream(const Bytes& content, ULONG budget, HRESULT error)
{
    return ComPtr<IStream>::Adopt(new CBudgetStream(NewStream(content), budget, error));
}

} // namespace property_set_test
