// core/dialogs/options_dialog.cpp
//
// The options dialog and its pages. Each page shows the option variables when its window is
// made and writes them in its OK step, which the sheet runs for every page that was shown;
// a page that was never shown changes nothing. The Gamma page alone applies its value while
// the slider moves, so that the open windows show it, and puts the old value back on Cancel.
#include "core/dialogs/options_dialog.h"

#include "core/corva_doc.h"
#include "core/default_actions.h"
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/caption_setup_dialog.h"
#include "core/dialogs/color_button.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/mrw_settings_page.h"
#include "core/dialogs/shell_commands_dlg.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "resources/corvan/options_dialogs.h"

#include "platform/imaging/kit_file.h"
#include "platform/win32/comctl/comctl.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace {

// Also the bound for both loops over the history: slot 0 is the texture chosen last, slots 1 to 9
// the earlier ones.
constexpr int kTextureHistory = 10; // "LRUBkImage0" to "LRUBkImage9"

constexpr UINT kPreferencesCaption = 59526;
constexpr UINT kClearRecentQuestion = 59495;
constexpr UINT kMoviesNote = 59617;
constexpr UINT kNoMoviePlayer = 59616;

std::mutex g_hooksLock; // guards g_hooks: layers install while windows may read
OptionsDialogHooks g_hooks;

// The record is allocated here and belongs to the broadcast once PostBroadcast returns true. On
// failure nobody else has taken it, so it is deleted here.
void Broadcast(DWORD code, HWND sender)
{
    auto* record = new BroadcastRecord;
    if (!PostBroadcast(code, sender, record))
        delete record;
}

BOOL IsChecked(HWND page, int id)
{
    return ::IsDlgButtonChecked(page, id) == BST_CHECKED ? TRUE : FALSE;
}

void Check(HWND page, int id, BOOL on)
{
    ::CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// A check box bound to a flag or a number option (0 or 1).
struct CheckBinding {
    // Exactly one of flag and number is set in a row. With flag null, number is dereferenced
    // without a test, so a row with both null would crash.
    int id;
    BOOL* flag;
    DWORD* number;
};

// A number option counts as on for any value but 0.
void ShowChecks(HWND page, const CheckBinding* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Check(page, rows[i].id, rows[i].flag ? *rows[i].flag : (*rows[i].number != 0));
}

// Writes every bound option, touched or not. A number comes back as 0 or 1 only, so one that held
// 5 and showed as checked is stored as 1.
void TakeChecks(HWND page, const CheckBinding* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const BOOL on = IsChecked(page, rows[i].id);
        if (rows[i].flag)
            *rows[i].flag = on;
        else
            *rows[i].number = on ? 1 : 0;
    }
}

// The array forms take the count from the table itself, so a row added to a page's table is shown
// and taken without changing a number elsewhere.
template <size_t N> void ShowChecks(HWND page, const CheckBinding (&rows)[N])
{
    ShowChecks(page, rows, N);
}
template <size_t N> void TakeChecks(HWND page, const CheckBinding (&rows)[N])
{
    TakeChecks(page, rows, N);
}

// ---- General ---------------------------------------------------------------------------------

class CGeneralPage : public CContextHelpPage {
public:
    // The tables of this page and the others point at the option variables themselves. Nothing is
    // buffered: the boxes hold the user's choices until OnOK copies them into the options.
    CGeneralPage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_GENERAL))
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        ShowChecks(m_hWnd, kChecks);
        // The first argument is the context whose actions the list offers. OnOK pairs the same
        // contexts 1, 2 and 4 with the same lists, so a change here has to be made there too.
        FillDefaultActionCombo(1, ::GetDlgItem(m_hWnd, IDC_OPT_ACTION_LIST));
        FillDefaultActionCombo(2, ::GetDlgItem(m_hWnd, IDC_OPT_ACTION_IMAGE));
        FillDefaultActionCombo(4, ::GetDlgItem(m_hWnd, IDC_OPT_ACTION_FRAME));
        // The button is open only while a layer supplies the organizer; the command handler tests
        // the hook again before calling it.
        EnableDlgItems(
            m_hWnd, GetOptionsDialogHooks().organizeFavorites != nullptr, IDC_OPT_FAVORITES, 0);
        UpdateClear();
        return TRUE;
    }

    void OnOK() override
    {
        TakeChecks(m_hWnd, kChecks);
        const struct {
            DWORD context;
            int id;
        } actions[] = { { 1, IDC_OPT_ACTION_LIST }, { 2, IDC_OPT_ACTION_IMAGE },
            { 4, IDC_OPT_ACTION_FRAME } };
        for (const auto& a : actions) {
            // The selected row's data is the action's number; -1 means no selection, and then the
            // default action for that context stays as it was.
            const DWORD_PTR data = ComboGetSelData(::GetDlgItem(m_hWnd, a.id));
            if (data != static_cast<DWORD_PTR>(-1))
                SetDefaultAction(a.context, static_cast<DWORD>(data));
        }
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_OPT_RECENT_ALBUMS:
        case IDC_OPT_RECENT_IMAGES:
        case IDC_OPT_RECENT_FOLDERS:
        case IDC_OPT_RECENT_COPY_MOVE:
            // The boxes choose what the Clear button will clear and are not options, so a click
            // only updates the button and OnOK does not read them.
            if (HIWORD(wParam) == BN_CLICKED)
                UpdateClear();
            return TRUE;
        case IDC_OPT_RECENT_CLEAR:
            ClearRecent();
            return TRUE;
        case IDC_OPT_FAVORITES:
            if (const auto organize = GetOptionsDialogHooks().organizeFavorites)
                organize(::GetParent(m_hWnd));
            return TRUE;
        case IDC_OPT_SHELL_COMMANDS:
            ShowShellCommandsDialog(::GetParent(m_hWnd));
            return TRUE;
        default:
            return CContextHelpPage::OnCommand(wParam, lParam);
        }
    }

