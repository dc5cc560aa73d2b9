// core/dialogs/text_template_dialog.cpp
//
// The template dialogs. The text-template edit takes Ctrl+Enter as a new line, so that
// Enter still confirms the dialog.
#include "core/dialogs/text_template_dialog.h"

#include "core/corva_doc.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/options_dialog.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "platform/ole/com_ptr.h"
#include "resources/corvan/options_dialogs.h"

#include <atomic>

namespace {

constexpr UINT kInvalidTemplate = 59970;

std::atomic<TemplateFieldLister> g_fieldLister { nullptr };

const char kChangeTemplateHelp[]
    = "Use symbol '*' to define place in template, where original file name will be inserted "
      "(optional)\nUse brakets '<' '>' to define part of the template, which may be inserted by "
      "renumbering (optional).\nUse symbol '?' to define place in template, where to insert "
      "number (optional).";

// The template edit: Ctrl+Enter breaks the line, plain Enter is the dialog's.
LRESULT CALLBACK TemplateEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The edit's original procedure travels with the window as a property, so this function needs
    // no global and can serve several edits at once.
    auto super = reinterpret_cast<WNDPROC>(::GetProp(hwnd, "GlimmoraTemplateEdit"));
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    // The dialog manager asks here, with the pending message in lParam, whether the edit wants a
    // key. Claiming Ctrl+Enter keeps it from pressing the default button; a query without a
    // message has a null lParam and goes to the original procedure.
    if (msg == WM_GETDLGCODE && ctrl && lParam) {
        const auto* m = reinterpret_cast<const MSG*>(lParam);
        if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
            return ::CallWindowProc(super, hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    }
    if (msg == WM_KEYDOWN && wParam == VK_RETURN && ctrl) {
        ::SendMessage(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\n"));
        return 0;
    }
    // The translated character follows the key press and must be swallowed too, or the edit would
    // handle the same Ctrl+Enter twice. Ctrl+J and Ctrl+M yield the same two characters, so they
    // type nothing either.
    if (msg == WM_CHAR && (wParam == '\n' || wParam == '\r') && ctrl)
        return 0;
    // The window's last message: the subclassing is undone and the property removed, while super
    // still holds the procedure for the final call below.
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        ::RemoveProp(hwnd, "GlimmoraTemplateEdit");
    }
    return ::CallWindowProc(super, hwnd, msg, wParam, lParam);
}

} // namespace

void SetTemplateFieldLister(TemplateFieldLister lister)
{
    g_fieldLister = lister;
}

// ---- Text template ---------------------------------------------------------------------------

CTextTemplateDlg::CTextTemplateDlg(CWnd* parent, CCorvaDoc* document, DWORD menuFlags,
    DWORD specialKinds, int fieldUse, BOOL withExif)
    : m_document(document)
    , m_menuFlags(menuFlags)
    , m_specialKinds(specialKinds)
    , m_fieldUse(fieldUse)
    , m_withExif(withExif)
{
    InitModalIndirect(FindOptionsDialog(IDD_TEXT_TEMPLATE), parent);
}

BOOL CTextTemplateDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TEXT_TEMPLATE_EDIT);
    ::SetWindowText(edit, m_template);
    // TemplateEditProc finds the original procedure only through the property, so the property has
    // to be in place before the edit gets its next message; the focus and selection calls
    // therefore come after it.
    const LONG_PTR old
        = ::SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TemplateEditProc));
    ::SetProp(edit, "GlimmoraTemplateEdit", reinterpret_cast<HANDLE>(old));
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, 0);
    return FALSE; // the focus is set
}

void CTextTemplateDlg::OnOK()
{
    m_template = GetDlgItemString(m_hWnd, IDC_TEXT_TEMPLATE_EDIT);
    EndDialog(IDOK);
}

BOOL CTextTemplateDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_TEXT_TEMPLATE_FIELDS) {
        ShowFields();
        return TRUE;
    }
    return CContextHelpDialog::OnCommand(wParam, lParam);
}

