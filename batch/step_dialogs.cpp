// batch/step_dialogs.cpp
//
// The settings dialogs of the built-in steps.
#include "batch/step_dialogs.h"

#include "album/scan_folder_dlg.h"
#include "batch/internal/batch_texts.h"
#include "batch/scenario_store.h"
#include "batch/wizard_messages.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "imagefile/acquisition/twain_advanced_dialog.h"
#include "imagefile/image_saving.h"
#include "mosaic/thumbnail_appearance_dialog.h"
#include "platform/afx/common_dialogs.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Settings section shared by the general page and the destination page; the recent-folder list,
// the log options and the last-used-profile option are read and written under it.
constexpr const char* kGeneralSection = "General";
// The profile every scenario can fall back on: it is offered when a scenario has none stored,
// taken when no profile is set, and refused by UpdateDeleteButton.
constexpr const char* kDefaultProfile = "Default";
constexpr const char* kForbiddenNameCharacters = "\\/:*?\"<>|";

// Hides and disables together, because a hidden control that stays enabled still answers its
// keyboard mnemonic. The reverse also holds: showing a control enables it, so rules that disable
// controls have to run after this call.
void ShowControl(HWND dialog, int id, BOOL show)
{
    HWND control = ::GetDlgItem(dialog, id);
    ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    ::EnableWindow(control, show);
}

void EnableControl(HWND dialog, int id, BOOL enable)
{
    ::EnableWindow(::GetDlgItem(dialog, id), enable);
}

// Reads what the control holds right now, independent of the member variables, which change only
// during a data exchange.
CString ControlText(HWND dialog, int id)
{
    // Room for 1023 characters and the terminator; GetDlgItemText cuts longer text. The zero fill
    // makes a missing or empty control give an empty string.
    char text[1024] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Carries the bookmark tick from one destination page to the next within the same run of the
// program. CDestFolderDlg reads it when constructed and writes it at the end of a successful
// saving exchange; it is not put into the settings.
BOOL g_bookmarkChoice = FALSE;

} // namespace

// A null or empty text passes, so an unused prefix, suffix or root is no error. strpbrk gives the
// first forbidden character it meets: "a:b" is refused for the colon, "a-b" passes.
BOOL IsValidNamePart(LPCTSTR text)
{
    return !text || std::strpbrk(text, kForbiddenNameCharacters) == nullptr;
}

// FALSE until a destination page has stored its values; afterwards the tick of the page that
// stored last.
BOOL GetBatchBookmarkChoice()
{
    return g_bookmarkChoice;
}

// ---- General --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBatchGeneralDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_GENERAL_LOG, OnLogClicked)
ON_BN_CLICKED(IDC_GENERAL_SUBFOLDERS, OnSubfoldersClicked)
ON_BN_CLICKED(IDC_GENERAL_LOG_BROWSE, OnBrowseLog)
ON_BN_CLICKED(IDC_GENERAL_PROFILE_ADD, OnAddProfile)
ON_BN_CLICKED(IDC_GENERAL_PROFILE_DELETE, OnDeleteProfile)
ON_BN_CLICKED(IDC_GENERAL_PROFILE_SAVE, OnSaveProfile)
ON_CONTROL(CBN_SELENDOK, IDC_GENERAL_PROFILE, OnProfileChosen)
END_MESSAGE_MAP()

CBatchGeneralDlg::CBatchGeneralDlg(
    BOOL hasSelection, BOOL hasFilter, BOOL singleSelection, BOOL subfoldersAllowed)
    : m_hasSelection(hasSelection)
    , m_hasFilter(hasFilter)
    , m_singleSelection(singleSelection)
    , m_subfoldersAllowed(subfoldersAllowed)
{
    // Preselects the range as a radio index: a filter wins (1), then a selection of several images
    // (2), otherwise 0. A selection of a single image without a filter therefore starts at 0,
    // although ApplySourceRules still lets the user pick the selected range.
    m_sourceRange = hasFilter ? 1 : (hasSelection && !singleSelection ? 2 : 0);
    // Reduced to 0 or 1 because the value is exchanged with a check box.
    m_logToFile = ReadSettingDword(kGeneralSection, "LogToFile", 0) ? 1 : 0;
    m_logFileName = ReadSettingString(kGeneralSection, "LogFileName", "");
    m_loadLastUsed = static_cast<int>(ReadSettingDword(kGeneralSection, "BatchLoadLUProfile", 0));
    m_nIDHelp = 9400;
}

// Fills the profile list, lets the base class load the controls, then applies the enabling rules,
// which read the controls and so need them loaded first.
BOOL CBatchGeneralDlg::OnInitDialog()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_GENERAL_PROFILE);
    // With a scenario name the page manages that scenario's profiles. Without one there is nothing
    // to list, so the profile controls give way to the option of loading the last used settings.
    if (!m_scenarioName.IsEmpty()) {
        CStringArray profiles;
        ListProfiles(m_scenarioName, &profiles);
        for (INT_PTR i = 0; i < profiles.GetSize(); ++i)
            ::SendMessage(
                combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(profiles[i].GetString()));
        // A scenario with no stored profile still shows one entry, so the combo is not empty.
        if (profiles.GetSize() == 0)
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDefaultProfile));
        if (m_profile.IsEmpty())
            m_profile = kDefaultProfile;
        // Starting at -1 searches the list from its top, ignoring case. A current profile that is
        // not stored yet is added so that it can be selected: stored profiles "A" and "B" with no
        // current profile give a list that also holds "Default".
        if (::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(m_profile.GetString()))
            == CB_ERR)
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_profile.GetString()));
        // DoDataExchange binds the combo to m_chosenProfile, so it must be set before the base
        // call below; m_profile is kept apart from later changes in the combo.
        m_chosenProfile = m_profile;
    } else {
        for (int id : { IDC_GENERAL_PROFILE_LABEL, IDC_GENERAL_PROFILE, IDC_GENERAL_PROFILE_ADD,
                 IDC_GENERAL_PROFILE_DELETE, IDC_GENERAL_PROFILE_SAVE })
            ShowControl(m_hWnd, id, FALSE);
        ShowControl(m_hWnd, IDC_GENERAL_LOAD_LAST, TRUE);
    }
    // The first loading exchange takes place in here, so the combo entries have to exist
    // beforehand and the rules that read check boxes have to follow.
    CContextHelpDialog::OnInitDialog();
    ShowLogFolder();
    // The wildcard belongs to the subfolder search, so it goes away together with the subfolder
    // box.
    if (!m_subfoldersAllowed)
        for (int id : { IDC_GENERAL_SUBFOLDERS, IDC_GENERAL_FILTER_LABEL, IDC_GENERAL_FILTER })
            ShowControl(m_hWnd, id, FALSE);
    UpdateDeleteButton();
    ApplyLogRules();
    ApplySourceRules();
    // Comes after the rules on purpose: ApplySourceRules would enable some of these controls again
    // if it ran later in this method.
    if (m_light) {
        for (int id :
            { IDC_GENERAL_ALL, IDC_GENERAL_FILTERED, IDC_GENERAL_SELECTED, IDC_GENERAL_SUBFOLDERS,
                IDC_GENERAL_FILTER_LABEL, IDC_GENERAL_FILTER, IDC_GENERAL_LOAD_LAST })
            ShowControl(m_hWnd, id, FALSE);
        // The frame around the range choices is found by its caption among the child windows, not
        // by an id. The comparison is exact, so a changed caption in the dialog template has to be
        // changed here too.
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            char text[64] = {};
            ::GetWindowText(child, text, sizeof text);
            if (CString(text) == "Source images range")
                ::ShowWindow(child, SW_HIDE);
        }
    }
    return TRUE;
}

