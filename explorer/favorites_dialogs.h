// explorer/favorites_dialogs.h
//
// The favourites' three dialogs: "Add to Favorites" (which kind of the chosen paths to add),
// "Favorites" (run one that the menu does not list) and "Organize Favorites" (rename, reorder,
// delete, resolve, and the number the menu lists). The dialogs load "Fav.dat" when they open
// and hold their own list; only "&Save" of the organiser writes it back.
#pragma once

#include "explorer/favorites.h"
#include "platform/afx/dialog.h"

class CAddFavoritesDlg : public CDialog {
public:
    // kinds: bit set of the kinds with paths (kFavoriteAlbum, kFavoriteFolder, kFavoriteFile).
    CAddFavoritesDlg(CWnd* parent, DWORD kinds, BYTE comment);
    INT_PTR DoModal() override;

    DWORD m_kind = 0; // after OK: the checked kind, 0 for none
    BYTE m_comment;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    DWORD m_kinds;
};

// The list control both list dialogs share: one column, the favourites' texts.
class CFavoritesListDlg : public CDialog {
public:
    CFavoritesListDlg(UINT templateId, CWnd* parent);
    ~CFavoritesListDlg() override;
    INT_PTR DoModal() override;

    FavoriteList& GetList() { return m_list; }
    // The selected row, -1 for none.
    int GetSelectedIndex() const;
    void SelectRow(int row);

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // An item's state changed; row -1 when nothing is selected now.
    virtual void OnSelectionChanged(int row) = 0;
    virtual void OnListDoubleClick() { }
    // The list control's rows made again from the list.
    void FillControl();
    HWND ListWindow() const;

    UINT m_templateId;
    FavoriteList m_list;
};

class CFavoritesDlg : public CFavoritesListDlg {
public:
    explicit CFavoritesDlg(CWnd* parent);

    int m_chosen = -1; // after "&Run"

protected:
    void OnOK() override;
    void OnSelectionChanged(int row) override;
    void OnListDoubleClick() override;
};

class COrganizeFavoritesDlg : public CFavoritesListDlg {
public:
    explicit COrganizeFavoritesDlg(CWnd* parent);

    DWORD m_menuSize; // "&Favorites menu contains", 1..100

    void OnUp();
    void OnDown();
    void OnDelete();
    void OnDeleteAll();
    void OnResolve();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelectionChanged(int row) override;
    void ShowFields(int row);
    void Move(int delta);

    BOOL m_settingFields = FALSE; // the Name edit's change is ours, not the user's
};

// Runs "Add to Favorites"; the chosen kind (1, 2 or 4) and the comment box back in *comment,
// or 0 after Cancel or without a kind.
DWORD RunAddToFavoritesDialog(HWND owner, DWORD kinds, BYTE* comment);
// 0 when a favourite was chosen (out gets its kind and a referenced link, index its place);
// 1 otherwise; E_INVALIDARG for a null out.
HRESULT RunFavoritesDialog(HWND owner, FavoriteEntry* out, int* index);
HRESULT RunOrganizeFavoritesDialog(HWND owner);
