// imagewindow/image_view_item_commands.cpp
//
// The image view's context menu and its commands on the shown file as a whole: turning it
// without loss and the JPEG transformations, its properties and attributes, the desktop
// wallpaper, the look-alike search, the item's sound, the display rotation and the switch
// that shows the picture with or without its effects, the data form, and copying and linking
// the file to folders, albums and the parking window. In a preview pane the commands a
// browsing window does for its own items are routed on to it.
#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/item_dialogs.h"
#include "album/item_records.h"
#include "core/album_list.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/frame/master_frame.h"
#include "core/look_alike_search.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "core/wallpaper_functions.h"
#include "imageedit/image_print.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_saving.h"
#include "imagefile/item_properties.h"
#include "imagefile/shell/jpeg_transform.h"
#include "imagefile/shell/jpeg_transform_dialogs.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_view.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_thread.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_view_menus.h"

#include <memory>
#include <mutex>

namespace {

constexpr UINT kStringInsertDisk = 59790;
constexpr UINT kImageViewItemCommandsStringUnableToOpen = 59461;
constexpr UINT kStringWallpaperFile = 59468; // "Glimmora.bmp"
constexpr UINT kStringWallpaperFailed = 60018;
constexpr int kMediaKindMovie = 2;
// OnUpdateLinkTo compares against this id to recognise the entry that stands in the link menu when
// there are no link commands.
constexpr UINT kFirstLinkCommand = 36000;

// The popup of menu whose text reads name ('&' left out), or null.
HMENU FindPopup(HMENU menu, LPCTSTR name)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        CString plain = text;
        plain.Remove('&');
        if (plain == name)
            return ::GetSubMenu(menu, i);
    }
    return nullptr;
}

} // namespace

// ---- the context menu ---------------------------------------------------------------------------

