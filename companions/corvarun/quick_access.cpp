// companions/corvarun/quick_access.cpp
//
// Quick access's window, menu, recent tables and the starting of the album program
// (quick_access.h). Everything runs on the window's thread; the main library is loaded only
// while the album submenu is built and freed before the menu goes on.
#include "companions/corvarun/quick_access.h"

#include "companions/corvascr/album_saver.h" // LocateMainLibrary, shared by the small programs
#include "filters/settings.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// HKEY_CURRENT_USER is the root wherever this key is opened, so the startup setting belongs to the
// logged-in user and not to the machine.
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "CorvaRun";
constexpr UINT kIconResource = 101;
constexpr int kImageSize = 20;
constexpr COLORREF kImageKey = RGB(255, 0, 255); // magenta: transparent in the image list
// Negative values cannot collide with the picture numbers 0 to 7. DrawItem compares with both
// markers before it hands the number to the image list.
constexpr int kNoImage = -1;
constexpr int kCheckImage = -2; // the check mark, drawn when "Run at startup" is on
constexpr size_t kNameBuffer = 260;

// One row of the menu: its command, the picture of the image list, its text. A command of
// 0 is a separator; the three submenu rows carry their table's base.
struct MenuRow {
    // For a submenu row this is the table's base, which the window procedure passes to
    // FillRecentSubmenu when that submenu opens.
    UINT command;
    int image;
    // Null for separators, which ShowMenu appends without reading the text.
    const char* text;
    bool submenu;
};
// command               image        text                   submenu
const MenuRow kMenuRows[] = {
    { ID_QA_ALBUM_MANAGER, 0, "&Album Manager", false },
    { ID_QA_EXPLORER, 1, "&Explorer", false },
    { ID_QA_SEARCH, 2, "&Search", false },
    { ID_QA_WALLPAPER, 3, "&Wallpaper Changer", false },
    { ID_QA_ZOOM, 4, "&Zoom", false },
    { 0, kNoImage, nullptr, false },
    { ID_QA_ALBUMS, 6, "A&lbums", true },
    { ID_QA_IMAGES, 5, "&Images", true },
    { ID_QA_FOLDERS, 7, "&Folders", true },
    { 0, kNoImage, nullptr, false },
    { ID_QA_RUN_AT_STARTUP, kCheckImage, "&Run at startup", false },
    { 0, kNoImage, nullptr, false },
    { ID_QA_CLOSE, kNoImage, "&Close", false },
    { 0, kNoImage, nullptr, false },
    { ID_QA_ABOUT, kNoImage, "A&bout...", false },
};

// The mode argument of each plain command; the argument of a recent slot is its prefix
// followed by the slot's path, in one element of the argument vector.
struct ModeArgument {
    UINT command;
    const char* argument;
};
const ModeArgument kModeArguments[] = {
    { ID_QA_ALBUM_MANAGER, "-albumman" },
    { ID_QA_EXPLORER, "-explorer" },
    { ID_QA_SEARCH, "-search" },
    { ID_QA_WALLPAPER, "-wpc" },
    { ID_QA_ZOOM, "-zoom" },
};

// A recent table: its settings section, the argument prefix and the paths behind its slots.
struct RecentTable {
    // A table answers for the commands base to base + 9. The bases lie 1000 apart, so the ranges
    // cannot overlap.
    UINT base;
    const char* section;
    // Ends with its colon, because the path is appended to it directly.
    const char* prefix;
    // Filled while the submenu is built and read again when a command arrives, so the path started
    // is the one the menu showed, even if the settings have changed since. An empty string marks a
    // slot that was not shown.
    std::array<std::string, kRecentSlots> slots;
};

// The system gives every process the same number for the same text, so another program can
// register the first name and send this window the request to end.
struct Messages {
    UINT notify = RegisterWindowMessage("WM_CORVARUN_NOTIFY");
    UINT notifyMenu = RegisterWindowMessage("WM_CORVARUN_NOTIFY_MENU");
};
const Messages& Registered()
{
    // Registered on the first call and constant afterwards. CreateQuickAccessWindow makes that
    // call before the window exists, since the window procedure compares each message with these
    // numbers.
    static const Messages messages;
    return messages;
}

