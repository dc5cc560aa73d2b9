// batch/scenario_editor_page.cpp
//
// The scenario editor page of the batch wizard.
#include "batch/scenario_editor_page.h"

#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_dialogs.h"
#include "batch/scenario_function.h"
#include "batch/scenario_store.h"
#include "batch/scenario_structure.h"
#include "batch/wizard_messages.h"
#include "core/dialogs/check_tree.h"
#include "core/dialogs/dialog_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <algorithm>
#include <memory>

namespace {

// Stands in the name field from dialog creation until the first activation, when FillFrom shows a
// real name.
constexpr const char* kNotDefined = "Not defined";
constexpr const char* kEditorNewScenario = "New scenario";
constexpr const char* kEditorDefaultProfile = "Default";
// Indexed by the zero-based group number, as are kGroupImages, m_groups and the list table in
// FillFrom, so the orders must stay alike. CAvailableFunctionsDlg counts from 1: its group 2, "For
// all images", is index 1 here.
constexpr const char* kGroupNames[] = { "For every image", "For all images", "For results" };
constexpr int kGroupImages[]
    = { kScenarioImageEveryImage, kScenarioImageAllImages, kScenarioImageResults };
constexpr const char* kNotSavedQuestion = "New scenario is not saved.\nWould you like to save it?";
constexpr const char* kPredefinedQuestion
    = "Attempt to save scenario \"%1\" before processing:\nCannot save to predefined "
      "scenario.\nWould you like to create new?";
constexpr const char* kNotStored
    = "Cannot save scenario \"%1\", profile \"%2\": the scenario file cannot be written or "
      "does not take this name.";

// The buttons of the page: their pictures and the tips that name them.
struct EditorButton {
    int id;
    UINT icon;
    const char* tip;
};
const EditorButton kEditorButtons[] = {
    { IDC_EDITOR_ADD, 330, "Add new function" },
    { IDC_EDITOR_DELETE, 331, "Delete selected function" },
    { IDC_EDITOR_UP, 327, "Move up" },
    { IDC_EDITOR_DOWN, 328, "Move down" },
    { IDC_EDITOR_NEW, 581, "New scenario" },
    { IDC_EDITOR_MANAGE, 722, "Import, Export, Delete scenario" },
    { IDC_EDITOR_LOAD, 320, "Load scenario" },
    { IDC_EDITOR_SAVE, 332, "Save" },
};

// The buffer holds 255 characters and the terminating zero, so longer text is cut. An empty field,
// or one of blanks only, gives an empty string.
CString EditText(HWND dialog, int id)
{
    char text[256] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    CString value = text;
    value.Trim();
    return value;
}

// A child's rectangle in its parent's client coordinates.
RECT EditorChildRect(HWND parent, HWND child)
{
    RECT r {};
    ::GetWindowRect(child, &r);
    ::ScreenToClient(parent, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(parent, reinterpret_cast<POINT*>(&r.right));
    return r;
}

// GetInfo hands out an allocated record that the caller deletes, hence the unique_ptr. A step that
// gives no record counts as visible.
BOOL IsHiddenStep(IScenarioFunction* f)
{
    ScenarioFunctionInfo* copy = nullptr;
    f->GetInfo(&copy);
    const std::unique_ptr<ScenarioFunctionInfo> info(copy);
    return info && info->hidden;
}

// The page a tab carries.
int TabPage(HWND tabs, int tab)
{
    // Gives -1 when the control has no such tab, for instance when it has no tabs. ShowPage
    // ignores that value.
    TCITEM item {};
    item.mask = TCIF_PARAM;
    if (!::SendMessage(
            tabs, TCM_GETITEM, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item)))
        return -1;
    return static_cast<int>(item.lParam);
}

// The page number travels in the tab's lParam because position and page can differ: with pages 0,
// 1 and 2 and page 1 disabled, the tab at position 1 carries page 2. TabPage reads it back.
void InsertTab(HWND tabs, int position, LPCTSTR title, int page)
{
    TCITEM tab {};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = const_cast<LPSTR>(title);
    tab.lParam = page;
    ::SendMessage(
        tabs, TCM_INSERTITEM, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&tab));
}

} // namespace

void PlaceStepDialogInEditor(HWND editor, HWND dialog)
{
    // All three rectangles are in the editor's client coordinates, so they can be compared and
    // passed to SetWindowPos directly.
    const RECT tabs = EditorChildRect(editor, ::GetDlgItem(editor, IDC_EDITOR_TABS));
    const RECT group = EditorChildRect(editor, ::GetDlgItem(editor, IDC_EDITOR_PROPERTY));
    const RECT now = EditorChildRect(editor, dialog);
    // The group's frame line and a small gap stay clear of the dialog's background.
    constexpr LONG kFrameRoom = 4;
    const LONG top = tabs.bottom + 6;
    // The dialog keeps its own size and is only ever cut down to the room left. With a group 300
    // wide and the tabs starting 10 inside it, at most 300 - 4 - 10 = 286 remains. The clamp to
    // zero below covers a group too small to hold anything.
    const LONG width = std::min<LONG>(now.right - now.left, group.right - kFrameRoom - tabs.left);
    const LONG height = std::min<LONG>(now.bottom - now.top, group.bottom - kFrameRoom - top);
    ::SetWindowPos(dialog, HWND_BOTTOM, tabs.left, top, std::max<LONG>(0, width),
        std::max<LONG>(0, height), SWP_NOACTIVATE);
}