// Runs in both directions. Loading stops after the controls are filled; saving goes on to complete
// the log name and to write the log and last-profile options to the settings.
void CBatchGeneralDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_GENERAL_ALL, m_sourceRange);
    DDX_Check(pDX, IDC_GENERAL_SUBFOLDERS, m_includeSubfolders);
    DDX_Text(pDX, IDC_GENERAL_FILTER, m_wildcard);
    DDX_Check(pDX, IDC_GENERAL_LOAD_LAST, m_loadLastUsed);
    DDX_Check(pDX, IDC_GENERAL_LOG, m_logToFile);
    DDX_Text(pDX, IDC_GENERAL_LOG_NAME, m_logFileName);
    // Without a scenario the combo is hidden and unfilled, and m_chosenProfile has no meaning, so
    // the exchange is skipped.
    if (!m_scenarioName.IsEmpty())
        DDX_CBString(pDX, IDC_GENERAL_PROFILE, m_chosenProfile);
    DDX_Text(pDX, IDC_GENERAL_SOURCE, m_sourceText);
    if (!pDX->m_bSaveAndValidate)
        return;
    // An empty name stays empty, since blank asks for a self-generated log. Otherwise a missing
    // extension is added: "run" becomes "run.log", "run.txt" is kept.
    if (!m_logFileName.IsEmpty() && GetFileExtension(m_logFileName).IsEmpty())
        m_logFileName += ".log";
    // Written on each saving exchange, not at the end of the wizard, so these options are
    // remembered even if the batch is never started.
    WriteSettingString(kGeneralSection, "LogFileName", m_logFileName);
    WriteSettingDword(kGeneralSection, "LogToFile", m_logToFile ? 1 : 0);
    WriteSettingDword(kGeneralSection, "BatchLoadLUProfile", static_cast<DWORD>(m_loadLastUsed));
}

// Builds the label text at run time because the temporary folder differs between users and
// systems.
void CBatchGeneralDlg::ShowLogFolder()
{
    // The folder where a run without a named log writes its own (the processor's choice).
    char folder[MAX_PATH] = {};
    // On failure the label keeps the text it has from the dialog template.
    if (GetTempPath(MAX_PATH, folder) == 0)
        return;
    // A static control takes a single "&" as the mark of a mnemonic and does not draw it. Doubling
    // shows a folder like "a&b" as it is, while the "&name" in the sentence below keeps its
    // mnemonic.
    CString shown = folder;
    shown.Replace("&", "&&");
    ::SetDlgItemText(m_hWnd, IDC_GENERAL_LOG_LABEL,
        CString("Specify log file &name, or leave blank to use self generated file placed into "
                "the temporary folder ")
            + shown + ":");
}

// Reads the check box itself instead of m_logToFile, which is out of date between two exchanges,
// so the method serves both as click handler and at start.
void CBatchGeneralDlg::ApplyLogRules()
{
    const BOOL on = ::SendDlgItemMessage(m_hWnd, IDC_GENERAL_LOG, BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int id : { IDC_GENERAL_LOG_LABEL, IDC_GENERAL_LOG_NAME, IDC_GENERAL_LOG_BROWSE })
        EnableControl(m_hWnd, id, on);
}

// A subfolder run and the three range choices exclude each other: with the subfolder box ticked
// the ranges are disabled and the wildcard enabled, without it the reverse.
void CBatchGeneralDlg::ApplySourceRules()
{
    // The first condition keeps the box from counting on a page where it was hidden because
    // subfolders are not allowed.
    const BOOL tree = m_subfoldersAllowed
        && ::SendDlgItemMessage(m_hWnd, IDC_GENERAL_SUBFOLDERS, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableControl(m_hWnd, IDC_GENERAL_ALL, !tree);
    EnableControl(m_hWnd, IDC_GENERAL_FILTERED, !tree && m_hasFilter);
    // One selected image is enough to make the choice available, even though the constructor does
    // not preselect it in that case.
    EnableControl(m_hWnd, IDC_GENERAL_SELECTED, !tree && (m_hasSelection || m_singleSelection));
    EnableControl(m_hWnd, IDC_GENERAL_FILTER_LABEL, tree);
    EnableControl(m_hWnd, IDC_GENERAL_FILTER, tree);
}

// Works on the text shown in the combo, so it has to be called again after whatever changes that
// text. Deleting needs a scenario, a chosen profile, and a profile other than "Default".
void CBatchGeneralDlg::UpdateDeleteButton()
{
    const CString chosen = ControlText(m_hWnd, IDC_GENERAL_PROFILE);
    EnableControl(m_hWnd, IDC_GENERAL_PROFILE_DELETE,
        !m_scenarioName.IsEmpty() && !chosen.IsEmpty() && chosen != kDefaultProfile);
}

// An open dialog without the flag that demands an existing file, so a new log name can be typed as
// well. The result goes into the edit control; m_logFileName follows at the next saving exchange.
void CBatchGeneralDlg::OnBrowseLog()
{
    CFileDialog dialog(TRUE, "log", nullptr, OFN_HIDEREADONLY,
        "Log files (*.log)|*.log|All files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK)
        ::SetDlgItemText(m_hWnd, IDC_GENERAL_LOG_NAME, dialog.GetPathName());
}

// Adds a name to the combo and selects it, but stores nothing and sends the parent no load
// message. The current step settings thus stay as they are and can be saved under the new name
// with OnSaveProfile.
void CBatchGeneralDlg::OnAddProfile()
{
    CStringArray used;
    used.Add(kDefaultProfile);
    CEnterNameDlg prompt(this, "New profile name", &used, 2900, TRUE);
    // The prompt starts with the profile now shown, so a variant of its name needs little typing.
    prompt.m_name = ControlText(m_hWnd, IDC_GENERAL_PROFILE);
    if (prompt.DoModal() != IDOK)
        return;
    HWND combo = ::GetDlgItem(m_hWnd, IDC_GENERAL_PROFILE);
    // A name already in the list is selected instead of being added twice. In the other case
    // CB_ADDSTRING returns the position of the new entry, so index is usable for the selection
    // either way.
    LRESULT index = ::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(prompt.m_name.GetString()));
    if (index == CB_ERR)
        index = ::SendMessage(
            combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(prompt.m_name.GetString()));
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no notification to the dialog, so the button has to be refreshed by hand.
    UpdateDeleteButton();
}

// Removes the profile from the list and from the store after a confirmation, then moves on to the
// first remaining entry as if the user had picked it.
void CBatchGeneralDlg::OnDeleteProfile()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_GENERAL_PROFILE);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    // Must be read before the entry is deleted: removing the selected row also clears the
    // selection, and the name is still needed for DeleteProfile.
    const CString profile = ControlText(m_hWnd, IDC_GENERAL_PROFILE);
    const CString question = batch_text::Inserted(
        "Would you like to delete profile \"%1\" for scenario \"%2\"?", profile, m_scenarioName);
    if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    DeleteProfile(m_scenarioName, profile);
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    // Called directly because selecting by message raises no notification. If the list has become
    // empty, the selection fails, OnProfileChosen finds CB_ERR and just refreshes the controls
    // without asking for a load.
    OnProfileChosen();
}

// The page knows nothing of the other steps' settings, so the parent window is asked to do the
// saving.
void CBatchGeneralDlg::OnSaveProfile()
{
    ::SendMessage(::GetParent(m_hWnd), GetSaveBatchScenarioMessage(), 0, 0);
}

// Asks the parent to load the chosen profile and then brings the controls in line with the result.
void CBatchGeneralDlg::OnProfileChosen()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_GENERAL_PROFILE);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) {
        // The name is taken from the list row, because at CBN_SELENDOK the combo's own text may
        // still be the previous entry. Passing a local buffer works because SendMessage returns
        // only when the parent has finished; the parent must copy the name if it wants to keep it.
        char text[256] = {};
        ::SendMessage(
            combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        ::SendMessage(
            ::GetParent(m_hWnd), GetLoadBatchScenarioMessage(), 0, reinterpret_cast<LPARAM>(text));
    }
    UpdateDeleteButton();
    // Follows the load message, so changes the parent made to the check boxes in the meantime are
    // taken into account.
    ApplySourceRules();
}

// ---- Destination folder
// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDestFolderDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_DEST_BROWSE, OnBrowse)
ON_CONTROL(CBN_SELENDOK, IDC_DEST_FOLDER, OnFolderChosen)
ON_BN_CLICKED(IDC_DEST_VALUES, OnSetValues)
END_MESSAGE_MAP()

CDestFolderDlg::CDestFolderDlg(
    BOOL albumMode, BOOL includeSubfolders, ItemInitialValues* initialValues)
    : m_albumMode(albumMode)
    , m_includeSubfolders(includeSubfolders)
    , m_initialValues(initialValues)
    , m_bookmark(g_bookmarkChoice)
{
    m_nIDHelp = 7100;
}