// The program's state: one window per process, on one thread.
struct QuickAccess {
    // Set once CreateWindow returns, so it is still null while WM_CREATE runs. WM_DESTROY sets it
    // back to null.
    HWND window = nullptr;
    HWND about = nullptr; // the open About box
    HIMAGELIST images = nullptr;
    HBITMAP check = nullptr; // the check mark's 20 x 20 picture
    std::array<RecentTable, 3> tables { {
        { ID_QA_ALBUMS, "Album LRU", "-album:", {} },
        { ID_QA_IMAGES, "Image LRU", "-image:", {} },
        { ID_QA_FOLDERS, "Folder LRU", "-explorer:", {} },
    } };
    // Empty by default, which makes FillAlbums read the list through the main library.
    AlbumListSource albums;
    std::string host = "corva";
};
QuickAccess g_quick;

// Finds the table whose range holds the command: 11003 gives the image table, while 11010 lies
// past its last slot and gives null. The result points into g_quick, so changes made through it
// stay.
RecentTable* TableOf(UINT command)
{
    for (RecentTable& table : g_quick.tables)
        if (command >= table.base && command < table.base + kRecentSlots)
            return &table;
    return nullptr;
}

void ClearTables()
{
    for (RecentTable& table : g_quick.tables)
        for (std::string& slot : table.slots)
            slot.clear();
}

std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    return path;
}

