// resources/corvan/explorer_menus.cpp
//
// The explorer, search and data windows' menu bars. The explorer's is the folder window's with
// its own file commands (an image by its file, the folder's mosaic window, a new folder), a
// "&Go" menu for the folder tree's history and the wallpaper changer among the tools; the
// search window's results are thumbnails of an album of their own, so its bar is the folder
// window's. The data window's bar holds its record's commands, the entry form's and the five
// layouts of its panes.
#include "resources/corvan/explorer_menus.h"

#include "resources/corvan/mosaic_menus.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

using glimmora::user::MenuTemplateItem;

// Between the shared head and tail of the explorer's file menu.
constexpr MenuTemplateItem kExplorerFile[] = {
    { MF_STRING, 32980, "Open &Image..." },
    { MF_STRING, 32772, "&Mosaic" },
    { MF_STRING, 32874, "New &Album..." },
    { MF_STRING, 32781, "Create New &Folder" },
    { MF_SEPARATOR, 0, nullptr },
};

// The folder tree's history and the way up, whichever pane is active.
constexpr MenuTemplateItem kExplorerGo[] = {
    { MF_POPUP, 0, "&Go" },
    { MF_STRING, 37147, "&Back to Folder" },
    { MF_STRING, 37146, "For&ward to Folder" },
    { MF_STRING, 36424, "&Up One Level" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 37148, "&History" },
};

// Among the tools, before their shared tail.
constexpr MenuTemplateItem kExplorerTools[] = {
    { MF_STRING, 36639, "Wallpaper changer" },
};

constexpr MenuTemplateItem kDataMenu[] = {
    { MF_POPUP, 0, "&File" },
    { MF_STRING, 36216, "&Save" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36420, "&Play Sound\tCtrl+S" },
    { MF_STRING, 36421, "Sen&d..." },
    { MF_POPUP, 0, "P&rint" },
    { MF_END, 33436, "&Image...\tCtrl+P" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36899, "F&ile Attributes..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32773, "Close &All" },
    { MF_END, 33446, "&Close" },

    { MF_POPUP, 0, "&Edit" },
    { MF_STRING, 36412, "Cu&t All Fields" },
    { MF_STRING, 32974, "&Copy All Fields" },
    { MF_STRING, 32975, "&Paste All Fields" },
    { MF_STRING, 57633, "C&lear All Fields" },
    { MF_STRING, 57643, "&Undo All Changes" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_POPUP, 0, "Copy T&o" },
    { MF_END, 36400, "&Browse..." },
    // The albums, then the parking window, as the popup opens.
    { MF_POPUP | MF_END, 0, "&Link To" },
    { MF_END, 36000, "(no albums)" },

    { MF_POPUP, 0, "Fav&orites" },
    { MF_STRING, 36573, "&Add..." },
    { MF_END, 36574, "&Organize..." },

    // The tool-bar button "Customize" drops down "&Tools", "&Customize".
    { MF_POPUP, 0, "&Tools" },
    { MF_POPUP, 0, "&Customize" },
    { MF_STRING, 36203, "Layout&1" },
    { MF_STRING, 36204, "Layout&2" },
    { MF_STRING, 36205, "Layout&3" },
    { MF_STRING, 36206, "Layout&4" },
    { MF_END, 36207, "Layout&5" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 37116, "Customi&ze..." },
};

struct Part {
    const MenuTemplateItem* items;
    size_t count;
};

Part Shared(MosaicMenuPart which)
{
    Part part {};
    part.items = GetMosaicMenuPart(which, &part.count);
    return part;
}

template <size_t N> Part Own(const MenuTemplateItem (&items)[N])
{
    return { items, N };
}

std::vector<MenuTemplateItem> Join(std::initializer_list<Part> parts)
{
    std::vector<MenuTemplateItem> out;
    for (const Part& part : parts)
        out.insert(out.end(), part.items, part.items + part.count);
    return out;
}

// The items without the popup of that text and everything in it (a window lacking what the
// popup's commands act on).
std::vector<MenuTemplateItem> WithoutPopup(std::vector<MenuTemplateItem> items, const char* text)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (!(items[i].flags & MF_POPUP) || !items[i].text || std::strcmp(items[i].text, text) != 0)
            continue;
        // The popup's own items run to the MF_END that closes it, nested popups counted.
        size_t end = i + 1;
        for (int open = 1; end < items.size() && open > 0; ++end) {
            if (items[end].flags & MF_POPUP)
                ++open;
            if (items[end].flags & MF_END)
                --open;
        }
        // A popup that closed its parent leaves the end mark to the item before it.
        if (items[i].flags & MF_END)
            items[i - 1].flags |= MF_END;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i),
            items.begin() + static_cast<std::ptrdiff_t>(end));
        break;
    }
    return items;
}

std::vector<ACCEL> AcceleratorsOf(const std::vector<MenuTemplateItem>& items)
{
    std::vector<ACCEL> out;
    for (const MenuTemplateItem& item : items) {
        ACCEL accel {};
        if (!(item.flags & MF_POPUP) && item.id && MenuTextAccelerator(item.text, item.id, &accel))
            out.push_back(accel);
    }
    return out;
}

} // namespace

BOOL RegisterExplorerMenus(HINSTANCE module)
{
    const std::vector<MenuTemplateItem> menus[] = {
        Join({ Shared(MosaicMenuPart::FileHead), Own(kExplorerFile),
            Shared(MosaicMenuPart::FileTail), Own(kExplorerGo),
            Shared(MosaicMenuPart::EditViewData), Own(kExplorerTools),
            Shared(MosaicMenuPart::ToolsTailHelp) }),
        // The search window does not dock to a screen edge.
        WithoutPopup(
            Join({ Shared(MosaicMenuPart::FileHead), Shared(MosaicMenuPart::FileTail),
                Shared(MosaicMenuPart::EditViewData), Shared(MosaicMenuPart::ToolsTailHelp) }),
            "&Layout"),
        Join({ Own(kDataMenu), Shared(MosaicMenuPart::ToolsTailHelp) }),
    };
    constexpr UINT kIds[] = { IDR_EXPLORER_MENU, IDR_SEARCH_MENU, IDR_DATA_MENU };
    // Registration copies the rows, so the tables need live only for the calls.
    glimmora::user::MenuResource rows[std::size(kIds)];
    std::vector<ACCEL> keys[std::size(kIds)];
    glimmora::user::AcceleratorResource keyRows[std::size(kIds)];
    for (size_t i = 0; i < std::size(kIds); ++i) {
        rows[i] = { kIds[i], menus[i].data(), menus[i].size() };
        keys[i] = AcceleratorsOf(menus[i]);
        keyRows[i] = { kIds[i], keys[i].data(), static_cast<int>(keys[i].size()) };
    }
    return glimmora::user::RegisterMenuResources(module, rows, std::size(rows))
        && glimmora::user::RegisterAcceleratorResources(module, keyRows, std::size(keyRows));
}
