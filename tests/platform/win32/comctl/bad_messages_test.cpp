// tests/platform/win32/comctl/bad_messages_test.cpp
//
// Every control answers every message of its ranges given null pointers, zeroed records and
// indexes out of range without crashing (the sanitizers watch), and stays usable after.
#include "tests/platform/win32/comctl/list_view_helpers.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

struct ControlCase {
    const char* cls;
    DWORD style;
    UINT first; // the message range sent
    UINT last;
};

TEST(BadMessages, NullAndOutOfRangeArgumentsNeverCrash)
{
    InitCommonControls();
    ControlHost host(400, 300, true);
    // class | styles | messages sent
    const ControlCase cases[] = {
        { PROGRESS_CLASS, 0, WM_USER, WM_USER + 20 },
        { PROGRESS_CLASS, PBS_MARQUEE, WM_USER, WM_USER + 20 },
        { TRACKBAR_CLASS, TBS_AUTOTICKS | TBS_ENABLESELRANGE, WM_USER, WM_USER + 30 },
        { UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, WM_USER + 100, WM_USER + 115 },
        { STATUSCLASSNAME, SBARS_SIZEGRIP, WM_USER, WM_USER + 20 },
        { WC_HEADER, HDS_BUTTONS | HDS_DRAGDROP, HDM_FIRST, HDM_FIRST + 20 },
        { WC_LISTVIEW, LVS_REPORT, LVM_FIRST, LVM_FIRST + 150 },
        { WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA, LVM_FIRST, LVM_FIRST + 150 },
        { WC_LISTVIEW, LVS_ICON, LVM_FIRST, LVM_FIRST + 150 },
        { WC_TABCONTROL, TCS_BOTTOM, TCM_FIRST, TCM_FIRST + 60 },
        { WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_CHECKBOXES, TV_FIRST, TV_FIRST + 45 },
    };
    // A zeroed block, large enough for any record a message points at.
    alignas(16) static unsigned char zeros[4096];
    const WPARAM wparams[] = { 0, 1, 3, static_cast<WPARAM>(-1), 100000 };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.cls);
        HWND h = host.Create(c.cls, c.style, 0, 0, 300, 200);
        ASSERT_NE(h, nullptr);
        if (!strcmp(c.cls, WC_TREEVIEW)) {
            TVINSERTSTRUCT ins {};
            ins.hParent = TVI_ROOT;
            ins.hInsertAfter = TVI_LAST;
            ins.item.mask = TVIF_TEXT;
            ins.item.pszText = const_cast<char*>("x");
            auto top = reinterpret_cast<HTREEITEM>(
                SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
            ins.hParent = top;
            SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins));
        }
        if (!strcmp(c.cls, WC_LISTVIEW)) {
            AddColumn(h, 0, "Name", 100);
            if (c.style & LVS_OWNERDATA)
                SendMessage(h, LVM_SETITEMCOUNT, 50, 0);
            else
                for (int i = 0; i < 5; ++i)
                    AddRow(h, i, { "x", "y" });
        }
        for (UINT msg = c.first; msg <= c.last; ++msg) {
            // A few messages take a pointer in wParam or code in lParam: given junk there,
            // any implementation would follow it, so they get null or the zeroed block only.
            bool wIsPointer = !strcmp(c.cls, UPDOWN_CLASS) && msg == UDM_GETRANGE32;
            bool lIsCode
                = !strcmp(c.cls, WC_LISTVIEW) && (msg == LVM_SORTITEMS || msg == LVM_SORTITEMSEX);
            for (WPARAM wp : wparams) {
                if (wIsPointer && wp != 0)
                    wp = reinterpret_cast<WPARAM>(zeros);
                memset(zeros, 0, sizeof zeros);
                SendMessage(h, msg, wp, 0);
                memset(zeros, 0, sizeof zeros);
                if (!lIsCode)
                    SendMessage(h, msg, wp, reinterpret_cast<LPARAM>(zeros));
                if (!IsWindow(h))
                    break;
            }
        }
        // Still a working window: it paints and answers.
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h);
        glimmora::test::DispatchQueued();
        EXPECT_TRUE(IsWindow(h));
        EXPECT_TRUE(DestroyWindow(h));
    }
}

} // namespace
