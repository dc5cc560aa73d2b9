// filters/settings.h
//
// The settings functions the component libraries and small programs share: sections below
// HKCU\Software\Corvan Software\Glimmora opened with one call, numbers and texts read with a
// default and written without a word on failure; and the filter library's text and path
// helpers (pieces of a delimited text, heap texts, joining paths and making folders, "%1"
// templates, the library's strings, the help file). Paths use '/' as every path here does.
#pragma once

#include "platform/win32/registry/registry.h"

#include <functional>
#include <string>
#include <vector>

// The functions live in a namespace of their own so that a program which links them beside
// the main library's settings functions of the same names (the album program offers the
// filters in its own process) keeps one definition of each; the component programs name them
// as they stand through the declarations at the end.
namespace component_settings {

// The section key (read, create-subkey and set-value access), which the caller closes, or
// null when any level cannot be opened or made. The section may hold several levels.
HKEY OpenSettingsSection(LPCSTR section);
// Any stored value of at most four bytes is taken as the little-endian number in its bytes,
// whatever its type; missing, longer or unreadable gives the default.
DWORD ReadSettingDword(LPCSTR section, LPCSTR valueName, DWORD defaultValue);
void WriteSettingDword(LPCSTR section, LPCSTR valueName, DWORD value);
// The stored text up to its first NUL; the default (or "") when it cannot be read.
std::string ReadSettingString(LPCSTR section, LPCSTR valueName, LPCSTR defaultText);
// Null text deletes the value.
void WriteSettingString(LPCSTR section, LPCSTR valueName, LPCSTR text);

// Piece n (from 0) of text cut at separator: 1 with the piece in out (an empty piece clears
// it), or 0 with out cleared when there are fewer pieces.
int GetDelimitedToken(std::string& out, const std::string& text, int n, char separator);

// The recently-used list of file paths of the options dialogs, kept as one text value: the
// entries, most recent first, each followed by a line feed, at most kMaxMruEntries. The
// dialogs' combo boxes fill from and save to these.
inline constexpr size_t kMaxMruEntries = 20;
// The non-empty entries of the stored value, in stored order (none when it is missing).
std::vector<std::string> LoadMruList(LPCSTR section, LPCSTR valueName);
// Stores the edit text first when it is not empty, then each non-empty item that differs from
// the edit text without regard to case, while fewer than kMaxMruEntries are stored. False
// only when the section or value name is missing.
bool SaveMruList(LPCSTR section, LPCSTR valueName, const std::string& editText,
    const std::vector<std::string>& items);

// A heap block of n + 1 bytes (zeroed), and handing one to a string, which frees the block.
LPSTR AllocTextBuffer(size_t n);
void AssignHeapText(LPSTR heapText, std::string& out);

// first, a '/' when first is not empty, does not end with one and second does not begin
// with one, then second; a null second gives "".
std::string JoinPath(const std::string& first, LPCSTR second);
// The folder of a file path without a trailing '/' ("/data/x.txt" gives "/data"); a file in
// the root gives "/", a bare name "".
std::string GetFolderOfPath(const std::string& path);

// Asked for each missing folder on the way when the ask flag is set: true to create it.
using FolderQuestion = std::function<bool(const std::string& folder)>;
// 1 when the folder exists or every missing level was made; 0 when a question was answered
// no or a level could not be made (the levels made before stay). A path of one level that
// does not exist gives 1 and makes nothing. With the ask flag and no question to ask, the
// folders are made without asking.
int EnsureFolderExists(HWND owner, const std::string& folder, BOOL ask, BOOL report,
    const FolderQuestion& question = {});

// The template with "%1" replaced by the argument; any other "%" followed by a digit or a
// capital letter becomes "?"; any other "%" stays.
std::string FormatPercentArgs(const std::string& templateText, const std::string& argument);

// The library's string of that id into out (which keeps its text when there is none);
// returns out.
const std::string& LoadResourceString(UINT id, std::string& out);

// "corva.hlp" in the main library's folder: General\Path when set, else the program's folder.
std::string GetHelpFilePath();

} // namespace component_settings

using component_settings::AllocTextBuffer;
using component_settings::AssignHeapText;
using component_settings::EnsureFolderExists;
using component_settings::FolderQuestion;
using component_settings::FormatPercentArgs;
using component_settings::GetDelimitedToken;
using component_settings::GetFolderOfPath;
using component_settings::GetHelpFilePath;
using component_settings::JoinPath;
using component_settings::kMaxMruEntries;
using component_settings::LoadMruList;
using component_settings::LoadResourceString;
using component_settings::OpenSettingsSection;
using component_settings::ReadSettingDword;
using component_settings::ReadSettingString;
using component_settings::SaveMruList;
using component_settings::WriteSettingDword;
using component_settings::WriteSettingString;
