// platform/win32/comctl/icon_theme.cpp
//
// The icon theme lookup: reading index.theme files (the directory list, each directory's size
// and type, the parents), the search order of themes, the size match and distance of the XDG
// rules, and turning the found PNG or SVG file into pixels through cairo and librsvg.
#include "platform/win32/comctl/icon_theme.h"
#include "platform/win32/gdi/cairo_imports.h"

#include <cairo.h>
#include <dirent.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace glimmora::comctl {

namespace {

// Finds an icon by name and size in the installed icon themes and turns it into pixels.
// DesktopIconThemePaths collects base folders and theme names from the environment, and an
// IconLookup built from them searches theme by theme: SearchOrder orders the themes, LoadTheme
// parses each index.theme, FindIn picks a file and FindLoose is the last resort. Parsed themes,
// the theme order and folder listings are kept in the lookup after first use, so later searches do
// not read them again. LoadIconFile draws the chosen file through cairo into straight-alpha
// pixels, which PutIconOverFace can blend onto a plain face colour.
constexpr const char* kExtensions[] = { ".png", ".svg" }; // in order of preference

// stat follows symbolic links, so a link to a picture counts as a file, while a folder or a
// dangling link does not.
bool IsFile(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Carriage returns are stripped too, so lines from a file with CRLF endings compare equal to plain
// ones. Text of nothing but blanks gives an empty string.
std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Splits at commas, trims the parts and drops empty ones: "a, ,b," gives "a" and "b".
std::vector<std::string> SplitList(const std::string& s)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!(part = Trim(part)).empty())
            parts.push_back(part);
    return parts;
}

// Reads a decimal number from 0 to 100000 and falls back to the given value for anything else,
// including empty text. Trailing text is ignored, so "48px" reads as 48.
int ToInt(const std::string& s, int otherwise)
{
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || v < 0 || v > 100000)
        return otherwise;
    return static_cast<int>(v);
}

// An unset variable and an empty one both come back as an empty string, so callers test just for
// emptiness.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Sections of an ini-style file as maps of key to value; comments and blank lines skipped.
using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Adds the file's keys to out and fails just when the file cannot be opened. A key repeated within
// a section keeps its last value, and keys before the first heading go under an empty section
// name.
bool ReadIni(const std::string& path, Sections* out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // Split at the first equals sign, so a value may contain more of them. Lines without one
        // are skipped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            (*out)[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return true;
}

// The theme the user chose for GTK programs, or empty.
std::string ConfiguredTheme()
{
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !Env("HOME").empty())
        config = Env("HOME") + "/.config";
    if (config.empty())
        return {};
    // The first settings file that names a theme wins. A file that is missing or lacks the key
    // lets the next one be tried.
    for (const char* toolkit : { "gtk-3.0", "gtk-4.0" }) {
        Sections ini;
        if (!ReadIni(config + "/" + toolkit + "/settings.ini", &ini))
            continue;
        std::string name = ini["Settings"]["gtk-icon-theme-name"];
        // Removes one surrounding pair of quotes, which would otherwise become part of the folder
        // name looked for.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (!name.empty())
            return name;
    }
    return {};
}

// librsvg is loaded when the first SVG picture is drawn rather than with the program: it brings
// Pango, HarfBuzz, ICU and libxml2, and loading and relocating them cost every process that
// links this layer several hundredths of a second of processor time, though most never draw
// an SVG picture. The functions used, as the header declares them.
struct RsvgFunctions {
    decltype(&rsvg_handle_new_from_file) newFromFile = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
};

// The library's major version of the interface the header describes.
constexpr const char* kRsvgLibrary = "librsvg-2.so.2";