CScenarioEditorPage::CScenarioEditorPage(LPCTSTR title, CScenario* scenario, CParamBag* bag)
    : CContextHelpPage(FindBatchDialog(IDD_BATCH_EDITOR_PAGE))
    , m_title(title)
    , m_scenario(scenario)
    , m_bag(bag)
{
    // The property sheet header keeps a bare pointer to m_title's characters, so m_title must not
    // be changed while the sheet may still read the title.
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_title.GetString();
}

CScenarioEditorPage::~CScenarioEditorPage() = default;

HWND CScenarioEditorPage::Tree() const
{
    return ::GetDlgItem(m_hWnd, IDC_EDITOR_TREE);
}

BOOL CScenarioEditorPage::OnInitDialog()
{
    CContextHelpPage::OnInitDialog();
    ::SendMessage(
        Tree(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(GetScenarioTreeImages()));
    // The tabs run along the top of the property group; the shown step's dialog sits below
    // them, beside rather than inside the tab control, so that the mouse reaches it.
    const RECT group = EditorChildRect(m_hWnd, ::GetDlgItem(m_hWnd, IDC_EDITOR_PROPERTY));
    ::MoveWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_TABS), group.left + 10, group.top + 20,
        group.right - group.left - 20, 24, TRUE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_TABS), SW_HIDE);
    ControlTip tips[std::size(kEditorButtons)];
    for (size_t i = 0; i < std::size(kEditorButtons); ++i) {
        SetButtonIcon(m_hWnd, kEditorButtons[i].id, kEditorButtons[i].icon, 16, 16);
        tips[i] = { kEditorButtons[i].id, kEditorButtons[i].tip };
    }
    AddControlTips(m_hWnd, tips);
    ShowNameAndProfile(kNotDefined, kEditorDefaultProfile);
    UpdateButtons();
    return TRUE;
}

// Fills the tree on the first visit only. When the last used scenario is not wanted, not named or
// cannot be loaded, loaded stays FALSE and a new scenario is begun instead.
BOOL CScenarioEditorPage::OnSetActive()
{
    // The first visit loads the scenario used last (when the person asked for that) or
    // begins a new one; later visits, back from the General page, keep what was built.
    if (!m_activated) {
        m_activated = TRUE;
        BOOL loaded = FALSE;
        const CString last = ReadSettingString("General", "BatchLUScenario", "");
        if (ReadSettingDword("General", "BatchLoadLUProfile", 0) && !last.IsEmpty()) {
            CScenario stored;
            // The name goes in first, because ReadLastUsedProfile is given nothing but this object
            // to tell whose profile is wanted.
            stored.SetName(last);
            CString profile;
            ReadLastUsedProfile(&stored, &profile);
            stored.SetProfile(profile);
            if (LoadScenario(last, profile, &stored, nullptr)) {
                FillFrom(&stored);
                // A scenario that came from the store is not new, so Finish saves it under its
                // name without asking whether to save.
                m_new = FALSE;
                loaded = TRUE;
            }
        }
        if (!loaded)
            NewScenario();
    }
    // The button state is posted, so it takes effect once the message loop runs again, after this
    // activation has been handled. It offers Back and Finish, with no Next.
    if (CPropertySheet* sheet = GetSheet()) {
        ::PostMessage(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
        PostWizardRepaint(sheet->m_hWnd);
        ::SetWindowText(sheet->m_hWnd, m_title);
    }
    return CContextHelpPage::OnSetActive();
}

void CScenarioEditorPage::ShowNameAndProfile(LPCTSTR name, LPCTSTR profile)
{
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_NAME, name);
    ::SetDlgItemText(
        m_hWnd, IDC_EDITOR_PROFILE, profile && *profile ? profile : kEditorDefaultProfile);
}

// Takes the zero-based group. Without create it only looks, and gives null for a group that has no
// item. Groups appear with their first step and OnDelete removes them with their last, so the tree
// holds no empty heading after a deletion.
HTREEITEM CScenarioEditorPage::GroupItem(int group, BOOL create)
{
    if (m_groups[group] || !create)
        return m_groups[group];
    // Groups keep their order whatever order they are made in.
    HTREEITEM after = TVI_FIRST;
    // Ends with the nearest existing group before this one. If groups 0 and 2 exist and 1 is made,
    // after is group 0 and the new item lands between them; if only 2 exists, TVI_FIRST puts the
    // new one ahead of it.
    for (int g = 0; g < group; ++g)
        if (m_groups[g])
            after = m_groups[g];
    // Group items carry data 0, which is how the rest of the page tells a group from a step.
    m_groups[group] = InsertScenarioTreeItem(
        Tree(), TVI_ROOT, kGroupNames[group], kGroupImages[group], 0, after);
    return m_groups[group];
}

