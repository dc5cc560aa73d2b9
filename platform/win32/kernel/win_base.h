// platform/win32/kernel/win_base.h
//
// The base vocabulary every platform layer and every product file shares: the Windows
// integer types at their Windows widths, BOOL, handles, the Win32 error codes and HRESULTs
// the product returns, and the small records (FILETIME, SYSTEMTIME, RECT, POINT, SIZE).
// Values are the documented facts of the platform; nothing here is behaviour.
//
// Widths: DWORD, LONG, UINT are 32-bit; WPARAM, LPARAM, LRESULT, handles and pointers are
// pointer-sized. Handles hold small numbers that fit in 32 bits, so a record that keeps a
// handle in a DWORD stays valid.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using FLOAT = float;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using COLORREF = DWORD;
using ATOM = WORD;

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPWORD = WORD*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using TCHAR = char;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
// INFINITE is the largest DWORD, so the wait functions must compare with it before they treat a
// timeout as a number of milliseconds; the longest finite timeout is one less, about 49.7 days.
#define INFINITE 0xFFFFFFFFu

// Handles. Each kind is its own pointer type so that an event cannot be passed where a
// window is asked for; the value inside is a small table index, never an address.
using HANDLE = void*;
// The pasted struct name makes each handle kind an unrelated pointer type, so passing an HDC for
// an HWND does not compile. Any of them still converts to HANDLE without a cast, because HANDLE is
// void*; the way back needs a cast. The closing semicolon comes from the line that uses the macro.
#define DECLARE_GLIMMORA_HANDLE(name)                                                              \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    using name = name##__*
DECLARE_GLIMMORA_HANDLE(HWND);
DECLARE_GLIMMORA_HANDLE(HINSTANCE);
DECLARE_GLIMMORA_HANDLE(HKEY);
DECLARE_GLIMMORA_HANDLE(HMENU);
DECLARE_GLIMMORA_HANDLE(HICON);
DECLARE_GLIMMORA_HANDLE(HDC);
DECLARE_GLIMMORA_HANDLE(HBITMAP);
DECLARE_GLIMMORA_HANDLE(HBRUSH);
DECLARE_GLIMMORA_HANDLE(HFONT);
DECLARE_GLIMMORA_HANDLE(HPEN);
DECLARE_GLIMMORA_HANDLE(HPALETTE);
DECLARE_GLIMMORA_HANDLE(HRGN);
DECLARE_GLIMMORA_HANDLE(HCURSOR);
// HGDIOBJ is a type of its own here, not a base of the others: an HBITMAP, HFONT or HPEN needs a
// cast to become one.
DECLARE_GLIMMORA_HANDLE(HGDIOBJ);
DECLARE_GLIMMORA_HANDLE(HACCEL);
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using PHKEY = HKEY*;

// The -1 is widened to pointer size first, so every bit is set. The value is not null, so a plain
// null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// A handle's value as the 32-bit number records keep, and back.
inline DWORD HandleToDword(const void* h)
{
    // The step through UINT_PTR is needed because a pointer cannot be cast straight to a narrower
    // integer. The upper half is then dropped, which loses nothing as long as the handle fits in
    // 32 bits.
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h));
}
template <typename H = HANDLE> inline H DwordToHandle(DWORD v)
{
    // Zero-extends: 0x80000001 becomes 0x0000000080000001, with no sign bits spread above it.
    // Other kinds are named by the caller, as in DwordToHandle<HWND>(v).
    return reinterpret_cast<H>(static_cast<UINT_PTR>(v));
}

// The result is unsigned. A signed value packed in a word, such as a negative coordinate, must be
// cast to SHORT: -2 comes out as 0xFFFE, which is 65534 until then.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
// Takes bits 16 to 31, so the upper half of a 64-bit WPARAM or LPARAM is ignored: 0x12345678 gives
// 0x1234.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xFF))
// The low byte comes first: MAKEWORD(0x34, 0x12) is 0x1234. Each part is narrowed before joining,
// so excess bits in a cannot spill into the high byte.
#define MAKEWORD(a, b)                                                                             \
    (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The low word comes first: MAKELONG(0x5678, 0x1234) is 0x12345678. The high word is widened to
// DWORD before the shift, since a WORD would be promoted to signed int and 0x8000 shifted by 16
// does not fit there.
#define MAKELONG(a, b)                                                                             \
    (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// Red sits in the lowest byte, so RGB(0x11, 0x22, 0x33) is 0x00332211 and the top byte is zero.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8)   \
        | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
// The cast to WORD cuts blue off before the shift: 0x00332211 becomes 0x2211, then 0x22.
#define GetGValue(c) (LOBYTE((static_cast<WORD>(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))

// Small records, at the widths the stored formats give them.
struct FILETIME {
    // Two DWORDs need only 4-byte alignment, so build the 64-bit value by shifting the high half
    // up 32 and adding the low half, not by casting the pointer to ULONGLONG*.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // The weekday stands between month and day, so a brace initializer in plain year, month, day
    // order would fill the wrong fields.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Holds two corners, not an origin and a size: the width is right - left, and by Windows
// convention right and bottom lie just outside the area.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

// Same layout as POINT but a separate type, so an extent is not accepted where a position is
// expected.
struct SIZE {
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;

// Win32 error codes (GetLastError, registry results).
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_NOT_LOCKED 158L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_MORE_DATA 234L
// Also what the wait functions return on a timeout. It cannot be mistaken for an object's index:
// with 64 handles the highest results are 63 for a signalled object and 128 + 63 = 191 for an
// abandoned one.
#define WAIT_TIMEOUT 258L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_PENDING 997L
#define ERROR_NOACCESS 998L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TIMEOUT 1460L

// HRESULTs.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Only the sign bit is tested. A bare Win32 code such as 5 therefore counts as success and must go
// through HRESULT_FROM_WIN32 first.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define S_OK (static_cast<HRESULT>(0))
// A success code although it is not zero: SUCCEEDED accepts it, while a comparison with S_OK does
// not.
#define S_FALSE (static_cast<HRESULT>(1))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
// The codes starting 0x8007 carry a Win32 error in their low 16 bits: this one equals
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), and 0x57 in E_INVALIDARG is 87,
// ERROR_INVALID_PARAMETER.
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_HANDLE (static_cast<HRESULT>(0x80070006u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))
#define CLASS_E_CLASSNOTAVAILABLE (static_cast<HRESULT>(0x80040111u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
// Zero stays S_OK and a value that is already a failure HRESULT passes unchanged; 2 becomes
// 0x80070002. The argument is evaluated twice, so pass a stored value rather than a call with side
// effects.
#define HRESULT_FROM_WIN32(x)                                                                      \
    (static_cast<HRESULT>(x) <= 0                                                                  \
            ? static_cast<HRESULT>(x)                                                              \
            : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFFu) | 0x80070000u))