std::string Environment(const char* name)
{
    // When the value does not fit, the call returns the size needed instead of copying, so n is at
    // least the buffer size and the variable counts as unset rather than being cut short.
    char value[4096] = {};
    const DWORD n = GetEnvironmentVariable(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

// A recent value the album program could have written: an absolute path of printable
// characters. Anything else is a damaged value, left out of the menu.
bool IsUsableRecentPath(const std::string& value)
{
    // The length limit leaves room for the terminating zero in a MAX_PATH buffer.
    if (value.empty() || value[0] != '/' || value.size() >= MAX_PATH)
        return false;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from turning negative and being taken
    // for control characters.
    return std::none_of(value.begin(), value.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A menu text that shows '&' as itself.
std::string MenuText(const std::string& text)
{
    // A single '&' in a menu text marks the next letter as the access key, and a doubled one is
    // drawn as one. "Cats & Dogs" therefore becomes "Cats && Dogs".
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal gets no end for b and would read past a
    // shorter one. The casts are needed because tolower accepts just EOF and unsigned char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x))
            == std::tolower(static_cast<unsigned char>(y));
    });
}

// The slot values of a table that can be shown; damaged ones are said on stderr.
std::array<std::string, kRecentSlots> ReadRecentValues(const RecentTable& table)
{
    std::array<std::string, kRecentSlots> values;
    for (int i = 0; i < kRecentSlots; ++i) {
        // The settings name is the slot number itself, "0" to "9". A skipped value leaves its
        // place empty instead of moving the later ones up, so index, settings name and command
        // offset stay equal.
        const std::string name = std::to_string(i);
        std::string value = ReadSettingString(table.section, name.c_str(), "");
        if (value.empty())
            continue;
        if (!IsUsableRecentPath(value)) {
            std::fprintf(stderr,
                "Corvarun: the recent entry %s\\%s is not a path and is left out of the menu\n",
                table.section, name.c_str());
            continue;
        }
        values[static_cast<size_t>(i)] = std::move(value);
    }
    return values;
}

void RemoveAllItems(HMENU menu)
{
    // Deletes at position 0 each time because the remaining items move down after a deletion. A
    // count of -1 for an invalid menu also ends the loop.
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
}

void InsertAt(HMENU menu, int slot, UINT command, const std::string& text)
{
    // Skipped slots make the menu shorter than the slot number, so the position is clamped to the
    // end while the command keeps the slot. With slots 0 and 3 usable in the album table, slot 3
    // goes to position 1 with command 10003. The inner max turns a failed count of -1 into 0.
    const int count = GetMenuItemCount(menu);
    InsertMenu(menu, static_cast<UINT>(std::min(slot, std::max(count, 0))),
        MF_BYPOSITION | MF_STRING, command, text.c_str());
}

void FillAlbums(HMENU menu, RecentTable& table)
{
    // A missing setting counts as 1, so paths are shown unless the user has switched them off.
    const DWORD showPath = ReadSettingDword("General", "ShowPath", 1);
    std::vector<KnownAlbum> albums;
    const bool listed = g_quick.albums ? g_quick.albums(albums) : ReadAlbumsFromMainLibrary(albums);
    // A source may have added entries before it failed. With the list cleared no recent album
    // matches, and the submenu ends up as "[Empty]".
    if (!listed)
        albums.clear();
    const auto values = ReadRecentValues(table);
    for (int i = 0; i < kRecentSlots; ++i) {
        const std::string& recent = values[static_cast<size_t>(i)];
        if (recent.empty())
            continue;
        // The recent list stores just paths, so the album list supplies the name and also decides
        // whether the album still exists for the user.
        const auto album = std::find_if(albums.begin(), albums.end(),
            [&](const KnownAlbum& a) { return SamePathIgnoringCase(a.path, recent); });
        if (album == albums.end())
            continue; // a recent album the album list no longer holds
        // A backspace aligns the rest of the line to the right of the menu.
        std::string text = MenuText(album->name);
        if (showPath)
            text += "\b[" + recent + "]";
        InsertAt(menu, i, table.base + static_cast<UINT>(i), text);
        // Stored together with the inserted item, so a slot holds a path exactly when its command
        // is in the menu.
        table.slots[static_cast<size_t>(i)] = recent;
    }
}

void FillPaths(HMENU menu, RecentTable& table)
{
    const auto values = ReadRecentValues(table);
    for (int i = 0; i < kRecentSlots; ++i) {
        const std::string& recent = values[static_cast<size_t>(i)];
        if (recent.empty())
            continue;
        InsertAt(menu, i, table.base + static_cast<UINT>(i), MenuText(recent));
        table.slots[static_cast<size_t>(i)] = recent;
    }
}

// ---- pictures: the image list of the menu (20 x 20, magenta key) and the icon --------------

// Draws picture n of the menu's strip at x in the memory DC.
void DrawMenuPicture(HDC dc, int n, int x)
{
    // Shapes are painted in list order, later ones over earlier ones. Coordinates are relative to
    // the cell, and just the horizontal ones are moved by x because the strip is one row high.
    struct Shape {
        COLORREF fill;
        RECT box;
        bool round;
    };
    // picture  shapes (boxes in the 20 x 20 cell)
    static const std::vector<Shape> kPictures[] = {
        // 0 album manager: a stack of albums
        { { RGB(60, 90, 160), { 3, 4, 15, 17 }, false },
            { RGB(90, 130, 210), { 5, 2, 17, 15 }, false } },
        // 1 explorer: a folder
        { { RGB(200, 160, 50), { 2, 5, 10, 8 }, false },
            { RGB(230, 190, 70), { 2, 7, 18, 17 }, false } },
        // 2 search: a lens
        { { RGB(70, 70, 70), { 11, 11, 18, 18 }, false },
            { RGB(120, 180, 230), { 2, 2, 13, 13 }, true } },
        // 3 wallpaper changer: a framed landscape
        { { RGB(90, 70, 50), { 1, 3, 19, 17 }, false },
            { RGB(60, 150, 230), { 3, 5, 17, 15 }, false },
            { RGB(60, 140, 60), { 3, 11, 17, 15 }, false } },
        // 4 zoom: a magnifier with a plus
        { { RGB(70, 70, 70), { 12, 12, 18, 18 }, false },
            { RGB(150, 200, 240), { 2, 2, 14, 14 }, true },
            { RGB(20, 40, 90), { 7, 4, 9, 12 }, false },
            { RGB(20, 40, 90), { 4, 7, 12, 9 }, false } },
        // 5 images: a picture
        { { RGB(255, 255, 255), { 2, 3, 18, 17 }, false },
            { RGB(240, 180, 40), { 4, 5, 9, 10 }, true },
            { RGB(60, 140, 60), { 3, 11, 17, 16 }, false } },
        // 6 albums: a bound book
        { { RGB(150, 40, 40), { 4, 2, 16, 18 }, false },
            { RGB(230, 220, 190), { 6, 4, 14, 9 }, false } },
        // 7 folders: an open folder
        { { RGB(200, 160, 50), { 2, 4, 9, 7 }, false },
            { RGB(240, 200, 90), { 2, 6, 18, 17 }, false },
            { RGB(255, 230, 150), { 4, 9, 18, 17 }, false } },
    };
    if (n < 0 || n >= static_cast<int>(std::size(kPictures)))
        return;
    for (const Shape& shape : kPictures[n]) {
        HBRUSH brush = CreateSolidBrush(shape.fill);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        // The null pen leaves the shapes without an outline, so the fill colour alone makes the
        // picture.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        const RECT& b = shape.box;
        if (shape.round)
            Ellipse(dc, x + b.left, b.top, x + b.right, b.bottom);
        else
            Rectangle(dc, x + b.left, b.top, x + b.right, b.bottom);
        // The old objects go back into the DC before the brush is deleted, because GDI does not
        // properly free an object that is still selected.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
}

// Makes a row of 20 x 20 cells and calls draw with each cell's number and left edge: cell 3 starts
// at x = 60. The caller owns the returned bitmap and must delete it.
HBITMAP MakeStrip(int pictures, const std::function<void(HDC, int, int)>& draw)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the new memory DC, which still holds a one-bit
    // bitmap and would give a monochrome strip.
    HBITMAP strip = CreateCompatibleBitmap(screen, kImageSize * pictures, kImageSize);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all { 0, 0, kImageSize * pictures, kImageSize };
    HBRUSH key = CreateSolidBrush(kImageKey);
    // Pixels that draw leaves untouched keep the key colour and so become transparent, both in the
    // image list and in the check mark's TransparentBlt.
    FillRect(dc, &all, key);
    DeleteObject(key);
    for (int i = 0; i < pictures; ++i)
        draw(dc, i, i * kImageSize);
    // The bitmap must be out of the DC before it is returned, since a bitmap can be selected into
    // one DC at a time and DrawItem selects the check mark again.
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

void LoadPictures()
{
    g_quick.images = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 8, 0);
    HBITMAP strip = MakeStrip(8, [](HDC dc, int n, int x) { DrawMenuPicture(dc, n, x); });
    // The list cuts the 160-pixel strip into eight pictures of 20 and copies them, so the strip
    // can be deleted at once. Their order gives the image numbers used in kMenuRows.
    ImageList_AddMasked(g_quick.images, strip, kImageKey);
    DeleteObject(strip);
    g_quick.check = MakeStrip(1, [](HDC dc, int, int) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(30, 30, 30));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 4, 10, nullptr);
        LineTo(dc, 8, 14);
        LineTo(dc, 16, 5);
        SelectObject(dc, old);
        DeleteObject(pen);
    });
}