// Gives null for no item and for a group item. The pointer is borrowed from the tree item: the
// caller gets no reference of its own and must not use it once the item is deleted, unless it has
// taken one.
IScenarioFunction* CScenarioEditorPage::ItemFunction(HTREEITEM item) const
{
    return item ? reinterpret_cast<IScenarioFunction*>(GetTreeItemData(Tree(), item)) : nullptr;
}

HTREEITEM CScenarioEditorPage::SelectedItem() const
{
    return TreeNext(Tree(), nullptr, TVGN_CARET);
}

// Makes a step by id, puts it into group 1 to 3 and selects it, which brings up its settings
// through TVN_SELCHANGED. FALSE when the step cannot be made, the group is out of range or the
// tree refuses the item.
BOOL CScenarioEditorPage::AddFunction(DWORD id, int group)
{
    IScenarioFunction* made = nullptr;
    if (FAILED(CreateScenarioFunction(&made, id)) || !made)
        return FALSE;
    // Adopt takes over the creation's reference without adding one, so the early returns below
    // release the step by themselves.
    auto f = ComPtr<IScenarioFunction>::Adopt(made);
    if (group < 1 || group > 3)
        return FALSE; // the step goes with f
    f->Prepare(m_bag, nullptr);
    HTREEITEM root = GroupItem(group - 1, TRUE);
    HTREEITEM selected = SelectedItem();
    // With a step of the same group selected, the new one goes right after it. With a group item,
    // a step of another group or nothing selected, it goes to the end of its group.
    const BOOL inGroup = ItemFunction(selected) && TreeNext(Tree(), selected, TVGN_PARENT) == root;
    LPCTSTR name = f->GetName() ? f->GetName() : "";
    // The item holds the creation's reference from here on.
    HTREEITEM item = InsertScenarioTreeItem(Tree(), root, name, kScenarioImageFunction,
        reinterpret_cast<LPARAM>(f.Get()), inGroup ? selected : TVI_LAST);
    // On refusal f has not been detached yet, so it still owns the step and releases it on return.
    if (!item)
        return FALSE;
    (void)f.Detach();
    ::SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    UpdateButtons();
    return TRUE;
}

// Empties the tree and drops every step in it: deleting the items raises TVN_DELETEITEM for each,
// and WindowProc releases the reference the item held. Anything that must outlive this needs a
// reference of its own.
void CScenarioEditorPage::ClearTree()
{
    ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, 0);
    // Clearing the selection normally hides the step already, through TVN_SELCHANGED. This call
    // covers the case where no item was selected and so no notification came. The dialogs have to
    // go before the deletion below releases the steps behind them.
    HideFunction();
    ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // The handles died with the items; left in place, GroupItem would return them as living groups
    // and new steps would be inserted under them.
    for (HTREEITEM& g : m_groups)
        g = nullptr;
}

// Starts over with two steps, destination folder and save format, under the placeholder name. The
// starting scenario is only a source for FillFrom, which copies its steps, so it can go at the end
// of this method.
void CScenarioEditorPage::NewScenario()
{
    ClearTree();
    if (m_scenario)
        m_scenario->Clear(FALSE);
    CScenario start;
    start.SetName(kEditorNewScenario);
    for (DWORD id : { kFuncDestFolder, kFuncSaveFormat }) {
        IScenarioFunction* f = nullptr;
        // AddToEveryImage takes over the creation's reference, so there is no Release here. A step
        // that cannot be made is left out.
        if (SUCCEEDED(CreateScenarioFunction(&f, id)) && f)
            start.AddToEveryImage(f);
    }
    FillFrom(&start);
    // Makes Finish ask whether to save, although the name field is not empty. A load or a
    // successful save clears it.
    m_new = TRUE;
}

// Replaces the tree's content with copies of the scenario's steps. Editing therefore never touches
// the source, and the caller may delete it straight afterwards. The source is only read; m_new is
// the caller's to set.
void CScenarioEditorPage::FillFrom(CScenario* scenario)
{
    ClearTree();
    const CScenario::List lists[]
        = { CScenario::kEveryImage, CScenario::kAllImages, CScenario::kResults };
    for (int group = 0; group < 3; ++group) {
        for (IScenarioFunction* f : scenario->GetList(lists[group])) {
            if (!f || (group == 0 && f->GetId() == kFuncGeneral) || IsHiddenStep(f))
                continue; // General has its own page; the hidden steps only code adds
            IScenarioFunction* copy = nullptr;
            // A step that cannot be copied is left out and the rest still load.
            if (FAILED(f->CopyTo(&copy)) || !copy)
                continue;
            // The copy's single reference passes to its tree item and ends in TVN_DELETEITEM. Only
            // when the tree refuses the item is it released here.
            copy->Prepare(m_bag, nullptr);
            HTREEITEM root = GroupItem(group, TRUE);
            if (!InsertScenarioTreeItem(Tree(), root, copy->GetName() ? copy->GetName() : "",
                    kScenarioImageFunction, reinterpret_cast<LPARAM>(copy)))
                copy->Release();
            ::SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        }
    }
    ShowNameAndProfile(scenario->GetName(), scenario->GetProfile());
    UpdateButtons();
}

