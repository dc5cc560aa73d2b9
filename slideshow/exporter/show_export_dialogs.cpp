// slideshow/exporter/show_export_dialogs.cpp
//
// The export's title, slides and output pages and its missing-player notice
// (show_export_dialogs.h).
#include "slideshow/exporter/show_export_dialogs.h"

#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "resources/corvan/dialog_table.h"
#include "show/show_password.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

namespace {

// The file chooser for a dialog's edit or combo box: it starts from the control's text and
// puts the chosen path there. filter: description and pattern pairs, each ending in NUL.
void ChooseFileInto(HWND dialog, int control, LPCTSTR filter, LPCTSTR defaultExtension, BOOL save)
{
    // The array is zeroed because the chooser reads its starting path from this buffer: an empty
    // control must give an empty string. The elements are chars, so sizeof serves both as the size
    // for GetDlgItemText and as nMaxFile.
    char file[MAX_PATH + 1] = {};
    ::GetDlgItemText(dialog, control, file, sizeof file);
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = defaultExtension;
    // Saving sets no overwrite prompt here, because the output page asks about an existing file
    // itself when its values are taken. When opening, the chooser accepts only files that exist.
    ofn.Flags = OFN_HIDEREADONLY | (save ? 0 : OFN_FILEMUSTEXIST);
    // A cancelled or failed chooser returns FALSE, and the control then keeps the text it had.
    if (save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))
        ::SetDlgItemText(dialog, control, file);
}

// Shows the message with a stop icon and fails the exchange with the focus on the password.
[[noreturn]] void RefusePassword(CDataExchange* pDX, LPCTSTR text)
{
    AppMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), text, MB_OK | MB_ICONSTOP);
    // PrepareEditCtrl must come before Fail, which moves the focus to the control prepared last
    // and selects its text. Fail then throws, UpdateData catches the exception and returns FALSE,
    // and TakeCheckedPage skips ApplyTo, so the options keep their earlier values.
    pDX->PrepareEditCtrl(IDC_SHOW_PASSWORD);
    pDX->Fail();
}

} // namespace

// ---- CShowTitleDlg ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CShowTitleDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_PROTECTED, OnProtectedClicked)
END_MESSAGE_MAP()

void CShowTitleDlg::SetValues(const CShowExportOptions& options)
{
    m_title = options.titleText;
    m_author = options.authorText;
    // No separate switch is stored: a password that is not empty is the protection. The
    // confirmation starts equal to the password, so an unchanged page passes the comparison in
    // DoDataExchange.
    m_protected = options.password.IsEmpty() ? 0 : 1;
    m_password = options.password;
    m_confirm = options.password;
}

void CShowTitleDlg::ApplyTo(CShowExportOptions& options) const
{
    options.titleText = m_title;
    options.authorText = m_author;
    // Clearing the check box drops the password from the options even when the disabled edit boxes
    // still hold text.
    options.password = m_protected ? m_password : CString();
}

BOOL CShowTitleDlg::CreatePage(CWnd* parent)
{
    // Creation runs OnInitDialog, which fills the controls from the members, so SetValues has to
    // be called first. On FALSE the caller still owns the object and deletes it.
    return CreateIndirect(FindCorvanDialog(IDD_SHOW_TITLE), parent);
}

BOOL CShowTitleDlg::OnInitDialog()
{
    // A longer password does not fit the show's password block.
    for (int id : { IDC_SHOW_PASSWORD, IDC_SHOW_CONFIRM })
        SendDlgItemMessage(id, EM_LIMITTEXT, kMaxShowPasswordLength, 0);
    // The base class moves the members into the controls. OnProtectedClicked reads the check box,
    // so it can only follow this call.
    const BOOL result = CDialog::OnInitDialog();
    OnProtectedClicked();
    return result;
}

void CShowTitleDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SHOW_TITLE, m_title);
    DDX_Text(pDX, IDC_SHOW_AUTHOR, m_author);
    DDX_Check(pDX, IDC_SHOW_PROTECTED, m_protected);
    DDX_Text(pDX, IDC_SHOW_PASSWORD, m_password);
    DDX_Text(pDX, IDC_SHOW_CONFIRM, m_confirm);
    // The fields above are exchanged in both directions and without conditions; the password rules
    // below run only when values are taken, m_validate is set and the box is checked. Leaving the
    // page unchecked therefore keeps a half-typed password in the members without a message.
    if (!pDX->m_bSaveAndValidate || !m_validate || !m_protected)
        return;
    if (m_password.IsEmpty())
        RefusePassword(pDX, "Please, enter password!");
    if (m_password != m_confirm)
        RefusePassword(pDX,
            "The password was not correctly confirmed. Be sure that the confirmation password "
            "matches exactly the password. ");
    // The limit set in OnInitDialog restrains typing only. Text placed by the program, such as a
    // password from stored options, can be longer, so the length is tested again here.
    if (m_password.GetLength() > static_cast<int>(kMaxShowPasswordLength))
        RefusePassword(pDX, "Length of password must not exceed 115 symbols  ");
}

void CShowTitleDlg::OnProtectedClicked()
{
    // The control is read, not m_protected, because the member changes only at an exchange and
    // would be stale right after a click.
    const BOOL on = IsDlgButtonChecked(IDC_SHOW_PROTECTED) == BST_CHECKED;
    for (int id :
        { IDC_SHOW_PASSWORD_LABEL, IDC_SHOW_PASSWORD, IDC_SHOW_CONFIRM_LABEL, IDC_SHOW_CONFIRM })
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

// ---- CShowSlidesDlg ---------------------------------------------------------------------------

namespace {

// The image border kinds, in the order of the index the player reads ("bordertype").
const char* const kBorderKinds[] = { "None", "Bump", "Etched", "Raised", "Sunken" };
// One day. ApplyTo multiplies by 1000, and 86,400,000 ms still fits in a DWORD.
constexpr UINT kMaxDelaySeconds = 86400;
constexpr UINT kMaxMargin = 1000;

void EnableItem(HWND dialog, int id, BOOL on)
{
    ::EnableWindow(::GetDlgItem(dialog, id), on);
}

} // namespace

// ApplyManualRule is both the click handler of the manual box and a step of DoDataExchange, so it
// takes everything it needs from the controls and m_screenSaver.
BEGIN_MESSAGE_MAP(CShowSlidesDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_MANUAL, ApplyManualRule)
ON_BN_CLICKED(IDC_SHOW_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CShowSlidesDlg::CShowSlidesDlg(const CSlideShowProfile& profile, const CShowExportOptions& options)
{
    SetValues(profile, options);
}

void CShowSlidesDlg::SetValues(const CSlideShowProfile& profile, const CShowExportOptions& options)
{
    // The page works in whole seconds and the division drops the rest: 10000 ms shows as 10, and
    // 5500 ms shows as 5 and goes back through ApplyTo as 5000.
    m_delaySeconds = profile.delayMs / 1000;
    // Only the low 16 bits decide whether the show is manual; ApplyTo writes the whole value back
    // as 1 or 0.
    m_manual = (profile.settings.manualAdvance & 0xFFFF) != 0 ? 1 : 0;
    // The profile stores the opposite sense: sequentialOrder 0 is a random show. ApplyTo turns it
    // round again.
    m_random = profile.sequentialOrder == 0 ? 1 : 0;
    // The value becomes a radio button index, so one outside the group is replaced: a loop of 4 or
    // more becomes 0 (exit), and a conversion of 3 or more becomes 1 (JPEG).
    m_loop = profile.loop <= 3 ? static_cast<int>(profile.loop) : 0;
    m_conversion = options.conversion <= 2 ? static_cast<int>(options.conversion) : 1;
    m_backgroundColor = profile.backgroundColor;
    m_texture = profile.settings.backgroundTexture;
    m_margin = profile.settings.imageMargin;
    m_border = static_cast<int>(profile.settings.imageBorder);
    m_screenSaver = options.createScreenSaver;
}

BOOL CShowSlidesDlg::CreatePage(CWnd* parent)
{
    return CreateIndirect(FindCorvanDialog(IDD_SHOW_SLIDES), parent);
}

void CShowSlidesDlg::ApplyTo(CSlideShowProfile& profile, CShowExportOptions& options) const
{
    profile.delayMs = m_delaySeconds * 1000;
    profile.settings.manualAdvance = m_manual ? 1 : 0;
    profile.sequentialOrder = m_random ? 0 : 1;
    // A radio group with nothing selected gives -1. It must not reach the unsigned field, where it
    // would become 0xFFFFFFFF, so each choice falls back to the same default that SetValues uses.
    // The border below is guarded likewise, for a combo box without a selection.
    profile.loop = static_cast<DWORD>(m_loop < 0 ? 0 : m_loop);
    options.conversion = static_cast<DWORD>(m_conversion < 0 ? 1 : m_conversion);
    profile.backgroundColor = m_backgroundColor;
    profile.settings.backgroundTexture = m_texture;
    profile.settings.imageMargin = m_margin;
    profile.settings.imageBorder = static_cast<DWORD>(m_border < 0 ? 0 : m_border);
}

BOOL CShowSlidesDlg::OnInitDialog()
{
    // The border names go in before the base class call at the end, because that call selects
    // m_border by index and an empty list has nothing to select. Their order is the stored number:
    // "Etched" is 2.
    for (const char* kind : kBorderKinds)
        SendDlgItemMessage(IDC_SHOW_BORDER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
    const struct {
        int spin, edit;
        UINT max;
    } spins[] = { { IDC_SHOW_DELAY_SPIN, IDC_SHOW_DELAY, kMaxDelaySeconds },
        { IDC_SHOW_MARGIN_SPIN, IDC_SHOW_MARGIN, kMaxMargin } };
    for (const auto& s : spins) {
        SendDlgItemMessage(
            s.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, s.edit)), 0);
        // The 32-bit range message is needed because 86400 is more than the 16-bit range of the
        // older one can hold. The lower bound is 0 for both spins.
        SendDlgItemMessage(s.spin, UDM_SETRANGE32, 0, static_cast<LPARAM>(s.max));
    }
    return CDialog::OnInitDialog();
}

void CShowSlidesDlg::DoDataExchange(CDataExchange* pDX)
{
    // For a screen saver the members themselves are changed before the controls are filled, so the
    // next exchange and ApplyTo give back a repeating show without manual advance, not just a page
    // that looks so.
    if (!pDX->m_bSaveAndValidate && m_screenSaver) {
        m_manual = 0;
        m_loop = 1;
    }
    DDX_Text(pDX, IDC_SHOW_DELAY, m_delaySeconds);
    DDV_MinMaxUInt(pDX, m_delaySeconds, 0, kMaxDelaySeconds);
    DDX_Check(pDX, IDC_SHOW_MANUAL, m_manual);
    DDX_Check(pDX, IDC_SHOW_RANDOM, m_random);
    DDX_Radio(pDX, IDC_SHOW_END_EXIT, m_loop);
    DDX_Radio(pDX, IDC_SHOW_SKIP, m_conversion);
    DDX_ColorCtrl(pDX, IDC_SHOW_BACKGROUND, m_background);
    DDX_Text(pDX, IDC_SHOW_TEXTURE, m_texture);
    DDX_Text(pDX, IDC_SHOW_MARGIN, m_margin);
    DDV_MinMaxUInt(pDX, m_margin, 0, kMaxMargin);
    DDX_CBIndex(pDX, IDC_SHOW_BORDER, m_border);
    // The colour control has its own value, so the colour is copied by hand: out of the control
    // when values are taken, into it when they are shown.
    if (pDX->m_bSaveAndValidate) {
        m_backgroundColor = m_background.GetColor();
        return;
    }
    m_background.SetColor(m_backgroundColor);
    // This has to follow the DDX_Check of the manual box, whose state it reads. Earlier, it would
    // enable the delay fields by the old state.
    ApplyManualRule();
    // Three of the four end buttons are named; the one left out is "Repeat", the choice set above
    // for a screen saver.
    for (int id : { IDC_SHOW_END_EXIT, IDC_SHOW_END_KEEP_FIRST, IDC_SHOW_END_KEEP_LAST })
        EnableItem(m_hWnd, id, !m_screenSaver);
}

void CShowSlidesDlg::ApplyManualRule()
{
    // A screen saver always runs by itself; a manual show needs no delay.
    const BOOL delay = m_screenSaver || IsDlgButtonChecked(IDC_SHOW_MANUAL) != BST_CHECKED;
    EnableItem(m_hWnd, IDC_SHOW_MANUAL, !m_screenSaver);
    for (int id :
        { IDC_SHOW_DELAY_LABEL, IDC_SHOW_DELAY, IDC_SHOW_DELAY_SPIN, IDC_SHOW_DELAY_UNIT })
        EnableItem(m_hWnd, id, delay);
}

void CShowSlidesDlg::OnBrowse()
{
    ChooseFileInto(m_hWnd, IDC_SHOW_TEXTURE,
        "Image files\0*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.tif;*.tiff\0All Files (*.*)\0*.*\0", nullptr,
        FALSE);
}

// ---- CShowOutputDlg ---------------------------------------------------------------------------

namespace {

constexpr LPCTSTR kRecentSection = "General";
// Slot 0 is the output used last. The others hold earlier paths in the order of the combo box's
// list.
constexpr int kRecentOutputs = 10; // "LRUSSGen0" to "LRUSSGen9"

CString RecentValueName(int k)
{
    CString name;
    name.Format("LRUSSGen%lu", static_cast<unsigned long>(k));
    return name;
}

// name with "." and the extension; a program's name (no extension) as it is.
CString WithExtension(const CString& name, const CString& extension)
{
    return extension.IsEmpty() ? name : name + "." + extension;
}

[[noreturn]] void FailOn(CDataExchange* pDX, int control, LPCTSTR text)
{
    // PrepareCtrl is used instead of PrepareEditCtrl because the output field is a combo box: it
    // gets the focus, but no edit selection message. Like RefusePassword, this function leaves by
    // the exception that Fail throws.
    AppMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), text, MB_OK | MB_ICONSTOP);
    pDX->PrepareCtrl(control);
    pDX->Fail();
}

} // namespace

