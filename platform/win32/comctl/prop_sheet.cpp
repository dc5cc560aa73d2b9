// platform/win32/comctl/prop_sheet.cpp
//
// Property sheets. The sheet is a dialog built from a template made here (its buttons and,
// for a normal sheet, the tab control); pages are child dialogs made from their own
// templates the first time they are shown, all laid over the same rectangle. Every change of
// page asks the page being left (PSN_KILLACTIVE) and the page coming (PSN_SETACTIVE); OK and
// Apply ask every page made so far (PSN_APPLY), Cancel asks the current page first
// (PSN_QUERYCANCEL). A modal sheet runs in the dialog layer's modal loop, so the automation
// responders reach it as they reach any dialog.
#include "platform/win32/comctl/prop_sheet.h"

#include "platform/win32/comctl/internal/control.h"
#include "platform/win32/comctl/tab_control.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace glimmora::comctl {

// One page, and what an HPROPSHEETPAGE points to. CopyPage makes it; the caller owns it until
// PropertySheet or PSM_ADDPAGE puts it into a sheet's list, and from then on the sheet deletes it.
// The address of psp is handed to the page's callback and dialog procedure, so the record must not
// move while the page lives.
struct PropSheetPage {
    PROPSHEETPAGEA psp {}; // the caller's record, its strings pointing into the copies below
    std::string title;
    bool hasTitle = false;
    const DLGTEMPLATE* tmpl = nullptr; // resolved when the page joins a sheet
    HWND hwnd = nullptr; // made when first shown
    bool changed = false; // PSM_CHANGED

    // Undoes what CopyPage did: PSPCB_RELEASE answers its PSPCB_ADDREF, and the parent's count
    // goes down by the one it went up. The page's window is not touched here, so whoever deletes a
    // page has to destroy the window first.
    ~PropSheetPage()
    {
        if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback)
            psp.pfnCallback(nullptr, PSPCB_RELEASE, &psp);
        if ((psp.dwFlags & PSP_USEREFPARENT) && psp.pcRefParent)
            --*psp.pcRefParent;
    }
};

namespace {

constexpr int kButtonW = 50; // dialog units
constexpr int kButtonH = 14;
constexpr int kGap = 4;
constexpr int kMargin = 7;
constexpr int kLineId = 0x3026; // the wizard's line above its buttons

// Stands in for a page without a procedure of its own; FALSE leaves each message to the dialog
// manager.
INT_PTR PageDefaultProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Makes the sheet's own record from the caller's, or returns null when the record is missing or
// shorter than the first version of the structure. The template pointer is copied as a pointer, so
// what it refers to has to outlive this call.
PropSheetPage* CopyPage(const PROPSHEETPAGEA* in)
{
    if (!in || in->dwSize < PROPSHEETPAGEA_V1_SIZE)
        return nullptr;
    auto page = std::make_unique<PropSheetPage>();
    // Copies no more than the caller's record holds and no more than the copy can take; fields a
    // shorter record lacks stay zero.
    memcpy(&page->psp, in, std::min<size_t>(in->dwSize, sizeof(PROPSHEETPAGEA)));
    page->psp.dwSize = sizeof(PROPSHEETPAGEA);
    if (in->dwSize < sizeof(PROPSHEETPAGEA)) {
        page->psp.pszHeaderTitle = nullptr;
        page->psp.pszHeaderSubTitle = nullptr;
    }
    // A title given as a string resource id is not loaded: hasTitle stays false and InsertTab
    // falls back on the template's caption.
    if ((in->dwFlags & PSP_USETITLE) && in->pszTitle && !IS_INTRESOURCE(in->pszTitle)) {
        page->title = in->pszTitle;
        page->hasTitle = true;
    }
    // The caller's strings may be gone once this returns, so no pointer to them is kept; the title
    // lives on in page->title.
    page->psp.pszTitle = nullptr;
    page->psp.pszHeaderTitle = nullptr;
    page->psp.pszHeaderSubTitle = nullptr;
    // The callback gets the copy, not the caller's record, so it sees the same address again at
    // PSPCB_CREATE and PSPCB_RELEASE.
    if ((in->dwFlags & PSP_USECALLBACK) && in->pfnCallback)
        in->pfnCallback(nullptr, PSPCB_ADDREF, &page->psp);
    // The module holding the page's procedure counts the pages alive.
    if ((in->dwFlags & PSP_USEREFPARENT) && in->pcRefParent)
        ++*in->pcRefParent;
    return page.release();
}

// With PSP_DLGINDIRECT the page brings its template in memory, otherwise it is looked up by name
// or id in the page's module. Callers treat null as a page that cannot join.
const DLGTEMPLATE* TemplateOf(const PropSheetPage& page)
{
    if (page.psp.dwFlags & PSP_DLGINDIRECT)
        return page.psp.pResource;
    return glimmora::user::FindDialogResource(page.psp.hInstance, page.psp.pszTemplate);
}

// The state of one sheet. PropertySheet fills it before any window exists, SheetProc hands it the
// window in Init and then passes messages to OnMessage. From WM_INITDIALOG on it lives exactly as
// long as the window.
class Sheet {
public:
    DWORD flags = 0;
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    std::string caption;
    PFNPROPSHEETCALLBACK callback = nullptr;
    std::vector<std::unique_ptr<PropSheetPage>> pages;
    int start = 0;
    HWND hwnd = nullptr;
    // Index into pages, -1 while no page is current. RemovePage has to shift it when a page before
    // it goes.
    int current = -1;
    // Set by End. A modeless sheet's window stays after that until its owner destroys it.
    bool ended = false;
    // 1 after OK or Finish, 0 after Cancel; PSM_GETRESULT gives it out only once ended is set.
    INT_PTR result = 0;
    SIZE pageUnits {}; // the largest page, dialog units
    RECT pageRect {}; // where pages go, sheet client pixels
    bool* adopted = nullptr; // set once the sheet's window has taken the sheet over

