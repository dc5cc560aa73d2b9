// core/dialogs/spin_control.h
//
// The library's own spin control: a narrow button pair that attaches to the right side of an
// EDIT and steps the number shown in it (integers, long integers or reals with a fixed
// number of decimals) within a range, optionally followed by a unit text and optionally
// formatted and parsed by the caller. The window class is registered once; the messages and
// creation functions below drive it.
#pragma once

#include "platform/afx/dialog.h"
#include "platform/afx/wnd.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"

#define WC_CORVAUPDOWN "WCN_CORVAUPDOWN"

// Number kinds; also the low style bits of the window.
constexpr DWORD SPIN_INT = 1;
constexpr DWORD SPIN_LONG = 2;
constexpr DWORD SPIN_REAL = 4;

// Messages; values travel as 8 bytes: a double for reals, else a 32-bit integer followed by
// a zero DWORD. Results: 1 done, 0 refused.
#define SPM_GETVALUE (WM_USER + 101) // lParam: 8-byte buffer
#define SPM_CLAMPVALUE (WM_USER + 102) // without an edit: clamp the stored value
#define SPM_GETRANGE (WM_USER + 103) // lParam: two 8-byte values
#define SPM_SETRANGE (WM_USER + 104) // lParam: two 8-byte values
#define SPM_GETSTEP (WM_USER + 105)
#define SPM_SETSTEP (WM_USER + 106)
#define SPM_GETBUDDY (WM_USER + 107) // result: the edit
#define SPM_ATTACH (WM_USER + 108) // wParam: the edit
#define SPM_GETUNIT (WM_USER + 109) // wParam: size, lParam: buffer
#define SPM_SETUNIT (WM_USER + 110) // lParam: text or null
#define SPM_GETDECIMALS (WM_USER + 111)
#define SPM_SETDECIMALS (WM_USER + 112) // wParam: 0..9
#define SPM_VALIDATE (WM_USER + 113)
#define SPM_SETCALLBACK (WM_USER + 114) // lParam: SpinCallback
#define SPM_SETDOUBLE (WM_USER + 115) // lParam: const double*
#define SPM_GETDOUBLE (WM_USER + 116) // lParam: double*

// Notifications (WM_NOTIFY to the parent of the edit, or of the control without one).
#define SPN_BEFORESTEP (0u - 721u) // a non-zero answer cancels the step
#define SPN_DELTAPOS UDN_DELTAPOS // the shown text changed: 2 increase, 1 decrease
#define SPN_RELEASED (0u - 723u) // the button or key was released
struct NMSPIN {
    NMHDR hdr;
    DWORD direction; // 1 upper half or Up, 2 lower half or Down
};

// Called with direction 0 to write the text of the 8-byte value into text (non-zero: the
// text is shown as it is, without the unit), and with 1 to parse text into the value
// (non-zero: parsed; otherwise the kind's parsing is used). text holds 256 characters.
using SpinCallback = int (*)(HWND edit, int direction, void* value, char* text);

// A typed number. Integer kinds stay saturated to the 32-bit range after each step.
struct SpinNumber {
    DWORD kind = SPIN_INT;
    DWORD decimals = 0;
    double value = 0;

    SpinNumber() = default;
    SpinNumber(DWORD k, double v, DWORD d = 0);

    bool operator==(const SpinNumber& o) const;
    bool operator<(const SpinNumber& o) const { return value < o.value; }
    bool operator>(const SpinNumber& o) const { return value > o.value; }
    SpinNumber operator+(const SpinNumber& o) const { return { kind, value + o.value, decimals }; }
    SpinNumber operator-() const { return { kind, -value, decimals }; }

    CString ToText() const;
    void Parse(const char* text);
    // The 8-byte exchange form.
    void Store(void* out) const;
    void Load(const void* in);
};

// Sends the standard notifications of a control to its parent as WM_NOTIFY.
class CNotifyWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Notify(UINT code);
};

class CUpDownCtrl : public CNotifyWnd {
public:
    explicit CUpDownCtrl(DWORD kind);
    ~CUpDownCtrl() override;

    // The control attached to edit, or null.
    static CUpDownCtrl* FromEdit(HWND edit);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    friend LRESULT CALLBACK SpinBuddyProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT BuddyMessage(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL Attach(HWND edit);
    SpinNumber Current() const;
    BOOL Show(const SpinNumber& number);
    void SetCurrent(const SpinNumber& number);
    SpinNumber Clamped(SpinNumber number) const;
    void Validate();
    void Step(bool up);
    LRESULT NotifyStep(UINT code, DWORD direction);
    void Paint();
    int HalfAt(int y) const;

    SpinNumber m_value, m_step, m_min, m_max;
    CString m_unit;
    HWND m_edit = nullptr;
    BOOL m_pressedLook = FALSE;
    BOOL m_upperPressed = FALSE;
    BOOL m_lowerPressed = FALSE;
    WNDPROC m_editProc = nullptr;
    SpinCallback m_callback = nullptr;
    bool m_windowGone = false;
};

// Registers the window class (once); FALSE when registration fails.
BOOL RegisterSpinClass();

HWND CreateIntSpin(HWND edit, int min, int max, int step, LPCSTR unit, SpinCallback callback);
HWND CreateIntSpinWithValue(
    HWND edit, int min, int max, int step, LPCSTR unit, SpinCallback callback, int value);
HWND CreateLongSpin(HWND edit, long min, long max, long step, LPCSTR unit, SpinCallback callback);
HWND CreateRealSpin(HWND edit, double min, double max, double step, int decimals, LPCSTR unit,
    SpinCallback callback);
BOOL ValidateSpinEdit(HWND edit);

void DDX_FloatSpin(CDataExchange* pDX, int id, double& value, double min, double max, double step,
    int decimals, UINT unitId, SpinCallback callback);
void DDX_SpinUInt(CDataExchange* pDX, int id, UINT& value, UINT min, UINT max, UINT step,
    UINT unitId, SpinCallback callback);

// A length in twips shown as inches with two decimals and an inch mark, with a spin for
// minimum..maximum (twips) in steps of 0.1 inch.
void SetEditInches(HWND edit, int twips, int minimum, int maximum);
// The edit's number of inches (at most 63 characters read) in twips, rounded half away from
// zero. FALSE for no edit.
BOOL GetEditInches(HWND edit, int* twips);
