// batch/scenario_dialogs.cpp
//
// The predefined scenarios, the available functions dialog, the scenario tree, and export and
// import of scenarios.
#include "batch/scenario_dialogs.h"

#include "batch/internal/batch_texts.h"
#include "batch/scenario.h"
#include "batch/scenario_function.h"
#include "batch/scenario_store.h"
#include "core/dialogs/check_tree.h"
#include "core/file_functions.h"
#include "core/string_resources.h"
#include "imagewindow/image_function.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kNoScenarios = "The file \"%1\" holds no scenario that can be read.";
constexpr const char* kDamagedProfiles
    = "Some scenarios of the file \"%1\" are damaged and were not imported.";
constexpr const char* kScenarioFilter
    = "Glimmora save scenario (*.sav)|*.sav|All Files (*.*)|*.*||";

void AddTo(CScenario* s, DWORD id, bool wholeSet)
{
    IScenarioFunction* f = nullptr;
    if (FAILED(CreateScenarioFunction(&f, id)) || !f)
        return; // a step that cannot be made is left out
    if (wholeSet)
        s->AddToAllImages(f);
    else
        s->AddToEveryImage(f);
}

struct PredefinedRow {
    const char* name;
    std::initializer_list<DWORD> every;
    std::initializer_list<DWORD> all;
};

const PredefinedRow kBuilders[] = {
    { "Convert format", { 16011, 16000, 1490, 16001 }, {} },
    { "Export thumbnails", { 16011, 16000, 16010, 16009, 16004, 16001 }, {} },
    { "HTML Generator", { 16011 }, { 16008 } },
    { "Contact Sheet", { 16011 }, { 16014 } },
    { "Stamp", { 16011, 16000, 1600, 16001 }, {} },
    { "Edge", { 16011, 16000, 1000, 16001 }, {} },
    { "Frame", { 16011, 16000, 1610, 16001 }, {} },
    { "Create Multipage Image", { 16011, 16015 }, {} },
    { "Slideshow Creator", { 16011 }, { 16016 } },
};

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

} // namespace

CScenario* BuildPredefinedScenario(LPCTSTR name)
{
    for (const PredefinedRow& row : kBuilders) {
        if (!name || std::strcmp(row.name, name) != 0)
            continue;
        auto* s = new CScenario;
        s->SetName(row.name);
        for (DWORD id : row.every)
            AddTo(s, id, false);
        for (DWORD id : row.all)
            AddTo(s, id, true);
        return s;
    }
    if (name && std::strcmp(name, "Rename files") == 0) {
        // The file operation comes between the name and the destination in the page order.
        auto* s = new CScenario;
        s->SetName(name);
        AddTo(s, 16011, false);
        AddTo(s, 16010, false);
        AddTo(s, 16012, true);
        AddTo(s, 16000, false);
        return s;
    }
    return nullptr;
}

// ---- Available functions ------------------------------------------------------------------------

CAvailableFunctionsDlg::CAvailableFunctionsDlg(CWnd* parent)
{
    InitModalIndirect(FindBatchDialog(IDD_BATCH_FUNCTIONS), parent);
}

BOOL CAvailableFunctionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_FUNCTIONS_LIST);
    auto add = [&](DWORD id, LPCTSTR name) {
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        m_ids.push_back(id);
    };
    for (int i = 0; i < GetScenarioFunctionCount(); ++i) {
        const ScenarioFunctionInfo* row = GetScenarioFunctionInfo(i);
        if (row->hidden || row->listMask == 0 || row->id == kFuncGeneral)
            continue;
        ComPtr<IScenarioFunction> probe;
        if (FAILED(CreateScenarioFunction(probe.GetAddressOf(), row->id)) || !probe)
            continue; // a step of a layer that is not there
        add(row->id, row->name);
    }
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo* row = GetImageFunctionInfo(i);
        if ((row->hiddenFromScenarios & 1) || row->selectionUse == SELECTION_REQUIRED)
            continue;
        add(row->id, row->name);
    }
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    ShowChoice();
    return TRUE;
}

