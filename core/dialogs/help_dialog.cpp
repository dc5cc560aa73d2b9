// core/dialogs/help_dialog.cpp
//
// Help pages, a dialog's page, the pop-up help of a control, and the window kinds' topics.
#include "core/dialogs/help_dialog.h"

#include "core/dialogs/help_window.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "resources/corvan/help_pages.h"
#include "resources/corvan/help_texts.h"

#include "platform/afx/win_thread.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool IsFile(const CString& path)
{
    struct stat info { };
    return !path.IsEmpty() && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The page of a topic, or of the template kDialogHelpBase + id; null when none has one.
const char* PageOfTopic(DWORD topic)
{
    if (topic >= kDialogHelpBase) {
        const DWORD id = topic - kDialogHelpBase;
        if (const char* page = HelpPageForTemplate(static_cast<UINT>(id)))
            return page;
        return HelpPageForTopic(id);
    }
    return HelpPageForTopic(topic);
}

// The page file of a page name, else the contents; empty when the help is not installed.
CString FindPageFile(const char* name, CString* missing)
{
    const CString folder = GetHelpFolder();
    if (name) {
        const CString page = CombinePath(folder, name);
        if (IsFile(page))
            return page;
    }
    const CString contents = CombinePath(folder, kHelpContentsPage);
    if (IsFile(contents))
        return contents;
    if (missing)
        *missing = contents;
    return CString();
}

BOOL OpenPageFile(HWND owner, const char* name)
{
    CString missing;
    const CString page = FindPageFile(name, &missing);
    if (page.IsEmpty()) {
        AppMessageBox(owner, FormatResString(kHelpNotInstalledText, missing), MB_ICONEXCLAMATION);
        return FALSE;
    }
    const HINSTANCE result = ::ShellExecute(owner, "open", page, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) > 32)
        return TRUE;
    // No browser on this desktop: the program shows the page itself.
    if (ShowHelpWindow(owner, page))
        return TRUE;
    AppMessageBox(owner, FormatResString(kNoBrowserText, page), MB_ICONEXCLAMATION);
    return FALSE;
}

// The control of dialog that holds window (window itself, or the control it is part of: the
// edit box of a combo box); null when window is not in the dialog.
HWND DialogControlOf(HWND dialog, HWND window)
{
    while (window && window != dialog) {
        HWND parent = ::GetParent(window);
        if (parent == dialog)
            return window;
        if (!(::GetWindowLong(window, GWL_STYLE) & WS_CHILD))
            return nullptr;
        window = parent;
    }
    return nullptr;
}

bool IsClass(HWND hwnd, const char* name)
{
    char cls[32] = {};
    return hwnd && ::GetClassName(hwnd, cls, sizeof cls) && strcasecmp(cls, name) == 0;
}

// A button that is not a plain push button: a check box, a radio button, a group box, the
// default button. One of these under the pointer still stands for the control asked about,
// since a group box lies over the controls it frames.
bool IsFramingButton(HWND hwnd)
{
    return IsClass(hwnd, "Button") && (::GetWindowLong(hwnd, GWL_STYLE) & 7) != BS_PUSHBUTTON;
}

// The caption without its mnemonic marks and trailing colon or dots.
CString PlainCaption(CString text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == '&' && i + 1 < text.GetLength() && text[i + 1] != '&')
            continue;
        out += text[i];
    }
    out.TrimRight();
    while (!out.IsEmpty() && (out.Right(1) == ":" || out.Right(1) == "."))
        out = out.Left(out.GetLength() - 1);
    return out;
}