LRESULT CImageView::OnRButtonDown(WPARAM, LPARAM lParam)
{
    // The casts to short keep the sign: on a desktop with several monitors the coordinates can be
    // negative.
    POINT client { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    ShowContextMenu(client);
    return 0;
}

// Outside the image window the view gets the menu for a preview pane; within it, edit mode decides
// between the other two.
UINT CImageView::GetContextMenuId() const
{
    if (!InImageWindow())
        return IDR_IMAGE_VIEW_MULTI;
    return m_editMode ? IDR_IMAGE_VIEW_EDITOR : IDR_IMAGE_VIEW_SINGLE;
}

// The menu is loaded afresh at each opening, so its folder and album entries are current. Filling
// it also sets m_linkCommands, which OnUpdateLinkTo and OnLinkTo later use to interpret the chosen
// id.
void CImageView::ShowContextMenu(POINT client)
{
    if (!m_hWnd)
        return;
    // A drag of the selection's handles ends before the menu takes the pointer.
    if (m_editMode)
        ::ReleaseCapture();
    CWinApp* app = AfxGetApp();
    HMENU menu = ::LoadMenu(app ? app->m_hInstance : nullptr, MAKEINTRESOURCE(GetContextMenuId()));
    if (!menu)
        return;
    // TrackPopupMenu needs a popup, while LoadMenu returns a menu bar; the popup is the bar's
    // first entry.
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        if (HMENU copyTo = FindPopup(popup, "Copy To"))
            FillRecentMenu(kRecentCopyFolders, copyTo);
        if (HMENU linkTo = FindPopup(popup, "Link To"))
            FillLinkToAlbumMenu(linkTo, m_linkCommands);
        POINT screen = client;
        ::ClientToScreen(m_hWnd, &screen);
        // The frame owns the menu where there is one, so the update and command messages go
        // through its routing and can reach other handlers than this view's.
        const HWND frame = FrameWindow();
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
            frame ? frame : m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
}

// ---- shared helpers -----------------------------------------------------------------------------

BOOL CImageView::IsShowingMovie() const
{
    return m_player || m_movieIcon
        || (m_item && GetFormatMediaKind(m_item->m_fileInfo.format) == kMediaKindMovie);
}

// Run before a command that changes the file, as it may lie on a removable volume. FALSE means the
// command must stop; a missing file has then already been reported here, so the caller adds no
// message.
BOOL CImageView::EnsureMedium()
{
    if (!m_item || m_path.IsEmpty())
        return FALSE;
    CString label;
    m_item->GetVolumeLabel(label);
    // Only a result of 0 lets the command go on; anything else ends it without a further message.
    if (PromptInsertVolume(FrameWindow(), m_path, m_item->GetVolumeSerial(), label, MB_RETRYCANCEL,
            kStringInsertDisk)
        != 0)
        return FALSE;
    if (!IsExistingFile(m_path)) {
        AppMessageBox(FrameWindow(),
            FormatResString(kImageViewItemCommandsStringUnableToOpen, m_path), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

// Both in-place commands end here after a success: other windows are told, the outdated file
// information is dropped, and the picture is read again.
void CImageView::AfterFileChanged()
{
    auto* record = new BroadcastRecord;
    record->strings.Add(m_path);
    // A posted record belongs to the broadcast and must not be touched again. If posting fails it
    // is still owned here and has to be deleted.
    if (!PostBroadcast(kBroadcastFileChanged, FrameWindow(), record))
        delete record;
    // The information must be cleared before Refresh, or details from before the change, such as
    // width and height, could outlive it.
    if (m_item)
        m_item->m_fileInfo.Clear();
    Refresh();
}

// Looks the record up again together with the document's source, so it belongs to the album or
// folder the picture was opened from. The result may be null, and callers test it.
ComPtr<CImageItem> CImageView::SourceItemRecord() const
{
    const CString source = GetSourcePathOfDocument();
    return ComPtr<CImageItem>::Adopt(
        GetItemForFile(m_path, source.IsEmpty() ? nullptr : source.GetString(), nullptr));
}

// Returns a new object whose reference the caller must take over, as the callers do with Adopt.
// Dialogs get such a copy so that they neither alter the shown item nor depend on the view keeping
// it while they are open.
CImageItem* CImageView::NewItemRecord() const
{
    if (!m_item)
        return nullptr;
    auto* copy = new CImageItem;
    copy->CopyFrom(*m_item);
    copy->CopyMetadata(*m_item);
    copy->m_path = m_path; // the full path: no document resolves it
    return copy;
}

// The text is empty when the view's document is not a CCorvaDoc. Callers that pass it on as an
// optional source turn the empty text into null.
CString CImageView::GetSourcePathOfDocument() const
{
    CString source;
    if (auto* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->GetSourcePath(source);
    return source;
}

// ---- turning the file ---------------------------------------------------------------------------

BOOL CImageView::CanChangeFileInPlace(BOOL lossless)
{
    if (!m_bitmap || IsLoading() || m_animation.IsRunning() || !m_item || m_path.IsEmpty())
        return FALSE;
    // Worked on as a copy: information still missing is read from the file for this check without
    // altering the item.
    CImageFileInfo info = m_item->m_fileInfo;
    if (!info.filled && GetImageFileInfo(m_path, &info) < 1)
        return FALSE;
    if (!lossless)
        return CheckRotateInPlace(&info, nullptr) == 0;
    // The transformations are for JPEG files only: other files are not offered them at all.
    DWORD kind = 0;
    return CheckJpegTransformInPlace(&info, &kind) == 0 && kind == kFormatKindJpeg;
}

void CImageView::OnUpdateRotateFile(CCmdUI* pCmdUI)
{
    // In a preview pane the browsing window owns this command, so its state is left to the next
    // handler in the route.
    if (!InImageWindow()) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(CanChangeFileInPlace(pCmdUI->m_nID == ID_VIEW_JPEG_TRANSFORM));
}

void CImageView::OnRotateFile(UINT id)
{
    // The medium is checked last because that can open a prompt, which should not appear for a
    // file that could not be turned anyway.
    if (!InImageWindow() || !CanChangeFileInPlace(FALSE) || !EnsureMedium())
        return;
    // Right is 90, left is -90, and whatever else is mapped to this handler turns by 180.
    const int angle = id == ID_VIEW_ROTATE_RIGHT ? 90 : id == ID_VIEW_ROTATE_LEFT ? -90 : 180;
    HRESULT hr;
    {
        CWaitCursor wait;
        CImageFileInfo info = m_item->m_fileInfo;
        hr = RotateImageFile(FrameWindow(), m_path, angle, &info);
    }
    // Other success codes such as S_FALSE are not taken as a change, so they cause no broadcast
    // and no reload.
    if (hr == S_OK)
        AfterFileChanged();
}

void CImageView::OnJpegTransform()
{
    if (!InImageWindow() || !CanChangeFileInPlace(TRUE) || !EnsureMedium())
        return;
    if (TransformJpegFileWithDialog(FrameWindow(), m_path) == S_OK)
        AfterFileChanged();
}

// ---- properties and attributes ------------------------------------------------------------------

void CImageView::OnUpdateItemProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_item && !m_path.IsEmpty() && !IsLoading());
}

void CImageView::OnItemProperties()
{
    if (!m_item || m_path.IsEmpty() || IsLoading())
        return;
    // The dialog edits a copy. If it reports nothing to take over, the copy is dropped and the
    // shown item remains as it was.
    auto copy = ComPtr<CImageItem>::Adopt(NewItemRecord());
    if (!ShowFileItemProperties(
            m_hWnd, copy.Get(), GetSourcePathOfDocument(), static_cast<DWORD>(m_page)))
        return;
    // The picture here is developed with this item's raw settings: it takes the new ones
    // before the file's broadcast makes the window read the file again.
    std::lock_guard<std::recursive_mutex> guard(m_item->m_lock);
    m_item->m_mrw = copy->m_mrw;
    // The settings are duplicated, not shared, because the copy owns its own and releases them
    // when this method ends. Without any in the copy, the item's are removed too.
    m_item->m_pCrw = copy->m_pCrw ? std::make_unique<CrwDevelopSettings>(*copy->m_pCrw) : nullptr;
}

void CImageView::OnUpdateFileAttributes(CCmdUI* pCmdUI)
{
    if (!InImageWindow()) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(m_item && !m_path.IsEmpty() && GetItemDialogHooks().showFileAttributes);
}

void CImageView::OnFileAttributes()
{
    // The hook is read once and the same value is tested and called, so a change made in between
    // cannot turn the call into one through null.
    const auto show = GetItemDialogHooks().showFileAttributes;
    if (!InImageWindow() || !show || !m_item || m_path.IsEmpty())
        return;
    auto copy = ComPtr<CImageItem>::Adopt(NewItemRecord());
    CPtrArray items;
    // CPtrArray stores bare pointers and holds no reference; copy keeps the record alive until
    // show returns.
    items.Add(copy.Get());
    show(FrameWindow(), &items, nullptr);
}

// ---- presentations ------------------------------------------------------------------------------

namespace {

std::mutex g_presentationLock;
ImagePresentationHooks g_presentation; // guarded by g_presentationLock

} // namespace

// Null removes the hooks by storing an empty set, which disables the presentation commands at
// their next update.
void SetImagePresentationHooks(const ImagePresentationHooks* hooks)
{
    std::lock_guard<std::mutex> guard(g_presentationLock);
    g_presentation = hooks ? *hooks : ImagePresentationHooks {};
}

// Returns a copy, so the lock is already free when a caller runs a hook. A hook may therefore set
// or read the hooks itself without blocking.
ImagePresentationHooks GetImagePresentationHooks()
{
    std::lock_guard<std::mutex> guard(g_presentationLock);
    return g_presentation;
}

void CImageView::OnUpdatePresentation(CCmdUI* pCmdUI)
{
    if (!InImageWindow()) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(m_item && !m_path.IsEmpty() && !m_editMode
        && GetImagePresentationHooks().showItem != nullptr);
}

void CImageView::OnPresentation(UINT id)
{
    const auto show = GetImagePresentationHooks().showItem;
    if (!InImageWindow() || !show || !m_item || m_path.IsEmpty() || m_editMode)
        return;
    auto copy = ComPtr<CImageItem>::Adopt(NewItemRecord());
    show(FrameWindow(), copy.Get(), dynamic_cast<CCorvaDoc*>(m_pDocument),
        id == ID_VIEW_SLIDESHOW ? TRUE : FALSE);
}

// ---- wallpaper ----------------------------------------------------------------------------------

void CImageView::OnUpdateWallpaper(CCmdUI* pCmdUI)
{
    // Removing needs no picture, so it stays available while one is loading or none is shown.
    pCmdUI->Enable(pCmdUI->m_nID == ID_VIEW_WALLPAPER_REMOVE || (m_bitmap && !IsLoading()));
}

// The desktop takes a file, not a bitmap, so the shown picture is first saved as a BMP in the data
// folder. The name is fixed, so each new wallpaper replaces the file of the one before.
void CImageView::OnWallpaper(UINT id)
{
    BOOL done = FALSE;
    if (id == ID_VIEW_WALLPAPER_REMOVE) {
        done = SetDesktopWallpaper(kWallpaperCenter, nullptr);
    } else {
        if (!m_bitmap || IsLoading())
            return;
        const CString file = CombinePath(GetDataFolder(), LoadResString(kStringWallpaperFile));
        m_job.LockBitmap();
        // The bitmap is tested again under the lock, since it may have gone after the first test.
        // The -2 then leads to the same message as a failed save.
        const int saved = m_bitmap ? SaveBitmapAsBmp(m_bitmap, file) : -2;
        m_job.UnlockBitmap();
        if (saved != 1) {
            AppMessageBox(FrameWindow(), FormatResString(57346, file), MB_OK | MB_ICONSTOP);
            return;
        }
        // Commands other than tile and stretch centre the picture.
        const int style = id == ID_VIEW_WALLPAPER_TILE ? kWallpaperTile
            : id == ID_VIEW_WALLPAPER_STRETCH          ? kWallpaperStretch
                                                       : kWallpaperCenter;
        done = SetDesktopWallpaper(style, file);
    }
    if (!done) {
        // The desktop could not be told (no desktop session that keeps a wallpaper).
        CString text = LoadResString(kStringWallpaperFailed);
        text += "\n";
        AppendErrorMessage(GetLastError(), nullptr, text);
        AppMessageBox(FrameWindow(), text, MB_OK | MB_ICONEXCLAMATION);
    }
}

// ---- looks like, form ---------------------------------------------------------------------------

void CImageView::OnUpdateLooksLike(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_path.IsEmpty() && !IsShowingMovie());
}

void CImageView::OnLooksLike()
{
    if (m_path.IsEmpty() || IsShowingMovie())
        return;
    CString sample = m_path;
    // A later page is named by a suffix to the path: page 3 of scan.tif is searched as
    // "scan.tif|3". The first page goes without one.
    if (m_page > 1) {
        CString page;
        page.Format("|%d", m_page);
        sample += page;
    }
    StartLookAlikeSearch(FrameWindow(), sample);
}

void CImageView::OnUpdateForm(CCmdUI* pCmdUI)
{
    if (!InImageWindow()) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(m_bitmap && !IsLoading() && !m_path.IsEmpty());
}

void CImageView::OnForm()
{
    if (!InImageWindow() || m_path.IsEmpty())
        return;
    const CString source = GetSourcePathOfDocument();
    RequestOpenWindow(kOpenData, m_path, source.IsEmpty() ? nullptr : source.GetString(), 0);
}

// ---- display adjustments ------------------------------------------------------------------------

void CImageView::OnUpdateRotateDisplay(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_item && m_bitmap && !IsLoading() && !m_animation.IsRunning());
}

// Turns the display and not the file: the angle is kept in the item's adjustments, applied to the
// picture, then passed to the document and to other windows.
void CImageView::OnRotateDisplay(UINT id)
{
    if (!m_item || !m_bitmap || IsLoading() || m_animation.IsRunning())
        return;
    CImageAdjust& adjust = m_item->m_adjust;
    // A left turn adds 270 rather than subtracting 90, which keeps the unsigned angle within 0 to
    // 359: from 0 it goes to 270, from 90 to 0. A right turn from 270 comes to 0.
    adjust.m_dwRotation
        = (adjust.m_dwRotation + (id == ID_VIEW_ROTATE_DISPLAY_LEFT ? 270 : 90)) % 360;
    // Effects are switched back on, or the turn would be stored without showing.
    m_useEffects = TRUE;
    ApplyAdjustments(adjust);
    if (auto* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->UpdateItem(m_item.Get(), GetSourcePathOfDocument(), TRUE);
    adjust.Broadcast(m_hWnd, m_path);
}

void CImageView::OnUpdateUseEffects(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_item && !m_item->m_adjust.IsEmpty() && m_bitmap && !IsLoading());
    // The mark needs adjustments to exist, so an unadjusted picture shows none even while
    // m_useEffects is set.
    pCmdUI->SetCheck(m_useEffects && m_item && !m_item->m_adjust.IsEmpty());
}

void CImageView::OnUseEffects()
{
    if (!m_item || m_item->m_adjust.IsEmpty() || !m_bitmap || IsLoading())
        return;
    m_useEffects = !m_useEffects;
    // Without effects the picture shows as loaded; the item keeps its adjustments.
    const CImageAdjust kept = m_item->m_adjust;
    ApplyAdjustments(m_useEffects ? kept : CImageAdjust());
    m_item->m_adjust = kept;
}

// ---- the movie's frame --------------------------------------------------------------------------

void CImageView::OnUpdateSetFrameAsThumbnail(CCmdUI* pCmdUI)
{
    // The browsing window makes the thumbnail; here only a movie on show offers it.
    if (!InImageWindow() && m_item && IsShowingMovie())
        pCmdUI->ContinueRouting();
    else
        pCmdUI->Enable(FALSE);
}

// ---- copying and linking ------------------------------------------------------------------------

void CImageView::OnUpdateCopyTo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(InImageWindow() && !m_path.IsEmpty());
}

