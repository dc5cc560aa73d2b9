// platform/win32/kernel/module.h
//
// Modules: the program itself and the shared libraries it loads. HMODULE values are small
// numbers from the handle table, stable for as long as the module stays loaded.
//
// LoadLibrary("X.dll") and LoadLibrary("X") open "libX.so" from the product's libraries folder
// as seen from the module that calls LoadLibrary: its own folder when built (deliverables sit
// side by side), lib/glimmora/ of its prefix when installed (install_layout.h); no search path
// is involved. A name that already looks like "libX.so" is taken from that folder as it is,
// and a name with a '/' is a path used as it is. GetProcAddress accepts the stdcall-decorated
// form of a name ("_kdxGetAlbumsArray@12" finds kdxGetAlbumsArray), because exported entry
// points here are plain extern "C" names.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <string>

using FARPROC = INT_PTR (*)();

HMODULE LoadLibrary(LPCSTR lpLibFileName);
#define LoadLibraryA LoadLibrary
// Each LoadLibrary of a module needs one FreeLibrary; the last one unloads it.
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// hModule null: the program's path. The result is cut to nSize - 1 characters and always
// ends in '\0'; a cut result returns nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
#define GetModuleFileNameA GetModuleFileName

// Null: the program. A name: a module already loaded under that name (mapped as for
// LoadLibrary), without taking a reference; else null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandle(LPCSTR lpModuleName);
#define GetModuleHandleA GetModuleHandle

namespace glimmora {

// The module (program or shared library) whose code or data contains address; null when no
// module does. Takes no reference: the module stays loaded as long as the process runs.
HMODULE GetModuleOfAddress(const void* address);

// The file name LoadLibrary looks for: "X.dll" and "X" give "libX.so".
std::string LibraryFileName(const std::string& name);

} // namespace glimmora
