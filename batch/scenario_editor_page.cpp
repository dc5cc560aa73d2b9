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
#include "batch/wizard_messages.h"
#include "core/dialogs/check_tree.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <algorithm>

namespace {

constexpr const char* kNotDefined = "Not defined";
constexpr const char* kGroupNames[] = { "For every image", "For all images", "For results" };

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT how)
{
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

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

} // namespace

void PlaceStepDialogInEditor(HWND editor, HWND dialog)
{
    const RECT tabs = EditorChildRect(editor, ::GetDlgItem(editor, IDC_EDITOR_TABS));
    const RECT group = EditorChildRect(editor, ::GetDlgItem(editor, IDC_EDITOR_PROPERTY));
    const RECT now = EditorChildRect(editor, dialog);
    // The group's frame line and a small gap stay clear of the dialog's background.
    constexpr LONG kFrameRoom = 4;
    const LONG top = tabs.bottom + 6;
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
    // The tabs run along the top of the property group; the shown step's dialog sits below
    // them, beside rather than inside the tab control, so that the mouse reaches it.
    RECT group {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_EDITOR_PROPERTY), &group);
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&group.left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&group.right));
    ::MoveWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_TABS), group.left + 10, group.top + 20,
        group.right - group.left - 20, 24, TRUE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_TABS), SW_HIDE);
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_NAME, kNotDefined);
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_PROFILE, "Default");
    UpdateButtons();
    return TRUE;
}

BOOL CScenarioEditorPage::OnSetActive()
{
    if (m_new) {
        CString last;
        if (ReadSettingDword("General", "BatchLoadLUProfile", 0)
            && !(last = ReadSettingString("General", "BatchLUScenario", "")).IsEmpty()) {
            CScenario probe;
            probe.SetName(last);
            CString profile;
            ReadLastUsedProfile(&probe, &profile);
            CScenario loaded;
            loaded.SetName(last);
            loaded.SetProfile(profile);
            if (LoadScenario(last, profile, &loaded, nullptr))
                FillFrom(&loaded);
            else
                NewScenario();
        } else if (::SendMessage(Tree(), TVM_GETCOUNT, 0, 0) == 0) {
            NewScenario();
        }
    }
    if (CPropertySheet* sheet = GetSheet()) {
        ::PostMessage(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
        PostWizardRepaint(sheet->m_hWnd);
        ::SetWindowText(sheet->m_hWnd, m_title);
    }
    return CContextHelpPage::OnSetActive();
}

HTREEITEM CScenarioEditorPage::GroupItem(int group, BOOL create)
{
    if (m_groups[group] || !create)
        return m_groups[group];
    // Groups keep their order whatever order they are made in.
    HTREEITEM after = TVI_FIRST;
    for (int g = 0; g < group; ++g)
        if (m_groups[g])
            after = m_groups[g];
    m_groups[group] = InsertTreeItem(Tree(), TVI_ROOT, kGroupNames[group], 0, after);
    return m_groups[group];
}

IScenarioFunction* CScenarioEditorPage::ItemFunction(HTREEITEM item) const
{
    return item ? reinterpret_cast<IScenarioFunction*>(GetTreeItemData(Tree(), item)) : nullptr;
}

HTREEITEM CScenarioEditorPage::SelectedItem() const
{
    return NextItem(Tree(), nullptr, TVGN_CARET);
}

BOOL CScenarioEditorPage::AddFunction(DWORD id, int group)
{
    if (group < 0 || group > 2)
        return FALSE;
    IScenarioFunction* f = nullptr;
    if (FAILED(CreateScenarioFunction(&f, id)) || !f)
        return FALSE;
    f->Prepare(m_bag, nullptr);
    HTREEITEM parent = GroupItem(group, TRUE);
    HTREEITEM item = InsertTreeItem(Tree(), parent, f->GetName() ? f->GetName() : "",
        reinterpret_cast<LPARAM>(f)); // the item holds the creation's reference
    ::SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    UpdateButtons();
    return TRUE;
}

void CScenarioEditorPage::NewScenario()
{
    HideFunction();
    ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (HTREEITEM& g : m_groups)
        g = nullptr;
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_NAME, kNotDefined);
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_PROFILE, "Default");
    m_new = TRUE;
    UpdateButtons();
}