CString WindowTextOf(HWND hwnd)
{
    char text[512] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

// The tip a tool-tip control of the control's dialog shows over it.
CString ToolTipOf(HWND control)
{
    HWND dialog = ::GetAncestor(control, GA_ROOT);
    struct Search {
        HWND control;
        HWND dialog;
        CString text;
    } search { control, dialog, CString() };
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            if (!IsClass(hwnd, TOOLTIPS_CLASS) || ::GetWindow(hwnd, GW_OWNER) != s->dialog)
                return TRUE;
            char text[512] = {};
            for (HWND owner : { ::GetParent(s->control), s->dialog }) {
                TTTOOLINFO tool {};
                tool.cbSize = sizeof tool;
                tool.hwnd = owner;
                tool.uId = reinterpret_cast<UINT_PTR>(s->control);
                tool.lpszText = text;
                ::SendMessage(hwnd, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&tool));
                if (text[0]) {
                    s->text = text;
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.text;
}

// What the buttons every dialog has do.
const char* StandardButtonText(int id)
{
    switch (id) {
    case IDOK:
        return "Closes the window and keeps what you chose in it.";
    case IDCANCEL:
        return "Closes the window and leaves everything as it was before it opened.";
    case IDHELP:
        return "Opens the help page of this window in your web browser.";
    default:
        return nullptr;
    }
}

// The template the dialog holding control was made from; null when it is not known.
LPCDLGTEMPLATE TemplateOfDialogOf(HWND control)
{
    CDialog* dialog = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(::GetParent(control)));
    if (!dialog)
        return nullptr;
    if (dialog->m_lpDialogTemplate)
        return dialog->m_lpDialogTemplate;
    if (!dialog->m_nIDTemplate)
        return nullptr;
    CWinApp* app = AfxGetApp();
    return glimmora::user::FindDialogResource(
        app ? app->m_hInstance : nullptr, MAKEINTRESOURCE(dialog->m_nIDTemplate));
}

// A control that says nothing of itself (an edit, a list) goes by the label before it.
CString LabelBefore(HWND control)
{
    for (HWND previous = ::GetWindow(control, GW_HWNDPREV); previous;
         previous = ::GetWindow(previous, GW_HWNDPREV)) {
        if (!IsClass(previous, "Static"))
            return CString();
        CString text = PlainCaption(WindowTextOf(previous));
        if (!text.IsEmpty())
            return text;
    }
    return CString();
}

// ---- the pop-up window ---------------------------------------------------------------------

constexpr const char* kPopupClass = "GlimmoraHelpPopup";
constexpr int kPopupMargin = 6;
constexpr int kPopupWidth = 320;

struct PopupState {
    HWND focusBefore; // where the keyboard goes back to
};

void ClosePopup(HWND popup)
{
    auto* state = reinterpret_cast<PopupState*>(::GetWindowLongPtr(popup, GWLP_USERDATA));
    if (!state)
        return;
    ::SetWindowLongPtr(popup, GWLP_USERDATA, 0);
    HWND focus = state->focusBefore;
    delete state;
    if (::GetCapture() == popup)
        ::ReleaseCapture();
    ::DestroyWindow(popup);
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT r;
        ::GetClientRect(hwnd, &r);
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_INFOBK));
        ::InflateRect(&r, -kPopupMargin, -kPopupMargin);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        const CString text = WindowTextOf(hwnd);
        ::DrawText(dc, text, -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
        ClosePopup(hwnd);
        return 0;
    case WM_DESTROY:
        delete reinterpret_cast<PopupState*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
        ::SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        return 0;
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

CString GetHelpFolder()
{
    // The pages beside the library when built, in share/glimmora/help when installed.
    const CString fallback
        = glimmora::InstallLayoutOfAddress(reinterpret_cast<const void*>(&GetHelpFolder))
              .help.c_str();
    return ReadSettingString("General", "HelpFolder", fallback);
}

CString FindHelpPage(DWORD topic, CString* missing)
{
    return FindPageFile(topic == kHelpContents ? nullptr : PageOfTopic(topic), missing);
}

BOOL ShowHelpTopic(HWND owner, DWORD topic)
{
    return OpenPageFile(owner, topic == kHelpContents ? nullptr : PageOfTopic(topic));
}

BOOL ShowHelpPage(HWND owner, LPCSTR pageName)
{
    return OpenPageFile(owner, pageName);
}

DWORD HelpTopicForWindowKind(DWORD kind)
{
    // kind, topic
    static const DWORD kTopics[][2] = {
        { 1, 600 },
        { 2, 800 },
        { 3, 300 },
        { 4, 700 },
        { 5, 400 },
        { 6, 900 },
        { 7, 500 },
        { 8, 25000 },
        { 9, 28302 },
        { 10, 1000 },
    };
    for (const auto& row : kTopics)
        if (row[0] == kind)
            return row[1];
    return 100;
}

DWORD DialogHelpTopic(const CDialog& dialog)
{
    const UINT id = dialog.m_nIDHelp;
    if (id && id == dialog.m_nIDTemplate)
        return kDialogHelpBase + id;
    // A topic kept less 0x20000 is a negative number; adding the base back gives it.
    if (static_cast<INT>(id) < 0)
        return static_cast<DWORD>(id + kDialogHelpBase);
    return id;
}

const char* DialogHelpPage(const CDialog& dialog)
{
    if (const DWORD topic = DialogHelpTopic(dialog))
        if (const char* page = PageOfTopic(topic))
            return page;
    if (dialog.m_lpDialogTemplate)
        if (const char* page = HelpPageForTemplate(dialog.m_lpDialogTemplate))
            return page;
    return dialog.m_nIDTemplate ? HelpPageForTemplate(dialog.m_nIDTemplate) : nullptr;
}

BOOL ShowDialogHelp(const CDialog& dialog)
{
    const char* page = DialogHelpPage(dialog);
    if (!page)
        return FALSE;
    OpenPageFile(dialog.m_hWnd, page);
    return TRUE;
}

BOOL ShowControlHelp(HWND dialog, const HELPINFO* info, const DLGTEMPLATE* dialogTemplate)
{
    if (!dialog || !info || info->iContextType != HELPINFO_WINDOW)
        return FALSE;
    HWND control = DialogControlOf(dialog, static_cast<HWND>(info->hItemHandle));
    if (!control)
        return FALSE;
    POINT at = info->MousePos;
    ::ScreenToClient(dialog, &at);
    HWND under = ::ChildWindowFromPointEx(dialog, at, CWP_SKIPINVISIBLE);
    // The text goes below the control, where it hides neither the control nor its value.
    RECT place {};
    ::GetWindowRect(control, &place);
    POINT show = info->MousePos;
    if (::PtInRect(&place, show)) {
        show.x = place.left + 8;
        show.y = place.bottom + 2;
    }
    if (under != control && !IsFramingButton(under))
        return FALSE;
    DWORD context = ::GetWindowContextHelpId(control);
    if (!context)
        context = static_cast<DWORD>(info->dwContextId);
    const CString text = ControlHelpText(control, context, dialogTemplate);
    if (text.IsEmpty())
        return FALSE;
    ShowHelpPopup(dialog, text, show);
    return TRUE;
}

CString ControlHelpText(HWND control, DWORD contextId, const DLGTEMPLATE* dialogTemplate)
{
    if (const char* text = contextId ? FindHelpText(contextId) : nullptr)
        return text;
    if (!control)
        return CString();
    // A control without an id of its own is told by its dialog's template and its control id.
    if (const char* text = FindControlHelpText(
            dialogTemplate ? dialogTemplate : TemplateOfDialogOf(control), ::GetDlgCtrlID(control)))
        return text;
    CString tip = ToolTipOf(control);
    if (!tip.IsEmpty())
        return tip;
    if (const char* text = StandardButtonText(::GetDlgCtrlID(control)))
        return text;
    if (IsClass(control, "Button"))
        return PlainCaption(WindowTextOf(control));
    return LabelBefore(control);
}

HWND ShowHelpPopup(HWND owner, LPCSTR text, POINT at)
{
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = PopupProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kPopupClass;
        return ::RegisterClass(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered || !text)
        return nullptr;
    // One pop-up at a time: asking again replaces it.
    if (HWND old = ::FindWindow(kPopupClass, nullptr))
        ClosePopup(old);
    HWND root = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    // A window of its own that takes the keyboard, as the next key must reach it and not the
    // dialog (a tool window floats and leaves the keys where they were).
    HWND popup = ::CreateWindowEx(WS_EX_TOPMOST, kPopupClass, text, WS_POPUP | WS_BORDER, at.x,
        at.y, kPopupWidth, 40, root, nullptr, nullptr, nullptr);
    if (!popup)
        return nullptr;
    ::SetWindowLongPtr(
        popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PopupState { ::GetFocus() }));
    // As tall as the text wrapped to the width, and inside the work area.
    HDC dc = ::GetDC(popup);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    RECT r { 0, 0, kPopupWidth - 2 * kPopupMargin, 0 };
    ::DrawText(dc, text, -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(popup, dc);
    RECT place { at.x, at.y, at.x + r.right + 2 * kPopupMargin + 2,
        at.y + r.bottom + 2 * kPopupMargin + 2 };
    RECT work {};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    if (place.right > work.right)
        ::OffsetRect(&place, work.right - place.right, 0);
    if (place.bottom > work.bottom)
        ::OffsetRect(&place, 0, work.bottom - place.bottom);
    ::SetWindowPos(popup, HWND_TOPMOST, place.left, place.top, place.right - place.left,
        place.bottom - place.top, SWP_SHOWWINDOW);
    ::SetFocus(popup);
    ::SetCapture(popup);
    return popup;
}

// ---- CHelpDialog --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHelpDialog, CDialog)
ON_COMMAND(ID_HELP, OnDialogHelpTopic)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

void CHelpDialog::OnDialogHelpTopic()
{
    ShowHelpTopic(m_hWnd, kDialogHelpBase + m_nIDHelp);
}

LRESULT CHelpDialog::OnCommandHelp(WPARAM, LPARAM)
{
    OnDialogHelpTopic();
    return TRUE;
}

LRESULT CHelpDialog::OnHelpInfo(WPARAM, LPARAM lParam)
{
    if (!ShowControlHelp(m_hWnd, reinterpret_cast<const HELPINFO*>(lParam)))
        OnDialogHelpTopic();
    return TRUE;
}
