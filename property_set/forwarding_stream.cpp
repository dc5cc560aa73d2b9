// property_set/forwarding_stream.cpp
//
// CForwardingStream: attach once, forward Read, Write and Seek.
#include "property_set/forwarding_stream.h"

// The argument is tested before the state, so null gives E_INVALIDARG even when a stream is
// attached.
HRESULT CForwardingStream::Attach(IStream* pInner)
{
    if (!pInner)
        return E_INVALIDARG;
    if (m_pInner)
        return E_FAIL;
    // The ComPtr takes a reference of its own; the caller keeps the one it holds and must still
    // release it.
    m_pInner = ComPtr<IStream>(pInner);
    return S_OK;
}

STDMETHODIMP CForwardingStream::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_INVALIDARG;
    return CRefCounted::QueryInterface(riid, ppvObject);
}

STDMETHODIMP CForwardingStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    // The inner stream's result and byte count pass through unchanged, short reads included.
    return m_pInner ? m_pInner->Read(pv, cb, pcbRead) : E_FAIL;
}

STDMETHODIMP CForwardingStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    return m_pInner ? m_pInner->Write(pv, cb, pcbWritten) : E_FAIL;
}

STDMETHODIMP CForwardingStream::Seek(
    LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    return m_pInner ? m_pInner->Seek(dlibMove, dwOrigin, plibNewPosition) : E_FAIL;
}
