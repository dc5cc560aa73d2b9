// platform/win32/user/window_class.h
//
// Window classes: the procedure, styles, extra bytes and background a window of the class
// starts with. Class names are compared without regard to case, as window-class names are.
// A class is registered per process (CS_GLOBALCLASS is kept as a flag only).
#pragma once

#include "platform/win32/user/user_types.h"

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_BYTEALIGNCLIENT 0x1000u
#define CS_BYTEALIGNWINDOW 0x2000u
#define CS_GLOBALCLASS 0x4000u
#define CS_DROPSHADOW 0x00020000u

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or (HBRUSH)(COLOR_* + 1)
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
using WNDCLASSA = WNDCLASS;
using LPWNDCLASS = WNDCLASS*;

struct WNDCLASSEX {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
using WNDCLASSEXA = WNDCLASSEX;
using LPWNDCLASSEX = WNDCLASSEX*;

// The class's atom, or 0 (ERROR_CLASS_ALREADY_EXISTS, ERROR_INVALID_PARAMETER).
ATOM RegisterClass(const WNDCLASS* lpWndClass);
ATOM RegisterClassEx(const WNDCLASSEX* lpWndClassEx);
#define RegisterClassA RegisterClass
#define RegisterClassExA RegisterClassEx
// FALSE while a window of the class exists (ERROR_CLASS_HAS_WINDOWS) or when unknown.
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
#define UnregisterClassA UnregisterClass
// The registered values of a class (name or atom); FALSE with ERROR_CLASS_DOES_NOT_EXIST.
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASS lpWndClass);
BOOL GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEX lpwcx);
#define GetClassInfoA GetClassInfo
#define GetClassInfoExA GetClassInfoEx
// The class name of a window (of any process); the number of characters copied.
int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount);
#define GetClassNameA GetClassName

// Class values of a window's class.
#define GCL_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCLP_HICONSM (-34)
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex);
ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
#define GetClassLongPtrA GetClassLongPtr
#define SetClassLongPtrA SetClassLongPtr