// Fills the combo from the recent-folder settings, newest first, before the base call, whose
// loading exchange then puts m_folder into the text field.
BOOL CDestFolderDlg::OnInitDialog()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_DEST_FOLDER);
    for (int i = 0; i < 10; ++i) {
        const CString folder = ReadSettingString(
            kGeneralSection, CString("LRUDestFolder") + std::to_string(i).c_str(), "");
        // Slot 0 may be empty, because a saving exchange without checks can store an empty folder
        // there; the older entries behind it are still wanted. A gap in a later slot marks the end
        // of the list.
        if (folder.IsEmpty()) {
            if (i == 0)
                continue;
            break;
        }
        // The search ignores case, so two spellings that differ just in case give one entry, that
        // of the newer slot.
        if (::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(folder.GetString()))
            == CB_ERR)
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.GetString()));
    }
    CContextHelpDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_DEST_FOLDER, 7101);
    SetItemHelpId(m_hWnd, IDC_DEST_BROWSE, 7101);
    // The button needs both something to edit and an editor that has been installed; if either is
    // missing, the button and its label are hidden.
    const BOOL values = m_initialValues != nullptr && GetInitialValuesEditor() != nullptr;
    ShowControl(m_hWnd, IDC_DEST_VALUES_LABEL, values);
    ShowControl(m_hWnd, IDC_DEST_VALUES, values);
    ShowControl(m_hWnd, IDC_DEST_BOOKMARK, m_albumMode);
    return TRUE;
}

// Loading and saving are separate paths here. Saving may refuse the folder, and pDX->Fail leaves
// the method by an exception, so in that case neither the members, the recent list nor the
// bookmark choice is touched.
void CDestFolderDlg::DoDataExchange(CDataExchange* pDX)
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_DEST_FOLDER);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowText(combo, m_folder);
        DDX_Radio(pDX, IDC_DEST_WARN, m_existingFiles);
        if (m_albumMode) {
            ShowControl(m_hWnd, IDC_DEST_RETAIN, FALSE);
        } else {
            // Keeping the folder structure makes sense only if subfolders are included. Otherwise
            // the box is disabled and also cleared, so that an earlier tick does not remain in
            // force unseen.
            EnableControl(m_hWnd, IDC_DEST_RETAIN, m_includeSubfolders);
            if (!m_includeSubfolders)
                m_retain = 0;
        }
        DDX_Check(pDX, IDC_DEST_RETAIN, m_retain);
        DDX_Check(pDX, IDC_DEST_BOOKMARK, m_bookmark);
        return;
    }
    CString folder = ControlText(m_hWnd, IDC_DEST_FOLDER);
    folder.Trim();
    // The folder is checked only when the page is to be accepted; an exchange without checks takes
    // the text as it is, even empty.
    if (m_checkValues) {
        // Names the control before a possible failure, so that the focus goes back to the folder
        // field.
        pDX->PrepareCtrl(IDC_DEST_FOLDER);
        if (folder.IsEmpty()) {
            AppMessageBox(m_hWnd, batch_text::kSpecifyDestination, MB_ICONSTOP);
            pDX->Fail();
        }
        // If the folder cannot be made ready, the page stays open.
        if (!CreateFolderPath(m_hWnd, folder, TRUE, TRUE))
            pDX->Fail();
    }
    DDX_Radio(pDX, IDC_DEST_WARN, m_existingFiles);
    DDX_Check(pDX, IDC_DEST_RETAIN, m_retain);
    DDX_Check(pDX, IDC_DEST_BOOKMARK, m_bookmark);
    m_folder = folder;
    // The recent list: this folder first, then the others in list order.
    int slot = 0;
    // Slot 0 takes the current folder and the loop below appends the rest from slot 1 on. With A,
    // B, C in the combo and B chosen, the slots become B, A, C.
    WriteSettingString(kGeneralSection, "LRUDestFolder0", m_folder);
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    // slot stops at 9, so together with slot 0 at most ten entries are written, the same number
    // OnInitDialog reads.
    for (int i = 0; i < count && slot < 9; ++i) {
        char text[1024] = {};
        ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // The current folder already stands in slot 0; leaving out its old row without using up a
        // slot closes the gap.
        if (m_folder.CompareNoCase(text) == 0)
            continue;
        ++slot;
        WriteSettingString(
            kGeneralSection, CString("LRUDestFolder") + std::to_string(slot).c_str(), text);
    }
    // Reached only if the folder was not refused; the next destination page starts with this tick.
    g_bookmarkChoice = m_bookmark;
}

// An empty result means that no folder was picked, and the typed text is then left alone. The
// folder is not checked here but in the saving exchange.
void CDestFolderDlg::OnBrowse()
{
    const CString folder
        = BrowseForFolderPath(m_hWnd, "Select folder where to put converted images");
    if (folder.IsEmpty())
        return;
    ::SetDlgItemText(m_hWnd, IDC_DEST_FOLDER, folder);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_DEST_FOLDER));
}

// Can rely on m_initialValues, since OnInitDialog shows the button only when the pointer is set.
// The caller's object is passed on directly, so it must outlive the dialog.
void CDestFolderDlg::OnSetValues()
{
    EditInitialValues(m_hWnd, m_initialValues);
}

// Copies the chosen row into the text field at once, so that code reading the control's text gets
// the new folder and not the previous one.
void CDestFolderDlg::OnFolderChosen()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_DEST_FOLDER);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    char text[1024] = {};
    ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    ::SetWindowText(combo, text);
}

// ---- Save format
// ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSaveFormatDlg, CContextHelpDialog)
ON_CONTROL(CBN_SELENDOK, IDC_FORMAT_GROUP, OnFormatChosen)
ON_CBN_SELCHANGE(IDC_FORMAT_GROUP, OnFormatChosen)
ON_CBN_SELCHANGE(IDC_FORMAT_SUBFORMAT, OnSubformatChanged)
ON_CBN_SELCHANGE(IDC_FORMAT_DEPTH, OnDepthChanged)
ON_CBN_SELCHANGE(IDC_FORMAT_PALETTE, OnPaletteChanged)
ON_CBN_SELCHANGE(IDC_FORMAT_DITHERING, OnDitheringChanged)
ON_BN_CLICKED(IDC_FORMAT_STAMP, OnStamp)
ON_CBN_SELCHANGE(IDC_FORMAT_PROGRESSIVE, OnPassesChanged)
ON_EN_KILLFOCUS(IDC_FORMAT_QUALITY, OnQualityEdited)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSaveFormatDlg::CSaveFormatDlg(CImageSaveOptions* options, BOOL multipageMode, BOOL hideMultipage)
    : m_options(options)
    , m_multipageMode(multipageMode)
    , m_hideMultipage(hideMultipage)
{
    m_nIDHelp = 7700;
}

// Sets up the ranges and fills the lists that do not depend on the format; the dependent ones are
// filled by Refresh during the exchange that the base call starts.
BOOL CSaveFormatDlg::OnInitDialog()
{
    SetItemHelpId(m_hWnd, IDC_FORMAT_GROUP, 7701);
    SetItemHelpId(m_hWnd, IDC_FORMAT_SUBFORMAT, 4701);
    SetItemHelpId(m_hWnd, IDC_FORMAT_DEPTH, 4702);
    SetItemHelpId(m_hWnd, 1292, 4703); // palette type
    SetItemHelpId(m_hWnd, 1294, 4704); // dithering method
    SetItemHelpId(m_hWnd, IDC_FORMAT_QUALITY_SLIDER, 4705);
    SetItemHelpId(m_hWnd, IDC_FORMAT_QUALITY, 4705);
    SetItemHelpId(m_hWnd, 1290, 4706); // quality level instead of the factor
    SetItemHelpId(m_hWnd, 1291, 4706); // the quality levels
    SetItemHelpId(m_hWnd, IDC_FORMAT_PROGRESSIVE, 4707);
    SetItemHelpId(m_hWnd, 1299, 4708); // save with stamp
    // The slider and the spin share the range 2 to 255, the same limits to which ShowQuality
    // clamps.
    HWND slider = ::GetDlgItem(m_hWnd, IDC_FORMAT_QUALITY_SLIDER);
    ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELPARAM(2, 255));
    ::SendMessage(slider, TBM_SETPAGESIZE, 0, 11);
    ::SendMessage(slider, TBM_SETTICFREQ, 11, 0);
    ::SendDlgItemMessage(m_hWnd, IDC_FORMAT_QUALITY_SPIN, UDM_SETRANGE32, 2, 255);
    CSaveFormatList* list = m_options ? m_options->GetFormatList() : nullptr;
    if (!list || list->GetCount() == 0) {
        // Makes DoDataExchange and the quality handlers return at once. Without options or formats
        // they would otherwise use a null pointer or empty lists. The base call is left out on
        // this path too.
        m_noFormats = TRUE;
        AppMessageBox(
            m_hWnd, "Cannot save the image file.\nNo filter modules found.", MB_ICONEXCLAMATION);
        return TRUE;
    }
    // The multi-page choice is not offered when the whole run already produces multi-page output
    // or the caller asked to hide it.
    if (m_multipageMode || m_hideMultipage)
        ShowControl(m_hWnd, IDC_FORMAT_MULTIPAGE, FALSE);
    HWND passes = ::GetDlgItem(m_hWnd, IDC_FORMAT_PROGRESSIVE);
    // Must be filled before the base call, since Refresh searches the entries of this combo for
    // the current value.
    FillPassesCombo(passes);
    m_options->InitPassesCombo(passes);
    HWND formats = ::GetDlgItem(m_hWnd, IDC_FORMAT_GROUP);
    // The entries go in list order because the combo index is later passed to SelectGroupIndex and
    // compared with GetGroupIndex. Sorting the combo would select the wrong format.
    for (int i = 0; i < list->GetCount(); ++i)
        ::SendMessage(
            formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->GetAt(i)->name.GetString()));
    CContextHelpDialog::OnInitDialog();
    return TRUE;
}

