// platform/win32/user/window.h
//
// Windows: creation and destruction, parent and owner, styles, text, the window's long
// values (procedure, user data, id), lookup by class and title (across the processes of the
// user), enumeration, enabling and focus, and the creation hook the framework attaches its
// window objects with.
//
// A window belongs to the thread that created it. Its handle is a number below 2^31 that
// names the same window in every process: the high word is the creating process's slot in
// the runtime folder, the low word a number inside that process.
#pragma once

#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_class.h"

// --- Styles ----------------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_MDICHILD 0x00000040u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_RIGHT 0x00001000u
#define WS_EX_RTLREADING 0x00002000u
#define WS_EX_LEFTSCROLLBAR 0x00004000u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOACTIVATE 0x08000000u
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// x, y, nWidth or nHeight given as this take the display's default place and size.
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// Parent of a window that only receives messages (never top-level, never found by
// FindWindow, never reached by broadcasts).
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu; // a child's control id
    HWND hwndParent; // parent, or owner of a top-level window
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using CREATESTRUCTA = CREATESTRUCT;
using LPCREATESTRUCT = CREATESTRUCT*;

// --- Creation and destruction ----------------------------------------------------------------

// Creates a window of a registered class. Sends, in this order: the creation hook (WH_CBT,
// HCBT_CREATEWND), WM_NCCREATE (FALSE fails the creation), WM_CREATE (-1 fails it),
// WM_SIZE, WM_MOVE, WM_PARENTNOTIFY to the parent of a child without WS_EX_NOPARENTNOTIFY,
// then shows the window when WS_VISIBLE is given. hWndParent of a window without WS_CHILD
// is its owner (its top-level ancestor). For a child, hMenu is the control id.
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
    int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
    LPVOID lpParam);
#define CreateWindowExA CreateWindowEx
#define CreateWindow(c, n, s, x, y, w, h, p, m, i, l)                                              \
    CreateWindowEx(0, c, n, s, x, y, w, h, p, m, i, l)

// Destroys the window, the windows it owns and its children: hides it, sends WM_DESTROY to
// it and then to its children (parent first), then WM_NCDESTROY to the children and last to
// the window itself. Only the owning thread may do it (ERROR_ACCESS_DENIED otherwise).
// WM_NCCALCSIZE's lParam: rgrc[0] comes as the window rectangle and goes back as the
// client rectangle (both in the parent's client coordinates).
struct WINDOWPOS;
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};
using LPNCCALCSIZE_PARAMS = NCCALCSIZE_PARAMS*;
// The window rectangle whose client area is *lpRect for a window of this style (with a menu
// bar when bMenu).
BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

BOOL DestroyWindow(HWND hWnd);

// TRUE for a live window of any process of the user.
BOOL IsWindow(HWND hWnd);

// --- Window procedures -----------------------------------------------------------------------

// The default handling: WM_NCCREATE takes the title, WM_CLOSE destroys the window, WM_PAINT
// validates, WM_ERASEBKGND fills with the class background, WM_SETTEXT / WM_GETTEXT /
// WM_GETTEXTLENGTH work on the title; for a top-level window WM_NCCALCSIZE, WM_NCHITTEST and
// WM_NCPAINT lay out, name and draw the frame (caption and buttons, borders, menu bar, the
// window's scroll bars) and WM_NCLBUTTONDOWN carries out the caption buttons (WM_SYSCOMMAND)
// and scroll-bar clicks (WM_VSCROLL / WM_HSCROLL); the rest answers 0.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define DefWindowProcA DefWindowProc
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define CallWindowProcA CallWindowProc

// --- Long values -----------------------------------------------------------------------------
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA

// nIndex is a GWL*/GWLP* value or a byte offset into the class's cbWndExtra. Setting
// GWLP_WNDPROC subclasses the window and returns the procedure it replaced. Windows of
// other threads can be read and written; of other processes only read (GWL_STYLE, GWLP_ID).
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
#define GetWindowLongPtrA GetWindowLongPtr
#define SetWindowLongPtrA SetWindowLongPtr
#define GetWindowLongA GetWindowLong
#define SetWindowLongA SetWindowLong