    bool wizard() const { return (flags & (PSH_WIZARD | PSH_WIZARD97)) != 0; }
    int count() const { return static_cast<int>(pages.size()); }

    // --- Notifications ---------------------------------------------------------------------

    LRESULT Tell(int index, UINT code, LPARAM lParam = 0)
    {
        // A page without a window cannot answer, and the 0 returned for it reads as consent. That
        // is why pages never made do not hold up Apply, and why a current of -1 may be passed in.
        if (index < 0 || index >= count() || !pages[index]->hwnd)
            return 0;
        PSHNOTIFY n {};
        n.hdr.hwndFrom = hwnd;
        n.hdr.idFrom = 0;
        n.hdr.code = code;
        n.lParam = lParam;
        // Sent, not posted: the page's answer, which its dialog procedure leaves in
        // DWLP_MSGRESULT, decides what the caller does next.
        return SendMessage(pages[index]->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }

    // Only pages whose template is named by a number have an id; pages with a template in memory
    // or a string name never match. If two pages share an id the first is found, and -1 means
    // none.
    int IndexOfId(INT_PTR id) const
    {
        for (int i = 0; i < count(); ++i) {
            const auto& p = pages[i]->psp;
            if (!(p.dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(p.pszTemplate)
                && reinterpret_cast<INT_PTR>(p.pszTemplate) == id)
                return i;
        }
        return -1;
    }

    // Takes the page's dialog itself; a control inside a page is not found.
    int IndexOfWindow(HWND page) const
    {
        for (int i = 0; i < count(); ++i)
            if (pages[i]->hwnd == page)
                return i;
        return -1;
    }

    int IndexOfPage(HPROPSHEETPAGE page) const
    {
        for (int i = 0; i < count(); ++i)
            if (pages[i].get() == page)
                return i;
        return -1;
    }

    // --- Pages -----------------------------------------------------------------------------

    bool MakePage(int index)
    {
        // Does nothing for a page that already has its window, so callers may ask each time before
        // they show one.
        PropSheetPage& page = *pages[index];
        if (page.hwnd)
            return true;
        // The page's callback can refuse creation by returning zero, and the page then stays
        // without a window.
        if ((page.psp.dwFlags & PSP_USECALLBACK) && page.psp.pfnCallback
            && !page.psp.pfnCallback(nullptr, PSPCB_CREATE, &page.psp))
            return false;
        // Changes go into a copy of the header, as the template itself belongs to the caller or to
        // the module's resources.
        DLGTEMPLATE tmpl = *page.tmpl;
        // Turns whatever the page was designed as into a plain child. WS_VISIBLE goes too, so the
        // page stays hidden until it has accepted PSN_SETACTIVE. DS_CONTROL lets the Tab key move
        // between the page's controls and the sheet's buttons.
        tmpl.style = (tmpl.style
                         & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_BORDER
                             | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE))
            | WS_CHILD | DS_CONTROL | DS_3DLOOK;
        tmpl.dwExtendedStyle |= WS_EX_CONTROLPARENT;
        tmpl.x = 0;
        tmpl.y = 0;
        DLGPROC proc = page.psp.pfnDlgProc ? page.psp.pfnDlgProc : PageDefaultProc;
        // The page's WM_INITDIALOG gets the address of the sheet's copy, which stays valid until
        // the page is deleted.
        HWND made = CreateDialogIndirectParam(
            page.psp.hInstance, &tmpl, hwnd, proc, reinterpret_cast<LPARAM>(&page.psp));
        if (!made)
            return false;
        page.hwnd = made;
        // Pages lie over the tab control: right after it in the order, so that they paint
        // after it and their controls follow it in the tab order.
        HWND tab = GetDlgItem(hwnd, IDC_TABCONTROL);
        // pageRect comes from Layout, so Layout must have run before the first page is made; Init
        // keeps that order.
        SetWindowPos(made, tab ? tab : HWND_TOP, pageRect.left, pageRect.top,
            pageRect.right - pageRect.left, pageRect.bottom - pageRect.top, SWP_NOACTIVATE);
        return true;
    }

    // If the page has no control with a tab stop, the focus stays where it is.
    void FocusPage(int index)
    {
        HWND page = pages[index]->hwnd;
        if (HWND first = GetNextDlgTabItem(page, nullptr, FALSE))
            SetFocus(first);
    }

    // Makes `target` the current page; dir (+1 or -1) is where a wizard page that asks to
    // be skipped sends the sheet. False when the current page refuses to go or no page comes.
    bool Activate(int target, int dir)
    {
        if (target < 0 || target >= count())
            return false;
        if (target == current)
            return true;
        // Any answer but 0 keeps the current page, and nothing has changed yet at this point.
        if (current >= 0 && Tell(current, PSN_KILLACTIVE) != 0)
            return false;
        // A page can send the sheet on to another page, and two pages could do so to each other
        // for ever. The guard ends that after count() + 1 tries.
        for (int guard = 0; guard <= count() && target >= 0 && target < count(); ++guard) {
            if (!MakePage(target))
                return false;
            // 0 accepts, -1 asks to be skipped, and anything else is the template id of the page
            // to go to instead.
            LRESULT answer = Tell(target, PSN_SETACTIVE);
            if (answer == 0)
                break;
            // Only a wizard moving in a direction can skip. Going from page 1 to 2 with dir 1, a
            // -1 from page 2 makes 3 the next target; in a tabbed sheet the change simply fails.
            if (answer == -1) {
                if (!wizard() || dir == 0)
                    return false;
                target += dir;
                continue;
            }
            // An id no page has, or the page's own id, counts as acceptance.
            int jump = IndexOfId(answer);
            if (jump < 0 || jump == target)
                break;
            target = jump;
        }
        // Reached when the skipping ran off either end; the old page is still shown and still
        // current.
        if (target < 0 || target >= count())
            return false;
        int old = current;
        current = target;
        // The new page is shown before the old one is hidden, so the empty sheet does not show
        // through in between.
        ShowWindow(pages[target]->hwnd, SW_SHOW);
        if (old >= 0 && old != target && pages[old]->hwnd)
            ShowWindow(pages[old]->hwnd, SW_HIDE);
        // Keeps the tabs in step when the change came from a key or a message rather than a click.
        // In Win32 TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not lead back here.
        if (HWND tab = GetDlgItem(hwnd, IDC_TABCONTROL))
            SendMessage(tab, TCM_SETCURSEL, static_cast<WPARAM>(target), 0);
        FocusPage(target);
        return true;
    }

    // --- Buttons ---------------------------------------------------------------------------

    void End(INT_PTR value)
    {
        // Only a modal sheet is closed here. A modeless one just records the end, and its owner
        // learns of it when PSM_GETCURRENTPAGEHWND returns null.
        result = value;
        ended = true;
        if (!(flags & PSH_MODELESS))
            EndDialog(hwnd, value);
    }

    bool Apply(bool ok)
    {
        // The current page checks its input first; if it refuses, no page is asked to apply.
        if (current >= 0 && Tell(current, PSN_KILLACTIVE) != 0)
            return false;
        // Pages are asked in order and the first refusal stops the round, so pages before it have
        // already applied. PSNRET_INVALID also brings the refusing page to the front, while
        // PSNRET_INVALID_NOCHANGEPAGE leaves the view alone.
        for (int i = 0; i < count(); ++i) {
            LRESULT answer = Tell(i, PSN_APPLY, ok ? TRUE : FALSE);
            if (answer == PSNRET_INVALID) {
                Activate(i, 0);
                return false;
            }
            if (answer == PSNRET_INVALID_NOCHANGEPAGE)
                return false;
        }
        // Reached only when no page refused: nothing is pending, so Apply goes grey until the next
        // PSM_CHANGED.
        for (auto& p : pages)
            p->changed = false;
        if (HWND apply = GetDlgItem(hwnd, ID_APPLY_NOW))
            EnableWindow(apply, FALSE);
        return true;
    }

    void Cancel()
    {
        // Only the current page can stop a cancel. After that each page with a window gets
        // PSN_RESET, and its answer is ignored.
        if (Tell(current, PSN_QUERYCANCEL) != 0)
            return;
        for (int i = 0; i < count(); ++i)
            Tell(i, PSN_RESET, FALSE);
        End(0);
    }

    void WizardStep(bool next)
    {
        // The page being left may answer 0 for the neighbouring page, -1 to stay, or a template id
        // to jump to. On page 2, Next with 0 goes to 3 and Back with 0 goes to 1.
        LRESULT answer = Tell(current, next ? PSN_WIZNEXT : PSN_WIZBACK);
        if (answer == -1)
            return;
        int target = current + (next ? 1 : -1);
        if (answer != 0) {
            int jump = IndexOfId(answer);
            // Unlike in Activate, an unknown id here means staying on the page.
            if (jump < 0)
                return;
            target = jump;
        }
        // The direction goes along, so that pages which ask to be skipped are passed over the same
        // way.
        Activate(target, next ? 1 : -1);
    }

    void Finish()
    {
        // Any answer but 0 keeps the wizard open. The pages get no PSN_APPLY, so a page that has
        // to save does it on PSN_WIZFINISH or on its own Next.
        if (Tell(current, PSN_WIZFINISH) != 0)
            return;
        End(1);
    }

    void SetWizButtons(DWORD which)
    {
        EnableWindow(GetDlgItem(hwnd, ID_WIZBACK), (which & PSWIZB_BACK) ? TRUE : FALSE);
        HWND next = GetDlgItem(hwnd, ID_WIZNEXT);
        HWND finish = GetDlgItem(hwnd, ID_WIZFINISH);
        bool showFinish
            = (which & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) || (flags & PSH_WIZARDHASFINISH);
        EnableWindow(next, (which & PSWIZB_NEXT) ? TRUE : FALSE);
        // Without PSH_WIZARDHASFINISH just one of Next and Finish is visible, since Layout puts
        // both in the same place.
        if (!(flags & PSH_WIZARDHASFINISH))
            ShowWindow(next, showFinish ? SW_HIDE : SW_SHOW);
        ShowWindow(finish, showFinish ? SW_SHOW : SW_HIDE);
        EnableWindow(finish, (which & PSWIZB_DISABLEDFINISH) ? FALSE : TRUE);
        // The default button moves with the visible one, so that Enter does not press a hidden
        // Next.
        HWND def = showFinish && !(flags & PSH_WIZARDHASFINISH) ? finish : next;
        SendMessage(hwnd, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(def)), 0);
    }

