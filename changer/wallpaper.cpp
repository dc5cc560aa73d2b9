// changer/wallpaper.cpp
//
// The desktop wallpaper settings the changer captures, writes and restores.
#include "changer/internal/wallpaper.h"

#include "changer/internal/stream_io.h"
#include "core/settings.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"

#include <cstdlib>
#include <string>

namespace corvace {

namespace {

// Swaps the desktop's wallpaper settings: the present ones are captured, the given ones go into
// the Desktop registry key, then the desktop itself is told. ApplyWallpaperSettings keeps that
// order and leaves the reason for a failure in the thread's last error, the kind of code
// WallpaperProblemText puts into words. KeepWallpaperProblem stores a problem text in the
// settings; ChangerWallpaperProblem reads it back, or probes the desktop when none is kept.
constexpr const char* kDesktopKey = "Control Panel\\Desktop";
// Where the last problem with the desktop is kept, in the changer's settings section.
constexpr const char* kWallpaperProblemValue = "WallpaperProblem";

std::string ReadEntry(HKEY key, const char* name)
{
    if (!key)
        return {};
    char text[MAX_PATH + 1] = {};
    // One byte less than the buffer, so the text stays terminated even if the stored value has no
    // NUL. A longer value fails the query and reads as empty.
    DWORD size = MAX_PATH;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size)
            != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    return std::string(text);
}

LONG ReadNumber(HKEY key, const char* name)
{
    return static_cast<LONG>(std::strtol(ReadEntry(key, name).c_str(), nullptr, 10));
}

void WriteEntry(HKEY key, const char* name, const std::string& text)
{
    // The size counts the closing NUL: "10" is stored as 3 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>(text.size() + 1));
}

// The picture the desktop shows: the desktop's own word when it can be asked, else the
// Desktop key's entry.
std::string CurrentWallpaper(HKEY key)
{
    char text[MAX_PATH + 1] = {};
    if (SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, text, 0))
        return text;
    return ReadEntry(key, "Wallpaper");
}

} // namespace

std::string ChangerBitmapPath()
{
    return glimmora::DataHome() + "/" + kChangerBitmapName;
}

void EnsureDesktopBackend()
{
    glimmora::shell::EnsureDesktopWallpaperBackend();
}

bool ApplyWallpaperSettings(const ChangerOptions& apply, ChangerOptions& captured)
{
    HKEY key = nullptr;
    // Failing to open the key does not end the call: entries then read as empty or 0, the writes
    // are skipped, and the desktop is still told.
    if (RegCreateKeyEx(
            HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        key = nullptr;

    const std::string current = CurrentWallpaper(key);
    // While the changer's own bitmap is showing, captured keeps what it held, so a second change
    // does not replace the earlier picture with the changer's. This must precede the writes below,
    // which overwrite the same entries.
    if (!current.empty() && current.find(kChangerBitmapName) == std::string::npos) {
        captured.wallpaper = TextFromUtf8(current);
        captured.pattern = TextFromUtf8(ReadEntry(key, "Pattern"));
        // Captured tile and style go to desktopTile and desktopStyle, apart from the dwTile and
        // dwStyle applied below.
        captured.desktopTile = static_cast<ULONG>(ReadNumber(key, "TileWallpaper"));
        captured.desktopStyle = static_cast<ULONG>(ReadNumber(key, "WallpaperStyle"));
        captured.ptOrigin
            = POINT { ReadNumber(key, "WallpaperOriginX"), ReadNumber(key, "WallpaperOriginY") };
    }

    if (key) {
        WriteEntry(key, "TileWallpaper", std::to_string(apply.dwTile));
        WriteEntry(key, "WallpaperStyle", std::to_string(apply.dwStyle));
        WriteEntry(key, "WallpaperOriginX", std::to_string(apply.ptOrigin.x));
        WriteEntry(key, "WallpaperOriginY", std::to_string(apply.ptOrigin.y));
        if (apply.pattern)
            WriteEntry(key, "Pattern", Utf8FromText(apply.pattern));
        else
            RegDeleteValue(key, "Pattern");
    }

    std::string wallpaper = Utf8FromText(apply.wallpaper);
    // Cleared so that a failure that sets no code does not report an older one.
    SetLastError(ERROR_SUCCESS);
    const bool told = SystemParametersInfo(
        SPI_SETDESKWALLPAPER, 0, wallpaper.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    // Taken at once, since the registry calls below may change the last error; it is put back for
    // the caller at the end.
    const DWORD error = told ? ERROR_SUCCESS : GetLastError();
    if (!told && key)
        WriteEntry(
            key, "Wallpaper", wallpaper); // the desktop can't be told; the entry still says it
    if (key)
        RegCloseKey(key);
    SetLastError(error);
    return told;
}

std::string WallpaperProblemText(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_DATA)
        return "The wallpaper changer could not set the desktop's wallpaper: the desktop did "
               "not take the picture \""
            + ChangerBitmapPath() + "\".";
    return "The wallpaper changer cannot set the desktop's wallpaper here: neither the "
           "desktop's own settings (GNOME, Xfce) nor an X display's root window could be "
           "reached. No picture is shown until one of them can be.";
}

void KeepWallpaperProblem(const std::string& text)
{
    if (std::string(ReadSettingString(kChangerSection, kWallpaperProblemValue, "")) == text)
        return;
    // Empty text means no problem, so the value is removed.
    if (text.empty())
        DeleteSetting(kChangerSection, kWallpaperProblemValue);
    else
        WriteSettingString(kChangerSection, kWallpaperProblemValue, text.c_str());
}

} // namespace corvace

std::string ChangerWallpaperProblem()
{
    const std::string kept
        = ReadSettingString(kChangerSection, corvace::kWallpaperProblemValue, "").GetString();
    // A kept problem wins over the desktop's present condition.
    if (!kept.empty())
        return kept;
    if (!glimmora::shell::FindDesktopWallpaperWay(nullptr))
        return corvace::WallpaperProblemText(ERROR_NOT_SUPPORTED);
    return {};
}