private:
    // The position in this table is the list number ClearRecentList receives, 0 for albums to 3
    // for copy and move. Reordering it would clear the wrong list.
    static constexpr int kRecentBoxes[] = { IDC_OPT_RECENT_ALBUMS, IDC_OPT_RECENT_IMAGES,
        IDC_OPT_RECENT_FOLDERS, IDC_OPT_RECENT_COPY_MOVE };

    void UpdateClear()
    {
        BOOL any = FALSE;
        for (int id : kRecentBoxes)
            any = any || IsChecked(m_hWnd, id);
        EnableDlgItems(m_hWnd, any, IDC_OPT_RECENT_CLEAR, 0);
    }

    // Clears at once after the question, not in the OK step, so cancelling the dialog later does
    // not bring the lists back.
    void ClearRecent()
    {
        if (AppMessageBox(m_hWnd, LoadResString(kClearRecentQuestion), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return;
        HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        for (int list = 0; list < 4; ++list) {
            if (IsChecked(m_hWnd, kRecentBoxes[list])) {
                ClearRecentList(list);
                // Unticking each cleared box leaves none checked, so UpdateClear below disables
                // the button until the user picks a list again.
                Check(m_hWnd, kRecentBoxes[list], FALSE);
            }
        }
        ::SetCursor(old);
        UpdateClear();
    }

    const CheckBinding kChecks[6] = {
        { IDC_OPT_RESTORE_DIR, &g_RestoreDir, nullptr },
        { IDC_OPT_SELECT_FIRST, &g_SelectFirstFile, nullptr },
        { IDC_OPT_COOL_MENU, &g_CoolMenu, nullptr },
        { IDC_OPT_SHOW_LOGO, &g_ShowLogo, nullptr },
        { IDC_OPT_WHEEL_MOVES, &g_TreatWheelAsMoving, nullptr },
        { IDC_OPT_SHOW_PATH, &g_ShowPath, nullptr },
    };
};

// ---- File operations -------------------------------------------------------------------------

class CFileOperationsPage : public CContextHelpPage {
public:
    // Edits a copy of the rename template; the option changes only in OnOK, so a template altered
    // before Cancel is dropped.
    CFileOperationsPage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_FILE_OPERATIONS))
        , m_template(g_RenameTemplate)
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        ShowChecks(m_hWnd, kChecks);
        // The option's value is the offset from IDC_OPT_OVERWRITE to its radio button, so the four
        // ids must be consecutive: a value of 2 checks IDC_OPT_OVERWRITE + 2. A value above 3
        // shows the button for 3.
        const DWORD collision = CheckOptionRange("General\\OnCollision", g_OnCollision, 0, 3, 3);
        Check(m_hWnd, IDC_OPT_OVERWRITE + static_cast<int>(collision), TRUE);
        ::SetDlgItemText(m_hWnd, IDC_OPT_TEMPLATE_TEXT, m_template);
        // Must follow the radio button's check above, because it reads the Rename button's state
        // from the window.
        UpdateByTemplate();
        return TRUE;
    }

    void OnOK() override
    {
        TakeChecks(m_hWnd, kChecks);
        // The reverse of the offset used in OnInitDialog. If no button is checked, g_OnCollision
        // keeps its value.
        for (int i = 0; i < 4; ++i)
            if (IsChecked(m_hWnd, IDC_OPT_OVERWRITE + i))
                g_OnCollision = static_cast<DWORD>(i);
        g_RenameTemplate = m_template;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        // Any button of the group can switch Rename off by being chosen, so the whole id range is
        // watched and not just Rename.
        if (id >= IDC_OPT_OVERWRITE && id <= IDC_OPT_ASK) {
            UpdateByTemplate();
            return TRUE;
        }
        if (id == IDC_OPT_TEMPLATE_CHANGE) {
            CChangeTemplateDlg dlg(this);
            // The dialog starts from the page's copy, which may already differ from the option, so
            // several edits in one session build on each other.
            dlg.m_template = m_template;
            if (dlg.DoModal() == IDOK) {
                m_template = dlg.m_template;
                ::SetDlgItemText(m_hWnd, IDC_OPT_TEMPLATE_TEXT, m_template);
            }
            return TRUE;
        }
        return CContextHelpPage::OnCommand(wParam, lParam);
    }

private:
    void UpdateByTemplate()
    {
        // "By template" has a meaning only while collisions are solved by renaming.
        EnableDlgItemsByCheck(m_hWnd, IDC_OPT_RENAME, IDC_OPT_BY_TEMPLATE, 0);
    }

    CString m_template;
    const CheckBinding kChecks[4] = {
        { IDC_OPT_USE_RB, &g_UseRB, nullptr },
        { IDC_OPT_NO_CONFIRM, &g_NoConfirm, nullptr },
        { IDC_OPT_HIDDEN_FOLDERS, &g_ShowHiddenFolders, nullptr },
        { IDC_OPT_KEEP_DATE, &g_KeepOrigDateWhileSaving, nullptr },
    };
};

// ---- Thumbnails ------------------------------------------------------------------------------

