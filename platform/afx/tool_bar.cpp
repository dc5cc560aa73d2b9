// platform/afx/tool_bar.cpp
//
// CToolBar over the toolbar control, toolbar resources, and docking bars on a frame's sides.
#include "platform/afx/tool_bar.h"

#include "platform/afx/win_thread.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// Wraps the toolbar and rebar common controls as control bars that a frame lays out. Registered
// resource rows feed LoadToolBar, which sets the pictures and sizes and then the buttons; later
// edits go through ChangeButton. The controls hold the button and band state, so getters ask them
// by message instead of keeping copies. Changes that may alter a bar's size end with RecalcLayout
// on the parent frame, and CalcFixedLayout reports the size wanted. Command state flows the other
// way: UpdateButtons walks the buttons and lets the target enable or check them through
// CToolCmdUI.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CReBar, CControlBar)

namespace glimmora::afx {

namespace {

// Maps a module and toolbar id to a row. The rows themselves are not copied, so the arrays passed
// to RegisterToolBarResources must outlive their use.
struct ToolBarTable {
    std::mutex mutex; // a leaf lock
    std::map<std::pair<HINSTANCE, UINT>, const ToolBarResource*> rows;
};

ToolBarTable& ToolBars()
{
    // Created on first use and not freed, so it works for calls made during static initialisation
    // or shutdown, whatever the order.
    static auto* table = new ToolBarTable;
    return *table;
}

} // namespace

BOOL RegisterToolBarResources(HINSTANCE module, const ToolBarResource* rows, size_t count)
{
    if (!rows)
        return FALSE;
    ToolBarTable& table = ToolBars();
    std::lock_guard lock(table.mutex);
    // Registering an id again for the same module replaces the earlier row.
    for (size_t i = 0; i < count; ++i)
        table.rows[{ module, rows[i].id }] = &rows[i];
    return TRUE;
}

// Looks for the module's own row first, then for the same id under any module. If several other
// modules have it, the first in the map's key order is returned.
const ToolBarResource* FindToolBarResource(HINSTANCE module, UINT id)
{
    ToolBarTable& table = ToolBars();
    std::lock_guard lock(table.mutex);
    auto own = table.rows.find({ module, id });
    if (own != table.rows.end())
        return own->second;
    for (const auto& [key, row] : table.rows)
        if (key.second == id)
            return row;
    return nullptr;
}

} // namespace glimmora::afx

namespace {

// A button's update: enabled and checked through the control.
class CToolCmdUI : public CCmdUI {
public:
    explicit CToolCmdUI(CToolBar* bar)
        : m_pBar(bar)
    {
    }
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pBar->SendMessage(TB_ENABLEBUTTON, m_nID, MAKELONG(bOn ? TRUE : FALSE, 0));
    }
    // The two messages go out together so that leaving one state clears the other: 1 sets checked
    // and clears indeterminate, 2 does the reverse, 0 clears both.
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        m_pBar->SendMessage(TB_CHECKBUTTON, m_nID, MAKELONG(nCheck == 1 ? TRUE : FALSE, 0));
        m_pBar->SendMessage(TB_INDETERMINATE, m_nID, MAKELONG(nCheck == 2 ? TRUE : FALSE, 0));
    }
    void SetText(LPCTSTR) override { } // a toolbar button keeps its text

private:
    CToolBar* m_pBar;
};

// Packs the style in the low word and the state in the high word with the enabled bit flipped, so
// a plain enabled button reads as 0 and a plain disabled one has TBSTATE_ENABLED set in the high
// word. The setters flip the bit back.
UINT StyleOf(const TBBUTTON& b)
{
    return MAKELONG(b.fsStyle, static_cast<BYTE>(b.fsState ^ TBSTATE_ENABLED));
}

} // namespace

CToolBar::~CToolBar()
{
    // A toolbar control does not destroy the image list it was given, so the bar has to.
    if (m_hImages)
        ImageList_Destroy(m_hImages);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, RECT {}, nID);
}

// The rectangle is ignored: the window starts empty.
BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT, UINT nID)
{
    if (!pParentWnd || m_hWnd)
        return FALSE;
    InitCommonControls();
    // Only these bits are kept; HasGripper, OnGripper and the fly-by test read them later.
    m_dwStyle = dwStyle
        & (CBRS_ALIGN_ANY | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC | CBRS_SIZE_FIXED
            | CBRS_GRIPPER);
    // The gripper is the bar's, not a window style of the same bit.
    DWORD style = (dwStyle & 0xFFFF0000u & ~CBRS_GRIPPER) | WS_CHILD | (dwCtrlStyle & 0xFFFFu)
        | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
    if (dwStyle & CBRS_TOOLTIPS)
        style |= TBSTYLE_TOOLTIPS;
    const RECT none { 0, 0, 0, 0 };
    if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, style, none, pParentWnd, nID))
        return FALSE;
    // Has to come before any button is added, because it tells the control which size of TBBUTTON
    // to expect.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    if (m_dwStyle & CBRS_GRIPPER)
        SendMessage(TB_SETINDENT, kGripperRoom);
    return TRUE;
}

