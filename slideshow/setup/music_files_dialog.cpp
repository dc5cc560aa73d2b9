// slideshow/setup/music_files_dialog.cpp
//
// The music page: the list in play order, its buttons' rules, the file chooser, and
// listening to one file through the slideshow's sound player.
#include "slideshow/setup/music_files_dialog.h"

#include "core/corva_doc.h"
#include "core/dialogs/dialog_functions.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "platform/afx/common_dialogs.h"
#include "platform/media/media.h"
#include "resources/corvan/slideshow_setup_dialogs.h"

namespace {

constexpr DWORD kHelpMusicPage = 2400;
constexpr UINT kMusicTabText = 59666;

const char kSoundFilter[]
    = "All sound files|*.mp3;*.wav;*.mid;*.midi;*.rmi;*.wma;*.wax;*.m3u;*.pls|"
      "MP3 files (*.mp3)|*.mp3|Audio files (*.wav)|*.wav|"
      "MIDI files (*.mid;*.midi;*.rmi)|*.mid;*.midi;*.rmi|"
      "Windows Media files (*.wma;*.wax)|*.wma;*.wax|Playlists (*.m3u;*.pls)|*.m3u;*.pls||";

// Compares without regard to case and accepts the extension with or without its dot.
BOOL IsPlaylist(const CString& path)
{
    const CString ext = GetFileExtension(path);
    return ext.CompareNoCase(".m3u") == 0 || ext.CompareNoCase(".pls") == 0
        || ext.CompareNoCase("m3u") == 0 || ext.CompareNoCase("pls") == 0;
}

// Gives the text of one row, or an empty string for an empty row or a bad index, since LB_ERR is
// negative and fails the length test.
CString ListText(HWND list, int index)
{
    const LRESULT length = ::SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    CString text;
    if (length <= 0)
        return text;
    ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index),
        reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(length) + 1)));
    // Sets the string's length from the terminator that LB_GETTEXT wrote; the buffer had one extra
    // character for it.
    text.ReleaseBuffer();
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CMusicFilesDlg, CSlideShowSetupPage)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMusicFilesDlg::CMusicFilesDlg(StringList* music, CCorvaDoc* document)
    : CSlideShowSetupPage(IDD_SLIDESHOW_MUSIC, kMusicTabText)
    , m_music(music)
    , m_document(document)
{
    m_nIDHelp = kHelpMusicPage;
    // Without a player the page still edits the list; listening then says it cannot play.
    slideshow_sound::CreateSoundPlayer(m_player.GetAddressOf());
}

// The variant with the two check boxes. It delegates for the list and the player, then swaps the
// template; a non-null playMusic is also what turns on ApplyPlayMusicRule.
CMusicFilesDlg::CMusicFilesDlg(
    StringList* music, CCorvaDoc* document, DWORD* playMusic, DWORD* playSounds)
    : CMusicFilesDlg(music, document)
{
    m_playMusic = playMusic;
    m_playSounds = playSounds;
    SetTemplateId(IDD_SHOW_MUSIC);
}

CMusicFilesDlg::~CMusicFilesDlg() = default;

BOOL CMusicFilesDlg::OnInitDialog()
{
    CSlideShowSetupPage::OnInitDialog();
    // The player was made in the constructor, before there was a window, so its notices can be
    // directed here only now.
    if (m_player)
        m_player->SetNotifyWindow(m_hWnd);
    return TRUE;
}

int CMusicFilesDlg::Selected() const
{
    const LRESULT at = ::SendDlgItemMessage(m_hWnd, IDC_MUSIC_LIST, LB_GETCURSEL, 0, 0);
    return at == LB_ERR ? -1 : static_cast<int>(at);
}

// Rebuilds the list box from m_music, showing resolved paths where there is a document. The rows
// are what DoDataExchange later stores, so the resolved form is what goes back into m_music.
void CMusicFilesDlg::FillList()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_MUSIC_LIST);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const CString& entry : *m_music) {
        CString shown = entry;
        if (m_document)
            m_document->ResolveItemPath(shown, entry);
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.GetString()));
    }
    UpdateButtons();
    // Runs after UpdateButtons so that its disabling has the last word when the box is unchecked.
    ApplyPlayMusicRule();
}

