// slideshow/setup/slideshow_general_page.cpp
//
// The general page of the slideshow setup: the values it shows and stores, the rules that
// enable its controls, the recent textures, and the profile choice with new and delete.
#include "slideshow/setup/slideshow_general_page.h"

#include "album/saved_settings_files.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/small_dialogs.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/model/document_profiles.h"

namespace {

// Edits one slideshow profile through a tab page whose controls mirror the fields of a working
// copy owned by the parent dialog. Data exchange loads the page values from that copy before
// showing them and stores them back after the controls are read. Enabling rules look at the live
// controls, so they run after loading and again on clicks. Choosing, saving and reloading a
// profile, like adding or removing tabs, goes through registered messages to the parent. The
// parent answers a reload by refreshing the controls and sending the same message back to the
// page.
constexpr DWORD kHelpGeneralPage = 8000;
constexpr UINT kDefaultProfileText = 59683;
constexpr UINT kAlbumProfileText = 59684;
constexpr UINT kDeleteProfileQuestion = 59685;
constexpr UINT kNewProfileCaption = 59462;
constexpr UINT kSlideshowGeneralPageMaxDelaySeconds = 999;
// The limits serve both the spin button and the typed value check, so the two agree on what is
// accepted.
constexpr UINT kMinZoomPercent = 100;
constexpr UINT kSlideshowGeneralPageMaxZoomPercent = 1000;

// The position in this list is the number stored as framesIndex, so new entries belong at the end.
// Index 0, the single image, is also the one ApplyFramesRule treats as having no frame options.
const char* const kFramesTexts[]
    = { "1 image", "1 x 2 images", "2 x 2 images", "2 x 3 images", "3 x 3 images" };

// Reads the button itself, not the page value, because the m_ members change only during a data
// exchange and are stale right after a click.
BOOL Checked(HWND dialog, int id)
{
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

} // namespace

void EnableBackgroundTexture(HWND page)
{
    // Neither radio is checked when the page value is -1; the function then returns before it
    // touches the controls.
    BOOL texture;
    if (Checked(page, IDC_GEN_TEXTURE_RADIO))
        texture = TRUE;
    else if (Checked(page, IDC_GEN_COLOR_RADIO))
        texture = FALSE;
    else
        return;
    EnableDlgItems(page, texture, IDC_GEN_TEXTURE, 0);
    // Browse also needs a registered image dialog. Without that hook the button stays off even for
    // a texture, matching BrowseTexture, which would return at once.
    EnableDlgItems(
        page, texture && GetOptionsDialogHooks().openImageDialog != nullptr, IDC_GEN_BROWSE, 0);
}

// The reload message travels both ways: this page posts it to the parent after a new choice, and
// the parent sends it back once the profile is loaded.
BEGIN_MESSAGE_MAP(CSlideShowGeneralPage, CSlideShowSetupPage)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
END_MESSAGE_MAP()

CSlideShowGeneralPage::CSlideShowGeneralPage(CSlideShowProfile* profile, BOOL album)
    : CSlideShowSetupPage(IDD_SLIDESHOW_GENERAL, 59661)
    , m_profile(profile)
    , m_album(album)
{
    m_nIDHelp = kHelpGeneralPage;
}

// Order matters here. The combo boxes are filled first because the base call runs the first data
// exchange, which selects entries in them. The spin buttons are attached in that same exchange, so
// their ranges can be set only afterwards.
BOOL CSlideShowGeneralPage::OnInitDialog()
{
    HWND frames = ::GetDlgItem(m_hWnd, IDC_GEN_FRAMES);
    for (const char* text : kFramesTexts)
        ::SendMessage(frames, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    FillTextures();
    CSlideShowSetupPage::OnInitDialog();
    m_delaySpin.SetRange(1, static_cast<short>(kSlideshowGeneralPageMaxDelaySeconds));
    m_zoomSpin.SetRange(static_cast<short>(kMinZoomPercent),
        static_cast<short>(kSlideshowGeneralPageMaxZoomPercent));
    // The profile list is not part of the data exchange, so it is filled and selected by hand.
    // RefreshStates comes last since it reads the check boxes the exchange has just set.
    FillProfiles();
    SelectProfile();
    RefreshStates();
    return TRUE;
}

// ---- values -----------------------------------------------------------------------------------

void CSlideShowGeneralPage::LoadValues()
{
    // Runs inside the exchange after m_color has been attached, and before the DDX calls that copy
    // these members into the controls.
    const CSlideShowProfile& p = *m_profile;
    const CSlideShowSettings& s = p.settings;
    // Whole seconds are shown, so a stored 5500 ms appears as 5 and goes back as 5000 on the next
    // store.
    m_delay = p.delayMs / 1000;
    m_manual = s.manualAdvance ? 1 : 0;
    // The profile stores the opposite of what this box says; the same holds for dontWait and the
    // wait box. StoreValues turns both round again.
    m_random = p.sequentialOrder ? 0 : 1;
    m_loop = p.loop ? 1 : 0;
    m_music = p.playMusic ? 1 : 0;
    m_sounds = p.playItemSounds ? 1 : 0;
    m_wait = s.dontWait ? 0 : 1;
    m_pad = p.controlPad ? 1 : 0;
    // The pad's place and transparency are the library's options, not the profile's.
    m_padPosition = CheckOptionRange("General\\PadPosition", g_PadPosition, 0, 1, 1);
    // Any value below 255 ticks the box, and StoreValues writes back 128 or 255. A stored 200
    // therefore becomes 128 after a store.
    m_padTransparent = g_PadTransparency < 255 ? 1 : 0;
    m_frames = static_cast<int>(s.framesIndex);
    m_framesRandom = s.framesRandom ? 1 : 0;
    m_framesAtOnce = s.framesAtOnce ? 1 : 0;
    m_randomPosition = s.randomPosition ? 1 : 0;
    m_zoom = s.zoomSmallImages ? 1 : 0;
    m_zoomLimit = s.zoomLimitPercent;
    m_stay = s.stayAfterFinish ? 1 : 0;
    m_hideCursor = s.hideCursor ? 1 : 0;
    m_fill = p.fillBackground ? 1 : 0;
    m_useTexture = s.backgroundUseTexture ? 1 : 0;
    m_texture = s.backgroundTexture;
    m_fileInfo = p.showFileInfo ? 1 : 0;
    m_captions = s.showCaptions ? 1 : 0;
    m_transitions = s.showTransitions ? 1 : 0;
    m_effects = s.showEffects ? 1 : 0;
    m_shapes = s.showShapes ? 1 : 0;
    m_title = s.showTitle ? 1 : 0;
    m_color.SetColor(p.backgroundColor);
}

// Called at the very end of a saving exchange. A failed conversion or range check leaves the
// exchange by an exception before this point, so a page that does not pass changes nothing in the
// profile.
void CSlideShowGeneralPage::StoreValues()
{
    CSlideShowProfile& p = *m_profile;
    CSlideShowSettings& s = p.settings;
    // With the range check on, m_delay is at most 999, giving 999000 ms.
    p.delayMs = m_delay * 1000;
    s.manualAdvance = m_manual ? 1 : 0;
    p.sequentialOrder = m_random ? 0 : 1;
    p.loop = m_loop ? 1 : 0;
    p.playMusic = m_music ? 1 : 0;
    p.playItemSounds = m_sounds ? 1 : 0;
    s.dontWait = m_wait ? 0 : 1;
    p.controlPad = m_pad ? 1 : 0;
    // With neither position radio chosen the value is -1, and both the profile's and the library's
    // position stay as they were.
    if (m_padPosition >= 0) {
        p.padAtBottom = static_cast<DWORD>(m_padPosition);
        g_PadPosition = static_cast<DWORD>(m_padPosition);
    }
    g_PadTransparency = m_padTransparent ? 128 : 255;
    // No frames entry chosen (a stored index the list does not have) is one frame.
    s.framesIndex = m_frames > 0 ? static_cast<DWORD>(m_frames) : 0;
    s.framesRandom = m_framesRandom ? 1 : 0;
    // Compared with 1 because -1, no radio chosen, would otherwise count as true. The texture
    // choice below is handled the same way.
    s.framesAtOnce = m_framesAtOnce == 1 ? 1 : 0;
    s.randomPosition = m_randomPosition ? 1 : 0;
    s.zoomSmallImages = m_zoom ? 1 : 0;
    s.zoomLimitPercent = m_zoomLimit;
    s.stayAfterFinish = m_stay ? 1 : 0;
    s.hideCursor = m_hideCursor ? 1 : 0;
    p.fillBackground = m_fill ? 1 : 0;
    s.backgroundUseTexture = m_useTexture == 1 ? 1 : 0;
    s.backgroundTexture = m_texture;
    p.showFileInfo = m_fileInfo ? 1 : 0;
    // The file information switch is kept twice, in the profile and as a library option, and both
    // are set together.
    g_FileInfo = p.showFileInfo;
    s.showCaptions = m_captions ? 1 : 0;
    s.showTransitions = m_transitions ? 1 : 0;
    s.showEffects = m_effects ? 1 : 0;
    s.showShapes = m_shapes ? 1 : 0;
    s.showTitle = m_title ? 1 : 0;
    p.backgroundColor = m_color.GetColor();
    HWND profiles = ::GetDlgItem(m_hWnd, IDC_GEN_PROFILE);
    // The type comes from the entry's item data, set by FillProfiles or NewProfile. Without a
    // selection the profile keeps its name and type.
    if (::SendMessage(profiles, CB_GETCURSEL, 0, 0) != CB_ERR) {
        p.profileType = static_cast<DWORD>(ComboGetSelData(profiles));
        p.profileName = ComboGetSelText(profiles);
    }
    SaveTextureHistory();
}

// Both directions pass through here: attach the controls, load from the profile when showing,
// exchange, and store to the profile when saving. The attaching comes first because LoadValues
// already uses m_color.
void CSlideShowGeneralPage::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GEN_DELAY_SPIN, m_delaySpin);
    DDX_Control(pDX, IDC_GEN_ZOOM_SPIN, m_zoomSpin);
    DDX_ColorCtrl(pDX, IDC_GEN_COLOR, m_color);
    if (!pDX->m_bSaveAndValidate)
        LoadValues();
    DDX_Text(pDX, IDC_GEN_DELAY, m_delay);
    // A range check has to follow the exchange of its own field directly, since a failure puts the
    // focus on the control exchanged last.
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, m_delay, 1, kSlideshowGeneralPageMaxDelaySeconds);
    // Check boxes that map to a plain 0 or 1. A new one needs a row here and a line in both
    // LoadValues and StoreValues; without those the box works but its value never reaches the
    // profile.
    const struct {
        int id;
        int* value;
    } kChecks[] = { { IDC_GEN_MANUAL, &m_manual }, { IDC_GEN_RANDOM_ORDER, &m_random },
        { IDC_GEN_LOOP, &m_loop }, { IDC_GEN_MUSIC, &m_music }, { IDC_GEN_SOUNDS, &m_sounds },
        { IDC_GEN_WAIT, &m_wait }, { IDC_GEN_PAD, &m_pad },
        { IDC_GEN_PAD_TRANSPARENT, &m_padTransparent }, { IDC_GEN_FRAMES_RANDOM, &m_framesRandom },
        { IDC_GEN_RANDOM_POSITION, &m_randomPosition }, { IDC_GEN_ZOOM, &m_zoom },
        { IDC_GEN_STAY, &m_stay }, { IDC_GEN_HIDE_CURSOR, &m_hideCursor },
        { IDC_GEN_FILL, &m_fill }, { IDC_GEN_FILE_INFO, &m_fileInfo },
        { IDC_GEN_CAPTIONS, &m_captions }, { IDC_GEN_TRANSITIONS, &m_transitions },
        { IDC_GEN_EFFECTS, &m_effects }, { IDC_GEN_SHAPES, &m_shapes },
        { IDC_GEN_TITLE, &m_title } };
    for (const auto& row : kChecks)
        DDX_Check(pDX, row.id, *row.value);
    // The id is the first button of its group and the value the zero-based position in it, so top
    // is 0 and bottom is 1.
    DDX_Radio(pDX, IDC_GEN_PAD_TOP, m_padPosition);
    DDX_CBIndex(pDX, IDC_GEN_FRAMES, m_frames);
    DDX_Radio(pDX, IDC_GEN_SEQUENCE, m_framesAtOnce);
    DDX_Text(pDX, IDC_GEN_ZOOM_LIMIT, m_zoomLimit);
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, m_zoomLimit, kMinZoomPercent, kSlideshowGeneralPageMaxZoomPercent);
    DDX_Radio(pDX, IDC_GEN_COLOR_RADIO, m_useTexture);
    DDX_CBString(pDX, IDC_GEN_TEXTURE, m_texture);
    if (pDX->m_bSaveAndValidate)
        StoreValues();
}