// Puts the tree's steps into target in the order shown, with general, when given, ahead of them.
// The steps are shared, not copied: target and tree refer to the same objects, so later edits in
// the page show in target too. ValidateFunctions relies on this to find a failing step in the tree
// by its pointer.
void CScenarioEditorPage::BuildScenario(CScenario* target, IScenarioFunction* general)
{
    // The temporary ComPtr adds a reference and Detach hands it to the list, so the caller's own
    // reference to general stays as it was.
    if (general)
        target->AddToEveryImage(ComPtr<IScenarioFunction>(general).Detach());
    for (int group = 0; group < 3; ++group) {
        if (!m_groups[group])
            continue;
        for (HTREEITEM item = TreeNext(Tree(), m_groups[group], TVGN_CHILD); item;
             item = TreeNext(Tree(), item, TVGN_NEXT)) {
            // The list takes over a reference of its own; the tree item keeps its.
            IScenarioFunction* f = ComPtr<IScenarioFunction>(ItemFunction(item)).Detach();
            if (!f)
                continue;
            if (group == 0)
                target->AddToEveryImage(f);
            else if (group == 1)
                target->AddToAllImages(f);
            else
                target->AddToResults(f);
        }
    }
    // Only a destination step of this scenario may name the destination: one left in the bag
    // by a step since deleted would let the check pass and the files go there.
    if (m_bag)
        m_bag->Remove(kBagDestFolder);
    target->Prepare(m_bag);
    target->ResetCursors();
}

// Moves what the page shows into m_scenario. FALSE means a page of the shown step refused its
// values; that page is brought up and m_scenario is left as it was. The other steps gave their
// values when they were hidden, and ValidateFunctions checks them later.
BOOL CScenarioEditorPage::TakeData()
{
    // The closing TRUE asks for a checked reading. HideFunction and the tab switch pass FALSE and
    // ignore the result, so that leaving a page is never blocked.
    for (size_t page = 0; page < m_pageWindows.size(); ++page) {
        if (m_shown && m_pageWindows[page]
            && FAILED(m_shown->GetDialogValues(
                m_pageWindows[page], m_bag, static_cast<int>(page), TRUE))) {
            m_shown->SetCurrentPage(static_cast<int>(page));
            ShowPage(static_cast<int>(page));
            return FALSE;
        }
    }
    if (!m_scenario)
        return TRUE;
    ComPtr<IScenarioFunction> general; // held across the clear: its page keeps showing it
    // FillFrom leaves General out of the tree, so BuildScenario cannot find it there. Without
    // being carried over by hand it would be lost when the lists are cleared.
    for (IScenarioFunction* f : m_scenario->GetList(CScenario::kEveryImage))
        if (f && f->GetId() == kFuncGeneral && !general)
            general = ComPtr<IScenarioFunction>(f);
    m_scenario->Clear(TRUE);
    BuildScenario(m_scenario, general.Get());
    m_scenario->SetName(EditText(m_hWnd, IDC_EDITOR_NAME));
    const CString profile = EditText(m_hWnd, IDC_EDITOR_PROFILE);
    m_scenario->SetProfile(profile.IsEmpty() ? kEditorDefaultProfile : profile.GetString());
    return TRUE;
}

// ---- the settings of the selected step
// ------------------------------------------------------------

void CScenarioEditorPage::HideFunction()
{
    // Takes the values of the current page only: the others were read in TCN_SELCHANGING as the
    // person left them. It then destroys the dialogs and returns the panel to its "not selected"
    // state. With no step shown it just resets the panel, so calling it twice does no harm.
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
    if (m_shown) {
        // What was typed stays with the step; it is checked when the scenario is finished.
        if (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pageWindows.size())
            && m_pageWindows[static_cast<size_t>(m_currentPage)])
            m_shown->GetDialogValues(
                m_pageWindows[static_cast<size_t>(m_currentPage)], m_bag, m_currentPage, FALSE);
        // Remembers the open page in the step itself, so that ShowFunction can return to it when
        // the step is selected again.
        m_shown->SetCurrentPage(m_currentPage);
        for (size_t page = 0; page < m_pageWindows.size(); ++page)
            if (m_pageWindows[page])
                m_shown->DestroySettingsDialog(m_pageWindows[page], static_cast<int>(page));
    }
    // m_currentPage keeps its old value, which is why code that indexes m_pageWindows with it
    // tests the range first.
    m_pageWindows.clear();
    m_shown = nullptr;
    ::SendMessage(tabs, TCM_DELETEALLITEMS, 0, 0);
    ::EnableWindow(tabs, FALSE);
    ::ShowWindow(tabs, SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_NOT_SELECTED), SW_SHOW);
}

