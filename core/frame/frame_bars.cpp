// core/frame/frame_bars.cpp
//
// CBaseFrame's bars and placement: making the status bar and the tool bars and docking them
// on one row, the status panes and their texts, showing and hiding the bars, their dock state
// in the settings and in the window layout record, Always on Top, the placement of the window
// and keeping it on the work area.
#include "core/frame/base_frame.h"

#include "core/corva_doc.h"
#include "core/display_texts.h"
#include "core/frame/pane_layout.h"
#include "core/frame/window_layout.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/afx/dock_state.h"
#include "platform/afx/file.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/shell/shell.h"
#include "resources/corvan/frame_bars.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr UINT kSearchIconId = 702;
constexpr UINT kFileListCaption = 59553; // "File list"
constexpr UINT kImageCaption = 59554; // "Image"
// The Image bar of a window of kind 4 starts with the viewing buttons, and SetImageBarMode
// exchanges them for the editing ones and back. Windows of other kinds start with
// IDR_BROWSE_IMAGE_BAR instead.
constexpr UINT kImageBarViewing = 396;
constexpr UINT kImageBarEditing = 530;
// No bar is made from these two; CreateBars passes them to the menu painter for their pictures.
constexpr UINT kZoomMenuResource = 395;
constexpr UINT kSelectionMenuResource = 638;
constexpr LPCTSTR kDocksSection = "Docks";

// The width of each status pane behind the message pane.
struct PaneWidth {
    // Serves three uses: the id a view asks for, the indicator id in the status bar, and the index
    // into m_paneIcons.
    UINT id;
    int width;
};
// Also the list of known panes: SetStatusPanes drops an id that has no entry here, so a new pane
// needs a row in this table as well as a case in SetStatusPane.
constexpr PaneWidth kPaneWidths[]
    = { { 1, 140 }, { 2, 50 }, { 3, 110 }, { 4, 60 }, { 5, 100 }, { 6, 70 }, { 7, 40 }, { 8, 16 } };

// The drop-down buttons of the Image and the File list bar.
constexpr UINT kImageBarDropDowns[] = { 33419, 36540, 36769 };
// 36769 stands in both lists. A button that a bar lacks does no harm, since SetToolBarDropDown
// leaves such a bar alone.
constexpr UINT kFileListDropDowns[] = { 33432, 36769 };

// CreateBars leaves out some bars depending on its resource id, so a bar member may have no
// window. Code that touches a bar asks this first.
BOOL HasWindow(const CWnd& wnd)
{
    return wnd.GetSafeHwnd() != nullptr;
}

// Reads the bar's own WS_VISIBLE bit, not IsWindowVisible, so a bar counts as visible even while
// the frame around it is hidden.
BOOL BarVisible(const CControlBar& bar)
{
    return HasWindow(bar) && (bar.GetStyle() & WS_VISIBLE) != 0;
}

