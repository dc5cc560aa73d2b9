// explorer/search_page_controls.cpp
//
// The combo boxes and check lists the search pages share.
#include "explorer/internal/search_page_controls.h"

#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <string>

namespace search_controls {

// Asks for the length first and then fetches the text into a buffer of that size, so no entry is
// cut. An index without an entry gives the same empty string as an empty entry.
CString ComboItem(HWND combo, int index)
{
    const LRESULT length = ::SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR is -1, so this one test covers both the failed call and the empty entry.
    if (length <= 0)
        return CString();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::SendMessage(
        combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return CString(text.c_str());
}

CString WindowTextOf(HWND hwnd)
{
    const int length = GetWindowTextLength(hwnd);
    // One more than the length, for the terminating zero that GetWindowText counts in its limit.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(hwnd, text.data(), length + 1);
    return CString(text.c_str());
}

// A failed call gives -1, which makes the callers' counting loops run zero times.
int ComboCount(HWND combo)
{
    return static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
}

void AddComboString(HWND combo, LPCTSTR text)
{
    ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// ---- list views with check boxes -----------------------------------------------------------

void SetupCheckList(HWND list)
{
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMN column {};
    column.mask = LVCF_WIDTH;
    RECT r {};
    GetClientRect(list, &r);
    // Four pixels narrower than the client area.
    column.cx = r.right - r.left - 4;
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
}

// The one column of a check list as wide as its longest row and at least as the list, so
// that scrolling sideways shows each name whole.
void FitCheckListColumn(HWND list)
{
    ::SendMessage(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
}

int ListCount(HWND list)
{
    return static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}

// Returns the index the list gave the new row, or -1 on failure; callers use that index to check
// the row or fill its other column.
int InsertRow(HWND list, LPCTSTR text, LPARAM data)
{
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The current count is the index just past the last row, so the new row is appended.
    item.iItem = ListCount(list);
    item.pszText = const_cast<LPSTR>(text);
    item.lParam = data;
    return static_cast<int>(
        ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

LPARAM RowData(HWND list, int row)
{
    // Zeroed, so a row that can't be read yields 0, which is also a valid value; pass only
    // existing rows.
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

CString RowText(HWND list, int row)
{
    // Room for 511 characters and the terminator; longer row text comes back cut.
    char text[512] = {};
    LVITEM item {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return CString(text);
}

BOOL RowChecked(HWND list, int row)
{
    const LRESULT state
        = ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
    // The state image index sits in bits 12 to 15, where 1 is an empty box and 2 a checked one:
    // 0x2000 >> 12 is 2.
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void CheckRow(HWND list, int row, BOOL on)
{
    LVITEM item {};
    // Limits the change to the check box image, so selection and focus of the row stay.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

} // namespace search_controls