void CScenarioEditorPage::FillFrom(CScenario* scenario)
{
    NewScenario();
    const CScenario::List lists[]
        = { CScenario::kEveryImage, CScenario::kAllImages, CScenario::kResults };
    for (int group = 0; group < 3; ++group) {
        for (IScenarioFunction* f : scenario->GetList(lists[group])) {
            if (!f || f->GetId() == kFuncGeneral)
                continue; // General has its own page
            IScenarioFunction* copy = nullptr;
            if (FAILED(f->CopyTo(&copy)) || !copy)
                continue;
            copy->Prepare(m_bag, nullptr);
            HTREEITEM parent = GroupItem(group, TRUE);
            InsertTreeItem(Tree(), parent, copy->GetName() ? copy->GetName() : "",
                reinterpret_cast<LPARAM>(copy));
            ::SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        }
    }
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_NAME, scenario->GetName());
    ::SetDlgItemText(m_hWnd, IDC_EDITOR_PROFILE,
        scenario->GetProfile().IsEmpty() ? "Default" : scenario->GetProfile().GetString());
    m_new = FALSE;
    UpdateButtons();
}

void CScenarioEditorPage::RebuildScenario()
{
    if (!m_scenario)
        return;
    ComPtr<IScenarioFunction> general; // held across the clear: its page keeps showing it
    for (IScenarioFunction* f : m_scenario->GetList(CScenario::kEveryImage))
        if (f && f->GetId() == kFuncGeneral && !general)
            general = ComPtr<IScenarioFunction>(f);
    m_scenario->Clear(TRUE);
    if (general)
        m_scenario->AddToEveryImage(general.Detach()); // the list takes the reference over
    for (int group = 0; group < 3; ++group) {
        if (!m_groups[group])
            continue;
        for (HTREEITEM item = NextItem(Tree(), m_groups[group], TVGN_CHILD); item;
             item = NextItem(Tree(), item, TVGN_NEXT)) {
            // The list takes over a reference of its own; the tree item keeps its.
            IScenarioFunction* f = ComPtr<IScenarioFunction>(ItemFunction(item)).Detach();
            if (!f)
                continue;
            if (group == 0)
                m_scenario->AddToEveryImage(f);
            else if (group == 1)
                m_scenario->AddToAllImages(f);
            else
                m_scenario->AddToResults(f);
        }
    }
    m_scenario->SetName(EditText(m_hWnd, IDC_EDITOR_NAME));
    CString profile = EditText(m_hWnd, IDC_EDITOR_PROFILE);
    m_scenario->SetProfile(profile.IsEmpty() ? "Default" : profile.GetString());
    m_scenario->ResetCursors();
}

// ---- the settings of the selected step
// ------------------------------------------------------------

void CScenarioEditorPage::HideFunction()
{
    if (!m_shown)
        return;
    for (size_t i = 0; i < m_pageWindows.size(); ++i)
        if (m_pageWindows[i]) {
            m_shown->GetDialogValues(m_pageWindows[i], m_bag, m_pageIndexes[i], FALSE);
            m_shown->DestroySettingsDialog(m_pageWindows[i], m_pageIndexes[i]);
        }
    m_pageWindows.clear();
    m_pageIndexes.clear();
    m_shown = nullptr;
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
    ::SendMessage(tabs, TCM_DELETEALLITEMS, 0, 0);
    ::ShowWindow(tabs, SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_NOT_SELECTED), SW_SHOW);
}

void CScenarioEditorPage::ShowFunction(IScenarioFunction* f)
{
    HideFunction();
    if (!f)
        return;
    m_shown = f;
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_EDITOR_TABS);
    int count = 0;
    f->GetPageCount(&count);
    for (int p = 0; p < count; ++p) {
        BOOL enabled = TRUE;
        f->IsPageEnabled(&enabled, m_bag, p);
        if (!enabled)
            continue;
        HWND dialog = nullptr;
        f->CreateSettingsDialog(m_hWnd, &dialog, m_bag, p);
        if (!dialog)
            continue;
        f->SetDialogValues(dialog, m_bag, p);
        PlaceStepDialogInEditor(m_hWnd, dialog);
        ::ShowWindow(dialog, SW_HIDE);
        CString title;
        f->GetPageTitle(&title, p);
        TCITEM tab {};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<LPSTR>(title.GetString());
        ::SendMessage(tabs, TCM_INSERTITEM, m_pageWindows.size(), reinterpret_cast<LPARAM>(&tab));
        m_pageWindows.push_back(dialog);
        m_pageIndexes.push_back(p);
    }
    if (m_pageWindows.empty()) {
        m_shown = nullptr;
        return;
    }
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_NOT_SELECTED), SW_HIDE);
    ::ShowWindow(tabs, SW_SHOW);
    int first = 0;
    f->GetCurrentPage(&first);
    ShowPage(first >= 0 && first < static_cast<int>(m_pageWindows.size()) ? first : 0);
}