void RegisterIcon()
{
    // Static because the registered row holds a pointer to these pixels, which therefore have to
    // outlive this function. The lambda computes them once, on the first call.
    static const std::array<DWORD, 256> argb = [] {
        std::array<DWORD, 256> p {};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool cover = x >= 2 && x <= 13 && y >= 1 && y <= 14;
                const bool page = x >= 4 && x <= 12 && y >= 3 && y <= 12;
                // The arrow narrows away from row 7: that row covers x 6 to 10, rows 6 and 8 cover
                // 6 to 9, and row 9 covers 6 to 8.
                const bool arrow = page && y >= 6 && y <= 9 && x >= 6 && x <= 10 - std::abs(y - 7);
                // The values are tested from the outside in, as alpha, red, green and blue:
                // transparent outside the cover, then the cover, the arrow and the page, all three
                // opaque.
                p[static_cast<size_t>(y * 16 + x)] = !cover ? 0x00000000u
                    : !page                                 ? 0xFF963228u
                    : arrow                                 ? 0xFF2860B4u
                                                            : 0xFFF0EBDCu;
            }
        return p;
    }();
    static const glimmora::user::IconResource rows[] = { { kIconResource, 16, 16, argb.data() } };
    glimmora::user::RegisterIconResources(GetModuleHandle(nullptr), rows, std::size(rows));
}

