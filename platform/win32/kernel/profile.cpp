// platform/win32/kernel/profile.cpp
//
// Private profile files. A file is read whole into a list of lines, each classified as a
// section header, a key or anything else (comments, blanks, lines without '='); lookups
// walk that list, and a write edits it and writes every line back, so what a write does not
// touch keeps its exact text. Sections: the line model, reading and lookups, the buffer
// rules of the read calls, saving, the Win32 calls.
#include "platform/win32/kernel/profile.h"

#include "platform/win32/kernel/file.h"
#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace glimmora {
namespace {

// --- The line model --------------------------------------------------------------------------

constexpr const char* kBlanks = " \t\r\f\v";

struct IniLine {
    enum Kind { Other, Section, Key };
    std::string raw; // as in the file, without its '\n' (a '\r' of a CRLF file stays)
    Kind kind = Other;
    std::string name; // section or key name, trimmed
    std::string value; // a key's value, trimmed
};

struct IniFile {
    std::vector<IniLine> lines;
    bool crlf = false; // new lines follow the file's own line ends
};

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// Section and key names compare ignoring ASCII case only: strcasecmp would fold other bytes
// by the locale, and names are UTF-8.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

IniLine Classify(std::string raw)
{
    IniLine line;
    line.raw = std::move(raw);
    std::string t = Trim(line.raw);
    if (t.empty() || t[0] == ';')
        return line;
    if (t[0] == '[') {
        size_t close = t.find(']');
        line.kind = IniLine::Section;
        line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return line;
    line.kind = IniLine::Key;
    line.name = Trim(t.substr(0, eq));
    line.value = Trim(t.substr(eq + 1));
    return line;
}

IniLine NewLine(const IniFile& ini, std::string text)
{
    if (ini.crlf)
        text += '\r';
    return Classify(std::move(text));
}

// --- Reading and lookups ---------------------------------------------------------------------

// Reads and splits a file. A missing file is an empty one; any other failure is false with
// errno set.
bool LoadIni(const char* path, IniFile& ini)
{
    ini = IniFile();
    int fd = os::Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    std::string text;
    char buf[16 * 1024];
    for (;;) {
        ssize_t n = os::Read(fd, buf, sizeof buf);
        if (n < 0) {
            int saved = errno;
            os::Close(fd);
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    os::Close(fd);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ini.lines.push_back(Classify(text.substr(start, end - start)));
        start = end + 1;
    }
    ini.crlf = !ini.lines.empty() && !ini.lines[0].raw.empty() && ini.lines[0].raw.back() == '\r';
    return true;
}

// Calls visit(index) for every line inside a section named app (headers excluded). Sections
// of the same name are read as one, in file order.
template <typename Visit>
void ForEachLineOfSection(const IniFile& ini, const std::string& app, Visit visit)
{
    bool inside = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const IniLine& line = ini.lines[i];
        if (line.kind == IniLine::Section)
            inside = SameName(line.name, app);
        else if (inside && !visit(i))
            return;
    }
}

// Index of the first line setting key in section app, or -1.
long FindKey(const IniFile& ini, const std::string& app, const std::string& key)
{
    long found = -1;
    ForEachLineOfSection(ini, app, [&](size_t i) {
        if (ini.lines[i].kind == IniLine::Key && SameName(ini.lines[i].name, key)) {
            found = static_cast<long>(i);
            return false;
        }
        return true;
    });
    return found;
}

void AddUnique(std::vector<std::string>& names, const std::string& name)
{
    for (const auto& n : names)
        if (SameName(n, name))
            return;
    names.push_back(name);
}

std::vector<std::string> SectionNames(const IniFile& ini)
{
    std::vector<std::string> names;
    for (const auto& line : ini.lines)
        if (line.kind == IniLine::Section)
            AddUnique(names, line.name);
    return names;
}

std::vector<std::string> KeyNames(const IniFile& ini, const std::string& app)
{
    std::vector<std::string> names;
    ForEachLineOfSection(ini, app, [&](size_t i) {
        if (ini.lines[i].kind == IniLine::Key)
            AddUnique(names, ini.lines[i].name);
        return true;
    });
    return names;
}

// --- Buffer rules of the read calls ----------------------------------------------------------

DWORD CopyValue(const std::string& value, LPSTR out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names each followed by a zero, then one more zero. A list that does not fit keeps what
// fits of the name that overflows and ends with two zeros.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const auto& name : names) {
        if (pos + name.size() + 2 > size) {
            if (pos < size - 2)
                std::memcpy(out + pos, name.data(), size - 2 - pos);
            out[size - 2] = '\0';
            out[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(out + pos, name.c_str(), name.size() + 1);
        pos += name.size() + 1;
    }
    out[pos] = '\0';
    if (pos == 0)
        out[1] = '\0'; // an empty list reads as two zeros, as a caller scanning pairs expects
    return static_cast<DWORD>(pos);
}

// --- Saving ----------------------------------------------------------------------------------

// Writes the lines through a temporary file that replaces path whole. mode is the old file's
// permission bits, or -1 for a new file (the umask decides). False with errno set and the
// old file untouched.
bool SaveIni(const std::string& path, const IniFile& ini, int mode)
{
    std::string text;
    for (const auto& line : ini.lines) {
        text += line.raw;
        text += '\n';
    }
    return os::ReplaceFile(path, 0666, [&](int fd) {
        return os::WriteAll(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
            && (mode < 0 || fchmod(fd, static_cast<mode_t>(mode)) == 0);
    });
}

// Edits the lines for one write; false when nothing changed.
bool ApplyWrite(IniFile& ini, const std::string& app, const char* key, const char* value)
{
    if (!key) {
        // Remove every section of that name with all its lines.
        bool changed = false;
        bool inside = false;
        std::vector<IniLine> kept;
        for (auto& line : ini.lines) {
            if (line.kind == IniLine::Section)
                inside = SameName(line.name, app);
            if (inside)
                changed = true;
            else
                kept.push_back(std::move(line));
        }
        ini.lines = std::move(kept);
        return changed;
    }
    const std::string key_name = Trim(key);
    if (!value) {
        bool changed = false;
        for (long i; (i = FindKey(ini, app, key_name)) >= 0; changed = true)
            ini.lines.erase(ini.lines.begin() + i);
        return changed;
    }
    long at = FindKey(ini, app, key_name);
    if (at >= 0) {
        // Keep the spelling of the key already in the file.
        IniLine& line = ini.lines[static_cast<size_t>(at)];
        IniLine replaced = NewLine(ini, line.name + "=" + value);
        if (replaced.raw == line.raw)
            return false;
        line = std::move(replaced);
        return true;
    }
    // A new key goes after the last non-blank line of the first section of that name, so
    // blank lines that separate it from the next section stay where they are.
    long header = -1;
    for (size_t i = 0; i < ini.lines.size() && header < 0; ++i)
        if (ini.lines[i].kind == IniLine::Section && SameName(ini.lines[i].name, app))
            header = static_cast<long>(i);
    IniLine entry = NewLine(ini, key_name + "=" + value);
    if (header >= 0) {
        size_t insert = static_cast<size_t>(header) + 1;
        for (size_t i = insert; i < ini.lines.size() && ini.lines[i].kind != IniLine::Section; ++i)
            if (!Trim(ini.lines[i].raw).empty())
                insert = i + 1;
        ini.lines.insert(ini.lines.begin() + static_cast<long>(insert), std::move(entry));
        return true;
    }
    if (!ini.lines.empty() && !Trim(ini.lines.back().raw).empty())
        ini.lines.push_back(NewLine(ini, ""));
    ini.lines.push_back(NewLine(ini, "[" + app + "]"));
    ini.lines.push_back(std::move(entry));
    return true;
}

bool HasLineBreak(const char* s)
{
    return s && (std::strchr(s, '\n') || std::strchr(s, '\r'));
}

} // namespace
} // namespace glimmora

using namespace glimmora;

// --- The Win32 calls -------------------------------------------------------------------------

UINT GetPrivateProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName)
{
    IniFile ini;
    if (!appName || !keyName || !fileName || !LoadIni(fileName, ini))
        return static_cast<UINT>(defaultValue);
    long at = FindKey(ini, Trim(appName), Trim(keyName));
    if (at < 0 || ini.lines[static_cast<size_t>(at)].value.empty())
        return static_cast<UINT>(defaultValue);
    // Decimal digits accumulate modulo 2^32 and a '-' negates the result, so "-1" reads as
    // 0xFFFFFFFF and overlong numbers wrap rather than saturate.
    const char* p = ini.lines[static_cast<size_t>(at)].value.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    UINT result = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        result = result * 10u + static_cast<UINT>(*p - '0');
    return negative ? 0u - result : result;
}

DWORD GetPrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue,
    LPSTR returnedString, DWORD size, LPCSTR fileName)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    IniFile ini;
    if (!LoadIni(fileName, ini))
        ini = IniFile(); // an unreadable file reads as an empty one
    if (!appName)
        return CopyList(SectionNames(ini), returnedString, size);
    if (!keyName)
        return CopyList(KeyNames(ini, Trim(appName)), returnedString, size);
    long at = FindKey(ini, Trim(appName), Trim(keyName));
    if (at >= 0) {
        // One pair of quotes around a value lets it keep blanks at its ends; the quotes
        // themselves are not part of it.
        std::string value = ini.lines[static_cast<size_t>(at)].value;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return CopyValue(value, returnedString, size);
    }
    std::string fallback = defaultValue ? defaultValue : "";
    size_t end = fallback.find_last_not_of(' ');
    fallback.resize(end == std::string::npos ? 0 : end + 1);
    return CopyValue(fallback, returnedString, size);
}

BOOL WritePrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName)
{
    if (!appName || !fileName || !*fileName || HasLineBreak(appName) || HasLineBreak(keyName)
        || HasLineBreak(string) || std::strchr(appName, ']')
        || (keyName && std::strchr(keyName, '='))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Write through a link to the file it names, so the link survives the rename.
    std::string path = fileName;
    if (char* real = realpath(fileName, nullptr)) {
        path = real;
        std::free(real);
    }
    struct stat st;
    bool exists = os::Stat(path.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    IniFile ini;
    if (!LoadIni(path.c_str(), ini)) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (!ApplyWrite(ini, Trim(appName), keyName, string))
        return TRUE;
    if (!SaveIni(path, ini, exists ? static_cast<int>(st.st_mode & 07777) : -1)) {
        SetLastError(Win32ErrorForPath(errno, path.c_str()));
        return FALSE;
    }
    return TRUE;
}
