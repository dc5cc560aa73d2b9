// mosaic/show_fields_dialog.h
//
// CShowFieldsDlg, dialog "Show fields": which fields one use of a FieldMaskSet shows and in
// which order, with the metadata (Exif) subsets that may join them. ShowFieldsDialog runs it
// for the mosaic commands; ExifSubsetFormat names the format whose metadata group makes a
// subset.
#pragma once

#include "album/field_mask_set.h"
#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"

#include <utility>
#include <vector>

// The imaging-kit format whose metadata group defines subset 0 (JPEG/GIF), 1 (TIFF) or 2
// (Exif); 0 for another index.
DWORD ExifSubsetFormat(int subset);
// The field ids of a subset, in the group's order; those without a name are left out.
std::vector<int> ExifSubsetFields(int subset);

class CShowFieldsDlg : public CContextHelpDialog {
public:
    // masks and document stay the caller's; document names the custom fields.
    CShowFieldsDlg(CWnd* parent, int use, FieldMaskSet* masks, const IFieldDocument* document);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Entries of the list: field id (item data), name, check.
    int AddEntry(int field, BOOL checked);
    int InsertEntry(int at, int field, BOOL checked);
    int FieldAt(int row) const;
    BOOL IsChecked(int row) const;
    void SetChecked(int row, BOOL checked);
    int Count() const;
    int Selected() const;
    void Select(int row);
    // The name field of a list that must show it: always checked.
    BOOL IsLocked(int row) const { return m_nameLocked && FieldAt(row) == 0; }

    // "Show Exif fields" checked or not: the subset merged in, or every metadata entry out.
    void ApplyExifCheck();
    // The subset chosen in the combo merged into the list.
    void MergeSubset();
    void RemoveMetadataEntries(const std::vector<int>* keep);
    void Move(int by);
    void CheckAll(BOOL checked);
    void UpdateMoveButtons();

    int m_use;
    FieldMaskSet* m_masks;
    const IFieldDocument* m_document;
    int m_subset = 0; // 1-based, 0 none
    BOOL m_nameLocked = FALSE;
    BOOL m_metadataRemoved = TRUE;
    BOOL m_filling = FALSE;
};

// Runs the dialog for one use of the masks; TRUE when it ended with OK.
BOOL ShowFieldsDialog(CWnd* parent, int use, FieldMaskSet* masks, const IFieldDocument* document);
