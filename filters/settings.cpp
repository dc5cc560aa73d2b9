// filters/settings.cpp
//
// The settings functions over the registry layer and the filter library's text and path
// helpers. Every registry failure falls back silently: reads give their defaults, writes do
// nothing.
#include "filters/settings.h"

#include "filters/internal/filter_strings.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Settings calls keep no state between them: each opens its section key through
// OpenSettingsSection, does one read or write and closes the key again. Numbers are written as
// four little-endian bytes, texts together with their closing NUL. The recently-used list is one
// such text, joined with line feeds on saving and cut apart on loading by GetDelimitedToken, which
// also cuts folder paths into levels for EnsureFolderExists. GetHelpFilePath combines a stored
// setting with the path helpers.
constexpr const char* kProductKey = "Software\\Corvan Software\\Glimmora";
constexpr REGSAM kSectionAccess = 0x2001F; // read, create subkeys, set values

// stat follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// for whatever reason counts as no folder.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace component_settings {

// RegCreateKeyEx opens a key or makes it, so even a read leaves an empty section behind where none
// was.
HKEY OpenSettingsSection(LPCSTR section)
{
    if (!section)
        return nullptr;
    HKEY product = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, kSectionAccess, nullptr,
            &product, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    HKEY key = nullptr;
    const LSTATUS status
        = RegCreateKeyEx(product, section, 0, nullptr, 0, kSectionAccess, nullptr, &key, nullptr);
    // The section's handle stays valid without its parent's, so the product key is closed on both
    // outcomes.
    RegCloseKey(product);
    return status == ERROR_SUCCESS ? key : nullptr;
}

DWORD ReadSettingDword(LPCSTR section, LPCSTR valueName, DWORD defaultValue)
{
    HKEY key = OpenSettingsSection(section);
    if (!key)
        return defaultValue;
    // The zeroes fill in for bytes a shorter value lacks: the stored bytes 2C 01 read as 0x012C,
    // which is 300.
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes, type = 0;
    const LSTATUS status = RegQueryValueEx(key, valueName, nullptr, &type, bytes, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return defaultValue;
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // be shifted into the sign bit.
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

void WriteSettingDword(LPCSTR section, LPCSTR valueName, DWORD value)
{
    HKEY key = OpenSettingsSection(section);
    if (!key)
        return;
    const BYTE bytes[4] = { BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24) };
    RegSetValueEx(key, valueName, 0, REG_DWORD, bytes, sizeof bytes);
    RegCloseKey(key);
}

std::string ReadSettingString(LPCSTR section, LPCSTR valueName, LPCSTR defaultText)
{
    const std::string fallback = defaultText ? defaultText : "";
    HKEY key = OpenSettingsSection(section);
    if (!key)
        return fallback;
    DWORD size = 0, type = 0;
    std::string result = fallback;
    // The first query only learns the size, the second fetches the data. If the second fails, for
    // example because the value grew in between, the fallback stands.
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // The extra zero byte ends the text even when the stored data has no NUL of its own.
        std::vector<char> buffer(size_t(size) + 1, '\0');
        if (RegQueryValueEx(
                key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size)
            == ERROR_SUCCESS)
            result.assign(buffer.data());
    }
    RegCloseKey(key);
    return result;
}

void WriteSettingString(LPCSTR section, LPCSTR valueName, LPCSTR text)
{
    HKEY key = OpenSettingsSection(section);
    if (!key)
        return;
    if (text)
        RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
            static_cast<DWORD>(strlen(text) + 1));
    else
        RegDeleteValue(key, valueName);
    RegCloseKey(key);
}

// Skips n separators, then takes the text up to the next one. For "a,,b" piece 1 is empty but
// found, and piece 3 gives 0; an empty text still has one empty piece. Since out is cleared first,
// it must not be the same string as text.
int GetDelimitedToken(std::string& out, const std::string& text, int n, char separator)
{
    out.clear();
    if (n < 0)
        return 0;
    size_t start = 0;
    for (int piece = 0; piece < n; ++piece) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos)
            return 0;
        start = at + 1;
    }
    const size_t end = text.find(separator, start);
    out = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return 1;
}

