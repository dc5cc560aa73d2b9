// imagefile/shell/file_associations.h
//
// The program's file associations: the image and movie extensions it opens, its album files
// and the folders' browse verb, written into and removed from the classes root of our
// registry, with one settings record per extension below HKEY_LOCAL_MACHINE's FileTypes key;
// and the same associations in the form a Linux desktop reads (a desktop entry, a MIME
// package for the program's own types and the default-application list below the user's XDG
// data folder), written and removed by the same registration run.
//
// Results are Win32 error codes: 0, ERROR_INVALID_PARAMETER (87) for a missing name, or the
// first failing registry call's code.
#pragma once

#include "imagefile/format_tables.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"

// How one extension is associated now.
struct ExtensionAssociation {
    BYTE extensionKeyExists = 0;
    BYTE legacyVerbs = 0;
    BYTE progIdKeyExists = 0;
    BYTE ownVerbExists = 0;
    BYTE previousVerbExists = 0;
    BYTE openVerbExists = 0;
    BYTE openIsOwn = 0;
    CString progId;
    CString shellDefault;
    CString ownVerbCommand;
    CString previousCommand, previousText;
    CString openCommand, openText;
    CString defaultIcon;
};

// The desktop id of the program's entry and package ("glimmora.desktop", "glimmora.xml").
inline constexpr const char* kDesktopApplicationId = "glimmora";
// The MIME type of album files.
inline constexpr const char* kAlbumMimeType = "application/x-glimmora-album";

// Mode 0 removes every association of the program; other modes register, mode 1 only when
// no registration run is recorded. folder: where the library and the program are installed,
// or null for this library's own folder. Always 0.
extern "C" int kdxRegisterFileTypes(int mode, LPCTSTR folder);

LONG RegisterExtension(LPCTSTR extension, DWORD action, const FileTypeSettings* settings,
    LPCTSTR programPath, LPCTSTR libraryPath);
LONG UnregisterExtension(LPCTSTR extension);
LONG QueryExtensionAssociation(ExtensionAssociation* record, LPCTSTR extension);
void RemoveLegacyExtensionVerbs(HKEY extensionKey);
LONG ReadShellVerb(HKEY shellKey, LPCTSTR verb, CString& command, CString& text);
LONG RegisterAlbumFileType(LPCTSTR programPath, LPCTSTR libraryPath);
LONG UnregisterAlbumFileType();
LONG RegisterFolderVerbs(LPCTSTR programPath);
LONG UnregisterFolderVerbs();
// The folder of libraryPath with the file name "Corva.exe"; for an installed library
// (lib/glimmora/ of a prefix) the prefix's programs folder (bin/).
void GetMainProgramPath(LPCTSTR libraryPath, CString& path);

// A settings record of the FileTypes key: Read/Write on an open key; Load/Save open (or
// create) root's subkey name. Load and Save give 0 when the key cannot be opened, else 1.
LONG ReadFileTypeSettings(HKEY key, FileTypeSettings& settings);
LONG WriteFileTypeSettings(HKEY key, const FileTypeSettings& settings);
int LoadFileTypeSettings(HKEY root, LPCTSTR name, FileTypeSettings& settings);
int SaveFileTypeSettings(HKEY root, LPCTSTR name, const FileTypeSettings& settings);