    void Press(int button)
    {
        // Indexed by the PSBTN_ constants, so the order of the ids has to follow theirs.
        static const int kIds[]
            = { ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP };
        if (button < 0 || button > PSBTN_HELP)
            return;
        HWND b = GetDlgItem(hwnd, kIds[button]);
        // An absent or greyed button is ignored, as a click on it would be. The command is posted,
        // so PSM_PRESSBUTTON returns before the page hears of the press.
        if (b && IsWindowEnabled(b))
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(kIds[button], BN_CLICKED),
                reinterpret_cast<LPARAM>(b));
    }

    void SetTitle(DWORD style, LPCSTR text)
    {
        // A resource id in place of text gives an empty title. With PSH_PROPTITLE, "Disk" becomes
        // "Disk Properties".
        std::string title = text && !IS_INTRESOURCE(text) ? text : "";
        if (style & PSH_PROPTITLE)
            title += " Properties";
        SetWindowText(hwnd, title.c_str());
    }

    void Changed(HWND page, bool changed)
    {
        int index = IndexOfWindow(page);
        if (index < 0)
            return;
        pages[index]->changed = changed;
        // Apply depends on all pages together: if two have changes and one takes its own back, the
        // button stays enabled.
        bool any
            = std::any_of(pages.begin(), pages.end(), [](const auto& p) { return p->changed; });
        if (HWND apply = GetDlgItem(hwnd, ID_APPLY_NOW))
            EnableWindow(apply, any ? TRUE : FALSE);
    }

