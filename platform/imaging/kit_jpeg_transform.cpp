// platform/imaging/kit_jpeg_transform.cpp
//
// kdxJpegTransform and kdxJpegMayImageBeTrimmed over TurboJPEG's lossless transform. The
// source is read whole, transformed in memory and written through the kit's replace-beside
// helper with the source's permission bits; nothing is decoded to pixels, so the result
// matches jpegtran's on the same options.
#include "platform/imaging/kit_jpeg_transform.h"

#include "platform/imaging/codecs/kit_codec.h"

#include <sys/stat.h>
#include <turbojpeg.h>

#include <cerrno>
#include <memory>

namespace {

using namespace glimmora;

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

struct TjBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~TjBuffer() { tjFree(data); }
};

HRESULT ResultOfKitCode(int code)
{
    switch (code) {
    case KIT_ERROR_FILE_NOT_FOUND:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case KIT_ERROR_INV_FILENAME:
        return E_INVALIDARG;
    case KIT_ERROR_NO_MEMORY:
        return E_OUTOFMEMORY;
    default:
        return errno ? HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno)) : E_FAIL;
    }
}

// Transforms the JPEG bytes; perfect asks TurboJPEG to refuse a transform that would leave
// partial edge blocks. Returns 0 or the reason.
HRESULT Transform(const std::vector<BYTE>& source, int code, int options, TjBuffer* out)
{
    TjHandle handle(tjInitTransform());
    if (!handle)
        return E_OUTOFMEMORY;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (source.empty()
        || tjDecompressHeader3(handle.get(), source.data(),
               static_cast<unsigned long>(source.size()), &width, &height, &subsamp, &colorspace)
            != 0)
        return KDX_JPEG_E_NOT_LOSSLESS;
    tjtransform transform = {};
    transform.op = code;
    transform.options = options;
    if (tjTransform(handle.get(), source.data(), static_cast<unsigned long>(source.size()), 1,
            &out->data, &out->size, &transform, 0)
        != 0)
        return KDX_JPEG_E_NOT_LOSSLESS;
    return S_OK;
}

} // namespace

extern "C" HRESULT kdxJpegTransform(HWND, int code, int markers, BOOL grayscale, BOOL trim,
    LPCSTR sourcePath, LPCSTR destinationPath)
{
    if (code < KDX_JPEG_NONE || code > KDX_JPEG_ROTATE_270 || !sourcePath || !*sourcePath
        || !destinationPath || !*destinationPath)
        return E_INVALIDARG;
    std::vector<BYTE> source;
    errno = 0;
    int rc = kit::ReadFileBytes(sourcePath, 0, &source);
    if (rc != KIT_SUCCESS)
        return ResultOfKitCode(rc);
    int options = 0;
    if (trim)
        options |= TJXOPT_TRIM;
    if (grayscale)
        options |= TJXOPT_GRAY;
    if (markers != 2)
        options |= TJXOPT_COPYNONE;
    TjBuffer out;
    HRESULT hr = Transform(source, code, options, &out);
    if (FAILED(hr))
        return hr;
    struct stat st { };
    const unsigned mode = os::Stat(sourcePath, &st) == 0 ? unsigned(st.st_mode & 07777) : 0666u;
    errno = 0;
    rc = kit::WriteFileBytes(
        destinationPath, std::vector<BYTE>(out.data, out.data + out.size), mode);
    return rc == KIT_SUCCESS ? S_OK : ResultOfKitCode(rc);
}

extern "C" int kdxJpegMayImageBeTrimmed(LPCSTR path, int code)
{
    std::vector<BYTE> source;
    if (code < KDX_JPEG_NONE || code > KDX_JPEG_ROTATE_270
        || kit::ReadFileBytes(path, 0, &source) != KIT_SUCCESS)
        return 1;
    TjBuffer out;
    TjHandle handle(tjInitTransform());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (!handle
        || tjDecompressHeader3(handle.get(), source.data(),
               static_cast<unsigned long>(source.size()), &width, &height, &subsamp, &colorspace)
            != 0)
        return 1;
    // TurboJPEG itself says whether the transform is perfect: it refuses one that is not.
    tjtransform transform = {};
    transform.op = code;
    transform.options = TJXOPT_PERFECT | TJXOPT_NOOUTPUT;
    return tjTransform(handle.get(), source.data(), static_cast<unsigned long>(source.size()), 1,
               &out.data, &out.size, &transform, 0)
            == 0
        ? 1
        : 0;
}