BEGIN_MESSAGE_MAP(CShowOutputDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_IN_SUBFOLDERS, OnModeClicked)
ON_BN_CLICKED(IDC_SHOW_IN_PACKAGE, OnModeClicked)
ON_BN_CLICKED(IDC_SHOW_LINKS, OnModeClicked)
ON_BN_CLICKED(IDC_SHOW_CREATE_EXE, OnProgramClicked)
ON_BN_CLICKED(IDC_SHOW_CREATE_SAVER, OnScreenSaverClicked)
ON_BN_CLICKED(IDC_SHOW_INCLUDE_THUMBS, OnThumbnailsClicked)
ON_BN_CLICKED(IDC_SHOW_BROWSE, OnBrowse)
ON_CONTROL(CBN_SELENDOK, IDC_SHOW_OUTPUT, OnOutputChosen)
END_MESSAGE_MAP()

CShowOutputDlg::CShowOutputDlg(const CShowExportOptions& options, LPCTSTR titleText)
{
    SetValues(options, titleText);
}

void CShowOutputDlg::SetValues(const CShowExportOptions& options, LPCTSTR titleText)
{
    m_outputPath = options.outputPath;
    // This is the index in the radio group as well as the stored mode, so the buttons have to
    // stand in the order of the storage modes.
    m_storageMode = static_cast<int>(options.storageMode);
    m_imagesFolder = options.imagesFolder;
    m_soundsFolder = options.soundsFolder;
    m_createExe = options.createExe ? 1 : 0;
    m_createScreenSaver = options.createScreenSaver ? 1 : 0;
    m_includeThumbnails = options.includeThumbnails ? 1 : 0;
    m_showThumbnails = options.showThumbnails ? 1 : 0;
    m_copyPlayer = options.copyPlayer ? 1 : 0;
    m_createAutorun = options.createAutorun ? 1 : 0;
    m_runAfter = options.runAfter ? 1 : 0;
    m_overwrite = options.overwrite;
    m_title = titleText ? titleText : "";
}

