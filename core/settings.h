// core/settings.h
//
// Access to the library's persistent settings and a small set of general registry helpers.
//
// Settings live under HKEY_CURRENT_USER\Software\Corvan Software\Glimmora, one subkey per
// section ("General", "General\CanonLoadParam", "Plugins\ImportFilters", ...). Nothing is
// cached: every call walks the key path anew, so a value written by one window is seen by
// the next read anywhere in the process. Every access, reads included, creates its section.
//
// The general helpers work on any root key and return a Win32 error code (0 on success);
// neither group ever shows a message.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"

struct IStream;

// The product key below HKEY_CURRENT_USER.
inline constexpr const char* kSettingsRootPath = "Software\\Corvan Software\\Glimmora";

// --- Settings of the product key -----------------------------------------------------------

// Opens (creating when needed) the section below the product key with KEY_READ | KEY_WRITE.
// The caller closes the key; null when any level fails.
HKEY OpenSettingsKey(LPCTSTR section);

// Up to 4 bytes of the value as a little-endian number, whatever its type; the default when
// the section or value cannot be read or the value is longer than 4 bytes.
DWORD ReadSettingDword(LPCTSTR section, LPCTSTR valueName, DWORD defaultValue);
void WriteSettingDword(LPCTSTR section, LPCTSTR valueName, DWORD value);

// The value's bytes up to the first zero byte, whatever its type; the default when it
// cannot be read.
void ReadSettingString(LPCTSTR section, LPCTSTR valueName, LPCTSTR defaultText, CString& result);
CString ReadSettingString(LPCTSTR section, LPCTSTR valueName, LPCTSTR defaultText);
// A REG_SZ with its terminating zero; a null text deletes the value.
void WriteSettingString(LPCTSTR section, LPCTSTR valueName, LPCTSTR text);

// Reads a value whole into a buffer allocated with new BYTE[] (the caller delete[]s it) and
// returns its size. 0 with *data null on a failed read or an empty value; 0 with *data left as
// it was when the section cannot be opened. Callers set *data to null first.
DWORD ReadSettingBinary(LPCTSTR section, LPCTSTR valueName, BYTE** data);
// A REG_BINARY of size bytes; null data deletes the value.
void WriteSettingBinary(LPCTSTR section, LPCTSTR valueName, const void* data, DWORD size);

void DeleteSetting(LPCTSTR section, LPCTSTR valueName);

// Appends the names of the section's subkeys in enumeration order.
void ListSettingsSubkeys(LPCTSTR section, CStringArray& names);

// --- General registry helpers ----------------------------------------------------------------
//
// A null or empty subkey means the root key itself; a null value name the key's default
// value. Results: 0, the first failing registry call's code, ERROR_INVALID_HANDLE (null key),
// ERROR_INVALID_PARAMETER (null name or out pointer), ERROR_INVALID_DATA (wrong value type),
// ERROR_NOT_ENOUGH_MEMORY.

LONG RegQueryDword(HKEY key, LPCTSTR valueName, DWORD* value);
LONG RegReadDword(HKEY root, LPCTSTR subkey, LPCTSTR valueName, DWORD* value);
LONG RegQueryString(HKEY key, LPCTSTR valueName, CString& text);
LONG RegReadString(HKEY root, LPCTSTR subkey, LPCTSTR valueName, CString& text);
// A memory stream over a copy of a REG_BINARY value, positioned at 0; the caller releases it.
LONG RegQueryStream(HKEY key, LPCTSTR valueName, IStream** stream);
LONG RegReadStream(HKEY root, LPCTSTR subkey, LPCTSTR valueName, IStream** stream);

LONG RegSetDword(HKEY key, LPCTSTR valueName, DWORD value);
LONG RegWriteDword(HKEY root, LPCTSTR subkey, LPCTSTR valueName, DWORD value);
// A null text writes an empty string.
LONG RegSetString(HKEY key, LPCTSTR valueName, LPCTSTR text);
LONG RegWriteString(HKEY root, LPCTSTR subkey, LPCTSTR valueName, LPCTSTR text);
// Null data writes an empty value of 0 bytes.
LONG RegWriteBinary(HKEY root, LPCTSTR subkey, LPCTSTR valueName, const void* data, DWORD size);
// Creates the subkey when it is missing, then deletes the value.
LONG RegRemoveValue(HKEY root, LPCTSTR subkey, LPCTSTR valueName);

BOOL RegKeyHasNoSubkeys(HKEY key);

// Copies every value and subkey of an open source key into an open target key.
LONG RegCopyKeyContents(HKEY source, HKEY target);
LONG RegCopyKeyTree(HKEY sourceRoot, LPCTSTR sourceSubkey, HKEY targetRoot, LPCTSTR targetSubkey);
LONG RegDeleteKeyTree(HKEY root, LPCTSTR subkey);
// Copy, then delete the source; a key moved onto itself is left alone.
LONG RegMoveKeyTree(HKEY sourceRoot, LPCTSTR sourceSubkey, HKEY targetRoot, LPCTSTR targetSubkey);