// librsvg's functions, loaded once; null when the library or one of them cannot be found (an
// SVG picture is then one that cannot be drawn).
const RsvgFunctions* Rsvg()
{
    // The initialiser of a local static runs once, even with several threads, and a null result is
    // kept as well, so a missing library is not looked for again at each picture.
    static const RsvgFunctions* const loaded = []() -> const RsvgFunctions* {
        // Kept loaded for the rest of the process, as a library linked with it would be.
        void* library = dlopen(kRsvgLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static RsvgFunctions f;
        f.newFromFile = reinterpret_cast<decltype(f.newFromFile)>(
            dlsym(library, "rsvg_handle_new_from_file"));
        f.renderDocument = reinterpret_cast<decltype(f.renderDocument)>(
            dlsym(library, "rsvg_handle_render_document"));
        return f.newFromFile && f.renderDocument ? &f : nullptr;
    }();
    return loaded;
}

// Premultiplied cairo pixels to straight 0xAARRGGBB.
void Unpremultiply(cairo_surface_t* surface, int size, std::vector<std::uint32_t>* pixels)
{
    // Flushing finishes pending drawing before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    pixels->assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int y = 0; y < size; ++y) {
        // The stride is in bytes and may exceed the visible row, so the row is found on the byte
        // pointer before it is read as 32-bit pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            // A fully transparent pixel stays 0 from the assign above, and skipping it also avoids
            // dividing by zero.
            if (a == 0)
                continue;
            auto channel = [&](int shift) {
                const std::uint32_t c = (p >> shift) & 0xFF;
                // Divides the colour by its alpha, rounding to nearest: with alpha 128, a stored
                // 64 becomes (16320 + 64) / 128 = 128. The cap keeps a channel larger than its
                // alpha from spilling into the next byte.
                return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
            };
            (*pixels)[static_cast<size_t>(y * size + x)]
                = (a << 24) | channel(16) | channel(8) | channel(0);
        }
    }
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

} // namespace

// ---- one theme ----------------------------------------------------------------------------------

struct IconLookup::Theme {
    // How a directory's size is to be read: exactly, as a range from minSize to maxSize, or as
    // size give or take threshold. Threshold applies when the index gives no type or an unknown
    // one.
    enum class Kind { Fixed, Scalable, Threshold };
    // One entry of a theme's directory list, with the defaults used for keys the index leaves out.
    struct Directory {
        std::string name;
        int size = 0;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        int scale = 1;
        Kind kind = Kind::Threshold;
        std::vector<std::string> folders; // the directory in each base folder that has it

        // Whether icons here serve the wanted size as they are. A Threshold directory of size 22
        // with threshold 2 accepts 20 to 24.
        bool MatchesSize(int want) const
        {
            switch (kind) {
            case Kind::Fixed:
                return size == want;
            case Kind::Scalable:
                return minSize <= want && want <= maxSize;
            case Kind::Threshold:
                return size - threshold <= want && want <= size + threshold;
            }
            return false;
        }
        // How many pixels the wanted size lies outside what the directory serves, 0 when it
        // matches. For 32, a Threshold directory of size 22 with threshold 2 is 32 - 24 = 8 away;
        // for 300, a Scalable one from 16 to 256 is 44 away.
        int Distance(int want) const
        {
            switch (kind) {
            case Kind::Fixed:
                return std::abs(size - want);
            case Kind::Scalable:
                return want < minSize ? minSize - want : want > maxSize ? want - maxSize : 0;
            case Kind::Threshold:
                return want < size - threshold ? size - threshold - want
                    : want > size + threshold  ? want - size - threshold
                                               : 0;
            }
            return INT_MAX;
        }
    };
    std::string name;
    std::vector<Directory> directories;
    std::vector<std::string> parents;
};

// Builds the search lists in order of preference: the user's own folders come before the system's,
// so a personal copy of an icon wins. The configured theme goes ahead of the fallbacks; a name
// that appears twice does no harm, as SearchOrder visits it once.
IconThemePaths DesktopIconThemePaths(const std::vector<std::string>& fallbacks)
{
    IconThemePaths paths;
    const std::string home = Env("HOME");
    if (!home.empty())
        paths.baseFolders.push_back(home + "/.icons");
    std::string dataHome = Env("XDG_DATA_HOME");
    if (dataHome.empty() && !home.empty())
        dataHome = home + "/.local/share";
    if (!dataHome.empty())
        paths.baseFolders.push_back(dataHome + "/icons");
    std::string dataDirs = Env("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    std::stringstream in(dataDirs);
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty())
            paths.baseFolders.push_back(dir + "/icons");
    paths.baseFolders.push_back("/usr/share/pixmaps");
    const std::string configured = ConfiguredTheme();
    if (!configured.empty())
        paths.themes.push_back(configured);
    for (const std::string& name : fallbacks)
        paths.themes.push_back(name);
    return paths;
}

