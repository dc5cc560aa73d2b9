// core/frame/menu_painter.cpp
//
// The painter turns the items of a popup owner-drawn when it opens (keeping the old type
// and the text in a record hung on the item's data) and turns them back when the menu
// closes, so the menus themselves never keep owner-drawn state between uses.
#include "core/frame/menu_painter.h"

#include "core/frame/disabled_image.h"
#include "core/options.h"
#include "platform/afx/tool_bar.h"
#include "platform/afx/win_thread.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The size includes the terminator, so at most 255 characters of an item's text are read into a
// buffer.
constexpr int kMenuTextMax = 256;

// The text comes in by value, so the caller's string keeps its characters and only the returned
// copy is changed.
CString ReplaceChars(CString text, char from, char to)
{
    text.Replace(from, to);
    return text;
}

void MenuPainterFillColor(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A sunken (or raised) one-pixel edge around rect.
void DrawBoxEdge(HDC dc, const RECT& rect, bool sunken)
{
    const COLORREF topLeft = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    const COLORREF bottomRight = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    HPEN a = CreatePen(PS_SOLID, 1, topLeft), b = CreatePen(PS_SOLID, 1, bottomRight);
    HGDIOBJ old = SelectObject(dc, a);
    // LineTo leaves out its end point. The first pen therefore stops one pixel short of the top
    // right corner, where the second pen goes on from the current position. Ending at left - 1
    // makes the second pen cover the bottom left pixel as well.
    MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    LineTo(dc, rect.left, rect.top);
    LineTo(dc, rect.right - 1, rect.top);
    SelectObject(dc, b);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    LineTo(dc, rect.left - 1, rect.bottom - 1);
    // The pens can be deleted only once neither is selected, so the old one goes back into the DC
    // first.
    SelectObject(dc, old);
    DeleteObject(a);
    DeleteObject(b);
}

// The mnemonic of a text (the character after a single '&'), upper-cased; 0 when none.
int Mnemonic(const CString& text)
{
    // "&&" stands for a literal ampersand and is stepped over as a pair: "Save && &Exit" gives
    // 'E'. A lone '&' at the very end gives 0, the same as no mnemonic.
    const char* s = text;
    for (; *s; ++s) {
        if (*s == '&') {
            if (s[1] == '&') {
                ++s;
                continue;
            }
            // The cast keeps characters above 127 from reaching toupper as negative numbers, for
            // which it is undefined.
            return std::toupper(static_cast<unsigned char>(s[1]));
        }
    }
    return 0;
}

} // namespace

CMenuPainter::CMenuPainter()
    : m_active(g_CoolMenu)
{
    // The checked-box shading: every other pixel, as a pattern.
    static const WORD kChecker[8] = { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 };
    // The brush keeps its own copy of the pattern, so the bitmap can go at once. If the bitmap
    // cannot be made, DrawItem leaves the shading out.
    if (HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker)) {
        m_patternBrush = CreatePatternBrush(pattern);
        DeleteObject(pattern);
    }
}

CMenuPainter::~CMenuPainter()
{
    // Live menus are turned back before any record is freed, because their item data points at the
    // records. ConvertMenu frees the records it restores; a menu that was destroyed meanwhile is
    // skipped.
    for (HMENU menu : std::vector<HMENU>(m_convertedMenus)) {
        if (IsMenu(menu))
            ConvertMenu(menu, FALSE, FALSE);
    }
    // What remains belongs to items that ConvertMenu could no longer reach, such as those of
    // destroyed menus.
    for (MenuItemRecord* record : m_records)
        delete record;
    Clear();
    if (m_patternBrush)
        DeleteObject(m_patternBrush);
    // These bitmaps last until here and not just until Clear, because m_sources holds their
    // handles and ReloadImages adds them again. A bitmap that a caller passed straight to
    // AddToolBarImages is not in this list and is not deleted here.
    for (HBITMAP bitmap : m_ownBitmaps)
        DeleteObject(bitmap);
}