BOOL CShowOutputDlg::CreatePage(CWnd* parent)
{
    return CreateIndirect(FindCorvanDialog(IDD_SHOW_OUTPUT), parent);
}

void CShowOutputDlg::ApplyTo(CShowExportOptions& options) const
{
    options.outputPath = m_outputPath;
    // With no button selected the member is -1; the options then keep the mode they had.
    if (m_storageMode >= 0 && m_storageMode <= static_cast<int>(kStoreLinks))
        options.storageMode = static_cast<DWORD>(m_storageMode);
    options.imagesFolder = m_imagesFolder;
    options.soundsFolder = m_soundsFolder;
    options.createExe = m_createExe != 0;
    options.createScreenSaver = m_createScreenSaver != 0;
    options.includeThumbnails = m_includeThumbnails != 0;
    options.showThumbnails = m_showThumbnails != 0;
    options.copyPlayer = m_copyPlayer != 0;
    options.createAutorun = m_createAutorun != 0;
    options.runAfter = m_runAfter != 0;
    options.overwrite = m_overwrite;
}

BOOL CShowOutputDlg::OnInitDialog()
{
    // The list is loaded before the base class shows the values, and the rules are applied after
    // it, because ApplyRules reads the check boxes and rewrites the path that the exchange has
    // just put there.
    LoadRecentOutputs();
    const BOOL result = CDialog::OnInitDialog();
    ApplyRules(0);
    return result;
}