// One handler serves the browse entry and the recent folders. An empty folder means that browsing
// was cancelled or the id has no recent entry, and nothing is copied.
void CImageView::OnCopyTo(UINT id)
{
    if (!InImageWindow() || m_path.IsEmpty())
        return;
    const HWND frame = FrameWindow();
    const CString folder = id == ID_VIEW_COPY_TO_BROWSE ? BrowseForFolderPath(frame, "Copy To")
                                                        : GetRecentMenuPath(kRecentCopyFolders, id);
    if (folder.IsEmpty())
        return;
    // The folder enters the recent list only after a copy that reports 1, so a failed or cancelled
    // one leaves the list as it was.
    if (PerformFileOperationOne(frame, kFileOpCopy, m_path, folder, nullptr, 0) == 1)
        UpdateRecentList(kRecentCopyFolders, folder, FALSE);
}

void CImageView::OnUpdateLinkTo(CCmdUI* pCmdUI)
{
    // With no link commands, the first id belongs to an entry that leads nowhere, so it is shown
    // disabled.
    const BOOL placeholder = pCmdUI->m_nID == kFirstLinkCommand && m_linkCommands.IsEmpty();
    pCmdUI->Enable(InImageWindow() && !m_path.IsEmpty() && !placeholder);
}

void CImageView::OnUpdateLinkToParking(CCmdUI* pCmdUI)
{
    // A picture opened from the parking album itself cannot be linked there again; OnLinkTo
    // repeats the test for commands that arrive another way.
    pCmdUI->Enable(
        InImageWindow() && !m_path.IsEmpty() && !IsParkingAlbumPath(GetSourcePathOfDocument()));
}