// Drops what is built from the tool bars, and the font, but keeps m_sources so that ReloadImages
// can build the list again. The zero image size makes the next AddToolBarImages choose the size
// and create a new list; MenuFont makes the font again on demand.
void CMenuPainter::Clear()
{
    if (m_images)
        ImageList_Destroy(m_images);
    m_images = nullptr;
    m_commandImages.clear();
    m_imageSize = m_boxSize = SIZE { 0, 0 };
    m_loadedToolBars.clear();
    if (m_menuFont)
        DeleteObject(m_menuFont);
    m_menuFont = nullptr;
}

void CMenuPainter::ReloadImages()
{
    // Clear empties m_loadedToolBars, so the ids are copied first. Their order matters: the first
    // bar sets the image size, and its image wins when two bars share a command.
    const std::vector<UINT> ids = m_loadedToolBars;
    Clear();
    for (UINT id : ids) {
        auto source = std::find_if(m_sources.begin(), m_sources.end(),
            [id](const ToolBarSource& s) { return s.id == id; });
        if (source != m_sources.end()) {
            const ToolBarSource copy = *source;
            AddToolBarImages(copy.id, copy.bitmap, copy.width, copy.height, copy.commands.data(),
                static_cast<int>(copy.commands.size()));
        } else {
            LoadToolBarImages(id);
        }
    }
}

BOOL CMenuPainter::LoadToolBars(const UINT* ids, int count)
{
    // A null ids loads nothing. The result is TRUE even when a single bar could not be loaded.
    for (int i = 0; ids && i < count; ++i)
        LoadToolBarImages(ids[i]);
    return TRUE;
}

BOOL CMenuPainter::LoadToolBarImages(UINT id)
{
    CWinApp* app = AfxGetApp();
    const auto* res = glimmora::afx::FindToolBarResource(app ? app->m_hInstance : nullptr, id);
    if (!res || !res->pixels || res->cx <= 0 || res->cy <= 0 || !res->items)
        return FALSE;
    std::vector<WORD> commands;
    for (size_t i = 0; i < res->count; ++i)
        commands.push_back(static_cast<WORD>(res->items[i]));
    // An item of 0 has no picture in the strip. Items 10, 0, 11 with a width of 16 mean two images
    // and a strip 32 pixels wide.
    const int images = static_cast<int>(
        std::count_if(commands.begin(), commands.end(), [](WORD c) { return c != 0; }));
    if (images == 0)
        return FALSE;
    // The strip's see-through colour becomes the button face, which the image list masks out.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF holds red in its lowest byte, while the 32-bit pixels hold blue there, so the two
    // are swapped: RGB(240, 200, 16) is 0x0010C8F0 as a COLORREF and 0x00F0C810 as a pixel.
    const DWORD faceRgb = (static_cast<DWORD>(GetRValue(face)) << 16)
        | (static_cast<DWORD>(GetGValue(face)) << 8) | GetBValue(face);
    std::vector<DWORD> pixels(
        res->pixels, res->pixels + static_cast<size_t>(res->cx) * images * res->cy);
    for (DWORD& p : pixels)
        if (p == 0x00FF00FFu)
            p = faceRgb;
    HBITMAP bitmap = CreateBitmap(res->cx * images, res->cy, 1, 32, pixels.data());
    if (!bitmap)
        return FALSE;
    // Listed before the images are added, so the destructor frees the bitmap even when
    // AddToolBarImages refuses it.
    m_ownBitmaps.push_back(bitmap);
    return AddToolBarImages(
        id, bitmap, res->cx, res->cy, commands.data(), static_cast<int>(commands.size()));
}