    bool AddPage(HPROPSHEETPAGE page)
    {
        // A page already in the list is refused because the list owns its entries, and a second
        // entry would delete the page twice.
        if (!page || IndexOfPage(page) >= 0 || count() >= MAXPROPPAGES)
            return false;
        page->tmpl = TemplateOf(*page);
        // On failure the page has not joined the list, so it still belongs to the caller.
        if (!page->tmpl)
            return false;
        pages.emplace_back(page);
        // The sheet keeps its size; a page added later gets the rectangle Layout worked out.
        if (HWND tab = GetDlgItem(hwnd, IDC_TABCONTROL))
            InsertTab(tab, count() - 1);
        return true;
    }

    void RemovePage(int index)
    {
        if (index < 0 || index >= count())
            return;
        // The page to the right takes over, or the one to the left if this was the last; when it
        // was the only page, current becomes -1.
        if (index == current) {
            int other = index + 1 < count() ? index + 1 : index - 1;
            if (other >= 0 && MakePage(other)) {
                Tell(other, PSN_SETACTIVE);
                ShowWindow(pages[other]->hwnd, SW_SHOW);
            }
            current = other;
        }
        // The window goes before the record, because its dialog procedure may still use the record
        // while it is being destroyed.
        if (pages[index]->hwnd)
            DestroyWindow(pages[index]->hwnd);
        pages.erase(pages.begin() + index);
        // Indices above the removed page move down. Removing current page 1 of four first makes 2
        // current, and after the erase that page is number 1.
        if (current > index)
            --current;
        if (HWND tab = GetDlgItem(hwnd, IDC_TABCONTROL)) {
            SendMessage(tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
            SendMessage(tab, TCM_SETCURSEL, static_cast<WPARAM>(current), 0);
        }
    }

    void InsertTab(HWND tab, int index)
    {
        const PropSheetPage& page = *pages[index];
        // The page's own title wins over its template's caption; with neither, the tab is blank.
        std::string text = page.hasTitle      ? page.title
            : page.tmpl && page.tmpl->caption ? page.tmpl->caption
                                              : "";
        TCITEM item {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(text.c_str());
        SendMessage(
            tab, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }

    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp turn the pages of a tabbed sheet.
    bool TurnPageKey(const MSG& msg)
    {
        if (wizard() || msg.message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000))
            return false;
        int dir = 0;
        if (msg.wParam == VK_TAB)
            dir = (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1;
        else if (msg.wParam == VK_NEXT)
            dir = 1;
        else if (msg.wParam == VK_PRIOR)
            dir = -1;
        if (!dir || count() == 0)
            return false;
        // Adding count() before the remainder makes both ends wrap: with three pages, going back
        // from 0 gives (0 - 1 + 3) % 3 = 2.
        Activate((current + dir + count()) % count(), dir);
        // The key is used up even if the page refuses to go, so it does not move the focus
        // instead.
        return true;
    }

    // --- The sheet's window ----------------------------------------------------------------

    void Layout()
    {
        // MapDialogRect scales by the sheet's font, which PropertySheet takes from the first page.
        // Each rectangle starts at 0, so right and bottom come back as a width and a height in
        // pixels.
        RECT units { 0, 0, pageUnits.cx, pageUnits.cy };
        MapDialogRect(hwnd, &units);
        RECT button { 0, 0, kButtonW, kButtonH };
        MapDialogRect(hwnd, &button);
        RECT spacing { 0, 0, kMargin, kGap };
        MapDialogRect(hwnd, &spacing);
        int margin = spacing.right;
        int gap = spacing.bottom;
        int bw = button.right, bh = button.bottom;
        int pw = units.right, ph = units.bottom;
        int width, buttonsTop;
        if (HWND tab = GetDlgItem(hwnd, IDC_TABCONTROL)) {
            // The tabs go in before TCM_ADJUSTRECT, as the room they need is part of what it works
            // out.
            for (int i = 0; i < count(); ++i)
                InsertTab(tab, i);
            RECT frame { 0, 0, pw, ph };
            // TRUE turns the page area into the window a tab control needs around it; the offset
            // then puts that window's corner at the margin.
            SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&frame));
            OffsetRect(&frame, margin - frame.left, margin - frame.top);
            MoveWindow(tab, frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top, TRUE);
            pageRect = RECT { 0, 0, frame.right - frame.left, frame.bottom - frame.top };
            // FALSE goes the other way, from the tab window to its inner area. The result is
            // relative to the tab control, so it is moved into the sheet's coordinates.
            SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pageRect));
            OffsetRect(&pageRect, frame.left, frame.top);
            width = frame.right + margin;
            buttonsTop = frame.bottom + margin;
        } else {
            // A wizard has no tab control: pages fill the full width from the top left corner, and
            // the line and the buttons lie below.
            pageRect = RECT { 0, 0, pw, ph };
            width = pw;
            if (HWND line = GetDlgItem(hwnd, kLineId))
                MoveWindow(line, margin, ph, pw - 2 * margin, 2, TRUE);
            buttonsTop = ph + margin;
        }
        // Buttons from the right edge leftwards, in the order given.
        std::vector<int> ids;
        if (wizard())
            ids = { IDHELP, IDCANCEL, ID_WIZNEXT, ID_WIZBACK };
        else
            ids = { IDHELP, ID_APPLY_NOW, IDCANCEL, IDOK };
        // x is the left edge of the last button placed. With width 300, margin 10, buttons 75
        // wide, gap 5 and no Help, a wizard gets Cancel at 215, Next at 135 and Back at 60.
        // Buttons the template left out take no room.
        int x = width - margin;
        for (int id : ids) {
            HWND b = GetDlgItem(hwnd, id);
            if (!b)
                continue;
            x -= bw;
            MoveWindow(b, x, buttonsTop, bw, bh, TRUE);
            if (id == ID_WIZNEXT)
                if (HWND finish = GetDlgItem(hwnd, ID_WIZFINISH))
                    MoveWindow(finish, x, buttonsTop, bw, bh, TRUE);
            // Back and Next sit together; the others keep a gap.
            x -= id == ID_WIZNEXT ? 0 : gap;
        }
        int height = buttonsTop + bh + margin;
        RECT outer {}, inner {};
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &inner);
        // The difference between the outer and the client size is the frame and caption; adding it
        // makes the client area exactly width by height.
        int w = width + (outer.right - outer.left) - inner.right;
        int h = height + (outer.bottom - outer.top) - inner.bottom;
        RECT around { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
        if (parent)
            GetWindowRect(parent, &around);
        // Centred over the parent, or over the screen without one. The lower bound of 0 keeps the
        // left and top edges from going off the screen.
        int left
            = std::max(0, static_cast<int>(around.left + (around.right - around.left - w) / 2));
        int top = std::max(0, static_cast<int>(around.top + (around.bottom - around.top - h) / 2));
        SetWindowPos(hwnd, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Init(HWND window)
    {
        hwnd = window;
        if (callback && (flags & PSH_USECALLBACK))
            callback(hwnd, PSCB_INITIALIZED, 0);
        // Has to come before any page is made, since MakePage places pages by pageRect.
        Layout();
        // The buttons get their first state before a page is activated; done later, this would
        // overwrite what the page sets by PSM_SETWIZBUTTONS during PSN_SETACTIVE.
        if (wizard())
            SetWizButtons(PSWIZB_BACK | PSWIZB_NEXT);
        else
            EnableWindow(GetDlgItem(hwnd, ID_APPLY_NOW), FALSE);
        // PSP_PREMATURE pages get their window now but stay hidden. Having a window, they are
        // asked on Apply and told on Cancel even if the user never opens them.
        for (int i = 0; i < count(); ++i)
            if (pages[i]->psp.dwFlags & PSP_PREMATURE)
                if (MakePage(i))
                    ShowWindow(pages[i]->hwnd, SW_HIDE);
        // If the start page refuses or cannot be made, the first page that accepts is taken;
        // current stays -1 when none does.
        if (!Activate(start, 1))
            for (int i = 0; i < count() && current < 0; ++i)
                Activate(i, 1);
    }

    // The sheet's answer to a message for it (the DLGPROC's); handled says whether it was one.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled)
    {
        *handled = true;
        switch (msg) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDOK:
                if (Apply(true))
                    End(1);
                return 0;
            case IDCANCEL:
                Cancel();
                return 0;
            case ID_APPLY_NOW:
                Apply(false);
                return 0;
            case IDHELP:
                Tell(current, PSN_HELP);
                return 0;
            case ID_WIZBACK:
                WizardStep(false);
                return 0;
            case ID_WIZNEXT:
                WizardStep(true);
                return 0;
            case ID_WIZFINISH:
                Finish();
                return 0;
            default:
                *handled = false;
                return 0;
            }
        case WM_NEXTDLGCTL: {
            // Ctrl+Tab reaches the dialog manager as a Tab: turn the page instead.
            MSG m { hwnd, WM_KEYDOWN, VK_TAB, 0, 0, {} };
            // A low word of 0 in lParam means a move to the next or previous control, not to a
            // given window. TurnPageKey reads Ctrl and Shift itself, so a plain Tab falls through
            // to the dialog manager.
            if (!LOWORD(lParam) && TurnPageKey(m))
                return 0;
            *handled = false;
            return 0;
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            if (!hdr || hdr->idFrom != IDC_TABCONTROL) {
                *handled = false;
                return 0;
            }
            // TRUE tells the tab control not to change its selection.
            if (hdr->code == TCN_SELCHANGING)
                return current >= 0 && Tell(current, PSN_KILLACTIVE) != 0 ? TRUE : FALSE;
            if (hdr->code == TCN_SELCHANGE) {
                int target = static_cast<int>(SendMessage(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
                // The page was asked already on TCN_SELCHANGING.
                int old = current;
                // With no current page, Activate sends no second PSN_KILLACTIVE, but it also hides
                // nothing, so the old page is hidden below. If the new page refuses, the old index
                // and the old tab are put back.
                current = -1;
                if (!Activate(target, 0)) {
                    current = old;
                    SendMessage(hdr->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(old), 0);
                } else if (old >= 0 && old != target && pages[old]->hwnd) {
                    ShowWindow(pages[old]->hwnd, SW_HIDE);
                }
            }
            return 0;
        }
        case PSM_SETCURSEL: {
            // A page handle in lParam takes precedence over the index in wParam. An unknown handle
            // gives -1, which Activate turns down.
            int index = lParam ? IndexOfPage(reinterpret_cast<HPROPSHEETPAGE>(lParam))
                               : static_cast<int>(wParam);
            return Activate(index, index > current ? 1 : -1) ? TRUE : FALSE;
        }
        case PSM_SETCURSELID: {
            int index = IndexOfId(lParam);
            return Activate(index, index > current ? 1 : -1) ? TRUE : FALSE;
        }
        case PSM_GETCURRENTPAGEHWND:
            // Null after the end is the sign for a modeless sheet's owner to destroy the window.
            return ended || current < 0 ? 0 : reinterpret_cast<LRESULT>(pages[current]->hwnd);
        case PSM_GETTABCONTROL:
            return reinterpret_cast<LRESULT>(GetDlgItem(hwnd, IDC_TABCONTROL));
        case PSM_CHANGED:
            Changed(reinterpret_cast<HWND>(wParam), true);
            return 0;
        case PSM_UNCHANGED:
            Changed(reinterpret_cast<HWND>(wParam), false);
            return 0;
        case PSM_APPLY:
            return Apply(false) ? TRUE : FALSE;
        case PSM_PRESSBUTTON:
            Press(static_cast<int>(wParam));
            return 0;
        case PSM_SETTITLE:
            SetTitle(static_cast<DWORD>(wParam), reinterpret_cast<LPCSTR>(lParam));
            return 0;
        case PSM_SETWIZBUTTONS:
            if (wizard())
                SetWizButtons(static_cast<DWORD>(lParam));
            return 0;
        case PSM_SETFINISHTEXT:
            // Leaves Finish as the only step button, for a last page from which there is no way
            // back.
            if (wizard()) {
                HWND finish = GetDlgItem(hwnd, ID_WIZFINISH);
                SetWindowText(finish, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
                ShowWindow(GetDlgItem(hwnd, ID_WIZBACK), SW_HIDE);
                ShowWindow(GetDlgItem(hwnd, ID_WIZNEXT), SW_HIDE);
                ShowWindow(finish, SW_SHOW);
                EnableWindow(finish, TRUE);
            }
            return 0;
        case PSM_CANCELTOCLOSE:
            SetWindowText(GetDlgItem(hwnd, IDOK), "Close");
            EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
            return 0;
        case PSM_QUERYSIBLINGS:
            // Pages without a window are passed over, and the first answer other than 0 ends the
            // round.
            for (auto& p : pages)
                if (p->hwnd)
                    if (LRESULT r = SendMessage(p->hwnd, PSM_QUERYSIBLINGS, wParam, lParam))
                        return r;
            return 0;
        case PSM_ISDIALOGMESSAGE: {
            auto* m = reinterpret_cast<MSG*>(lParam);
            if (!m)
                return FALSE;
            // The page keys are tried before IsDialogMessage, which would take Ctrl+Tab as an
            // ordinary Tab. Messages for windows outside the sheet do not turn its pages.
            if (IsChild(hwnd, m->hwnd) || m->hwnd == hwnd)
                if (TurnPageKey(*m))
                    return TRUE;
            return IsDialogMessage(hwnd, m);
        }
        case PSM_ADDPAGE:
            return AddPage(reinterpret_cast<HPROPSHEETPAGE>(lParam)) ? TRUE : FALSE;
        case PSM_REMOVEPAGE:
            RemovePage(lParam ? IndexOfPage(reinterpret_cast<HPROPSHEETPAGE>(lParam))
                              : static_cast<int>(wParam));
            return 0;
        case PSM_HWNDTOINDEX:
            return IndexOfWindow(reinterpret_cast<HWND>(wParam));
        case PSM_INDEXTOHWND: {
            int i = static_cast<int>(wParam);
            return i >= 0 && i < count() ? reinterpret_cast<LRESULT>(pages[i]->hwnd) : 0;
        }
        case PSM_PAGETOINDEX:
            return IndexOfPage(reinterpret_cast<HPROPSHEETPAGE>(lParam));
        case PSM_INDEXTOPAGE: {
            int i = static_cast<int>(wParam);
            return i >= 0 && i < count() ? reinterpret_cast<LRESULT>(pages[i].get()) : 0;
        }
        case PSM_IDTOINDEX:
            return IndexOfId(lParam);
        case PSM_INDEXTOID: {
            int i = static_cast<int>(wParam);
            // A page with a template in memory has no id, so 0 stands for both that and a bad
            // index.
            if (i < 0 || i >= count() || (pages[i]->psp.dwFlags & PSP_DLGINDIRECT))
                return 0;
            return reinterpret_cast<LRESULT>(pages[i]->psp.pszTemplate);
        }
        case PSM_GETRESULT:
            return ended ? result : -1;
        case PSM_RESTARTWINDOWS:
        case PSM_REBOOTSYSTEM:
            return 0;
        default:
            *handled = false;
            return 0;
        }
    }
};

// Sheets are found from their window through DWLP_USER: the sheet's dialog is this layer's.
Sheet* SheetOf(HWND hwnd)
{
    return reinterpret_cast<Sheet*>(GetWindowLongPtr(hwnd, DWLP_USER));
}

INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* sheet = reinterpret_cast<Sheet*>(lParam);
        // Stored before Init runs, because pages made there already send PSM_ messages to this
        // window and expect the sheet to answer.
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        if (sheet->adopted)
            *sheet->adopted = true;
        sheet->Init(hwnd);
        return FALSE; // the page's first control has the focus
    }
    Sheet* sheet = SheetOf(hwnd);
    // Messages that arrive before WM_INITDIALOG or after WM_NCDESTROY find no sheet.
    if (!sheet)
        return FALSE;
    // The last message a window gets, when the page windows inside it are already gone. The
    // pointer is cleared before the delete, so a page callback that writes to the sheet from its
    // PSPCB_RELEASE finds none.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, DWLP_USER, 0);
        delete sheet;
        return FALSE;
    }
    if (msg == WM_CLOSE) {
        // The close box takes the same way as Cancel, so the current page can refuse here too.
        SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    bool handled = false;
    LRESULT answer = sheet->OnMessage(msg, wParam, lParam, &handled);
    if (!handled)
        return FALSE;
    // A dialog procedure's return value only says whether the message was handled; the sender gets
    // its answer from DWLP_MSGRESULT.
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, answer);
    return TRUE;
}