// The font menus are drawn in.
HFONT MenuFont()
{
    return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// ---- the menu ------------------------------------------------------------------------------

void ShowMenu(HWND window)
{
    // The menu is built afresh for each opening. Each row adds exactly one item, separators
    // included, so an item's position equals its index in kMenuRows, and WM_INITMENUPOPUP relies
    // on that.
    HMENU popup = CreatePopupMenu();
    for (const MenuRow& row : kMenuRows) {
        if (!row.command) {
            AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        MENUITEMINFO item {};
        item.cbSize = sizeof item;
        // The text is kept beside the owner drawing so that the menu can be searched by it.
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        item.fType = MFT_OWNERDRAW;
        item.wID = row.command;
        // Points into the constant table, which lives as long as the program, so the measure and
        // draw messages can read the row whenever they come.
        item.dwItemData = reinterpret_cast<ULONG_PTR>(&row);
        item.dwTypeData = const_cast<LPSTR>(row.text);
        if (row.submenu) {
            item.fMask |= MIIM_SUBMENU;
            // Created empty and filled when it opens, so the settings and the main library are not
            // read for a submenu nobody looks at.
            item.hSubMenu = CreatePopupMenu();
        }
        InsertMenuItem(popup, static_cast<UINT>(GetMenuItemCount(popup)), TRUE, &item);
    }
    POINT at {};
    GetCursorPos(&at);
    // Without the foreground, a click outside the menu would not close it, as is usual for menus
    // opened from a notification icon.
    SetForegroundWindow(window);
    TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, window, nullptr);
    // Also destroys the attached submenus. The recent paths remain in the tables, so a chosen
    // command can still be resolved afterwards.
    DestroyMenu(popup);
}

void MeasureItem(MEASUREITEMSTRUCT& measure)
{
    const auto* row = reinterpret_cast<const MenuRow*>(measure.itemData);
    HDC dc = GetDC(nullptr);
    // The same font as in DrawItem has to be selected, or the measured width would not fit the
    // drawn text.
    HGDIOBJ old = SelectObject(dc, MenuFont());
    RECT text {};
    DrawText(dc, row ? row->text : "", -1, &text, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Of the 35 extra pixels, 30 are the picture column where DrawItem starts the text and 5 are
    // left on the right.
    measure.itemWidth = static_cast<UINT>(text.right - text.left + 35);
    // At least 22, so that the 20-pixel picture has a pixel free above and below.
    measure.itemHeight = static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), 22));
}

void DrawItem(const DRAWITEMSTRUCT& draw)
{
    const auto* row = reinterpret_cast<const MenuRow*>(draw.itemData);
    if (!row)
        return;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    HDC dc = draw.hDC;
    RECT r = draw.rcItem;
    HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    FillRect(dc, &r, back);
    DeleteObject(back);
    const int x = r.left + 5;
    const int y = r.top + (r.bottom - r.top - kImageSize) / 2;
    if (row->image == kCheckImage) {
        // The setting is read at each drawing instead of being kept in a variable, so the mark
        // follows the Run key even when something else changes it.
        if (IsRunAtStartup() && g_quick.check) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g_quick.check);
            TransparentBlt(
                dc, x, y, kImageSize, kImageSize, memory, 0, 0, kImageSize, kImageSize, kImageKey);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    } else if (row->image != kNoImage && g_quick.images) {
        ImageList_Draw(g_quick.images, row->image, dc, x, y, ILD_TRANSPARENT);
    }
    // The colours, mode and font are put back at the end because the DC belongs to the menu and is
    // used for other items too.
    const COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const COLORREF oldInk = SetTextColor(dc, ink);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    RECT text { r.left + 30, r.top, r.right, r.bottom };
    DrawText(dc, row->text, -1, &text, DT_SINGLELINE | DT_VCENTER);
    if (row->submenu) {
        // An owner-drawn item draws its own submenu arrow.
        const int cx = r.right - 10;
        const int cy = (r.top + r.bottom) / 2;
        HBRUSH arrow = CreateSolidBrush(ink);
        for (int i = 0; i < 4; ++i) {
            // Each column is one pixel wide and two shorter than the one before, with heights of
            // 7, 5, 3 and 1, which makes a triangle pointing right.
            RECT line { cx + i, cy - 3 + i, cx + i + 1, cy + 4 - i };
            FillRect(dc, &line, arrow);
        }
        DeleteObject(arrow);
    }
    SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldInk);
}

void ShowAbout()
{
    ShowCompanionAbout(nullptr, "About Glimmora Quick Access", &g_quick.about);
}

// ---- the window ------------------------------------------------------------------------------