class CThumbnailsPage : public CContextHelpPage {
public:
    // The tool tip template has two versions, one for albums and one for everything else. Which
    // one this page edits is fixed here from the open document; without a document it is the
    // general one.
    explicit CThumbnailsPage(CCorvaDoc* document)
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_THUMBNAILS))
        , m_document(document)
        , m_album(document && document->IsAlbum())
        , m_template(m_album ? g_ToolTipTemplateAlbum : g_ToolTipTemplate)
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        ShowChecks(m_hWnd, kChecks);
        // The one choice here that reaches outside the program says so while pointed at.
        static const ControlTip kTips[] = {
            { IDC_OPT_SHARED_THUMBS,
                "Folder thumbnails come from and go to the desktop's thumbnail cache" },
        };
        AddControlTips(m_hWnd, kTips);
        ShowTemplate();
        // The template editor is opened with the document, so the Change button needs one. The
        // Default button does not and stays available.
        EnableDlgItems(m_hWnd, m_document != nullptr, IDC_OPT_TT_CHANGE, 0);
        EnableDlgItems(
            m_hWnd, GetOptionsDialogHooks().cleanThumbnailCache != nullptr, IDC_OPT_CACHE_CLEAR, 0);
        return TRUE;
    }

    void OnOK() override
    {
        TakeChecks(m_hWnd, kChecks);
        (m_album ? g_ToolTipTemplateAlbum : g_ToolTipTemplate) = m_template;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_OPT_TT_CHANGE:
            // The editor changes m_template in place and a true result means it has to be shown
            // again. The option itself waits for OnOK.
            if (EditTextTemplate(this, m_document, 6, 0, 0, TRUE, m_template))
                ShowTemplate();
            return TRUE;
        case IDC_OPT_TT_DEFAULT:
            m_template = kDefaultToolTipTemplate;
            ShowTemplate();
            return TRUE;
        case IDC_OPT_CACHE_CLEAR:
            // Cleaning runs straight away and is independent of OK or Cancel. The hook is fetched
            // and tested again, since it may have changed after the button was enabled.
            if (const auto clean = GetOptionsDialogHooks().cleanThumbnailCache) {
                HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
                clean(m_hWnd);
                ::SetCursor(old);
            }
            return TRUE;
        default:
            return CContextHelpPage::OnCommand(wParam, lParam);
        }
    }

private:
    void ShowTemplate() { ::SetDlgItemText(m_hWnd, IDC_OPT_TEMPLATE_TEXT, m_template); }

    // Null when the dialog is opened without a document.
    CCorvaDoc* m_document;
    // Has to stay declared before m_template: members are initialized in declaration order, and
    // the template's initializer reads this one.
    BOOL m_album;
    CString m_template;
    const CheckBinding kChecks[5] = {
        { IDC_OPT_SAVE_MOSAIC, &g_SaveMosaic, nullptr },
        { IDC_OPT_HQ_THUMBS, nullptr, &g_HQThumbs },
        { IDC_OPT_INTERNAL_THUMBS, &g_InternalThumbs, nullptr },
        { IDC_OPT_SHARED_THUMBS, &g_SharedThumbnails, nullptr },
        { IDC_OPT_SHOW_TT, &g_ShowTT, nullptr },
    };
};

// ---- Image -----------------------------------------------------------------------------------

class CImagePage : public CContextHelpPage {
public:
    // Remembers the halftone option as it was before TakeChecks overwrites it, so that OnOK can
    // tell whether the windows need repainting.
    CImagePage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_IMAGE))
        , m_halftone(g_Halftone)
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        ShowChecks(m_hWnd, kChecks);
        HWND modes = ::GetDlgItem(m_hWnd, IDC_OPT_DISP_MODE);
        // The mode is kept as the row's item data because it is not the row number: "Last Used" is
        // the fifth row but stands for 100.
        const struct {
            const char* text;
            DWORD mode;
        } rows[] = { { "Best Fit", 0 }, { "Actual Size", 1 }, { "Fit to Width", 2 },
            { "Fit to Height", 3 }, { "Last Used", 100 } };
        for (const auto& row : rows) {
            const LRESULT at
                = ::SendMessage(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text));
            ::SendMessage(modes, CB_SETITEMDATA, static_cast<WPARAM>(at), row.mode);
        }
        // A mode the list does not know shows no selection: the option stays as it is
        // unless the user picks one.
        ComboSelectItemData(modes, g_DispModeToUse);
        // One copy of the hooks serves the tests and the calls below, so a layer installing
        // meanwhile cannot change a pointer between them.
        const OptionsDialogHooks hooks = GetOptionsDialogHooks();
        // The box says "no cache" while the hook reports the cache as enabled, so the answer is
        // turned round here and again in OnOK.
        if (hooks.isImageCacheEnabled)
            Check(m_hWnd, IDC_OPT_NO_CACHE, !hooks.isImageCacheEnabled());
        EnableDlgItems(
            m_hWnd, hooks.isImageCacheEnabled && hooks.enableImageCache, IDC_OPT_NO_CACHE, 0);
        return TRUE;
    }

    void OnOK() override
    {
        // Must be read before TakeChecks, which writes g_Orientation from its box.
        const BOOL orientation = g_Orientation;
        TakeChecks(m_hWnd, kChecks);
        const DWORD_PTR mode = ComboGetSelData(::GetDlgItem(m_hWnd, IDC_OPT_DISP_MODE));
        // With no row selected the option keeps a mode that the list does not offer.
        if (mode != static_cast<DWORD_PTR>(-1))
            g_DispModeToUse = static_cast<DWORD>(mode);
        const OptionsDialogHooks hooks = GetOptionsDialogHooks();
        if (hooks.isImageCacheEnabled && hooks.enableImageCache)
            hooks.enableImageCache(!IsChecked(m_hWnd, IDC_OPT_NO_CACHE));
        // The double negation compares on with on: an option stored as 2 and taken back as TRUE is
        // no change and sends no broadcast. Halftone asks for a repaint, orientation for a
        // refresh.
        if (!!g_Halftone != !!m_halftone)
            Broadcast(kBroadcastRepaint, nullptr);
        if (!!g_Orientation != !!orientation)
            Broadcast(kBroadcastRefresh, nullptr);
    }