// The change handlers write most choices straight into m_options, so the saving pass has little
// left to do: the multi-page tick and a quality value that may still be only typed.
void CSaveFormatDlg::DoDataExchange(CDataExchange* pDX)
{
    if (m_noFormats)
        return;
    if (!pDX->m_bSaveAndValidate) {
        ::SendDlgItemMessage(m_hWnd, IDC_FORMAT_GROUP, CB_SETCURSEL,
            static_cast<WPARAM>(m_options->GetGroupIndex()), 0);
        m_options->FillSubformatCombo(::GetDlgItem(m_hWnd, IDC_FORMAT_SUBFORMAT));
        Refresh();
    }
    DDX_Check(pDX, IDC_FORMAT_MULTIPAGE, m_saveMultipage);
    // Takes over a number typed just before the page closes, when the edit may not have lost the
    // focus yet. A factor of 0 stands for the default and is left at 0, although the control shows
    // 2.
    if (pDX->m_bSaveAndValidate && m_options->m_qFactor != 0)
        OnQualityEdited();
}

// Rebuilds what depends on the format: depths, palettes, dithering, quality, passes, the
// multi-page box and the extension. It must run after each change of format or subformat, once
// m_options holds the new one.
void CSaveFormatDlg::Refresh()
{
    // Until the user picks a depth, 24 bits is proposed for each newly chosen format; after that
    // the user's own depth is proposed.
    m_options->FillColorDepthCombo(::GetDlgItem(m_hWnd, IDC_FORMAT_DEPTH),
        m_depthChosen ? m_options->m_bitsPerPixel : 24, TRUE);
    // Comes after the depth list, because the reduction lists are built from the options that the
    // depth belongs to.
    RefillReduction();
    // Can be null when the format has no table row; the format-dependent options are then
    // disabled.
    const FormatCodeRow* row = m_options->m_codeRow;
    const BOOL quality = row && (row->flags & kFormatHasQuality);
    for (int id : { IDC_FORMAT_QUALITY_SLIDER, IDC_FORMAT_QUALITY, IDC_FORMAT_QUALITY_SPIN })
        EnableControl(m_hWnd, id, quality);
    const BOOL passes = row && (row->flags & kFormatProgressive);
    HWND progressive = ::GetDlgItem(m_hWnd, IDC_FORMAT_PROGRESSIVE);
    ::EnableWindow(progressive, passes);
    const int count = static_cast<int>(::SendMessage(progressive, CB_GETCOUNT, 0, 0));
    // The entry is found by its item data, not by its position. If no entry carries the value, the
    // selection stays as it was.
    for (int i = 0; i < count; ++i)
        if (::SendMessage(progressive, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)
            == m_options->m_progressive)
            ::SendMessage(progressive, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    EnableControl(
        m_hWnd, IDC_FORMAT_MULTIPAGE, !m_multipageMode && row && (row->flags & kFormatMultiPage));
    // The kit's own default (0) shows as the best quality without becoming a choice.
    const WORD chosen = m_options->m_qFactor;
    // ShowQuality stores the clamped value in m_qFactor, so the original is put back right after.
    // With a factor of 0 the controls show 2 and m_qFactor goes from 0 to 2 and back to 0.
    ShowQuality(chosen, 0);
    m_options->m_qFactor = chosen;
    m_options->GetDefaultExtension(m_defaultExtension);
}

// Brings slider, spin and edit to the same value and stores it in the options. The argument from
// names the control the value came from, so that it is not moved again while the user works with
// it; 0 updates them all.
void CSaveFormatDlg::ShowQuality(int value, int from)
{
    // Out-of-range input is pulled to the nearest limit: 300 becomes 255, and 0 becomes 2.
    value = std::clamp(value, 2, 255);
    m_options->m_qFactor = static_cast<WORD>(value);
    // While set, OnQualityEdited and OnHScroll return at once, so notifications raised by these
    // updates do not lead back into this method.
    m_showing = TRUE;
    if (from != IDC_FORMAT_QUALITY_SLIDER)
        ::SendDlgItemMessage(m_hWnd, IDC_FORMAT_QUALITY_SLIDER, TBM_SETPOS, TRUE, value);
    if (from != IDC_FORMAT_QUALITY_SPIN)
        ::SendDlgItemMessage(m_hWnd, IDC_FORMAT_QUALITY_SPIN, UDM_SETPOS32, 0, value);
    ::SetDlgItemText(m_hWnd, IDC_FORMAT_QUALITY, std::to_string(value).c_str());
    m_showing = FALSE;
}

// Mapped to two notifications, so a single choice can arrive twice. The second time the index
// equals GetGroupIndex and the method returns before the dependent lists are rebuilt again.
void CSaveFormatDlg::OnFormatChosen()
{
    const int index
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_FORMAT_GROUP, CB_GETCURSEL, 0, 0));
    if (index < 0 || index == m_options->GetGroupIndex())
        return;
    m_options->SelectGroupIndex(index, TRUE);
    // The new group brings its own subformats, and Refresh works from the subformat now in the
    // options, so the order of these calls matters.
    m_options->FillSubformatCombo(::GetDlgItem(m_hWnd, IDC_FORMAT_SUBFORMAT));
    Refresh();
}

void CSaveFormatDlg::OnSubformatChanged()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FORMAT_SUBFORMAT);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    // The combo carries the format code as item data, so its display order is free.
    const DWORD code
        = static_cast<DWORD>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (code == m_options->m_format)
        return;
    m_options->SelectFormatCode(code);
    Refresh();
}

// The chosen depth decides which palettes and dithering methods apply, so the reduction lists are
// refilled; format and quality are unaffected.
void CSaveFormatDlg::OnDepthChanged()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FORMAT_DEPTH);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    // Set before the comparison below: picking the depth that is already in the options is a
    // choice as well, and from then on Refresh keeps it instead of proposing 24.
    m_depthChosen = TRUE;
    const WORD bits
        = static_cast<WORD>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (bits == m_options->m_bitsPerPixel)
        return;
    m_options->m_bitsPerPixel = bits;
    RefillReduction();
}

void CSaveFormatDlg::RefillReduction()
{
    // A scenario's pictures are not known here: the lists are those for a full-colour picture,
    // the kind a lower depth reduces.
    m_options->FillPaletteCombo(::GetDlgItem(m_hWnd, IDC_FORMAT_PALETTE), kAssumedImageDepth);
    // Filled after the palettes because the dithering list goes with the palette type, as
    // OnPaletteChanged shows.
    m_options->FillDitheringCombo(::GetDlgItem(m_hWnd, IDC_FORMAT_DITHERING), kAssumedImageDepth);
    m_options->InitStampCheck(::GetDlgItem(m_hWnd, IDC_FORMAT_STAMP));
}

