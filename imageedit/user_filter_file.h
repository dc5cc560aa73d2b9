// imageedit/user_filter_file.h
//
// User filter files (".kdf"): the parameters of a spatial custom filter (function 900) kept
// by the user outside the program. All numbers little-endian:
//
//   offset  size  field
//   0       8     "KDFILTER", no terminator
//   8       4     version: written 0x00010009; files up to it are read
//   12      4     reserved, 0
//   16      4     payload length L, not 0 (at most kUserFilterMaxPayload)
//   20      L     the function's parameters in the stored property-set form: 23 divisor,
//                 24 bias, 25 matrix size N, 26 the N x N signed 32-bit coefficients
//
// Bytes after the payload are not read. A file whose matrix size lies outside 1..11, or
// whose coefficient block is not exactly N x N x 4 bytes, is refused whole: the filter keeps
// every parameter it had.
#pragma once

#include "imageedit/image_function.h"

#include <vector>

constexpr char kUserFilterSignature[8] = { 'K', 'D', 'F', 'I', 'L', 'T', 'E', 'R' };
constexpr DWORD kUserFilterVersion = 0x00010009;
constexpr DWORD kUserFilterHeaderSize = 20;
constexpr DWORD kUserFilterMaxPayload = 64 * 1024; // a full 11 x 11 filter needs under 1 KiB

// The file's bytes for the filter's parameters. E_INVALIDARG for a null filter or one that
// is not a spatial custom filter; the failure of its writer.
HRESULT WriteUserFilter(IImageFunction* filter, std::vector<BYTE>& bytes);
// Reads the parameters from a file's bytes into the filter: S_OK, or E_INVALIDARG for bytes
// that are not a user filter of this version or hold a damaged filter (the filter unchanged).
HRESULT ReadUserFilter(const BYTE* data, size_t size, IImageFunction* filter);

// The same through a file. The writer writes beside the target, flushes and renames over it,
// so a failed save leaves an existing file as it was; E_FAIL for a file that cannot be
// written or read.
HRESULT SaveUserFilterFile(LPCTSTR path, IImageFunction* filter);
HRESULT LoadUserFilterFile(LPCTSTR path, IImageFunction* filter);
