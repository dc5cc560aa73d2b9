// platform/win32/registry/registry.h
//
// The registry: the four predefined hives (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS) as one tree of keys holding typed values, kept in one
// SQLite database in the runtime home (ConfigHome() + "/registry.db"). Every hive is writable
// by the user. Every call is one transaction and nothing is cached, so a value written by one
// process is read by another at once; any thread may call any function.
//
// Strings are UTF-8 bytes; "characters" in the sizes below are bytes. Key and value names
// compare without regard to ASCII case and keep the case they were created with. A key path
// separates its levels with '\\'. A null value name means the key's default (unnamed) value.
// Every function returns a Win32 error code (ERROR_SUCCESS on success).
#pragma once

#include "platform/win32/kernel/kernel.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

// Predefined keys. They are always open; closing one is allowed and does nothing.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

// Access rights. A handle only does what it was opened for (ERROR_ACCESS_DENIED otherwise);
// the predefined keys allow everything.
// The standard and generic rights are shared with the kernel objects; whichever header comes
// first defines them.
#ifndef DELETE
#define DELETE 0x00010000u
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000u
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000u
#endif
#ifndef STANDARD_RIGHTS_READ
#define STANDARD_RIGHTS_READ READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_WRITE
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_ALL
#define STANDARD_RIGHTS_ALL 0x001F0000u
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000u
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef GENERIC_EXECUTE
#define GENERIC_EXECUTE 0x20000000u
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000u
#endif

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ                                                                                   \
    ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                             \
    ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY                   \
         | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK)                                  \
        & ~SYNCHRONIZE)

// Value types. Data is stored exactly as given: a REG_SZ keeps the terminator the caller
// counted in cbData, or none.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_FULL_RESOURCE_DESCRIPTOR 9u
#define REG_RESOURCE_REQUIREMENTS_LIST 10u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Key options and create dispositions. Every key is kept; REG_OPTION_VOLATILE is accepted
// and kept like a non-volatile key. Links are not supported.
#define REG_OPTION_RESERVED 0x0000u
#define REG_OPTION_NON_VOLATILE 0x0000u
#define REG_OPTION_VOLATILE 0x0001u
#define REG_OPTION_CREATE_LINK 0x0002u
#define REG_OPTION_BACKUP_RESTORE 0x0004u
#define REG_OPTION_OPEN_LINK 0x0008u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Limits (characters without the terminator): a key name of one level, a value name.
#define REG_MAX_KEY_NAME_LENGTH 255u
#define REG_MAX_VALUE_NAME_LENGTH 16383u

// Opening, creating and closing keys. A null or empty subkey opens a new handle to hKey
// itself. RegCreateKeyEx creates every missing level of the path; the disposition tells
// whether the last level was created. The class, options and security arguments are accepted
// and ignored (no class string is kept).
LSTATUS RegOpenKeyEx(
    HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
    REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
    LPDWORD lpdwDisposition);
LSTATUS RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
// Every write is committed when the call returns; there is nothing to flush.
LSTATUS RegFlushKey(HKEY hKey);

// Values. RegQueryValueEx with lpData null reports the size in *lpcbData; a buffer smaller
// than the value gives ERROR_MORE_DATA with the needed size in *lpcbData (and the type).
LSTATUS RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
    LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegSetValueEx(
    HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LSTATUS RegDeleteValue(HKEY hKey, LPCSTR lpValueName);

// Deleting a key. A key that still has subkeys is refused with ERROR_ACCESS_DENIED; its
// values go with it. Handles still open on a deleted key answer ERROR_KEY_DELETED.
LSTATUS RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);

// Enumeration by index, in creation order, always over the current state (so deleting
// index 0 and asking for index 0 again walks every subkey). Past the end: ERROR_NO_MORE_ITEMS.
// A name buffer (cchName counts the terminator) too small for the name: ERROR_MORE_DATA.
LSTATUS RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LSTATUS RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
    LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
// The data buffer too small: ERROR_MORE_DATA with the needed size in *lpcbData. The name
// buffer too small: ERROR_MORE_DATA as well (the needed data size is still reported).
LSTATUS RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
    LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and longest lengths (names in characters without the terminator, data in bytes).
// Keys have no class, no security descriptor and no write time here: those report 0.
LSTATUS RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
    LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
    LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
    FILETIME* lpftLastWriteTime);

namespace glimmora {

// Closes this process's database connection now (the next registry call opens it again).
// Open key handles stay valid. Used before a file-level look at the database and by tests.
void RegistryCloseConnection();

} // namespace glimmora
