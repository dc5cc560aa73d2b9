// platform/win32/user/dialog.cpp
//
// The dialog manager: templates registered by modules, creation from a template (font,
// base units, controls, WM_INITDIALOG), the dialog class's procedure DefDlgProc, the modal
// loop and EndDialog, and the dialog item helpers. The keyboard interface is in
// dialog_keys.cpp.
//
// A modal dialog goes through these states (DialogInfo::ended and the loop):
//
//     created ---- shown, responder run ----> RUNNING ---- EndDialog ----> ENDED
//                                                                            |
//                                  loop sees ended: owner enabled, destroyed v
//                                                                          GONE
//
// EndDialog only marks the end (and enables the owner, hides the dialog); the loop, which
// may be deep in a nested send, notices it after the message it is in, as on the platform.
#include "platform/win32/user/internal/controls_internal.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace glimmora::user {
namespace {

// What a dialog keeps besides its window: the font and its units, the default button and
// the modal state. Reached from the window's extra bytes (kInfoOffset) and held by the
// modal loop too, so a dialog destroyed inside its own loop leaves the loop a valid record.
struct DialogInfo {
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE base { 1, 1 }; // dialog base units of the font
    int defaultId = 0; // DM_SETDEFID, else the first BS_DEFPUSHBUTTON; 0 for none
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND ownerToEnable = nullptr; // disabled by the modal loop, enabled again by EndDialog
    HWND savedFocus = nullptr; // the control that had the focus when the dialog was left
};

constexpr int kInfoOffset = 24; // after DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER
// No dialog or control grows beyond this many pixels, whatever its template says: a
// surface is made at a top-level window's size.
constexpr int kMaxPixels = 8192;

std::shared_ptr<DialogInfo> InfoOf(HWND dialog)
{
    auto* holder
        = reinterpret_cast<std::shared_ptr<DialogInfo>*>(GetWindowLongPtr(dialog, kInfoOffset));
    return holder ? *holder : nullptr;
}

struct Resources {
    std::mutex mutex; // guards table; a leaf lock
    std::map<std::pair<HINSTANCE, UINT>, const DLGTEMPLATE*> table;
};

Resources& DialogResources()
{
    static auto* resources = new Resources;
    return *resources;
}

// Messages whose DLGPROC answer is the result itself, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg)
{
    return msg == WM_INITDIALOG || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM
        || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON
        || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC);
}

int ToPixels(int units, int base, int divisor)
{
    long long px = static_cast<long long>(units) * base / divisor;
    return static_cast<int>(std::clamp<long long>(px, -kMaxPixels, kMaxPixels));
}