BOOL CMenuPainter::AddToolBarImages(
    UINT id, HBITMAP bitmap, int imageWidth, int imageHeight, const WORD* commands, int count)
{
    if (!bitmap || imageWidth <= 0 || imageHeight <= 0 || (!commands && count > 0))
        return FALSE;
    // The first bar fixes the image size for the whole list, and bars of another size are refused
    // until Clear. The box leaves two pixels on each side: 16 x 15 images get a 20 x 19 box.
    if (m_imageSize.cx == 0) {
        m_imageSize = { imageWidth, imageHeight };
        m_boxSize = { imageWidth + 4, imageHeight + 4 };
        HDC screen = GetDC(nullptr);
        const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 32;
        if (screen)
            ReleaseDC(nullptr, screen);
        const UINT depth = bits == 8 ? ILC_COLOR8 : bits > 8 ? ILC_COLOR24 : ILC_COLOR;
        m_images = ImageList_Create(imageWidth, imageHeight, ILC_MASK | depth, 0, 10);
    } else if (m_imageSize.cx != imageWidth || m_imageSize.cy != imageHeight) {
        return FALSE;
    }
    if (!m_images)
        return FALSE;
    // The count before the strip is added is the index its first image will get.
    const int first = ImageList_GetImageCount(m_images);
    if (ImageList_AddMasked(m_images, bitmap, GetSysColor(COLOR_BTNFACE)) < 0)
        return FALSE;
    int next = first;
    // The index moves on only for commands that have a picture. With five images already in the
    // list, items 10, 0, 11 map 10 to 5 and 11 to 6. It also moves on when a command is already
    // mapped, since the strip still holds that picture.
    for (int i = 0; i < count; ++i) {
        if (commands[i] == 0)
            continue;
        m_commandImages.emplace(commands[i], next); // the first tool bar's image stays
        ++next;
    }
    m_loadedToolBars.push_back(id);
    if (std::none_of(m_sources.begin(), m_sources.end(),
            [id](const ToolBarSource& s) { return s.id == id; }))
        m_sources.push_back(
            { id, bitmap, imageWidth, imageHeight, std::vector<WORD>(commands, commands + count) });
    return TRUE;
}

// Gives -1 for a command without an image. Command 0 is never in the map, because AddToolBarImages
// skips it.
int CMenuPainter::ImageOf(UINT command) const
{
    auto it = m_commandImages.find(static_cast<WORD>(command));
    return it == m_commandImages.end() ? -1 : it->second;
}

const MenuItemRecord* CMenuPainter::RecordOf(ULONG_PTR data) const
{
    // Another owner's item data may be any number, so it is never read through: only a
    // record this painter made (and still holds) is one.
    const auto* record = reinterpret_cast<const MenuItemRecord*>(data);
    // The pointer is looked up by address first; its magic is read only after it has been found in
    // the list.
    if (!record || std::find(m_records.begin(), m_records.end(), record) == m_records.end())
        return nullptr;
    return record->magic == MenuItemRecord::kMagic ? record : nullptr;
}

// Made on first use and kept until Clear. The painter owns the font, so callers select it but must
// not delete it.
HFONT CMenuPainter::MenuFont()
{
    if (!m_menuFont) {
        LOGFONT lf {};
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        m_menuFont = CreateFontIndirect(&lf);
    }
    return m_menuFont;
}

void CMenuPainter::PrepareMenuTexts(HMENU popup, UINT index, BOOL systemMenu)
{
    (void)index;
    // An active painter needs none of this: ConvertMenu replaces the '|' in its records, and
    // DrawItem places the two parts itself.
    if (m_active || systemMenu || !popup)
        return;
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        char text[kMenuTextMax] = {};
        if (GetMenuString(popup, i, text, kMenuTextMax, MF_BYPOSITION) <= 0
            || !std::strchr(text, '|'))
            continue;
        // ModifyMenu replaces an item's flags, so the grayed and checked bits are read beforehand
        // and handed back to it.
        const UINT state = GetMenuState(popup, i, MF_BYPOSITION);
        const CString tabbed = ReplaceChars(text, '|', '\t');
        HMENU sub = GetSubMenu(popup, i);
        ModifyMenu(popup, i, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)),
            sub ? reinterpret_cast<UINT_PTR>(sub) : GetMenuItemID(popup, i), tabbed);
    }
}

void CMenuPainter::OnInitMenuPopup(HMENU popup, UINT index, BOOL systemMenu)
{
    (void)index;
    // While m_active is FALSE, this turns back items that are still converted and leaves the
    // others as they are.
    ConvertMenu(popup, systemMenu, m_active);
}

