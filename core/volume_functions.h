// core/volume_functions.h
//
// Drives and volumes for the product. A "drive" is the mount point holding a path; its
// type, serial and label are what the kernel layer's GetDriveType and GetVolumeInformation
// say (platform/win32/kernel/volume.h has the mapping to the mount table, /sys and udev).
//
// "VolAlias.ini" in the Config data folder lets a present volume stand in for an expected
// one: section "<present serial>[,<label>]", key "<expected serial>[,<label>]", value > 0.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <string>

// The drive type of the path's mount point (DRIVE_NO_ROOT_DIR for a relative or empty
// path); root receives the mount point when asked.
UINT GetPathDriveType(LPCTSTR path, CString* root = nullptr);

// Serial and label (at most 255 characters) of the volume of a path on a removable or CD
// drive; FALSE for other drives.
BOOL GetRemovableVolumeInfo(LPCTSTR path, DWORD* serial, CString* label);

// What a path's place allows. Outputs are only ever set, never cleared: callers clear them.
void GetPathProperties(LPCTSTR path, BOOL* readOnly, BOOL* removable, BOOL* cdrom, BOOL* network,
    DWORD* serial, BOOL* folderWritable);

// "%04lX-%04lX" of the high and low word, and back ("1234-ABCD" <-> 0x1234ABCD; 0 for text
// that is not such a pair).
CString FormatVolumeSerial(DWORD serial);
DWORD ParseVolumeSerial(LPCTSTR text);

// TRUE when serials and labels are equal (labels exactly), or when VolAlias.ini accepts the
// present volume for the expected one.
BOOL IsVolumeAliased(
    DWORD presentSerial, LPCTSTR presentLabel, DWORD expectedSerial, LPCTSTR expectedLabel);

// The string resource stringId with %1 = drive, %2 = FormatVolumeSerial(serial), %3 = label.
CString FormatVolumeMessage(DWORD serial, LPCTSTR drive, LPCTSTR label, UINT stringId);

// Asks, until the expected volume is present and holds path, for the disk to be inserted
// (message stringId, the caller's flags plus an exclamation icon). 0: not a removable or CD
// drive, nothing expected, or the file is there; 1: Cancel or Ignore (or a box nobody can
// answer); 2: Abort.
int PromptInsertVolume(HWND owner, LPCTSTR path, DWORD expectedSerial, LPCTSTR expectedLabel,
    UINT flags, UINT stringId);

namespace glimmora {
// The full path of VolAlias.ini (DataHome()/Config/VolAlias.ini).
std::string VolumeAliasFilePath();
} // namespace glimmora
