// slideshow/presentation/present_frame_commands.cpp
//
// The presentation's commands (present_frame.h): the pad's buttons, the context menu and the
// full-screen view's keys become the player's actions, the zoom of the current pane or the
// file actions of present_file_actions.cpp; each command's state (enabled, checked) is
// worked out here for the pad, the menu and the command routing alike.
#include "slideshow/presentation/present_frame.h"

#include "album/item_records.h"
#include "core/options.h"
#include "imagefile/shell/jpeg_transform.h"
#include "imagewindow/zoom_custom_dialog.h"
#include "mosaic/mosaic_commands.h"
#include "resources/corvan/frame_menus.h"
#include "resources/corvan/image_view_menus.h"
#include "resources/corvan/presentation_bars.h"
#include "resources/corvan/presentation_menus.h"

#include "platform/afx/win_thread.h"
#include "platform/win32/user/user.h"

#include <cstring>

namespace {

// The commands whose entries and buttons show a state (GetCommandState).
constexpr UINT kStatefulCommands[] = { ID_PRESENT_NEXT, ID_PRESENT_PREVIOUS, ID_PRESENT_NEXT_PAGE,
    ID_PRESENT_PREVIOUS_PAGE, ID_PRESENT_NEXT_SCREEN, ID_PRESENT_PREVIOUS_SCREEN,
    ID_PRESENT_IMAGE_SHIFT, ID_PRESENT_ZOOM_BEST_FIT, ID_PRESENT_ZOOM_ACTUAL, ID_PRESENT_ZOOM_100,
    ID_PRESENT_ZOOM_FIT_WIDTH, ID_PRESENT_ZOOM_FIT_HEIGHT, ID_PRESENT_ZOOM_25, ID_PRESENT_ZOOM_50,
    ID_PRESENT_ZOOM_75, ID_PRESENT_ZOOM_200, ID_PRESENT_ZOOM_400, ID_PRESENT_ZOOM_800,
    ID_PRESENT_ZOOM_CUSTOM, ID_PRESENT_ZOOM_IN, ID_PRESENT_ZOOM_OUT, ID_PRESENT_ROTATE_RIGHT,
    ID_PRESENT_ROTATE_LEFT, ID_PRESENT_ROTATE_180, ID_PRESENT_USE_EFFECTS, ID_PRESENT_FS_FILE_INFO,
    ID_PRESENT_ATTACHED_DATA, ID_PRESENT_RESAMPLING, ID_PRESENT_PLAY_SOUND, ID_PRESENT_PLAY_MOVIE,
    ID_PRESENT_BOOKMARK, ID_PRESENT_PAUSE, ID_PRESENT_BEGIN, ID_PRESENT_END, ID_PRESENT_SOUND,
    ID_PRESENT_FILE_INFO, ID_PRESENT_CAPTIONS };

// The full-screen view's zoom commands and the zoom each sets.
struct ZoomCommand {
    UINT id;
    // Either a percentage or one of CImageZoom's fit settings. It has to be the value
    // GetZoomSetting gives back, because GetCommandState compares the two for equality to place
    // the check mark.
    int zoom;
};
// OnZoomCommand sets a zoom from this table and GetCommandState finds the check marks in it, so a
// new fixed zoom needs a row here. Two commands share the value 100 and are therefore checked
// together. Best fit, custom and the in and out steps have no row, as both methods handle them in
// branches of their own.
constexpr ZoomCommand kZoomCommands[] = { { ID_PRESENT_ZOOM_ACTUAL, 100 },
    { ID_PRESENT_ZOOM_100, 100 }, { ID_PRESENT_ZOOM_FIT_WIDTH, CImageZoom::kFitWidth },
    { ID_PRESENT_ZOOM_FIT_HEIGHT, CImageZoom::kFitHeight }, { ID_PRESENT_ZOOM_25, 25 },
    { ID_PRESENT_ZOOM_50, 50 }, { ID_PRESENT_ZOOM_75, 75 }, { ID_PRESENT_ZOOM_200, 200 },
    { ID_PRESENT_ZOOM_400, 400 }, { ID_PRESENT_ZOOM_800, 800 } };

// The popup of menu whose text is text; null when there is none.
HMENU FindPopupByText(HMENU menu, const char* text)
{
    // A null menu counts as empty. GetMenuItemCount gives -1 on failure, which also keeps the loop
    // from running.
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        char item[64] = {};
        // The text is cut to 63 characters to fit the buffer, so a longer entry can't match in
        // full.
        GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        // The match is exact, with the ampersand of the access key included: "&Zoom" is found,
        // "Zoom" is not. An entry that matches but opens no popup ends the search with null.
        if (strcmp(item, text) == 0)
            return GetSubMenu(menu, i);
    }
    return nullptr;
}

} // namespace