IconLookup::IconLookup(IconThemePaths paths)
    : m_paths(std::move(paths))
{
}

// Defined here because the lookup owns its themes through unique_ptr, and destroying those needs
// the complete Theme type, which this source file defines.
IconLookup::~IconLookup() = default;

// Parses a theme on first request and returns the stored result afterwards. The pointer belongs to
// m_themes; null means that no base folder has an index file for that name.
const IconLookup::Theme* IconLookup::LoadTheme(const std::string& name)
{
    const auto known = m_themes.find(name);
    if (known != m_themes.end())
        return known->second.get();
    // The first base folder with the theme's index file describes it.
    Sections ini;
    bool found = false;
    for (const std::string& base : m_paths.baseFolders)
        if ((found = ReadIni(base + "/" + name + "/index.theme", &ini)))
            break;
    if (!found) {
        // The failure is stored too, so an absent theme does not cost a search through the base
        // folders again.
        m_themes[name] = nullptr;
        return nullptr;
    }
    auto theme = std::make_unique<Theme>();
    theme->name = name;
    // This reference stays good while ini[dirName] below adds sections, since inserting into a
    // std::map does not move its existing elements.
    const auto& head = ini["Icon Theme"];
    const auto value = [](const std::map<std::string, std::string>& keys, const char* key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    theme->parents = SplitList(value(head, "Inherits"));
    // Only the base folders that hold the theme can hold its directories: a theme such as
    // hicolor lists hundreds of them, each looked for in every base folder otherwise.
    std::vector<std::string> holders;
    for (const std::string& base : m_paths.baseFolders) {
        const std::string folder = base + "/" + name;
        if (DIR* dir = opendir(folder.c_str())) {
            closedir(dir);
            holders.push_back(folder);
        }
    }
    for (const std::string& dirName : SplitList(value(head, "Directories"))) {
        const auto& keys = ini[dirName];
        Theme::Directory d;
        d.name = dirName;
        d.size = ToInt(value(keys, "Size"), 0);
        if (d.size <= 0)
            continue; // a directory without a size cannot be matched
        d.scale = ToInt(value(keys, "Scale"), 1);
        d.minSize = ToInt(value(keys, "MinSize"), d.size);
        d.maxSize = ToInt(value(keys, "MaxSize"), d.size);
        d.threshold = ToInt(value(keys, "Threshold"), 2);
        const std::string type = value(keys, "Type");
        d.kind = type == "Fixed" ? Theme::Kind::Fixed
            : type == "Scalable" ? Theme::Kind::Scalable
                                 : Theme::Kind::Threshold;
        // The index comes from one base folder, but pictures may be spread over several, so all
        // existing copies of the directory are kept in base folder order. A user's folder can thus
        // add to a system theme without an index of its own.
        for (const std::string& holder : holders) {
            const std::string folder = holder + "/" + dirName;
            if (DIR* dir = opendir(folder.c_str())) {
                closedir(dir);
                d.folders.push_back(folder);
            }
        }
        // A listed directory that exists nowhere is dropped now, so searches need not consider it.
        if (!d.folders.empty())
            theme->directories.push_back(d);
    }
    // Taken before the move: the object stays at the same address when the map takes ownership.
    const Theme* result = theme.get();
    m_themes[name] = std::move(theme);
    return result;
}

// Works out the theme order once and keeps it. With themes A and B, where A inherits C and D and
// the others inherit nothing, the result is A, C, D, B and then hicolor if it is installed.
std::vector<const IconLookup::Theme*> IconLookup::SearchOrder()
{
    if (m_ordered)
        return m_order;
    m_ordered = true;
    std::set<std::string> seen;
    // Each theme, then its parents depth first; hicolor, every theme's last parent, comes last.
    std::vector<std::string> pending(m_paths.themes.rbegin(), m_paths.themes.rend());
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        // Names already seen are skipped, which also ends the loop when themes inherit from one
        // another in a circle. hicolor is held back here and added after the loop.
        if (name == "hicolor" || !seen.insert(name).second)
            continue;
        const Theme* theme = LoadTheme(name);
        if (!theme)
            continue;
        m_order.push_back(theme);
        for (auto it = theme->parents.rbegin(); it != theme->parents.rend(); ++it)
            pending.push_back(*it);
    }
    if (const Theme* hicolor = LoadTheme("hicolor"))
        m_order.push_back(hicolor);
    return m_order;
}