// Of the lists on the page, only the dithering methods are refilled after a new palette type;
// refilling the palette combo here would disturb the one the user is working in.
void CSaveFormatDlg::OnPaletteChanged()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FORMAT_PALETTE);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return;
    const WORD type
        = static_cast<WORD>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (type == m_options->m_paletteType)
        return;
    m_options->m_paletteType = type;
    m_options->FillDitheringCombo(::GetDlgItem(m_hWnd, IDC_FORMAT_DITHERING), kAssumedImageDepth);
}

// Without a selection the previous method stays in force.
void CSaveFormatDlg::OnDitheringChanged()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FORMAT_DITHERING);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR)
        m_options->m_dithering = static_cast<WORD>(
            ::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CSaveFormatDlg::OnStamp()
{
    m_options->m_saveWithStamp
        = ::IsDlgButtonChecked(m_hWnd, IDC_FORMAT_STAMP) == BST_CHECKED ? 1 : 0;
}

// Stores the item data, the same value by which Refresh later finds the entry again.
void CSaveFormatDlg::OnPassesChanged()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FORMAT_PROGRESSIVE);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR)
        m_options->m_progressive = static_cast<LONG>(
            ::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// atoi gives 0 for text that is not a number, which ShowQuality turns into 2. Passing 0 as the
// source also rewrites the edit, so the user sees the value that was really taken.
void CSaveFormatDlg::OnQualityEdited()
{
    if (m_noFormats || m_showing)
        return;
    ShowQuality(std::atoi(ControlText(m_hWnd, IDC_FORMAT_QUALITY)), 0);
}

// Reads the slider's position instead of the message's own value, since not every scroll code
// carries one. The end-of-tracking code is skipped because the last movement has already been
// handled.
void CSaveFormatDlg::OnHScroll(UINT code, UINT, CScrollBar*)
{
    if (m_noFormats || m_showing || code == TB_ENDTRACK)
        return;
    ShowQuality(
        static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_FORMAT_QUALITY_SLIDER, TBM_GETPOS, 0, 0)),
        IDC_FORMAT_QUALITY_SLIDER);
}

// ---- Output name
// ----------------------------------------------------------------------------------

CNamePrefixSuffixDlg::CNamePrefixSuffixDlg(OutputNameRule* rule)
    : CNameRuleChild(rule, IDD_BATCH_NAME_PREFIX)
{
    m_nIDHelp = 9300;
}

// The exchange goes through local copies, so a refused text leaves the rule as it was: Fail throws
// before the assignments at the end. On loading, those assignments just put back the same values.
void CNamePrefixSuffixDlg::DoDataExchange(CDataExchange* pDX)
{
    CString prefix = m_rule->prefix;
    CString suffix = m_rule->suffix;
    DDX_Text(pDX, IDC_NAME_PREFIX, prefix);
    DDX_Text(pDX, IDC_NAME_SUFFIX, suffix);
    if (pDX->m_bSaveAndValidate && m_checkValues) {
        for (int id : { IDC_NAME_PREFIX, IDC_NAME_SUFFIX }) {
            if (!IsValidNamePart(id == IDC_NAME_PREFIX ? prefix : suffix)) {
                // Called before the message box so that the failure returns the focus to the field
                // at fault.
                pDX->PrepareEditCtrl(id);
                AppMessageBox(m_hWnd,
                    "A filename cannot contain any of the following characters:  \\ / :  * ? \" < "
                    "> | ",
                    MB_ICONSTOP);
                pDX->Fail();
            }
        }
    }
    m_rule->prefix = prefix;
    m_rule->suffix = suffix;
}

BEGIN_MESSAGE_MAP(CNameRenumberDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_NAME_ZEROES, ApplyZeroes)
ON_BN_CLICKED(IDC_NAME_SWAP, ApplySwap)
END_MESSAGE_MAP()

CNameRenumberDlg::CNameRenumberDlg(OutputNameRule* rule)
    : CNameRuleChild(rule, IDD_BATCH_NAME_RENUMBER)
{
    m_nIDHelp = 9300;
}

// The base call loads the check boxes; the two Apply methods then adjust enabling and layout to
// them.
BOOL CNameRenumberDlg::OnInitDialog()
{
    ::SendDlgItemMessage(m_hWnd, IDC_NAME_LENGTH_SPIN, UDM_SETRANGE32, 0, 32767);
    CContextHelpDialog::OnInitDialog();
    ApplyZeroes();
    ApplySwap();
    return TRUE;
}

// Works on local copies, and a root with forbidden characters is refused before the first value
// reaches the rule.
void CNameRenumberDlg::DoDataExchange(CDataExchange* pDX)
{
    CString root = m_rule->root;
    UINT length = m_rule->numberLength;
    int zeroes = m_rule->zeroes ? 1 : 0;
    int swap = m_rule->numberFirst ? 1 : 0;
    UINT start = m_rule->startNumber;
    DDX_Text(pDX, IDC_NAME_LENGTH, length);
    DDX_Text(pDX, IDC_NAME_ROOT, root);
    DDX_Check(pDX, IDC_NAME_ZEROES, zeroes);
    DDX_Check(pDX, IDC_NAME_SWAP, swap);
    DDX_Text(pDX, IDC_NAME_START, start);
    if (pDX->m_bSaveAndValidate && m_checkValues && !IsValidNamePart(root)) {
        pDX->PrepareEditCtrl(IDC_NAME_ROOT);
        AppMessageBox(m_hWnd,
            "A filename cannot contain any of the following characters:  \\ / :  * ? \" < > | ",
            MB_ICONSTOP);
        pDX->Fail();
    }
    m_rule->root = root;
    m_rule->numberLength = length;
    m_rule->zeroes = static_cast<DWORD>(zeroes);
    m_rule->numberFirst = static_cast<DWORD>(swap);
    m_rule->startNumber = start;
    // Setting a check box from code sends no click, so the handlers that follow the boxes are
    // called by hand after loading.
    if (!pDX->m_bSaveAndValidate) {
        ApplyZeroes();
        ApplySwap();
    }
}

// The number's length matters only when it is padded with zeroes, so its label, edit and spin
// follow the box.
void CNameRenumberDlg::ApplyZeroes()
{
    const BOOL on = ::SendDlgItemMessage(m_hWnd, IDC_NAME_ZEROES, BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int id : { IDC_NAME_LENGTH_LABEL, IDC_NAME_LENGTH, IDC_NAME_LENGTH_SPIN })
        EnableControl(m_hWnd, id, on);
}

void CNameRenumberDlg::ApplySwap()
{
    // The root group and the length group (its spin attached at the edit's right) change
    // places so that the number stands where it goes in the name.
    auto place = [this](int id) {
        RECT r {};
        ::GetWindowRect(::GetDlgItem(m_hWnd, id), &r);
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        return r;
    };
    // The positions are all read before the first move, so the calculations below rest on one
    // consistent layout.
    const RECT rootLabel = place(IDC_NAME_ROOT_LABEL), root = place(IDC_NAME_ROOT);
    const RECT lengthLabel = place(IDC_NAME_LENGTH_LABEL), length = place(IDC_NAME_LENGTH);
    const RECT spin = place(IDC_NAME_LENGTH_SPIN);
    const BOOL swapped
        = ::SendDlgItemMessage(m_hWnd, IDC_NAME_SWAP, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // The present order is judged from the actual positions and not from a stored flag. The method
    // can thus be called repeatedly, as loading does, without moving anything twice.
    const BOOL lengthIsLeft = length.left < root.left;
    if (swapped == lengthIsLeft)
        return;
    // The outer edges of the two groups together; the groups trade places inside them.
    const int left = std::min(root.left, length.left);
    const int right = std::max(root.right, spin.right);
    auto move = [this](int id, int x, const RECT& r) {
        ::MoveWindow(::GetDlgItem(m_hWnd, id), x, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    const int lengthWidth = spin.right - length.left;
    // Example: with the root edit at 10 to 110, the length edit at 130 to 160 and the spin at 160
    // to 172, the length goes to 10, the spin to 40 and the root to 172 - 2 - 100 = 70. Each label
    // moves to the left edge of its own group, and vertical positions and sizes stay.
    if (swapped) {
        move(IDC_NAME_LENGTH_LABEL, left, lengthLabel);
        move(IDC_NAME_LENGTH, left, length);
        move(IDC_NAME_LENGTH_SPIN, left + (length.right - length.left), spin);
        const int rootX = right - 2 - (root.right - root.left);
        move(IDC_NAME_ROOT_LABEL, rootX, rootLabel);
        move(IDC_NAME_ROOT, rootX, root);
    } else {
        move(IDC_NAME_ROOT_LABEL, left, rootLabel);
        move(IDC_NAME_ROOT, left, root);
        const int lengthX = right - 2 - lengthWidth;
        move(IDC_NAME_LENGTH_LABEL, lengthX, lengthLabel);
        move(IDC_NAME_LENGTH, lengthX, length);
        move(IDC_NAME_LENGTH_SPIN, lengthX + (length.right - length.left), spin);
    }
}

BEGIN_MESSAGE_MAP(CNameFindReplaceDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_NAME_DATE, OnDate)
END_MESSAGE_MAP()

CNameFindReplaceDlg::CNameFindReplaceDlg(OutputNameRule* rule)
    : CNameRuleChild(rule, IDD_BATCH_NAME_REPLACE)
{
    m_nIDHelp = 9300;
}

// Bound straight to the rule, with no test for forbidden characters: that test would refuse "*"
// and "?", which masks need.
void CNameFindReplaceDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_NAME_WILDCARD, m_rule->findMask);
    DDX_Text(pDX, IDC_NAME_REPLACEMENT, m_rule->replaceMask);
}

// Replaces the whole replacement text by the local date, year first. Month 3 and day 5 come out as
// 0305 after the year, so that names made this way sort in order of time.
void CNameFindReplaceDlg::OnDate()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%4u%02u%02u", now.wYear, now.wMonth, now.wDay);
    ::SetDlgItemText(m_hWnd, IDC_NAME_REPLACEMENT, text);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_NAME_REPLACEMENT));
}

