// resources/corvan/internal/dialog_styles.h
//
// The window styles the library's dialog tables give their controls, by what the control is.
// A table that needs another shade of one (a modal frame that centres itself, radio buttons
// that each take the Tab key) declares its own beside it, which hides this one.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

namespace corvan_dialog_styles {

constexpr DWORD kPage = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPush = kTab | BS_PUSHBUTTON;
constexpr DWORD kDefPush = kTab | BS_DEFPUSHBUTTON;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = kVisible | BS_AUTORADIOBUTTON;
constexpr DWORD kFirstRadio = kRadio | WS_GROUP | WS_TABSTOP;
constexpr DWORD kGroup = kVisible | BS_GROUPBOX;
constexpr DWORD kColorButton = kTab | BS_OWNERDRAW;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kNumber = kEdit | ES_NUMBER;
constexpr DWORD kShown = kVisible | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD kDropList = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kDropDown = kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

} // namespace corvan_dialog_styles