// Does nothing on the page without the check boxes. When music is switched on again the row
// buttons are not simply enabled but worked out from the selection. The 0 ends each list of
// control ids.
void CMusicFilesDlg::ApplyPlayMusicRule()
{
    if (!m_playMusic)
        return;
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_MUSIC_PLAY_MUSIC) == BST_CHECKED;
    EnableDlgItems(m_hWnd, on, IDC_MUSIC_LIST, IDC_MUSIC_ADD, 0);
    if (on)
        UpdateButtons();
    else
        EnableDlgItems(
            m_hWnd, FALSE, IDC_MUSIC_PLAY, IDC_MUSIC_UP, IDC_MUSIC_DOWN, IDC_MUSIC_DELETE, 0);
}

void CMusicFilesDlg::UpdateButtons()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_MUSIC_LIST);
    const int at = Selected();
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    EnableDlgItems(m_hWnd, at >= 0, IDC_MUSIC_DELETE, 0);
    EnableDlgItems(m_hWnd, at > 0, IDC_MUSIC_UP, 0);
    // With three rows, row 2 is the last and 2 < 2 fails, so it cannot move down; with no
    // selection all the row tests fail.
    EnableDlgItems(m_hWnd, at >= 0 && at < count - 1, IDC_MUSIC_DOWN, 0);
    // While listening, this button is the Stop button and stays enabled whatever is selected.
    // Otherwise it needs a selected row that is not a playlist.
    EnableDlgItems(
        m_hWnd, m_listening || (at >= 0 && !IsPlaylist(ListText(list, at))), IDC_MUSIC_PLAY, 0);
}

void CMusicFilesDlg::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        if (m_playMusic && m_playSounds) {
            ::CheckDlgButton(
                m_hWnd, IDC_MUSIC_PLAY_MUSIC, *m_playMusic ? BST_CHECKED : BST_UNCHECKED);
            ::CheckDlgButton(
                m_hWnd, IDC_MUSIC_PLAY_SOUNDS, *m_playSounds ? BST_CHECKED : BST_UNCHECKED);
        }
        // Follows the check boxes because FillList reads the music box through ApplyPlayMusicRule.
        FillList();
        return;
    }
    if (m_playMusic && m_playSounds) {
        *m_playMusic = ::IsDlgButtonChecked(m_hWnd, IDC_MUSIC_PLAY_MUSIC) == BST_CHECKED ? 1 : 0;
        *m_playSounds = ::IsDlgButtonChecked(m_hWnd, IDC_MUSIC_PLAY_SOUNDS) == BST_CHECKED ? 1 : 0;
    }
    StopListening();
    HWND list = ::GetDlgItem(m_hWnd, IDC_MUSIC_LIST);
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    // The list box is the working copy: adding, deleting and moving touch only its rows, and
    // m_music takes them over here, in row order.
    m_music->clear();
    for (int i = 0; i < count; ++i)
        m_music->push_back(ListText(list, i));
}

void CMusicFilesDlg::Add()
{
    CFileDialog chooser(
        TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kSoundFilter, this);
    if (chooser.DoModal() != IDOK)
        return;
    const CString path = chooser.GetPathName();
    // The index returned by the list box selects the new row, so the buttons then apply to the
    // added file.
    const LRESULT at = ::SendDlgItemMessage(
        m_hWnd, IDC_MUSIC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.GetString()));
    ::SendDlgItemMessage(m_hWnd, IDC_MUSIC_LIST, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    UpdateButtons();
}

void CMusicFilesDlg::Remove()
{
    StopListening();
    const int at = Selected();
    if (at < 0)
        return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_MUSIC_LIST);
    ::SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    // Deleting a row drops the selection, so the row that moved up into its place is selected, or
    // the new last one: deleting row 2 of three leaves two and selects row 1.
    if (count > 0)
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at < count ? at : count - 1), 0);
    UpdateButtons();
}

// Moves the selected row by one place, -1 up or 1 down, by deleting it and inserting it again.
void CMusicFilesDlg::Move(int by)
{
    StopListening();
    HWND list = ::GetDlgItem(m_hWnd, IDC_MUSIC_LIST);
    const int at = Selected();
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    const int to = at + by;
    // The test on at is needed by itself: with no selection, -1 + 1 gives 0, which would pass the
    // range test.
    if (at < 0 || to < 0 || to >= count)
        return;
    // The text is fetched before its row goes. The target index needs no adjustment after the
    // deletion: moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    const CString text = ListText(list, at);
    ::SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    ::SendMessage(
        list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text.GetString()));
    ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    UpdateButtons();
}