// Changes the zoom setting of the current pane's picture and then paints the pane again. The pane
// image works out the fit from the size it is handed, so the cell has to be measured before any
// branch runs.
void CPresentFrame::OnZoomCommand(UINT id)
{
    CPaneImage* pane = m_player.GetCurrentPaneImage();
    // A slideshow, an empty pane and a pane whose picture has no bitmap yet leave here, before the
    // custom zoom dialog could open for nothing.
    if (m_player.IsSlideshow() || !pane || !pane->GetDisplayBitmap())
        return;
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    // The cell moved to the origin, as the zoom needs its size and not its place. A cell from
    // 960,0 to 1920,540 becomes 0,0 to 960,540.
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    if (id == ID_PRESENT_ZOOM_BEST_FIT) {
        // Best fit works as a toggle: a pane set to 50 goes to best fit, and a second call takes
        // it to 100, not back to 50.
        pane->SetZoom(
            pane->GetZoomSetting() != CImageZoom::kBestFit ? CImageZoom::kBestFit : 100, client);
    } else if (id == ID_PRESENT_ZOOM_IN) {
        pane->ZoomIn(client);
    } else if (id == ID_PRESENT_ZOOM_OUT) {
        pane->ZoomOut(client);
    } else if (id == ID_PRESENT_ZOOM_CUSTOM) {
        // The dialog starts at the zoom the picture is drawn at; Cancel changes nothing.
        const int percent = ZoomCustomDialog(this, pane->GetZoomPercent(client));
        if (percent > 0)
            pane->SetZoom(percent, client);
    } else {
        // The ids in the table are distinct, so one row at most applies. An id without a row
        // changes no zoom but still reaches the repaint below.
        for (const ZoomCommand& command : kZoomCommands)
            if (command.id == id)
                pane->SetZoom(command.zoom, client);
    }
    RepaintCurrentPane();
}

// Cases that leave the switch with break are the zoom keys, which share the repaint at the end.
// The others return from within: TRUE once the key is used up, FALSE to leave it to the caller. A
// new zoom key should use break, or its change would not be painted from here.
BOOL CPresentFrame::OnViewKey(UINT key)
{
    const BOOL control = CPresentPointer::ControlHeld();
    // May be null, which is why the zoom keys below test it before use.
    CPaneImage* pane = m_player.GetCurrentPaneImage();
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    switch (key) {
    case VK_PRIOR:
        m_player.PreviousScreen();
        return TRUE;
    case VK_NEXT:
        m_player.NextScreen();
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
        // Plain arrows are declined. With Control they turn the pages of a file that has several.
        if (!control)
            return FALSE;
        if (key == VK_LEFT)
            m_player.PreviousPage();
        else
            m_player.NextPage();
        return TRUE;
    case '1':
    case '2':
    case '4':
    case '6':
    case '9':
        if (!control)
            return FALSE;
        // The case labels are the accepted layouts, so the difference is the number of panes: '6'
        // - '0' is 6. Digits such as 3 or 5 fall to the default and are declined.
        SetPaneCount(static_cast<int>(key - '0'));
        return TRUE;
    case 'I':
    case 'O':
        if (!control)
            return FALSE;
        m_player.RotateView(key == 'I' ? -90 : 90);
        return TRUE;
    case 'L':
    case 'R':
        if (!control)
            return FALSE;
        m_fileActions.RotateImageFile(key == 'L' ? -90 : 90);
        return TRUE;
    case 'Q':
    case VK_F4:
        if (!control)
            return FALSE;
        m_fileActions.ToggleBookmark();
        return TRUE;
    case 'C':
    case 'E':
        if (control)
            return FALSE;
        // The comparison supplies the extended argument: E asks for the extended data, C for the
        // plain information.
        ShowOverlay(key == 'E');
        return TRUE;
    case VK_MULTIPLY:
        // Unlike the best fit command, which toggles, this key sets best fit however often it is
        // pressed.
        if (pane)
            pane->SetZoom(CImageZoom::kBestFit, client);
        break;
    case VK_ADD:
    case VK_SUBTRACT:
        if (pane)
            pane->ZoomStep(key == VK_ADD, client);
        break;
    case VK_DIVIDE:
        // With Control the key turns the view and returns at once, passing by the zoom and the
        // repaint below.
        if (control) {
            m_player.RotateView(90);
            return TRUE;
        }
        if (pane)
            pane->SetZoom(100, client);
        break;
    default:
        return FALSE;
    }
    // Reached by the zoom keys alone, and also when there was no pane image to zoom.
    RepaintCurrentPane();
    return TRUE;
}

