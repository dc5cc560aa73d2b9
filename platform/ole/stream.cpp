// platform/ole/stream.cpp
//
// What every stream implementation does alike: Seek's position arithmetic and CopyTo's loop.
#include "platform/ole/stream.h"

#include <algorithm>
#include <vector>

namespace glimmora::ole {

// Does the seek arithmetic and the chunked copying that streams share, with no state kept between
// calls. SeekPosition changes a position its caller owns, while CopyStream works only through the
// Read and Write of the two streams, which do their own checks and locking.
HRESULT SeekPosition(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULONGLONG size, ULONGLONG limit,
    ULONGLONG& position, ULARGE_INTEGER* plibNewPosition)
{
    LONGLONG base;
    switch (dwOrigin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position);
        break;
    case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(size);
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG move = dlibMove.QuadPart;
    // Compared before adding, so that a huge move cannot overflow. With base 10 and limit 100,
    // moves from -10 to 90 pass.
    if (move < -base || move > static_cast<LONGLONG>(limit) - base)
        return STG_E_INVALIDFUNCTION;
    position = static_cast<ULONGLONG>(base + move);
    if (plibNewPosition)
        plibNewPosition->QuadPart = position;
    return S_OK;
}

HRESULT CopyStream(IStream* from, IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
    ULARGE_INTEGER* pcbWritten)
{
    if (pcbRead)
        pcbRead->QuadPart = 0;
    if (pcbWritten)
        pcbWritten->QuadPart = 0;
    if (!to)
        return STG_E_INVALIDPOINTER;
    std::vector<BYTE> chunk(64 * 1024);
    ULONGLONG left = cb.QuadPart, read = 0, written = 0;
    HRESULT hr = S_OK;
    while (left > 0) {
        ULONG got = 0;
        hr = from->Read(
            chunk.data(), static_cast<ULONG>(std::min<ULONGLONG>(left, chunk.size())), &got);
        // Reaching the end early is a success: cb may exceed what the source has left, and the
        // counts tell how much was copied.
        if (FAILED(hr) || got == 0)
            break;
        read += got;
        ULONG put = 0;
        hr = to->Write(chunk.data(), got, &put);
        // Added before the check, so that bytes a failing write did report are still counted.
        written += put;
        if (FAILED(hr))
            break;
        left -= got;
    }
    if (pcbRead)
        pcbRead->QuadPart = read;
    if (pcbWritten)
        pcbWritten->QuadPart = written;
    return FAILED(hr) ? hr : S_OK;
}

} // namespace glimmora::ole
