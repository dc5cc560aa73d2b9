// batch/scenario_tree_dialogs.cpp
//
// The dialogs over the scenario store: Load (the predefined and stored scenarios with their
// profiles), the manager (import, export, delete) on the same tree, and Save (the stored
// scenarios only, where a new scenario or profile is named in place).
#include "batch/scenario_dialogs.h"

#include "batch/internal/batch_texts.h"
#include "batch/scenario_store.h"
#include "core/dialogs/check_tree.h"
#include "core/dialogs/dialog_functions.h"
#include "core/string_resources.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <strings.h>

namespace {

constexpr const char* kDeleteProfileQuestion
    = "Would you like to delete profile \"%1\" for scenario \"%2\"?";
constexpr const char* kDeleteScenarioQuestion = "Would you like to delete scenario \"%1\"?";
// Posted by Save to itself: a new item whose naming was cancelled goes once the tree is done
// with it.
constexpr UINT kDropNamedItem = WM_APP + 1;

// Reads at most 511 characters, since the buffer also holds the terminator; longer text is cut.
// The buffer starts zeroed, so a failed request, such as one for a null item, gives an empty
// string.
CString ItemText(HWND tree, HTREEITEM item)
{
    char text[512] = {};
    TVITEM tv {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// A stored profile that the trees show under its scenario: not the scenario's own "Default",
// not the marker of the profile used last.
bool IsListedProfile(const CString& profile)
{
    // The comparison ignores case, so a profile stored as "default" is left out too.
    return strcasecmp(profile, "Default") != 0 && strcasecmp(profile, kLastUsedProfileStream) != 0;
}

// Profile items carry 0 as item data. Only predefined roots carry a pointer, which is how the rest
// of the code tells the two kinds apart.
void AddProfileItems(HWND tree, HTREEITEM root, const CStringArray& profiles)
{
    for (INT_PTR p = 0; p < profiles.GetSize(); ++p)
        if (IsListedProfile(profiles[p]))
            InsertScenarioTreeItem(tree, root, profiles[p], kScenarioImageProfile, 0);
}

void PrepareTree(HWND tree)
{
    ::SendMessage(
        tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(GetScenarioTreeImages()));
}

} // namespace

// ---- The tree of predefined and stored scenarios -----------------------------------------------

CScenarioTreeDlg::CScenarioTreeDlg(UINT templateId, CWnd* parent)
{
    InitModalIndirect(FindBatchDialog(templateId), parent);
}

BOOL CScenarioTreeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillScenarioTree();
    return TRUE;
}

HWND CScenarioTreeDlg::Tree() const
{
    return ::GetDlgItem(m_hWnd, IDC_SCENARIOS_TREE);
}

// Rebuilds the whole tree, so it can run again after an import. Predefined scenarios go in first
// because the stored ones look for a root of the same name to join.
void CScenarioTreeDlg::FillScenarioTree()
{
    HWND tree = Tree();
    PrepareTree(tree);
    ::SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // The old items go before this list is cleared, since the data of the predefined roots point
    // at its strings.
    m_predefinedNames.clear();
    CPtrArray predefined, saved;
    AddPredefinedScenarios(&predefined);
    AddSavedScenarios(&saved, nullptr);
    // A predefined root holds its bare name as item data: the data mark it as predefined.
    for (INT_PTR i = 0; i < predefined.GetSize(); ++i) {
        const CString& name = static_cast<ScenarioListEntry*>(predefined[i])->name;
        // The name is copied here because the entry it came from is deleted at the end of the
        // fill. The address of the copy becomes the item data, so the list must be of a kind whose
        // elements do not move when another is added.
        m_predefinedNames.push_back(name);
        InsertScenarioTreeItem(tree, TVI_ROOT, name + " (Predefined)", kScenarioImageScenario,
            reinterpret_cast<LPARAM>(&m_predefinedNames.back()));
    }
    // A stored scenario that shares its name with a predefined one holds the profiles added to it.
    // With a predefined "Web" and a stored "Web" that has the profile "Small", "Small" goes under
    // "Web (Predefined)" and no second root appears. Without a match the stored scenario gets a
    // root of its own with data 0.
    for (INT_PTR k = 0; k < saved.GetSize(); ++k) {
        const auto* stored = static_cast<ScenarioListEntry*>(saved[k]);
        HTREEITEM root = nullptr;
        for (HTREEITEM item = TreeNext(tree, nullptr, TVGN_ROOT); item && !root;
             item = TreeNext(tree, item, TVGN_NEXT)) {
            // Roots of stored scenarios have no mark and are passed over, so a match can only be a
            // predefined one. The bare name is compared, not the text with its suffix.
            const auto* mark = reinterpret_cast<const CString*>(GetTreeItemData(tree, item));
            if (mark && *mark == stored->name)
                root = item;
        }
        if (!root)
            root = InsertScenarioTreeItem(tree, TVI_ROOT, stored->name, kScenarioImageScenario, 0);
        AddProfileItems(tree, root, stored->profiles);
    }
    // The entries own the names and profile lists read above, so they are freed only after the
    // last use.
    DeleteScenarioListEntries(&predefined);
    DeleteScenarioListEntries(&saved);
    if (HTREEITEM first = TreeNext(tree, nullptr, TVGN_ROOT))
        ::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
}

// Turns the selected item into a scenario and a profile. With "Small" selected under "Web
// (Predefined)" the choice is name "Web", profile "Small", predefined and hasProfile set; with the
// root itself selected the profile is "Default" and hasProfile is FALSE. With no selection only
// hasProfile is written, so callers must test the result before reading the rest.
BOOL CScenarioTreeDlg::GetSelectedScenarioItem(ScenarioTreeChoice* choice) const
{
    HWND tree = Tree();
    HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET);
    choice->hasProfile = FALSE;
    if (!item)
        return FALSE;
    HTREEITEM parent = TreeNext(tree, item, TVGN_PARENT);
    // The tree has two levels, so an item's parent, when it has one, is the scenario's root.
    HTREEITEM root = parent ? parent : item;
    const auto* mark = reinterpret_cast<const CString*>(GetTreeItemData(tree, root));
    // The item text of a predefined root ends in " (Predefined)", which is no part of the name the
    // store knows; the mark gives the name without it.
    choice->name = mark ? *mark : ItemText(tree, root);
    choice->predefined = mark != nullptr;
    choice->profile = parent ? ItemText(tree, item) : CString("Default");
    choice->hasProfile = parent != nullptr;
    return TRUE;
}