// A dock state through its archive form, to and from bytes.
std::vector<BYTE> StoreDockState(CDockState& state)
{
    CMemFile file(1024);
    try {
        CArchive ar(&file, CArchive::store, 4096);
        state.Serialize(ar);
        // Flushes the archive's buffer into the file. Without it the length read below would miss
        // the bytes still buffered. It stands inside the try because the flush can throw too.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        // An empty result means failure. SaveDockState then keeps the stored value, while
        // CaptureWindowSettings leaves the record with an empty dock state.
        return {};
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end of the file, where a read would return nothing.
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Reads into a state of the caller's and does not touch the bars. The caller applies it with
// SetDockState only on TRUE, so a partly read state never reaches them.
BOOL LoadDockStateBytes(const BYTE* data, size_t size, CDockState& state)
{
    if (!data || size == 0)
        return FALSE;
    // The file works directly on the caller's bytes, without copying or freeing them, so they must
    // stay alive until this returns. The cast is for the constructor's signature; the archive only
    // loads.
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try {
        CArchive ar(&file, CArchive::load, 4096);
        state.Serialize(ar);
    } catch (CException* e) {
        e->Delete(); // a damaged value leaves the bars as they are
        return FALSE;
    }
    return TRUE;
}

WINDOWPLACEMENT ToPlacement(const WindowPlacementRecord& r)
{
    WINDOWPLACEMENT wp {};
    // The real structure size, not r.length: SetWindowPlacement refuses a wrong length, and a
    // stored number cannot be relied on for it.
    wp.length = sizeof wp;
    wp.flags = r.flags;
    wp.showCmd = r.showCmd;
    wp.ptMinPosition = POINT { r.minX, r.minY };
    wp.ptMaxPosition = POINT { r.maxX, r.maxY };
    wp.rcNormalPosition = RECT { r.normal[0], r.normal[1], r.normal[2], r.normal[3] };
    return wp;
}

WindowPlacementRecord FromPlacement(const WINDOWPLACEMENT& wp)
{
    WindowPlacementRecord r;
    // The size of a WINDOWPLACEMENT: three 4-byte numbers, two 8-byte points and a 16-byte
    // rectangle, 12 + 16 + 16 = 44.
    r.length = 44;
    r.flags = wp.flags;
    r.showCmd = wp.showCmd;
    r.minX = wp.ptMinPosition.x;
    r.minY = wp.ptMinPosition.y;
    r.maxX = wp.ptMaxPosition.x;
    r.maxY = wp.ptMaxPosition.y;
    r.normal[0] = wp.rcNormalPosition.left;
    r.normal[1] = wp.rcNormalPosition.top;
    r.normal[2] = wp.rcNormalPosition.right;
    r.normal[3] = wp.rcNormalPosition.bottom;
    return r;
}

// A placement that gives the whole normal rectangle (an unset one holds CW_USEDEFAULT).
bool HasStoredPlace(const WindowPlacementRecord& r)
{
    for (LONG edge : r.normal)
        if (edge == LONG(0x80000000))
            return false;
    // Empty or inverted rectangles do not count either: edges 100, 100, 100, 400 have no width and
    // give false.
    return r.normal[2] > r.normal[0] && r.normal[3] > r.normal[1];
}

} // namespace

// Turns an existing button into a drop-down button. It does nothing for a bar without a window, so
// CreateBars can call it without checking which bars it made.
void SetToolBarDropDown(CToolBar& bar, UINT commandId)
{
    if (!HasWindow(bar))
        return;
    TBBUTTONINFO info {};
    info.cbSize = sizeof info;
    // Limits both the query and the later set to the style; the button's text, image and state
    // stay as they are.
    info.dwMask = TBIF_STYLE;
    if (bar.SendMessage(TB_GETBUTTONINFO, commandId, reinterpret_cast<LPARAM>(&info)) < 0)
        return; // the bar has no such button
    // Adds to the style just read, so that a check or group style of the button survives.
    info.fsStyle = static_cast<BYTE>(info.fsStyle | BTNS_DROPDOWN);
    bar.SendMessage(TB_SETBUTTONINFO, commandId, reinterpret_cast<LPARAM>(&info));
}

CBaseFrame::CBaseFrame()
{
    // Guards m_paneIcons and m_iconStack. It must exist before the first SetPaneIcon or
    // GetStatusPaneIcon.
    InitializeCriticalSection(&m_iconLock);
    // LoadIcon returns a shared icon, which needs no DestroyIcon, unlike the m_fileIcon that
    // SetStatusPane gets from the shell.
    m_searchIcon = ::LoadIcon(FrameResourceModule(), MAKEINTRESOURCE(kSearchIconId));
}

// ---- the bars ----------------------------------------------------------------------------------

BOOL CBaseFrame::MakeBar(CToolBar& bar, UINT resourceId, UINT barId, LPCTSTR caption)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY
        | CBRS_SIZE_DYNAMIC | CBRS_GRIPPER;
    // The bar gets empty borders here; CreateBars sets them to 2 pixels once the bars are docked.
    if (!bar.CreateEx(this, TBSTYLE_FLAT, style, RECT {}, barId) || !bar.LoadToolBar(resourceId))
        return FALSE;
    bar.SetWindowText(caption);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    // Draws a separate arrow beside buttons that have the drop-down style, which
    // SetToolBarDropDown gives them later.
    bar.SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    return TRUE;
}

void CBaseFrame::DockRightOf(CToolBar& bar, CToolBar& neighbour)
{
    // The neighbour may have been docked a moment ago. Its window rectangle is right only after a
    // layout, and the new bar's place is derived from it.
    RecalcLayout();
    RECT place {};
    neighbour.GetWindowRect(&place);
    ::OffsetRect(&place, 1, 0);
    // The new bar goes to the side where the neighbour is docked. With no side bit set, the top
    // stays as the default.
    const DWORD side = neighbour.GetBarStyle();
    UINT dockBar = AFX_IDW_DOCKBAR_TOP;
    if (side & CBRS_ALIGN_TOP)
        dockBar = AFX_IDW_DOCKBAR_TOP;
    else if (side & CBRS_ALIGN_BOTTOM)
        dockBar = AFX_IDW_DOCKBAR_BOTTOM;
    else if (side & CBRS_ALIGN_LEFT)
        dockBar = AFX_IDW_DOCKBAR_LEFT;
    else if (side & CBRS_ALIGN_RIGHT)
        dockBar = AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(&bar, dockBar, &place);
}

