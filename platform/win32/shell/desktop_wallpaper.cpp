// platform/win32/shell/desktop_wallpaper.cpp
//
// SystemParametersInfo's wallpaper actions over the desktop session's settings. GSettings is
// used in process (so GSETTINGS_BACKEND applies); xfconf through its command-line tool, started
// with an argument vector and never through a shell.
#include "platform/win32/shell/desktop_wallpaper.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace glimmora::shell {

namespace {

constexpr const char* kGnomeBackground = "org.gnome.desktop.background";
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

class GSettingsWallpaperBackend final : public DesktopWallpaperBackend {
public:
    explicit GSettingsWallpaperBackend(GSettingsSchema* schema)
        : m_schema(schema)
    {
    }
    ~GSettingsWallpaperBackend() override { g_settings_schema_unref(m_schema); }
    const char* Name() const override { return "gsettings"; }

    bool Read(std::string& picture) override
    {
        GSettings* settings = g_settings_new_full(m_schema, nullptr, nullptr);
        gchar* uri = g_settings_get_string(settings, "picture-uri");
        picture.clear();
        if (uri && *uri) {
            gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
            picture = path ? path : uri; // a picture that is no local file keeps its URI
            g_free(path);
        }
        g_free(uri);
        g_object_unref(settings);
        return true;
    }

    bool Write(const DesktopWallpaper& wallpaper) override
    {
        std::string uri;
        if (!wallpaper.picture.empty()) {
            gchar* made = g_filename_to_uri(wallpaper.picture.c_str(), nullptr, nullptr);
            if (!made)
                return false; // a relative path names no picture the desktop can find
            uri = made;
            g_free(made);
        }
        GSettings* settings = g_settings_new_full(m_schema, nullptr, nullptr);
        bool ok = g_settings_set_string(settings, "picture-uri", uri.c_str());
        if (g_settings_schema_has_key(m_schema, "picture-uri-dark"))
            ok = g_settings_set_string(settings, "picture-uri-dark", uri.c_str()) && ok;
        ok = g_settings_set_string(settings, "picture-options", GnomePictureOptions(wallpaper))
            && ok;
        g_settings_sync();
        g_object_unref(settings);
        return ok;
    }

private:
    GSettingsSchema* m_schema;
};

// Runs xfconf-query with args; its standard output in out. False when it can't run or fails.
bool RunXfconfQuery(const std::vector<std::string>& args, std::string* out)
{
    std::vector<gchar*> argv;
    argv.push_back(const_cast<gchar*>("xfconf-query"));
    argv.push_back(const_cast<gchar*>("-c"));
    argv.push_back(const_cast<gchar*>("xfce4-desktop"));
    for (const auto& arg : args)
        argv.push_back(const_cast<gchar*>(arg.c_str()));
    argv.push_back(nullptr);
    gchar* output = nullptr;
    gint status = 0;
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
        nullptr, &output, nullptr, &status, nullptr);
    const bool ok = ran && g_spawn_check_wait_status(status, nullptr);
    if (ok && out)
        *out = output ? output : "";
    g_free(output);
    return ok;
}

std::vector<std::string> XfconfProperties(const char* suffix)
{
    std::string list;
    std::vector<std::string> found;
    if (!RunXfconfQuery({ "-l" }, &list))
        return found;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        const size_t n = std::strlen(suffix);
        if (line.size() > n && line.compare(line.size() - n, n, suffix) == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

class XfconfWallpaperBackend final : public DesktopWallpaperBackend {
public:
    const char* Name() const override { return "xfconf"; }

    bool Read(std::string& picture) override
    {
        const auto images = XfconfProperties("/last-image");
        picture.clear();
        if (images.empty())
            return true;
        std::string value;
        if (!RunXfconfQuery({ "-p", images.front() }, &value))
            return false;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        picture = value;
        return true;
    }

    bool Write(const DesktopWallpaper& wallpaper) override
    {
        const auto images = XfconfProperties("/last-image");
        if (images.empty())
            return false;
        // xfce4-desktop's image-style: 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled,
        // 5 zoomed.
        int style = 1;
        if (wallpaper.picture.empty())
            style = 0;
        else if (wallpaper.tile)
            style = 2;
        else if (wallpaper.style == 2)
            style = 3;
        else if (wallpaper.style == 6)
            style = 4;
        else if (wallpaper.style == 10 || wallpaper.style == 22)
            style = 5;
        bool ok = true;
        for (const auto& image : images) {
            const std::string base = image.substr(0, image.size() - std::strlen("/last-image"));
            if (!wallpaper.picture.empty())
                ok = RunXfconfQuery({ "-p", image, "-s", wallpaper.picture }, nullptr) && ok;
            ok = RunXfconfQuery({ "-p", base + "/image-style", "-n", "-t", "int", "-s",
                                    std::to_string(style) },
                     nullptr)
                && ok;
        }
        return ok;
    }
};

std::mutex g_backendLock;
std::unique_ptr<DesktopWallpaperBackend> g_backend;

UINT DesktopNumber(HKEY key, const char* name)
{
    char text[32] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size)
        != ERROR_SUCCESS)
        return 0;
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, text, sizeof value);
        return value;
    }
    return static_cast<UINT>(std::strtoul(text, nullptr, 10));
}