// Works out the state afresh from the player, the profile and the global options at every call;
// nothing is cached. The menu reads the enables and checks flags to see which parts to apply,
// while OnCmdMsg uses enabled and checked directly. An id without a case keeps the defaults:
// enabled and unchecked.
CPresentFrame::CommandState CPresentFrame::GetCommandState(UINT id) const
{
    CommandState state;
    // These two helpers set a value together with the flag that says it counts. Setting
    // state.enabled by itself would leave the context menu's entry untouched.
    const auto enable = [&state](BOOL on) {
        state.enables = TRUE;
        state.enabled = on ? TRUE : FALSE;
    };
    const auto check = [&state](BOOL on) {
        state.checks = TRUE;
        state.checked = on ? TRUE : FALSE;
    };
    const CImageItem* item = m_player.GetCurrentItem();
    const CPaneImage* pane = m_player.GetCurrentPaneImage();
    // Zero stands in when there is no pane image, so the cases below can compare the setting
    // without testing for null.
    const int zoom = pane ? pane->GetZoomSetting() : 0;
    const BOOL slideshow = m_player.IsSlideshow();
    const CSlideShowProfile& profile = m_player.GetProfile();
    switch (id) {
    case ID_PRESENT_NEXT:
    case ID_PRESENT_NEXT_SCREEN:
        enable(m_player.CanGoNext());
        break;
    case ID_PRESENT_PREVIOUS:
    case ID_PRESENT_PREVIOUS_SCREEN:
        enable(m_player.CanGoBack());
        break;
    case ID_PRESENT_NEXT_PAGE:
        enable(m_player.HasNextPage());
        break;
    case ID_PRESENT_PREVIOUS_PAGE:
        enable(m_player.HasPreviousPage());
        break;
    case ID_PRESENT_IMAGE_SHIFT:
        enable(m_player.GetPaneCount() > 1);
        // The mark is the reverse of the player's flag: it shows while image shift is off.
        check(!m_player.IsImageShift());
        break;
    case ID_PRESENT_ZOOM_BEST_FIT:
        check(zoom == CImageZoom::kBestFit);
        break;
    case ID_PRESENT_ZOOM_CUSTOM: {
        // Custom is checked when no other zoom entry accounts for the setting. At 130 no row
        // matches and the mark is set; at 50 or at best fit it is cleared.
        BOOL listed = zoom == CImageZoom::kBestFit;
        for (const ZoomCommand& command : kZoomCommands)
            listed = listed || zoom == command.zoom;
        check(!listed);
        break;
    }
    case ID_PRESENT_ZOOM_IN:
        // This and the zoom out case look at the setting, not at the percentage the picture is
        // drawn at. Zooming out ends at a setting of 1.
        enable(zoom != CPaneImage::kMaxZoom);
        break;
    case ID_PRESENT_ZOOM_OUT:
        enable(zoom != 1);
        break;
    case ID_PRESENT_ROTATE_RIGHT:
    case ID_PRESENT_ROTATE_LEFT:
    case ID_PRESENT_ROTATE_180:
        // The item is tested first because the rest reads its file information. A result of 0 from
        // CheckRotateInPlace enables the turns, and so does a format of 0 whatever that check
        // returns.
        enable(item
            && (CheckRotateInPlace(&item->m_fileInfo, nullptr) == 0
                || item->m_fileInfo.format == 0));
        break;
    case ID_PRESENT_USE_EFFECTS:
        check(m_player.ImageAdjustmentsOn());
        break;
    case ID_PRESENT_FS_FILE_INFO:
        check(g_FullScreenFileInfo != 0);
        break;
    case ID_PRESENT_ATTACHED_DATA:
        check(profile.settings.showCaptions != 0);
        break;
    case ID_PRESENT_RESAMPLING:
        check(g_ResampleInFullScreen != 0);
        break;
    case ID_PRESENT_PLAY_SOUND: {
        // A playing sound can always be stopped.
        const BOOL sounding = m_player.IsItemSoundPlaying();
        enable(sounding || m_player.HasItemSound());
        check(sounding);
        break;
    }
    case ID_PRESENT_PLAY_MOVIE:
        enable(m_player.IsMovie());
        check(m_player.IsMovieOn());
        break;
    case ID_PRESENT_BOOKMARK:
        check(item && item->m_bookmark != 0);
        break;
    // The slideshow pad's.
    case ID_PRESENT_PAUSE:
        // In the full-screen view the command is disabled, and the check below repeats the
        // slideshow test so that it is unchecked there too.
        enable(slideshow);
        check(slideshow && m_player.IsPaused());
        break;
    case ID_PRESENT_BEGIN:
        enable(slideshow && m_player.CanGoBack());
        break;
    case ID_PRESENT_END:
        // Going to the end asks for one thing more than going to the beginning: the profile must
        // run the items in sequence.
        enable(slideshow && profile.sequentialOrder && m_player.CanGoNext());
        break;
    case ID_PRESENT_SOUND:
        enable(slideshow);
        check(m_player.SoundOn());
        break;
    case ID_PRESENT_FILE_INFO:
        check(m_player.FileInfoOn());
        break;
    case ID_PRESENT_CAPTIONS:
        // A show without captions has none to switch on.
        enable(profile.settings.showCaptions != 0);
        check(profile.settings.showCaptions && m_player.CaptionsOn());
        break;
    default:
        // The fixed zooms get a check mark but no enabled state, so they stay available even
        // without a picture; OnZoomCommand then ignores them.
        for (const ZoomCommand& command : kZoomCommands)
            if (id == command.id)
                check(zoom == command.zoom);
        break;
    }
    return state;
}

