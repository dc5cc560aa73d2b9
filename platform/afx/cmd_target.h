// platform/afx/cmd_target.h
//
// CCmdTarget and message maps: every framework object that receives messages or commands
// lists its handlers in a table (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP), each table chained to
// its base class's. A row binds a message (fixed, or registered and read from the variable
// that holds its number), a command id or id range, or a command-update id to a member
// function; the row's thunk unpacks wParam and lParam into the handler's own parameters.
// CCmdUI carries one command's update (enable, check, text) to whichever object answers it.
//
// The window rows (ON_WM_CREATE, ...) are in wnd.h; thread-message rows are here.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

// Notification codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<int>(-1))

// What a thunk gets: the message as it came, and for commands the id, code and extra.
struct AFX_MSGCALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    int nCode;
    void* pExtra; // CCmdUI* for CN_UPDATE_COMMAND_UI
};

using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, AFX_MSGCALL& call);

// nMessage of a row that names its message through a variable.
#define AFX_REGISTERED_MESSAGE 0xC000u

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_*, WM_COMMAND for command rows, AFX_REGISTERED_MESSAGE
    int nCode; // command rows: CN_COMMAND, CN_UPDATE_COMMAND_UI or a control notification
    UINT nID; // command rows: the first id
    UINT nLastID; // command rows: the last id (== nID for one)
    const UINT* pnRegistered; // AFX_REGISTERED_MESSAGE: the variable with the number
    AFX_PMSG pfn; // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                              \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, nullptr, nullptr                                                               \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap                                                             \
        = { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] };                               \
    return &messageMap;                                                                            \
    }

// A thunk that casts the target to the row's class and runs body (which sees `self` and
// `call`).
#define AFX_THUNK(body)                                                                            \
    [](CCmdTarget* pTarget, AFX_MSGCALL& call) -> LRESULT {                                        \
        ThisClass* self = static_cast<ThisClass*>(pTarget);                                        \
        (void)self;                                                                                \
        (void)call;                                                                                \
        body                                                                                       \
    }

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                             \
    {                                                                                              \
        message, 0, 0, 0, nullptr, AFX_THUNK(return self->memberFxn(call.wParam, call.lParam);)    \
    }                                                                                              \
    ,
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
    {                                                                                              \
        AFX_REGISTERED_MESSAGE, 0, 0, 0, &nMessageVariable,                                        \
            AFX_THUNK(return self->memberFxn(call.wParam, call.lParam);)                           \
    }                                                                                              \
    ,
// void memberFxn(WPARAM, LPARAM): a message posted to the thread without a window.
#define ON_THREAD_MESSAGE(message, memberFxn)                                                      \
    {                                                                                              \
        message, 0, 0, 0, nullptr, AFX_THUNK(self->memberFxn(call.wParam, call.lParam); return 0;) \
    }                                                                                              \
    ,
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                  \
    {                                                                                              \
        AFX_REGISTERED_MESSAGE, 0, 0, 0, &nMessageVariable,                                        \
            AFX_THUNK(self->memberFxn(call.wParam, call.lParam); return 0;)                        \
    }                                                                                              \
    ,
// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                                  \
    {                                                                                              \
        0x0111u /* WM_COMMAND */, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id),        \
            nullptr, AFX_THUNK(self->memberFxn(); return 0;)                                       \
    }                                                                                              \
    ,
// void memberFxn(UINT nID)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {                                                                                              \
        0x0111u, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,            \
            AFX_THUNK(self->memberFxn(call.nID); return 0;)                                        \
    }                                                                                              \
    ,
// void memberFxn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    {                                                                                              \
        0x0111u, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,      \
            AFX_THUNK(self->memberFxn(static_cast<CCmdUI*>(call.pExtra)); return 0;)               \
    }                                                                                              \
    ,
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    {                                                                                              \
        0x0111u, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,  \
            AFX_THUNK(self->memberFxn(static_cast<CCmdUI*>(call.pExtra)); return 0;)               \
    }                                                                                              \
    ,
// void memberFxn(): a control's notification code through WM_COMMAND.
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                     \
    {                                                                                              \
        0x0111u, static_cast<int>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id),      \
            nullptr, AFX_THUNK(self->memberFxn(); return 0;)                                       \
    }                                                                                              \
    ,

// The row of a table that answers message (fixed or registered); null when none. Command
// rows are not looked at.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg);

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Command routing: the object's own table, then (in overrides) the objects it routes to.
    // nCode CN_COMMAND runs the handler; CN_UPDATE_COMMAND_UI lets it update pExtra (a
    // CCmdUI) and answers TRUE unless the handler asked to continue routing. TRUE when handled.
    // A non-null pHandlerInfo only asks whether a handler exists; nothing runs.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // Looks for a row of this object's tables (most derived first) for a message; runs it.
    // FALSE when there is none.
    BOOL DispatchMessageRow(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // The wait cursor around long work.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// One command's user-interface update, handed to whoever answers ON_UPDATE_COMMAND_UI for it.
// The base records what was asked (tests and menu-less frames read it); menus and control bars
// override the setters to show it.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the update through pTarget; when nobody answers and bDisableIfNoHndler, a
    // command that nobody would run either is disabled.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CWnd* m_pOther = nullptr;
    HMENU m_hMenu = nullptr; // a menu item's update: the popup that holds it
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    // What the last setters asked.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    CString m_strText;
};

// The wait cursor for the life of the object.
class CWaitCursor {
public:
    CWaitCursor() { }
    ~CWaitCursor() { }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { }
};
