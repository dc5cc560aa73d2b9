// core/registered_messages.h
//
// The registered window messages of the library. Each is registered once per process when the
// library is loaded, under its own name, so every window and program of the product that uses
// the name shares the number; message maps bind to these variables (ON_REGISTERED_MESSAGE).
#pragma once

#include "platform/win32/kernel/kernel.h"

// Application core and album windows.
extern UINT WM_CORVA_NOTIFICATOR;
extern UINT WM_CORVA_BROADCAST_NOTIFICATION;
extern UINT WM_CORVA_BOSSKEY;
extern UINT WM_CORVA_GET_CTLCOLOR;
extern UINT WM_CORVA_STORAGE_OPER;
extern UINT WM_CORVA_SCREENSAVER;
extern UINT CORVA_COLORCTRL_CHANGED;
extern UINT WM_CORVA_MONITORING_NOTIFY;

// Other subsystems of the library.
extern UINT WM_CORVA_UPDATE_THUMB;
extern UINT WM_CORVA_COLUMNORDERCHANGED;
extern UINT WM_CORVA_CATEGORY_CHECK_CHANGED;
extern UINT WM_CHECK_EDIT_POS;
extern UINT WM_CORVA_SEARCH_ACTION;
extern UINT WM_CORVA_ALBUM_IN_SEARCH;
extern UINT CORVA_MSG_INTERNAL;
extern UINT WM_CORVA_OPENIMAGE;
extern UINT WM_CORVA_EDITIMAGE;
extern UINT WM_CORVA_IMAGE_CONTINUE;
extern UINT WM_CORVA_UPDATE_IMAGE;
extern UINT WM_CORVA_END_OF_LOADING_IMAGE;
extern UINT WM_CORVA_IMAGE_WHEEL;
extern UINT WM_CORVA_ANI_UPDATE;
extern UINT WM_CORVA_IMGFUNCDLG;
extern UINT WM_CORVA_HOTZONELIST;
extern UINT WM_CORVA_BEGIN_TRACK;
extern UINT WM_CORVA_TRACKING;
extern UINT WM_CORVA_MP_PLAYSTATECHANGE;
extern UINT WM_CORVA_MP_WINDOWSIZECHANGE;
extern UINT WM_CORVA_MP_KEYDOWN;
extern UINT WM_KDX_DSSOUND;
extern UINT WM_CORVA_SS_IMAGE_CHANGED;
extern UINT WM_CORVA_SS_IMAGE_REPAINT;
extern UINT WM_CORVA_SS_PAINT_EFFECT;
extern UINT WM_CORVA_PLAYMOVIE;
extern UINT WM_CORVA_TAB_STATUS;
extern UINT WM_CORVA_SAVE_PROFILE;
extern UINT WM_CORVA_RELOAD_PROFILE;
extern UINT WM_CORVA_SAVE_BATCHSCENARIO;
extern UINT WM_CORVA_LOAD_BATCHSCENARIO;
extern UINT CORVA_BWIZARD_BUT_STATUS;
extern UINT WM_CORVA_SCENARIOFUNC_TAB_STATUS;
extern UINT WM_BATCH_PROCESS_NOTIFICATION;
extern UINT WM_CORVA_PRINTPREVIEW;
extern UINT WM_CORVA_PRINTPROGRESS;
extern UINT CORVA_ENUM_TWAIN_MESSAGE;
extern UINT WM_KDX_WIA_PROGRESS;
extern UINT WM_KDX_WIA_FILE_PROGRESS;
extern UINT WM_KDX_WIA_THUMB;

// Between programs of the product.
extern UINT KDX_CHANGER_SYNC_MESSAGE;
extern UINT KDX_CHANGER_SITE_SETIMAGE_MESSAGE;
extern UINT KDX_CHANGER_SITE_FINDIMAGE_MESSAGE;

// Every message above with its name, in the order above (for tests and diagnostics).
struct RegisteredMessageName {
    const char* name;
    const UINT* variable;
};
const RegisteredMessageName* GetRegisteredMessageNames(size_t* count);