// Selects the first root with this name and, under it, the profile. A profile that is not listed,
// such as "Default", leaves the root selected. When no root has the name, selection and focus stay
// as they were.
void CScenarioTreeDlg::SelectScenarioItem(LPCTSTR name, LPCTSTR profile)
{
    HWND tree = Tree();
    for (HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT); root;
         root = TreeNext(tree, root, TVGN_NEXT)) {
        const auto* mark = reinterpret_cast<const CString*>(GetTreeItemData(tree, root));
        if ((mark ? *mark : ItemText(tree, root)) != name)
            continue;
        HTREEITEM chosen = root;
        for (HTREEITEM child = TreeNext(tree, root, TVGN_CHILD); child;
             child = TreeNext(tree, child, TVGN_NEXT))
            if (ItemText(tree, child) == profile)
                chosen = child;
        ::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        ::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
        ::SetFocus(tree);
        return;
    }
}

// ---- Load scenario ------------------------------------------------------------------------------

CLoadScenarioDlg::CLoadScenarioDlg(CWnd* parent)
    : CScenarioTreeDlg(IDD_BATCH_LOAD_SCENARIO, parent)
{
    m_nIDHelp = 9000;
}

BOOL CLoadScenarioDlg::OnInitDialog()
{
    // After the fill OK is switched off, and it stays off until WindowProc hears of a selection.
    CScenarioTreeDlg::OnInitDialog();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    return TRUE;
}

// With nothing selected the dialog stays open. Otherwise m_choice holds the answer for the caller
// once the dialog has closed.
void CLoadScenarioDlg::OnOK()
{
    if (GetSelectedScenarioItem(&m_choice))
        EndDialog(IDOK);
}

