// platform/win32/shell/desktop_wallpaper.cpp
//
// SystemParametersInfo's wallpaper actions over the desktop session's settings. GSettings is
// used in process (so GSETTINGS_BACKEND applies); xfconf through its command-line tool, started
// with an argument vector and never through a shell. The session's desktop is read from
// XDG_CURRENT_DESKTOP, else from the names on its bus: the GNOME schema is installed on many
// desktops that never read it, and a picture written there reaches no screen.
#include "platform/win32/shell/desktop_wallpaper.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/internal/session_bus.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace glimmora::shell {

namespace {

// Carries SystemParametersInfo's wallpaper actions to one installed backend. DeskWallpaper is the
// handler given to the user layer: it takes g_backendLock, reads the placement from the registry
// and calls Read or Write on g_backend. Detection gathers the session's own settings and the root
// window as candidates, and a fallback backend wraps them when more than one is usable.
// UseDesktopWallpaperBackend or EnsureDesktopWallpaperBackend has to run before the actions,
// because those two register the handler. A failure travels as a false return with the reason in
// the last error.
constexpr const char* kGnomeBackground = "org.gnome.desktop.background";
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

class GSettingsWallpaperBackend final : public DesktopWallpaperBackend {
public:
    // Takes over the caller's reference to the schema, which must not be null; the destructor
    // gives it back, so the caller must not unref it as well.
    explicit GSettingsWallpaperBackend(GSettingsSchema* schema)
        : m_schema(schema)
    {
    }
    ~GSettingsWallpaperBackend() override { g_settings_schema_unref(m_schema); }
    const char* Name() const override { return "gsettings"; }

    bool Read(std::string& picture) override
    {
        // The null backend selects GSettings' default one and the null path the schema's own fixed
        // path.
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
        // GLib aborts the program over a key the schema lacks, so the dark variant is asked for
        // first. The write stands left of && so that it runs even after an earlier one failed.
        if (g_settings_schema_has_key(m_schema, "picture-uri-dark"))
            ok = g_settings_set_string(settings, "picture-uri-dark", uri.c_str()) && ok;
        ok = g_settings_set_string(settings, "picture-options", GnomePictureOptions(wallpaper))
            && ok;
        // dconf takes every write and only later, on its bus, finds it cannot keep it (and
        // says so on stderr alone); once synced, the settings hold the picture only if it was
        // kept.
        g_settings_sync();
        gchar* kept = g_settings_get_string(settings, "picture-uri");
        ok = ok && kept && uri == kept;
        g_free(kept);
        g_object_unref(settings);
        if (!ok)
            SetLastError(ERROR_NOT_SUPPORTED);
        return ok;
    }

private:
    GSettingsSchema* m_schema;
};

// Runs xfconf-query with args; its standard output in out. False when it can't run or fails.
bool RunXfconfQuery(const std::vector<std::string>& args, std::string* out)
{
    // argv only borrows the characters of args, which outlive the synchronous spawn; the casts
    // merely satisfy GLib's parameter type. The closing null marks the end of the vector.
    std::vector<gchar*> argv;
    argv.push_back(const_cast<gchar*>("xfconf-query"));
    argv.push_back(const_cast<gchar*>("-c"));
    argv.push_back(const_cast<gchar*>("xfce4-desktop"));
    for (const auto& arg : args)
        argv.push_back(const_cast<gchar*>(arg.c_str()));
    argv.push_back(nullptr);
    gchar* output = nullptr;
    gint status = 0;
    // Waits until the tool exits. During a wallpaper action g_backendLock is held all that time,
    // so other threads' wallpaper calls wait too.
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
        nullptr, &output, nullptr, &status, nullptr);
    // The status means something only when the spawn succeeded, hence the order. A non-zero exit
    // or death by a signal counts as failure.
    const bool ok = ran && g_spawn_check_wait_status(status, nullptr);
    if (ok && out)
        *out = output ? output : "";
    g_free(output);
    return ok;
}