void CAvailableFunctionsDlg::ShowChoice()
{
    const int index
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_FUNCTIONS_LIST, LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(m_ids.size()))
        return;
    const DWORD id = m_ids[static_cast<size_t>(index)];
    DWORD mask = 1;
    CString description;
    if (const ScenarioFunctionInfo* row = FindScenarioFunctionInfo(id)) {
        mask = row->listMask;
        description = row->description;
    } else if (const ImageFunctionInfo* image = FindImageFunctionInfo(id)) {
        description = image->description;
    }
    ::SetDlgItemText(m_hWnd, IDC_FUNCTIONS_DESCRIPTION, description);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FUNCTIONS_EVERY), (mask & 1) != 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FUNCTIONS_ALL), (mask & 2) != 0);
    const int group = (mask & 1) ? 0 : 1;
    ::CheckRadioButton(m_hWnd, IDC_FUNCTIONS_EVERY, IDC_FUNCTIONS_ALL, IDC_FUNCTIONS_EVERY + group);
}

void CAvailableFunctionsDlg::OnOK()
{
    const int index
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_FUNCTIONS_LIST, LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(m_ids.size()))
        return;
    m_id = m_ids[static_cast<size_t>(index)];
    m_group = ::IsDlgButtonChecked(m_hWnd, IDC_FUNCTIONS_ALL) == BST_CHECKED ? 1 : 0;
    EndDialog(IDOK);
}

LRESULT CAvailableFunctionsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_FUNCTIONS_LIST) {
        if (HIWORD(wParam) == LBN_SELCHANGE)
            ShowChoice();
        else if (HIWORD(wParam) == LBN_DBLCLK)
            OnOK();
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- The scenario tree
// -------------------------------------------------------------------------------

CScenarioManagerDlg::CScenarioManagerDlg(CWnd* parent, BOOL choose)
    : m_choose(choose)
{
    InitModalIndirect(FindBatchDialog(IDD_BATCH_SCENARIO_MANAGER), parent);
}

BOOL CScenarioManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowText(m_hWnd, m_choose ? "Load scenario" : "Import, Export, Delete scenario");
    if (m_choose)
        for (int id : { IDC_SCENARIOS_IMPORT, IDC_SCENARIOS_EXPORT, IDC_SCENARIOS_DELETE })
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    else
        ::ShowWindow(::GetDlgItem(m_hWnd, IDOK), SW_HIDE);
    Fill();
    UpdateButtons();
    return TRUE;
}

void CScenarioManagerDlg::Fill()
{
    HWND tree = ::GetDlgItem(m_hWnd, IDC_SCENARIOS_TREE);
    ::SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    CPtrArray predefined, saved;
    AddPredefinedScenarios(&predefined);
    AddSavedScenarios(&saved, nullptr);
    // Item data: 1 a predefined root, 0 anything else.
    for (INT_PTR i = 0; i < predefined.GetSize(); ++i) {
        const auto* entry = static_cast<ScenarioListEntry*>(predefined[i]);
        if (entry->name == "Acquire scenario" || entry->name == "Wia Get Scenario")
            continue; // the acquisition wizards' own
        HTREEITEM root = InsertTreeItem(tree, TVI_ROOT, entry->name + " (predefined)", 1);
        for (INT_PTR k = 0; k < saved.GetSize(); ++k) {
            const auto* stored = static_cast<ScenarioListEntry*>(saved[k]);
            if (stored->name != entry->name)
                continue;
            for (INT_PTR p = 0; p < stored->profiles.GetSize(); ++p)
                if (stored->profiles[p] != kLastUsedProfileStream)
                    InsertTreeItem(tree, root, stored->profiles[p], 0);
        }
    }
    for (INT_PTR k = 0; k < saved.GetSize(); ++k) {
        const auto* stored = static_cast<ScenarioListEntry*>(saved[k]);
        if (!IsScenarioNameUnused(&predefined, stored->name))
            continue;
        HTREEITEM root = InsertTreeItem(tree, TVI_ROOT, stored->name, 0);
        for (INT_PTR p = 0; p < stored->profiles.GetSize(); ++p)
            if (stored->profiles[p] != kLastUsedProfileStream)
                InsertTreeItem(tree, root, stored->profiles[p], 0);
    }
    DeleteScenarioListEntries(&predefined);
    DeleteScenarioListEntries(&saved);
}