void CShowOutputDlg::LoadRecentOutputs()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SHOW_OUTPUT);
    for (int k = 0; k < kRecentOutputs; ++k) {
        const CString path = ReadSettingString(kRecentSection, RecentValueName(k), "");
        if (path.IsEmpty()) {
            // An empty slot 0 is passed over, since older entries may still follow it. An empty
            // slot further on ends the list.
            if (k == 0)
                continue;
            break;
        }
        // The search starts at -1, so it covers the whole list, and it ignores case: a path stored
        // twice, differing only in case, is listed once.
        if (::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(path.GetString()))
            == CB_ERR)
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.GetString()));
    }
}

void CShowOutputDlg::SaveRecentOutputs()
{
    WriteSettingString(kRecentSection, RecentValueName(0), m_outputPath);
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SHOW_OUTPUT);
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    // The current path already has slot 0, so the list fills slots 1 to 9 and skips that path
    // wherever it stands. With A, B, C in the list and B as the output, the slots become B, A, C.
    int next = 1;
    for (int i = 0; i < count && next < kRecentOutputs; ++i) {
        const int length = static_cast<int>(::SendMessage(combo, CB_GETLBTEXTLEN, i, 0));
        if (length <= 0)
            continue;
        // GetBufferSetLength leaves room for the terminating NUL that CB_GETLBTEXT writes beyond
        // the length reported.
        CString entry;
        ::SendMessage(
            combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.GetBufferSetLength(length)));
        entry.ReleaseBuffer();
        if (entry.CompareNoCase(m_outputPath) != 0)
            WriteSettingString(kRecentSection, RecentValueName(next++), entry);
    }
}

