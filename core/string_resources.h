// core/string_resources.h
//
// Texts of the library's string table and the one way the library talks to the user: a
// message box captioned with the product name. Messages with inserts are formatted by the
// caller (%1, %2, ... through FormatMessageText).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// The text of string resource id; "" when the table has none.
CString LoadResString(UINT id);

// A message box captioned string 59449 ("Glimmora "); returns the button pressed.
int AppMessageBox(HWND owner, LPCTSTR text, UINT flags);

// Appends the system's text for error (its trailing line break removed), or string 59622
// "Unknown error" when the system has none. A module that owns message texts is asked
// first when given; the product's modules have none, so today it only decides nothing.
void AppendErrorMessage(DWORD error, HMODULE module, CString& text);

// %1 ... %9 of a string-table message replaced by the inserts, in order; a %n with no insert
// is left as it stands.
CString FormatMessageText(LPCTSTR pattern, const char* const* inserts, int count);
CString FormatResString(
    UINT id, LPCTSTR insert1, LPCTSTR insert2 = nullptr, LPCTSTR insert3 = nullptr);
