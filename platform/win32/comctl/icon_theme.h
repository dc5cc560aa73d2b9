// platform/win32/comctl/icon_theme.h
//
// Pictures from the desktop's icon themes, looked up by their freedesktop names ("go-previous",
// "edit-copy") at the size a bar or a list wants. Themes are searched as the XDG icon theme
// rules say: the user's configured theme and its parents first, then the themes the caller
// names, hicolor last, each in every base folder; a directory whose size matches wins, else the
// one closest in size. PNG files are read directly, SVG files drawn by librsvg; either comes
// out as size x size pixels. Whoever finds no picture draws its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glimmora::comctl {

// Where themes are looked for and in which order.
struct IconThemePaths {
    std::vector<std::string> baseFolders; // each may hold <theme>/index.theme; the last ones may
                                          // also hold loose pictures (/usr/share/pixmaps)
    std::vector<std::string> themes; // searched in this order (with their parents), then hicolor
};

// The desktop's: ~/.icons, $XDG_DATA_HOME/icons, $XDG_DATA_DIRS/icons, /usr/share/pixmaps; the
// theme the user chose for GTK programs ($XDG_CONFIG_HOME/gtk-3.0 or gtk-4.0 settings.ini,
// gtk-icon-theme-name) when there is one, then fallbacks in their order.
IconThemePaths DesktopIconThemePaths(const std::vector<std::string>& fallbacks);

class IconLookup {
public:
    explicit IconLookup(IconThemePaths paths);
    ~IconLookup();
    IconLookup(const IconLookup&) = delete;
    IconLookup& operator=(const IconLookup&) = delete;

    // Whether a picture drawn for another size (scaled, losing its detail) will do.
    enum class Sizes { Closest, MatchingOnly };

    // The file of the named icon best suited to size; empty when no theme has the name. The
    // monochrome "-symbolic" form of a name is a name of its own.
    std::string Find(const std::string& name, int size, Sizes sizes = Sizes::Closest);
    // The named icon as size x size pixels of 0xAARRGGBB (straight alpha), top row first,
    // scaled to fit and centred; false when no theme has it or its file cannot be read.
    bool Load(const std::string& name, int size, std::vector<std::uint32_t>* pixels,
        Sizes sizes = Sizes::Closest);

private:
    struct Theme;
    const Theme* LoadTheme(const std::string& name);
    std::vector<const Theme*> SearchOrder();
    std::string FindIn(const Theme& theme, const std::string& name, int size, Sizes sizes) const;
    std::string FindLoose(const std::string& name) const;
    // Whether folder holds the file: each folder is read once (a theme has hundreds of
    // folders, and a bar asks for dozens of names in each).
    bool Holds(const std::string& folder, const std::string& file) const;

    IconThemePaths m_paths;
    std::map<std::string, std::unique_ptr<Theme>> m_themes; // by name; null: not installed
    std::vector<const Theme*> m_order; // made on first use
    mutable std::map<std::string, std::vector<std::string>> m_listings; // folder: sorted names
    bool m_ordered = false;
};

// Reads a PNG or SVG file (by its extension) into size x size pixels as IconLookup::Load does.
bool LoadIconFile(const std::string& path, int size, std::vector<std::uint32_t>* pixels);

// A tool bar's picture strip keeps no opacity, only one colour that lets the button show
// through (key, 0x00RRGGBB). An icon from Load (side x side) is put into the strip at out
// (stride pixels a row): pixels nearly clear become key, the rest are mixed with the button's
// face (0x00RRGGBB) at their edges; a picture's own key colour is moved off it by one step.
void PutIconOverFace(const std::vector<std::uint32_t>& icon, int side, std::uint32_t face,
    std::uint32_t key, std::uint32_t* out, int stride);

} // namespace glimmora::comctl