private:
    BOOL m_halftone;
    const CheckBinding kChecks[12] = {
        { IDC_OPT_PAINT_WHILE_LOAD, &g_PaintWhileLoad, nullptr },
        { IDC_OPT_PROGRESSIVE, &g_ProgressiveLoading, nullptr },
        { IDC_OPT_NO_ZOOM_IN, &g_BestToFitUpToActualSize, nullptr },
        { IDC_OPT_ALWAYS_LAST, &g_AlwaysLastUsed, nullptr },
        { IDC_OPT_SINGLE, &g_Single, nullptr },
        { IDC_OPT_AUTO_ANIMATE, &g_AutoStartAni, nullptr },
        { IDC_OPT_KEEP_SIZE, &g_KeepWindowSize, nullptr },
        { IDC_OPT_KEEP_MODIFIED, &g_KeepModifiedTime, nullptr },
        { IDC_OPT_EDITOR_DEFAULTS, &g_UseDefaultSettings, nullptr },
        { IDC_OPT_HALFTONE, &g_Halftone, nullptr },
        { IDC_OPT_ORIENTATION, &g_Orientation, nullptr },
        { IDC_OPT_KEEP_ORIENTATION, &g_KeepOrientationTag, nullptr },
    };
};

// ---- Full screen -----------------------------------------------------------------------------

class CFullScreenPage : public CContextHelpPage {
public:
    // Several options here are not plain flags: the frame count is a list row, the pad
    // transparency a level or -1, and the texture a path with a history of its own.
    CFullScreenPage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_FULL_SCREEN))
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        // The option holds the row, not the count: g_NumberOfFrames of 2 selects "3". A value
        // above 3 falls back to row 0, one frame.
        HWND frames = ::GetDlgItem(m_hWnd, IDC_OPT_FRAMES);
        for (const char* text : { "1", "2", "3", "4" })
            ::SendMessage(frames, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ::SendMessage(frames, CB_SETCURSEL,
            CheckOptionRange("General\\NumberOfFrames", g_NumberOfFrames, 0, 3, 0), 0);
        // The exchange first ties the two color members to their controls; the options' colors are
        // set after that, and OnOK reads them back from the members.
        CDataExchange dx(this, FALSE);
        DDX_ColorCtrl(&dx, IDC_OPT_SELECTION_COLOR, m_selection);
        DDX_ColorCtrl(&dx, IDC_OPT_BK_COLOR, m_background);
        m_selection.SetColor(g_FullScreenSelectionColor);
        m_background.SetColor(g_ColorBkgnd);
        ShowChecks(m_hWnd, kChecks);
        const DWORD position = CheckOptionRange("General\\PadPosition", g_PadPosition, 0, 1, 1);
        Check(m_hWnd, position == 0 ? IDC_OPT_PAD_TOP : IDC_OPT_PAD_BOTTOM, TRUE);
        // -1 stands for no transparency, and any other value shows the box as checked.
        Check(m_hWnd, IDC_OPT_PAD_TRANSPARENT, g_PadTransparency != static_cast<DWORD>(-1));
        Check(m_hWnd, g_UseTexture ? IDC_OPT_BK_TEXTURE_RADIO : IDC_OPT_BK_COLOR_RADIO, TRUE);
        HWND textures = ::GetDlgItem(m_hWnd, IDC_OPT_BK_TEXTURE);
        // The history fills the drop-down part first; the present texture is then set as the text
        // and need not be one of the rows.
        FillTextureHistory(textures);
        ::SetWindowText(textures, g_BkTexture);
        EnableDlgItems(
            m_hWnd, GetOptionsDialogHooks().openImageDialog != nullptr, IDC_OPT_BK_BROWSE, 0);
        // These two read the check boxes and radio buttons, so they run after all of them are set.
        UpdatePad();
        UpdateBackground();
        return TRUE;
    }

    void OnOK() override
    {
        const LRESULT frames = ::SendDlgItemMessage(m_hWnd, IDC_OPT_FRAMES, CB_GETCURSEL, 0, 0);
        if (frames != CB_ERR)
            g_NumberOfFrames = static_cast<DWORD>(frames);
        g_FullScreenSelectionColor = m_selection.GetColor();
        g_ColorBkgnd = m_background.GetColor();
        TakeChecks(m_hWnd, kChecks);
        // The two pad buttons share one option, and anything but a checked Top is stored as
        // bottom.
        g_PadPosition = IsChecked(m_hWnd, IDC_OPT_PAD_TOP) ? 0 : 1;
        // The box carries only on and off, so a checked box stores 128 whatever level the option
        // held: one opened with 64 is 128 after OK.
        g_PadTransparency
            = IsChecked(m_hWnd, IDC_OPT_PAD_TRANSPARENT) ? 128 : static_cast<DWORD>(-1);
        g_UseTexture = IsChecked(m_hWnd, IDC_OPT_BK_TEXTURE_RADIO);
        // The path is stored even when the plain color is chosen, so switching back to the texture
        // later finds it again.
        CString chosen;
        chosen = GetDlgItemString(m_hWnd, IDC_OPT_BK_TEXTURE);
        g_BkTexture = chosen;
        SaveTextureHistory(::GetDlgItem(m_hWnd, IDC_OPT_BK_TEXTURE), chosen);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_OPT_SHOW_PAD:
            UpdatePad();
            return TRUE;
        case IDC_OPT_BK_COLOR_RADIO:
        case IDC_OPT_BK_TEXTURE_RADIO:
            UpdateBackground();
            return TRUE;
        case IDC_OPT_BK_BROWSE:
            Browse();
            return TRUE;
        default:
            return CContextHelpPage::OnCommand(wParam, lParam);
        }
    }