// The gripper exists only while the bar sits on a side of the frame; a floating bar has none, even
// with the style set.
BOOL CToolBar::HasGripper() const
{
    return (m_dwStyle & CBRS_GRIPPER) && (m_dwStyle & CBRS_ALIGN_ANY) && !IsFloating();
}

BOOL CToolBar::OnGripper(POINT point) const
{
    if (!HasGripper() || point.x < 0 || point.y < 0)
        return FALSE;
    // On the left or right side the gripper lies across the top, so y decides; otherwise it is at
    // the left end and x decides.
    const bool horz = (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
    return horz ? point.x < kGripperRoom : point.y < kGripperRoom;
}

LRESULT CToolBar::OnToolTipText(WPARAM wParam, LPARAM lParam)
{
    // The control hands the question to its parent first: a window with tips of its own
    // keeps them.
    const LRESULT result = CControlBar::WindowProc(WM_NOTIFY, wParam, lParam);
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    // The callback marker is not a real address, so it must be ruled out before the first
    // character is read. An empty string counts as no answer.
    const bool answered
        = (info->lpszText && info->lpszText != LPSTR_TEXTCALLBACK && info->lpszText[0])
        || info->szText[0];
    CFrameWnd* frame = GetDockingFrame();
    if (answered || !frame)
        return result;
    // Kept in a member because the control reads the text through this pointer after the method
    // has returned.
    m_strTip = frame->GetToolTipString(static_cast<UINT>(info->hdr.idFrom));
    info->lpszText = const_cast<LPSTR>(static_cast<LPCTSTR>(m_strTip));
    return result;
}

void CToolBar::UpdateFlyBy()
{
    // No hot button gives -1, and that or a separator turns into id 0.
    const int hot = static_cast<int>(SendMessage(TB_GETHOTITEM));
    TBBUTTON button {};
    const UINT id = hot >= 0 && GetButton(hot, &button) && !(button.fsStyle & BTNS_SEP)
        ? static_cast<UINT>(button.idCommand)
        : 0u;
    // Mouse moves arrive constantly; the frame hears about it only when the button under the
    // pointer changes.
    if (id == m_nFlyById)
        return;
    m_nFlyById = id;
    // Leaving the buttons sends the idle message, so the last button's prompt does not stay
    // behind.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->SendMessage(WM_SETMESSAGESTRING, id ? id : AFX_IDS_IDLEMESSAGE, 0);
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam
        && reinterpret_cast<const NMHDR*>(lParam)->code == TTN_GETDISPINFO)
        return OnToolTipText(wParam, lParam);
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // The gripper is the bar's own: a press there moves the bar, a double click floats it.
        const POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        // Handled before the base class sees the message, so the control does not treat a press on
        // the gripper as a click of its own.
        if (OnGripper(at)) {
            CDockContext context(this);
            if (message == WM_LBUTTONDBLCLK) {
                context.ToggleDocking();
            } else {
                POINT screen = at;
                ClientToScreen(&screen);
                context.StartDrag(screen);
            }
            return 0;
        }
    }
    // The control goes first so that its hot button is up to date when UpdateFlyBy asks for it.
    // m_hWnd is tested again afterwards because handling the message may have destroyed the
    // window.
    const LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
    if ((message == WM_MOUSEMOVE || message == WM_MOUSELEAVE || message == WM_LBUTTONUP)
        && (m_dwStyle & CBRS_FLYBY) && m_hWnd)
        UpdateFlyBy();
    // Drawn after the control has painted, since its own painting would otherwise cover the lines.
    // That paint is over by now, hence the separate device context.
    if (message == WM_PAINT && HasGripper() && m_hWnd) {
        // The handle the user takes the bar by: two raised lines before the first button, or
        // above it in a column on the left or right.
        RECT client {};
        GetClientRect(&client);
        if (HDC dc = ::GetDC(m_hWnd)) {
            const bool horz = (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
            for (int line = 0; line < 2; ++line) {
                // The light lines fall at 2 and 5, with their shadows one pixel further on, at 3
                // and 6.
                const int at = 2 + 3 * line;
                RECT light = horz ? RECT { at, 3, at + 1, client.bottom - 3 }
                                  : RECT { 3, at, client.right - 3, at + 1 };
                RECT dark = light;
                if (horz)
                    ::OffsetRect(&dark, 1, 0);
                else
                    ::OffsetRect(&dark, 0, 1);
                ::FillRect(dc, &light, ::GetSysColorBrush(COLOR_3DHIGHLIGHT));
                ::FillRect(dc, &dark, ::GetSysColorBrush(COLOR_3DSHADOW));
            }
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    return result;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    if (!m_hWnd)
        return FALSE;
    CWinApp* app = AfxGetApp();
    // Without an application object the module is null, and the lookup can still find the id under
    // another module.
    const auto* res
        = glimmora::afx::FindToolBarResource(app ? app->m_hInstance : nullptr, nIDResource);
    if (!res || res->cx <= 0 || res->cy <= 0 || (res->count > 0 && !res->items))
        return FALSE;
    // Separators have no picture, so two commands with a separator between them need two images,
    // not three.
    int images = static_cast<int>(std::count_if(
        res->items, res->items + res->count, [](UINT id) { return id != ID_SEPARATOR; }));
    if (res->pixels && images > 0) {
        if (!SetPictures(res->pixels, res->cx, res->cy, images))
            return FALSE;
    } else {
        // Without pictures the sizes still have to be set, which SetPictures would have done.
        SetSizes(SIZE { res->cx + 7, res->cy + 7 }, SIZE { res->cx, res->cy });
    }
    return SetButtons(res->items, static_cast<int>(res->count));
}

BOOL CToolBar::SetPictures(const DWORD* pixels, int cx, int cy, int count)
{
    if (!m_hWnd || !pixels || cx <= 0 || cy <= 0 || count <= 0)
        return FALSE;
    // One bitmap holds all the pictures side by side: three of 16 by 15 make a strip of 48 by 15.
    // The caller must supply cx * cy * count pixels.
    HBITMAP strip = CreateBitmap(cx * count, cy, 1, 32, pixels);
    HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, count, 0);
    // Magenta pixels become transparent. If any step fails, whatever was made is released and the
    // bar keeps its old pictures.
    if (!strip || !list || ImageList_AddMasked(list, strip, RGB(255, 0, 255)) < 0) {
        if (strip)
            DeleteObject(strip);
        if (list)
            ImageList_Destroy(list);
        return FALSE;
    }
    // The image list has its own copy of the strip by now.
    DeleteObject(strip);
    // The control gets the new list before the old one is destroyed, so it is not left holding a
    // dead handle.
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    m_hImages = list;
    // Seven pixels are added each way: a 16 by 15 picture gives a 23 by 22 button.
    SetSizes(SIZE { cx + 7, cy + 7 }, SIZE { cx, cy });
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
    m_sizeDefault = sizeButton;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    if (!m_hWnd || nIDCount < 0 || (nIDCount > 0 && !lpIDArray))
        return FALSE;
    // Replaces whatever was there: index 0 is deleted until none remain, so no index has to be
    // adjusted.
    while (SendMessage(TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessage(TB_DELETEBUTTON, 0, 0);
    std::vector<TBBUTTON> buttons(static_cast<size_t>(nIDCount));
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON& b = buttons[static_cast<size_t>(i)];
        b = TBBUTTON {};
        b.idCommand = static_cast<int>(lpIDArray[i]);
        b.fsState = TBSTATE_ENABLED;
        if (lpIDArray[i] == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            // Counts commands only, in step with the pictures: a command, a separator and a
            // command get images 0, none and 1.
            b.iBitmap = image++;
        }
        b.iString = -1;
    }
    if (nIDCount > 0)
        SendMessage(TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    CFrameWnd* frame = GetParentFrame();
    if (frame)
        frame->RecalcLayout();
    return TRUE;
}

int CToolBar::GetCount() const
{
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
}

// The result is -1 when no button has the command id.
int CToolBar::CommandToIndex(UINT nIDFind) const
{
    return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nIDFind, 0));
}

// The structure is cleared first, so callers that ignore the result read zeros and not stale
// memory.
BOOL CToolBar::GetButton(int nIndex, TBBUTTON* button) const
{
    *button = TBBUTTON {};
    return nIndex >= 0
        && SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(button));
}

UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON b;
    return GetButton(nIndex, &b) ? static_cast<UINT>(b.idCommand) : 0;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = RECT {};
    SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON b;
    // The result 0 for a bad index is also what a plain enabled button gives, so it does not tell
    // the two apart.
    return GetButton(nIndex, &b) ? StyleOf(b) : 0;
}

// Changes a button in place through the control, then lets the frame lay out again (a new
// text or style may change the bar's size).
BOOL CToolBar::ChangeButton(int nIndex, TBBUTTONINFO& info)
{
    // The caller fills in the fields and their mask bits; the size and the by-index flag are added
    // here. A position is used because a command id cannot tell separators apart.
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    info.cbSize = sizeof info;
    info.dwMask |= TBIF_BYINDEX;
    BOOL done = static_cast<BOOL>(SendMessage(
        TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info)));
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    return done;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    TBBUTTONINFO info {};
    info.dwMask = TBIF_STYLE | TBIF_STATE;
    info.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    // Undoes the flip in StyleOf: a high word of 0 means enabled. The whole state is replaced, so
    // a checked button stays checked only if nStyle says so.
    info.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    ChangeButton(nIndex, info);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    TBBUTTON b;
    // For a bad index the cleared structure gives id 0 and image 0, and a style that has the
    // flipped enabled bit set.
    GetButton(nIndex, &b);
    nID = static_cast<UINT>(b.idCommand);
    nStyle = StyleOf(b);
    iImage = b.iBitmap;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTONINFO info {};
    // All four properties go in one message, so the frame lays out once.
    info.dwMask = TBIF_COMMAND | TBIF_STYLE | TBIF_STATE | TBIF_IMAGE;
    info.idCommand = static_cast<int>(nID);
    info.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    info.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    info.iImage = iImage;
    ChangeButton(nIndex, info);
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    TBBUTTONINFO info {};
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    return ChangeButton(nIndex, info);
}