BOOL CBaseFrame::CreateStatusBar()
{
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kBaseStatusBarId))
        return FALSE;
    m_statusBar.SendMessage(SB_SETMINHEIGHT, 20);
    return TRUE;
}

// Makes the bars according to resourceId. With 0 there is no main bar; 601 and 4 have no File list
// bar; 729 has the main bar alone. FALSE as soon as a bar cannot be made, with the earlier ones
// left in place.
BOOL CBaseFrame::CreateBars(UINT resourceId)
{
    RegisterFrameBarResources(FrameResourceModule());
    if (!CreateStatusBar())
        return FALSE;
    // Creates the frame's dock bars, so it has to come before the first DockControlBar. MakeBar
    // allows docking on the bar's side; both are needed.
    EnableDocking(CBRS_ALIGN_ANY);

    // The tool bars whose pictures the menus show, in the painter's order.
    std::vector<UINT> images;
    if (resourceId != 0) {
        if (!MakeBar(m_mainBar, resourceId, kBaseMainBarId, LoadResString(GetTitleStringId())))
            return FALSE;
        DockControlBar(&m_mainBar);
        images.push_back(resourceId);
        if (resourceId == 601)
            SetToolBarDropDown(m_mainBar, 33432);
        if (resourceId == 2) {
            SetToolBarDropDown(m_mainBar, 37146);
            SetToolBarDropDown(m_mainBar, 37147);
        }
    }
    if (resourceId != 601 && resourceId != 729 && resourceId != 4) {
        if (!MakeBar(m_fileListBar, IDR_FILE_LIST_BAR, kBaseFileListBarId,
                LoadResString(kFileListCaption)))
            return FALSE;
        if (HasWindow(m_mainBar))
            DockRightOf(m_fileListBar, m_mainBar);
        else
            DockControlBar(&m_fileListBar);
    }
    // Added even when the File list bar was not made, so that the menus still have its pictures.
    images.push_back(IDR_FILE_LIST_BAR);
    const UINT imageBarResource = GetWindowKind() == 4 ? kImageBarViewing : IDR_BROWSE_IMAGE_BAR;
    if (resourceId != 729) {
        if (!MakeBar(m_imageBar, imageBarResource, kBaseImageBarId, LoadResString(kImageCaption)))
            return FALSE;
        // The row main, File list, Image needs both neighbours. With 601, for example, there is no
        // File list bar, and the Image bar is docked at the default place.
        if (HasWindow(m_mainBar) && HasWindow(m_fileListBar))
            DockRightOf(m_imageBar, m_fileListBar);
        else
            DockControlBar(&m_imageBar);
    }
    images.push_back(imageBarResource);
    // SetImageBarMode can bring up the editing buttons later, so their pictures are loaded along
    // with the viewing ones.
    if (GetWindowKind() == 4)
        images.push_back(kImageBarEditing);
    images.push_back(kZoomMenuResource);
    images.push_back(kSelectionMenuResource);

    for (UINT command : kImageBarDropDowns)
        SetToolBarDropDown(m_imageBar, command);
    for (UINT command : kFileListDropDowns)
        SetToolBarDropDown(m_fileListBar, command);
    for (CToolBar* bar : { &m_mainBar, &m_imageBar, &m_fileListBar })
        if (HasWindow(*bar))
            bar->SetBorders(2, 2, 2, 2);
    if (g_CoolMenu) {
        m_menuPainter.SetOwner(this);
        m_menuPainter.LoadToolBars(images.data(), static_cast<int>(images.size()));
    }
    // The new borders change the size of the bars, so the frame is laid out once more.
    RecalcLayout();
    return TRUE;
}

void CBaseFrame::ShowViewBars(const FrameChrome& chrome)
{
    if (HasWindow(m_imageBar))
        ShowControlBar(&m_imageBar, chrome.imageBar, FALSE);
    if (HasWindow(m_fileListBar))
        ShowControlBar(&m_fileListBar, chrome.fileListBar, FALSE);
}