private:
    void UpdatePad()
    {
        // The position, always and transparency controls say how the pad looks, so they are open
        // only while the pad is shown.
        EnableDlgItemsByCheck(m_hWnd, IDC_OPT_SHOW_PAD, IDC_OPT_PAD_TOP, IDC_OPT_PAD_BOTTOM,
            IDC_OPT_PAD_ALWAYS, IDC_OPT_PAD_TRANSPARENT, 0);
    }

    void UpdateBackground()
    {
        EnableDlgItemsByCheck(m_hWnd, IDC_OPT_BK_TEXTURE_RADIO, IDC_OPT_BK_TEXTURE, 0);
        // Browse needs both the texture choice and a layer that supplies the image dialog. This
        // runs after OnInitDialog's own test of the hook and has the last word on the button.
        EnableDlgItems(m_hWnd,
            IsChecked(m_hWnd, IDC_OPT_BK_TEXTURE_RADIO)
                && GetOptionsDialogHooks().openImageDialog != nullptr,
            IDC_OPT_BK_BROWSE, 0);
    }

    void Browse()
    {
        const auto open = GetOptionsDialogHooks().openImageDialog;
        if (!open)
            return;
        // One buffer goes both ways: the open dialog gets the present path in it and leaves the
        // chosen one there. Text of MAX_PATH characters or more is cut to fit.
        char path[MAX_PATH] = {};
        ::GetDlgItemText(m_hWnd, IDC_OPT_BK_TEXTURE, path, MAX_PATH);
        // Only a result of 1 puts the path back; any other result leaves the field as it was.
        if (open(m_hWnd, path) == 1)
            ::SetDlgItemText(m_hWnd, IDC_OPT_BK_TEXTURE, path);
    }

    CColorCtrl m_selection;
    CColorCtrl m_background;
    const CheckBinding kChecks[7] = {
        { IDC_OPT_SHOW_PAD, &g_ShowPad, nullptr },
        { IDC_OPT_PAD_ALWAYS, nullptr, &g_PadAlways },
        { IDC_OPT_FILE_INFO, nullptr, &g_FullScreenFileInfo },
        { IDC_OPT_RIGHT_MENU, &g_RightMouseInFullScreen, nullptr },
        { IDC_OPT_EXPAND_PAGES, nullptr, &g_ExpandMultiPage },
        { IDC_OPT_CLOSE_DBLCLK, &g_FSCloseOnDblClk, nullptr },
        { IDC_OPT_FS_RESAMPLE, nullptr, &g_ResampleInFullScreen },
    };
};

// ---- Captions --------------------------------------------------------------------------------

class CCaptionsPage : public CContextHelpPage {
public:
    // Both caption blocks are read once, before the page is shown, and the setup dialogs work on
    // these copies. Only OnOK writes them back.
    CCaptionsPage(CCorvaDoc* document)
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_CAPTIONS))
        , m_document(document)
    {
        m_image = ReadImageCaptionBlock();
        m_full = ReadFullScreenCaptionBlock();
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        Check(m_hWnd, IDC_OPT_CAPTION_IMAGE, g_ImageViewAttachedData);
        // This option is a number, unlike its neighbour, so it is tested against 0 here and stored
        // as 1 or 0 in OnOK.
        Check(m_hWnd, IDC_OPT_CAPTION_FULL, g_AttachedData != 0);
        UpdateSetup();
        return TRUE;
    }

    void OnOK() override
    {
        WriteImageCaptionBlock(m_image);
        WriteFullScreenCaptionBlock(m_full);
        g_ImageViewAttachedData = IsChecked(m_hWnd, IDC_OPT_CAPTION_IMAGE);
        g_AttachedData = IsChecked(m_hWnd, IDC_OPT_CAPTION_FULL) ? 1 : 0;
        // Sent on every OK of a shown page without comparing. It comes after the blocks and
        // switches are written, so windows repaint with the new captions.
        Broadcast(kBroadcastRepaint, nullptr);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_OPT_CAPTION_IMAGE:
        case IDC_OPT_CAPTION_FULL:
            UpdateSetup();
            return TRUE;
        case IDC_OPT_CAPTION_IMAGE_SETUP:
            // The setup buttons change only the page's block; no window shows the result before
            // OK.
            EditCaptionBlock(this, m_document, m_image);
            return TRUE;
        case IDC_OPT_CAPTION_FULL_SETUP:
            EditCaptionBlock(this, m_document, m_full);
            return TRUE;
        default:
            return CContextHelpPage::OnCommand(wParam, lParam);
        }
    }

private:
    // Each setup button follows its own tick box, and both are refreshed together whichever box
    // was clicked.
    void UpdateSetup()
    {
        EnableDlgItemsByCheck(m_hWnd, IDC_OPT_CAPTION_IMAGE, IDC_OPT_CAPTION_IMAGE_SETUP, 0);
        EnableDlgItemsByCheck(m_hWnd, IDC_OPT_CAPTION_FULL, IDC_OPT_CAPTION_FULL_SETUP, 0);
    }

    CCorvaDoc* m_document;
    CaptionBlock m_image;
    CaptionBlock m_full;
};

// ---- Movie -----------------------------------------------------------------------------------

class CMoviePage : public CContextHelpPage {
public:
    // The first box turns movies off, so it works against the others: ticking it closes the
    // playback settings, though their values are still kept and stored.
    CMoviePage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_MOVIE))
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        ShowChecks(m_hWnd, kChecks);
        ::SetDlgItemText(m_hWnd, IDC_OPT_MOVIE_NOTE, LoadResString(kMoviesNote));
        UpdateEnabled();
        return TRUE;
    }

    void OnOK() override { TakeChecks(m_hWnd, kChecks); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_OPT_MOVIE_DISABLE:
            UpdateEnabled();
            return TRUE;
        case IDC_OPT_MOVIE_CHECK: {
            HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
            const auto check = GetOptionsDialogHooks().checkMoviePlayer;
            // A missing hook is treated like a failed check, so the user gets the same message
            // when no layer can play movies.
            const BOOL made = check && check(m_hWnd);
            ::SetCursor(old);
            if (!made)
                AppMessageBox(m_hWnd, LoadResString(kNoMoviePlayer), MB_OK | MB_ICONSTOP);
            return TRUE;
        }
        default:
            return CContextHelpPage::OnCommand(wParam, lParam);
        }
    }

