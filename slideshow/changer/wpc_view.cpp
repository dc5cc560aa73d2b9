// slideshow/changer/wpc_view.cpp
//
// The changer window's form: its template, the profiles, the engine's options and page.
#include "slideshow/changer/wpc_view.h"

#include "album/album_storage.h"
#include "core/corva_doc.h"
#include "core/data_folders.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/path_functions.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "slideshow/changer/wpc_document.h"

#include <algorithm>
#include <iterator>
#include <string>

// Runs a form that lists the *.kdw profiles of one folder, hosts the engine's own page below them
// and edits two of the engine's options. The document holds the current profile and hands out the
// engine, which the methods here ask for afresh instead of keeping a pointer. Options go round as
// one whole record that is read, changed and set again. The page's edits go through ExchangePage:
// 2 before a save, a switch or a start, 1 once a profile is loaded. Work arrives through
// OnCommand, through the document's hints in OnUpdate, and through two registered messages in
// WindowProc.
IMPLEMENT_DYNCREATE(CWPCView, CFormView)

namespace {

constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPush = kTab | BS_PUSHBUTTON;
// For controls that are never looked up. The profile group box has an identifier of its own
// because CreateEnginePage measures it to place the page.
constexpr WORD kStatic = 0xFFFF;

// The engine's page goes below the profile box, as wide as both boxes.
const DLGITEMTEMPLATE kFormItems[] = {
    { "Button", "Profile", IDC_WPC_PROFILE_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 4, 2, 194, 68 },
    { "ComboBox", "", IDC_WPC_PROFILE, kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0, 10, 16,
        182, 100 },
    { "Button", "&New...", IDC_WPC_NEW, kPush, 0, 10, 38, 58, 14 },
    { "Button", "De&lete", IDC_WPC_DELETE, kPush, 0, 72, 38, 58, 14 },
    { "Button", "&Save", IDC_WPC_SAVE, kPush, 0, 134, 38, 58, 14 },
    { "Button", "Options", kStatic, WS_VISIBLE | BS_GROUPBOX, 0, 202, 2, 102, 68 },
    { "Static", "Display:", kStatic, WS_VISIBLE, 0, 208, 13, 40, 8 },
    { "ComboBox", "", IDC_WPC_DISPLAY, kTab | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 208, 22, 90, 80 },
    { "Button", "Run at startup", IDC_WPC_RUN_AT_STARTUP, kTab | BS_AUTOCHECKBOX, 0, 208, 38, 90,
        10 },
    { "Button", "Start Changer", IDC_WPC_START, kPush, 0, 208, 51, 90, 14 },
};
// The size leaves a margin of 4 units past the Options box: 202 + 102 + 4 = 308 wide and 2 + 68 +
// 4 = 74 high.
const DLGTEMPLATE kForm = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 308, 74,
    kFormItems, static_cast<WORD>(std::size(kFormItems)) };

// The position in this table is the meaning of the choice: ShowOptions and OnDisplayChanged use 0,
// 1 and 2 as numbers. The display box therefore has no CBS_SORT, unlike the profile box.
const char* const kDisplayNames[] = { "Center", "Tile", "Stretch" };

UINT SetImageMessage()
{
    // The number is given out at run time and is the same for every program that registers the
    // same text, so one registration is enough.
    static const UINT message = RegisterWindowMessage(kChangerSetImageMessage);
    return message;
}

UINT FindImageMessage()
{
    static const UINT message = RegisterWindowMessage(kChangerFindImageMessage);
    return message;
}

// The engine's options record with its two texts freed when it goes.
struct Options {
    // Zeroed, so that the destructor also works when ReadOptions stops early: SysFreeString
    // ignores a null text. Don't copy an Options, since both copies would free the same two texts.
    SKdxChangerOptions record {};
    ~Options()
    {
        SysFreeString(record.bstrWallpaper);
        SysFreeString(record.bstrPattern);
    }
};

// The document's engine and its options; false without a document, an engine or options.
bool ReadOptions(CWPCDoc* doc, ComPtr<IKdxChanger>& engine, Options& options)
{
    return doc && SUCCEEDED(doc->GetEngine(engine.GetAddressOf()))
        && SUCCEEDED(engine->GetOptions(&options.record));
}

// A choice in a drop-down list: from the open list when it closes, or by the keys while it is
// closed.
bool SelectionMade(HWND combo, WORD code)
{
    // Moving through the open list with the arrow keys sends CBN_SELCHANGE for each row. Those are
    // skipped, or passing over five profiles would load all five.
    return code == CBN_SELENDOK
        || (code == CBN_SELCHANGE && !::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
}

} // namespace

CWPCView::CWPCView()
    : CFormView(&kForm)
{
}