BOOL CScenarioManagerDlg::Selection(
    CString* name, CString* profile, BOOL* predefined, BOOL* isRoot) const
{
    HWND tree = ::GetDlgItem(m_hWnd, IDC_SCENARIOS_TREE);
    HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET);
    if (!item)
        return FALSE;
    HTREEITEM parent = TreeNext(tree, item, TVGN_PARENT);
    HTREEITEM root = parent ? parent : item;
    *predefined = GetTreeItemData(tree, root) == 1;
    *name = ItemText(tree, root);
    if (*predefined)
        name->Replace(" (predefined)", "");
    *profile = parent ? ItemText(tree, item) : CString("Default");
    *isRoot = parent == nullptr;
    return TRUE;
}

void CScenarioManagerDlg::Select(LPCTSTR name, LPCTSTR profile)
{
    HWND tree = ::GetDlgItem(m_hWnd, IDC_SCENARIOS_TREE);
    for (HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT); root;
         root = TreeNext(tree, root, TVGN_NEXT)) {
        CString text = ItemText(tree, root);
        if (GetTreeItemData(tree, root) == 1)
            text.Replace(" (predefined)", "");
        if (text != name)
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

void CScenarioManagerDlg::UpdateButtons()
{
    CString name, profile;
    BOOL predefined = FALSE, root = FALSE;
    const BOOL any = Selection(&name, &profile, &predefined, &root);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCENARIOS_DELETE), any && !(predefined && root));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCENARIOS_EXPORT), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), any);
}

void CScenarioManagerDlg::OnDelete()
{
    CString name, profile;
    BOOL predefined = FALSE, root = FALSE;
    if (!Selection(&name, &profile, &predefined, &root))
        return;
    if (predefined && root) {
        AppMessageBox(m_hWnd, "Cannot delete predefined scenario!", MB_ICONSTOP);
        return;
    }
    const CString question = root
        ? batch_text::Inserted("Would you like to delete scenario \"%1\"?", name)
        : batch_text::Inserted(
            "Would you like to delete profile \"%1\" for scenario \"%2\"?", profile, name);
    if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    if (root)
        DeleteScenario(name);
    else
        DeleteProfile(name, profile);
    ::SetDlgItemText(m_hWnd, IDCANCEL, "Close");
    Fill();
    UpdateButtons();
}

void CScenarioManagerDlg::OnOK()
{
    BOOL root = FALSE;
    if (!Selection(&m_name, &m_profile, &m_predefined, &root))
        return;
    EndDialog(IDOK);
}

