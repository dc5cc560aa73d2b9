// batch/scenario_dialogs.cpp
//
// The predefined scenarios, the pictures of the scenario trees, the available functions dialog,
// and export and import of scenarios. The dialogs over stored scenarios are in
// scenario_tree_dialogs.cpp.
#include "batch/scenario_dialogs.h"

#include "batch/internal/batch_texts.h"
#include "batch/scenario.h"
#include "batch/scenario_function.h"
#include "batch/scenario_store.h"
#include "core/dialogs/check_tree.h"
#include "core/file_functions.h"
#include "core/string_resources.h"
#include "imageedit/image_function.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <initializer_list>
#include <strings.h>

namespace {

// Builds the ready-made scenarios, fills the tree from which a step is chosen, and carries
// scenarios to and from files. Builders and chooser both make steps through CreateScenarioFunction
// and pass over those that cannot be created. Export and import load a profile into a CScenario
// and save it again, with a null path standing for the program's own store and a given path for
// the file. The list entries that AddSavedScenarios puts into an array must be freed with
// DeleteScenarioListEntries on each way out.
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
    // Whichever execution list is chosen, the step also goes to the end of the page order, so the
    // sequence of calls is the sequence of pages.
    if (wholeSet)
        s->AddToAllImages(f);
    else
        s->AddToEveryImage(f);
}

// The ids in every go to list 1 and those in all to list 2. All of every is added first, so a row
// cannot describe a page order that mixes the two; such a scenario is built by separate calls.
struct PredefinedRow {
    const char* name;
    std::initializer_list<DWORD> every;
    std::initializer_list<DWORD> all;
};

// Each row starts with 16011, the General step, which keeps it first in list 1 and in the page
// order.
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

} // namespace

// Names are told apart without regard to case; the scenario takes the name as given.
CScenario* BuildPredefinedScenario(LPCTSTR name)
{
    if (!name)
        return nullptr;
    // The result belongs to the caller, who must delete it. A name that matches neither a row nor
    // one of the special cases below gives null.
    for (const PredefinedRow& row : kBuilders) {
        if (strcasecmp(row.name, name) != 0)
            continue;
        auto* s = new CScenario;
        s->SetName(name);
        for (DWORD id : row.every)
            AddTo(s, id, false);
        for (DWORD id : row.all)
            AddTo(s, id, true);
        return s;
    }
    CScenario* s = nullptr;
    if (strcasecmp(name, "Rename files") == 0) {
        // The file operation comes between the name and the destination in the page order.
        s = new CScenario;
        // The page order becomes 16011, 16010, 16012, 16000, while list 1 holds 16011, 16010,
        // 16000 and list 2 holds 16012 alone.
        AddTo(s, 16011, false);
        AddTo(s, 16010, false);
        AddTo(s, 16012, true);
        AddTo(s, 16000, false);
    } else if (strcasecmp(name, "Acquire scenario") == 0) {
        s = CreateAcquireScenario(nullptr);
    }
    // CreateAcquireScenario sets its own spelling of the name, so the name is set again to keep
    // the caller's upper and lower case.
    if (s)
        s->SetName(name);
    return s;
}

// ---- The pictures of the trees ------------------------------------------------------------------

HIMAGELIST GetScenarioTreeImages()
{
    // The list is made on the first call and shared by the trees that use it from then on, so a
    // caller must not destroy it.
    static HIMAGELIST images = [] {
        constexpr int kSide = kScenarioImageSide;
        HIMAGELIST made
            = ImageList_Create(kSide, kSide, ILC_COLOR32 | ILC_MASK, kScenarioImageCount, 0);
        if (HBITMAP strip = CreateBitmap(
                kSide * kScenarioImageCount, kSide, 1, 32, ScenarioTreePicturePixels())) {
            // The strip holds the pictures side by side, and the image list cuts it by its picture
            // width. Magenta pixels become the transparent part. The list keeps its own copy of
            // the pixels, which is why the bitmap can be deleted right after.
            ImageList_AddMasked(made, strip, RGB(255, 0, 255));
            DeleteObject(strip);
        }
        return made;
    }();
    return images;
}