BOOL CPresentFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // Answers state queries that carry a CCmdUI and no handler request. Everything else, the
    // commands themselves included, takes the base class's normal routing.
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra && !pHandlerInfo) {
        auto* update = static_cast<CCmdUI*>(pExtra);
        const CommandState state = GetCommandState(nID);
        // Enable is called for every id, even one without a state of its own. MFC's update can
        // grey a command whose enabled state nobody has set when it finds no handler for it.
        update->Enable(state.enabled);
        update->SetCheck(state.checked ? 1 : 0);
        return TRUE;
    }
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Builds the menu anew each time it opens: load, put in the name, set the states, fill the
// transfer menus, show, destroy. The states are those of the moment of opening.
BOOL CPresentFrame::ShowContextMenu(POINT point)
{
    CImageItem* item = m_player.GetCurrentItem();
    HMENU menu = CPresentFileActions::LoadViewMenu();
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    // The heading needs an item, so an empty pane has no menu. The menu may have been loaded by
    // then and has to be released on this way out too.
    if (!popup || !item) {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    // The menu is headed by the file's name; the entries show the commands' states.
    const int slash = item->m_path.ReverseFind('/');
    const CString name = slash >= 0 ? item->m_path.Mid(slash + 1) : item->m_path;
    ::ModifyMenu(popup, 57601, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 57601, name);
    // The list is kept by hand beside GetCommandState: a new case there shows no state in this
    // menu until its id is added to the list. Ids that the popup lacks, such as commands found
    // only on the pad, do no harm, since Windows finds no entry to change.
    for (const UINT id : kStatefulCommands) {
        const CommandState state = GetCommandState(id);
        // Without the flag the entry keeps the state it has in the menu resource.
        if (state.enables)
            ::EnableMenuItem(popup, id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
        if (state.checks)
            ::CheckMenuItem(popup, id, MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    }
    m_fileActions.FillTransferMenus(popup);
    // Converted in a copy, because TrackPopupMenu wants screen coordinates and the caller's point
    // is in the client area.
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    ::TrackPopupMenu(
        popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
    // TRUE means that the menu was put up, even if the user dismissed it. A choice is not returned
    // here: it reaches this window as a WM_COMMAND message.
    return TRUE;
}

// Serves two buttons; for another id both handles stay null and nothing is shown. The menu
// resource is registered before LoadMenu asks for it, and popup is borrowed from menu, which owns
// it.
void CPresentFrame::ShowDropDownMenu(UINT id)
{
    CWinApp* app = AfxGetApp();
    const HINSTANCE module = app ? app->m_hInstance : nullptr;
    HMENU menu = nullptr, popup = nullptr;
    if (id == ID_PRESENT_ROTATE_RIGHT) {
        // The three turns of the file.
        RegisterFrameMenus(module);
        menu = ::LoadMenu(module, MAKEINTRESOURCE(IDR_ROTATE_DROPDOWN_MENU));
        popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    } else if (id == ID_PRESENT_ZOOM_OUT) {
        // The zoom steps, as the image window offers them.
        RegisterImageViewMenus(module);
        menu = ::LoadMenu(module, MAKEINTRESOURCE(IDR_IMAGE_VIEW_SINGLE));
        // The search passes a null menu through and compares the text literally, so renaming the
        // Zoom entry in the resource would leave this button without a menu.
        popup = FindPopupByText(menu ? ::GetSubMenu(menu, 0) : nullptr, "&Zoom");
    }
    if (popup) {
        POINT cursor {};
        ::GetCursorPos(&cursor);
        ::TrackPopupMenu(
            popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    }
    // Done outside the popup test, so that a menu whose popup was not found is released as well.
    // Destroying the menu takes its submenus with it.
    if (menu)
        ::DestroyMenu(menu);
}

// Carries out one command and then refreshes the pad. Actions that paint or open a window while a
// pad may lie over the pictures run inside WithPadHidden; the lambda runs before that call
// returns, so capturing this and id is enough.
void CPresentFrame::OnCommandId(UINT id)
{
    // Transfer targets take up ranges of ids, both ends included, so they are tested here ahead of
    // the switch over single commands.
    const BOOL transfer = (id >= ID_COPY_TO_FIRST && id <= ID_COPY_TO_BROWSE)
        || (id >= ID_MOVE_TO_FIRST && id <= ID_MOVE_TO_BROWSE)
        || (id >= ID_LINK_TO_FIRST && id <= ID_LINK_TO_LAST) || id == ID_LINK_TO_PARKING;
    if (transfer) {
        m_fileActions.TransferCurrentItem(id);
        // This branch returns early and has to refresh the pad itself. There may be no pad at all.
        if (m_pad)
            m_pad->UpdateInfo();
        return;
    }
    switch (id) {
    case ID_PRESENT_NEXT:
        WithPadHidden([this] { m_player.GoNext(); });
        break;
    case ID_PRESENT_NEXT_PAGE:
        WithPadHidden([this] { m_player.NextPage(); });
        break;
    case ID_PRESENT_PREVIOUS_PAGE:
        WithPadHidden([this] { m_player.PreviousPage(); });
        break;
    case ID_PRESENT_NEXT_SCREEN:
        m_player.NextScreen();
        break;
    case ID_PRESENT_PREVIOUS_SCREEN:
        m_player.PreviousScreen();
        break;
    case ID_PRESENT_IMAGE_SHIFT:
        m_player.ToggleImageShift();
        break;
    case ID_PRESENT_USE_EFFECTS:
        m_player.ToggleImageAdjustments();
        break;
    case ID_PRESENT_ZOOM_BEST_FIT:
    case ID_PRESENT_ZOOM_ACTUAL:
    case ID_PRESENT_ZOOM_100:
    case ID_PRESENT_ZOOM_FIT_WIDTH:
    case ID_PRESENT_ZOOM_FIT_HEIGHT:
    case ID_PRESENT_ZOOM_25:
    case ID_PRESENT_ZOOM_50:
    case ID_PRESENT_ZOOM_75:
    case ID_PRESENT_ZOOM_200:
    case ID_PRESENT_ZOOM_400:
    case ID_PRESENT_ZOOM_800:
    case ID_PRESENT_ZOOM_IN:
    case ID_PRESENT_ZOOM_OUT:
    case ID_PRESENT_ZOOM_CUSTOM:
        // No test is needed here, as OnZoomCommand turns away slideshows and panes without a
        // picture.
        OnZoomCommand(id);
        break;
    case ID_PRESENT_ROTATE_RIGHT:
        WithPadHidden([this] { m_fileActions.RotateImageFile(90); });
        break;
    case ID_PRESENT_ROTATE_LEFT:
        WithPadHidden([this] { m_fileActions.RotateImageFile(-90); });
        break;
    case ID_PRESENT_ROTATE_180:
        WithPadHidden([this] { m_fileActions.RotateImageFile(180); });
        break;
    case ID_PRESENT_BOOKMARK:
        WithPadHidden([this] { m_fileActions.ToggleBookmark(); });
        break;
    case ID_PRESENT_DELETE_FILE:
        m_fileActions.DeleteCurrentFile();
        break;
    case ID_PRESENT_EFFECTS:
        if (m_player.GetDocument())
            WithPadHidden([this] { m_player.EditEffects(); });
        break;
    case ID_PRESENT_PROPERTIES:
        // FALSE keeps a hidden pad from being shown again once the properties call returns.
        WithPadHidden([this] { m_player.ShowProperties(); }, FALSE);
        break;
    case ID_PRESENT_ATTACHED_DATA:
    case ID_PRESENT_RESAMPLING:
    case ID_PRESENT_FS_FILE_INFO:
        // The three switches share one lambda so that the painter forgets its panes after the
        // setting has changed and before the pad returns.
        WithPadHidden([this, id] {
            if (id == ID_PRESENT_ATTACHED_DATA)
                m_player.ToggleAttachedData();
            else if (id == ID_PRESENT_RESAMPLING)
                m_player.ToggleResampling();
            else
                m_player.ToggleFullScreenFileInfo();
            // Every pane is composed again with the new setting.
            m_painter.Forget();
        });
        break;
    case ID_PRESENT_PLAY_SOUND:
        if (m_player.GetDocument())
            m_player.PlaySoundCommand();
        break;
    case ID_PRESENT_PLAY_MOVIE:
        // A screen brought on whole has no pane of its own to play a movie in.
        if (!m_player.IsWholeScreen())
            WithPadHidden([this] { m_player.ToggleMovie(GetPaneRect(m_player.GetCurrentPane())); });
        break;
    case ID_PRESENT_PAD_COPY_TO:
        m_fileActions.ShowTransferPopup(kPresentCopyToPosition);
        break;
    case ID_PRESENT_PAD_MOVE_TO:
        m_fileActions.ShowTransferPopup(kPresentMoveToPosition);
        break;
    case ID_PRESENT_PAD_LINK_TO:
        m_fileActions.ShowTransferPopup(kPresentLinkToPosition);
        break;
    case ID_PRESENT_PREVIOUS:
        WithPadHidden([this] { m_player.GoPrevious(); });
        break;
    case ID_PRESENT_PAUSE:
        m_player.PauseCommand();
        break;
    case ID_PRESENT_EXIT:
        m_player.Stop(FALSE);
        break;
    case ID_PRESENT_BEGIN:
        m_player.GoToFirst();
        break;
    case ID_PRESENT_END:
        m_player.GoToLast();
        break;
    case ID_PRESENT_SOUND:
        m_player.ToggleSound();
        break;
    case ID_PRESENT_CAPTIONS:
    case ID_PRESENT_FILE_INFO:
        // The painter must forget its panes before the paint message is handled. The message is
        // posted, so the painting starts after this command has returned and the pad has been
        // updated.
        if (id == ID_PRESENT_CAPTIONS)
            m_player.ToggleCaptions();
        else
            m_player.ToggleFileInfo();
        // Every pane shows the change.
        m_painter.Forget();
        ::PostMessage(m_hWnd, SlideshowPaintEffectMessage(), kPaintAllPanes, 0);
        break;
    default:
        // An unknown id leaves without refreshing the pad, since nothing has changed.
        return;
    }
    // Runs after the action, so the pad shows the new item and state and not those from before the
    // command.
    if (m_pad)
        m_pad->UpdateInfo();
}