// --- Layered windows ---------------------------------------------------------------------------
#define LWA_COLORKEY 0x00000001u
#define LWA_ALPHA 0x00000002u

// A window with WS_EX_LAYERED is shown with bAlpha (LWA_ALPHA: 0 transparent, 255 opaque)
// and without the pixels of crKey (LWA_COLORKEY). A layered child lies over its siblings and
// its parent: what is under it shows through; a top-level window asks the display (on X11 a
// compositor) for its opacity. FALSE (ERROR_INVALID_PARAMETER) without WS_EX_LAYERED.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
// What SetLayeredWindowAttributes set; FALSE when it was not called for the window. Any out
// pointer may be null.
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);

// --- Text ------------------------------------------------------------------------------------

// Sends WM_SETTEXT (to a window of this process) or sets the title of another process's.
BOOL SetWindowText(HWND hWnd, LPCSTR lpString);
// A window of the calling thread answers WM_GETTEXT; any other window gives its title as
// stored, without a message (so a hung thread cannot block the caller).
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextLength(HWND hWnd);
#define SetWindowTextA SetWindowText
#define GetWindowTextA GetWindowText
#define GetWindowTextLengthA GetWindowTextLength

// --- Relations -------------------------------------------------------------------------------

// The parent of a child, the owner of an owned top-level window, else null.
HWND GetParent(HWND hWnd);
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
HWND GetAncestor(HWND hwnd, UINT gaFlags);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);
BOOL IsChild(HWND hWndParent, HWND hWnd);
// The desktop: the parent of every top-level window. A fixed handle, never destroyed.
HWND GetDesktopWindow();

// The id of the thread that created the window; *lpdwProcessId its process.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// The child whose control id is nIDDlgItem (searched among the direct children), and a
// child's id.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);

// --- Lookup and enumeration ------------------------------------------------------------------

// A top-level window (of any process of the user; this process first) whose class and
// title match; a null class or title matches any.
HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);
#define FindWindowA FindWindow
// Children of hWndParent (null: top-level windows) after hWndChildAfter, as FindWindow.
HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
#define FindWindowExA FindWindowEx
// Every top-level window of every process of the user, this process's first, top of the
// Z order first, until the callback returns FALSE.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
// Every descendant of hWndParent (depth first, in Z order).
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
// Every top-level window of one thread of this process.
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);

// --- State -----------------------------------------------------------------------------------

// TRUE when the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
// Sends WM_ENABLE when the state changes; returns TRUE when the window WAS disabled.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);

// Focus, activation and capture, tracked per thread as the display would report them.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hWnd);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Window properties (named values kept on a window).
BOOL SetProp(HWND hWnd, LPCSTR lpString, HANDLE hData);
HANDLE GetProp(HWND hWnd, LPCSTR lpString);
HANDLE RemoveProp(HWND hWnd, LPCSTR lpString);
#define SetPropA SetProp
#define GetPropA GetProp
#define RemovePropA RemoveProp

// --- Creation hook ---------------------------------------------------------------------------

// Only the computer-based-training hook's window creation (and destruction) notices exist:
// the framework uses them to attach its object to a window before WM_NCCREATE. Hooks are
// per thread (dwThreadId 0 means the calling thread).
#define WH_CBT 5
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
DECLARE_GLIMMORA_HANDLE(HHOOK);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
struct CBT_CREATEWND {
    CREATESTRUCT* lpcs;
    HWND hwndInsertAfter;
};
using LPCBT_CREATEWND = CBT_CREATEWND*;
// HCBT_CREATEWND: wParam the new window, lParam the CBT_CREATEWND; a non-zero answer
// cancels the creation. HCBT_DESTROYWND: wParam the window about to be destroyed.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
#define SetWindowsHookExA SetWindowsHookEx
BOOL UnhookWindowsHookEx(HHOOK hhk);
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