void CMenuPainter::OnMenuSelect(UINT item, UINT flags, HMENU menu)
{
    (void)item;
    // Flags of 0xFFFF with a null menu are how Windows reports that the menu has closed. Until
    // then, each popup opened on the way stays converted and listed.
    if (flags != 0xFFFF || menu)
        return;
    const std::vector<HMENU> converted = std::move(m_convertedMenus);
    // A moved-from vector has no specified contents; clearing it makes sure that it is empty.
    m_convertedMenus.clear();
    for (HMENU popup : converted) {
        if (IsMenu(popup))
            ConvertMenu(popup, FALSE, FALSE);
    }
}

// Turning on hangs a record on each item and adds the owner-drawn flag; turning off puts type and
// text back and frees the record. Both directions leave alone items whose data belongs to someone
// else, and repeating either one changes nothing more.
void CMenuPainter::ConvertMenu(HMENU popup, BOOL systemMenu, BOOL on)
{
    if (systemMenu || !popup)
        return;
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        char text[kMenuTextMax] = {};
        MENUITEMINFO info {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = kMenuTextMax;
        if (!GetMenuItemInfo(popup, static_cast<UINT>(i), TRUE, &info))
            continue;
        if (info.dwItemData && !RecordOf(info.dwItemData))
            continue; // someone else's item
        auto* record = const_cast<MenuItemRecord*>(RecordOf(info.dwItemData));
        MENUITEMINFO change {};
        change.cbSize = sizeof(change);
        if (on) {
            // The popup was opened before in the same menu session, or another owner draws the
            // item.
            if (info.fType & MFT_OWNERDRAW)
                continue;
            if (!record) {
                record = new MenuItemRecord;
                // MeasureItem and DrawItem recognise a separator by this saved type. An item that
                // opens a submenu gets no image, whatever its ID.
                record->typeBefore = info.fType;
                record->image = GetSubMenu(popup, i) ? -1 : ImageOf(info.wID);
                // "&Open|Ctrl+O" is kept with a tab in place of the '|', which is where DrawItem
                // splits the label from the accelerator.
                record->text = ReplaceChars(text, '|', '\t');
                m_records.push_back(record);
            }
            change.fMask = MIIM_FTYPE | MIIM_DATA;
            change.fType = info.fType | MFT_OWNERDRAW;
            change.dwItemData = reinterpret_cast<ULONG_PTR>(record);
            SetMenuItemInfo(popup, static_cast<UINT>(i), TRUE, &change);
        } else {
            if (!(info.fType & MFT_OWNERDRAW) || !record)
                continue;
            const CString restored = ReplaceChars(record->text, '\t', '|');
            // Type, data and text change in one call, before the record is freed, so the item no
            // longer points at it by then.
            change.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
            change.fType = info.fType & ~MFT_OWNERDRAW;
            change.dwItemData = 0;
            change.dwTypeData = const_cast<LPSTR>(static_cast<LPCSTR>(restored));
            SetMenuItemInfo(popup, static_cast<UINT>(i), TRUE, &change);
            std::erase(m_records, record);
            delete record;
        }
    }
    // A popup can open several times before the menu closes, but is listed once.
    if (on
        && std::find(m_convertedMenus.begin(), m_convertedMenus.end(), popup)
            == m_convertedMenus.end())
        m_convertedMenus.push_back(popup);
}