BEGIN_MESSAGE_MAP(COutputNameDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_NAME_PREFIX_SUFFIX, OnKindClicked)
ON_BN_CLICKED(IDC_NAME_RENUMBER, OnKindClicked)
ON_BN_CLICKED(IDC_NAME_REPLACE, OnKindClicked)
ON_BN_CLICKED(IDC_NAME_TEST, OnTest)
END_MESSAGE_MAP()

COutputNameDlg::COutputNameDlg(OutputNameRule* rule)
    : m_rule(rule)
{
    // The position in m_children is at once the radio button's index and the value of
    // m_rule->mode, so the three must keep the same order. The children share the caller's rule,
    // which has to outlive this dialog, and they belong to this object, whose destructor deletes
    // them.
    m_children[0] = new CNamePrefixSuffixDlg(rule);
    m_children[1] = new CNameRenumberDlg(rule);
    m_children[2] = new CNameFindReplaceDlg(rule);
    m_nIDHelp = 9300;
}

COutputNameDlg::~COutputNameDlg()
{
    for (CNameRuleChild* child : m_children)
        delete child;
}

BOOL COutputNameDlg::OnInitDialog()
{
    // The child windows do not exist yet while this call loads the page, which is one reason why
    // the other methods test m_hWnd first.
    CContextHelpDialog::OnInitDialog();
    RECT anchor {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_NAME_PREFIX_SUFFIX), &anchor);
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&anchor.left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&anchor.right));
    for (CNameRuleChild* child : m_children) {
        // A child that cannot be created is passed over, and its m_hWnd stays null. Those that
        // succeed are put 14 pixels below the first radio button and behind the last one in the
        // window order, so that the Tab key goes from the radio buttons into the visible child.
        if (!child->CreateIndirect(FindBatchDialog(child->m_templateId), this))
            continue;
        ::SetWindowPos(child->m_hWnd, ::GetDlgItem(m_hWnd, IDC_NAME_REPLACE), anchor.left,
            anchor.bottom + 14, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ShowChild(static_cast<int>(m_rule->mode));
    return TRUE;
}

// The children lie on top of each other, so one is shown and the others are both hidden and
// disabled to keep the keyboard out of them. A kind outside 0 to 2 hides all three.
void COutputNameDlg::ShowChild(int kind)
{
    for (int i = 0; i < 3; ++i) {
        HWND child = m_children[i]->m_hWnd;
        if (!child)
            continue;
        ::ShowWindow(child, i == kind ? SW_SHOW : SW_HIDE);
        ::EnableWindow(child, i == kind);
    }
}

// Passes the exchange on to the children. Loading refills those that exist; a saving pass with
// checks stores all of them, and one without checks stores just the kind, which is why OnTest
// updates the children itself.
void COutputNameDlg::DoDataExchange(CDataExchange* pDX)
{
    int kind = static_cast<int>(m_rule->mode);
    DDX_Radio(pDX, IDC_NAME_PREFIX_SUFFIX, kind);
    if (!pDX->m_bSaveAndValidate) {
        for (CNameRuleChild* child : m_children)
            if (child->m_hWnd)
                child->UpdateDataWithCheck(FALSE, FALSE);
        ShowChild(kind);
        return;
    }
    // No selected radio button gives -1, which would be an index outside m_children.
    if (kind < 0)
        kind = 0;
    if (m_checkValues) {
        // Only the rule in use is checked; a refused child keeps the page.
        CNameRuleChild* child = m_children[kind];
        if (child->m_hWnd && !child->UpdateDataWithCheck(TRUE, TRUE))
            pDX->Fail();
        // The rules not in use are stored without checks, so their text is kept for a later switch
        // but cannot hold up the page.
        for (int i = 0; i < 3; ++i)
            if (i != kind && m_children[i]->m_hWnd)
                m_children[i]->UpdateDataWithCheck(TRUE, FALSE);
    }
    // Comes last, so a refusal by the child leaves the mode unchanged.
    m_rule->mode = static_cast<DWORD>(kind);
}

// Relies on the three radio buttons having consecutive ids in the order of m_children. It switches
// the view only; the mode is stored by the exchange or by OnTest.
void COutputNameDlg::OnKindClicked()
{
    for (int i = 0; i < 3; ++i)
        if (::SendDlgItemMessage(m_hWnd, IDC_NAME_PREFIX_SUFFIX + i, BM_GETCHECK, 0, 0)
            == BST_CHECKED)
            ShowChild(i);
}

// Shows what the current entries make of a sample name. To do so it stores them in the shared
// rule, so the rule changes here already and not just when the page is left.
void COutputNameDlg::OnTest()
{
    CString sample = ControlText(m_hWnd, IDC_NAME_SAMPLE);
    if (sample.IsEmpty())
        sample = "FILENAME";
    UpdateDataWithCheck(TRUE, FALSE);
    for (int i = 0; i < 3; ++i)
        if (::SendDlgItemMessage(m_hWnd, IDC_NAME_PREFIX_SUFFIX + i, BM_GETCHECK, 0, 0)
            == BST_CHECKED)
            m_rule->mode = static_cast<DWORD>(i);
    // The rule in use is checked as Next checks it: a name Next would refuse is no result.
    bool refused = false;
    // All the children are stored, but the check is requested only for the one whose index equals
    // the mode, so a bad entry in an unused rule does not spoil the test.
    for (int i = 0; i < 3; ++i)
        if (m_children[i]->m_hWnd
            && !m_children[i]->UpdateDataWithCheck(TRUE, i == static_cast<int>(m_rule->mode)))
            refused = true;
    // Clears the result, so that one from an earlier test is not taken for the answer to the
    // refused entries.
    if (refused) {
        ::SetDlgItemText(m_hWnd, IDC_NAME_RESULT, "");
        return;
    }
    // A copy, because ApplyOutputNameRule changes the name in place. If it reports failure, the
    // result field is left blank.
    CString name = sample;
    ::SetDlgItemText(m_hWnd, IDC_NAME_RESULT,
        ApplyOutputNameRule(name, *m_rule, nullptr) ? name.GetString() : "");
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_NAME_SAMPLE));
}

// ---- File operation
// ---------------------------------------------------------------------------------

CFileOperationDlg::CFileOperationDlg()
{
    m_nIDHelp = 9500;
}

// m_operation is the index within the radio group that begins with IDC_FILEOP_COPY.
void CFileOperationDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_FILEOP_COPY, m_operation);
}