CWPCDoc* CWPCView::GetWPCDoc() const
{
    // Null while no document is attached or when it is of another class, so callers test the
    // result.
    return dynamic_cast<CWPCDoc*>(m_pDocument);
}

// ---- set-up ------------------------------------------------------------------------------------

void CWPCView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    // The list must be filled before SelectProfile searches it. Its entries and the name searched
    // for are both made by GetFileName with TRUE, so the two texts can match.
    FillProfiles();
    CWPCDoc* doc = GetWPCDoc();
    if (doc)
        SelectProfile(GetFileName(doc->GetPathName(), TRUE));
    HWND display = Item(IDC_WPC_DISPLAY);
    ::SendMessage(display, CB_RESETCONTENT, 0, 0);
    for (const char* name : kDisplayNames)
        ::SendMessage(display, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Comes after the rows are added, because a selection can't be set in an empty list.
    ShowOptions();
}

void CWPCView::FillProfiles()
{
    HWND combo = Item(IDC_WPC_PROFILE);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    WIN32_FIND_DATA found {};
    HANDLE find = FindFirstFile(CombinePath(GetWpcFolder(), "*.kdw"), &found);
    // Without a single match the list stays empty, and there is no search handle to close.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // A folder whose name ends in .kdw matches the pattern too. The continue still goes
        // through FindNextFile in the loop's condition.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const CString name = GetFileName(found.cFileName, TRUE);
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
    } while (FindNextFile(find, &found));
    FindClose(find);
}

// CB_SELECTSTRING takes the first entry that begins with the name, in any case. In the sorted list
// "Nature" stands before "Nature 2", so the full name wins when it is there. With nothing selected
// the Delete button is enabled, and OnDeleteProfile turns the click away itself.
void CWPCView::SelectProfile(LPCTSTR name)
{
    ::SendMessage(Item(IDC_WPC_PROFILE), CB_SELECTSTRING, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(name));
    ::EnableWindow(Item(IDC_WPC_DELETE), SelectedProfile().CompareNoCase("Default") != 0);
}

CString CWPCView::SelectedProfile() const
{
    HWND combo = Item(IDC_WPC_PROFILE);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return CString();
    // CB_GETLBTEXT is not told the size of the buffer, so entries in this list have to stay
    // shorter than MAX_PATH.
    char text[MAX_PATH] = {};
    ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return CString(text);
}

// ---- the document's hints
// ------------------------------------------------------------------------

void CWPCView::OnUpdate(CView* pSender, LPARAM lHint, CObject*)
{
    // The hint travels as an address in lHint and works both ways: queries are answered by writing
    // into its param, which the sender reads after the call. An update without a hint is ignored,
    // and so is one this view sent itself.
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    if (!hint || pSender == this)
        return;
    switch (hint->code) {
    case kHintReloadFinished:
        ExchangePage(1);
        break;
    case kHintQueryPane:
        hint->param = m_pane;
        break;
    case kHintQueryViewStyle:
        hint->param = 9; // the changer form's view style
        break;
    case kHintSetPane:
        m_pane = static_cast<DWORD>(hint->param);
        break;
    case kHintQueryFormSize:
        if (auto* rect = reinterpret_cast<RECT*>(hint->param)) {
            // The total takes in the engine's page only after CreateEnginePage has run, so
            // kHintPanesChanged has to come before this query. FitFormPane passes a rectangle at
            // 0,0, so right and bottom come out as plain width and height.
            const SIZE total = GetTotalSize();
            rect->right = rect->left + total.cx;
            rect->bottom = rect->top + total.cy;
        }
        break;
    case kHintStoreEdits:
        ExchangePage(2);
        break;
    case kHintPanesChanged:
        CreateEnginePage();
        break;
    default:
        break;
    }
}

// Does nothing without a document or an engine, so callers need no test of their own.
// UpdateFromPage carries data both ways, as direction tells.
void CWPCView::ExchangePage(ULONG direction)
{
    CWPCDoc* doc = GetWPCDoc();
    ComPtr<IKdxChanger> engine;
    if (doc && SUCCEEDED(doc->GetEngine(engine.GetAddressOf())))
        engine->UpdateFromPage(direction);
}

