// core/dialogs/color_button.h
//
// Owner-drawn buttons for colours: CColorCtrl shows one colour and picks another with the
// colour dialog; CColorPairCtrl shows the selected entry of a list of colour pairs and opens
// a drop-down list in which pairs are chosen, added, deleted and (in check mode) ticked.
// Both tell their parent with CORVA_COLORCTRL_CHANGED (wParam: the button's id; lParam: the
// new colour or the new selection).
#pragma once

#include "core/color_pairs.h"

#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"

// Draws one pair in rect: the first colour over the whole width (or the left half with two
// colours) and the second in the right half, each inset 2 pixels with a black outline, with
// its text centred in a colour readable on it.
void DrawColorPair(HDC dc, const RECT& rect, COLORREF first, COLORREF second, BOOL twoColors,
    LPCSTR firstText, LPCSTR secondText);

// An owner-drawn button that draws itself and handles its own clicks, both taken back from
// the parent.
class COwnerButton : public CButton {
public:
    virtual void DrawItem(const DRAWITEMSTRUCT* dis) = 0;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    virtual void OnClicked() = 0;
};

class CColorCtrl : public COwnerButton {
public:
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    BOOL IsChanged() const { return m_changed; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void DrawItem(const DRAWITEMSTRUCT* dis) override;

protected:
    void OnClicked() override;

private:
    COLORREF m_color = 0;
    CString m_caption;
    BOOL m_changed = FALSE;
};

// Subclasses the control; when loading also makes it owner-drawn with a sunken frame.
void DDX_ColorCtrl(CDataExchange* pDX, int id, CColorCtrl& control);
// Subclasses and makes owner-drawn only.
void DDX_ColorCtrlPlain(CDataExchange* pDX, int id, CColorCtrl& control);

class CColorPairCtrl : public COwnerButton {
public:
    // Binds the lists (owned by the caller); a selection outside the list selects 0.
    void SetPairs(ColorPairList* pairs, CDWordArray* checkedIds, int selection);
    int GetCurSel(int* selection = nullptr) const;
    void SetTwoColors(BOOL two) { m_twoColors = two; }
    void SetCheckMode(BOOL check) { m_checkMode = check; }

    void DrawItem(const DRAWITEMSTRUCT* dis) override;

protected:
    void OnClicked() override;

private:
    void ReadTexts();

    ColorPairList* m_pairs = nullptr;
    CDWordArray* m_checkedIds = nullptr;
    int m_selection = -1;
    BOOL m_twoColors = TRUE;
    BOOL m_checkMode = TRUE;
    CString m_firstText, m_secondText;
    BOOL m_textsRead = FALSE;
};

// The drop-down list of pairs.
class CColorPairListDlg : public CContextHelpDialog {
public:
    CColorPairListDlg(CWnd* parent, POINT position);
    ~CColorPairListDlg() override;

    ColorPairList* m_pairs = nullptr;
    CDWordArray* m_checkedIds = nullptr;
    int m_selection = -1;
    BOOL m_twoColors = TRUE;
    BOOL m_checkMode = TRUE;
    CString m_firstText, m_secondText;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The check square of an item (as wide as the item is high, inset 2).
    static RECT CheckSquare(const RECT& item);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class CPairList : public CListBox {
    public:
        CColorPairListDlg* owner = nullptr;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    };

    ColorPair* Record(int index) const;
    void DrawListItem(const DRAWITEMSTRUCT* dis);
    void OnAdd();
    void OnDelete();
    void FreeRecords();

    POINT m_position;
    CPairList m_list;
};

// Dialog "New color pair": two colour buttons captioned with the pair texts.
class CColorPairDlg : public CContextHelpDialog {
public:
    explicit CColorPairDlg(CWnd* parent = nullptr);

    COLORREF m_first = 0x0000FF;
    COLORREF m_second = 0xFF0000;
    CString m_firstText, m_secondText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CColorCtrl m_firstCtrl, m_secondCtrl;
};