// Registered messages get their number at run time, so they are compared with if and cannot be
// switch cases.
LRESULT CFileOperationDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answers the wizard's question about its buttons: overwriting makes this the last page, so
    // Finish is offered; the other operations lead on to a further page. The live button state is
    // read, since m_operation may be out of date.
    if (message == GetWizardButtonStatusMessage())
        return ::SendDlgItemMessage(m_hWnd, IDC_FILEOP_OVERWRITE, BM_GETCHECK, 0, 0) == BST_CHECKED
            ? kWizardWantsBack | kWizardWantsFinish
            : kWizardWantsBack | kWizardWantsNext;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED
        && (LOWORD(wParam) == IDC_FILEOP_COPY || LOWORD(wParam) == IDC_FILEOP_MOVE
            || LOWORD(wParam) == IDC_FILEOP_OVERWRITE)) {
        // The click is handled first, then the parent is sent the button message so that it can
        // bring Next and Finish in line with the new choice.
        const LRESULT result = CContextHelpDialog::WindowProc(message, wParam, lParam);
        ::SendMessage(::GetParent(m_hWnd), GetWizardButtonStatusMessage(), 0, 0);
        return result;
    }
    return CContextHelpDialog::WindowProc(message, wParam, lParam);
}

// ---- External command
// -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CExternalCommandDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_COMMAND_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BOOL CExternalCommandDlg::OnInitDialog()
{
    m_nIDHelp = 28900;
    return CContextHelpDialog::OnInitDialog();
}

// The four texts are taken as typed, with no check on this page.
void CExternalCommandDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_COMMAND_PROGRAM, m_command);
    DDX_Text(pDX, IDC_COMMAND_INPUT, m_input);
    DDX_Text(pDX, IDC_COMMAND_OUTPUT, m_output);
    DDX_Text(pDX, IDC_COMMAND_PAGE, m_page);
}

// Only the program field is filled; the other fields keep what was typed. Cancelling changes
// nothing.
void CExternalCommandDlg::OnBrowse()
{
    // Programs here carry no extension: every file is offered first, then shell scripts.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
        "All files (*)|*|Shell scripts (*.sh)|*.sh||", this);
    if (dialog.DoModal() == IDOK)
        ::SetDlgItemText(m_hWnd, IDC_COMMAND_PROGRAM, dialog.GetPathName());
}

// ---- TWAIN options -----------------------------------------------------------------------------

namespace {

// Pairs each check box with its bit in TwainSettings::flags. The row number is also the index into
// m_checks, so a new row needs room there.
constexpr struct {
    int id;
    DWORD bit;
} kTwainChecks[] = {
    { IDC_TWAINOPT_UI, 0x01 },
    { IDC_TWAINOPT_STATUS, 0x02 },
    { IDC_TWAINOPT_NATIVE, 0x04 },
    { IDC_TWAINOPT_KEEP_OPEN, 0x08 },
    { IDC_TWAINOPT_MEMORY, 0x80 },
};

} // namespace

BEGIN_MESSAGE_MAP(CTwainOptionsDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_TWAINOPT_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CTwainOptionsDlg::CTwainOptionsDlg(TwainSettings* settings)
    : m_settings(settings)
{
    m_nIDHelp = 12500;
    // Without settings the boxes start unticked.
    for (size_t i = 0; i < std::size(kTwainChecks); ++i)
        m_checks[i] = settings && (settings->flags & kTwainChecks[i].bit) ? 1 : 0;
}

BOOL CTwainOptionsDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_TWAINOPT_ADVANCED, 7604);
    return TRUE;
}

void CTwainOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    for (size_t i = 0; i < std::size(kTwainChecks); ++i)
        DDX_Check(pDX, kTwainChecks[i].id, m_checks[i]);
    // With no settings to write to, the ticks stay in m_checks.
    if (!pDX->m_bSaveAndValidate || !m_settings)
        return;
    // Rebuilt from nothing, so unticked boxes lose their bit and the result holds only bits from
    // the table. Status and memory ticked together give 0x02 | 0x80 = 0x82.
    m_settings->flags = 0;
    for (size_t i = 0; i < std::size(kTwainChecks); ++i)
        if (m_checks[i])
            m_settings->flags |= kTwainChecks[i].bit;
}

// The advanced dialog works on a copy that is written back on OK, so cancelling leaves the
// settings untouched. Ticks on this page are not in the copy yet; they are added when the page
// itself is saved.
void CTwainOptionsDlg::OnAdvanced()
{
    if (!m_settings)
        return;
    TwainSettings copy = *m_settings;
    CTwainAdvancedDlg advanced(this, &copy);
    if (advanced.DoModal() == IDOK)
        *m_settings = copy;
}

// ---- Thumbnail export type ---------------------------------------------------------------------

CThumbExportTypeDlg::CThumbExportTypeDlg(BOOL cached)
    : m_choice(cached ? 0 : 1)
{
    m_nIDHelp = 9200;
}

// Index 0 is the cached choice and 1 the custom one, matching what the constructor sets.
void CThumbExportTypeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_THUMBEXPORT_CACHED, m_choice);
}

// Cached thumbnails need no further settings, so the wizard can finish here, while the custom
// choice goes on to the next page. As on the file operation page, a click is handled first and
// then reported to the parent.
LRESULT CThumbExportTypeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetWizardButtonStatusMessage())
        return ::SendDlgItemMessage(m_hWnd, IDC_THUMBEXPORT_CACHED, BM_GETCHECK, 0, 0)
                == BST_CHECKED
            ? kWizardWantsBack | kWizardWantsFinish
            : kWizardWantsBack | kWizardWantsNext;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED
        && (LOWORD(wParam) == IDC_THUMBEXPORT_CACHED || LOWORD(wParam) == IDC_THUMBEXPORT_CUSTOM)) {
        const LRESULT result = CContextHelpDialog::WindowProc(message, wParam, lParam);
        ::SendMessage(::GetParent(m_hWnd), GetWizardButtonStatusMessage(), 0, 0);
        return result;
    }
    return CContextHelpDialog::WindowProc(message, wParam, lParam);
}

// ---- Multi-page output
// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMultiPageOutputDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_MULTIPAGE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BOOL CMultiPageOutputDlg::OnInitDialog()
{
    m_nIDHelp = 27100;
    return CContextHelpDialog::OnInitDialog();
}

void CMultiPageOutputDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_MULTIPAGE_FILE, m_fileName);
    DDX_Radio(pDX, IDC_MULTIPAGE_OVERWRITE, m_existing);
    // An empty name is refused only when the page is to be accepted; an exchange without checks
    // lets it pass, so the user can go back with the field blank.
    if (pDX->m_bSaveAndValidate && m_checkValues && m_fileName.IsEmpty()) {
        AppMessageBox(m_hWnd, "Please, specify output file name!", MB_OK | MB_ICONSTOP);
        pDX->PrepareEditCtrl(IDC_MULTIPAGE_FILE);
        pDX->Fail();
    }
}

// Starts from m_fileName, the name at the last exchange, so text typed since then is not
// considered.
void CMultiPageOutputDlg::OnBrowse()
{
    CString start = m_fileName;
    // Proposes the name with the extension of the chosen output format, whatever extension it had
    // before. With no name or no known extension it is left alone.
    if (!start.IsEmpty() && !m_defaultExtension.IsEmpty())
        ChangeFileExtension(start, m_defaultExtension);
    // The format filter is placed directly before the general entry, so a non-empty m_formatFilter
    // has to end with its own "|" separator.
    CFileDialog dialog(FALSE, m_defaultExtension, start, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        m_formatFilter + "All Files (*.*)|*.*||", this);
    if (dialog.DoModal() == IDOK)
        ::SetDlgItemText(m_hWnd, IDC_MULTIPAGE_FILE, dialog.GetPathName());
}

// ---- Thumbnail size
// ------------------------------------------------------------------------------

CResizeDlg::CResizeDlg(ResizeParams* params)
    : m_params(params)
{
    m_nIDHelp = 7200;
    // The dialog edits m_values, a copy, and writes it back in the saving exchange, so cancelling
    // leaves the caller's parameters unchanged. A null pointer leaves the defaults of m_values in
    // place.
    if (params)
        m_values = *params;
    m_highQuality = m_values.highQuality ? 1 : 0;
    m_height.Format("%lu", static_cast<unsigned long>(m_values.height));
    m_width.Format("%lu", static_cast<unsigned long>(m_values.width));
    // There are three radio buttons, so a stored value above 2 falls back to 0, the fit choice.
    m_fitSide = static_cast<int>(m_values.fitSide <= 2 ? m_values.fitSide : 0);
    m_keepAspect = m_values.keepAspect ? 1 : 0;
    m_grow = m_values.allowGrow ? 1 : 0;
    m_fill = m_values.padToSize ? 1 : 0;
}

