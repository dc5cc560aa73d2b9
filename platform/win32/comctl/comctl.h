// platform/win32/comctl/comctl.h
//
// The common controls: what the product uses of comctl32. Other folders include this
// header: registration and notifications, image lists and the icon themes' pictures, progress
// bars, trackbars, up-down controls, status bars, tooltips, toolbars, rebars, date-time pickers,
// headers, list views, tree views, tab controls and property sheets; and the common dialogs
// (file, colour and font choosers).
#pragma once

#include "platform/win32/comctl/combo_box_ex.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/common_dialogs.h"
#include "platform/win32/comctl/date_time.h"
#include "platform/win32/comctl/header.h"
#include "platform/win32/comctl/icon_theme.h"
#include "platform/win32/comctl/image_list.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comctl/progress.h"
#include "platform/win32/comctl/prop_sheet.h"
#include "platform/win32/comctl/rebar.h"
#include "platform/win32/comctl/status_bar.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/comctl/trackbar.h"
#include "platform/win32/comctl/tree_view.h"
#include "platform/win32/comctl/up_down.h"