// Runs on every change of the tree's selection; f is null when a group or nothing is selected,
// which leaves the panel empty. m_shown holds no reference: the tree item keeps the step alive,
// and TVN_DELETEITEM hides it before the item's reference ends.
void CScenarioEditorPage::ShowFunction(IScenarioFunction* f)
{
    HideFunction();
    if (f) {
        m_shown = f;
        HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
        int count = 0;
        f->GetPageCount(&count);
        const BOOL tabbed = count >= 2;
        ::EnableWindow(tabs, tabbed);
        ::ShowWindow(tabs, tabbed ? SW_SHOW : SW_HIDE);
        // All pages are created at once, hidden and disabled; ShowPage then turns one on.
        // Switching tabs thus keeps the windows and only changes which one is visible.
        for (int page = 0; page < count; ++page) {
            HWND window = nullptr;
            f->CreateSettingsDialog(m_hWnd, &window, m_bag, page);
            if (window)
                f->SetDialogValues(window, m_bag, page);
            // Stored even when null, so that the index in m_pageWindows is always the page number.
            m_pageWindows.push_back(window);
            BOOL enabled = TRUE;
            // Only a step with two or more pages gets tabs, and a disabled page gets none. Its
            // window still exists, so SyncTabs can add the tab later without creating anything.
            if (tabbed && SUCCEEDED(f->IsPageEnabled(&enabled, m_bag, page)) && enabled) {
                CString title;
                f->GetPageTitle(&title, page);
                InsertTab(tabs, static_cast<int>(::SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)),
                    title, page);
            }
            if (window) {
                PlaceStepDialogInEditor(m_hWnd, window);
                ::EnableWindow(window, FALSE);
                ::ShowWindow(window, SW_HIDE);
            }
        }
        int page = 0;
        f->GetCurrentPage(&page);
        // The remembered page may have been disabled since. If page 2 is remembered but the tabs
        // carry pages 0 and 1, page 0 opens. With no tabs at all this gives -1 and no page is
        // shown.
        if (tabbed && TabOfPage(page) < 0)
            page = TabPage(tabs, 0);
        if (page >= 0 && page < count)
            ShowPage(page);
    }
    UpdateButtons();
    Repaint();
}

// The reverse of TabPage: gives the position of the tab that carries the page, or -1 when it has
// none, as for a disabled page or a step with a single page.
int CScenarioEditorPage::TabOfPage(int page) const
{
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
    const int count = static_cast<int>(::SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int tab = 0; tab < count; ++tab)
        if (TabPage(tabs, tab) == page)
            return tab;
    return -1;
}

// Makes one page of the shown step visible and hides the one before it. It does not read the old
// page's values, so a caller that needs them must take them first. An out-of-range page is
// ignored.
void CScenarioEditorPage::ShowPage(int page)
{
    if (page < 0 || page >= static_cast<int>(m_pageWindows.size()))
        return;
    if (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pageWindows.size())
        && m_pageWindows[static_cast<size_t>(m_currentPage)] && m_currentPage != page) {
        HWND old = m_pageWindows[static_cast<size_t>(m_currentPage)];
        ::ShowWindow(old, SW_HIDE);
        ::EnableWindow(old, FALSE);
    }
    m_currentPage = page;
    const int tab = TabOfPage(page);
    // TCM_SETCURSEL raises no TCN_SELCHANGE, so this cannot lead back into ShowPage. After a click
    // the tab is already current and nothing changes.
    if (tab >= 0)
        ::SendDlgItemMessage(m_hWnd, IDC_EDITOR_TABS, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    // A step without a window for this page leaves the "not selected" label that HideFunction put
    // up.
    if (HWND shown = m_pageWindows[static_cast<size_t>(page)]) {
        ::EnableWindow(shown, TRUE);
        ::ShowWindow(shown, SW_SHOW);
        // Below the label and the group's frame, which stay drawn over the page's edges.
        ::SetWindowPos(shown, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_NOT_SELECTED), SW_HIDE);
    }
    Repaint();
}

// Brings the tabs into line with the pages enabled now, adding and removing single tabs instead of
// rebuilding the row. It relies on the tabs standing in page order.
void CScenarioEditorPage::SyncTabs()
{
    if (!m_shown)
        return;
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
    // The slot where the next enabled page belongs. With tabs for pages 0 and 2 and page 1 just
    // enabled: page 0 is in place, slot 1 holds page 2, so page 1 is inserted there, and page 2 is
    // then found at slot 2. Removing a tab leaves the slot unchanged, because the next tab slides
    // into it.
    int position = 0;
    for (int page = 0; page < static_cast<int>(m_pageWindows.size()); ++page) {
        BOOL enabled = TRUE;
        m_shown->IsPageEnabled(&enabled, m_bag, page);
        const BOOL here = position < static_cast<int>(::SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0))
            && TabPage(tabs, position) == page;
        if (enabled) {
            if (!here) {
                CString title;
                m_shown->GetPageTitle(&title, page);
                InsertTab(tabs, position, title, page);
            }
            ++position;
        } else if (here) {
            ::SendMessage(tabs, TCM_DELETEITEM, static_cast<WPARAM>(position), 0);
        }
    }
    // The visible page is filled again from the step and the bag, since what enabled or disabled a
    // page may also change what this one shows.
    if (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pageWindows.size()))
        if (HWND shown = m_pageWindows[static_cast<size_t>(m_currentPage)])
            m_shown->SetDialogValues(shown, m_bag, m_currentPage);
    Repaint();
}