std::vector<std::string> LoadMruList(LPCSTR section, LPCSTR valueName)
{
    std::vector<std::string> entries;
    if (!section || !valueName)
        return entries;
    const std::string text = ReadSettingString(section, valueName, nullptr);
    std::string piece;
    // The line feed after the last entry yields one more, empty piece, which is found but not
    // kept.
    for (int i = 0; GetDelimitedToken(piece, text, i, '\n'); ++i) {
        if (!piece.empty())
            entries.push_back(piece);
    }
    return entries;
}

bool SaveMruList(LPCSTR section, LPCSTR valueName, const std::string& editText,
    const std::vector<std::string>& items)
{
    if (!section || !valueName)
        return false;
    std::string text;
    size_t count = 0;
    if (!editText.empty()) {
        text = editText + "\n";
        count = 1;
    }
    for (const std::string& item : items) {
        if (count >= kMaxMruEntries)
            break;
        // Skipped items do not use up the limit. With "/b.txt" as edit text, the items "/a.txt"
        // and "/B.TXT" are stored as "/b.txt", "/a.txt".
        if (item.empty() || strcasecmp(item.c_str(), editText.c_str()) == 0)
            continue;
        text += item + "\n";
        ++count;
    }
    WriteSettingString(section, valueName, text.c_str());
    return true;
}

LPSTR AllocTextBuffer(size_t n)
{
    return static_cast<LPSTR>(calloc(n + 1, 1));
}

// Takes ownership of the block, which must come from malloc or calloc because free releases it.
// Null is accepted and gives an empty text.
void AssignHeapText(LPSTR heapText, std::string& out)
{
    out = heapText ? heapText : "";
    free(heapText);
}

std::string JoinPath(const std::string& first, LPCSTR second)
{
    if (!second)
        return {};
    std::string result = first;
    if (!first.empty() && first.back() != '/' && second[0] != '/')
        result += '/';
    return result + second;
}

std::string GetFolderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // Without this case the root's slash would be cut off, and "/x.txt" would look like a bare
    // name.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int EnsureFolderExists(
    HWND owner, const std::string& folder, BOOL ask, BOOL report, const FolderQuestion& question)
{
    if (IsFolder(folder))
        return 1;
    std::vector<std::string> pieces;
    std::string piece;
    // Leading, doubled and trailing slashes give empty pieces, which are dropped; a leading one is
    // put back when prefix is built.
    for (int i = 0; GetDelimitedToken(piece, folder, i, '/'); ++i) {
        if (!piece.empty())
            pieces.push_back(piece);
    }
    if (pieces.size() <= 1)
        return 1;
    std::string prefix = folder[0] == '/' ? "/" + pieces[0] : pieces[0];
    // Walks from the top level down, since a folder can only be made inside an existing one:
    // "/data/a/b" tries "/data", "/data/a", "/data/a/b". The exit inside the loop keeps pieces[i +
    // 1] in range.
    for (size_t i = 0;; ++i) {
        if (!IsFolder(prefix)) {
            if (ask && question && !question(prefix))
                return 0;
            // A failed creation is accepted if the folder exists by now, as when another process
            // made it meanwhile.
            if (!CreateDirectory(prefix.c_str(), nullptr) && !IsFolder(prefix))
                return 0;
        }
        if (i + 1 == pieces.size())
            return 1;
        prefix = JoinPath(prefix, pieces[i + 1].c_str());
    }
}

// One pass from left to right that never rescans the inserted argument, so a file name containing
// "%1" comes out unchanged. With the argument "x", "5% of %1, %2" becomes "5% of x, ?".
std::string FormatPercentArgs(const std::string& templateText, const std::string& argument)
{
    std::string out;
    for (size_t i = 0; i < templateText.size(); ++i) {
        const char c = templateText[i];
        const char next = i + 1 < templateText.size() ? templateText[i + 1] : '\0';
        if (c != '%' || next == '\0') {
            out += c;
        } else if (next == '1') {
            out += argument;
            ++i;
        } else if ((next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z')) {
            out += '?';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

const std::string& LoadResourceString(UINT id, std::string& out)
{
    if (const char* text = corvacnv::FindString(id))
        out = text;
    return out;
}

std::string GetHelpFilePath()
{
    std::string folder = ReadSettingString("General", "Path", nullptr);
    if (folder.empty()) {
        // If no program path is filled in, the zeroed buffer gives an empty folder and the result
        // is the bare file name.
        char program[4096] = {};
        GetModuleFileName(nullptr, program, sizeof program);
        folder = GetFolderOfPath(program);
    }
    return JoinPath(folder, "corva.hlp");
}

} // namespace component_settings
