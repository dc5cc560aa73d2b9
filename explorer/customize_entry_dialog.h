// explorer/customize_entry_dialog.h
//
// The entry form's Customize dialog: the colour of the form's labels and the heights, in
// lines, of the categories box and the comments box, program-wide ("General" values
// "DELabelColor", "DECatLines" and "DECommntsLines").
#pragma once

#include "core/dialogs/color_button.h"
#include "platform/afx/dialog.h"

inline constexpr int kEntryLinesMin = 1;
inline constexpr int kEntryLinesMax = 100;

// The program-wide values of the entry form.
struct EntryFormLook {
    int categoryLines = 10;
    int commentsLines = 4;
    COLORREF labelColor = 0;
    static EntryFormLook Load();
    void Save() const;
};

class CCustomizeEntryDialog : public CDialog {
public:
    explicit CCustomizeEntryDialog(CWnd* parent);

    // After OK: the values stored, and whether a line count changed.
    EntryFormLook m_look;
    BOOL m_linesChanged = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    // The count of an edit within the limits; otherwise the message, the focus on the edit,
    // and FALSE.
    BOOL ReadLines(int id, int& out);

    CColorCtrl m_color;
};