void CImageView::OnLinkTo(UINT id)
{
    if (!InImageWindow() || m_path.IsEmpty())
        return;
    if (id == ID_VIEW_LINK_TO_PARKING && IsParkingAlbumPath(GetSourcePathOfDocument()))
        return;
    ComPtr<CImageItem> record = SourceItemRecord();
    if (!record)
        return;
    CPtrArray items;
    items.Add(record.Get());
    // The id is resolved through m_linkCommands as ShowContextMenu last filled it, so the list
    // must not be changed between the menu and this command.
    LinkItemsToAlbum(FrameWindow(), 0, m_linkCommands, items, id);
    // The parking window is requested after linking, so that the new entry is already handed over
    // when it opens.
    if (id == ID_VIEW_LINK_TO_PARKING)
        RequestOpenWindow(kOpenParking, nullptr, nullptr, 0);
}

// ---- printing -----------------------------------------------------------------------------------

namespace {

std::mutex g_printHookLock; // guards g_printHook
ImagePrintHook g_printHook = nullptr;

} // namespace

void SetImagePrintHook(ImagePrintHook hook)
{
    std::lock_guard<std::mutex> hold(g_printHookLock);
    g_printHook = hook;
}

// The pointer is returned by value and the lock is released before anyone calls it, so a long
// print does not block SetImagePrintHook.
ImagePrintHook GetImagePrintHook()
{
    std::lock_guard<std::mutex> hold(g_printHookLock);
    return g_printHook;
}