void CShowOutputDlg::DoDataExchange(CDataExchange* pDX)
{
    // A name is proposed only while there is none. SetValues brings back the options' path, so the
    // proposal follows a changed title until ApplyTo has stored a path. The title "Trip" gives
    // "Trip.kds" in the output folder, and an empty title gives "MySlideShow.kds".
    if (!pDX->m_bSaveAndValidate && m_outputPath.IsEmpty())
        m_outputPath = CombinePath(GetOutputFolder(),
            WithExtension(m_title.IsEmpty() ? CString("MySlideShow") : m_title, m_extension));
    DDX_Text(pDX, IDC_SHOW_OUTPUT, m_outputPath);
    DDX_Radio(pDX, IDC_SHOW_IN_SUBFOLDERS, m_storageMode);
    DDX_Text(pDX, IDC_SHOW_IMAGES, m_imagesFolder);
    DDX_Text(pDX, IDC_SHOW_SOUNDS, m_soundsFolder);
    DDX_Check(pDX, IDC_SHOW_CREATE_EXE, m_createExe);
    DDX_Check(pDX, IDC_SHOW_CREATE_SAVER, m_createScreenSaver);
    DDX_Check(pDX, IDC_SHOW_INCLUDE_THUMBS, m_includeThumbnails);
    DDX_Check(pDX, IDC_SHOW_SHOW_THUMBS, m_showThumbnails);
    DDX_Check(pDX, IDC_SHOW_COPY_PLAYER, m_copyPlayer);
    DDX_Check(pDX, IDC_SHOW_AUTORUN, m_createAutorun);
    DDX_Check(pDX, IDC_SHOW_RUN_AFTER, m_runAfter);
    if (!pDX->m_bSaveAndValidate)
        return;

    const HWND owner = m_hWnd;
    if (m_validate && m_outputPath.IsEmpty())
        FailOn(pDX, IDC_SHOW_OUTPUT, "Please, specify output file name!");
    CString folder, name;
    SplitFolderAndFileName(m_outputPath, folder, name);
    // Only the file name is changed, never the folders: "my show.kds" becomes "my_show.kds".
    // Answering no keeps the spaces and goes on.
    if (m_validate && name.Find(' ') >= 0
        && AppMessageBox(owner,
               "It is not recommended to use spaces in the file name. Replace spaces to "
               "underscores?",
               MB_YESNO | MB_ICONEXCLAMATION)
            == IDYES) {
        name.Replace(' ', '_');
        m_outputPath = CombinePath(folder, name);
    }
    // The path is completed after the spaces are dealt with and before the file is looked for, so
    // the overwrite question concerns the final name. With "kds", both "trip" and "trip." become
    // "trip.kds", while a name that already has some other extension keeps it.
    const CString extension = GetFileExtension(m_outputPath);
    if (m_extension.IsEmpty())
        m_outputPath = ShowProgramPath(m_outputPath);
    else if (extension.IsEmpty())
        m_outputPath += "." + m_extension;
    else if (extension == ".")
        m_outputPath += m_extension;
    // The subfolders are made now, beside the output file, so that a name or place that cannot be
    // used is reported while the user can still correct it. An empty name is skipped.
    if (m_validate && m_storageMode == static_cast<int>(kStoreInSubfolders)) {
        const CString base = GetFileFolder(m_outputPath);
        const struct {
            const CString& name;
            int control;
        } subfolders[]
            = { { m_imagesFolder, IDC_SHOW_IMAGES }, { m_soundsFolder, IDC_SHOW_SOUNDS } };
        for (const auto& sub : subfolders) {
            if (!sub.name.IsEmpty()
                && !CreateFolderPath(owner, CombinePath(base, sub.name), TRUE, TRUE)) {
                pDX->PrepareEditCtrl(sub.control);
                pDX->Fail();
            }
        }
    }
    // This is asked at every checked exchange, whatever m_overwrite already holds. A refusal fails
    // the exchange with the focus on the output box.
    if (m_validate && IsExistingFile(m_outputPath)) {
        CString question = "File \"%1\" already exists!\nWould you like to overwrite it?";
        question.Replace("%1", m_outputPath);
        if (AppMessageBox(owner, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            pDX->PrepareCtrl(IDC_SHOW_OUTPUT);
            pDX->Fail();
        }
        m_overwrite = TRUE;
    }
    // The exchange above ran before the path was completed, so the box still shows the text as
    // typed and must be updated.
    SetDlgItemText(IDC_SHOW_OUTPUT, m_outputPath);
    SaveRecentOutputs();
}

void CShowOutputDlg::ApplyRules(int clicked)
{
    int mode = -1;
    for (int id : { IDC_SHOW_IN_SUBFOLDERS, IDC_SHOW_IN_PACKAGE, IDC_SHOW_LINKS })
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            mode = id - IDC_SHOW_IN_SUBFOLDERS;
    const bool single = mode == static_cast<int>(kStoreInPackage);
    // A program and a screen saver exclude each other; both need the single file.
    if (!single) {
        CheckDlgButton(IDC_SHOW_CREATE_EXE, BST_UNCHECKED);
        CheckDlgButton(IDC_SHOW_CREATE_SAVER, BST_UNCHECKED);
    } else if (clicked == IDC_SHOW_CREATE_EXE && IsDlgButtonChecked(IDC_SHOW_CREATE_EXE)) {
        CheckDlgButton(IDC_SHOW_CREATE_SAVER, BST_UNCHECKED);
    } else if (clicked == IDC_SHOW_CREATE_SAVER && IsDlgButtonChecked(IDC_SHOW_CREATE_SAVER)) {
        CheckDlgButton(IDC_SHOW_CREATE_EXE, BST_UNCHECKED);
    } else if (IsDlgButtonChecked(IDC_SHOW_CREATE_EXE)) {
        CheckDlgButton(IDC_SHOW_CREATE_SAVER, BST_UNCHECKED);
    }
    const bool program = IsDlgButtonChecked(IDC_SHOW_CREATE_EXE) == BST_CHECKED;
    const bool saver = IsDlgButtonChecked(IDC_SHOW_CREATE_SAVER) == BST_CHECKED;
    const bool copies = mode == static_cast<int>(kStoreInSubfolders) || single;
    // Disabling a box leaves its check mark, so the earlier choice is back when the box is enabled
    // again.
    const bool thumbs = mode >= 0 && !saver;
    const struct {
        int id;
        bool on;
    } states[] = {
        { IDC_SHOW_IMAGES_LABEL, mode == static_cast<int>(kStoreInSubfolders) },
        { IDC_SHOW_IMAGES, mode == static_cast<int>(kStoreInSubfolders) },
        { IDC_SHOW_SOUNDS_LABEL, mode == static_cast<int>(kStoreInSubfolders) },
        { IDC_SHOW_SOUNDS, mode == static_cast<int>(kStoreInSubfolders) },
        { IDC_SHOW_CREATE_EXE, single },
        { IDC_SHOW_CREATE_SAVER, single },
        { IDC_SHOW_AUTORUN, copies && !saver },
        { IDC_SHOW_COPY_PLAYER, copies && !program && !saver },
        { IDC_SHOW_INCLUDE_THUMBS, thumbs },
        { IDC_SHOW_SHOW_THUMBS,
            thumbs && IsDlgButtonChecked(IDC_SHOW_INCLUDE_THUMBS) == BST_CHECKED },
    };
    for (const auto& s : states)
        ::EnableWindow(::GetDlgItem(m_hWnd, s.id), s.on);
    // One check box, and so one runAfter option, serves both meanings; only its label changes.
    SetDlgItemText(IDC_SHOW_RUN_AFTER,
        saver ? "Move Screen Saver file to Windows folder" : "Run slideshow after");
    SetOutputType(program, saver);
}

void CShowOutputDlg::SetOutputType(BOOL program, BOOL screenSaver)
{
    if (program) {
        // A program is named as the system names its programs: without an extension.
        m_filter = "Executable file (*)|*|";
        m_extension.Empty();
    } else if (screenSaver) {
        m_filter = "Screen Saver file (*.scr)|*.scr|";
        m_extension = "scr";
    } else {
        m_filter = "Glimmora slideshow (*.kds)|*.kds|";
        m_extension = "kds";
    }
    // Only the control's text is rewritten; m_outputPath receives it at the next exchange. An
    // empty box is left empty, so no name consisting of a bare extension appears.
    CString path;
    GetDlgItemText(IDC_SHOW_OUTPUT, path);
    if (path.IsEmpty())
        return;
    if (program)
        path = ShowProgramPath(path);
    else
        SetFileExtension(path, m_extension);
    SetDlgItemText(IDC_SHOW_OUTPUT, path);
}

void CShowOutputDlg::OnModeClicked()
{
    ApplyRules(0);
}

void CShowOutputDlg::OnProgramClicked()
{
    ApplyRules(IDC_SHOW_CREATE_EXE);
}

void CShowOutputDlg::OnScreenSaverClicked()
{
    ApplyRules(IDC_SHOW_CREATE_SAVER);
}

void CShowOutputDlg::OnThumbnailsClicked()
{
    // This id matches neither the program nor the screen saver branch, so the call only refreshes
    // the states, here that of "Show thumbnails".
    ApplyRules(IDC_SHOW_INCLUDE_THUMBS);
}

void CShowOutputDlg::OnBrowse()
{
    // The filter members end in "|", so the two pairs join directly. After the replacement each
    // part ends in NUL, and the doubled bar at the end gives the second NUL that closes the list.
    CString filter = m_filter + "All Files (*.*)|*.*||";
    filter.Replace('|', '\0');
    ChooseFileInto(m_hWnd, IDC_SHOW_OUTPUT, filter,
        m_extension.IsEmpty() ? nullptr : m_extension.GetString(), TRUE);
}

void CShowOutputDlg::OnOutputChosen()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SHOW_OUTPUT);
    const int index = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
    const int length
        = index >= 0 ? static_cast<int>(::SendMessage(combo, CB_GETLBTEXTLEN, index, 0)) : -1;
    // No selection and a failed length query both give a negative length; they and an empty entry
    // leave the box alone.
    if (length <= 0)
        return;
    CString entry;
    ::SendMessage(
        combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.GetBufferSetLength(length)));
    entry.ReleaseBuffer();
    ::SetWindowText(combo, entry);
}

