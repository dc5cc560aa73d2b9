// slideshow/export/show_export_options.h
//
// CShowExportOptions: the options of one slideshow export, kept (serialised) by the batch
// subsystem's slideshow creator and edited by the export dialogs. Stored form:
//   DWORD version (0x10009); CStrings titleText, authorText, outputPath; DWORD storageMode;
//   CStrings imagesFolder, soundsFolder; DWORDs createAutorun, createExe; DWORD flags (bit 0
//   includeThumbnails, bit 16 showThumbnails); DWORDs copyPlayer, conversion, runAfter;
//   [version 9 on] DWORD createScreenSaver.
// password, createdTime, overwrite, perItemSettings and sourceIsAlbum are never stored.
//
// Also here: the file steps of an export that make a player copy and a CD's autorun.inf.
#pragma once

#include "slideshow/export/show_package.h"

#include "platform/afx/archive.h"

class CShowExportOptions {
public:
    CShowExportOptions() = default;

    // A stored storage mode or conversion outside its range reads as the default.
    void Serialize(CArchive& ar);

    CString password; // at most 115 characters; empty: none
    CString titleText = "MySlideShow";
    CString authorText;
    CString outputPath; // ".kds", a program's name (ShowProgramPath), or ".scr"
    DWORD storageMode = kStoreInPackage;
    CString imagesFolder;
    CString soundsFolder;
    ULONGLONG createdTime = 0;
    BOOL overwrite = FALSE;
    BOOL perItemSettings = FALSE;
    BOOL createAutorun = FALSE;
    BOOL createExe = FALSE; // a self-running program; a package is what most people want
    BOOL createScreenSaver = FALSE;
    BOOL includeThumbnails = TRUE;
    BOOL showThumbnails = FALSE;
    BOOL copyPlayer = FALSE;
    DWORD conversion = 1; // other than BMP and JPEG: 0 skip, 1 to JPEG, 2 to BMP
    BOOL runAfter = FALSE;
    BOOL sourceIsAlbum = FALSE; // the items come from an album
};

// Reads a whole file (a slide, a sound, a texture); FALSE when it cannot be opened or read.
BOOL ReadShowFile(LPCSTR path, std::vector<BYTE>& bytes);

// The name of the self-running program made for an output path: a program is named as this
// system names its programs, without an extension, so the extension of what else the export
// makes (".kds", ".scr") or a ".exe" (older settings chose it) is dropped, in any case; any
// other name is kept as it is.
CString ShowProgramPath(LPCTSTR outputPath);

// Writes the player program templatePath followed by the package at packagePath into
// targetPath, with the program's packaged-show record filled in as {1, the program's length,
// createdTime}. The target is written beside itself and renamed over an older file only when
// complete. FALSE, leaving no target and no temporary file, when the program cannot be read,
// has no marker, or the copy cannot be written.
BOOL MakePlayerCopy(
    LPCSTR templatePath, LPCSTR packagePath, LPCSTR targetPath, ULONGLONG createdTime);

// "autorun.inf" in folder, section "AutoRun": "open" = program, "icon" = program + ",0",
// "label" = "Run Glimmora Slideshow". An old file is replaced. FALSE when it cannot be made.
BOOL WriteAutorunInf(LPCSTR folder, LPCSTR program);