void CImageView::OnUpdatePrint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(
        GetImagePrintHook() && InImageWindow() && !m_path.IsEmpty() && m_bitmap && !IsLoading());
}

void CImageView::OnPrint()
{
    const ImagePrintHook print = GetImagePrintHook();
    if (!print || !InImageWindow() || m_path.IsEmpty() || !m_bitmap || IsLoading())
        return;
    // The record is held here for as long as print runs, since the request is given its bare
    // pointer.
    ComPtr<CImageItem> record = SourceItemRecord();
    if (!record)
        return;
    ImagePrintRequest request;
    request.item = record.Get();
    request.page = m_page;
    // What the person sees in the editor is what prints, saved or not.
    request.edited = IsModified() ? m_bitmap : nullptr;
    print(FrameWindow(), request);
}

// ---- the item's sound ---------------------------------------------------------------------------

CString CImageView::GetItemSoundPath() const
{
    if (!m_item || m_item->m_fields.sound.IsEmpty())
        return CString();
    const CString& sound = m_item->m_fields.sound;
    if (sound[0] == '/')
        return sound;
    // A relative sound lies beside the album, or in the picture's folder.
    const CString source = GetSourcePathOfDocument();
    return CombinePath(GetFileFolder(source.IsEmpty() ? m_path : source), sound);
}

