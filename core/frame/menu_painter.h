// core/frame/menu_painter.h
//
// Owner-drawn pull-down menus of a frame: each command shows its tool-bar image at the left
// in a box (sunken when checked), and its accelerator text right-aligned. Menu resources
// write the accelerator after a vertical bar ("&Delete|Del"); with the painter switched off
// (option General\CoolMenu) the bar becomes a tab so the plain menu shows the same columns.
//
// Item records exist only while a popup is open: made when it opens, freed when the menu
// closes; items whose data belongs to someone else are never touched.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <map>
#include <vector>

class CFrameWnd;

// The data of one owner-drawn item.
struct MenuItemRecord {
    static constexpr DWORD kMagic = 0x3064696D; // "mid0"
    DWORD magic = kMagic;
    CString text; // accelerator after a tab
    UINT typeBefore = 0; // the item's type flags before it became owner-drawn
    int image = -1; // index in the image list; -1: none
};

class CMenuPainter {
public:
    CMenuPainter();
    virtual ~CMenuPainter();
    CMenuPainter(const CMenuPainter&) = delete;
    CMenuPainter& operator=(const CMenuPainter&) = delete;

    virtual void Clear();
    virtual void ReloadImages();

    void SetOwner(CFrameWnd* owner) { m_owner = owner; }
    BOOL IsActive() const { return m_active; }

    // Loads each tool bar's images in order; TRUE whatever the single results.
    BOOL LoadToolBars(const UINT* ids, int count);
    // The tool bar's bitmap and layout from the library's resources. FALSE when missing.
    BOOL LoadToolBarImages(UINT id);
    // The images of one tool bar: its bitmap (a strip of equal images, COLOR_BTNFACE
    // transparent) and its command ids (0 = separator), each non-zero id taking the next
    // image. The first tool bar fixes the image size; another size answers FALSE.
    BOOL AddToolBarImages(
        UINT id, HBITMAP bitmap, int imageWidth, int imageHeight, const WORD* commands, int count);
    int ImageOf(UINT command) const;

    void OnSysColorChange() { ReloadImages(); }

    void PrepareMenuTexts(HMENU popup, UINT index, BOOL systemMenu);
    void OnInitMenuPopup(HMENU popup, UINT index, BOOL systemMenu);
    void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    BOOL MeasureItem(MEASUREITEMSTRUCT* mis);
    BOOL DrawItem(const DRAWITEMSTRUCT* dis);
    LRESULT OnMenuChar(UINT character, UINT flags, HMENU menu);

    void ConvertMenu(HMENU popup, BOOL systemMenu, BOOL on);

private:
    const MenuItemRecord* RecordOf(ULONG_PTR data) const;
    HFONT MenuFont();
    // The box an item's image or check mark is drawn in: the images' box, at least a check
    // mark's. Items are measured with the box they are drawn with, or the text is cut.
    SIZE ItemBox() const;

    HBRUSH m_patternBrush = nullptr;
    BOOL m_active = TRUE;
    CFrameWnd* m_owner = nullptr;
    std::vector<UINT> m_loadedToolBars;
    HIMAGELIST m_images = nullptr;
    std::map<WORD, int> m_commandImages;
    std::vector<HMENU> m_convertedMenus;
    SIZE m_imageSize { 0, 0 };
    SIZE m_boxSize { 0, 0 };
    HFONT m_menuFont = nullptr;
    std::vector<MenuItemRecord*> m_records;
    // Bitmaps handed to AddToolBarImages, kept for ReloadImages.
    struct ToolBarSource {
        UINT id;
        HBITMAP bitmap;
        int width, height;
        std::vector<WORD> commands;
    };
    std::vector<ToolBarSource> m_sources;
    std::vector<HBITMAP> m_ownBitmaps; // made from the library's tool-bar resources
};
