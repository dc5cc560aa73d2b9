// core/dialogs/text_template_dialog.h
//
// The dialogs in which a person writes a template: "Text template" (CTextTemplateDlg), a
// multi-line edit with an insert-field menu behind ">>", for the templates expanded for
// items (captions, tool tips, printed texts); and "Change Template" (CChangeTemplateDlg)
// for the copy-name template of file collisions, which is checked before it is taken.
#pragma once

#include "core/dialogs/base_sheet.h"

#include "platform/afx/collections.h"

class CCorvaDoc;

// The fields a document offers to templates for one use, in menu order; installed by the
// layer that knows the documents' field masks.
using TemplateFieldLister = void (*)(CCorvaDoc* document, int use, CStringArray* names);
void SetTemplateFieldLister(TemplateFieldLister lister);

class CTextTemplateDlg : public CContextHelpDialog {
public:
    CTextTemplateDlg(CWnd* parent, CCorvaDoc* document, DWORD menuFlags, DWORD specialKinds,
        int fieldUse, BOOL withExif);

    CString m_template;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowFields();

    CCorvaDoc* m_document;
    DWORD m_menuFlags;
    DWORD m_specialKinds;
    int m_fieldUse;
    BOOL m_withExif;
};

// Runs the text-template dialog on a copy of templ: TRUE and templ changed on OK; FALSE at
// once without a document, and on Cancel.
BOOL EditTextTemplate(CWnd* parent, CCorvaDoc* document, DWORD menuFlags, DWORD specialKinds,
    int fieldUse, BOOL withExif, CString& templ);

class CChangeTemplateDlg : public CContextHelpDialog {
public:
    explicit CChangeTemplateDlg(CWnd* parent);

    CString m_template;

    BOOL OnInitDialog() override;
    // An invalid template keeps the dialog open, with the message and the focus on the edit.
    void OnOK() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The example names into the result line; FALSE (and the message) for an unusable one.
    BOOL Test(BOOL showExamples);
};