BOOL DeskWallpaper(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    std::lock_guard<std::mutex> lock(g_backendLock);
    if (!g_backend) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    try {
        if (uiAction == SPI_GETDESKWALLPAPER) {
            if (!pvParam || uiParam == 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            std::string picture;
            SetLastError(ERROR_SUCCESS);
            if (!g_backend->Read(picture)) {
                if (GetLastError() == ERROR_SUCCESS)
                    SetLastError(ERROR_NOT_SUPPORTED);
                return FALSE;
            }
            const size_t n = std::min<size_t>(picture.size(), uiParam - 1);
            std::memcpy(pvParam, picture.data(), n);
            static_cast<char*>(pvParam)[n] = '\0';
            return TRUE;
        }
        DesktopWallpaper wallpaper;
        if (pvParam)
            wallpaper.picture = static_cast<const char*>(pvParam);
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_ALL_ACCESS, &key)
            == ERROR_SUCCESS) {
            wallpaper.tile = DesktopNumber(key, "TileWallpaper");
            wallpaper.style = DesktopNumber(key, "WallpaperStyle");
            if (fWinIni & SPIF_UPDATEINIFILE)
                RegSetValueEx(key, "Wallpaper", 0, REG_SZ,
                    reinterpret_cast<const BYTE*>(wallpaper.picture.c_str()),
                    static_cast<DWORD>(wallpaper.picture.size() + 1));
            RegCloseKey(key);
        }
        // A backend that knows why it failed (a missing or damaged picture) says so.
        SetLastError(ERROR_SUCCESS);
        if (!g_backend->Write(wallpaper)) {
            if (GetLastError() == ERROR_SUCCESS)
                SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

bool DesktopNameHas(const char* desktops, const char* name)
{
    if (!desktops)
        return false;
    gchar* lower = g_ascii_strdown(desktops, -1);
    gchar* wanted = g_ascii_strdown(name, -1);
    const bool has = std::strstr(lower, wanted) != nullptr;
    g_free(lower);
    g_free(wanted);
    return has;
}

} // namespace

const char* GnomePictureOptions(const DesktopWallpaper& wallpaper)
{
    if (wallpaper.picture.empty())
        return "none";
    if (wallpaper.tile)
        return "wallpaper";
    switch (wallpaper.style) {
    case 2:
        return "stretched";
    case 6:
        return "scaled";
    case 10:
        return "zoom";
    case 22:
        return "spanned";
    default:
        return "centered";
    }
}

std::unique_ptr<DesktopWallpaperBackend> MakeGSettingsWallpaperBackend()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeBackground, TRUE);
    if (!schema)
        return nullptr;
    return std::make_unique<GSettingsWallpaperBackend>(schema);
}

std::unique_ptr<DesktopWallpaperBackend> MakeXfconfWallpaperBackend()
{
    gchar* tool = g_find_program_in_path("xfconf-query");
    if (!tool)
        return nullptr;
    g_free(tool);
    return std::make_unique<XfconfWallpaperBackend>();
}

std::unique_ptr<DesktopWallpaperBackend> DetectDesktopWallpaperBackend()
{
    if (DesktopNameHas(g_getenv("XDG_CURRENT_DESKTOP"), "xfce")) {
        if (auto xfconf = MakeXfconfWallpaperBackend())
            return xfconf;
    }
    if (auto gsettings = MakeGSettingsWallpaperBackend())
        return gsettings;
    return MakeRootWindowWallpaperBackend(nullptr);
}

void UseDesktopWallpaperBackend(std::unique_ptr<DesktopWallpaperBackend> backend)
{
    if (!backend)
        backend = DetectDesktopWallpaperBackend();
    std::lock_guard<std::mutex> lock(g_backendLock);
    g_backend = std::move(backend);
    glimmora::user::SetDeskWallpaperHandler(g_backend ? &DeskWallpaper : nullptr);
}

void EnsureDesktopWallpaperBackend()
{
    {
        std::lock_guard<std::mutex> lock(g_backendLock);
        if (g_backend)
            return;
    }
    auto detected = DetectDesktopWallpaperBackend();
    std::lock_guard<std::mutex> lock(g_backendLock);
    if (g_backend || !detected)
        return;
    g_backend = std::move(detected);
    glimmora::user::SetDeskWallpaperHandler(&DeskWallpaper);
}

} // namespace glimmora::shell