BOOL CResizeDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_RESIZE_KEEP_ASPECT, 7202);
    SetItemHelpId(m_hWnd, IDC_RESIZE_FIT, 7203);
    SetItemHelpId(m_hWnd, IDC_RESIZE_FILL, 7204);
    SetItemHelpId(m_hWnd, IDC_RESIZE_COLOR, 7204);
    SetItemHelpId(m_hWnd, IDC_RESIZE_BY_WIDTH, 7205);
    SetItemHelpId(m_hWnd, IDC_RESIZE_BY_HEIGHT, 7206);
    SetItemHelpId(m_hWnd, IDC_RESIZE_WIDTH, 7207);
    SetItemHelpId(m_hWnd, IDC_RESIZE_HEIGHT, 7207);
    SetItemHelpId(m_hWnd, IDC_RESIZE_GROW, 7208);
    SetItemHelpId(m_hWnd, IDC_RESIZE_HQ, 7209);
    SetItemHelpId(m_hWnd, IDC_RESIZE_APPEARANCE, 7211);
    // Limits the arrows to 1 to 10000; it is the saving exchange that turns typed text into
    // numbers.
    for (int spin : { IDC_RESIZE_WIDTH_SPIN, IDC_RESIZE_HEIGHT_SPIN })
        ::SendDlgItemMessage(m_hWnd, spin, UDM_SETRANGE32, 1, 10000);
    // Needs the check boxes as loaded by the base call above.
    ApplyRules();
    return TRUE;
}

// Saving gathers the controls into m_values and then copies the whole structure to the caller,
// including the border values that OnAppearance put there.
void CResizeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_ColorCtrl(pDX, IDC_RESIZE_COLOR, m_color);
    DDX_Check(pDX, IDC_RESIZE_HQ, m_highQuality);
    DDX_Check(pDX, IDC_RESIZE_KEEP_ASPECT, m_keepAspect);
    DDX_Check(pDX, IDC_RESIZE_GROW, m_grow);
    DDX_Check(pDX, IDC_RESIZE_FILL, m_fill);
    DDX_Radio(pDX, IDC_RESIZE_FIT, m_fitSide);
    DDX_Text(pDX, IDC_RESIZE_WIDTH, m_width);
    DDX_Text(pDX, IDC_RESIZE_HEIGHT, m_height);
    if (!pDX->m_bSaveAndValidate) {
        // Follows DDX_ColorCtrl, which ties m_color to its control, so that the colour has a
        // window to appear in.
        m_color.SetColor(m_values.fillColor);
        return;
    }
    m_values.fillColor = m_color.GetColor();
    m_values.highQuality = m_highQuality ? 1 : 0;
    // Text that is not a number gives 0, which the step refuses when it runs.
    m_values.width = static_cast<DWORD>(std::strtoul(m_width.GetString(), nullptr, 10));
    m_values.height = static_cast<DWORD>(std::strtoul(m_height.GetString(), nullptr, 10));
    // No selected radio button gives -1, which would turn into a huge unsigned value; it is stored
    // as 0 instead.
    m_values.fitSide = static_cast<DWORD>(m_fitSide < 0 ? 0 : m_fitSide);
    m_values.keepAspect = m_keepAspect ? 1 : 0;
    m_values.allowGrow = m_grow ? 1 : 0;
    m_values.padToSize = m_fill ? 1 : 0;
    if (m_params)
        *m_params = m_values;
}

// With the aspect ratio kept, the side not chosen follows from the other and is disabled: by width
// switches the height off, by height the width. Fitting uses both, as does resizing without a
// fixed ratio, where the fit and fill choices have no use.
void CResizeDlg::ApplyRules()
{
    auto checked = [this](int id) {
        return ::SendDlgItemMessage(m_hWnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    auto enable = [this](std::initializer_list<int> ids, BOOL on) {
        for (int id : ids)
            ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
    };
    const int widthIds[] = { IDC_RESIZE_WIDTH_LABEL, IDC_RESIZE_WIDTH, IDC_RESIZE_WIDTH_SPIN };
    const int heightIds[] = { IDC_RESIZE_HEIGHT_LABEL, IDC_RESIZE_HEIGHT, IDC_RESIZE_HEIGHT_SPIN };
    BOOL widthOn = TRUE, heightOn = TRUE;
    if (checked(IDC_RESIZE_KEEP_ASPECT)) {
        enable(
            { IDC_RESIZE_FIT, IDC_RESIZE_BY_WIDTH, IDC_RESIZE_BY_HEIGHT, IDC_RESIZE_FILL }, TRUE);
        if (checked(IDC_RESIZE_BY_WIDTH))
            heightOn = FALSE;
        else if (checked(IDC_RESIZE_BY_HEIGHT))
            widthOn = FALSE;
        // The colour is needed only for the area that filling adds, so it follows the fill box as
        // well.
        enable({ IDC_RESIZE_COLOR }, checked(IDC_RESIZE_FILL));
    } else {
        enable({ IDC_RESIZE_FIT, IDC_RESIZE_BY_WIDTH, IDC_RESIZE_BY_HEIGHT, IDC_RESIZE_FILL,
                   IDC_RESIZE_COLOR },
            FALSE);
    }
    for (int id : widthIds)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), widthOn);
    for (int id : heightIds)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), heightOn);
}

// The base class sees the command first, so its own handling is complete before the rules read the
// buttons again.
BOOL CResizeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const BOOL handled = CContextHelpDialog::OnCommand(wParam, lParam);
    if (HIWORD(wParam) != BN_CLICKED)
        return handled;
    switch (LOWORD(wParam)) {
    case IDC_RESIZE_KEEP_ASPECT:
    case IDC_RESIZE_FIT:
    case IDC_RESIZE_BY_WIDTH:
    case IDC_RESIZE_BY_HEIGHT:
    case IDC_RESIZE_FILL:
        ApplyRules();
        return TRUE;
    case IDC_RESIZE_APPEARANCE:
        OnAppearance();
        return TRUE;
    default:
        return handled;
    }
}

// The colour control reports a new colour by message, and it is taken into m_values at once
// instead of at the next exchange.
LRESULT CResizeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CORVA_COLORCTRL_CHANGED && LOWORD(wParam) == IDC_RESIZE_COLOR) {
        m_values.fillColor = static_cast<COLORREF>(lParam);
        return 0;
    }
    return CContextHelpDialog::WindowProc(message, wParam, lParam);
}

// Hands the border, light and shadow values to the appearance dialog and takes them back on OK.
// The names differ on the two sides, such as m_halfLight for litHorizontal, so the two blocks must
// keep the same pairing.
void CResizeDlg::OnAppearance()
{
    CThumbnailAppearanceDlg appearance(FALSE, this, 0);
    appearance.m_borderKind = static_cast<int>(m_values.borderKind);
    appearance.m_lightSource = static_cast<int>(m_values.lightCorner);
    appearance.m_borderWidth = static_cast<int>(m_values.borderSize);
    appearance.m_light = m_values.litVertical;
    appearance.m_halfLight = m_values.litHorizontal;
    appearance.m_shadow = m_values.shadowVertical;
    appearance.m_halfShadow = m_values.shadowHorizontal;
    // Taken from the colour control, so the appearance dialog starts with the colour now shown on
    // this page.
    appearance.m_background = m_color.GetColor();
    if (appearance.DoModal() != IDOK)
        return;
    m_values.borderKind = static_cast<DWORD>(appearance.m_borderKind);
    m_values.lightCorner = static_cast<DWORD>(appearance.m_lightSource);
    m_values.borderSize = static_cast<DWORD>(appearance.m_borderWidth);
    m_values.litVertical = appearance.m_light;
    m_values.litHorizontal = appearance.m_halfLight;
    m_values.shadowVertical = appearance.m_shadow;
    m_values.shadowHorizontal = appearance.m_halfShadow;
    // The colour is put into both m_values and the control; the saving exchange reads it from the
    // control, so updating m_values alone would lose it.
    m_values.fillColor = appearance.m_background;
    m_color.SetColor(appearance.m_background);
}