LRESULT CLoadScenarioDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both notifications go on to the base class after this. A double click goes through OnOK,
    // which looks at the selected item rather than at the point clicked, so with no selection it
    // does nothing.
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_SCENARIOS_TREE && hdr->code == TVN_SELCHANGED)
            ::EnableWindow(
                ::GetDlgItem(m_hWnd, IDOK), TreeNext(Tree(), nullptr, TVGN_CARET) != nullptr);
        else if (hdr->idFrom == IDC_SCENARIOS_TREE && hdr->code == NM_DBLCLK)
            OnOK();
    }
    return CScenarioTreeDlg::WindowProc(message, wParam, lParam);
}

// ---- The manager ------------------------------------------------------------------------------

CScenarioManagerDlg::CScenarioManagerDlg(CWnd* parent)
    : CScenarioTreeDlg(IDD_BATCH_SCENARIO_MANAGER, parent)
{
    m_nIDHelp = 9001;
}

BOOL CScenarioManagerDlg::OnInitDialog()
{
    CScenarioTreeDlg::OnInitDialog();
    UpdateButtons();
    return TRUE;
}

// Must run after anything that changes the selection or the items, as the buttons follow the
// selected item alone.
void CScenarioManagerDlg::UpdateButtons()
{
    ScenarioTreeChoice choice;
    // When nothing is selected, choice.predefined has not been written; testing any first keeps it
    // from being read.
    const BOOL any = GetSelectedScenarioItem(&choice);
    // A predefined scenario itself stays; its stored profiles may go.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCENARIOS_DELETE),
        any && (choice.hasProfile || !choice.predefined));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCENARIOS_EXPORT), any);
}

// The store is changed first and the tree after it, and only once the person has said Yes.
// Removing a root also removes its profile items from the tree.
void CScenarioManagerDlg::OnDelete()
{
    ScenarioTreeChoice choice;
    if (!GetSelectedScenarioItem(&choice))
        return;
    // The same rule as in UpdateButtons, tested again at the point of deletion so that it does not
    // rest on the button's state alone.
    if (choice.predefined && !choice.hasProfile) {
        AppMessageBox(m_hWnd, "Cannot delete predefined scenario!", MB_ICONSTOP);
        return;
    }
    // In the profile question %1 is the profile and %2 its scenario, so the order of the arguments
    // matters.
    const CString question = choice.hasProfile
        ? batch_text::Inserted(kDeleteProfileQuestion, choice.profile, choice.name)
        : batch_text::Inserted(kDeleteScenarioQuestion, choice.name);
    if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    if (choice.hasProfile)
        DeleteProfile(choice.name, choice.profile);
    else
        DeleteScenario(choice.name);
    ::SendMessage(
        Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TreeNext(Tree(), nullptr, TVGN_CARET)));
    // The control may have moved the selection to another item, or have none left, so the buttons
    // are worked out anew.
    UpdateButtons();
}

LRESULT CScenarioManagerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_SCENARIOS_TREE && hdr->code == TVN_SELCHANGED)
            UpdateButtons();
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // Declared ahead of the switch because a jump to a case label may not pass the
        // initialisation of class objects in the same scope.
        ScenarioTreeChoice choice;
        CString name, profile;
        switch (LOWORD(wParam)) {
        case IDC_SCENARIOS_DELETE:
            OnDelete();
            return 0;
        case IDC_SCENARIOS_EXPORT:
            // For a scenario's root the profile passed on is "Default", as GetSelectedScenarioItem
            // fills it in.
            if (GetSelectedScenarioItem(&choice))
                ExportScenario(this, choice.name, choice.profile);
            return 0;
        case IDC_SCENARIOS_IMPORT:
            // An import can bring a new root or a new profile, so the tree is rebuilt as a whole.
            // The rebuild drops the old selection, hence the order: fill, select what was
            // imported, then set the buttons.
            if (ImportScenarios(this, &name, &profile)) {
                FillScenarioTree();
                SelectScenarioItem(name, profile);
                UpdateButtons();
            }
            return 0;
        default:
            break;
        }
    }
    return CScenarioTreeDlg::WindowProc(message, wParam, lParam);
}

// ---- Save scenario ----------------------------------------------------------------------------

CSaveScenarioDlg::CSaveScenarioDlg(CWnd* parent)
{
    InitModalIndirect(FindBatchDialog(IDD_BATCH_SAVE_SCENARIO), parent);
    m_nIDHelp = 9100;
}

HWND CSaveScenarioDlg::Tree() const
{
    return ::GetDlgItem(m_hWnd, IDC_SAVE_TREE);
}