void CWPCView::CreateEnginePage()
{
    CWPCDoc* doc = GetWPCDoc();
    ComPtr<IKdxChanger> engine;
    if (doc && SUCCEEDED(doc->GetEngine(engine.GetAddressOf()))) {
        HWND page = nullptr;
        // An existing page is used again and only put back in its place, so kHintPanesChanged may
        // arrive more than once.
        engine->GetPage(&page);
        if (!page) {
            engine->SetSiteWindow(m_hWnd);
            engine->CreatePage(m_hWnd, &page);
        }
        if (page) {
            // The page goes 4 pixels under the profile box and keeps its own size: SWP_NOSIZE
            // makes the two zeros count for nothing.
            const RECT box = ChildRect(m_hWnd, Item(IDC_WPC_PROFILE_GROUP));
            ::SetWindowPos(page, nullptr, box.left, box.bottom + 4, 0, 0,
                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            // The form's scroll area covers the page too.
            RECT placed = ChildRect(m_hWnd, page);
            SIZE total = GetTotalSize();
            // The total only grows. With a width of 460 and a page ending at 500 it becomes 504,
            // and a further call with the page in the same place leaves it at 504.
            total.cx = std::max(total.cx, placed.right + 4);
            total.cy = std::max(total.cy, placed.bottom + 4);
            SetScrollSizes(MM_TEXT, total);
        }
    }
    ShowOptions();
}

void CWPCView::ShowOptions()
{
    CWPCDoc* doc = GetWPCDoc();
    ComPtr<IKdxChanger> engine;
    Options options;
    // Without options the controls keep what they show.
    if (!ReadOptions(doc, engine, options))
        return;
    ::CheckDlgButton(m_hWnd, IDC_WPC_RUN_AT_STARTUP, (options.record.dwOptions & 1u) ? 1 : 0);
    // Style 2 goes before the tile flag: style 2 with tile 1 shows Stretch, style 0 with tile 1
    // shows Tile, and anything else shows Center. Setting the selection from code sends no
    // CBN_SELCHANGE, so this doesn't come back as a change by the user.
    const int display = options.record.dwStyle == 2 ? 2 : options.record.dwTile == 1 ? 1 : 0;
    ::SendMessage(Item(IDC_WPC_DISPLAY), CB_SETCURSEL, display, 0);
}

// ---- the form's controls
// --------------------------------------------------------------------------

BOOL CWPCView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case IDC_WPC_DISPLAY:
        if (SelectionMade(Item(IDC_WPC_DISPLAY), code))
            OnDisplayChanged();
        // Notifications that are not a choice, such as the list opening, also end here and don't
        // reach the base class.
        return TRUE;
    case IDC_WPC_PROFILE:
        if (SelectionMade(Item(IDC_WPC_PROFILE), code))
            OnProfileChanged();
        return TRUE;
    case IDC_WPC_RUN_AT_STARTUP:
        if (code == BN_CLICKED)
            OnRunAtStartup();
        return TRUE;
    // The push buttons have no BS_NOTIFY style, so their notification code is not tested.
    case IDC_WPC_START:
        OnStartChanger();
        return TRUE;
    case IDC_WPC_NEW:
        OnNewProfile();
        return TRUE;
    case IDC_WPC_DELETE:
        OnDeleteProfile();
        return TRUE;
    case IDC_WPC_SAVE:
        OnSaveProfile();
        return TRUE;
    default:
        return CFormView::OnCommand(wParam, lParam);
    }
}

LRESULT CWPCView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered numbers are not compile-time constants and can't be case labels, hence the
    // comparisons. In both messages lParam is used directly as an address, so the sender must be
    // in this process.
    if (message == SetImageMessage()) {
        if (CWPCDoc* doc = GetWPCDoc())
            doc->GetCurrentImage(reinterpret_cast<BSTR*>(lParam));
        return 0;
    }
    if (message == FindImageMessage()) {
        if (CWPCDoc* doc = GetWPCDoc())
            doc->FindImage(reinterpret_cast<LPCOLESTR>(lParam));
        return 0;
    }
    return CFormView::WindowProc(message, wParam, lParam);
}

void CWPCView::OnDisplayChanged()
{
    CWPCDoc* doc = GetWPCDoc();
    ComPtr<IKdxChanger> engine;
    const LRESULT display = ::SendMessage(Item(IDC_WPC_DISPLAY), CB_GETCURSEL, 0, 0);
    Options options;
    if (display < 0 || !ReadOptions(doc, engine, options))
        return;
    // The reverse of ShowOptions: Center gives tile 0 and style 0, Tile gives 1 and 0, Stretch
    // gives 0 and 2. The rest of the record goes back as it was read.
    options.record.dwTile = display == 1 ? 1 : 0;
    options.record.dwStyle = display == 2 ? 2 : 0;
    engine->SetOptions(&options.record);
}

void CWPCView::OnRunAtStartup()
{
    CWPCDoc* doc = GetWPCDoc();
    ComPtr<IKdxChanger> engine;
    Options options;
    if (!ReadOptions(doc, engine, options))
        return;
    // Only bit 0 changes: 6 becomes 7 with the box checked and stays 6 without. The automatic
    // check box has already switched over when its click arrives, so its state is the new one.
    options.record.dwOptions = (options.record.dwOptions & ~1u)
        | (::IsDlgButtonChecked(m_hWnd, IDC_WPC_RUN_AT_STARTUP) == BST_CHECKED ? 1u : 0u);
    engine->SetOptions(&options.record);
}