void AddIcon(HWND window)
{
    NOTIFYICONDATA data {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    // The window and this number together identify the icon. The number also comes back as wParam
    // of the callback message, and WM_DESTROY needs both to remove the icon.
    data.uID = kQuickAccessIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = Registered().notify;
    // Copies at most one byte less than the field holds. The structure starts zeroed, so the text
    // always ends with a zero.
    std::strncpy(data.szTip, kQuickAccessTitle, sizeof data.szTip - 1);
    data.hIcon = static_cast<HICON>(
        LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(kIconResource), IMAGE_ICON, 16, 16, 0));
    Shell_NotifyIcon(NIM_ADD, &data);
    // The shell keeps a copy of its own, so this handle can go as soon as the icon is added.
    if (data.hIcon)
        DestroyIcon(data.hIcon);
}

void OnCommand(HWND window, UINT command)
{
    std::vector<std::string> arguments;
    switch (command) {
    case ID_QA_RUN_AT_STARTUP:
        ToggleRunAtStartup();
        return;
    case ID_QA_CLOSE:
        SendMessage(window, WM_CLOSE, 0, 0);
        return;
    case ID_QA_ABOUT:
        ShowAbout();
        return;
    default:
        break;
    }
    // Commands that are neither a mode nor a filled slot give no arguments and are ignored, among
    // them the disabled "[Empty]" item's 0.
    if (HostArgumentsFor(command, arguments))
        StartHostProgram(window, arguments);
}

LRESULT CALLBACK QuickAccessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Messages& m = Registered();
    // Registered messages have numbers known just at run time, so they cannot be case labels and
    // are compared before the switch.
    if (message == m.notify) {
        if (wParam == kEndQuickAccess) {
            // Skips WM_CLOSE and goes straight to WM_DESTROY, which removes the icon, frees the
            // pictures and ends the message loop.
            DestroyWindow(window);
            return 0;
        }
        if (wParam == kQuickAccessIconId) {
            if (lParam == WM_RBUTTONDOWN)
                PostMessage(window, m.notifyMenu, 0, 0);
            else if (lParam == WM_LBUTTONDBLCLK)
                StartHostProgram(window, {});
        }
        return 0;
    }
    if (message == m.notifyMenu) {
        ShowMenu(window);
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        LoadPictures();
        AddIcon(window);
        return 0;
    case WM_INITMENUPOPUP:
        // A nonzero high word means the window's system menu, which has no recent entries.
        if (!HIWORD(lParam)) {
            const int position = LOWORD(lParam);
            // Positions 6, 7 and 8 are the album, image and folder rows of kMenuRows. Adding or
            // moving rows above them means changing these numbers too. The main popup also sends
            // this message when it opens, with a position outside the range.
            if (position >= 6 && position <= 8)
                FillRecentSubmenu(reinterpret_cast<HMENU>(wParam), kMenuRows[position].command);
        }
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType != ODT_MENU)
            break;
        MeasureItem(*measure);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlType != ODT_MENU)
            break;
        DrawItem(*draw);
        return TRUE;
    }
    case WM_COMMAND:
        // A zero high word marks a menu choice. The largest command, 12009, fits in the 16-bit low
        // word.
        if (HIWORD(wParam) == 0) {
            OnCommand(window, LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        ClearTables();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY: {
        NOTIFYICONDATA data {};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = kQuickAccessIconId;
        Shell_NotifyIcon(NIM_DELETE, &data);
        if (g_quick.images)
            ImageList_Destroy(g_quick.images);
        // Set to null after freeing because DrawItem tests both handles before it uses them.
        g_quick.images = nullptr;
        if (g_quick.check)
            DeleteObject(g_quick.check);
        g_quick.check = nullptr;
        g_quick.window = nullptr;
        // The 0 becomes wParam of WM_QUIT and so the program's exit code.
        PostQuitMessage(0);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

// ---- the known albums through the main library ----------------------------------------------

bool ReadAlbumsFromMainLibrary(std::vector<KnownAlbum>& albums)
{
    albums.clear();
    const std::string library = LocateMainLibrary();
    HMODULE module = LoadLibrary(library.c_str());
    if (!module)
        return false;
    // The library's start-up makes state of its own that it never takes down: once loaded it
    // stays until the process ends (one more reference, taken once), and each menu's load and
    // free only count.
    static HMODULE pinned = LoadLibrary(library.c_str());
    (void)pinned;
    // The number after '@' in the exported names is the stdcall count of argument bytes, 12
    // standing for three 4-byte arguments. Both names must match the library's exports exactly.
    auto count = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "_kdxGetAlbumsCount@0")));
    auto array = reinterpret_cast<void (*)(int, char**, char**)>(
        reinterpret_cast<void*>(GetProcAddress(module, "_kdxGetAlbumsArray@12")));
    // Both entry points are needed. An album count of zero still returns true with an empty list,
    // which differs from a library that could not be read.
    bool found = count && array;
    if (found) {
        const int n = count();
        if (n > 0) {
            // Each text gets a buffer of 260 bytes that starts empty; the library cuts to fit.
            std::vector<std::array<char, kNameBuffer>> names(static_cast<size_t>(n));
            std::vector<std::array<char, kNameBuffer>> paths(static_cast<size_t>(n));
            std::vector<char*> namePointers, pathPointers;
            for (int i = 0; i < n; ++i) {
                names[static_cast<size_t>(i)].fill('\0');
                paths[static_cast<size_t>(i)].fill('\0');
                namePointers.push_back(names[static_cast<size_t>(i)].data());
                pathPointers.push_back(paths[static_cast<size_t>(i)].data());
            }
            array(n, namePointers.data(), pathPointers.data());
            for (int i = 0; i < n; ++i) {
                auto& name = names[static_cast<size_t>(i)];
                auto& path = paths[static_cast<size_t>(i)];
                // Ends the text within its buffer even if the library filled all 260 bytes. The
                // push_back below then copies both texts into strings of their own, which stay
                // valid after the library is freed.
                name.back() = '\0';
                path.back() = '\0';
                albums.push_back({ name.data(), path.data() });
            }
        }
    }
    FreeLibrary(module);
    return found;
}