// Lists the channel's properties, one per line, and keeps those ending in suffix: for
// "/last-image", "/backdrop/screen0/last-image" stays and "/backdrop/screen0/image-style" goes. A
// failed listing gives an empty vector, just as a channel without matches does.
std::vector<std::string> XfconfProperties(const char* suffix)
{
    std::string list;
    std::vector<std::string> found;
    if (!RunXfconfQuery({ "-l" }, &list))
        return found;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        // A last line without a newline still counts; start then passes the end of the list and
        // the loop stops.
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        const size_t n = std::strlen(suffix);
        // The line must be longer than the suffix, so cutting the suffix off in Write always
        // leaves a non-empty base.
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
        // There can be several last-image properties; the first one listed answers for them all.
        if (!RunXfconfQuery({ "-p", images.front() }, &value))
            return false;
        // The tool ends its output with a newline, which would otherwise become part of the path.
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        picture = value;
        return true;
    }

    bool Write(const DesktopWallpaper& wallpaper) override
    {
        const auto images = XfconfProperties("/last-image");
        // Property paths are found by listing, never built here, so without a listed one there is
        // no place to write to.
        if (images.empty()) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        // xfce4-desktop's image-style: 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled,
        // 5 zoomed.
        int style = 1;
        // The order decides: no picture beats tiling, and tiling beats the style, so tile 1 with
        // style 10 gives 2. Style 0 and values not listed stay centred, and 22 shares zoomed with
        // 10 because the list above has no spanned style.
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
        // Goes on after a failure so that the remaining properties still get the picture; one
        // failed call makes the whole write report false.
        for (const auto& image : images) {
            // "/backdrop/screen0/last-image" leaves "/backdrop/screen0", whose sibling
            // "/image-style" is set below.
            const std::string base = image.substr(0, image.size() - std::strlen("/last-image"));
            if (!wallpaper.picture.empty())
                ok = RunXfconfQuery({ "-p", image, "-s", wallpaper.picture }, nullptr) && ok;
            // The -n and -t options create image-style when it does not exist yet; last-image
            // needs neither, as it came from the listing.
            ok = RunXfconfQuery({ "-p", base + "/image-style", "-n", "-t", "int", "-s",
                                    std::to_string(style) },
                     nullptr)
                && ok;
        }
        if (!ok)
            SetLastError(ERROR_NOT_SUPPORTED);
        return ok;
    }
};

// Each way in turn until one takes the picture. A desktop's own settings come first, the root
// window after them: a desktop that draws its own background hides the root window.
class FallbackWallpaperBackend final : public DesktopWallpaperBackend {
public:
    // Needs at least one way and no null among them, which MakeFallbackWallpaperBackend ensures;
    // Read indexes m_ways without a check. The joined name, such as "gsettings+xfconf", is built
    // once so that Name can return a pointer that lives as long as the object.
    explicit FallbackWallpaperBackend(std::vector<std::unique_ptr<DesktopWallpaperBackend>> ways)
        : m_ways(std::move(ways))
    {
        for (const auto& way : m_ways)
            m_name += (m_name.empty() ? "" : "+") + std::string(way->Name());
    }
    const char* Name() const override { return m_name.c_str(); }

    bool Read(std::string& picture) override
    {
        // The way that showed the last picture knows what is shown.
        if (m_ways[m_last]->Read(picture))
            return true;
        for (size_t i = 0; i < m_ways.size(); ++i)
            if (i != m_last && m_ways[i]->Read(picture))
                return true;
        return false;
    }

