// platform/win32/kernel/profile.h
//
// Private profile (".ini") files the Windows way: "[section]" lines, "key=value" lines,
// ';' comment lines. Sections and keys compare ignoring ASCII case; blanks around names and
// values are trimmed, and a value otherwise keeps its text (quotes included). Keys before
// the first section belong to no section and are never found. Nothing is cached: every call
// reads the file. A write rewrites the whole file through a temporary file beside it,
// flushed and renamed over, so a crash leaves either the old file or the new one; lines the
// write does not touch (comments, blank lines, other sections) stay as they were. Every file
// call goes through os_calls.h so tests can fail it.
#pragma once

#include "platform/win32/kernel/win_base.h"

// The value of a key read as a decimal integer: blanks, an optional sign, then the leading
// digits (none gives 0); a negative number comes back as its unsigned cast, as the caller
// stores it in a UINT. defaultValue (cast) when the file, section or key is missing or the
// value is empty.
UINT GetPrivateProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName);

// With appName and keyName: the value, or defaultValue (trailing blanks removed; null is "")
// when the key is missing; it is cut to size - 1 characters when longer, and the result is the
// length copied. With a null appName: every section name; with a null keyName: every key of
// the section; each name ends with a zero and the list with one more, the result counting
// all but that last zero. When a list does not fit, the last name is cut so the buffer ends
// with two zeros and the result is size - 2. Nothing is written for a null buffer or a size
// of 0; a null fileName gives 0 with ERROR_INVALID_PARAMETER.
DWORD GetPrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue,
    LPSTR returnedString, DWORD size, LPCSTR fileName);

// Sets key=string in the section (added at the section's end, the section at the file's end,
// the file created when missing); a null string deletes the key, a null keyName the whole
// section. Deleting what is not there succeeds without touching the file. FALSE with
// ERROR_INVALID_PARAMETER for a null appName or fileName, or names or a value that cannot
// be written as one line (a line break, '=' in a key, ']' in a section name);
// ERROR_ACCESS_DENIED for a read-only file; the OS error when reading, writing, flushing or
// renaming fails, in which case the old file is left as it was.
BOOL WritePrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName);

#define GetPrivateProfileIntA GetPrivateProfileInt
#define GetPrivateProfileStringA GetPrivateProfileString
#define WritePrivateProfileStringA WritePrivateProfileString