LRESULT CScenarioManagerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_SCENARIOS_TREE && hdr->code == TVN_SELCHANGED)
            UpdateButtons();
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        CString name, profile;
        BOOL predefined = FALSE, root = FALSE;
        switch (LOWORD(wParam)) {
        case IDC_SCENARIOS_DELETE:
            OnDelete();
            return 0;
        case IDC_SCENARIOS_EXPORT:
            if (Selection(&name, &profile, &predefined, &root))
                ExportScenario(this, name, profile);
            return 0;
        case IDC_SCENARIOS_IMPORT:
            if (ImportScenarios(this, &name, &profile)) {
                Fill();
                Select(name, profile);
                UpdateButtons();
            }
            return 0;
        default:
            break;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- Export and import
// ----------------------------------------------------------------------------

BOOL ExportScenarioToFile(LPCTSTR name, LPCTSTR profile, LPCTSTR path)
{
    if (!name || !*name || !path || !*path)
        return FALSE;
    CScenario* s = new CScenario;
    s->SetName(name);
    if (!LoadScenario(name, profile, s, nullptr)) {
        delete s;
        s = BuildPredefinedScenario(name);
        if (!s)
            return FALSE;
    }
    s->SetProfile(profile && *profile ? profile : "Default");
    // The file is a store of its own: one scenario, one profile.
    if (IsExistingFile(path))
        DeleteFile(path);
    SaveScenario(name, s->GetProfile(), s, path);
    delete s;
    CPtrArray written;
    AddSavedScenarios(&written, path);
    const BOOL ok = written.GetSize() > 0;
    DeleteScenarioListEntries(&written);
    return ok;
}

BOOL ImportScenariosFromFile(HWND owner, LPCTSTR path, CString* lastName, CString* lastProfile)
{
    CPtrArray incoming;
    AddSavedScenarios(&incoming, path);
    if (incoming.GetSize() == 0) {
        DeleteScenarioListEntries(&incoming);
        AppMessageBox(owner, batch_text::Inserted(kNoScenarios, path), MB_ICONEXCLAMATION);
        return FALSE;
    }
    CPtrArray stored;
    AddSavedScenarios(&stored, nullptr);
    BOOL imported = FALSE;
    bool cancelled = false;
    bool unreadable = false;
    for (INT_PTR i = 0; i < incoming.GetSize() && !cancelled; ++i) {
        const auto* entry = static_cast<ScenarioListEntry*>(incoming[i]);
        for (INT_PTR p = 0; p < entry->profiles.GetSize() && !cancelled; ++p) {
            const CString& profile = entry->profiles[p];
            if (profile == kLastUsedProfileStream)
                continue;
            bool exists = false;
            for (INT_PTR k = 0; k < stored.GetSize() && !exists; ++k) {
                const auto* have = static_cast<ScenarioListEntry*>(stored[k]);
                if (have->name != entry->name)
                    continue;
                for (INT_PTR q = 0; q < have->profiles.GetSize(); ++q)
                    exists = exists || have->profiles[q] == profile;
            }
            if (exists) {
                const CString question = batch_text::Inserted(
                    "Scenario: %1, profile: %2, already exists.\nWould you like to overwrite it?",
                    entry->name, profile);
                const int answer
                    = AppMessageBox(owner, question, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
                if (answer == IDCANCEL) {
                    cancelled = true;
                    break;
                }
                if (answer != IDYES)
                    continue;
            }
            CScenario s;
            s.SetName(entry->name);
            if (!LoadScenario(entry->name, profile, &s, path)) {
                unreadable = true; // a damaged profile never reaches the store
                continue;
            }
            s.SetProfile(profile);
            SaveScenario(entry->name, profile, &s, nullptr);
            imported = TRUE;
            if (lastName)
                *lastName = entry->name;
            if (lastProfile)
                *lastProfile = profile;
        }
    }
    DeleteScenarioListEntries(&incoming);
    DeleteScenarioListEntries(&stored);
    if (unreadable)
        AppMessageBox(owner, batch_text::Inserted(kDamagedProfiles, path), MB_ICONEXCLAMATION);
    return imported;
}

void ExportScenario(CWnd* owner, LPCTSTR name, LPCTSTR profile)
{
    if (!name || !*name)
        return;
    CFileDialog dialog(
        FALSE, "sav", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kScenarioFilter, owner);
    if (dialog.DoModal() != IDOK)
        return;
    if (!ExportScenarioToFile(name, profile, dialog.GetPathName()))
        AppMessageBox(owner ? owner->m_hWnd : nullptr,
            batch_text::Inserted("Cannot create the file \"%1\"!", dialog.GetPathName()),
            MB_ICONSTOP);
}

BOOL ImportScenarios(CWnd* owner, CString* lastName, CString* lastProfile)
{
    CFileDialog dialog(
        TRUE, "sav", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kScenarioFilter, owner);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    return ImportScenariosFromFile(
        owner ? owner->m_hWnd : nullptr, dialog.GetPathName(), lastName, lastProfile);
}