    bool Write(const DesktopWallpaper& wallpaper) override
    {
        DWORD error = ERROR_NOT_SUPPORTED;
        for (size_t i = 0; i < m_ways.size(); ++i) {
            // Cleared before each try, so an error left by an earlier way is not taken for this
            // one's. A way that fails without setting one counts as ERROR_NOT_SUPPORTED.
            SetLastError(ERROR_SUCCESS);
            if (m_ways[i]->Write(wallpaper)) {
                // Moves only on success, so after a failed write Read still starts with the way
                // that last took a picture, or with the first when none has.
                m_last = i;
                return true;
            }
            // The last way's word stands: it is the one that had the final say.
            error = GetLastError() == ERROR_SUCCESS ? ERROR_NOT_SUPPORTED : GetLastError();
        }
        SetLastError(error);
        return false;
    }

private:
    std::vector<std::unique_ptr<DesktopWallpaperBackend>> m_ways; // never empty
    std::string m_name;
    size_t m_last = 0; // the way that took the last picture
};

// The names owned on the session bus now; empty without a bus or when it does not answer
// within a second.
std::vector<std::string> SessionBusNames()
{
    std::vector<std::string> names;
    GDBusConnection* bus = ConnectSessionBus();
    if (!bus)
        return names;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus",
        "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (reply) {
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply, "(as)", &iter);
        // The "&s" format lends pointers into reply, so the names are copied before reply is
        // released and are not freed one by one.
        while (g_variant_iter_next(iter, "&s", &name))
            names.emplace_back(name);
        g_variant_iter_free(iter);
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return names;
}

bool RunsHeadless()
{
    const char* display = g_getenv("GLIMMORA_DISPLAY");
    return display && std::strcmp(display, "headless") == 0;
}

// Guards g_backend and is held through a whole wallpaper action, so the installed backend serves
// one thread at a time. It is not recursive: a backend that calls FindDesktopWallpaperWay or the
// install functions from Read or Write would deadlock.
std::mutex g_backendLock;
std::unique_ptr<DesktopWallpaperBackend> g_backend;

// Accepts the number as text ("10") or as a REG_DWORD. A failed query or text that does not start
// with a number gives 0, which means not tiled or centred.
UINT DesktopNumber(HKEY key, const char* name)
{
    char text[32] = {};
    // One byte is held back so that the zeroed buffer always ends the text for strtoul, even when
    // the stored string has no terminator.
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
            // A size of 0 has no room for the terminator, and uiParam - 1 below would wrap around
            // to a huge count.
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
            // uiParam counts the terminator: with 10, a path of 12 bytes is cut to 9 and the zero
            // follows.
            const size_t n = std::min<size_t>(picture.size(), uiParam - 1);
            std::memcpy(pvParam, picture.data(), n);
            static_cast<char*>(pvParam)[n] = '\0';
            return TRUE;
        }
        DesktopWallpaper wallpaper;
        if (pvParam)
            wallpaper.picture = static_cast<const char*>(pvParam);
        HKEY key = nullptr;
        // The placement comes from the registry, not from the call, so a program has to store
        // TileWallpaper and WallpaperStyle first. If the key does not open, both stay 0 and the
        // picture is set centred.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_ALL_ACCESS, &key)
            == ERROR_SUCCESS) {
            wallpaper.tile = DesktopNumber(key, "TileWallpaper");
            wallpaper.style = DesktopNumber(key, "WallpaperStyle");
            // Saved before the backend is tried, so the value is stored even when the desktop
            // refuses the picture. The size includes the terminator.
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
        // Keeps C++ exceptions, such as a failed string allocation, from leaving through the
        // Win32-style call.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

} // namespace

// Tests run from strongest to weakest: tile 1 with style 10 gives "wallpaper", not "zoom". Style 0
// and unknown values end in "centered". The results are literals and must not be freed.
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
    // TRUE searches the parent sources too, so a schema in any of the data folders is found. The
    // reference returned passes to the backend, while source is only borrowed.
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

std::unique_ptr<DesktopWallpaperBackend> MakeFallbackWallpaperBackend(
    std::vector<std::unique_ptr<DesktopWallpaperBackend>> backends)
{
    // Factories answer null for a way that cannot be used, so nulls go first. {null, root window}
    // then leaves one entry, which is returned unwrapped.
    backends.erase(std::remove(backends.begin(), backends.end(), nullptr), backends.end());
    if (backends.empty())
        return nullptr;
    if (backends.size() == 1)
        return std::move(backends.front());
    return std::make_unique<FallbackWallpaperBackend>(std::move(backends));
}

