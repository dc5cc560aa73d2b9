// platform/win32/kernel/error_text.h
//
// The system's English texts for Win32 error codes and the HRESULTs the product returns,
// through FormatMessage, and the LocalAlloc/LocalFree pair its ALLOCATE_BUFFER mode hands
// memory out with. Local blocks are plain heap blocks (the handle is the address); movable
// global blocks are global_memory.h's business.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Every block is fixed (LMEM_MOVEABLE is accepted and ignored) and zero-filled.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Returns NULL on success, as on Windows.
HLOCAL LocalFree(HLOCAL hMem);

// Texts come from:
//   FORMAT_MESSAGE_FROM_SYSTEM   the Win32 codes of win_base.h, and HRESULTs (the
//                                FACILITY_WIN32 form 0x8007xxxx gives the Win32 text);
//   FORMAT_MESSAGE_FROM_HMODULE  a module's table; the only module texts known are the
//                                internet errors (12001 ...) the update check reports;
//   FORMAT_MESSAGE_FROM_STRING   lpSource itself.
// A system text ends with "\r\n" as on Windows; a width of FORMAT_MESSAGE_MAX_WIDTH_MASK
// drops that line break (other widths do not wrap). Inserts (%1 ... %99, each a string, from
// the va_list or, with FORMAT_MESSAGE_ARGUMENT_ARRAY, from an array of pointers) are
// replaced unless FORMAT_MESSAGE_IGNORE_INSERTS is given; %n, %%, %0 are understood.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really an LPSTR* that receives a block
// to free with LocalFree. Returns the length without the terminator, or 0 with
// ERROR_MR_MID_NOT_FOUND for an unknown code (the caller then says "Unknown error"), or
// ERROR_INSUFFICIENT_BUFFER when nSize is too small.
DWORD FormatMessage(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
    LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
#define FormatMessageA FormatMessage