CString CToolBar::GetButtonText(int nIndex) const
{
    UINT id = GetItemID(nIndex);
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    // The first call asks for the length alone, which leaves out the terminating zero; hence the
    // extra byte below. A negative length means there is no such button.
    LRESULT length = SendMessage(TB_GETBUTTONTEXT, id, 0);
    if (length <= 0)
        return CString();
    std::vector<char> text(static_cast<size_t>(length) + 1);
    SendMessage(TB_GETBUTTONTEXT, id, reinterpret_cast<LPARAM>(text.data()));
    return CString(text.data());
}

// More than a measurement: it also sets the control's indent, orientation and row breaks for the
// direction asked for, so the call leaves the bar arranged that way.
SIZE CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The gripper's room: before the first button in a row, above it in a column; none
    // while the bar floats.
    if (m_dwStyle & CBRS_GRIPPER)
        SendMessage(TB_SETINDENT, HasGripper() ? kGripperRoom : 0);
    const DWORD vert = bHorz ? 0 : CCS_VERT;
    if ((GetStyle() & CCS_VERT) != vert)
        ModifyStyle(CCS_VERT, vert);
    // A column on the left or right: every button starts a row of its own.
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON b;
        GetButton(i, &b);
        BYTE state = bHorz ? static_cast<BYTE>(b.fsState & ~TBSTATE_WRAP)
                           : static_cast<BYTE>(b.fsState | TBSTATE_WRAP);
        // Buttons already in the right state are left alone, which spares a message for each one
        // on repeated layouts.
        if (state == b.fsState)
            continue;
        // By its place: separators share one command id.
        TBBUTTONINFO info {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        info.fsState = state;
        SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
    }
    // Has to follow the indent and wrap changes and come before the measurement, or the size would
    // describe the old arrangement.
    SendMessage(TB_AUTOSIZE, 0, 0);
    SIZE extent {};
    SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&extent));
    const LONG border = 2;
    // Two pixels on every side: an extent of 200 by 22 becomes 204 by 26. Stretched in a row, the
    // width is then replaced and the result is 32767 by 26.
    SIZE size { extent.cx + 2 * border, extent.cy + 2 * border };
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    UpdateButtons(pTarget, bDisableIfNoHndler);
}

void CToolBar::UpdateButtons(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget || !m_hWnd)
        return;
    // One object serves all the buttons; its id and index are set again before each update.
    CToolCmdUI state(this);
    state.m_pOther = this;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON b;
        // Separators carry no command, so there is nothing to ask the target about.
        if (!GetButton(i, &b) || (b.fsStyle & TBSTYLE_SEP))
            continue;
        state.m_nID = static_cast<UINT>(b.idCommand);
        state.m_nIndex = static_cast<UINT>(i);
        // The target's handler answers by calling Enable or SetCheck on the object, and those pass
        // the state to the control.
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- CReBar ----------------------------------------------------------------------------------