private:
    void UpdateEnabled()
    {
        // Disabled boxes keep their ticks, and TakeChecks reads them all the same, so switching
        // movies off does not lose the playback choices.
        EnableDlgItems(m_hWnd, !IsChecked(m_hWnd, IDC_OPT_MOVIE_DISABLE), IDC_OPT_MOVIE_AUTO_START,
            IDC_OPT_MOVIE_REWIND, IDC_OPT_MOVIE_DISPLAY, IDC_OPT_MOVIE_STATUS, IDC_OPT_MOVIE_MUTE,
            IDC_OPT_MOVIE_FULL, IDC_OPT_MOVIE_CONTROLS, 0);
    }

    const CheckBinding kChecks[8] = {
        { IDC_OPT_MOVIE_DISABLE, &g_DisableMovies, nullptr },
        { IDC_OPT_MOVIE_AUTO_START, &g_AutoStartMovies, nullptr },
        { IDC_OPT_MOVIE_REWIND, &g_AutoRewindMovies, nullptr },
        { IDC_OPT_MOVIE_DISPLAY, &g_ShowDisplayMovies, nullptr },
        { IDC_OPT_MOVIE_STATUS, &g_ShowStatusMovies, nullptr },
        { IDC_OPT_MOVIE_MUTE, &g_MuteMovies, nullptr },
        { IDC_OPT_MOVIE_FULL, &g_MovieFullScr, nullptr },
        { IDC_OPT_MOVIE_CONTROLS, &g_MovieFullSrcControls, nullptr },
    };
};

// ---- Resolutions -----------------------------------------------------------------------------

class CResolutionsPage : public CContextHelpPage {
public:
    // The three values are not option variables but live behind the getResolution and
    // setResolution hooks, numbered 0 for the Photo CD size, 1 for WMF and 2 for WPG.
    CResolutionsPage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_RESOLUTIONS))
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        const OptionsDialogHooks hooks = GetOptionsDialogHooks();
        // Both hooks are needed. With only one of them the values are shown as 0, the controls are
        // disabled and OnOK returns before storing anything.
        const BOOL available = hooks.getResolution && hooks.setResolution;
        // Kept so that OnOK can tell whether a value really changed.
        for (int which = 0; which < 3; ++which)
            m_opened[which] = available ? hooks.getResolution(which) : 0;
        HWND pcd = ::GetDlgItem(m_hWnd, IDC_OPT_PCD);
        // The sizes come from a layer, and value 0 is a row in this list. If the hook adds none,
        // there is nothing to select and OnOK leaves the value alone.
        CStringArray sizes;
        if (hooks.listPhotoCdSizes)
            hooks.listPhotoCdSizes(&sizes);
        for (INT_PTR i = 0; i < sizes.GetSize(); ++i)
            ::SendMessage(pcd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sizes[i].GetString()));
        ::SendMessage(pcd, CB_SETCURSEL, m_opened[0], 0);
        FillDpi(IDC_OPT_WMF, m_opened[1]);
        FillDpi(IDC_OPT_WPG, m_opened[2]);
        Check(m_hWnd, IDC_OPT_PCD_HIGHER, TRUE);
        EnableDlgItems(m_hWnd, available, IDC_OPT_PCD, IDC_OPT_WMF, IDC_OPT_WPG,
            IDC_OPT_WMF_DEFAULT, IDC_OPT_WPG_DEFAULT, 0);
        return TRUE;
    }

    void OnOK() override
    {
        const OptionsDialogHooks hooks = GetOptionsDialogHooks();
        if (!hooks.getResolution || !hooks.setResolution)
            return;
        const LRESULT pcd = ::SendDlgItemMessage(m_hWnd, IDC_OPT_PCD, CB_GETCURSEL, 0, 0);
        if (pcd != CB_ERR)
            hooks.setResolution(0, static_cast<DWORD>(pcd));
        const int ids[] = { IDC_OPT_WMF, IDC_OPT_WPG };
        for (int i = 0; i < 2; ++i) {
            // The resolution is read as text because the user may type one that is not in the
            // list. "150 dpi" is taken as 150; empty text, "abc", 0 and negative numbers leave the
            // stored value as it is.
            const CString text = GetDlgItemString(m_hWnd, ids[i]);
            char* end = nullptr;
            const long dpi = std::strtol(text.GetString(), &end, 10);
            // Comparing end with the start tells text without any digits from a typed 0; both are
            // passed over. The value number is i + 1, because 0 is the Photo CD size.
            if (end != text.GetString() && dpi > 0)
                hooks.setResolution(i + 1, static_cast<DWORD>(dpi));
        }
        // Asks the hook again instead of comparing what was typed, so a value that was not
        // accepted or was set to the same number sends no broadcast.
        BOOL changed = FALSE;
        for (int which = 0; which < 3; ++which)
            changed = changed || hooks.getResolution(which) != m_opened[which];
        if (changed)
            Broadcast(kBroadcastFormatsChanged, nullptr);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_OPT_WMF_DEFAULT:
            ::SetDlgItemText(m_hWnd, IDC_OPT_WMF, "96");
            return TRUE;
        case IDC_OPT_WPG_DEFAULT:
            ::SetDlgItemText(m_hWnd, IDC_OPT_WPG, "96");
            return TRUE;
        default:
            return CContextHelpPage::OnCommand(wParam, lParam);
        }
    }

private:
    // The list offers common resolutions, but the present one is set as text and may be missing
    // from it, such as 110.
    void FillDpi(int id, DWORD current)
    {
        HWND combo = ::GetDlgItem(m_hWnd, id);
        for (const char* text : { "72", "96", "120", "150", "200", "300", "600" })
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        CString value;
        value.Format("%u", static_cast<unsigned>(current));
        ::SetWindowText(combo, value);
    }

    DWORD m_opened[3] = {};
};

// ---- Gamma -----------------------------------------------------------------------------------