// Acts as a toggle: it stops a file that is playing, and otherwise starts the selected one from a
// closed player.
void CMusicFilesDlg::Play()
{
    if (m_listening && m_player && m_player->GetState() == slideshow_sound::SOUND_STATE_PLAYING) {
        StopListening();
        return;
    }
    StopListening();
    const int at = Selected();
    if (at < 0)
        return;
    CString path = ListText(::GetDlgItem(m_hWnd, IDC_MUSIC_LIST), at);
    if (m_document) {
        const CString stored = path;
        m_document->ResolveItemPath(path, stored);
    }
    // The tests run in order, so a missing player or a failed Open skips Play. All three cases end
    // here, hence the check before Close, which also covers a file that opened but would not play.
    if (!m_player || FAILED(m_player->Open(path)) || FAILED(m_player->Play())) {
        if (m_player)
            m_player->Close();
        AppMessageBox(m_hWnd, "Cannot play the file specified!", MB_OK | MB_ICONERROR);
        return;
    }
    // Set before UpdateButtons, which keeps the button enabled on the strength of it.
    m_listening = TRUE;
    ::SetDlgItemText(m_hWnd, IDC_MUSIC_PLAY, "Stop");
    UpdateButtons();
}

// Safe to call at any time, as it returns at once when nothing is being listened to. Commands that
// change rows, saving, the player's notices and the window's destruction all come through here.
void CMusicFilesDlg::StopListening()
{
    if (!m_listening)
        return;
    // Cleared first, so that UpdateButtons below judges the Play button by the selection again.
    m_listening = FALSE;
    if (m_player)
        m_player->Close();
    if (m_hWnd) {
        ::SetDlgItemText(m_hWnd, IDC_MUSIC_PLAY, "Play");
        UpdateButtons();
    }
}

BOOL CMusicFilesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_MUSIC_ADD:
        Add();
        return TRUE;
    case IDC_MUSIC_DELETE:
        Remove();
        return TRUE;
    case IDC_MUSIC_PLAY:
        Play();
        return TRUE;
    case IDC_MUSIC_UP:
        Move(-1);
        return TRUE;
    case IDC_MUSIC_DOWN:
        Move(1);
        return TRUE;
    case IDC_MUSIC_LIST:
        // Only the buttons depend on the selection; the notice still goes on to the base class.
        if (HIWORD(wParam) == LBN_SELCHANGE)
            UpdateButtons();
        break;
    case IDC_MUSIC_PLAY_MUSIC:
        // Has to come before the rule: StopListening calls UpdateButtons, which could enable row
        // buttons that the rule has just disabled.
        StopListening();
        ApplyPlayMusicRule();
        return TRUE;
    default:
        break;
    }
    return CSlideShowSetupPage::OnCommand(wParam, lParam);
}

BOOL CMusicFilesDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Player notices are taken here, ahead of the base class's dispatch, and count as handled
    // whatever they report.
    if (m_player && (message == slideshow_sound::KdxDsSoundMessage() || message == MM_MCINOTIFY)) {
        int code = 0;
        // The code is looked at only when OnNotify accepts the message. Completion, abort and
        // failure all turn the button back to Play; other codes leave listening on.
        if (m_player->OnNotify(message, wParam, lParam, &code)
            && (code == slideshow_sound::SOUND_NOTIFY_COMPLETE
                || code == slideshow_sound::SOUND_NOTIFY_ABORTED
                || code == slideshow_sound::SOUND_NOTIFY_FAILED))
            StopListening();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CSlideShowSetupPage::OnWndMsg(message, wParam, lParam, pResult);
}

// Refills from m_music, so row edits not yet saved to it are dropped.
LRESULT CMusicFilesDlg::OnReloadProfile(WPARAM, LPARAM)
{
    FillList();
    return 0;
}

void CMusicFilesDlg::OnDestroy()
{
    // Done before the base class handles the destruction, while the button it relabels still
    // exists.
    StopListening();
    CSlideShowSetupPage::OnDestroy();
}