BOOL CMenuPainter::MeasureItem(MEASUREITEMSTRUCT* mis)
{
    if (!mis || mis->CtlType != ODT_MENU)
        return FALSE;
    const MenuItemRecord* record = RecordOf(mis->itemData);
    if (!record)
        return FALSE;
    if (record->typeBefore & MFT_SEPARATOR) {
        // With a menu height of 20, a separator is 10 high. Its width of 0 leaves the popup's
        // width to the other items.
        mis->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU) / 2);
        mis->itemWidth = 0;
        return TRUE;
    }
    // Measuring comes with no DC, so the screen's is borrowed. It must use the font DrawItem uses,
    // or the text would not fit its row.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    RECT text {};
    DrawText(dc, record->text, -1, &text, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const SIZE box = ItemBox();
    const int height = std::max({ GetSystemMetrics(SM_CYMENU),
        static_cast<int>(text.bottom - text.top), static_cast<int>(box.cy) });
    mis->itemHeight = static_cast<UINT>(height);
    // Room for a box on both sides and a small gap. Windows adds the check mark's width to an
    // owner-drawn item, so it is taken off here: text 100, box 20 and check mark 15 give 100 + 40
    // + 6 - 15 = 131.
    mis->itemWidth = static_cast<UINT>(std::max<int>(
        0, (text.right - text.left) + 2 * box.cx + 6 - GetSystemMetrics(SM_CXMENUCHECK)));
    return TRUE;
}

SIZE CMenuPainter::ItemBox() const
{
    // Without tool bar images m_boxSize is zero, and the check mark's size plus 4 still leaves
    // room for the tick.
    return SIZE { std::max<LONG>(m_boxSize.cx, GetSystemMetrics(SM_CXMENUCHECK) + 4),
        std::max<LONG>(m_boxSize.cy, GetSystemMetrics(SM_CYMENUCHECK) + 4) };
}

BOOL CMenuPainter::DrawItem(const DRAWITEMSTRUCT* dis)
{
    if (!dis || dis->CtlType != ODT_MENU)
        return FALSE;
    const MenuItemRecord* record = RecordOf(dis->itemData);
    if (!record)
        return FALSE;
    HDC dc = dis->hDC;
    const RECT& item = dis->rcItem;
    if (record->typeBefore & MFT_SEPARATOR) {
        // For an item from 100 to 110, y is 105: row 104 gets the shadow and row 105 the
        // highlight, which looks like a groove.
        const int y = (item.top + item.bottom) / 2;
        MenuPainterFillColor(
            dc, RECT { item.left, y - 1, item.right, y }, GetSysColor(COLOR_BTNSHADOW));
        MenuPainterFillColor(
            dc, RECT { item.left, y, item.right, y + 1 }, GetSysColor(COLOR_BTNHIGHLIGHT));
        return TRUE;
    }
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const bool grayed = (dis->itemState & ODS_GRAYED) != 0;
    const bool checked = (dis->itemState & ODS_CHECKED) != 0;
    const int boxW = ItemBox().cx;
    const int boxH = ItemBox().cy;
    const int top = item.top + ((item.bottom - item.top) - boxH) / 2;
    const RECT box { item.left, top, item.left + boxW, top + boxH };
    bool boxDrawn = false;

    if (record->image >= 0 && m_images) {
        if (!grayed) {
            MenuPainterFillColor(
                dc, box, GetSysColor(checked && !selected ? COLOR_3DLIGHT : COLOR_MENU));
            // A checked item's edge is sunken, even while it is selected; one that is only
            // selected gets a raised edge.
            if (selected || checked)
                DrawBoxEdge(dc, box, checked);
        }
        const int x = box.left + (boxW - m_imageSize.cx) / 2;
        const int y = box.top + (boxH - m_imageSize.cy) / 2;
        // A disabled command's image is drawn embossed: its shape in the shadow colour over
        // a copy in the highlight colour.
        if (grayed) {
            MenuPainterFillColor(dc, box, GetSysColor(COLOR_MENU));
            DrawDisabledImageListImage(m_images, dc, record->image, x, y);
        } else
            ImageList_Draw(m_images, record->image, dc, x, y, ILD_TRANSPARENT);
        if (checked && !selected && m_patternBrush) {
            // A monochrome pattern takes its two colours from the DC's text and background
            // colours, so these affect the result.
            HGDIOBJ oldBrush = SelectObject(dc, m_patternBrush);
            PatBlt(dc, box.left, box.top, boxW, boxH, 0x00A000C9); // pattern AND destination
            SelectObject(dc, oldBrush);
        }
        boxDrawn = true;
    } else if (checked) {
        MenuPainterFillColor(dc, box, GetSysColor(selected ? COLOR_MENU : COLOR_3DLIGHT));
        DrawBoxEdge(dc, box, true);
        // The check mark: two strokes centred in the box.
        HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        HGDIOBJ old = SelectObject(dc, pen);
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        // In a box from 0 to 20 the centre is 10, 10, and the strokes run from 6, 10 through 9, 13
        // to 14, 7.
        MoveToEx(dc, cx - 4, cy, nullptr);
        LineTo(dc, cx - 1, cy + 3);
        LineTo(dc, cx + 4, cy - 3);
        SelectObject(dc, old);
        DeleteObject(pen);
        boxDrawn = true;
    }

    // A box already drawn must not be painted over, so the fill starts to its right. Without one
    // the fill covers the whole item, which also clears what the box area showed before.
    RECT back = item;
    if (boxDrawn)
        back.left = box.right + 1;
    // A change of selection needs the fill in both directions: an item that loses the selection
    // still shows the highlight colour.
    if (selected || (dis->itemAction & ODA_SELECT) || dis->itemAction == ODA_DRAWENTIRE)
        MenuPainterFillColor(dc, back, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));

    RECT textRect { item.left + boxW + 3, item.top, item.right - boxW, item.bottom };
    // Otherwise the text would paint its own background over the row and over the shadow copy
    // beneath it.
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    const int tab = record->text.Find('\t');
    const CString label = tab < 0 ? record->text : record->text.Left(tab);
    const CString accel = tab > 0 ? record->text.Mid(tab + 1) : CString();
    auto drawTexts = [&](RECT r, COLORREF color) {
        SetTextColor(dc, color);
        DrawText(dc, label, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!accel.IsEmpty())
            DrawText(dc, accel, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    };
    const COLORREF color = GetSysColor(grayed ? COLOR_GRAYTEXT
            : selected                        ? COLOR_HIGHLIGHTTEXT
                                              : COLOR_MENUTEXT);
    // Gray text gets a light copy one pixel right and down, drawn first so that the gray lies on
    // top. The copy is left out on a selected row whose highlight colour equals the gray.
    if (grayed && (!selected || color != GetSysColor(COLOR_HIGHLIGHT))) {
        RECT shadow = textRect;
        OffsetRect(&shadow, 1, 1);
        drawTexts(shadow, GetSysColor(COLOR_3DHILIGHT));
    }
    drawTexts(textRect, color);
    // The font is shared between calls and Clear deletes it, so it must not stay selected in the
    // DC.
    SelectObject(dc, oldFont);
    return TRUE;
}