void SetAlbumListSource(AlbumListSource source)
{
    g_quick.albums = std::move(source);
}

void SetHostProgram(const std::string& program)
{
    // An empty name restores the default, so a test can undo its own choice.
    g_quick.host = program.empty() ? std::string("corva") : program;
}

void FillRecentSubmenu(HMENU submenu, UINT base)
{
    RecentTable* table = TableOf(base);
    if (!submenu || !table)
        return;
    // Cleared before filling, so a slot that drops out of the list cannot start the path it held
    // at the last opening.
    for (std::string& slot : table->slots)
        slot.clear();
    RemoveAllItems(submenu);
    if (base == ID_QA_ALBUMS)
        FillAlbums(submenu, *table);
    else
        FillPaths(submenu, *table);
    if (GetMenuItemCount(submenu) == 0)
        AppendMenu(submenu, MF_STRING | MF_GRAYED | MF_DISABLED, 0, "[Empty]");
}

bool HostArgumentsFor(UINT command, std::vector<std::string>& arguments)
{
    arguments.clear();
    for (const ModeArgument& mode : kModeArguments)
        if (mode.command == command) {
            arguments.push_back(mode.argument);
            return true;
        }
    // The remaining commands can belong to a table, and the distance from its base is the slot.
    // Command 11002 with "/pics/a.jpg" in slot 2 gives "-image:/pics/a.jpg".
    const RecentTable* table = TableOf(command);
    if (!table)
        return false;
    const std::string& path = table->slots[command - table->base];
    if (path.empty())
        return false;
    // The path stays one element of the vector: no quoting, no shell.
    arguments.push_back(table->prefix + path);
    return true;
}

bool StartHostProgram(HWND owner, const std::vector<std::string>& arguments)
{
    const std::string program = glimmora::FindProgram(g_quick.host);
    std::string why;
    if (program.empty()) {
        why = "The album program \"" + g_quick.host + "\" was not found beside Quick Access ("
            + ProgramPath() + ") or on the search path.";
    } else {
        // The program's own path comes first, as argv[0], and the mode arguments follow.
        std::vector<std::string> argv { program };
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        PROCESS_INFORMATION process {};
        if (glimmora::CreateProcessArgv(argv, &process)) {
            // Closing the handles does not end the new process. It runs on independently, and
            // quick access does not wait for it.
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            return true;
        }
        // Starts zeroed, so if the system has no text for the error, the message simply ends after
        // the colon.
        char reason[256] = {};
        FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            GetLastError(), 0, reason, sizeof reason, nullptr);
        why = "The album program \"" + program + "\" could not be started: " + reason;
    }
    std::fprintf(stderr, "Corvarun: %s\n", why.c_str());
    if (owner)
        MessageBox(owner, why.c_str(), kQuickAccessTitle, MB_OK | MB_ICONERROR);
    return false;
}

