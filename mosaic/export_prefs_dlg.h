// mosaic/export_prefs_dlg.h
//
// The export preferences (dialog 626 "Export data preferences"): whether only the selected
// items go out, whether the file-name field holds the full path, and "&Data fields...", which
// edits the export field list on a working copy of the document's field masks. The caller's
// masks take the copy only on OK.
#pragma once

#include "album/field_mask_set.h"
#include "core/dialogs/base_sheet.h"

class CExportPrefsDlg : public CContextHelpDialog {
public:
    CExportPrefsDlg(FieldMaskSet* masks, const IFieldDocument* document, BOOL album, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    BOOL m_selectionAvailable = TRUE; // FALSE: nothing is selected, the box is disabled
    BOOL m_selectedOnly = FALSE;
    BOOL m_fullPath = FALSE;

protected:
    void OnDataFields();

    FieldMaskSet* m_masks;
    const IFieldDocument* m_document;
    FieldMaskSet m_working; // what "&Data fields..." edits

    DECLARE_MESSAGE_MAP()
};