// Answers from a sorted listing of the folder, read at the first question about it. Most lookups
// ask for names that are not there, and those then cost a binary search instead of a system call.
// A folder that cannot be opened gets an empty listing.
bool IconLookup::Holds(const std::string& folder, const std::string& file) const
{
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* entry = readdir(dir))
                names.emplace_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        it = m_listings.emplace(folder, std::move(names)).first;
    }
    // The listing also contains subfolders and links, so a name that is found is still checked to
    // be a regular file.
    return std::binary_search(it->second.begin(), it->second.end(), file)
        && IsFile(folder + "/" + file);
}

// Searches one theme in two passes: directories that match the size, then, unless MatchingOnly was
// asked for, the nearest one that has the icon. Directories with a scale other than 1 are passed
// over in both.
std::string IconLookup::FindIn(
    const Theme& theme, const std::string& name, int size, Sizes sizes) const
{
    // The PNG is tried before the SVG within each folder, so a folder holding both yields the PNG.
    const std::string files[] = { name + kExtensions[0], name + kExtensions[1] };
    for (const Theme::Directory& d : theme.directories) {
        if (d.scale != 1 || !d.MatchesSize(size))
            continue;
        for (const std::string& folder : d.folders)
            for (const std::string& file : files)
                if (Holds(folder, file))
                    return folder + "/" + file;
    }
    if (sizes == Sizes::MatchingOnly)
        return {};
    std::string best;
    int bestDistance = INT_MAX;
    for (const Theme::Directory& d : theme.directories) {
        const int distance = d.Distance(size);
        // Directories no nearer than the best hit are skipped, so on a tie the one listed first
        // wins. Wanting 30 with Fixed directories of 24 and 32, the distances are 6 and 2 and the
        // file from 32 replaces the other.
        if (d.scale != 1 || distance >= bestDistance)
            continue;
        for (const std::string& folder : d.folders)
            for (const std::string& file : files)
                if (distance < bestDistance && Holds(folder, file)) {
                    best = folder + "/" + file;
                    bestDistance = distance;
                }
    }
    return best;
}

// Looks for the file directly in the base folders, outside any theme. Nothing is known about its
// size there, so the caller reaches this just for Closest.
std::string IconLookup::FindLoose(const std::string& name) const
{
    for (const std::string& base : m_paths.baseFolders)
        for (const char* ext : kExtensions)
            if (IsFile(base + "/" + name + ext))
                return base + "/" + name + ext;
    return {};
}

std::string IconLookup::Find(const std::string& name, int size, Sizes sizes)
{
    // A slash would turn the name into a path, while the listings hold plain file names.
    if (name.empty() || size <= 0 || name.find('/') != std::string::npos)
        return {};
    // Theme order outranks size: with Closest, a poorly sized icon in an earlier theme is returned
    // before an exact match in a later one, which keeps the icons in one style.
    for (const Theme* theme : SearchOrder()) {
        std::string path = FindIn(*theme, name, size, sizes);
        if (!path.empty())
            return path;
    }
    return sizes == Sizes::Closest ? FindLoose(name) : std::string();
}

bool IconLookup::Load(
    const std::string& name, int size, std::vector<std::uint32_t>* pixels, Sizes sizes)
{
    const std::string path = Find(name, size, sizes);
    return !path.empty() && LoadIconFile(path, size, pixels);
}