// The common way out for bad arguments. In PropertySheet the sheet's unique_ptr then frees the
// pages collected so far.
INT_PTR Fail()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
}

} // namespace
} // namespace glimmora::comctl

using namespace glimmora::comctl;

HPROPSHEETPAGE CreatePropertySheetPage(LPCPROPSHEETPAGEA constPropSheetPagePointer)
{
    HPROPSHEETPAGE page = CopyPage(constPropSheetPagePointer);
    if (!page)
        SetLastError(ERROR_INVALID_PARAMETER);
    return page;
}

// For pages that never joined a sheet; a sheet deletes its own pages, so calling this on one of
// them would free it twice.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage)
{
    if (!hPSPage)
        return FALSE;
    if (hPSPage->hwnd && IsWindow(hPSPage->hwnd))
        DestroyWindow(hPSPage->hwnd);
    delete hPSPage;
    return TRUE;
}

// Checks the header, takes in or copies the pages, finds the room they need, builds the sheet's
// template and runs it. A modal call returns 1 for OK or Finish and 0 for Cancel, a modeless one
// returns the window; -1 means failure.
INT_PTR PropertySheet(LPCPROPSHEETHEADERA h)
{
    if (!h || h->dwSize < PROPSHEETHEADERA_V1_SIZE || h->nPages == 0 || h->nPages > MAXPROPPAGES)
        return Fail();
    RegisterTabControlClass();
    auto sheet = std::make_unique<Sheet>();
    sheet->flags = h->dwFlags;
    sheet->parent = h->hwndParent && IsWindow(h->hwndParent) ? h->hwndParent : nullptr;
    sheet->instance = h->hInstance;
    sheet->callback = h->pfnCallback;
    // Pages handed over as handles belong to the sheet from now on, whatever happens.
    if (!(h->dwFlags & PSH_PROPSHEETPAGE)) {
        if (!h->phpage)
            return Fail();
        // A null handle is passed over instead of ending the loop, so that the valid ones after it
        // are still taken over; the count below then shows that one was missing.
        for (UINT i = 0; i < h->nPages; ++i)
            if (h->phpage[i])
                sheet->pages.emplace_back(h->phpage[i]);
        if (sheet->pages.size() != h->nPages)
            return Fail();
    } else {
        if (!h->ppsp)
            return Fail();
        auto* at = reinterpret_cast<const BYTE*>(h->ppsp);
        for (UINT i = 0; i < h->nPages; ++i) {
            auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(at);
            PropSheetPage* page = CopyPage(record);
            if (!page)
                return Fail();
            sheet->pages.emplace_back(page);
            // The step is the record's own dwSize, as callers built for an older structure have
            // shorter records. CopyPage has refused too small a size, so the pointer always moves
            // on.
            at += record->dwSize;
        }
    }
    const DLGTEMPLATE* first = nullptr;
    for (auto& page : sheet->pages) {
        page->tmpl = TemplateOf(*page);
        if (!page->tmpl || page->tmpl->cx < 0 || page->tmpl->cy < 0)
            return Fail();
        if (!first)
            first = page->tmpl;
        // Width and height are taken separately: pages of 200 x 100 and 150 x 180 give 200 x 180.
        sheet->pageUnits.cx = std::max(sheet->pageUnits.cx, static_cast<LONG>(page->tmpl->cx));
        sheet->pageUnits.cy = std::max(sheet->pageUnits.cy, static_cast<LONG>(page->tmpl->cy));
    }
    // With equal titles the last one wins. No match, or an nStartPage out of range, leaves the
    // start at page 0.
    if (h->dwFlags & PSH_USEPSTARTPAGE) {
        for (int i = 0; i < sheet->count(); ++i)
            if (h->pStartPage && !IS_INTRESOURCE(h->pStartPage)
                && sheet->pages[i]->title == h->pStartPage)
                sheet->start = i;
    } else if (h->nStartPage < h->nPages) {
        sheet->start = static_cast<int>(h->nStartPage);
    }
    std::string caption = h->pszCaption && !IS_INTRESOURCE(h->pszCaption) ? h->pszCaption : "";
    if ((h->dwFlags & PSH_PROPTITLE) && !sheet->wizard())
        caption += " Properties";

    // The sheet's own template: its controls are placed in pixels once it exists.
    const bool wizard = sheet->wizard();
    const bool help = (h->dwFlags & PSH_HASHELP) != 0;
    std::vector<DLGITEMTEMPLATE> items;
    // Position 0 is enough because Layout places each control. The order of the calls below is the
    // tab order.
    auto add = [&](const char* cls, const char* text, int id, DWORD style) {
        items.push_back(DLGITEMTEMPLATE {
            cls, text, static_cast<WORD>(id), WS_VISIBLE | style, 0, 0, 0, kButtonW, kButtonH });
    };
    if (wizard) {
        add("Static", "", kLineId, SS_ETCHEDHORZ);
        add("Button", "< &Back", ID_WIZBACK, WS_TABSTOP | BS_PUSHBUTTON);
        add("Button", "&Next >", ID_WIZNEXT, WS_TABSTOP | BS_DEFPUSHBUTTON);
        add("Button", "Finish", ID_WIZFINISH, WS_TABSTOP | BS_PUSHBUTTON);
        add("Button", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON);
    } else {
        // WS_CLIPSIBLINGS keeps the tab control from painting over the pages that share its area.
        add(WC_TABCONTROL, "", IDC_TABCONTROL, WS_TABSTOP | WS_CLIPSIBLINGS);
        add("Button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON);
        add("Button", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON);
        if (!(h->dwFlags & PSH_NOAPPLYNOW))
            add("Button", "&Apply", ID_APPLY_NOW, WS_TABSTOP | BS_PUSHBUTTON);
    }
    if (help)
        add("Button", "&Help", IDHELP, WS_TABSTOP | BS_PUSHBUTTON);
    DLGTEMPLATE tmpl {};
    // The font comes from the first page, so the sheet's dialog units match that page's.
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK
        | (first->style & DS_SETFONT);
    tmpl.dwExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    tmpl.caption = caption.c_str();
    tmpl.pointSize = first->pointSize;
    tmpl.typeFace = first->typeFace;
    // A provisional size, 214 units wide for pages of 200; Layout sets the real one in pixels.
    tmpl.cx = static_cast<short>(sheet->pageUnits.cx + 2 * kMargin);
    tmpl.cy = static_cast<short>(sheet->pageUnits.cy + kButtonH + 4 * kMargin);
    // Taken after the last add, since a growing vector moves its items. The vector and the caption
    // have to live until the dialog is made.
    tmpl.items = items.data();
    tmpl.cdit = static_cast<WORD>(items.size());
    // The callback may still change the template here, before the window is made.
    if (sheet->callback && (h->dwFlags & PSH_USECALLBACK))
        sheet->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&tmpl));

    // The window owns the sheet from WM_INITDIALOG on, and frees it when destroyed.
    bool adopted = false;
    sheet->adopted = &adopted;
    Sheet* raw = sheet.release();
    HWND owner = raw->parent;
    if (h->dwFlags & PSH_MODELESS) {
        HWND hwnd = CreateDialogIndirectParam(
            h->hInstance, &tmpl, owner, SheetProc, reinterpret_cast<LPARAM>(raw));
        // Without a WM_INITDIALOG no window took the sheet, so it is freed here; otherwise the
        // window does that.
        if (!adopted)
            delete raw;
        else
            raw->adopted = nullptr;
        if (!hwnd)
            return Fail();
        // The template has no WS_VISIBLE, so a modeless sheet appears only now, laid out and with
        // its first page in place.
        ShowWindow(hwnd, SW_SHOW);
        return reinterpret_cast<INT_PTR>(hwnd);
    }
    // By the time this returns, a sheet that started has been freed with its window, so the
    // outcome comes from EndDialog and not from raw.
    INT_PTR result = DialogBoxIndirectParam(
        h->hInstance, &tmpl, owner, SheetProc, reinterpret_cast<LPARAM>(raw));
    if (!adopted)
        delete raw; // the dialog failed before it started
    // The loop's own IDCANCEL (nobody answered) is a cancel too.
    if (result == IDCANCEL)
        result = 0;
    return result;
}