class CGammaPage : public CContextHelpPage {
public:
    // The gamma is remembered at construction, before the slider can change it, because g_Gamma
    // itself is altered while the page is open and this copy is the only way back.
    CGammaPage()
        : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_GAMMA))
        , m_opened(g_Gamma)
    {
    }

    BOOL OnInitDialog() override
    {
        CContextHelpPage::OnInitDialog();
        // The slider counts in hundredths, the same unit as g_Gamma, so its position is stored
        // without conversion. The range is set before the position, which would otherwise be
        // limited to the old range.
        HWND slider = ::GetDlgItem(m_hWnd, IDC_OPT_GAMMA);
        ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELONG(kGammaMin, kGammaMax));
        ::SendMessage(slider, TBM_SETTICFREQ, 10, 0);
        ::SendMessage(slider, TBM_SETPAGESIZE, 0, 10);
        ::SendMessage(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(g_Gamma));
        ShowValue();
        Check(m_hWnd, IDC_OPT_COLOR_PROFILES, g_ColorManagement);
        static const ControlTip kTips[] = { { IDC_OPT_COLOR_PROFILES,
            "Converts pictures from their embedded color profiles to the screen's colors" } };
        AddControlTips(m_hWnd, kTips, std::size(kTips));
        return TRUE;
    }

    // The gamma needs no step here, as Apply has already stored it. Only the color profile switch
    // waits for OK, and it does nothing when the box still matches the option.
    void OnOK() override
    {
        const BOOL on = IsChecked(m_hWnd, IDC_OPT_COLOR_PROFILES);
        if (on == g_ColorManagement)
            return;
        g_ColorManagement = on;
        KitSetColorManagement(on);
        // ShowOptionsDialog reads this after the sheet has closed, then empties the image cache
        // and has the document refreshed.
        m_colorChanged = true;
    }

    // The pictures already loaded (the image cache, the open views) hold the old colors.
    bool m_colorChanged = false;

    void OnCancel() override
    {
        // The test spares every open window a broadcast when the slider ended where it began.
        if (g_Gamma != m_opened)
            Apply(m_opened);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The handle of the sender is compared so that scroll messages from anything else go on to
        // the base class.
        if (message == WM_HSCROLL
            && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_OPT_GAMMA)) {
            // TB_ENDTRACK only reports that the user let go. The position was applied by the
            // message before it, so acting here would broadcast the same gamma twice.
            if (LOWORD(wParam) != TB_ENDTRACK)
                Apply(static_cast<DWORD>(
                    ::SendDlgItemMessage(m_hWnd, IDC_OPT_GAMMA, TBM_GETPOS, 0, 0)));
            return 0;
        }
        return CContextHelpPage::WindowProc(message, wParam, lParam);
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == IDC_OPT_GAMMA_DEFAULT) {
            // Setting the slider's position from code sends no WM_HSCROLL, so the gamma has to be
            // applied separately; 100 shows as 1.00.
            Apply(100);
            ::SendDlgItemMessage(m_hWnd, IDC_OPT_GAMMA, TBM_SETPOS, TRUE, 100);
            return TRUE;
        }
        return CContextHelpPage::OnCommand(wParam, lParam);
    }

private:
    // Every open window takes the gamma at once, so the user sees it while choosing.
    void Apply(DWORD gamma)
    {
        // The variable is set before the broadcast, so that a window reacting to the message finds
        // the new gamma.
        g_Gamma = gamma;
        ShowValue();
        Broadcast(kBroadcastGammaChanged, nullptr);
    }

    void ShowValue()
    {
        // A gamma of 125 shows as "1.25". Even the largest DWORD gives 42949672.95, eleven
        // characters, so 16 are enough.
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", g_Gamma / 100.0);
        ::SetDlgItemText(m_hWnd, IDC_OPT_GAMMA_TEXT, text);
    }

    DWORD m_opened;
};

// ---- The sheet -------------------------------------------------------------------------------

class COptionsSheet : public CBaseSheet {
public:
    // Asks the base sheet for no Apply button, so the pages' OK step is the only moment at which
    // their values are stored.
    COptionsSheet(CWnd* frame, UINT firstPage)
        : CBaseSheet(kSheetNoApply, kPreferencesCaption, frame, firstPage)
    {
    }
};

} // namespace

// Layers add their hooks one after another: members that are null in the argument leave the
// installed ones in place. A single hook can therefore be replaced but not removed; passing null
// clears them all.
void InstallOptionsDialogHooks(const OptionsDialogHooks* hooks)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    if (!hooks) {
        g_hooks = OptionsDialogHooks {};
        return;
    }
// Each hook is named once in the list below. A new member of OptionsDialogHooks must be added
// there, or it is silently dropped on installation.
#define TAKE(member)                                                                               \
    if (hooks->member)                                                                             \
        g_hooks.member = hooks->member;
    TAKE(flushImageCache)
    TAKE(isImageCacheEnabled)
    TAKE(enableImageCache)
    TAKE(getResolution)
    TAKE(setResolution)
    TAKE(listPhotoCdSizes)
    TAKE(mrwPresetGain)
    TAKE(openImageDialog)
    TAKE(validateNameTemplate)
    TAKE(cleanThumbnailCache)
    TAKE(organizeFavorites)
    TAKE(checkMoviePlayer)
    TAKE(createCrwPage)
    TAKE(commitCrwPage)
    TAKE(destroyCrwPage)
#undef TAKE
}

// Returns a copy, so the lock is released before the caller runs a hook. A hook may then install
// or fetch hooks itself without blocking on the lock, which is not recursive.
OptionsDialogHooks GetOptionsDialogHooks()
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return g_hooks;
}

// Reads the saved paths from slot 0 upwards into the list, leaving out the ones already in it.
void FillTextureHistory(HWND textures)
{
    for (int n = 0; n < kTextureHistory; ++n) {
        CString name;
        name.Format("LRUBkImage%d", n);
        const CString path = ReadSettingString("General", name, "");
        if (path.IsEmpty()) {
            // Slot 0 can be empty with filled slots after it, since SaveTextureHistory stores an
            // empty choice there. An empty slot further on marks the end of the history.
            if (n == 0)
                continue;
            break;
        }
        // The same path may sit in two slots. The search ignores case, and the start index of -1
        // makes it cover the whole list.
        if (::SendMessage(textures, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(path.GetString()))
            == CB_ERR)
            ::SendMessage(textures, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.GetString()));
    }
}