void CTextTemplateDlg::ShowFields()
{
    ComPtr<ITextTemplate> engine;
    if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())) || !engine)
        return;
    TemplateValueList values;
    AddSpecialTemplateFields(
        values, m_specialKinds, FALSE, m_document && m_document->IsAlbum() ? TRUE : FALSE);
    CStringArray fields;
    // Document fields are offered only when bit 2 or 4 is set: flags of 1 give no list, flags of 6
    // do. Otherwise the engine gets null, not an empty list.
    const BOOL withDocument = m_document && (m_menuFlags & (2 | 4));
    // The lister is loaded once into a local, so the pointer tested is the pointer called even if
    // another one is installed meanwhile.
    if (withDocument)
        if (const TemplateFieldLister lister = g_fieldLister)
            lister(m_document, m_fieldUse, &fields);
    POINT at {};
    ::GetCursorPos(&at);
    engine->ShowFieldMenu(::GetDlgItem(m_hWnd, IDC_TEXT_TEMPLATE_EDIT), at.x, at.y,
        withDocument ? &fields : nullptr, m_withExif, &values);
    // The values are released once the menu call has returned; the early return above comes before
    // they are filled.
    FreeTemplateValues(values);
}

BOOL EditTextTemplate(CWnd* parent, CCorvaDoc* document, DWORD menuFlags, DWORD specialKinds,
    int fieldUse, BOOL withExif, CString& templ)
{
    if (!document)
        return FALSE;
    CTextTemplateDlg dlg(parent, document, menuFlags, specialKinds, fieldUse, withExif);
    dlg.m_template = templ;
    // A dialog that cannot be created also returns something other than IDOK, so templ keeps its
    // text then, as on Cancel.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    templ = dlg.m_template;
    return TRUE;
}

// ---- Change template -------------------------------------------------------------------------

CChangeTemplateDlg::CChangeTemplateDlg(CWnd* parent)
{
    InitModalIndirect(FindOptionsDialog(IDD_CHANGE_TEMPLATE), parent);
}

BOOL CChangeTemplateDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    ::SetDlgItemText(m_hWnd, IDC_TPL_EDIT, m_template);
    ::SetDlgItemText(m_hWnd, IDC_TPL_SAMPLE, "File: MyImage.jpg");
    ::SetDlgItemText(m_hWnd, IDC_TPL_HELP, kChangeTemplateHelp);
    // Without a validator there are no example names to show, so the test button is off; OK still
    // works through the plain check in Test.
    EnableDlgItems(
        m_hWnd, GetOptionsDialogHooks().validateNameTemplate != nullptr, IDC_TPL_TEST, 0);
    return TRUE;
}

void CChangeTemplateDlg::OnOK()
{
    if (!Test(FALSE))
        return;
    m_template = GetDlgItemString(m_hWnd, IDC_TPL_EDIT);
    EndDialog(IDOK);
}

BOOL CChangeTemplateDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_TPL_TEST:
        Test(TRUE);
        return TRUE;
    // Only the edit changes: the default text is checked on the next test or OK, like typed text,
    // and m_template changes only on OK.
    case IDC_TPL_DEFAULT:
        ::SetDlgItemText(m_hWnd, IDC_TPL_EDIT, kDefaultCopyNameTemplate);
        return TRUE;
    default:
        return CContextHelpDialog::OnCommand(wParam, lParam);
    }
}

BOOL CChangeTemplateDlg::Test(BOOL showExamples)
{
    CString text;
    text = GetDlgItemString(m_hWnd, IDC_TPL_EDIT);
    // Just the answer 1 from the validator accepts the text, so 0, 2 or -1 all refuse it.
    const auto validate = GetOptionsDialogHooks().validateNameTemplate;
    CString examples;
    // Without the check at hand only an empty template is refused: it would name every copy
    // after nothing.
    const BOOL valid = validate ? validate(text, examples) == 1 : !text.IsEmpty();
    if (!valid) {
        // The message box comes first, since it takes the focus while open; afterwards the whole
        // text is selected, so typing replaces it.
        AppMessageBox(m_hWnd, LoadResString(kInvalidTemplate), MB_OK | MB_ICONSTOP);
        HWND edit = ::GetDlgItem(m_hWnd, IDC_TPL_EDIT);
        ::SetFocus(edit);
        ::SendMessage(edit, EM_SETSEL, 0, -1);
        return FALSE;
    }
    if (showExamples)
        ::SetDlgItemText(m_hWnd, IDC_TPL_RESULT, examples);
    return TRUE;
}