void CScenarioEditorPage::ShowPage(int page)
{
    m_currentPage = page;
    ::SendDlgItemMessage(m_hWnd, IDC_EDITOR_TABS, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    for (size_t i = 0; i < m_pageWindows.size(); ++i)
        if (static_cast<int>(i) != page)
            ::ShowWindow(m_pageWindows[i], SW_HIDE);
    // Shown above the property group that frames it.
    if (page >= 0 && page < static_cast<int>(m_pageWindows.size())) {
        HWND shown = m_pageWindows[static_cast<size_t>(page)];
        ::ShowWindow(shown, SW_SHOW);
        ::SetWindowPos(shown, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Repaint();
}

void CScenarioEditorPage::Repaint()
{
    // The page changes under dialogs that have just closed: all of it is drawn again.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

BOOL CScenarioEditorPage::TakeShownValues(BOOL check)
{
    if (!m_shown)
        return TRUE;
    for (size_t i = 0; i < m_pageWindows.size(); ++i) {
        if (FAILED(m_shown->GetDialogValues(m_pageWindows[i], m_bag, m_pageIndexes[i], check))) {
            ShowPage(static_cast<int>(i));
            return FALSE;
        }
    }
    return TRUE;
}

// ---- buttons ------------------------------------------------------------------------------------

void CScenarioEditorPage::UpdateButtons()
{
    HTREEITEM item = SelectedItem();
    const BOOL isStep = ItemFunction(item) != nullptr;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_DELETE), isStep);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_UP),
        isStep && NextItem(Tree(), item, TVGN_PREVIOUS) != nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITOR_DOWN),
        isStep && NextItem(Tree(), item, TVGN_NEXT) != nullptr);
}

void CScenarioEditorPage::OnAdd()
{
    CAvailableFunctionsDlg choose(this);
    if (choose.DoModal() == IDOK)
        AddFunction(choose.m_id, choose.m_group);
    Repaint();
}

void CScenarioEditorPage::OnDelete()
{
    HTREEITEM item = SelectedItem();
    IScenarioFunction* f = ItemFunction(item);
    if (!f)
        return;
    if (f == m_shown)
        HideFunction();
    HTREEITEM parent = NextItem(Tree(), item, TVGN_PARENT);
    ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    if (parent && !NextItem(Tree(), parent, TVGN_CHILD)) {
        for (HTREEITEM& g : m_groups)
            if (g == parent)
                g = nullptr;
        ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(parent));
    }
    UpdateButtons();
}

void CScenarioEditorPage::OnMove(BOOL up)
{
    HTREEITEM item = SelectedItem();
    IScenarioFunction* f = ItemFunction(item);
    if (!f)
        return;
    HTREEITEM parent = NextItem(Tree(), item, TVGN_PARENT);
    HTREEITEM after = nullptr;
    if (up) {
        HTREEITEM previous = NextItem(Tree(), item, TVGN_PREVIOUS);
        if (!previous)
            return;
        HTREEITEM before = NextItem(Tree(), previous, TVGN_PREVIOUS);
        after = before ? before : TVI_FIRST;
    } else {
        after = NextItem(Tree(), item, TVGN_NEXT);
        if (!after)
            return;
    }
    // The step moves to a new item; the old one must not let its reference go.
    HideFunction();
    TVITEM tv {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    tv.lParam = 0;
    ::SendMessage(Tree(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    HTREEITEM moved = InsertTreeItem(
        Tree(), parent, f->GetName() ? f->GetName() : "", reinterpret_cast<LPARAM>(f), after);
    ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(moved));
    UpdateButtons();
}

void CScenarioEditorPage::OnLoad()
{
    CScenarioManagerDlg choose(this, TRUE);
    if (choose.DoModal() != IDOK)
        return;
    CScenario* loaded = nullptr;
    if (choose.m_predefined && choose.m_profile == "Default") {
        loaded = BuildPredefinedScenario(choose.m_name);
        if (loaded) {
            CScenario stored;
            stored.SetName(choose.m_name);
            if (LoadScenario(choose.m_name, "Default", &stored, nullptr))
                loaded->CopySettingsFrom(&stored);
        }
    } else {
        loaded = new CScenario;
        loaded->SetName(choose.m_name);
        if (!LoadScenario(choose.m_name, choose.m_profile, loaded, nullptr)) {
            delete loaded;
            loaded = nullptr;
        }
    }
    if (!loaded) {
        AppMessageBox(m_hWnd,
            batch_text::Inserted(
                "Cannot load scenario \"%1\", profile \"%2\".", choose.m_name, choose.m_profile),
            MB_ICONEXCLAMATION);
        return;
    }
    loaded->SetName(choose.m_name);
    loaded->SetProfile(choose.m_profile);
    FillFrom(loaded);
    delete loaded;
}

void CScenarioEditorPage::OnManage()
{
    CScenarioManagerDlg manage(this, FALSE);
    manage.DoModal();
    Repaint();
}

BOOL CScenarioEditorPage::StoreScenario()
{
    const CString name = EditText(m_hWnd, IDC_EDITOR_NAME);
    CPtrArray predefined;
    AddPredefinedScenarios(&predefined);
    const BOOL free = IsScenarioNameUnused(&predefined, name);
    DeleteScenarioListEntries(&predefined);
    if (name.IsEmpty() || name == kNotDefined || !free) {
        AppMessageBox(m_hWnd,
            name.IsEmpty() || name == kNotDefined
                ? CString("Please, specify the scenario name!")
                : batch_text::Inserted(
                    "\"%1\" is a predefined scenario. Please, choose another name.", name),
            MB_ICONSTOP);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_EDITOR_NAME));
        return FALSE;
    }
    RebuildScenario();
    SaveScenario(m_scenario->GetName(), m_scenario->GetProfile(), m_scenario, nullptr);
    WriteSettingString("General", "BatchLUScenario", m_scenario->GetName());
    m_new = FALSE;
    return TRUE;
}