// ---- CShowPlayerMissingDlg --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CShowPlayerMissingDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_OPEN_LINK, OnOpenLink)
END_MESSAGE_MAP()

CShowPlayerMissingDlg::CShowPlayerMissingDlg(CWnd* parent, LPCTSTR link)
    : m_link(link ? link : "")
{
    // This only stores the template and the parent; the window appears when the caller runs the
    // dialog modally.
    InitModalIndirect(FindCorvanDialog(IDD_SHOW_PLAYER_MISSING), parent);
}

BOOL CShowPlayerMissingDlg::OnInitDialog()
{
    // The stop icon is a shared system icon, so it is not destroyed with the dialog.
    SendDlgItemMessage(IDC_SHOW_MISSING_ICON, STM_SETICON,
        reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_HAND)), 0);
    return CDialog::OnInitDialog();
}

void CShowPlayerMissingDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SHOW_MISSING_LINK, m_link);
}

void CShowPlayerMissingDlg::OnOpenLink()
{
    const HINSTANCE opened = ShellExecute(m_hWnd, "open", m_link, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; anything up to 32 is an error code, not a
    // handle.
    if (reinterpret_cast<INT_PTR>(opened) <= 32)
        AppMessageBox(m_hWnd, CString("Cannot open ") + m_link, MB_OK | MB_ICONEXCLAMATION);
}