// Draws a PNG or SVG file into a size by size square of straight-alpha pixels. It fails for other
// extensions, for sizes outside 1 to 1024 and for files that cannot be read. The output is
// untouched if nothing was drawn, but an entirely transparent picture has already overwritten it
// when false is returned.
bool LoadIconFile(const std::string& path, int size, std::vector<std::uint32_t>* pixels)
{
    if (!pixels || size <= 0 || size > 1024 || !CairoLibrary().Available())
        return false;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(target);
    bool drawn = false;
    if (EndsWith(path, ".svg")) {
        GError* error = nullptr;
        const RsvgFunctions* rsvg = Rsvg();
        RsvgHandle* handle = rsvg ? rsvg->newFromFile(path.c_str(), &error) : nullptr;
        if (handle) {
            // The viewport is the whole square, and librsvg fits the document into it, so no
            // scaling is set up here as there is for PNG files.
            const RsvgRectangle viewport { 0, 0, double(size), double(size) };
            drawn = rsvg->renderDocument(handle, cr, &viewport, &error) != FALSE;
            g_object_unref(handle);
        }
        if (error)
            g_error_free(error);
    } else if (EndsWith(path, ".png")) {
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        // On failure cairo returns a surface in an error state rather than null, so the status
        // decides, and the surface is destroyed in either case.
        if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
            const int w = cairo_image_surface_get_width(png);
            const int h = cairo_image_surface_get_height(png);
            if (w > 0 && h > 0) {
                // Scaled to fit, centred, keeping its proportions.
                const double scale = std::min(double(size) / w, double(size) / h);
                // Translating before scaling keeps the offset in target pixels. A 48 by 24 picture
                // at size 32 has scale 2/3, is drawn as 32 by 16 and starts at y 8.
                cairo_translate(cr, (size - w * scale) / 2, (size - h * scale) / 2);
                cairo_scale(cr, scale, scale);
                cairo_set_source_surface(cr, png, 0, 0);
                // The filter belongs to the source pattern, so it has to be set after the surface
                // has become the source.
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                drawn = true;
            }
        }
        cairo_surface_destroy(png);
    }
    cairo_destroy(cr);
    // The context is gone by now, but the target surface still holds the drawing and is destroyed
    // once its pixels have been copied.
    if (drawn)
        Unpremultiply(target, size, pixels);
    cairo_surface_destroy(target);
    if (!drawn)
        return false;
    // A picture with nothing visible counts as none.
    return std::any_of(pixels->begin(), pixels->end(), [](std::uint32_t p) { return p >> 24; });
}

// Blends a square icon onto a solid face colour for a bitmap whose key colour marks see-through
// pixels. stride counts pixels, not bytes, and out must have room for side rows. If the icon has
// fewer pixels than the side needs, nothing is written.
void PutIconOverFace(const std::vector<std::uint32_t>& icon, int side, std::uint32_t face,
    std::uint32_t key, std::uint32_t* out, int stride)
{
    // Pixels lighter than this are left to the button face.
    constexpr std::uint32_t kMinAlpha = 40;
    if (side <= 0 || icon.size() < static_cast<size_t>(side) * static_cast<size_t>(side))
        return;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint32_t p = icon[static_cast<size_t>(y * side + x)];
            const std::uint32_t a = p >> 24;
            std::uint32_t& to = out[static_cast<size_t>(y) * static_cast<size_t>(stride) + x];
            if (a < kMinAlpha) {
                to = key;
                continue;
            }
            auto mix = [&](int shift) {
                const std::uint32_t over = (p >> shift) & 0xFF, under = (face >> shift) & 0xFF;
                // A weighted average rounded to nearest: an icon value of 200 over 100 with alpha
                // 128 gives (25600 + 12700 + 127) / 255 = 150.
                return ((over * a + under * (255 - a) + 127) / 255) << shift;
            };
            to = mix(16) | mix(8) | mix(0);
            // A blended colour that happens to equal the key would be taken for see-through, so
            // the lowest bits of two channels are flipped, a change too small to notice.
            if (to == key)
                to ^= 0x00010001u;
        }
}

} // namespace glimmora::comctl
