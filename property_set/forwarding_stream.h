// property_set/forwarding_stream.h
//
// CForwardingStream: the smallest IStream a property set reads and writes through when asked
// to go through a proxy. It is made empty (count 1), attached once to an inner stream (which
// it holds a reference to), and passes Read, Write and Seek on; every other stream operation
// is E_NOTIMPL, and the three give E_FAIL until a stream is attached.
#pragma once

#include "platform/ole/ole.h"

class CForwardingStream final
    : public CRefCounted<Implements<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    CForwardingStream() = default;

    // E_INVALIDARG for null, E_FAIL when a stream is already attached.
    HRESULT Attach(IStream* pInner);

    // A null out pointer gives E_INVALIDARG; IUnknown and IStream give the stream itself.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    STDMETHODIMP Seek(
        LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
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
    ComPtr<IStream> m_pInner; // from Attach until the stream is deleted
};