void CWPCView::OnStartChanger()
{
    // The page's edits and the pictures go to disk first, and the window lets the engine go:
    // the tray program runs this profile from now on, not once the window has closed.
    ExchangePage(2);
    CWPCDoc* doc = GetWPCDoc();
    if (doc)
        doc->RunChangerFromProfile();
    if (FindWindow(kChangerHostClass, nullptr))
        return; // it runs already, and took the engine up again as the document let it go
    // By its name alone: the program search looks beside this program first, then on PATH.
    PROCESS_INFORMATION process {};
    if (!glimmora::CreateProcessArgv({ "Corvachg" }, &process)) {
        ::MessageBox(m_hWnd, "The wallpaper changer program could not be started.",
            "Wallpaper Changer", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Closing the two handles doesn't end the started program; keeping them would leak them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void CWPCView::OnSaveProfile()
{
    // Edits still on the page have to reach the engine before the document saves.
    ExchangePage(2);
    if (CWPCDoc* doc = GetWPCDoc())
        doc->SaveContents();
}

void CWPCView::OnProfileChanged()
{
    const CString name = SelectedProfile();
    CWPCDoc* doc = GetWPCDoc();
    // Choosing the current profile again does nothing, so its page isn't reloaded. An empty
    // selection stops here too, which OnNewProfile counts on.
    if (name.IsEmpty() || !doc || WpcProfilePath(name) == doc->GetPathName())
        return;
    // The edits belong to the profile being left, so they are taken off the page while it is still
    // the current one.
    ExchangePage(2);
    // Before the switch, which names the window after the profile: once it shows the new
    // name, its buttons are already the new profile's.
    ::EnableWindow(Item(IDC_WPC_DELETE), name.CompareNoCase("Default") != 0);
    doc->SwitchProfile(WpcProfilePath(name));
    // The page and the option controls still show the old profile's values until these two calls
    // refresh them.
    ExchangePage(1);
    ShowOptions();
}

void CWPCView::OnNewProfile()
{
    CStringArray used;
    used.Add("Default");
    CEnterNameDlg dialog(this, "New profile name", &used, 2900, FALSE);
    dialog.m_name = SelectedProfile();
    if (dialog.DoModal() != IDOK || dialog.m_name.IsEmpty())
        return;
    HWND combo = Item(IDC_WPC_PROFILE);
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    int existing = -1;
    // Compares whole names in any case, which a prefix search by the combo box would not do:
    // "nature" finds "Nature" but not "Nature 2".
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = {};
        ::SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        if (dialog.m_name.CompareNoCase(text) == 0)
            existing = i;
    }
    if (existing >= 0) {
        CString message;
        message.Format("Profile \"%s\" already exists!", dialog.m_name.GetString());
        ::MessageBox(m_hWnd, message, "Wallpaper Changer", MB_OK | MB_ICONERROR);
        ::SendMessage(combo, CB_SETCURSEL, existing, 0);
    } else if (CreateAlbumFile(GetParentFrame()->m_hWnd, WpcProfilePath(dialog.m_name))) {
        // The box sorts its entries, so the new one's position is known only from this result.
        const LRESULT added = ::SendMessage(
            combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dialog.m_name.GetString()));
        ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(added), 0);
    } else {
        ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    // All three outcomes end here: an existing name is switched to, a new profile is opened, and
    // after a failed creation the empty selection makes the call return at once.
    OnProfileChanged();
}

void CWPCView::OnDeleteProfile()
{
    // The name is copied now because the selection moves on before the file is deleted at the end.
    const CString name = SelectedProfile();
    if (name.IsEmpty() || name.CompareNoCase("Default") == 0)
        return;
    CString question;
    question.Format("Would you like to delete \"%s\" profile?", name.GetString());
    if (::MessageBox(m_hWnd, question, "Wallpaper Changer", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    HWND combo = Item(IDC_WPC_PROFILE);
    const int index = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
    ::SendMessage(combo, CB_DELETESTRING, index, 0);
    // The entry that followed moves up into the same index and is selected. With three entries,
    // deleting index 1 selects 1 again; deleting index 2 leaves a count of 2, so 1 is selected.
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    ::SendMessage(combo, CB_SETCURSEL, index < count ? index : count - 1, 0);
    // The document leaves the profile before its file goes.
    OnProfileChanged();
    DeleteFile(WpcProfilePath(name));
}