BOOL CSaveScenarioDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetButtonIcon(m_hWnd, IDC_SAVE_NEW_SCENARIO, 533, 16, 16);
    SetButtonIcon(m_hWnd, IDC_SAVE_NEW_PROFILE, 330, 16, 16);
    SetButtonIcon(m_hWnd, IDC_SAVE_DELETE, 331, 16, 16);
    static const ControlTip kTips[] = {
        { IDC_SAVE_NEW_SCENARIO, "New scenario" },
        { IDC_SAVE_NEW_PROFILE, "New profile" },
        { IDC_SAVE_DELETE, "Delete" },
    };
    AddControlTips(m_hWnd, kTips);
    // The tree is filled before the buttons are set, because their state depends on its selection.
    Fill();
    UpdateButtons();
    return TRUE;
}

// Does not empty the tree first, unlike FillScenarioTree, so it suits the single call on a fresh
// dialog. No item has data here: the item text is the name itself, and OnOK reads it back as such.
void CSaveScenarioDlg::Fill()
{
    HWND tree = Tree();
    PrepareTree(tree);
    CPtrArray predefined, saved;
    AddPredefinedScenarios(&predefined);
    AddSavedScenarios(&saved, nullptr);
    for (INT_PTR k = 0; k < saved.GetSize(); ++k) {
        const auto* stored = static_cast<ScenarioListEntry*>(saved[k]);
        // A stored scenario that bears a predefined name is left out, together with its profiles.
        // OnOK can therefore set predefined to FALSE for whatever is chosen.
        if (!IsScenarioNameUnused(&predefined, stored->name))
            continue;
        HTREEITEM root
            = InsertScenarioTreeItem(tree, TVI_ROOT, stored->name, kScenarioImageScenario, 0);
        AddProfileItems(tree, root, stored->profiles);
    }
    DeleteScenarioListEntries(&predefined);
    DeleteScenarioListEntries(&saved);
    if (HTREEITEM first = TreeNext(tree, nullptr, TVGN_ROOT))
        ::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
}

// "New scenario" is not touched here, as it needs no selection, while a new profile needs a
// scenario to go under. OK is also off while a name is being typed, since the item's text is not
// settled until the editing ends.
void CSaveScenarioDlg::UpdateButtons()
{
    const BOOL any = TreeNext(Tree(), nullptr, TVGN_CARET) != nullptr;
    for (int id : { IDC_SAVE_DELETE, IDC_SAVE_NEW_PROFILE })
        ::EnableWindow(::GetDlgItem(m_hWnd, id), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), any && !m_editing);
}

// Adds an item under a provisional name and opens its label for editing at once. The item exists
// only in the tree at this point; nothing is written to the store.
void CSaveScenarioDlg::AddNewItem(HTREEITEM parent, LPCTSTR text, int image)
{
    HWND tree = Tree();
    HTREEITEM item = InsertScenarioTreeItem(tree, parent, text, image, 0);
    if (!item)
        return;
    ::SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    ::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    ::SetFocus(tree);
    // Must be set before the edit is asked for: the control sends TVN_BEGINLABELEDIT from within
    // that message, and WindowProc refuses the editing of any item other than m_naming. The tree
    // is given the focus first because label editing requires it.
    m_naming = item;
    if (!::SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)))
        m_naming = nullptr; // it keeps the name it was given
}

// Deletes from the store at once, not when the dialog is closed with OK. The Cancel button then
// reads "Close", since cancelling can no longer bring the item back.
void CSaveScenarioDlg::OnDelete()
{
    HWND tree = Tree();
    HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET);
    if (!item)
        return;
    HTREEITEM parent = TreeNext(tree, item, TVGN_PARENT);
    // The text is read while the item still exists; it serves both the question and the call to
    // the store.
    const CString text = ItemText(tree, item);
    const CString question = parent
        ? batch_text::Inserted(kDeleteProfileQuestion, text, ItemText(tree, parent))
        : batch_text::Inserted(kDeleteScenarioQuestion, text);
    if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    if (parent)
        DeleteProfile(ItemText(tree, parent), text);
    else
        DeleteScenario(text);
    ::SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    ::SetDlgItemText(m_hWnd, IDCANCEL, "Close");
    UpdateButtons();
}