// ---- recent textures --------------------------------------------------------------------------

void CSlideShowGeneralPage::FillTextures()
{
    FillTextureHistory(::GetDlgItem(m_hWnd, IDC_GEN_TEXTURE));
}

// The leading :: reaches the free function; without it the lookup would stop at this member, which
// takes no arguments.
void CSlideShowGeneralPage::SaveTextureHistory()
{
    ::SaveTextureHistory(::GetDlgItem(m_hWnd, IDC_GEN_TEXTURE), m_texture);
}

void BrowseTexture(HWND page)
{
    const auto open = GetOptionsDialogHooks().openImageDialog;
    if (!open)
        return;
    // Zero-filled, with at most MAX_PATH - 1 characters copied, so the text stays terminated even
    // when strncpy cuts a long name and adds no terminator.
    char path[MAX_PATH] = {};
    const CString current = GetDlgItemString(page, IDC_GEN_TEXTURE);
    strncpy(path, current.GetString(), MAX_PATH - 1);
    // The dialog returns its choice in the same buffer. The new text reaches m_texture, and from
    // there the profile, with the next saving exchange.
    if (open(page, path) == 1)
        ::SetDlgItemText(page, IDC_GEN_TEXTURE, path);
}

// ---- profiles ---------------------------------------------------------------------------------