// ---- run at startup ------------------------------------------------------------------------

std::string QuickAccessAutostartPath()
{
    std::string config = Environment("XDG_CONFIG_HOME");
    // A relative value is treated like a missing one and falls back to .config under HOME. With
    // HOME set to /home/u, the result is /home/u/.config/autostart/glimmora-quickaccess.desktop.
    if (config.empty() || config[0] != '/') {
        const std::string home = Environment("HOME");
        if (home.empty() || home[0] != '/')
            return {};
        config = home + "/.config";
    }
    return config + "/autostart/" + kQuickAccessAutostartEntry;
}

BOOL IsRunAtStartup()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    // With no buffers given, the query just tells whether the value exists. The path stored in it
    // is not compared with this program's.
    const bool exists
        = RegQueryValueEx(key, kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return exists ? TRUE : FALSE;
}

namespace {

// The desktop's autostart entry runs this program at login, as the Run key does on the
// system the product came from. The path is quoted as the desktop-entry format asks.
void WriteAutostartEntry(const std::string& program)
{
    const std::string path = QuickAccessAutostartPath();
    if (path.empty())
        return;
    std::string quoted = "\"";
    for (char c : program) {
        // The entry is unescaped twice, first as a string and then as a quoted argument. A '$' is
        // written as two backslashes and '$', which the first pass turns into one backslash and
        // '$', and the second into a plain '$'.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        // A single '%' would start a field code in an Exec line, so it is doubled.
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += "\"";
    const std::string text = std::string("[Desktop Entry]\nType=Application\nName=")
        + kQuickAccessTitle + "\nExec=" + quoted
        + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    const std::string folder = path.substr(0, path.find_last_of('/'));
    const std::string parent = folder.substr(0, folder.find_last_of('/'));
    // CreateDirectory makes one level at a time, so the configuration folder comes before
    // autostart. The results are not checked because existing folders fail as well; a folder that
    // is really missing shows when the file is created.
    CreateDirectory(parent.c_str(), nullptr);
    CreateDirectory(folder.c_str(), nullptr);
    // Written under another name and then moved over the old entry, so a login never reads a
    // half-written file. If the writing or the move fails, the temporary file is deleted and an
    // earlier entry stays as it was.
    const std::string temporary = path + ".new";
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
        && written == text.size();
    CloseHandle(file);
    if (!ok || !MoveFileEx(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFile(temporary.c_str());
}

} // namespace

// The Run key's value alone decides the direction: if it exists, it and the autostart entry are
// removed, otherwise both are written. The entry file is not consulted, and failing to write it
// does not undo the value.
void ToggleRunAtStartup()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(
            HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    if (RegQueryValueEx(key, kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        RegDeleteValue(key, kRunValue);
        const std::string entry = QuickAccessAutostartPath();
        if (!entry.empty())
            DeleteFile(entry.c_str());
    } else {
        const std::string program = ProgramPath();
        RegSetValueEx(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
            static_cast<DWORD>(program.size() + 1));
        WriteAutostartEntry(program);
    }
    RegCloseKey(key);
}

// ---- the program -----------------------------------------------------------------------------

HWND CreateQuickAccessWindow()
{
    InitCommonControls();
    // Has to come before CreateWindow, because WM_CREATE is handled inside that call and AddIcon
    // loads this icon there.
    RegisterIcon();
    Registered();
    WNDCLASS wc {};
    wc.lpfnWndProc = &QuickAccessProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = kQuickAccessClass;
    // An already registered class is accepted, so the window can be created again in the same
    // process after an earlier one was destroyed.
    if (!RegisterClass(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    // Created without WS_VISIBLE and not shown afterwards. The window is there to receive the
    // icon's messages and to be found by its class name.
    g_quick.window = CreateWindow(kQuickAccessClass, kQuickAccessTitle, WS_OVERLAPPEDWINDOW, 0, 0,
        10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    return g_quick.window;
}

int RunQuickAccess()
{
    // A running copy is recognised by its window class. The second start then ends with 0, as a
    // normal exit.
    if (FindWindow(kQuickAccessClass, nullptr))
        return 0;
    if (!CreateQuickAccessWindow())
        return 0;
    MSG msg {};
    // GetMessage returns 0 for WM_QUIT and -1 on an error, and the comparison ends the loop for
    // both.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}
