// imagefile/format_tables.h
//
// The two static tables that describe every image format the program knows (format groups
// with their names and extensions, format codes with their abilities and savable depths),
// and what is built from them at run time: the extension table, the process-wide file-type
// table (built-in types merged with the user's file-type settings), the open-dialog filter
// and the list of savable formats. Format codes are stored in albums: they never change.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <map>
#include <memory>
#include <vector>

// One format family. `modules` is null when the group has no module list (kept out of
// every list); "" for the program's own groups.
struct FormatGroupRow {
    DWORD id;
    const char* longName;
    const char* shortName;
    const char* extensions; // ';'-separated, in the order the lists use them
    const char* patterns; // ';'-separated patterns for "All images formats", or null
    DWORD formatClass; // 0..2 listed; 3 never listed
    const char* modules;
};

// Flags of a format code row.
inline constexpr DWORD kFormatHasQuality = 0x01;
inline constexpr DWORD kFormatQualityPresets = 0x02;
inline constexpr DWORD kFormatCanHaveStamp = 0x04;
inline constexpr DWORD kFormatProgressive = 0x08;
inline constexpr DWORD kFormatGray8Only = 0x10;
inline constexpr DWORD kFormatBitonal = 0x20;
inline constexpr DWORD kFormatMultiPage = 0x40;
inline constexpr DWORD kFormatFixedPages = 0x80;

// Kinds of a format code row.
inline constexpr DWORD kFormatKindLossless = 0;
inline constexpr DWORD kFormatKindLossy = 1;
inline constexpr DWORD kFormatKindJpeg = 2;
inline constexpr DWORD kFormatKindNotWritable = 3;

// One format code.
struct FormatCodeRow {
    DWORD code;
    DWORD group;
    const char* subFormat; // null: shown as "Standard" by the save dialog
    const char* extension; // the sub-format's own default extension, or null
    DWORD flags;
    ULONGLONG depths; // bit n set: savable with n bits per pixel; 0 = not savable
    DWORD kind;

    BOOL CanSaveDepth(DWORD bits) const { return bits < 64 && (depths >> bits) & 1; }
};

// The program's own format codes.
inline constexpr DWORD kFormatMdc = 8192;
inline constexpr DWORD kFormatEcc = 8193;
inline constexpr DWORD kFormatMovie = 8194;
inline constexpr DWORD kFormatWpgVector = 8196;
inline constexpr DWORD kFormatIco = 8197;
inline constexpr DWORD kFormatWpg2 = 8199;
inline constexpr DWORD kFormatWpgVector2 = 8200;
inline constexpr DWORD kFormatCur = 8201;
inline constexpr DWORD kFormatClp = 8202;
inline constexpr DWORD kFormatTga = 8203;
inline constexpr DWORD kFormatCrw = 8204;
inline constexpr DWORD kFormatMrw = 8205;
inline constexpr DWORD kFormatNef = 8206;
inline constexpr DWORD kFormatPnm = 8207;
inline constexpr DWORD kFormatSrf = 8208;
inline constexpr DWORD kFormatCr2 = 8209;
inline constexpr DWORD kFormatRaf = 8210;
// Today's photo formats (groups 523 HEIF, 524 AVIF, 525 WebP, 526 JPEG XL).
inline constexpr DWORD kFormatHeif = 8211;
inline constexpr DWORD kFormatAvif = 8212;
inline constexpr DWORD kFormatWebp = 8213; // lossy
inline constexpr DWORD kFormatWebpLossless = 8214;
inline constexpr DWORD kFormatJxl = 8215;
inline constexpr DWORD kFirstOwnFormat = 8192;

// --- The static tables ----------------------------------------------------------------------

const FormatGroupRow* GetFormatGroupTable(int* count);
const FormatCodeRow* GetFormatCodeTable(int* count);

const FormatGroupRow* FindFormatGroupRow(DWORD groupId);
const FormatCodeRow* FindFormatCodeRow(DWORD code);
// The first row of the group that can be saved in some depth.
const FormatCodeRow* FindFirstSavableCodeRow(DWORD groupId);
// Whether a file of the row's code can be written here: the table gives it depths and the
// kit has a writer for it. The table keeps what the format can hold; what is offered for
// saving is only what is written.
BOOL IsWritableCodeRow(const FormatCodeRow* row);
// The first writable row of the group, or null.
const FormatCodeRow* FindFirstWritableCodeRow(DWORD groupId);

// --- Extension and file-type tables ---------------------------------------------------------

// One extension of the extension table and of the file-type table.
struct ExtensionEntry {
    DWORD key; // the extension's first four characters, zero-padded; 0 for longer ones
    char extension[16];
    char typeName[16];
    DWORD kind; // 2 movie, 0 image
    DWORD disabled;
    const FormatGroupRow* group; // null for a type the user added
};

// Settings of one extension saved by the file types dialog (subkey of the FileTypes key).
struct FileTypeSettings {
    DWORD registerAction = 0;
    DWORD kind = 0;
    DWORD disabled = 0;
    CString type;
    CString description;
};

// "Software\Corvan Software\Glimmora\FileTypes" below HKEY_LOCAL_MACHINE.
inline constexpr const char* kFileTypesKeyPath = "Software\\Corvan Software\\Glimmora\\FileTypes";

// Reads the saved settings (lower-case extension -> settings) and "ScanAllExtensions"; a
// missing key gives an empty map and 0.
void ReadFileTypeSettingsMap(std::map<CString, FileTypeSettings>& map, DWORD* scanAll);

// The built-in extensions, built once per process.
const std::vector<ExtensionEntry>& GetExtensionTable();

// Builds the process-wide file-type table from the extension table and the saved settings.
void RebuildFileTypeTable();
// Extension without the dot, any case; 1 when known, with the entry copied.
int FindFileType(LPCTSTR extension, ExtensionEntry* entry);
// 1 when the extension is a known, enabled type (its type name is copied), or unknown while
// "ScanAllExtensions" is set (the upper-case extension, at most 15 characters); else 0 with an
// empty name. name holds 16 characters, or is null.
int GetImageTypeName(LPCTSTR extension, char* name);
// 1 when the extension is known, enabled and a movie type.
int GetMovieTypeName(LPCTSTR extension, char* name);

// --- Dialog filters and the save format list -------------------------------------------------

struct CSaveFormatEntry {
    CStringArray extensions;
    CString name;
    const FormatGroupRow* group = nullptr;
};

class CSaveFormatList {
public:
    CSaveFormatList() = default;
    CSaveFormatList(const CSaveFormatList&) = delete;
    CSaveFormatList& operator=(const CSaveFormatList&) = delete;

    CSaveFormatEntry* FindGroup(DWORD groupId) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CSaveFormatEntry* GetAt(int index) const { return m_entries[index].get(); }
    void Add(std::unique_ptr<CSaveFormatEntry> entry) { m_entries.push_back(std::move(entry)); }
    void RemoveAll() { m_entries.clear(); }

private:
    std::vector<std::unique_ptr<CSaveFormatEntry>> m_entries;
};

// The open dialog's filter ("name|patterns|" pairs); 1.
int BuildOpenFilter(CString& filter);
// The savable groups (codes: a list ending with 0, or null for all); 1.
int BuildSaveFormatList(
    CString& filter, CSaveFormatList& list, BOOL multiPageOnly, const DWORD* codes);