void CSlideShowGeneralPage::FillProfiles()
{
    HWND profiles = ::GetDlgItem(m_hWnd, IDC_GEN_PROFILE);
    ::SendMessage(profiles, CB_RESETCONTENT, 0, 0);
    // Adds an entry and keeps its profile type as item data, which is how the other methods tell
    // the fixed entries from named profiles.
    auto add = [&](const CString& text, DWORD type) {
        const LRESULT at
            = ::SendMessage(profiles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        // A failed insertion gives a negative result, and there is then no entry to attach the
        // type to.
        if (at >= 0)
            ::SendMessage(profiles, CB_SETITEMDATA, static_cast<WPARAM>(at), type);
    };
    // Added first because DeleteProfile selects index 0 once the chosen profile is gone.
    add(LoadResString(kDefaultProfileText), kProfileGlobalDefault);
    if (m_album)
        add(LoadResString(kAlbumProfileText), kProfileAlbum);
    CStringArray names;
    ListSlideshowProfiles(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        add(names[i], kProfileNamed);
}

void CSlideShowGeneralPage::SelectProfile()
{
    HWND profiles = ::GetDlgItem(m_hWnd, IDC_GEN_PROFILE);
    LRESULT at = ::SendMessage(profiles, CB_SELECTSTRING, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(m_profile->profileName.GetString()));
    // A name the list does not hold falls back to the default entry. This moves the selection
    // alone; the working copy keeps its old name until a store or ChooseProfile takes over the
    // selected entry.
    if (at == CB_ERR) {
        const CString fallback = LoadResString(kDefaultProfileText);
        at = ::SendMessage(profiles, CB_SELECTSTRING, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>(fallback.GetString()));
    }
    // Only a named profile can be deleted.
    EnableDlgItems(m_hWnd, at != CB_ERR && ComboGetSelData(profiles) == kProfileNamed,
        IDC_GEN_PROFILE_DELETE, 0);
}

// Name and type go into the working copy first, because the parent reads them from there to know
// what to load. Values typed on the pages are not stored beforehand, so the reload replaces them.
// The message is posted, letting this notification finish before the controls are refilled.
void CSlideShowGeneralPage::ChooseProfile()
{
    HWND profiles = ::GetDlgItem(m_hWnd, IDC_GEN_PROFILE);
    if (::SendMessage(profiles, CB_GETCURSEL, 0, 0) == CB_ERR)
        return;
    m_profile->profileName = ComboGetSelText(profiles);
    m_profile->profileType = static_cast<DWORD>(ComboGetSelData(profiles));
    ::PostMessage(::GetParent(m_hWnd), WM_CORVA_RELOAD_PROFILE, 0, 0);
    EnableDlgItems(m_hWnd, m_profile->profileType == kProfileNamed, IDC_GEN_PROFILE_DELETE, 0);
}

void CSlideShowGeneralPage::NewProfile()
{
    CStringArray reserved;
    // These are the texts of the fixed entries FillProfiles adds, with the album's entry under the
    // same condition.
    reserved.Add(LoadResString(kDefaultProfileText));
    if (m_album)
        reserved.Add(LoadResString(kAlbumProfileText));
    CEnterNameDlg dialog(this, LoadResString(kNewProfileCaption), &reserved, 1, TRUE);
    HWND profiles = ::GetDlgItem(m_hWnd, IDC_GEN_PROFILE);
    dialog.m_name = ComboGetSelText(profiles);
    if (dialog.DoModal() != IDOK)
        return;
    m_profile->profileName = dialog.m_name;
    // The search ignores case, so typing "holiday" finds an entry "Holiday". ChooseProfile then
    // puts the list's spelling into the working copy in place of the typed one.
    const LRESULT existing = ::SendMessage(profiles, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(dialog.m_name.GetString()));
    if (existing != CB_ERR) {
        // A name that is there already switches to that profile.
        ::SendMessage(profiles, CB_SETCURSEL, static_cast<WPARAM>(existing), 0);
        // Setting the selection from code sends no CBN_SELCHANGE, so the switch has to be made by
        // a direct call.
        ChooseProfile();
        return;
    }
    // The settings shown now carry the new name; saving stores them under it.
    const LRESULT at = ::SendMessage(
        profiles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dialog.m_name.GetString()));
    ::SendMessage(profiles, CB_SETITEMDATA, static_cast<WPARAM>(at), kProfileNamed);
    ::SendMessage(profiles, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // Unlike ChooseProfile this branch posts no reload, which would replace the values now on the
    // pages. Nothing is written to storage here either.
    m_profile->profileType = kProfileNamed;
    EnableDlgItems(m_hWnd, TRUE, IDC_GEN_PROFILE_DELETE, 0);
}

void CSlideShowGeneralPage::DeleteProfile()
{
    HWND profiles = ::GetDlgItem(m_hWnd, IDC_GEN_PROFILE);
    const LRESULT at = ::SendMessage(profiles, CB_GETCURSEL, 0, 0);
    // The two fixed entries are refused here as well, not just by the disabled button.
    if (at == CB_ERR || ComboGetSelData(profiles) != kProfileNamed)
        return;
    // Read before the entry is removed, since deleting the selected entry also clears the
    // selection the name comes from.
    const CString name = ComboGetSelText(profiles);
    if (AppMessageBox(
            m_hWnd, FormatResString(kDeleteProfileQuestion, name), MB_YESNO | MB_ICONEXCLAMATION)
        != IDYES)
        return;
    ::SendMessage(profiles, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
    DeleteSlideshowProfile(name);
    ::SendMessage(profiles, CB_SETCURSEL, 0, 0);
    // Takes over the entry now selected and reloads it, so the working copy does not go on
    // carrying the deleted name.
    ChooseProfile();
}

// ---- enabling ---------------------------------------------------------------------------------

void CSlideShowGeneralPage::ApplyManualRule()
{
    // The delay has no use while the user advances by hand, so its label, box, spin button and
    // unit go off together.
    EnableDlgItems(m_hWnd, !Checked(m_hWnd, IDC_GEN_MANUAL), IDC_GEN_DELAY_LABEL, IDC_GEN_DELAY,
        IDC_GEN_DELAY_SPIN, IDC_GEN_DELAY_UNIT, 0);
}

void CSlideShowGeneralPage::ApplyFramesRule()
{
    // "2 x 2 images" is index 2 and turns the frame options on; "1 image" is index 0 and turns
    // them off, as does having no selection.
    const LRESULT at = ::SendDlgItemMessage(m_hWnd, IDC_GEN_FRAMES, CB_GETCURSEL, 0, 0);
    EnableDlgItems(m_hWnd, at != CB_ERR && at > 0, IDC_GEN_SEQUENCE, IDC_GEN_AT_ONCE,
        IDC_GEN_RANDOM_POSITION, 0);
}

void CSlideShowGeneralPage::ApplyZoomRule()
{
    EnableDlgItemsByCheck(
        m_hWnd, IDC_GEN_ZOOM, IDC_GEN_ZOOM_LIMIT, IDC_GEN_ZOOM_UNIT, IDC_GEN_ZOOM_SPIN, 0);
}

void CSlideShowGeneralPage::ApplyPadRule()
{
    EnableDlgItemsByCheck(
        m_hWnd, IDC_GEN_PAD, IDC_GEN_PAD_TOP, IDC_GEN_PAD_BOTTOM, IDC_GEN_PAD_TRANSPARENT, 0);
}

void CSlideShowGeneralPage::ApplyTextureRule()
{
    EnableBackgroundTexture(m_hWnd);
}

void CSlideShowGeneralPage::ApplySoundsRule()
{
    EnableDlgItemsByCheck(m_hWnd, IDC_GEN_SOUNDS, IDC_GEN_WAIT, 0);
}

void CSlideShowGeneralPage::ApplyLoopRule()
{
    // The inverse of the box: staying after the finish applies to a show that ends, which a
    // looping one does not.
    EnableDlgItems(m_hWnd, !Checked(m_hWnd, IDC_GEN_LOOP), IDC_GEN_STAY, 0);
}

// Brings the controls in line after a load. The rules read the boxes as they stand, so the values
// must already be in the controls.
void CSlideShowGeneralPage::RefreshStates()
{
    m_color.SetColor(m_profile->backgroundColor);
    m_delaySpin.SetPos(static_cast<int>(m_profile->delayMs / 1000));
    ApplyManualRule();
    ApplyFramesRule();
    ApplyZoomRule();
    ApplyPadRule();
    ApplyTextureRule();
    ApplySoundsRule();
    ApplyLoopRule();
}

// The parent sends this after it has loaded the new values into the controls. What remains is what
// the exchange leaves out: the profile selection and the enabling.
LRESULT CSlideShowGeneralPage::OnReloadProfile(WPARAM, LPARAM)
{
    SelectProfile();
    RefreshStates();
    return 0;
}

// The message is sent, not posted, so the tabs have changed by the time drawing is switched on
// again. Nothing drawn meanwhile was kept, hence the full repaint at the end.
void CSlideShowGeneralPage::SendTabStatus(int page, int box)
{
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    ::SendMessage(::GetParent(m_hWnd), WM_CORVA_TAB_STATUS, static_cast<WPARAM>(page),
        Checked(m_hWnd, box) ? 1 : 0);
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CSlideShowGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Boxes that stand for a tab of the parent dialog. Their clicks are finished here; the boxes
    // in the switch below affect controls on this page alone.
    const struct {
        int box;
        int page;
    } kTabBoxes[]
        = { { IDC_GEN_EFFECTS, kSetupPageEffects }, { IDC_GEN_TRANSITIONS, kSetupPageTransitions },
              { IDC_GEN_SHAPES, kSetupPageShapes }, { IDC_GEN_TITLE, kSetupPageTitle },
              { IDC_GEN_CAPTIONS, kSetupPageCaptions }, { IDC_GEN_MUSIC, kSetupPageMusic } };
    if (code == BN_CLICKED)
        for (const auto& row : kTabBoxes)
            if (row.box == id) {
                SendTabStatus(row.page, row.box);
                return TRUE;
            }
    switch (id) {
    case IDC_GEN_ZOOM:
        ApplyZoomRule();
        return TRUE;
    case IDC_GEN_SOUNDS:
        ApplySoundsRule();
        return TRUE;
    case IDC_GEN_LOOP:
        ApplyLoopRule();
        return TRUE;
    case IDC_GEN_MANUAL:
        ApplyManualRule();
        return TRUE;
    case IDC_GEN_PAD:
        ApplyPadRule();
        return TRUE;
    case IDC_GEN_COLOR_RADIO:
    case IDC_GEN_TEXTURE_RADIO:
        ApplyTextureRule();
        return TRUE;
    case IDC_GEN_BROWSE:
        BrowseTexture(m_hWnd);
        return TRUE;
    case IDC_GEN_FRAMES:
        // A combo box sends other notifications under the same id, so the code is checked, and the
        // message still goes on to the base class.
        if (code == CBN_SELCHANGE)
            ApplyFramesRule();
        break;
    case IDC_GEN_PROFILE:
        if (code == CBN_SELCHANGE)
            ChooseProfile();
        break;
    case IDC_GEN_PROFILE_NEW:
        NewProfile();
        return TRUE;
    case IDC_GEN_PROFILE_DELETE:
        DeleteProfile();
        return TRUE;
    // The page stores nothing itself; the parent first checks all pages, this one included, and
    // then saves its working copy.
    case IDC_GEN_PROFILE_SAVE:
        ::SendMessage(::GetParent(m_hWnd), WM_CORVA_SAVE_PROFILE, 0, 0);
        return TRUE;
    default:
        break;
    }
    return CSlideShowSetupPage::OnCommand(wParam, lParam);
}
