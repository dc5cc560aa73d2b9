// imagewindow/parameter_dialog.h
//
// The parameter dialogs of the image functions: small captionless child dialogs, one per
// function, that the host dialog embeds (and the batch processor's pages show). Each edits
// its function object in place and posts the host a notice (WM_CORVA_IMGFUNCDLG, 72) when a
// parameter changed; it never runs the function.
//
// A dialog is laid out from its function's table of rows, each row one parameter under its
// property id in one of the shared control patterns:
//   real    trackbar in units of a fraction (tenths, hundredths) and an edit box with a real
//           spin: "%.1f%%" and the like
//   integer trackbar, edit box and up-down
//   number  an edit box with an up-down, no trackbar
//   check   a check box for a boolean
//   colour  an owner-drawn button showing the colour; a click picks another
//   choice  a drop-down list of (value, text)
//   radio   a group of radio buttons, one per (value, text, id)
// A function without rows shows "This function does not require settings". Values travel
// between the function and the controls as a property set (the function's stored form), so
// the dialog needs nothing of the function but its property ids.
#pragma once

#include "imageedit/image_function.h"
#include "platform/afx/dialog.h"

#include <vector>

enum ParamKind : BYTE {
    kParamReal,
    kParamInteger,
    kParamCheck,
    kParamColor,
    kParamChoice,
    kParamNumber,
    kParamRadio,
};

struct ParamChoice {
    int value;
    const char* text;
    WORD id = 0; // radio: the button's id
};

struct ParamRow {
    ParamKind kind;
    WORD property;
    const char* label;
    const char* note; // the range beside the label, or null
    int min; // trackbar range, in stored units
    int max;
    int scale; // real: stored units per shown unit (10, 100)
    int decimals; // real: shown decimals
    const char* suffix; // real: unit after the number ("%", "")
    WORD controlId; // trackbar, check box, colour button or list (radio: none)
    WORD editId; // real, integer and number
    // Integer and number: the up-down; colour: the pick-from-screen button; choice: a swatch
    // beside the list (0: none).
    WORD spinId;
    const ParamChoice* choices;
    int choiceCount;
    BOOL unseen = FALSE; // colour: kept with the parameters but no part of the picture
};

class CImageFunctionParamDlg;
// A layout's own rules after the shared ones: called once the controls show the function's
// values (id 0) and whenever the user changed control id, before the change is taken.
using ParamLayoutRule = void (*)(CImageFunctionParamDlg& dialog, WORD id);

struct ParamLayout {
    DWORD function;
    UINT templateId;
    UINT helpTopic;
    const ParamRow* rows;
    size_t count;
    ParamLayoutRule rule = nullptr;
    BOOL quiet = FALSE; // the host is never told: it reads the dialog on OK
};

// The layout of a function's dialog, or null for a function without one.
const ParamLayout* FindParamLayout(DWORD function);
// Whether the function has a parameter dialog (a layout, or one of its own).
BOOL HasParameterDialog(DWORD function);

// Makes the parameter dialog of function as a child of parent (at pos in parent's client
// coordinates when given), filled from the function; source (may be null) gives a palette
// picture's nearest colours and size-dependent ranges. Null for a null parent or function.
HWND CreateImageFunctionParamDialog(
    IImageFunction* function, HWND parent, const POINT* pos, const KitBitmap* source);

// Gives the image functions their dialogs: the parameter dialogs and the host dialog with its
// preview (imageedit/parameter_dialog_hooks.h). Done when the library is loaded; a program
// that runs the functions' dialogs without the image window's other parts calls it itself.
void InstallImageFunctionDialogs();

class CImageFunctionParamDlg : public CDialog {
public:
    // fixedTemplate: a dialog of its own instead of the function's rows.
    CImageFunctionParamDlg(IImageFunction* function, const KitBitmap* source,
        const DLGTEMPLATE* fixedTemplate = nullptr);
    // The dialog object of a parameter dialog window, or null.
    static CImageFunctionParamDlg* FromWindow(HWND hWnd);

    BOOL CreateIn(HWND parent);
    IImageFunction* GetFunction() const { return m_function; }
    // Tells the host (the parent) that the preview is out of date; posted, never sent.
    void NotifyParametersChanged();
    // Runs the open image dialog from the picture path current; a new choice goes into the
    // box (an edit or combo box) and TRUE is returned.
    BOOL BrowseForPicture(WORD box, const CString& current);
    // A combo box's edit text, or with selected the text of its selected entry (when it has one).
    CString GetComboText(WORD combo, BOOL selected) const;
    // The platform's range message for the number box box, which keeps the focus to be put right.
    void ComplainOutOfRange(WORD box, int lo, int hi);
    BOOL IsInitialized() const { return m_initialized; }
    // Controls from the values in set / the controls' values into set.
    virtual void ValuesToControls(IPropertySet* set);
    virtual void ControlsToValues(IPropertySet* set);

    // What a layout's rule works with.
    const KitBitmap* GetSource() const { return m_source; }
    int GetNumber(WORD edit) const; // 0 for a box without a number
    void SetNumber(WORD edit, int value);
    void ClearNumber(WORD edit);
    int GetChoice(WORD list) const; // the selection's value, -1 without one
    int GetRowValue(WORD controlId) const; // the value the dialog holds for that control's row
    HWND GetControl(WORD id) const;
    void SetNumberRange(WORD spin, int lo, int hi);
    BOOL IsChecked(WORD button) const;
    void EnableControl(WORD id, BOOL enable);
    // A value the rule keeps between calls (index 0..3).
    int& RuleState(int index) { return m_ruleState[index & 3]; }
    // What Shift+F1 tells of a control of the rows: what it sets and how; empty for a control
    // outside them.
    CString GetControlHelpText(WORD id) const;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnOK() override { }
    void OnCancel() override { }

private:
    void BuildTemplate();
    // Reads every control into a value per row.
    std::vector<int> ReadControls() const;
    int ReadRow(size_t row) const;
    void ShowRow(size_t row, int value);
    // The user changed a control: the function takes the values, the host hears of it.
    void Commit();
    int RowOf(WORD controlId) const;
    void RunRule(WORD id);

    IImageFunction* m_function; // not AddRef'd: the host outlives its child
    const KitBitmap* m_source;
    const ParamLayout* m_layout;
    BOOL m_initialized = FALSE;
    std::vector<int> m_values; // one per row, in stored units
    int m_ruleState[4] {};
    BOOL m_inRule = FALSE;
    BOOL m_complaining = FALSE;
    std::vector<DLGITEMTEMPLATE> m_items;
    DLGTEMPLATE m_template {};
    const DLGTEMPLATE* m_fixedTemplate = nullptr;
};