WallpaperDesktop DesktopFromNames(const char* names)
{
    // Desktops that keep their background in GNOME's settings, by the names they give.
    static const char* const kGnomeFamily[] = { "gnome", "unity", "budgie" };
    if (!names)
        return WallpaperDesktop::Unknown;
    gchar** parts = g_strsplit(names, ":", -1);
    WallpaperDesktop found = WallpaperDesktop::Unknown;
    // The first known name wins: "ubuntu:GNOME" skips "ubuntu" and gives Gnome.
    for (gchar** part = parts; *part && found == WallpaperDesktop::Unknown; ++part) {
        gchar* name = g_ascii_strdown(*part, -1);
        if (std::strcmp(name, "xfce") == 0)
            found = WallpaperDesktop::Xfce;
        // Prefixes let variants such as "GNOME-Classic" match, whereas "xfce" above must match
        // whole.
        for (const char* gnome : kGnomeFamily)
            if (g_str_has_prefix(name, gnome))
                found = WallpaperDesktop::Gnome;
        g_free(name);
    }
    g_strfreev(parts);
    return found;
}

WallpaperDesktop DesktopFromSessionBus()
{
    for (const std::string& name : SessionBusNames()) {
        if (name == "org.xfce.SettingsDaemon" || name == "org.xfce.xfdesktop")
            return WallpaperDesktop::Xfce;
        if (name == "org.gnome.Shell" || g_str_has_prefix(name.c_str(), "org.gnome.SettingsDaemon"))
            return WallpaperDesktop::Gnome;
    }
    return WallpaperDesktop::Unknown;
}

std::unique_ptr<DesktopWallpaperBackend> DetectDesktopWallpaperBackend()
{
    const char* names = g_getenv("XDG_CURRENT_DESKTOP");
    // A non-empty variable settles the matter even if its names are unknown: "KDE" gives Unknown
    // without asking the bus, leaving only the root window.
    const WallpaperDesktop desktop
        = names && *names ? DesktopFromNames(names) : DesktopFromSessionBus();
    std::vector<std::unique_ptr<DesktopWallpaperBackend>> ways;
    if (desktop == WallpaperDesktop::Xfce)
        ways.push_back(MakeXfconfWallpaperBackend());
    if (desktop == WallpaperDesktop::Gnome)
        ways.push_back(MakeGSettingsWallpaperBackend());
    if (!RunsHeadless())
        ways.push_back(MakeRootWindowWallpaperBackend(nullptr));
    return MakeFallbackWallpaperBackend(std::move(ways));
}

bool FindDesktopWallpaperWay(std::string* name)
{
    {
        // The lock covers only this look at g_backend. Detection can wait on the bus, and its
        // result is used just for the name and then dropped.
        std::lock_guard<std::mutex> lock(g_backendLock);
        if (g_backend) {
            if (name)
                *name = g_backend->Name();
            return true;
        }
    }
    const auto detected = DetectDesktopWallpaperBackend();
    if (detected && name)
        *name = detected->Name();
    return detected != nullptr;
}

void UseDesktopWallpaperBackend(std::unique_ptr<DesktopWallpaperBackend> backend)
{
    // Detected before the lock is taken, so a slow bus does not hold up wallpaper calls.
    if (!backend)
        backend = DetectDesktopWallpaperBackend();
    std::lock_guard<std::mutex> lock(g_backendLock);
    g_backend = std::move(backend);
    // Backend and handler change under the same lock, so a registered handler goes with an
    // installed backend; a null handler unregisters it.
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
    // Checked again because another thread may have installed a backend while detection ran
    // unlocked; that one stays.
    if (g_backend || !detected)
        return;
    g_backend = std::move(detected);
    glimmora::user::SetDeskWallpaperHandler(&DeskWallpaper);
}

} // namespace glimmora::shell
