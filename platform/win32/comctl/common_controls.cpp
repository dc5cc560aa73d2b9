// platform/win32/comctl/common_controls.cpp
//
// Registering the control classes, by the ICC_* group each belongs to.
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/combo_box_ex.h"
#include "platform/win32/comctl/date_time.h"

#include "platform/win32/comctl/header.h"
#include "platform/win32/comctl/internal/control.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comctl/progress.h"
#include "platform/win32/comctl/rebar.h"
#include "platform/win32/comctl/status_bar.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/comctl/trackbar.h"
#include "platform/win32/comctl/tree_view.h"
#include "platform/win32/comctl/up_down.h"

namespace glimmora::comctl {
namespace {

// group of ICC_* bits | what registers the class
struct ClassRow {
    DWORD groups;
    bool (*registerClass)();
};
// Several rows may share a group: ICC_LISTVIEW_CLASSES covers the header as well as the list view.
const ClassRow kClasses[] = {
    { ICC_LISTVIEW_CLASSES, RegisterHeaderClass },
    { ICC_LISTVIEW_CLASSES, RegisterListViewClass },
    { ICC_TREEVIEW_CLASSES, RegisterTreeViewClass },
    { ICC_BAR_CLASSES, RegisterStatusBarClass },
    { ICC_BAR_CLASSES, RegisterTrackbarClass },
    { ICC_BAR_CLASSES, RegisterTooltipClass },
    { ICC_BAR_CLASSES, RegisterToolbarClass },
    { ICC_COOL_CLASSES, RegisterReBarClass },
    { ICC_DATE_CLASSES, RegisterDateTimeClass },
    { ICC_TAB_CLASSES, RegisterTabControlClass },
    { ICC_UPDOWN_CLASS, RegisterUpDownClass },
    { ICC_PROGRESS_CLASS, RegisterProgressClass },
    { ICC_USEREX_CLASSES, RegisterComboBoxExClass },
};

// Runs each row whose group shares a bit with the argument: 0x401 registers the header, list view
// and rebar. Bits without a row are skipped, so a mask that matches nothing returns true.
bool RegisterGroups(DWORD groups)
{
    bool ok = true;
    for (const auto& row : kClasses)
        if (row.groups & groups)
            ok = row.registerClass() && ok;
    return ok;
}

} // namespace

// Registers the header together with the list view and drops the result.
void RegisterListViewClasses()
{
    RegisterGroups(ICC_LISTVIEW_CLASSES);
}

} // namespace glimmora::comctl

// With all 32 bits set every row matches; a failed registration is not reported to the caller.
void InitCommonControls()
{
    glimmora::comctl::RegisterGroups(0xFFFFFFFFu);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    // The size must match exactly. This is the only failure that sets the error code here; a class
    // that fails to register just yields FALSE.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return glimmora::comctl::RegisterGroups(picce->dwICC) ? TRUE : FALSE;
}