bool IsPushButton(HWND hwnd)
{
    UINT code = static_cast<UINT>(SendMessage(hwnd, WM_GETDLGCODE, 0, 0));
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Gives BS_DEFPUSHBUTTON to `look` and takes it from every other push button.
void SetDefaultLook(HWND dialog, HWND look)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        UINT code = static_cast<UINT>(SendMessage(c, WM_GETDLGCODE, 0, 0));
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        if (isDefault != (c == look))
            SendMessage(c, BM_SETSTYLE, c == look ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

LRESULT DefaultHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto info = InfoOf(hwnd);
    switch (msg) {
    case WM_ERASEBKGND: {
        auto hdc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessage(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT r {};
        GetClientRect(hwnd, &r);
        FillRect(hdc, &r, brush);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(DefaultControlColour(msg, reinterpret_cast<HDC>(wParam)));
    case WM_CLOSE:
        // A dialog closes the way its Cancel button would.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_SETFONT:
        if (info)
            info->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case DM_GETDEFID:
        if (info && info->defaultId)
            return MAKELRESULT(info->defaultId, DC_HASDEFID);
        return 0;
    case DM_SETDEFID:
        if (info) {
            info->defaultId = static_cast<int>(wParam);
            HWND focus = GetFocus();
            if (!(focus && IsChild(hwnd, focus) && IsPushButton(focus)))
                SetDefaultLook(hwnd, GetDlgItem(hwnd, info->defaultId));
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (target && IsChild(hwnd, target))
            DialogFocusControl(hwnd, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (!info)
            break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus))
                info->savedFocus = focus;
        } else if (info->savedFocus && IsWindow(info->savedFocus)) {
            SetFocus(info->savedFocus);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND target = info && info->savedFocus && IsWindow(info->savedFocus)
            ? info->savedFocus
            : GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_NCDESTROY: {
        auto* holder
            = reinterpret_cast<std::shared_ptr<DialogInfo>*>(GetWindowLongPtr(hwnd, kInfoOffset));
        if (holder) {
            if ((*holder)->ownsFont && (*holder)->font)
                DeleteObject((*holder)->font);
            (*holder)->font = nullptr;
            SetWindowLongPtr(hwnd, kInfoOffset, 0);
            delete holder;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Creates the dialog and its controls, then WM_INITDIALOG. Null on failure, with nothing
// left behind.
HWND CreateFromTemplate(
    HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM param, bool modal)
{
    if (!tmpl || (tmpl->cdit && !tmpl->items) || tmpl->cx < 0 || tmpl->cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RegisterSystemClasses();
    auto info = std::make_shared<DialogInfo>();
    if ((tmpl->style & DS_SETFONT) && tmpl->typeFace) {
        LOGFONT lf {};
        lf.lfHeight = -MulDiv(tmpl->pointSize ? tmpl->pointSize : 8, 96, 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(lf.lfFaceName, tmpl->typeFace, LF_FACESIZE - 1);
        info->font = CreateFontIndirect(&lf);
        info->ownsFont = info->font != nullptr;
    }
    info->base = FontBaseUnits(info->font);

    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    int width = std::min(ToPixels(tmpl->cx, info->base.cx, 4), screenW);
    int height = std::min(ToPixels(tmpl->cy, info->base.cy, 8), screenH);
    POINT at { ToPixels(tmpl->x, info->base.cx, 4), ToPixels(tmpl->y, info->base.cy, 8) };
    DWORD style = tmpl->style & ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) || (style & DS_CONTROL);
    if (!child) {
        // The template gives the client area; the frame comes around it.
        RECT outer { 0, 0, width, height };
        AdjustWindowRectEx(&outer, style, FALSE, tmpl->dwExtendedStyle);
        width = std::min<int>(outer.right - outer.left, screenW);
        height = std::min<int>(outer.bottom - outer.top, screenH);
    }
    if (child) {
        style = (style & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD;
    } else if (style & (DS_CENTER | DS_CENTERMOUSE)) {
        RECT around { 0, 0, screenW, screenH };
        if (owner)
            GetWindowRect(owner, &around);
        at = POINT { around.left + (around.right - around.left - width) / 2,
            around.top + (around.bottom - around.top - height) / 2 };
    } else if (owner && !(style & DS_ABSALIGN)) {
        ClientToScreen(owner, &at);
    }

    const char* cls = tmpl->windowClass ? tmpl->windowClass : WC_DIALOG;
    HWND dialog = CreateWindowEx(tmpl->dwExtendedStyle, cls, tmpl->caption ? tmpl->caption : "",
        style, at.x, at.y, width, height, owner, nullptr, instance, nullptr);
    if (!dialog) {
        if (info->ownsFont)
            DeleteObject(info->font);
        return nullptr;
    }
    auto* holder = new std::shared_ptr<DialogInfo>(info);
    SetLastError(ERROR_SUCCESS);
    SetWindowLongPtr(dialog, kInfoOffset, reinterpret_cast<LONG_PTR>(holder));
    if (GetWindowLongPtr(dialog, kInfoOffset) != reinterpret_cast<LONG_PTR>(holder)) {
        // A dialog class without DLGWINDOWEXTRA bytes cannot be a dialog.
        delete holder;
        DestroyWindow(dialog);
        if (info->ownsFont)
            DeleteObject(info->font);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    info->modal = modal;
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (info->font)
        SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);

    for (WORD i = 0; i < tmpl->cdit; ++i) {
        const DLGITEMTEMPLATE& item = tmpl->items[i];
        const int x = ToPixels(item.x, info->base.cx, 4);
        const int y = ToPixels(item.y, info->base.cy, 8);
        const int cx = std::max(0, ToPixels(item.cx, info->base.cx, 4));
        const int cy = std::max(0, ToPixels(item.cy, info->base.cy, 8));
        HWND control = item.windowClass
            ? CreateWindowEx(item.dwExtendedStyle | WS_EX_NOPARENTNOTIFY, item.windowClass,
                item.text ? item.text : "", (item.style | WS_CHILD) & ~WS_POPUP, x, y, cx, cy,
                dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr)
            : nullptr;
        if (!control) {
            if (tmpl->style & DS_NOFAILCREATE)
                continue;
            DWORD error = item.windowClass ? GetLastError() : ERROR_INVALID_PARAMETER;
            DestroyWindow(dialog);
            SetLastError(error);
            return nullptr;
        }
        if (info->font)
            SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
        if (!info->defaultId && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            info->defaultId = item.id;
    }

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param)
        && IsWindow(dialog)) {
        first = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (!first)
            first = GetNextDlgGroupItem(dialog, nullptr, FALSE);
        if (first)
            DialogFocusControl(dialog, first);
    }
    if (!IsWindow(dialog))
        return nullptr;
    if ((tmpl->style & WS_VISIBLE) && !modal) {
        ShowWindow(dialog, SW_SHOWNORMAL);
    }
    return dialog;
}

// Runs what is already queued for the dialog's thread, so the dialog has painted before a
// responder looks at it.
void RunQueued(HWND dialog, const DialogInfo& info)
{
    MSG msg;
    while (!info.ended && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

INT_PTR RunModal(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc,
    LPARAM param, int templateId)
{
    if (owner && !IsWindow(owner))
        owner = nullptr;
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND dialog = CreateFromTemplate(instance, tmpl, root, proc, param, true);
    if (!dialog)
        return -1;
    auto info = InfoOf(dialog);
    if (!info->ended && root && IsWindowEnabled(root)) {
        EnableWindow(root, FALSE);
        info->ownerToEnable = root;
    }
    glimmora::automation::DialogResponder responder;
    if (!info->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        // A question asked while another window of the program is in front (its own frame
        // thread) comes to the front: the person must see it to answer, and the window in
        // front would otherwise take the input meant for it.
        if (HWND front = GetForegroundWindow(); front && front != root && IsWindow(front))
            SetForegroundWindow(dialog);
        else
            SetActiveWindow(dialog);
        UpdateWindow(dialog);
        // The dialog takes its responder now, before what its start queued runs: that may end
        // it (a worker it resumed, done at once on a busy machine), and a responder left
        // queued then would go to the next dialog.
        responder = glimmora::automation::TakeDialogResponder(dialog, templateId);
        RunQueued(dialog, *info);
    }
    // On a screen a dialog nobody scripted waits for the person in front of it; headless,
    // nobody could ever answer it.
    if (!info->ended && IsWindow(dialog)
        && !glimmora::automation::RunDialogResponder(
            dialog, templateId, responder, PersonSeesWindows())
        && !info->ended)
        EndDialog(dialog, IDCANCEL);
    while (!info->ended && IsWindow(dialog)) {
        MSG msg;
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT ends the dialog and goes on to the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    INT_PTR result = info->ended ? info->result : IDCANCEL;
    if (info->ownerToEnable) {
        EnableWindow(info->ownerToEnable, TRUE);
        info->ownerToEnable = nullptr;
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (root && IsWindow(root))
        SetActiveWindow(root);
    // The window it held was left open while the program is being ended; now it can close.
    if (root && IsWindow(root) && glimmora::user::SessionEnding())
        PostMessage(root, WM_CLOSE, 0, 0);
    glimmora::automation::ModalDialogEnded(dialog, static_cast<int>(result));
    return result;
}

int TemplateIdOf(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

} // namespace

BOOL RegisterDialogResources(HINSTANCE module, const DialogResource* rows, size_t count)
{
    if (!rows && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& r = DialogResources();
    std::lock_guard lock(r.mutex);
    for (size_t i = 0; i < count; ++i)
        r.table[{ module, rows[i].id }] = rows[i].dialog;
    return TRUE;
}

const DLGTEMPLATE* FindDialogResource(HINSTANCE module, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr; // templates are keyed by number only
    UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    auto& r = DialogResources();
    std::lock_guard lock(r.mutex);
    auto it = r.table.find({ module, id });
    if (it != r.table.end())
        return it->second;
    for (const auto& [key, dialog] : r.table) {
        if (key.second == id)
            return dialog;
    }
    return nullptr;
}

// The DialogBox modal state, reached by EndDialog and the keyboard helpers.
void DialogFocusControl(HWND dialog, HWND ctl)
{
    if (!ctl)
        return;
    SetFocus(ctl);
    UINT code = static_cast<UINT>(SendMessage(ctl, WM_GETDLGCODE, 0, 0));
    if (code & DLGC_HASSETSEL)
        SendMessage(ctl, EM_SETSEL, 0, -1);
    auto info = InfoOf(dialog);
    if (!info)
        return;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
        SetDefaultLook(dialog, ctl);
    else
        SetDefaultLook(dialog, info->defaultId ? GetDlgItem(dialog, info->defaultId) : nullptr);
}

void CentreDialogOverOwner(HWND dialog)
{
    RECT box {}, screen {};
    GetWindowRect(dialog, &box);
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0))
        screen = RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    RECT around = screen;
    const HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &around);
    const LONG width = box.right - box.left, height = box.bottom - box.top;
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max(screen.left, std::min(x, screen.right - width));
    y = std::max(screen.top, std::min(y, screen.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace glimmora::user

using namespace glimmora::user;

LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hDlg, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtr(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR answer = proc(hDlg, Msg, wParam, lParam);
        if (Msg == WM_INITDIALOG)
            return answer;
        if (answer || !IsWindow(hDlg)) {
            if (AnswersDirectly(Msg))
                return answer;
            return IsWindow(hDlg) ? GetWindowLongPtr(hDlg, DWLP_MSGRESULT) : 0;
        }
    }
    if (Msg == WM_INITDIALOG)
        return TRUE; // no procedure: the first tab stop gets the focus
    return DefaultHandling(hDlg, Msg, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    return CreateFromTemplate(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const DLGTEMPLATE* tmpl = FindDialogResource(hInstance, lpTemplateName);
    if (!tmpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateFromTemplate(hInstance, tmpl, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    return RunModal(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam, 0);
}

INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const DLGTEMPLATE* tmpl = FindDialogResource(hInstance, lpTemplateName);
    if (!tmpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return RunModal(
        hInstance, tmpl, hWndParent, lpDialogFunc, dwInitParam, TemplateIdOf(lpTemplateName));
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    auto info = InfoOf(hDlg);
    if (!info) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    info->ended = true;
    info->result = nResult;
    if (info->ownerToEnable) {
        EnableWindow(info->ownerToEnable, TRUE);
        info->ownerToEnable = nullptr;
    }
    HWND focus = GetFocus();
    if (focus && IsChild(hDlg, focus))
        SetFocus(hDlg);
    ShowWindow(hDlg, SW_HIDE);
    PostMessage(hDlg, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    static const SIZE base = FontBaseUnits(nullptr);
    return MAKELONG(base.cx, base.cy);
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    auto info = InfoOf(hDlg);
    if (!info || !lpRect) {
        SetLastError(info ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    lpRect->left = ToPixels(lpRect->left, info->base.cx, 4);
    lpRect->right = ToPixels(lpRect->right, info->base.cx, 4);
    lpRect->top = ToPixels(lpRect->top, info->base.cy, 8);
    lpRect->bottom = ToPixels(lpRect->bottom, info->base.cy, 8);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessage(item, Msg, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowText(item, lpString) : FALSE;
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        if (lpString && cchMax > 0)
            lpString[0] = '\0';
        return 0;
    }
    int n = GetWindowText(item, lpString, cchMax);
    return n > 0 ? static_cast<UINT>(n) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    else
        std::snprintf(text, sizeof text, "%u", uValue);
    return SetDlgItemText(hDlg, nIDDlgItem, text);
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    if (lpTranslated)
        *lpTranslated = FALSE;
    char text[64] {};
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item || GetWindowText(item, text, sizeof text) <= 0)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (bSigned && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > 0xFFFFFFFFLL)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    if (negative)
        value = -value;
    if (bSigned ? (value < INT_MIN || value > INT_MAX) : value > 0xFFFFFFFFLL)
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return FALSE;
    SendMessage(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    bool any = false;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        if (id < nIDFirstButton || id > nIDLastButton)
            continue;
        SendMessage(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        any = true;
    }
    return any ? TRUE : FALSE;
}