// Windows cannot find the mnemonics of owner-drawn items and asks instead. The answer holds the
// item's position in the low word and the action in the high word; 0 means that no item matched.
LRESULT CMenuPainter::OnMenuChar(UINT character, UINT flags, HMENU menu)
{
    (void)flags;
    if (!menu)
        return 0;
    const int wanted = std::toupper(static_cast<int>(character & 0xFF));
    const int count = GetMenuItemCount(menu);
    std::vector<int> matches;
    int highlighted = -1;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFO info {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE;
        if (!GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        // Noted for every item, matching or not, since the search for the next match starts from
        // the highlight.
        if (info.fState & MFS_HILITE)
            highlighted = i;
        const MenuItemRecord* record = RecordOf(info.dwItemData);
        if ((info.fType & MFT_OWNERDRAW) && record && Mnemonic(record->text) == wanted)
            matches.push_back(i);
    }
    if (matches.empty())
        return 0;
    if (matches.size() == 1)
        return MAKELRESULT(matches[0], MNC_EXECUTE);
    // Several matches are only selected in turn, not executed. With matches 1, 4 and 6, a
    // highlight on 4 moves to 6, and from 6 it wraps to 1; with no highlight, -1 leads to 1.
    for (int i : matches) {
        if (i > highlighted)
            return MAKELRESULT(i, MNC_SELECT);
    }
    return MAKELRESULT(matches[0], MNC_SELECT);
}