// Puts the choice in slot 0 and moves the others up behind it. With rows A, B, C and B chosen, the
// slots become B, A, C; with ten rows and a new path chosen, the tenth row no longer fits and is
// dropped.
void SaveTextureHistory(HWND textures, const CString& chosen)
{
    WriteSettingString("General", "LRUBkImage0", chosen);
    const int count = static_cast<int>(::SendMessage(textures, CB_GETCOUNT, 0, 0));
    int number = 1;
    for (int i = 0; i < count && number < kTextureHistory; ++i) {
        // Skips empty rows as well as CB_ERR, which is negative; an empty slot would end the
        // history early when it is read back.
        const LRESULT length = ::SendMessage(textures, CB_GETLBTEXTLEN, i, 0);
        if (length <= 0)
            continue;
        // The length does not count the terminating zero, hence the extra character. ReleaseBuffer
        // must follow before the string is used, to set its length from the text copied in.
        CString entry;
        ::SendMessage(textures, CB_GETLBTEXT, i,
            reinterpret_cast<LPARAM>(entry.GetBuffer(static_cast<int>(length) + 1)));
        entry.ReleaseBuffer();
        // The choice already has slot 0. Case is ignored, so the same path typed with other
        // capitals does not take a second slot.
        if (entry.CompareNoCase(chosen) == 0)
            continue;
        CString name;
        // The number advances only for rows that are written, so skipped ones leave no gap.
        name.Format("LRUBkImage%d", number++);
        WriteSettingString("General", name, entry);
    }
}

// Returns the value to show and leaves the stored option untouched. Out of range gives the
// default, not the nearest bound: 9 with 0 to 3 and default 3 gives 3, but with default 0 gives 0.
DWORD CheckOptionRange(LPCTSTR name, DWORD value, DWORD minimum, DWORD maximum, DWORD def)
{
    if (value >= minimum && value <= maximum)
        return value;
    // Printed as a signed number, so 0xFFFFFFFF appears as -1 in the message.
    std::fprintf(stderr, "glimmora: the option %s holds %ld, outside %lu..%lu; showing %lu\n", name,
        static_cast<long>(static_cast<int>(value)), static_cast<unsigned long>(minimum),
        static_cast<unsigned long>(maximum), static_cast<unsigned long>(def));
    return def;
}

// Builds all the pages, runs the sheet, and after OK brings the document and the image cache in
// line with what the pages stored. The document may be null; then only the cache is handled.
INT_PTR ShowOptionsDialog(CWnd* frame, CCorvaDoc* document)
{
    // Page numbers 0 to 9 are the built-in pages in the order of the array below, and 10 is the
    // raw support's page when it is there.
    const UINT firstPage
        = static_cast<UINT>(CheckOptionRange("General\\LastPage", g_LastPage, 0, 10, 0));
    COptionsSheet sheet(frame, firstPage);
    CGeneralPage general;
    CFileOperationsPage fileOperations;
    CThumbnailsPage thumbnails(document);
    CImagePage image;
    CFullScreenPage fullScreen;
    CCaptionsPage captions(document);
    CMoviePage movie;
    CResolutionsPage resolutions;
    CGammaPage gamma;
    CMrwSettingsPage mrw;
    // This order is the tab order and also gives the number kept in g_LastPage, so a page put in
    // the middle shifts what a remembered number opens. The pages are locals and outlive the modal
    // loop that uses them.
    CPropertyPage* pages[] = { &general, &fileOperations, &thumbnails, &image, &fullScreen,
        &captions, &movie, &resolutions, &gamma, &mrw };
    for (CPropertyPage* page : pages)
        sheet.AddPage(page);
    // The raw support's page comes last, when that layer is there.
    const OptionsDialogHooks hooks = GetOptionsDialogHooks();
    void* crw = nullptr;
    // All three are required together: a page that could be made but not committed or destroyed
    // would lose its values or leak.
    if (hooks.createCrwPage && hooks.commitCrwPage && hooks.destroyCrwPage) {
        PROPSHEETPAGE record {};
        // The layer fills the sheet record and returns its own handle for the page; null means it
        // made none, and the sheet runs without it.
        crw = hooks.createCrwPage(&record);
        if (crw)
            sheet.AddPage(record);
    }

    const INT_PTR result = sheet.DoModal();
    if (result == IDOK) {
        // By now the pages' OnOK has run, so these flags are final. Either change alters the
        // pictures' pixels, so already loaded ones no longer match.
        const bool reload = mrw.m_changed || gamma.m_colorChanged;
        // The cache is emptied before the document is told to refresh; the other way round, views
        // could pick up the old pictures from it.
        if (reload && hooks.flushImageCache)
            hooks.flushImageCache();
        if (document) {
            if (reload)
                document->Notify(nullptr, kHintRefresh, 0);
            // Called on every OK, also when nothing has to be reloaded, as other options may have
            // changed; the argument tells the two cases apart.
            document->OnOptionsChanged(reload);
        }
        // The raw page is committed only after OK, and only when it was made. Its change is not
        // known before this call, so flushing and refreshing are done a second time for it.
        const BOOL crwChanged = crw && hooks.commitCrwPage(crw);
        if (crwChanged && hooks.flushImageCache)
            hooks.flushImageCache();
        if (document) {
            if (crwChanged)
                document->Notify(nullptr, kHintRefresh, 0);
            document->OnOptionsChanged(crwChanged);
        }
    }
    // Released on Cancel as well as on OK, and only after the commit above, which still needs the
    // handle.
    if (crw)
        hooks.destroyCrwPage(crw);
    // Kept whatever the result, so the dialog opens on the page last seen even after Cancel.
    g_LastPage = static_cast<DWORD>(sheet.GetLastPage());
    return result;
}