BOOL CScenarioEditorPage::OnWizardFinish()
{
    if (!TakeShownValues(TRUE))
        return FALSE;
    RebuildScenario();
    if (m_scenario->GetList(CScenario::kEveryImage).size()
            + m_scenario->GetList(CScenario::kAllImages).size()
            + m_scenario->GetList(CScenario::kResults).size()
        <= 1) {
        AppMessageBox(
            m_hWnd, "The scenario has no operations. Please, add at least one.", MB_ICONSTOP);
        return FALSE;
    }
    // Every step checks its settings; the first that refuses is shown.
    for (int group = 0; group < 3; ++group) {
        if (!m_groups[group])
            continue;
        for (HTREEITEM item = NextItem(Tree(), m_groups[group], TVGN_CHILD); item;
             item = NextItem(Tree(), item, TVGN_NEXT)) {
            IScenarioFunction* f = ItemFunction(item);
            int page = 0, control = 0;
            if (f && FAILED(f->Validate(m_hWnd, 0, &page, &control))) {
                f->SetCurrentPage(page);
                ::SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
                return FALSE;
            }
        }
    }
    if (!StoreScenario())
        return FALSE;
    HideFunction(); // its values are in; its dialog goes before the page does
    m_scenario->Prepare(m_bag);
    return TRUE;
}

LRESULT CScenarioEditorPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_EDITOR_TREE) {
            const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
            if (hdr->code == TVN_SELCHANGED) {
                ShowFunction(reinterpret_cast<IScenarioFunction*>(tv->itemNew.lParam));
                UpdateButtons();
            } else if (hdr->code == TVN_DELETEITEM) {
                // The item's reference ends with it.
                const auto f = ComPtr<IScenarioFunction>::Adopt(
                    reinterpret_cast<IScenarioFunction*>(tv->itemOld.lParam));
                if (f && f.Get() == m_shown)
                    HideFunction();
            }
        } else if (hdr->idFrom == IDC_EDITOR_TABS) {
            if (hdr->code == TCN_SELCHANGE)
                ShowPage(static_cast<int>(
                    ::SendDlgItemMessage(m_hWnd, IDC_EDITOR_TABS, TCM_GETCURSEL, 0, 0)));
        }
    }
    if (message == GetScenarioFunctionTabStatusMessage() && m_shown) {
        ShowFunction(m_shown);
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
            return 0;
        case IDC_EDITOR_LOAD:
            OnLoad();
            return 0;
        case IDC_EDITOR_MANAGE:
            OnManage();
            return 0;
        case IDC_EDITOR_SAVE:
            if (TakeShownValues(TRUE))
                StoreScenario();
            return 0;
        default:
            break;
        }
    }
    if (message == WM_DESTROY) {
        HideFunction();
        ::SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        for (HTREEITEM& g : m_groups)
            g = nullptr;
    }
    return CContextHelpPage::WindowProc(message, wParam, lParam);
}