void CImageView::OnUpdatePlaySound(CCmdUI* pCmdUI)
{
    // A browsing window's preview leaves the command to that window. Image documents, data
    // documents and views without a CCorvaDoc are answered here.
    if (!InImageWindow() && !dynamic_cast<CImageDoc*>(m_pDocument)) {
        auto* doc = dynamic_cast<CCorvaDoc*>(m_pDocument);
        if (doc && !doc->IsDataDocument()) {
            pCmdUI->ContinueRouting();
            return;
        }
    }
    pCmdUI->Enable(!GetItemSoundPath().IsEmpty());
    // The open device doubles as the playing state, so the mark goes when StopSound clears it.
    pCmdUI->SetCheck(m_soundDevice != 0);
}

// A device id of 0 means that none is open, so this may be called at any time and a second call
// does nothing.
void CImageView::StopSound()
{
    if (!m_soundDevice)
        return;
    MCI_GENERIC_PARMS none {};
    mciSendCommand(m_soundDevice, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&none));
    m_soundDevice = 0;
}

// Works as a switch: a second command while the sound plays stops it and does not start it anew.
void CImageView::OnPlaySound()
{
    if (m_soundDevice) {
        StopSound();
        return;
    }
    const CString path = GetItemSoundPath();
    if (path.IsEmpty())
        return;
    MCI_OPEN_PARMS open {};
    open.lpstrElementName = path;
    // With only a file name given, MCI picks the device from the file's type; the id it returns in
    // open is needed for every later command.
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) != 0) {
        AppMessageBox(FrameWindow(),
            FormatResString(kImageViewItemCommandsStringUnableToOpen, path), MB_OK | MB_ICONSTOP);
        return;
    }
    // Stored before playing starts, so that StopSound can close the device if the play command is
    // refused.
    m_soundDevice = open.wDeviceID;
    MCI_PLAY_PARMS play {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
    // MCI_NOTIFY without a wait flag returns at once and sends MM_MCINOTIFY to this window when
    // playing ends, which is what brings OnSoundNotify into action.
    if (mciSendCommand(m_soundDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play))
        != 0)
        StopSound();
}

LRESULT CImageView::OnSoundNotify(WPARAM, LPARAM lParam)
{
    // The message carries the device id in lParam. A late one from a device already closed does
    // not match the current id and so does not cut off a newer sound.
    if (m_soundDevice && static_cast<MCIDEVICEID>(lParam) == m_soundDevice)
        StopSound();
    return 0;
}