// Brings up a given step at a given page. The page is set on the step first, because selecting its
// item makes ShowFunction open the page the step remembers.
void CScenarioEditorPage::SelectFunction(IScenarioFunction* f, int page)
{
    f->SetCurrentPage(page);
    // Selecting the item that is already selected raises no TVN_SELCHANGED, so the page has to be
    // switched directly.
    if (f == m_shown) {
        ShowPage(page);
        return;
    }
    // Compares pointers, which works because the scenario shares its step objects with the tree. A
    // step that has no item, such as General, leaves the selection alone.
    for (HTREEITEM root = TreeNext(Tree(), nullptr, TVGN_ROOT); root;
         root = TreeNext(Tree(), root, TVGN_NEXT))
        for (HTREEITEM item = TreeNext(Tree(), root, TVGN_CHILD); item;
             item = TreeNext(Tree(), item, TVGN_NEXT))
            if (ItemFunction(item) == f) {
                ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
                return;
            }
}

void CScenarioEditorPage::Repaint()
{
    // The page changes under dialogs that have just closed: all of it is drawn again.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- buttons ------------------------------------------------------------------------------------

void CScenarioEditorPage::UpdateButtons()
{
    // Up and Down look at siblings only, so a step can be moved within its group but not into
    // another. The first step of a group has Up disabled, the last one Down.
    HTREEITEM item = SelectedItem();
    const BOOL isStep = ItemFunction(item) != nullptr;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_DELETE), isStep);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_UP),
        isStep && TreeNext(Tree(), item, TVGN_PREVIOUS) != nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_DOWN),
        isStep && TreeNext(Tree(), item, TVGN_NEXT) != nullptr);
}

void CScenarioEditorPage::OnAdd()
{
    CAvailableFunctionsDlg choose(this);
    if (choose.DoModal() == IDOK && choose.m_id > 0)
        AddFunction(static_cast<DWORD>(choose.m_id), choose.m_group);
    Repaint();
}

void CScenarioEditorPage::OnDelete()
{
    HTREEITEM item = SelectedItem();
    if (!ItemFunction(item))
        return;
    // The settings dialogs go while the item still holds the step; the deletion below ends that
    // reference.
    HideFunction();
    // Asked for before the deletion, after which the item's handle can no longer be used.
    HTREEITEM parent = TreeNext(Tree(), item, TVGN_PARENT);
    ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    // The last step takes its group with it. The handle in m_groups is cleared too, so that the
    // next AddFunction makes a fresh group item.
    if (parent && !TreeNext(Tree(), parent, TVGN_CHILD)) {
        for (HTREEITEM& g : m_groups)
            if (g == parent)
                g = nullptr;
        ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(parent));
    }
    UpdateButtons();
    Repaint();
}

