// companions/kdfload/file_loader.cpp
//
// The loader works on its own copy of the request and writes only the reply fields and the
// DIB back. It loads the asked page of any file the kit reads, metafiles and Photo CD
// pictures among them, with the kit's default metafile resolution and Photo CD size: the
// client leaves the request's WMF resolution and Photo CD fields at zero. The kit has no format
// filters to preload or ignore, so those lists have nothing to set; an exception the kit
// throws while loading is reported in the reply, as the client expects.
#include "companions/kdfload/file_loader.h"

#include "imagefile/loader_request.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The id after "/mapid:", or 0.
DWORD ReadRequestId(const std::string& commandLine)
{
    std::string lower = commandLine;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    const size_t at = lower.find("/mapid:");
    if (at == std::string::npos)
        return 0;
    const char* digits = lower.c_str() + at + 7;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(digits, &end, 16);
    if (end == digits || id > 0xFFFFFFFFull)
        return 0;
    return DWORD(id);
}

struct Cleanup {
    HANDLE mapping = nullptr;
    void* view = nullptr;
    HGLOBAL dib = nullptr;
    bool locked = false;
    KitScopedBitmap bitmap;
    ~Cleanup()
    {
        if (view)
            UnmapViewOfFile(view);
        if (mapping)
            CloseHandle(mapping);
        if (dib) {
            if (locked)
                GlobalUnlock(dib);
            GlobalFree(dib);
        }
    }
};

int Serve(DWORD id)
{
    Cleanup held;
    held.mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, LoaderMappingName(id).c_str());
    if (!held.mapping)
        return kLoaderNoBlock;
    held.view = MapViewOfFile(held.mapping, FILE_MAP_WRITE, 0, 0, kLoaderHeaderSize);
    if (!held.view)
        return kLoaderNoBlock;
    BYTE request[kLoaderHeaderSize];
    std::memcpy(request, held.view, sizeof request);
    UnmapViewOfFile(held.view);
    held.view = nullptr;

    const DWORD headerSize = GetLoaderField(request, kLoaderHeaderSizeAt);
    const DWORD blockSize = GetLoaderField(request, kLoaderBlockSizeAt);
    request[kLoaderPathAt + kLoaderPathSize - 1] = 0;
    const char* path = reinterpret_cast<const char*>(request + kLoaderPathAt);
    const DWORD page = GetLoaderField(request, kLoaderPageAt);
    const DWORD flags = GetLoaderField(request, kLoaderFlagsAt);
    if (headerSize < kLoaderHeaderSize || blockSize < headerSize
        || GetLoaderField(request, kLoaderIdAt) != id || !*path || page == 0)
        return kLoaderBadRequest;

    KitLoadOptions options {};
    options.Page = int(page);
    KitFileInfo info {};
    if (KitFileInformation(path, &info, &options) != KIT_SUCCESS)
        return kLoaderNoInformation;
    if (KitInitBitmap(&held.bitmap, info.Width, info.Height, info.BitsPerPixel) != KIT_SUCCESS)
        return kLoaderLoadFailed;
    DWORD exceptionFlag = 0, exceptionCode = 0;
    int loaded;
    try {
        loaded = KitLoadFile(path, &held.bitmap, held.bitmap.BitsPerPixel, held.bitmap.Order,
            (flags & kLoaderLoadWithOptions) ? KIT_LOAD_ALLOCATE | KIT_LOAD_STORE
                                             : KIT_LOAD_ALLOCATE,
            nullptr, nullptr, &options, nullptr);
    } catch (...) {
        loaded = KIT_SUCCESS; // reported in the reply; the client decides
        exceptionFlag = 1;
        exceptionCode = kLoaderKitException;
    }
    if (loaded != KIT_SUCCESS)
        return kLoaderLoadFailed;

    held.dib = KitConvertToDIB(&held.bitmap);
    if (!held.dib)
        return kLoaderNoDib;
    const SIZE_T length = GlobalSize(held.dib);
    if (length == 0 || ULONGLONG(headerSize) + length > blockSize)
        return kLoaderDibDoesNotFit;
    const void* bits = GlobalLock(held.dib);
    if (!bits)
        return kLoaderCannotLock;
    held.locked = true;

    held.view = MapViewOfFile(held.mapping, FILE_MAP_WRITE, 0, 0, headerSize + length);
    if (!held.view)
        return kLoaderNoBlock;
    auto* reply = static_cast<BYTE*>(held.view);
    SetLoaderField(reply, kLoaderStatusAt, 1);
    SetLoaderField(reply, kLoaderExceptionFlagAt, exceptionFlag);
    SetLoaderField(reply, kLoaderExceptionCodeAt, exceptionCode);
    std::memset(reply + kLoaderFileInfoAt, 0, kLoaderFileInfoSize);
    std::memcpy(reply + kLoaderFileInfoAt, &info, std::min(sizeof info, kLoaderFileInfoSize));
    SetLoaderField(reply, kLoaderDibLengthAt, DWORD(length));
    std::memcpy(reply + headerSize, bits, length);
    FlushViewOfFile(reply, headerSize + length);
    return kLoaderDone;
}

} // namespace

int RunFileLoader(const std::string& commandLine)
{
    const DWORD id = commandLine.empty() ? 0 : ReadRequestId(commandLine);
    if (id == 0) {
        std::fputs("Glimmora File Loader: invalid command line arguments\n", stderr);
        return kLoaderBadCommandLine;
    }
    return Serve(id);
}