HTREEITEM InsertScenarioTreeItem(
    HWND tree, HTREEITEM parent, LPCTSTR text, int image, LPARAM data, HTREEITEM after)
{
    TVINSERTSTRUCT insert {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The structure wants a non-const pointer, although an insert only reads the text. A null text
    // is shown as an empty one.
    insert.item.pszText = const_cast<LPSTR>(text ? text : "");
    insert.item.iImage = image;
    // Without this the item would switch to picture 0 while it is selected.
    insert.item.iSelectedImage = image;
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

// ---- Available functions ------------------------------------------------------------------------

namespace {

// Item data of the tree's groups and categories; a step's item holds its id (above 0).
constexpr LPARAM kEveryImageRoot = -1;
// The roots carry their list number negated, so OnOK gets the group back by changing the sign: -2
// gives 2.
constexpr LPARAM kAllImagesRoot = -2;
constexpr LPARAM kImageCategory = -999;
constexpr LPARAM kFileCategory = -998;

struct ChooserText {
    LPARAM data;
    const char* text;
};
const ChooserText kChooserTexts[] = {
    { kEveryImageRoot, "Group of functions which will be applied to every image." },
    { kAllImagesRoot, "Group of function which perform operation on all images." },
    { -4,
        "Group of functions which will be applied to resulting files after processing of every "
        "image or group processing" },
    { kImageCategory, "Operations on image" },
    { kFileCategory, "Operations on files" },
};

} // namespace

CAvailableFunctionsDlg::CAvailableFunctionsDlg(CWnd* parent)
{
    InitModalIndirect(FindBatchDialog(IDD_BATCH_FUNCTIONS), parent);
    m_nIDHelp = 8900;
}

HWND CAvailableFunctionsDlg::Tree() const
{
    return ::GetDlgItem(m_hWnd, IDC_FUNCTIONS_TREE);
}

// Finds the category below the root or adds it on first need, so a root shows no empty categories.
// Any category other than 1 is taken as the file category; OnInitDialog lets only 1 and 2 through.
HTREEITEM CAvailableFunctionsDlg::CategoryItem(HTREEITEM root, DWORD category)
{
    const LPARAM data = category == 1 ? kImageCategory : kFileCategory;
    for (HTREEITEM item = TreeNext(Tree(), root, TVGN_CHILD); item;
         item = TreeNext(Tree(), item, TVGN_NEXT))
        if (GetTreeItemData(Tree(), item) == data)
            return item;
    return InsertScenarioTreeItem(Tree(), root, GetScenarioCategoryName(category),
        category == 1 ? kScenarioImageImageCategory : kScenarioImageFileCategory, data, TVI_SORT);
}

BOOL CAvailableFunctionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND tree = Tree();
    ::SendMessage(
        tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(GetScenarioTreeImages()));
    const HTREEITEM roots[2] = {
        InsertScenarioTreeItem(
            tree, TVI_ROOT, "For every image", kScenarioImageEveryImage, kEveryImageRoot),
        InsertScenarioTreeItem(
            tree, TVI_ROOT, "For all images", kScenarioImageAllImages, kAllImagesRoot),
    };
    for (int i = 0; i < GetScenarioFunctionCount(); ++i) {
        const ScenarioFunctionInfo* row = GetScenarioFunctionInfo(i);
        if (row->category != 1 && row->category != 2)
            continue;
        // The step is created only to learn whether it can be; the reference is released at the
        // end of each pass.
        ComPtr<IScenarioFunction> probe;
        // A hidden step would be an item the editor's tree never shows.
        if (row->listMask == 0 || row->hidden
            || FAILED(CreateScenarioFunction(probe.GetAddressOf(), row->id)) || !probe)
            continue; // never offered, or a step of a layer that is not there
        // Bit 0 of the mask stands for the first root and bit 1 for the second. A mask of 3 puts
        // the step under both, and a mask of 4 under neither.
        for (int group = 0; group < 2; ++group)
            if (row->listMask & (1u << group))
                InsertScenarioTreeItem(tree, CategoryItem(roots[group], row->category), row->name,
                    kScenarioImageFunction, static_cast<LPARAM>(row->id), TVI_SORT);
    }
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo* row = GetImageFunctionInfo(i);
        if ((row->hiddenFromScenarios & 1) || row->selectionUse == SELECTION_REQUIRED)
            continue;
        // Image functions go under the first root only. ShowChoice counts on their ids being below
        // kFirstBuiltInFunction, since the item data is all it has to tell the two tables apart.
        InsertScenarioTreeItem(tree, CategoryItem(roots[0], 1), row->name, kScenarioImageFunction,
            static_cast<LPARAM>(row->id), TVI_SORT);
    }
    ::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[0]));
    // Brings the description and the OK button in line with the tree before the dialog is shown.
    ShowChoice();
    return TRUE;
}

void CAvailableFunctionsDlg::ShowChoice()
{
    HTREEITEM item = TreeNext(Tree(), nullptr, TVGN_CARET);
    // With nothing selected data is 0, which matches none of the texts, so the description is
    // emptied and OK is disabled.
    const LPARAM data = item ? GetTreeItemData(Tree(), item) : 0;
    CString description;
    // The value alone decides where the text comes from: large ids are looked up among the
    // built-in steps, smaller positive ones among the image functions, and the rest are groups and
    // categories.
    if (data >= static_cast<LPARAM>(kFirstBuiltInFunction)) {
        if (const ScenarioFunctionInfo* row = FindScenarioFunctionInfo(static_cast<DWORD>(data)))
            description = row->description;
    } else if (data > 0) {
        if (const ImageFunctionInfo* row = FindImageFunctionInfo(static_cast<DWORD>(data)))
            description = row->description;
    } else {
        for (const ChooserText& text : kChooserTexts)
            if (text.data == data)
                description = text.text;
    }
    ::SetDlgItemText(m_hWnd, IDC_FUNCTIONS_DESCRIPTION, description);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), data > 0);
}

