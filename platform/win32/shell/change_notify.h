// platform/win32/shell/change_notify.h
//
// Shell change notices inside the process: SHChangeNotify reports that items changed, and
// each window registered with SHChangeNotifyRegister for that event and a folder holding the
// item gets its message posted. The message carries a lock handle in wParam and the process
// id in lParam; SHChangeNotification_Lock turns it into the event and the items' paths, and
// SHChangeNotification_Unlock lets them go (the delivery SHCNRF_NewDelivery names, used for
// every registration). Entries and locked items are item ID lists (item_id_list.h); items
// may also be sent as paths (SHCNF_PATH).
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/item_id_list.h"

#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_CREATE 0x00000002L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
#define SHCNE_MEDIAINSERTED 0x00000020L
#define SHCNE_MEDIAREMOVED 0x00000040L
#define SHCNE_DRIVEREMOVED 0x00000080L
#define SHCNE_DRIVEADD 0x00000100L
#define SHCNE_ATTRIBUTES 0x00000800L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_UPDATEIMAGE 0x00008000L
#define SHCNE_RENAMEFOLDER 0x00020000L
#define SHCNE_FREESPACE 0x00040000L
#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNE_ALLEVENTS 0x7FFFFFFFL

#define SHCNF_IDLIST 0x0000u
#define SHCNF_PATHA 0x0001u
#define SHCNF_PRINTERA 0x0002u
#define SHCNF_DWORD 0x0003u
#define SHCNF_PATH SHCNF_PATHA
#define SHCNF_TYPE 0x00FFu
#define SHCNF_FLUSH 0x1000u
#define SHCNF_FLUSHNOWAIT 0x3000u

#define SHCNRF_InterruptLevel 0x0001
#define SHCNRF_ShellLevel 0x0002
#define SHCNRF_RecursiveInterrupt 0x1000
#define SHCNRF_NewDelivery 0x8000

struct SHChangeNotifyEntry {
    PCIDLIST_ABSOLUTE pidl; // the folder watched; null or the desktop's empty list: all
    BOOL fRecursive; // also items below its subfolders, not only its own entries
};

// Items are paths with SHCNF_PATH, item ID lists with SHCNF_IDLIST (null for none, as
// SHCNE_ASSOCCHANGED sends them); other item kinds are delivered without items. Posting
// never blocks; the flush flags change nothing.
void SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2);
// Returns the registration's id (nonzero), or 0 for a bad window, message or entry list.
ULONG SHChangeNotifyRegister(HWND hwnd, int fSources, LONG fEvents, UINT wMsg, int cEntries,
    const SHChangeNotifyEntry* pshcne);
BOOL SHChangeNotifyDeregister(ULONG ulID);
// The notice behind a posted message: *pppidl gets its two items (either may be null),
// valid until the lock is released. Null for a notice already released or never posted.
HANDLE SHChangeNotification_Lock(
    HANDLE hChange, DWORD dwProcId, PIDLIST_ABSOLUTE** pppidl, LONG* plEvent);
BOOL SHChangeNotification_Unlock(HANDLE hLock);
