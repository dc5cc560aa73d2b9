// imagefile/loader_request.h
//
// The block that the image-file layer and the file loader program (KdFLoad) share for one
// out-of-process load: a named memory mapping "KDFLOAD_MAP_%08lX" (the client thread's id)
// whose first 2040 bytes are the request and its reply, followed by the reply's packed DIB.
// Numbers are 32-bit little-endian; texts zero-terminated in fixed fields.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <cstdio>
#include <cstring>
#include <string>

inline constexpr DWORD kLoaderHeaderSize = 2040;

// Field offsets.
inline constexpr size_t kLoaderHeaderSizeAt = 0;
inline constexpr size_t kLoaderBlockSizeAt = 4;
inline constexpr size_t kLoaderIdAt = 8;
inline constexpr size_t kLoaderPathAt = 12;
inline constexpr size_t kLoaderPathSize = 260;
inline constexpr size_t kLoaderPageAt = 272;
inline constexpr size_t kLoaderFlagsAt = 276;
inline constexpr size_t kLoaderPreloadCount1At = 304;
inline constexpr size_t kLoaderPreloadCount2At = 308;
inline constexpr size_t kLoaderPreloadListAt = 312;
inline constexpr size_t kLoaderIgnoreListAt = 568;
inline constexpr size_t kLoaderListSize = 256;
inline constexpr size_t kLoaderWmfResolutionAt = 824;
inline constexpr size_t kLoaderPhotoCdAt = 828;
inline constexpr size_t kLoaderStatusAt = 832;
inline constexpr size_t kLoaderExceptionFlagAt = 836;
inline constexpr size_t kLoaderExceptionCodeAt = 840;
inline constexpr size_t kLoaderFileInfoAt = 844;
inline constexpr size_t kLoaderFileInfoSize = 1128;
inline constexpr size_t kLoaderDibLengthAt = 1972;

// Flag bits of the request.
inline constexpr DWORD kLoaderLoadWithOptions = 0x01;
inline constexpr DWORD kLoaderPreloadFilters = 0x04;
inline constexpr DWORD kLoaderIgnoreFilters = 0x08;
inline constexpr DWORD kLoaderWmfResolution = 0x10;
inline constexpr DWORD kLoaderPhotoCdResolution = 0x20;
inline constexpr DWORD kLoaderInfoOption = 0x40;

// The loader's exit codes (a process ends with their low byte).
inline constexpr int kLoaderDone = 0;
inline constexpr int kLoaderBadCommandLine = -1;
inline constexpr int kLoaderBadRequest = -2;
inline constexpr int kLoaderNoBlock = -3;
inline constexpr int kLoaderNoInformation = -4;
inline constexpr int kLoaderLoadFailed = -5;
inline constexpr int kLoaderNoDib = -6;
inline constexpr int kLoaderDibDoesNotFit = -7;
inline constexpr int kLoaderCannotLock = -8;

// The exception code the loader reports for an exception the kit threw while loading.
inline constexpr DWORD kLoaderKitException = 0xE0000001u;

// The loader's exit code as the signed value it returned.
inline int LoaderExitCode(DWORD processExitCode)
{
    return static_cast<signed char>(processExitCode & 0xFF);
}

inline std::string LoaderMappingName(DWORD id)
{
    char name[32];
    std::snprintf(name, sizeof name, "KDFLOAD_MAP_%08lX", static_cast<unsigned long>(id));
    return name;
}

inline DWORD GetLoaderField(const BYTE* block, size_t at)
{
    return DWORD(block[at]) | DWORD(block[at + 1]) << 8 | DWORD(block[at + 2]) << 16
        | DWORD(block[at + 3]) << 24;
}

inline void SetLoaderField(BYTE* block, size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        block[at + size_t(i)] = BYTE(value >> (8 * i));
}

// Copies text into a fixed field, cut so that its terminator fits.
inline void SetLoaderText(BYTE* block, size_t at, size_t size, const char* text)
{
    std::memset(block + at, 0, size);
    std::strncpy(reinterpret_cast<char*>(block + at), text, size - 1);
}