BOOL CReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (!pParentWnd || m_hWnd)
        return FALSE;
    InitCommonControls();
    // Only the side is remembered; the other bar styles are not kept for a rebar.
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    // The frame's layout places the bar, not the control itself.
    const DWORD style = (dwStyle & 0xFFFF0000u) | WS_CHILD | (dwCtrlStyle & 0xFFFFu) | CCS_NORESIZE
        | CCS_NOPARENTALIGN | CCS_NODIVIDER;
    const RECT none { 0, 0, 0, 0 };
    return CWnd::Create(REBARCLASSNAME, nullptr, style, none, pParentWnd, nID);
}

// Both AddBar forms end here. It adds to the mask instead of setting it, so the text, colours or
// background they chose survive.
BOOL CReBar::AddBand(CWnd* pBar, REBARBANDINFO& info)
{
    if (!m_hWnd || !pBar || !pBar->m_hWnd)
        return FALSE;
    info.cbSize = sizeof info;
    info.fMask |= RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID;
    info.hwndChild = pBar->m_hWnd;
    info.wID = static_cast<UINT>(::GetDlgCtrlID(pBar->m_hWnd));
    SIZE want {};
    // A control bar is asked for its natural size in a row; any other window counts with its
    // present size, so it should be sized before it is added.
    if (pBar->IsKindOf(RUNTIME_CLASS(CControlBar))) {
        want = static_cast<CControlBar*>(pBar)->CalcFixedLayout(FALSE, TRUE);
    } else {
        RECT r {};
        pBar->GetWindowRect(&r);
        want = SIZE { r.right - r.left, r.bottom - r.top };
    }
    // Clamped before the conversion, since a negative size would turn into a huge unsigned one.
    info.cxMinChild = static_cast<UINT>(std::max<LONG>(0, want.cx));
    info.cyMinChild = static_cast<UINT>(std::max<LONG>(0, want.cy));
    // Index -1 appends the band after the existing ones.
    if (!SendMessage(RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&info)))
        return FALSE;
    CFrameWnd* frame = GetParentFrame();
    if (frame)
        frame->RecalcLayout();
    return TRUE;
}

BOOL CReBar::AddBar(CWnd* pBar, LPCTSTR pszText, HBITMAP hbmBack, DWORD dwStyle)
{
    REBARBANDINFO info {};
    info.fStyle = dwStyle;
    // The mask bit is set only when there is text, so the control ignores the empty field
    // otherwise.
    if (pszText) {
        info.fMask |= RBBIM_TEXT;
        info.lpText = const_cast<LPSTR>(pszText);
    }
    if (hbmBack) {
        info.fMask |= RBBIM_BACKGROUND;
        info.hbmBack = hbmBack;
    }
    return AddBand(pBar, info);
}

BOOL CReBar::AddBar(CWnd* pBar, COLORREF clrFore, COLORREF clrBack, LPCTSTR pszText, DWORD dwStyle)
{
    REBARBANDINFO info {};
    info.fStyle = dwStyle;
    // The colours are always applied in this form, while the text stays optional.
    info.fMask = RBBIM_COLORS;
    info.clrFore = clrFore;
    info.clrBack = clrBack;
    if (pszText) {
        info.fMask |= RBBIM_TEXT;
        info.lpText = const_cast<LPSTR>(pszText);
    }
    return AddBand(pBar, info);
}

BOOL CReBar::GetBandInfo(int nBand, REBARBANDINFO* prbbi) const
{
    // The caller must set cbSize and fMask first, as the control fills in only what the mask asks
    // for.
    return static_cast<BOOL>(
        SendMessage(RB_GETBANDINFO, static_cast<WPARAM>(nBand), reinterpret_cast<LPARAM>(prbbi)));
}

BOOL CReBar::SetBandInfo(int nBand, REBARBANDINFO* prbbi)
{
    BOOL done = static_cast<BOOL>(
        SendMessage(RB_SETBANDINFO, static_cast<WPARAM>(nBand), reinterpret_cast<LPARAM>(prbbi)));
    // A changed band may alter the rebar's height, so the frame lays out again.
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    return done;
}

SIZE CReBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The control works out the height from its bands. The width stays 0 unless the bar is
    // stretched in a row.
    SIZE size { 0, static_cast<LONG>(SendMessage(RB_GETBARHEIGHT, 0, 0)) };
    if (bStretch && bHorz)
        size.cx = 32767;
    return size;
}

void CReBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // Bars inside the rebar are its children, so the update is passed on to them here. Children
    // that are not control bars, or have no window object, are skipped.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = CWnd::FromHandlePermanent(child);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CControlBar)))
            static_cast<CControlBar*>(wnd)->OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    }
}

// ---- Docking (the rest is in dock_frame.cpp) -----------------------------------------------

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    // Keeps only the side bits; other style bits passed in are dropped.
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
}