// A tree item cannot be moved, so the step is taken off its item, the item is deleted and a new
// one is inserted after the right sibling. Nothing happens for a group item or at the end of a
// group.
void CScenarioEditorPage::OnMove(BOOL up)
{
    HTREEITEM item = SelectedItem();
    IScenarioFunction* f = ItemFunction(item);
    if (!f)
        return;
    HTREEITEM parent = TreeNext(Tree(), item, TVGN_PARENT);
    HTREEITEM after = nullptr;
    if (up) {
        HTREEITEM previous = TreeNext(Tree(), item, TVGN_PREVIOUS);
        if (!previous)
            return;
        // Moving up means going after the sibling before the previous one. In A, B, C, moving C up
        // inserts it after A and gives A, C, B; moving B up finds nothing before A, so TVI_FIRST
        // puts it at the head.
        HTREEITEM before = TreeNext(Tree(), previous, TVGN_PREVIOUS);
        after = before ? before : TVI_FIRST;
    } else {
        after = TreeNext(Tree(), item, TVGN_NEXT);
        if (!after)
            return;
    }
    // The step moves to a new item; the old one must not let its reference go.
    HideFunction();
    // With its data at 0 the old item has nothing to release in TVN_DELETEITEM. The step's
    // reference stays counted while no item holds it, and the new item takes it over.
    TVITEM tv {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    tv.lParam = 0;
    ::SendMessage(Tree(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    HTREEITEM moved = InsertScenarioTreeItem(Tree(), parent, f->GetName() ? f->GetName() : "",
        kScenarioImageFunction, reinterpret_cast<LPARAM>(f), after);
    ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(moved));
    UpdateButtons();
}

void CScenarioEditorPage::OnLoad()
{
    CLoadScenarioDlg choose(this);
    const INT_PTR answer = choose.DoModal();
    m_new = FALSE;
    if (answer != IDOK)
        return;
    const ScenarioTreeChoice& c = choose.m_choice;
    // For example, "Default" of a predefined scenario is built in code while the store has no
    // copy, and loaded once it has one. Any other profile comes from the store.
    std::unique_ptr<CScenario> loaded;
    // A predefined scenario's own profile is built unless a stored copy of it exists.
    if (!c.predefined || c.profile != kEditorDefaultProfile
        || IsScenarioProfileStored(c.name, c.profile)) {
        loaded = std::make_unique<CScenario>();
        loaded->SetName(c.name);
        if (!LoadScenario(c.name, c.profile, loaded.get(), nullptr))
            loaded.reset();
    } else {
        loaded.reset(BuildPredefinedScenario(c.name));
    }
    // The tree is not touched until a scenario is in hand, so a failed load leaves the steps being
    // edited as they were.
    if (!loaded) {
        AppMessageBox(m_hWnd,
            batch_text::Inserted("Cannot load scenario \"%1\", profile \"%2\".", c.name, c.profile),
            MB_ICONEXCLAMATION);
        return;
    }
    // Set on both ways, loaded or built, because FillFrom shows the name and profile it finds in
    // the scenario.
    loaded->SetName(c.name);
    loaded->SetProfile(c.profile);
    FillFrom(loaded.get());
    Repaint();
}

void CScenarioEditorPage::OnSave()
{
    if (m_shown && m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pageWindows.size())
        && m_pageWindows[static_cast<size_t>(m_currentPage)])
        m_shown->GetDialogValues(
            m_pageWindows[static_cast<size_t>(m_currentPage)], m_bag, m_currentPage, TRUE);
    SaveThroughDialog(FALSE);
    Repaint();
}

// Saves the tree's steps under a name and profile the person chooses. FALSE when the dialog is
// cancelled or the store does not hold the profile afterwards. With remember the choice is also
// recorded as the last used one; Finish asks for that, the Save button does not.
BOOL CScenarioEditorPage::SaveThroughDialog(BOOL remember)
{
    CScenario built;
    ComPtr<IScenarioFunction> general;
    if (m_scenario)
        for (IScenarioFunction* f : m_scenario->GetList(CScenario::kEveryImage))
            if (f && f->GetId() == kFuncGeneral && !general)
                general = ComPtr<IScenarioFunction>(f);
    BuildScenario(&built, general.Get());
    CSaveScenarioDlg choose(this);
    if (choose.DoModal() != IDOK)
        return FALSE;
    const CString name = choose.m_choice.name;
    const CString profile = choose.m_choice.profile;
    built.SetName(name);
    built.SetProfile(profile);
    SaveScenario(name, profile, &built, nullptr);
    if (!IsScenarioProfileStored(name, profile)) {
        AppMessageBox(m_hWnd, batch_text::Inserted(kNotStored, name, profile), MB_ICONSTOP);
        return FALSE;
    }
    m_new = FALSE;
    ShowNameAndProfile(name, profile);
    // On Finish, TakeData has already given the scenario the name from the page, so the newly
    // chosen one has to replace it here as well.
    if (m_scenario) {
        m_scenario->SetName(name);
        m_scenario->SetProfile(profile);
    }
    if (remember) {
        // OnSetActive reads this value on the first visit of a later wizard.
        WriteSettingString("General", "BatchLUScenario", name);
        if (m_scenario)
            SaveLastUsedProfile(m_scenario, profile);
    }
    return TRUE;
}

void CScenarioEditorPage::OnManage()
{
    CScenarioManagerDlg manage(this);
    manage.DoModal();
    Repaint();
}

// Checks the steps in the scenario's own order and stops at the first that fails. That step is
// selected, its page opened and the control it reported focused. It needs the scenario TakeData
// has just built, and passes when there is none.
BOOL CScenarioEditorPage::ValidateFunctions()
{
    if (!m_scenario)
        return TRUE;
    m_scenario->ResetOrdered();
    IScenarioFunction* failed = nullptr;
    int page = 0, control = 0;
    while (IScenarioFunction* f = m_scenario->NextOrdered()) {
        if (FAILED(f->Validate(m_hWnd, 0, &page, &control))) {
            failed = f;
            break;
        }
    }
    // The loop may have stopped halfway, so the cursor is put back to the start for whoever goes
    // through the steps next.
    m_scenario->ResetOrdered();
    if (!failed)
        return TRUE;
    SelectFunction(failed, page);
    // By now m_pageWindows belongs to the failed step, provided SelectFunction found it in the
    // tree; page and control are the ones its Validate reported.
    if (page >= 0 && page < static_cast<int>(m_pageWindows.size()))
        if (HWND shown = m_pageWindows[static_cast<size_t>(page)])
            if (HWND focus = ::GetDlgItem(shown, control))
                ::SetFocus(focus);
    return FALSE;
}

// Saves the scenario under the name it already has. FALSE keeps the wizard open. It uses
// m_scenario without a test, so it may only run after the earlier checks of OnWizardFinish.
BOOL CScenarioEditorPage::StoreNamedScenario()
{
    const CString name = m_scenario->GetName();
    const CString profile = m_scenario->GetProfile();
    CPtrArray predefined;
    AddPredefinedScenarios(&predefined);
    const BOOL free = IsScenarioNameUnused(&predefined, name);
    // CPtrArray does not delete what its pointers refer to, so the entries are freed explicitly,
    // before either way out of the method.
    DeleteScenarioListEntries(&predefined);
    if (!free) {
        const int answer = AppMessageBox(m_hWnd, batch_text::Inserted(kPredefinedQuestion, name),
            MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL)
            return FALSE;
        // The result is not looked at: after Yes, cancelling the save dialog still lets the batch
        // run. For a new scenario OnWizardFinish treats the same cancel as a reason to stay.
        if (answer == IDYES)
            SaveThroughDialog(TRUE);
        return TRUE; // runs, stored or not
    }
    SaveScenario(name, profile, m_scenario, nullptr);
    if (!IsScenarioProfileStored(name, profile)) {
        AppMessageBox(m_hWnd, batch_text::Inserted(kNotStored, name, profile), MB_ICONSTOP);
        return FALSE;
    }
    WriteSettingString("General", "BatchLUScenario", name);
    SaveLastUsedProfile(m_scenario, profile);
    return TRUE;
}

void CScenarioEditorPage::OnReset()
{
    // Cancel: the steps' dialogs go while the page still stands (a child cannot be destroyed
    // on its own once its parent is going), and the steps with the tree.
    ClearTree();
    CContextHelpPage::OnReset();
}

// The order matters: TakeData fills m_scenario, the structure check and ValidateFunctions then
// judge that content, and only a scenario that passed is offered for saving. Each FALSE keeps the
// wizard open.
BOOL CScenarioEditorPage::OnWizardFinish()
{
    if (!TakeData())
        return FALSE;
    if (!CheckScenarioStructure(m_scenario, m_hWnd, m_bag))
        return FALSE;
    if (!ValidateFunctions())
        return FALSE;
    // An empty name is treated like a new scenario, since there is nothing to store it under. No
    // goes on without saving; Cancel, or Yes followed by a cancelled or failed save, returns to
    // the page.
    if (m_scenario->GetName().IsEmpty() || m_new) {
        const int answer
            = AppMessageBox(m_hWnd, kNotSavedQuestion, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL || (answer == IDYES && !SaveThroughDialog(TRUE)))
            return FALSE;
    } else if (!StoreNamedScenario()) {
        return FALSE;
    }
    HideFunction(); // its values are in; its dialogs go before the page does
    return TRUE;
}

LRESULT CScenarioEditorPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_EDITOR_TREE) {
            const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
            if (hdr->code == TVN_SELCHANGED) {
                // A group item's data is 0, so selecting a group passes null and clears the panel.
                ShowFunction(reinterpret_cast<IScenarioFunction*>(tv->itemNew.lParam));
            } else if (hdr->code == TVN_DELETEITEM) {
                // The item's reference ends with it.
                const auto f = ComPtr<IScenarioFunction>::Adopt(
                    reinterpret_cast<IScenarioFunction*>(tv->itemOld.lParam));
                // f releases the step only at the end of this block, so the step is still alive
                // while HideFunction reads and destroys its dialogs.
                if (f && f.Get() == m_shown)
                    HideFunction();
            }
        } else if (hdr->idFrom == IDC_EDITOR_TABS && m_shown) {
            HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
            if (hdr->code == TCN_SELCHANGING) {
                // Taken as they stand: switching pages is never refused.
                if (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pageWindows.size())
                    && m_pageWindows[static_cast<size_t>(m_currentPage)])
                    m_shown->GetDialogValues(m_pageWindows[static_cast<size_t>(m_currentPage)],
                        m_bag, m_currentPage, FALSE);
                // For TCN_SELCHANGING, FALSE lets the switch go ahead.
                return FALSE;
            }
            if (hdr->code == TCN_SELCHANGE) {
                const int page
                    = TabPage(tabs, static_cast<int>(::SendMessage(tabs, TCM_GETCURSEL, 0, 0)));
                ShowPage(page);
                // The page was filled when the step was selected. It is filled again because the
                // pages visited since may have changed the step's values or the bag.
                if (page >= 0 && page < static_cast<int>(m_pageWindows.size()))
                    if (HWND shown = m_pageWindows[static_cast<size_t>(page)])
                        m_shown->SetDialogValues(shown, m_bag, page);
            }
        }
    }
    // The message number comes from a function call at run time, so it is compared here and cannot
    // be a case label.
    if (message == GetScenarioFunctionTabStatusMessage()) {
        SyncTabs();
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_EDITOR_ADD:
            OnAdd();
            return 0;
        case IDC_EDITOR_DELETE:
            OnDelete();
            return 0;
        case IDC_EDITOR_UP:
            OnMove(TRUE);
            return 0;
        case IDC_EDITOR_DOWN:
            OnMove(FALSE);
            return 0;
        case IDC_EDITOR_NEW:
            NewScenario();
            Repaint();
            return 0;
        case IDC_EDITOR_LOAD:
            OnLoad();
            return 0;
        case IDC_EDITOR_MANAGE:
            OnManage();
            return 0;
        case IDC_EDITOR_SAVE:
            OnSave();
            return 0;
        default:
            break;
        }
    }
    // WM_DESTROY reaches the page while its child windows still exist, so the tree can still send
    // TVN_DELETEITEM and the steps are released. After OnReset the tree is already empty and this
    // finds nothing to do.
    if (message == WM_DESTROY)
        ClearTree();
    return CContextHelpPage::WindowProc(message, wParam, lParam);
}