BOOL CBaseFrame::SetImageBarMode(BOOL editing)
{
    if (!HasWindow(m_imageBar))
        return FALSE;
    if (!m_imageBar.LoadToolBar(editing ? kImageBarEditing : kImageBarViewing))
        return FALSE;
    // LoadToolBar has replaced the buttons, and the drop-down styles went with the old ones.
    for (UINT command : kImageBarDropDowns)
        SetToolBarDropDown(m_imageBar, command);
    RecalcLayout();
    return TRUE;
}

// Returns the command under a screen point, or 0 when no visible bar has a button there.
UINT CBaseFrame::CommandFromToolBarPoint(POINT screen) const
{
    for (const CToolBar* bar : { &m_mainBar, &m_imageBar, &m_fileListBar }) {
        if (!BarVisible(*bar))
            continue;
        // A fresh copy for each bar, since ScreenToClient overwrites the point.
        POINT at = screen;
        ::ScreenToClient(bar->m_hWnd, &at);
        const int index
            = static_cast<int>(bar->SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
        // TB_HITTEST gives a negative number for a separator or a point outside the buttons; the
        // search then goes on with the next bar.
        if (index >= 0) {
            const UINT id = bar->GetItemID(index);
            if (id != 0)
                return id;
        }
    }
    return 0;
}

BOOL CBaseFrame::GetToolBarButtonRect(UINT commandId, RECT* out) const
{
    if (!out)
        return FALSE;
    // The first visible bar that has the command wins: for a command on both the Image and the
    // File list bar, the Image bar's button is returned. On FALSE, *out is left unchanged.
    for (const CToolBar* bar : { &m_mainBar, &m_imageBar, &m_fileListBar }) {
        if (!BarVisible(*bar))
            continue;
        const int index = bar->CommandToIndex(commandId);
        if (index < 0)
            continue;
        // GetItemRect gives client coordinates of the bar; mapping both corners to the null window
        // turns them into screen coordinates.
        RECT r {};
        bar->GetItemRect(index, &r);
        ::MapWindowPoints(bar->m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        *out = r;
        return TRUE;
    }
    return FALSE;
}

void CBaseFrame::OnViewToolbars()
{
    // One visible bar is enough to make this a hide; the bars are shown only when none is visible.
    // Decided before any bar changes, so they all go the same way.
    const BOOL show
        = !(BarVisible(m_mainBar) || BarVisible(m_imageBar) || BarVisible(m_fileListBar));
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    if (!doc)
        return;
    FrameChrome chrome;
    // The views get the address of the local chrome and can note there which bars they use. A bar
    // they do not want is left as it is, neither shown nor hidden; the main bar does not depend on
    // them.
    doc->SendHintToEachView(reinterpret_cast<DWORD_PTR>(&chrome));
    if (HasWindow(m_mainBar))
        ShowControlBar(&m_mainBar, show, FALSE);
    if (HasWindow(m_imageBar) && chrome.imageBar)
        ShowControlBar(&m_imageBar, show, FALSE);
    if (HasWindow(m_fileListBar) && chrome.fileListBar)
        ShowControlBar(&m_fileListBar, show, FALSE);
}

void CBaseFrame::OnUpdateViewToolbars(CCmdUI* pCmdUI)
{
    // The same test as in OnViewToolbars, so a checked entry means that the command will hide the
    // bars.
    pCmdUI->SetCheck(
        BarVisible(m_mainBar) || BarVisible(m_imageBar) || BarVisible(m_fileListBar) ? 1 : 0);
}

// ---- status panes ------------------------------------------------------------------------------

void CBaseFrame::SetStatusPanes(const std::vector<UINT>& paneIds)
{
    if (!HasWindow(m_statusBar))
        return;
    // Example: { 5, 2, 5, 99 } loses the unknown 99, is sorted to { 2, 5, 5 } and reduced to { 2,
    // 5 }. With the separator in front, pane 2 is at index 1 with width 50 and pane 5 at index 2
    // with width 100.
    std::vector<UINT> ids;
    for (UINT id : paneIds)
        for (const PaneWidth& pane : kPaneWidths)
            if (pane.id == id)
                ids.push_back(id);
    // Several views may ask for the same pane; the bar shows it once.
    std::sort(ids.begin(), ids.end());
    // unique removes only adjacent duplicates, which is why the ids are sorted first.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The message pane always takes index 0. SetStatusPane and ClearStatusPane rely on this when
    // they refuse an index of 0 or less.
    ids.insert(ids.begin(), ID_SEPARATOR);
    // Replaces the whole set of panes, so the widths and styles below must be set after it.
    m_statusBar.SetIndicators(ids.data(), static_cast<int>(ids.size()));
    m_statusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH | SBPS_NOBORDERS, 0);
    for (size_t i = 1; i < ids.size(); ++i)
        for (const PaneWidth& pane : kPaneWidths)
            if (pane.id == ids[i])
                m_statusBar.SetPaneInfo(static_cast<int>(i), ids[i], SBPS_NORMAL, pane.width);
    // The icons belonged to the previous set of panes. Only the handles are forgotten here;
    // m_fileIcon is destroyed later by DropFileIcon.
    EnterCriticalSection(&m_iconLock);
    std::fill(std::begin(m_paneIcons), std::end(m_paneIcons), nullptr);
    LeaveCriticalSection(&m_iconLock);
    RecalcLayout();
}

// Stores the handle without taking ownership: the icon must live until the slot is changed. An id
// beyond the array is ignored.
void CBaseFrame::SetPaneIcon(UINT paneId, HICON icon)
{
    EnterCriticalSection(&m_iconLock);
    if (paneId < std::size(m_paneIcons))
        m_paneIcons[paneId] = icon;
    LeaveCriticalSection(&m_iconLock);
}

void CBaseFrame::DropFileIcon()
{
    // The slot is emptied before the icon is destroyed, so that GetStatusPaneIcon no longer hands
    // out the handle once it is invalid.
    SetPaneIcon(3, nullptr);
    if (m_fileIcon) {
        ::DestroyIcon(m_fileIcon);
        m_fileIcon = nullptr;
    }
}

HICON CBaseFrame::GetStatusPaneIcon(UINT paneId) const
{
    // Entering the critical section needs a non-const object, though nothing visible to the caller
    // changes. The returned icon is still owned elsewhere and must not be destroyed by the caller.
    auto* self = const_cast<CBaseFrame*>(this);
    EnterCriticalSection(&self->m_iconLock);
    const HICON icon = paneId < std::size(m_paneIcons) ? m_paneIcons[paneId] : nullptr;
    LeaveCriticalSection(&self->m_iconLock);
    return icon;
}

// The meaning of a and b depends on the pane: numbers, two packed halves, a path pointer or an
// icon handle. The case for the pane turns them into text, an icon or both.
void CBaseFrame::SetStatusPane(UINT paneId, DWORD_PTR a, DWORD_PTR b)
{
    if (!HasWindow(m_statusBar))
        return;
    const int index = m_statusBar.CommandToIndex(paneId);
    // Negative for a pane that is not shown, 0 for the message pane; neither is handled here.
    if (index <= 0)
        return;
    // Starts empty, so a case that writes nothing blanks the pane, as a selection of 0 does.
    // Longer texts, such as a long file name, are cut to 63 characters.
    char text[64] = {};
    const auto ua = static_cast<unsigned long>(a);
    const auto ub = static_cast<unsigned long>(b);
    switch (paneId) {
    case 1:
        // The marker value in b means a plain total without the search icon. Otherwise b is the
        // number found: a = 200 and b = 5 give "5 found from 200", a = 0 and b = 5 give "Found 5".
        if (b == kStatusTotalOnly) {
            if (a != 0)
                snprintf(text, sizeof text, "Total %lu", ua);
            SetPaneIcon(1, nullptr);
        } else {
            if (a != 0)
                snprintf(text, sizeof text, "%u found from %u", static_cast<unsigned>(b),
                    static_cast<unsigned>(a));
            else
                snprintf(text, sizeof text, "Found %lu", ub);
            SetPaneIcon(1, m_searchIcon);
        }
        break;
    case 2:
        if (a != 0)
            snprintf(text, sizeof text, "Sel %lu", ua);
        break;
    case 3: {
        // Frees the icon of the previous file first. If the shell then has none for the new path,
        // m_fileIcon is null and the pane shows the name alone. A null path clears both.
        DropFileIcon();
        const auto* path = reinterpret_cast<LPCTSTR>(a);
        if (path) {
            // The icon returned with SHGFI_ICON belongs to the caller, so it is kept in m_fileIcon
            // for DropFileIcon to destroy.
            SHFILEINFO info {};
            if (::SHGetFileInfo(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON))
                m_fileIcon = info.hIcon;
            SetPaneIcon(3, m_fileIcon);
            snprintf(text, sizeof text, "%s", GetFileName(path).GetString());
        }
        break;
    }
    case 4:
        if (b != 0)
            snprintf(text, sizeof text, "%lu/%lu", ua, ub);
        break;
    case 5:
        snprintf(text, sizeof text, "%s", FormatSizeText(a, TRUE).GetString());
        break;
    case 6: {
        // Width and height are packed into the low and high 16 bits: a = 0x03000400 is 1024x768. b
        // holds the frame and the frame count in the same way, so 0x00050002 adds "[2/5]".
        const unsigned long width = LOWORD(a), height = HIWORD(a);
        const unsigned long frame = LOWORD(b), frames = HIWORD(b);
        // The count is shown for more than one frame. Two tabs make a status bar align the text
        // after them to the right.
        if (frames > 1)
            snprintf(text, sizeof text, "%lux%lu\t\t[%lu/%lu]", width, height, frame, frames);
        else
            snprintf(text, sizeof text, "%lux%lu", width, height);
        break;
    }
    case 7:
        if (a != 0)
            snprintf(text, sizeof text, "%lu%%", ua);
        break;
    case 8: {
        // Held over the stack and the slot together, so a reader of the pane icon never sees the
        // one changed without the other.
        EnterCriticalSection(&m_iconLock);
        BOOL changed = FALSE;
        // An icon in b is pushed under the tag in a; b = 0 removes the entries with that tag.
        // After pushing A with tag 1 and B with tag 2, B is shown; removing tag 2 brings back A,
        // while removing tag 1 leaves B.
        if (b != 0) {
            m_iconStack.push_back({ static_cast<DWORD>(a), reinterpret_cast<HICON>(b) });
            changed = TRUE;
        } else {
            // Runs from the end, so that erasing an entry does not shift those still to be
            // checked.
            for (size_t i = m_iconStack.size(); i-- > 0;)
                if (m_iconStack[i].tag == static_cast<DWORD>(a)) {
                    m_iconStack.erase(m_iconStack.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = TRUE;
                }
        }
        // The newest entry left is the one shown, also after a removal below it.
        if (changed)
            m_paneIcons[8] = m_iconStack.empty() ? nullptr : m_iconStack.back().icon;
        LeaveCriticalSection(&m_iconLock);
        break;
    }
    default:
        break;
    }
    m_statusBar.SetPaneText(index, text, TRUE);
}

void CBaseFrame::ClearStatusPane(UINT paneId)
{
    if (!HasWindow(m_statusBar))
        return;
    const int index = m_statusBar.CommandToIndex(paneId);
    if (index <= 0)
        return;
    m_statusBar.SetPaneText(index, "", TRUE);
    // Pane 3 is the one whose icon the frame owns, so clearing the pane also releases it.
    if (paneId == 3)
        DropFileIcon();
}

// ---- dock state
// ----------------------------------------------------------------------------------

void CBaseFrame::LoadDockState(LPCTSTR valueName)
{
    BYTE* data = nullptr;
    const DWORD size = ReadSettingBinary(kDocksSection, valueName, &data);
    CDockState state;
    if (LoadDockStateBytes(data, size, state))
        SetDockState(state);
    // ReadSettingBinary hands over an array that is freed here on both paths; deleting null is
    // harmless when there was no value.
    delete[] data;
}

void CBaseFrame::SaveDockState(LPCTSTR valueName)
{
    CDockState state;
    GetDockState(state);
    const std::vector<BYTE> bytes = StoreDockState(state);
    // A failed store gives no bytes; the value saved earlier is then kept.
    if (!bytes.empty())
        WriteSettingBinary(
            kDocksSection, valueName, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// ---- placement
// -----------------------------------------------------------------------------------

void CBaseFrame::PlaceOnWorkArea(WINDOWPLACEMENT& placement)
{
    RECT work {};
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        return;
    RECT& r = placement.rcNormalPosition;
    RECT common {};
    if (::IntersectRect(&common, &r, &work))
        return; // some of it is on the screen: the user put it there
    // Off every screen (saved on a monitor that has gone): the same size, inside the work
    // area, as near to where it was as fits.
    const LONG width = std::min<LONG>(std::max<LONG>(r.right - r.left, 1), work.right - work.left);
    // At least 1 and at most the work area's size. This also keeps the limits of the clamps below
    // in order, which std::clamp requires.
    const LONG height = std::min<LONG>(std::max<LONG>(r.bottom - r.top, 1), work.bottom - work.top);
    // With a work area of 1920 x 1040 and a saved rectangle 2500, 200, 3300, 800, the size is 800
    // x 600: left is pulled back to 1120, top stays 200, and the result is 1120, 200, 1920, 800.
    const LONG left = std::clamp<LONG>(r.left, work.left, work.right - width);
    const LONG top = std::clamp<LONG>(r.top, work.top, work.bottom - height);
    r = RECT { left, top, left + width, top + height };
}

void CBaseFrame::ApplyPlacement(const WindowPlacementRecord& placement)
{
    if (!m_hWnd)
        return;
    // The correction is made on a copy; the caller's record keeps its saved numbers.
    WINDOWPLACEMENT wp = ToPlacement(placement);
    PlaceOnWorkArea(wp);
    ::SetWindowPlacement(m_hWnd, &wp);
}

void CBaseFrame::ActivateFrame(int nCmdShow)
{
    // Only the first: a window hidden later (the boss key) comes back where it then stood.
    const BOOL first = !m_activatedOnce;
    m_activatedOnce = TRUE;
    if (first && m_hWnd && !::IsWindowVisible(m_hWnd) && nCmdShow != SW_HIDE) {
        const CWindowLayout* record = GetPlacementRecord();
        // A window docked to a screen edge, or a record without a full rectangle, is left to the
        // base class.
        if (record && record->layoutWin == 0 && HasStoredPlace(record->placement)) {
            // Shown by the placement itself: normally or maximised, never first hidden
            // somewhere else.
            WindowPlacementRecord placement = record->placement;
            // Only two outcomes: maximised if either the flag or the show command says so,
            // otherwise normal. A placement saved as minimised therefore opens as a normal window.
            // CaptureWindowSettings sets the flag for a maximised window.
            placement.showCmd = (placement.flags & WPF_RESTORETOMAXIMIZED)
                    || placement.showCmd == SW_SHOWMAXIMIZED
                ? SW_SHOWMAXIMIZED
                : SW_SHOWNORMAL;
            ApplyPlacement(placement);
        }
    }
    CFrameWnd::ActivateFrame(nCmdShow);
}

// The result is passed through placement, which stays unchanged if the window's placement cannot
// be read. The return value is 0 in each case.
int CBaseFrame::GetDefaultPlacement(WindowPlacementRecord* placement)
{
    if (!placement || !m_hWnd)
        return 0;
    WINDOWPLACEMENT wp {};
    wp.length = sizeof wp;
    if (::GetWindowPlacement(m_hWnd, &wp))
        *placement = FromPlacement(wp);
    return 0;
}

void CBaseFrame::ApplyWindowSettings(CWindowLayout* record)
{
    // Keeps the pointer, not a copy: CaptureWindowSettings and OnAlwaysOnTop write to this record
    // later, so it must outlive its use here. Null detaches the frame from its record.
    m_windowLayout = record;
    if (!record || !m_hWnd)
        return;
    // A record that was never filled gets the window's present placement. The test is repeated
    // below because that query can fail.
    if (record->placement.normal[1] == LONG(0x80000000))
        GetDefaultPlacement(&record->placement);
    if (record->layoutWin == 0 && record->placement.normal[1] != LONG(0x80000000))
        ApplyPlacement(record->placement);
    CDockState state;
    if (LoadDockStateBytes(
            record->dockState.GetData(), static_cast<size_t>(record->dockState.GetSize()), state))
        SetDockState(state);
    // After the placement and the bars, since both change the area that the panes divide.
    ApplySplitterLayout();
    if (record->alwaysOnTop)
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBaseFrame::CaptureWindowSettings()
{
    if (!m_windowLayout || !m_hWnd)
        return;
    // A window docked to a screen edge keeps its undocked place and panes for later.
    if (!::IsIconic(m_hWnd) && m_windowLayout->layoutWin == 0) {
        WINDOWPLACEMENT wp {};
        wp.length = sizeof wp;
        if (::GetWindowPlacement(m_hWnd, &wp)) {
            // For a window that is not minimised the system does not report this flag as its
            // present state, so it is set from IsZoomed. ActivateFrame reads it to open the window
            // maximised again.
            wp.flags = ::IsZoomed(m_hWnd) ? WPF_RESTORETOMAXIMIZED : 0;
            m_windowLayout->placement = FromPlacement(wp);
        }
        SaveSplitterLayout();
    }
    // The bars are captured even when the window is minimised or docked to an edge, unlike the
    // placement and the panes.
    CDockState state;
    GetDockState(state);
    const std::vector<BYTE> bytes = StoreDockState(state);
    // Shrinks to nothing when storing failed; LoadDockStateBytes later refuses the empty array and
    // the bars stay as they are.
    m_windowLayout->dockState.SetSize(static_cast<INT_PTR>(bytes.size()));
    if (!bytes.empty())
        memcpy(m_windowLayout->dockState.GetData(), bytes.data(), bytes.size());
}

BOOL CBaseFrame::LoadWindowPos(LPCTSTR section, WindowPlacementRecord* out)
{
    const CString text = ReadSettingString(section, "WindowPos", "");
    int v[10] = {};
    char tail = 0;
    // Exactly ten numbers are accepted. A missing value or too few numbers give less than 10, and
    // any character after the last number is caught by %c and gives 11.
    if (sscanf(text.GetString(), "%d:%d:%d:%d:%d:%d:%d:%d:%d:%d%c", &v[0], &v[1], &v[2], &v[3],
            &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &tail)
        != 10)
        return FALSE;
    WindowPlacementRecord record;
    SetPlacementNumbers(record, v);
    // With out the record is only returned; without it the placement is applied to the window at
    // once.
    if (out)
        *out = record;
    else if (m_hWnd)
        ApplyPlacement(record);
    return TRUE;
}

void CBaseFrame::SaveWindowPos(LPCTSTR section)
{
    if (!m_hWnd || ::IsIconic(m_hWnd) || ::IsZoomed(m_hWnd))
        return; // a maximised window keeps the place it will be restored to
    WINDOWPLACEMENT wp {};
    wp.length = sizeof wp;
    if (!::GetWindowPlacement(m_hWnd, &wp))
        return;
    char text[160];
    // The ten numbers in the order LoadWindowPos scans them, beginning with 0 for the flags, for
    // example "0:1:-1:-1:-1:-1:100:80:900:680". Ten numbers of up to 11 characters, nine colons
    // and the end fit in 120 bytes.
    snprintf(text, sizeof text, "%d:%d:%d:%d:%d:%d:%d:%d:%d:%d", 0, static_cast<int>(wp.showCmd),
        static_cast<int>(wp.ptMinPosition.x), static_cast<int>(wp.ptMinPosition.y),
        static_cast<int>(wp.ptMaxPosition.x), static_cast<int>(wp.ptMaxPosition.y),
        static_cast<int>(wp.rcNormalPosition.left), static_cast<int>(wp.rcNormalPosition.top),
        static_cast<int>(wp.rcNormalPosition.right), static_cast<int>(wp.rcNormalPosition.bottom));
    WriteSettingString(section, "WindowPos", text);
}

// ---- Always on Top and docked windows
// ------------------------------------------------------------

void CBaseFrame::OnAlwaysOnTop()
{
    BOOL topmost = FALSE;
    if (m_windowLayout) {
        // With a layout record the record decides and the window follows it, and the layout is
        // marked as changed. Without one, the window's own topmost style is read and reversed.
        m_windowLayout->alwaysOnTop = m_windowLayout->alwaysOnTop ? 0 : 1;
        topmost = m_windowLayout->alwaysOnTop != 0;
        m_layoutChanged = TRUE;
    } else {
        topmost = (::GetWindowLong(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0;
    }
    ::SetWindowPos(m_hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBaseFrame::OnUpdateAlwaysOnTop(CCmdUI* pCmdUI)
{
    // Reads the same source that OnAlwaysOnTop toggles, so the check mark agrees with what the
    // command will do.
    const BOOL on = m_windowLayout ? m_windowLayout->alwaysOnTop != 0
                                   : (::GetWindowLong(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    pCmdUI->SetCheck(on ? 1 : 0);
}

LRESULT CBaseFrame::OnNcHitTest(WPARAM, LPARAM)
{
    // Default works with the parameters of the message being handled, so the arguments are not
    // needed.
    const LRESULT hit = Default();
    if (!m_windowLayout || m_windowLayout->layoutWin == 0)
        return hit;
    // Docked to a screen edge: neither moved by its caption nor sized by its borders.
    switch (hit) {
    case HTCAPTION:
        // As client area the caption starts no move, and a double click on it does not maximise
        // the window.
        return HTCLIENT;
    case HTSIZE:
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // Without a border code the system shows no sizing cursor and starts no sizing. Other
        // hits, such as the menu or the close button, pass through unchanged.
        return HTNOWHERE;
    default:
        return hit;
    }
}