// The result answers TVN_ENDLABELEDIT: TRUE makes the tree keep the typed text, FALSE leaves the
// old one. The text pointer is null when the editing was cancelled, and an empty name is treated
// the same way.
BOOL CSaveScenarioDlg::OnEndLabelEdit(const NMTVDISPINFO* info)
{
    const BOOL named = info->item.pszText && *info->item.pszText;
    // Has to come before m_naming is cleared below, as the comparison tells whether the item is a
    // new one.
    if (!named && m_naming == info->item.hItem)
        ::PostMessage(m_hWnd, kDropNamedItem, 0, reinterpret_cast<LPARAM>(info->item.hItem));
    m_naming = nullptr;
    // Cleared before UpdateButtons, which would otherwise leave OK off.
    m_editing = FALSE;
    UpdateButtons();
    return named;
}

// With a name being typed the first OK only ends the editing, and a second one closes the dialog.
// Closing fills m_choice for the caller and stores nothing itself.
void CSaveScenarioDlg::OnOK()
{
    if (m_editing) {
        // Enter ends the naming and keeps the name; the dialog stays.
        ::SendMessage(Tree(), TVM_ENDEDITLABELNOW, FALSE, 0);
        return;
    }
    HWND tree = Tree();
    HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET);
    if (!item)
        return;
    HTREEITEM parent = TreeNext(tree, item, TVGN_PARENT);
    // The scenario's name comes from the root even when a profile is selected; a selected root
    // stands for its "Default" profile.
    m_choice.name = ItemText(tree, parent ? parent : item);
    m_choice.profile = parent ? ItemText(tree, item) : CString("Default");
    m_choice.hasProfile = parent != nullptr;
    m_choice.predefined = FALSE;
    EndDialog(IDOK);
}

// For a new item, ending the edit with TRUE brings OnEndLabelEdit a null text, which posts
// kDropNamedItem, so Esc removes the item as well as the typed name.
void CSaveScenarioDlg::OnCancel()
{
    if (m_editing) {
        // Esc ends the naming and drops what was typed; the dialog stays.
        ::SendMessage(Tree(), TVM_ENDEDITLABELNOW, TRUE, 0);
        return;
    }
    CDialog::OnCancel();
}

LRESULT CSaveScenarioDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is the item handle that OnEndLabelEdit posted. The selection changes with the
    // removal, so the buttons are set again.
    if (message == kDropNamedItem) {
        ::SendMessage(Tree(), TVM_DELETEITEM, 0, lParam);
        UpdateButtons();
        return 0;
    }
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_SAVE_TREE) {
            switch (hdr->code) {
            case TVN_SELCHANGED:
                UpdateButtons();
                return 0;
            case TVN_BEGINLABELEDIT: {
                // Only a new item is named here; stored names stay as they are.
                const auto* info = reinterpret_cast<const NMTVDISPINFO*>(lParam);
                // TRUE refuses the editing. m_naming is null except while AddNewItem's item is
                // being named, so a click on the label of a stored item does not open it.
                if (info->item.hItem != m_naming)
                    return TRUE;
                m_editing = TRUE;
                UpdateButtons();
                return FALSE;
            }
            case TVN_ENDLABELEDIT:
                return OnEndLabelEdit(reinterpret_cast<const NMTVDISPINFO*>(lParam));
            case NM_DBLCLK:
                // While a name is being typed, OnOK would end the editing, so a double click is
                // ignored then.
                if (!m_editing)
                    OnOK();
                return 0;
            default:
                break;
            }
        }
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        HWND tree = Tree();
        switch (LOWORD(wParam)) {
        case IDC_SAVE_NEW_SCENARIO:
            AddNewItem(TVI_ROOT, "New scenario", kScenarioImageScenario);
            return 0;
        case IDC_SAVE_NEW_PROFILE:
            if (HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET)) {
                // With a profile selected, the new one goes beside it under the same scenario;
                // adding it to the selected item itself would make a third level, which OnOK does
                // not expect.
                HTREEITEM parent = TreeNext(tree, item, TVGN_PARENT);
                AddNewItem(parent ? parent : item, "New profile", kScenarioImageProfile);
            }
            return 0;
        case IDC_SAVE_DELETE:
            OnDelete();
            return 0;
        default:
            break;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