void CAvailableFunctionsDlg::OnOK()
{
    HWND tree = Tree();
    HTREEITEM item = TreeNext(tree, nullptr, TVGN_CARET);
    const LPARAM data = item ? GetTreeItemData(tree, item) : 0;
    if (data <= 0)
        return; // a group or a category: nothing to add
    // Steps always sit two levels below a root, under a category, so the parent of the parent is
    // the group.
    HTREEITEM root = TreeNext(tree, TreeNext(tree, item, TVGN_PARENT), TVGN_PARENT);
    m_id = static_cast<int>(data);
    // For a step below "For all images" the root's data is -2 and m_group becomes 2. The caller
    // reads m_id and m_group after the dialog has closed with IDOK.
    m_group = root ? static_cast<int>(-GetTreeItemData(tree, root)) : 0;
    EndDialog(IDOK);
}

LRESULT CAvailableFunctionsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A double click acts on the selected item through OnOK, which returns without closing for a
    // group or category, so opening a branch that way still works. Both notifications go on to the
    // base class afterwards.
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_FUNCTIONS_TREE && hdr->code == TVN_SELCHANGED)
            ShowChoice();
        else if (hdr->idFrom == IDC_FUNCTIONS_TREE && hdr->code == NM_DBLCLK)
            OnOK();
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
    // A stored scenario goes before a predefined one of the same name. After a failed load the
    // object may be partly filled, so it is thrown away and not reused for the predefined steps.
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
    // Success is judged by reading the file back: the export counts as done when at least one
    // scenario is listed in it.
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
    // This list is taken once, before the loop, so profiles imported during the loop do not count
    // as existing ones.
    CPtrArray stored;
    AddSavedScenarios(&stored, nullptr);
    BOOL imported = FALSE;
    bool cancelled = false;
    bool unreadable = false;
    for (INT_PTR i = 0; i < incoming.GetSize() && !cancelled; ++i) {
        const auto* entry = static_cast<ScenarioListEntry*>(incoming[i]);
        for (INT_PTR p = 0; p < entry->profiles.GetSize() && !cancelled; ++p) {
            const CString& profile = entry->profiles[p];
            // The last-used profile is passed over without a question and is not imported.
            if (profile == kLastUsedProfileStream)
                continue;
            bool exists = false;
            // The search goes on over entries of the same name until one of them has the profile,
            // so a name alone is no conflict.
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
                    // Cancel ends both loops but undoes nothing: profiles saved before it stay in
                    // the store, and the return value still reports them. No skips just this one
                    // profile.
                    cancelled = true;
                    break;
                }
                if (answer != IDYES)
                    continue;
            }
            // A new scenario for each profile keeps steps from an earlier or failed load out of
            // the next one.
            CScenario s;
            s.SetName(entry->name);
            if (!LoadScenario(entry->name, profile, &s, path)) {
                unreadable = true; // a damaged profile never reaches the store
                continue;
            }
            // The save comes only after the whole profile has loaded, so an existing profile is
            // not replaced by half of a new one.
            s.SetProfile(profile);
            SaveScenario(entry->name, profile, &s, nullptr);
            imported = TRUE;
            // Overwritten on each success, so the caller ends up with the last profile imported;
            // both strings stay untouched when none was.
            if (lastName)
                *lastName = entry->name;
            if (lastProfile)
                *lastProfile = profile;
        }
    }
    DeleteScenarioListEntries(&incoming);
    DeleteScenarioListEntries(&stored);
    // Reported once after the loop, however many profiles were damaged, and also when others were
    // imported.
    if (unreadable)
        AppMessageBox(owner, batch_text::Inserted(kDamagedProfiles, path), MB_ICONEXCLAMATION);
    return imported;
}

void ExportScenario(CWnd* owner, LPCTSTR name, LPCTSTR profile)
{
    if (!name || !*name)
        return;
    // The overwrite prompt matters here, because ExportScenarioToFile deletes an existing file
    // without asking.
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
    // The dialog accepts only a file that exists; whether it holds scenarios is found out by
    // ImportScenariosFromFile, which shows its own messages.
    CFileDialog dialog(
        TRUE, "sav", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kScenarioFilter, owner);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    return ImportScenariosFromFile(
        owner ? owner->m_hWnd : nullptr, dialog.GetPathName(), lastName, lastProfile);
}
