// imagewindow/image_view.cpp
//
// The image view: the hints through which its document asks for an item, the choice between
// the cache, a synchronous load and the background job, the end of a load, the display modes
// and zoom with their scroll sizes, painting, and the editor over the displayed bitmap.
#include "imagewindow/image_view.h"

#include "imagewindow/internal/image_view_parts.h"

#include "album/document_helpers.h"
#include "album/item_records.h"
#include "core/clipboard_formats.h"
#include "core/color_functions.h"
#include "core/default_actions.h"
#include "core/file_operations.h"
#include "core/frame/master_frame.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/shell_commands.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "imageedit/color_functions.h"
#include "imageedit/edited_image_saving.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_handlers.h"
#include "imagefile/formats/gif_reader.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "imagefile/kit_results.h"
#include "imagewindow/effects_sheet.h"
#include "imagewindow/histogram_dialog.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_function_dialog.h"
#include "imagewindow/media_player2.h"
#include "imagewindow/parameter_dialog.h"
#include "imagewindow/selection/selection_tracker.h"
#include "imagewindow/target_pad.h"
#include "imagewindow/zoom_custom_dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rect_tracker.h"
#include "platform/imaging/kit_paint.h"
#include "platform/media/media.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNCREATE(CImageView, CScrollView)

using namespace image_view_parts;

// First match wins, so the order of overlapping entries matters. A range of one id, as for the
// zoom steps, is used where the handler takes the id as its argument: a range entry passes the id
// on, while a plain ON_COMMAND entry calls a handler without arguments.
BEGIN_MESSAGE_MAP(CImageView, CScrollView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_COMMAND(ID_VIEW_PLAY, OnPlay)
ON_UPDATE_COMMAND_UI(ID_VIEW_PLAY, OnUpdatePlay)
ON_COMMAND(ID_VIEW_CAPTIONS, OnCaptions)
ON_UPDATE_COMMAND_UI(ID_VIEW_CAPTIONS, OnUpdateCaptions)
ON_COMMAND(ID_VIEW_HISTOGRAM, OnHistogram)
ON_UPDATE_COMMAND_UI(ID_VIEW_HISTOGRAM, OnUpdateNeedsStillPicture)
ON_COMMAND(ID_VIEW_EFFECTS, OnEffects)
ON_COMMAND(ID_VIEW_TARGET_PAD, OnTargetPad)
ON_COMMAND(ID_VIEW_SAVE_AS, OnSaveAs)
ON_UPDATE_COMMAND_UI(ID_VIEW_SAVE_AS, OnUpdateSaveAs)
ON_COMMAND(ID_VIEW_PRINT, OnPrint)
ON_UPDATE_COMMAND_UI(ID_VIEW_PRINT, OnUpdatePrint)
ON_COMMAND_RANGE(ID_PAGE_DELETE, ID_PAGE_BACKWARD, OnPageEdit)
ON_UPDATE_COMMAND_UI_RANGE(ID_PAGE_DELETE, ID_PAGE_BACKWARD, OnUpdatePageEdit)
ON_UPDATE_COMMAND_UI(ID_VIEW_TARGET_PAD, OnUpdateTargetPad)
ON_UPDATE_COMMAND_UI(ID_VIEW_EFFECTS, OnUpdateEffects)
ON_REGISTERED_MESSAGE(WM_CORVA_END_OF_LOADING_IMAGE, OnEndOfLoadingImage)
ON_REGISTERED_MESSAGE(WM_CORVA_UPDATE_IMAGE, OnUpdateImage)
ON_REGISTERED_MESSAGE(WM_CORVA_IMAGE_WHEEL, OnImageWheel)
ON_REGISTERED_MESSAGE(WM_CORVA_IMGFUNCDLG, OnImageFunctionDialog)
ON_COMMAND_RANGE(ID_VIEW_BEST_FIT, ID_VIEW_FIT_HEIGHT, OnDisplayMode)
ON_COMMAND_RANGE(ID_VIEW_ONLY_BEST_FIT, ID_VIEW_ONLY_BEST_FIT, OnDisplayMode)
// Custom lies inside the range of the percent entries: its own entries come first.
ON_COMMAND(ID_VIEW_ZOOM_CUSTOM, OnZoomCustom)
ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_CUSTOM, OnUpdateZoomCustom)
ON_COMMAND_RANGE(ID_VIEW_ZOOM_75, ID_VIEW_ZOOM_800, OnZoomStep)
ON_COMMAND_RANGE(ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN, OnZoomStep)
ON_COMMAND_RANGE(ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_OUT, OnZoomStep)
ON_COMMAND_RANGE(ID_VIEW_FINE_ZOOM_IN, ID_VIEW_FINE_ZOOM_IN, OnZoomStep)
ON_COMMAND_RANGE(ID_VIEW_FINE_ZOOM_OUT, ID_VIEW_FINE_ZOOM_OUT, OnZoomStep)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_BEST_FIT, ID_VIEW_FIT_HEIGHT, OnUpdateDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ZOOM_75, ID_VIEW_ZOOM_800, OnUpdateZoomCommand)
ON_COMMAND(ID_VIEW_EDIT_MODE, OnEditModeCommand)
ON_COMMAND(ID_VIEW_UNDO, OnUndo)
ON_COMMAND(ID_VIEW_REDO, OnRedo)
ON_COMMAND(ID_VIEW_SAVE, OnSave)
ON_UPDATE_COMMAND_UI(ID_VIEW_UNDO, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(ID_VIEW_REDO, OnUpdateRedo)
ON_UPDATE_COMMAND_UI(ID_VIEW_SAVE, OnUpdateSave)
ON_UPDATE_COMMAND_UI(ID_VIEW_EDIT_MODE, OnUpdateEditMode)
ON_COMMAND(ID_EDIT_UNDO_STEP, OnUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO_STEP, OnUpdateUndo)
ON_COMMAND(ID_EDIT_REDO_REPEAT, OnRedoRepeat)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO_REPEAT, OnUpdateRedoRepeat)
ON_COMMAND(ID_EDIT_REVERT, OnRevert)
ON_UPDATE_COMMAND_UI(ID_EDIT_REVERT, OnUpdateRevert)
// The image function commands, in the stretches their ids take (others lie between them).
ON_COMMAND_RANGE(36432, 36434, OnFunctionCommand)
ON_COMMAND_RANGE(36479, 36516, OnFunctionCommand)
ON_COMMAND_RANGE(36518, 36521, OnFunctionCommand)
ON_COMMAND_RANGE(36531, 36531, OnFunctionCommand)
ON_COMMAND_RANGE(36533, 36533, OnFunctionCommand)
ON_COMMAND_RANGE(36881, 36881, OnFunctionCommand)
ON_COMMAND_RANGE(36883, 36884, OnFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36432, 36434, OnUpdateFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36479, 36516, OnUpdateFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36518, 36521, OnUpdateFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36531, 36531, OnUpdateFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36533, 36533, OnUpdateFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36881, 36881, OnUpdateFunctionCommand)
ON_UPDATE_COMMAND_UI_RANGE(36883, 36884, OnUpdateFunctionCommand)
ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
ON_COMMAND(ID_VIEW_SNAP, OnSnap)
ON_UPDATE_COMMAND_UI(ID_VIEW_SNAP, OnUpdateSnap)
ON_COMMAND_RANGE(ID_VIEW_PREVIOUS_PAGE, ID_VIEW_NEXT_PAGE, OnPage)
ON_COMMAND(ID_VIEW_COPY, OnCopy)
ON_COMMAND(ID_VIEW_PASTE, OnPaste)
ON_COMMAND_RANGE(ID_VIEW_SHELL_OPEN, ID_VIEW_SHELL_OPEN, OnShellCommand)
ON_COMMAND_RANGE(ID_VIEW_SHELL_EXPLORE, ID_VIEW_SHELL_EXPLORE, OnShellCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_REFRESH, OnUpdateNeedsPath)
ON_UPDATE_COMMAND_UI(ID_VIEW_SHELL_OPEN, OnUpdateNeedsPath)
ON_UPDATE_COMMAND_UI(ID_VIEW_SHELL_EXPLORE, OnUpdateNeedsPath)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_PREVIOUS_PAGE, ID_VIEW_NEXT_PAGE, OnUpdatePage)
ON_UPDATE_COMMAND_UI(ID_VIEW_COPY, OnUpdateCopy)
ON_UPDATE_COMMAND_UI(ID_VIEW_PASTE, OnUpdatePaste)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnEndPan)
ON_MESSAGE(WM_CAPTURECHANGED, OnCancelDrag)
ON_MESSAGE(WM_CANCELMODE, OnCancelDrag)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_MBUTTONDOWN, OnMButtonDown)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_DESTROY, OnDestroyView)
ON_REGISTERED_MESSAGE(WM_CORVA_BROADCAST_NOTIFICATION, OnBroadcastNotification)
ON_REGISTERED_MESSAGE(WM_CORVA_MP_PLAYSTATECHANGE, OnPlayStateChange)
ON_REGISTERED_MESSAGE(WM_CORVA_MP_WINDOWSIZECHANGE, OnPlayerSizeChange)
ON_REGISTERED_MESSAGE(WM_CORVA_HOTZONELIST, OnHotZoneList)
ON_COMMAND_RANGE(ID_SELECT_NONE, ID_SELECT_FREE_HAND, OnSelectionMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_SELECT_NONE, ID_SELECT_FREE_HAND, OnUpdateSelectionMode)
ON_COMMAND(ID_SELECT_CYCLE, OnSelectionCycle)
ON_UPDATE_COMMAND_UI(ID_SELECT_CYCLE, OnUpdateEditorCommand)
ON_COMMAND(ID_SELECT_UNSELECT, OnUnselect)
ON_UPDATE_COMMAND_UI(ID_SELECT_UNSELECT, OnUpdateNeedsSelection)
ON_COMMAND(ID_SELECT_ALL, OnSelectAll)
ON_UPDATE_COMMAND_UI(ID_SELECT_ALL, OnUpdateEditorCommand)
ON_COMMAND(ID_SELECT_SWAP, OnSwapSelection)
ON_UPDATE_COMMAND_UI(ID_SELECT_SWAP, OnUpdateEditorCommand)
ON_COMMAND(ID_SELECT_COPY, OnSelectionCopy)
ON_UPDATE_COMMAND_UI(ID_SELECT_COPY, OnUpdateNeedsSelection)
ON_COMMAND(ID_SELECT_CUT, OnSelectionCut)
ON_UPDATE_COMMAND_UI(ID_SELECT_CUT, OnUpdateNeedsSelection)
ON_COMMAND(ID_SELECT_COPY_TO_FILE, OnSelectionCopyToFile)
ON_UPDATE_COMMAND_UI(ID_SELECT_COPY_TO_FILE, OnUpdateNeedsSelection)
ON_COMMAND(ID_EDITOR_BACKGROUND, OnEditorBackground)
ON_UPDATE_COMMAND_UI(ID_EDITOR_BACKGROUND, OnUpdateEditorCommand)
ON_COMMAND(ID_EDITOR_REDRAW, OnEditorRedraw)
ON_UPDATE_COMMAND_UI(ID_EDITOR_REDRAW, OnUpdateEditorCommand)
ON_COMMAND(ID_EDITOR_RED_EYE, OnRedEyeTool)
ON_UPDATE_COMMAND_UI(ID_EDITOR_RED_EYE, OnUpdateNeedsSelection)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_COMMAND_RANGE(ID_VIEW_ROTATE_RIGHT, ID_VIEW_ROTATE_RIGHT, OnRotateFile)
ON_COMMAND_RANGE(ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_LEFT, OnRotateFile)
ON_COMMAND_RANGE(ID_VIEW_ROTATE_180, ID_VIEW_ROTATE_180, OnRotateFile)
ON_UPDATE_COMMAND_UI(ID_VIEW_ROTATE_RIGHT, OnUpdateRotateFile)
ON_UPDATE_COMMAND_UI(ID_VIEW_ROTATE_LEFT, OnUpdateRotateFile)
ON_UPDATE_COMMAND_UI(ID_VIEW_ROTATE_180, OnUpdateRotateFile)
ON_COMMAND(ID_VIEW_JPEG_TRANSFORM, OnJpegTransform)
ON_UPDATE_COMMAND_UI(ID_VIEW_JPEG_TRANSFORM, OnUpdateRotateFile)
ON_COMMAND(ID_VIEW_PROPERTIES, OnItemProperties)
ON_UPDATE_COMMAND_UI(ID_VIEW_PROPERTIES, OnUpdateItemProperties)
ON_COMMAND(ID_VIEW_FILE_ATTRIBUTES, OnFileAttributes)
ON_COMMAND_RANGE(ID_VIEW_SLIDESHOW, ID_VIEW_SLIDESHOW, OnPresentation)
ON_COMMAND_RANGE(ID_VIEW_FULL_SCREEN, ID_VIEW_FULL_SCREEN, OnPresentation)
ON_UPDATE_COMMAND_UI(ID_VIEW_SLIDESHOW, OnUpdatePresentation)
ON_UPDATE_COMMAND_UI(ID_VIEW_FULL_SCREEN, OnUpdatePresentation)
ON_UPDATE_COMMAND_UI(ID_VIEW_FILE_ATTRIBUTES, OnUpdateFileAttributes)
ON_COMMAND_RANGE(ID_VIEW_WALLPAPER_CENTER, ID_VIEW_WALLPAPER_REMOVE, OnWallpaper)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_WALLPAPER_CENTER, ID_VIEW_WALLPAPER_REMOVE, OnUpdateWallpaper)
ON_COMMAND(ID_VIEW_LOOKS_LIKE, OnLooksLike)
ON_UPDATE_COMMAND_UI(ID_VIEW_LOOKS_LIKE, OnUpdateLooksLike)
ON_COMMAND(ID_VIEW_FORM, OnForm)
ON_UPDATE_COMMAND_UI(ID_VIEW_FORM, OnUpdateForm)
ON_COMMAND_RANGE(ID_VIEW_ROTATE_DISPLAY_LEFT, ID_VIEW_ROTATE_DISPLAY_RIGHT, OnRotateDisplay)
ON_UPDATE_COMMAND_UI_RANGE(
    ID_VIEW_ROTATE_DISPLAY_LEFT, ID_VIEW_ROTATE_DISPLAY_RIGHT, OnUpdateRotateDisplay)
ON_COMMAND(ID_VIEW_USE_EFFECTS, OnUseEffects)
ON_UPDATE_COMMAND_UI(ID_VIEW_USE_EFFECTS, OnUpdateUseEffects)
ON_UPDATE_COMMAND_UI(ID_VIEW_SET_FRAME_AS_THUMBNAIL, OnUpdateSetFrameAsThumbnail)
ON_COMMAND_RANGE(ID_VIEW_COPY_TO_FIRST, ID_VIEW_COPY_TO_BROWSE, OnCopyTo)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_COPY_TO_FIRST, ID_VIEW_COPY_TO_BROWSE, OnUpdateCopyTo)
ON_COMMAND_RANGE(ID_VIEW_LINK_TO_FIRST, ID_VIEW_LINK_TO_LAST, OnLinkTo)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_LINK_TO_FIRST, ID_VIEW_LINK_TO_LAST, OnUpdateLinkTo)
ON_COMMAND_RANGE(ID_VIEW_LINK_TO_PARKING, ID_VIEW_LINK_TO_PARKING, OnLinkTo)
ON_UPDATE_COMMAND_UI(ID_VIEW_LINK_TO_PARKING, OnUpdateLinkToParking)
ON_COMMAND(ID_VIEW_PLAY_SOUND, OnPlaySound)
ON_UPDATE_COMMAND_UI(ID_VIEW_PLAY_SOUND, OnUpdatePlaySound)
ON_MESSAGE(MM_MCINOTIFY, OnSoundNotify)
END_MESSAGE_MAP()

namespace image_view_parts {

// The size the picture will have once loaded: the loader turns it upright by its EXIF
// orientation, and orientations 5 to 8 swap its sides. The canvas shown while the job decodes,
// and the window sized by it, must have that shape, not the stored one.
SIZE UprightSize(const CImageFileInfo& info)
{
    const LONG width = static_cast<LONG>(info.width);
    const LONG height = static_cast<LONG>(info.height);
    // With g_Orientation set, a file of 4000 x 3000 and orientation 6 gives 3000 x 4000.
    // Orientations 1 to 4 keep the sides, as does any value outside 5 to 8. With g_Orientation off
    // the stored shape is returned.
    if (g_Orientation && info.orientation >= 5 && info.orientation <= 8)
        return SIZE { height, width };
    return SIZE { width, height };
}

// A large JPEG (stored upright, twice the window's size or more) decoded at the smallest
// scale that still covers the window and spread over a canvas like the blank one: the whole
// picture shows at once, and the full decode refines it row by row. Null when that does not
// apply or fails.
KitBitmapPtr QuickCanvas(
    LPCTSTR path, const CImageFileInfo& info, const KitBitmap& blank, ImageFileDescriptor* file)
{
    const bool jpeg = info.format == KIT_FMT_JFIF || info.format == KIT_FMT_JFIF_411
        || info.format == KIT_FMT_JFIF_422;
    // A picture that would need turning or mirroring (orientation 2 and up) is left to the full
    // load, as is a file of several pages. Orientations 0 and 1 both count as upright.
    if (!jpeg || info.orientation >= 2 || info.pageCount > 1)
        return nullptr;
    // The measure is the primary screen, so the answer does not depend on the present size of the
    // view. Both sides must reach twice the screen: at 1920 x 1080 a picture of 3840 x 2160
    // qualifies, one of 6000 x 2000 does not.
    const LONG screenW = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenH = GetSystemMetrics(SM_CYSCREEN);
    if (screenW <= 0 || screenH <= 0 || static_cast<LONG>(info.width) < 2 * screenW
        || static_cast<LONG>(info.height) < 2 * screenH)
        return nullptr;
    // The loader gets a pointer it can write through, so it works on a copy and the caller's
    // description stays as it was. The already open descriptor is used if DescribesFile accepts it
    // for this path; otherwise the loader is given the path.
    CImageFileInfo described = info;
    KitBitmapPtr quick = DescribesFile(file, path)
        ? LoadThumbnailImage(*file, &described, screenW, screenH, FALSE, nullptr)
        : LoadThumbnailImage(path, &described, screenW, screenH, FALSE, nullptr);
    if (!quick)
        return nullptr;
    // Stored the way the job stores its rows.
    if (KitSizeBitmap(quick.Get(), blank.Width, blank.Height, KIT_SIZE_NORMAL) != KIT_SUCCESS
        || KitChangeViewPerspective(quick.Get(), blank.ViewPerspective) != KIT_SUCCESS
        || quick->Width != blank.Width || quick->Height != blank.Height
        || quick->BitsPerPixel != blank.BitsPerPixel || quick->Order != blank.Order
        || quick->ViewPerspective != blank.ViewPerspective)
        return nullptr;
    // At this point size, bit depth, colour order and row orientation equal those of the blank
    // canvas. The full decode relies on that, because it copies its rows over this picture in
    // place; a mismatch in one of them has already returned null.
    return quick;
}

// Fit flags of Best Fit: centred, shrunk only unless the option enlarges small pictures too.
DWORD BestFitFlags()
{
    // The setting is read at each call, so a change of the option applies at the next fit.
    // ComputeZoom and GetImageRect both take their flags from here, which keeps the percent shown
    // and the rectangle painted in step. By default an 800 x 600 picture in a larger window stays
    // at its own size.
    return ReadSettingDword("Image", "BestToFitUpToActualSize", 1)
        ? (FIT_HCENTER | FIT_VCENTER)
        : (FIT_HCENTER | FIT_VCENTER | FIT_ENLARGE);
}

// r from the frame `from` into the frame `to`, each edge rounded from its own side, so that a
// rectangle drawn up to an edge of the picture reaches it whatever the zoom. Empty for an empty
// frame.
RECT MapEdges(const RECT& r, const RECT& from, const RECT& to)
{
    // The widths and heights are 64 bits wide so that the products below cannot overflow a LONG.
    // An empty source frame would mean a division by zero and is answered before it is used.
    const long long fw = from.right - from.left;
    const long long fh = from.bottom - from.top;
    const long long tw = to.right - to.left;
    const long long th = to.bottom - to.top;
    if (fw <= 0 || fh <= 0)
        return RECT {};
    RECT out {};
    // Left and top are measured from the near side, right and bottom from the far side. From a
    // frame 3 wide to one 10 wide, the edges 1..2 become (10 + 1) / 3 = 3 and 10 - (10 + 1) / 3 =
    // 7, and a right edge at 3 lands on exactly 10. When shrinking, a thin rectangle can come out
    // empty: from 2 wide to 1 wide, 0..1 becomes 0..0.
    out.left = LONG(to.left + ((r.left - from.left) * tw + fw / 2) / fw);
    out.right = LONG(to.right - ((from.right - r.right) * tw + fw / 2) / fw);
    out.top = LONG(to.top + ((r.top - from.top) * th + fh / 2) / fh);
    out.bottom = LONG(to.bottom - ((from.bottom - r.bottom) * th + fh / 2) / fh);
    return out;
}

// The percent of a zoom command, 0 for the others.
int CommandPercent(UINT id)
{
    switch (id) {
    case ID_VIEW_ZOOM_25:
        return 25;
    case ID_VIEW_ZOOM_50:
        return 50;
    case ID_VIEW_ZOOM_75:
        return 75;
    case ID_VIEW_ZOOM_100:
        return 100;
    case ID_VIEW_ZOOM_200:
        return 200;
    case ID_VIEW_ZOOM_400:
        return 400;
    case ID_VIEW_ZOOM_800:
        return 800;
    // OnZoomStep depends on this 0 to tell the in and out steps from the fixed percents, and
    // OnUpdateZoomCustom runs over a whole id range in which not each id stands for a percent.
    default:
        return 0;
    }
}

} // namespace image_view_parts

namespace {
// One switch for all image views of the process, reached through the static functions below. A
// view looks at it when it paints, so a change shows in a window once that window is repainted.
BOOL g_showCaptions = FALSE;
} // namespace

CImageView::CImageView()
{
    // Captions are optional: if the painter cannot be created the pointer stays null, and OnDraw
    // then leaves the caption out.
    if (SUCCEEDED(CreateCaptionPainter(m_captionPainter.ReleaseAndGetAddressOf()))
        && m_captionPainter)
        m_captionPainter->SetKind(1);
}

CImageView::~CImageView()
{
    // The target pad keeps a link back to this view, so the link is cut before anything the pad
    // could ask for is torn down.
    if (m_targetPad)
        m_targetPad->ForgetView();
    // The job writes into the display bitmap, which it does not own. It must have let go of that
    // bitmap before ReplaceDisplayBitmap below gives it up; Stop sees to that without waiting for
    // the thread.
    m_job.Stop();
    CloseMovie();
    DropSelection();
    delete m_zoomTracker;
    // The edit history was given the display bitmap to work on in SetEditMode, so it is released
    // before the bitmap is replaced.
    m_history = nullptr;
    ReplaceDisplayBitmap(nullptr);
    m_unadjusted.reset();
    m_item = nullptr;
}

CImageDoc* CImageView::GetImageDoc() const
{
    // Null both without a document and with a document of another class, so callers check the
    // result, as BuildCaptionText does.
    return dynamic_cast<CImageDoc*>(m_pDocument);
}

HWND CImageView::FrameWindow() const
{
    CFrameWnd* frame = GetParentFrame();
    return frame ? frame->m_hWnd : nullptr;
}

// ---- hints ------------------------------------------------------------------------------------

void CImageView::OnInitialUpdate()
{
    // A stored mode above kDisplayPercent, the highest one, falls back to Best Fit. The stored
    // zoom is read for the percent mode alone, and a value outside kZoomMin..kZoomMax becomes 100,
    // since SetZoomPercent, which normally keeps the range, is not used here.
    m_mode = ReadSettingDword("Image", "DispMode", kDisplayBestFit);
    if (m_mode > kDisplayPercent)
        m_mode = kDisplayBestFit;
    if (m_mode == kDisplayPercent) {
        const DWORD zoom = ReadSettingDword("Image", "Zoom", 100);
        m_percent = (zoom >= kZoomMin && zoom <= kZoomMax) ? static_cast<int>(zoom) : 100;
    }
    // A scroll view needs its mapping mode and sizes before it first paints, so they are set ahead
    // of the base class's initial update.
    UpdateScrollSizes(0, 0);
    // Other windows tell the view when they changed the file it shows; once, since the list
    // keeps a window as often as it was registered.
    if (!m_registered)
        m_registered = RegisterWindow(m_hWnd);
    CScrollView::OnInitialUpdate();
}

LRESULT CImageView::OnDestroyView(WPARAM, LPARAM)
{
    // Unregistering needs the window handle, so it happens here, while the window still exists,
    // and not in the destructor. Clearing the flag keeps registration and removal paired. The
    // sound is stopped for the same reason: its MM_MCINOTIFY message is addressed to this window.
    if (m_registered)
        UnregisterWindow(m_hWnd);
    m_registered = FALSE;
    StopSound();
    Default();
    return 0;
}

LRESULT CImageView::OnBroadcastNotification(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<BroadcastRecord*>(lParam);
    switch (wParam) {
    case kBroadcastFileChanged:
        // Only the file shown here; the comparison ignores case as the file system's names do.
        if (record && record->strings.GetSize() > 0 && !m_path.IsEmpty()
            && record->strings[0].CompareNoCase(m_path) == 0)
            Refresh();
        break;
    case kBroadcastRepaint:
        Invalidate(TRUE);
        break;
    case kBroadcastRefresh:
        Refresh();
        break;
    default:
        break;
    }
    // The record is marked last, after the work has been done, and for codes this view does not
    // handle as well. A broadcast may come without a record, hence the check.
    if (record)
        record->MarkReceived();
    return 0;
}

void CImageView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pSender;
    (void)pHint;
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    // The framework's own first update, sent from OnInitialUpdate, carries no hint and asks for
    // nothing.
    if (!hint)
        return;
    // The param field of the hint works in both directions. Depending on the code it is a plain
    // value, an item pointer, a place where the answer is stored directly (kHintQueryViewStyle),
    // or the address of a variable in the sender that receives the answer.
    switch (hint->code) {
    case kHintShowItem:
        ShowItem(reinterpret_cast<CImageItem*>(hint->param), kShowSnap | kShowOpening, 1);
        break;
    case kHintShowNextItem:
        ShowItem(
            reinterpret_cast<CImageItem*>(hint->param), kShowSnap | kShowOpening | kShowStep, 1);
        break;
    case kHintQueryViewStyle:
        hint->param = 4;
        break;
    case kHintCanLeave:
        // The sender's answer starts as TRUE and passes from view to view. Once it is FALSE,
        // CanLeaveImage is no longer called, so a refusal stands and the user is not asked again.
        if (auto* answer = reinterpret_cast<BOOL*>(hint->param); answer && *answer)
            *answer = CanLeaveImage(nullptr);
        break;
    case kHintQueryPage:
        if (auto* page = reinterpret_cast<int*>(hint->param))
            *page = m_page;
        break;
    case kHintShowPage:
        ShowPage(static_cast<int>(hint->param));
        break;
    case kHintEditMode:
        SetEditMode(hint->param != 0);
        break;
    case kHintClosing:
        if (!ReadSettingDword("Image", "AlwaysLastUsed", 1)) {
            WriteSettingDword("Image", "DispMode", m_mode);
            // The percent is stored only when it was chosen. In the fit modes m_percent is a
            // computed number, and writing it would overwrite the zoom that OnInitialUpdate
            // restores for the percent mode.
            if (m_mode == kDisplayPercent)
                WriteSettingDword("Image", "Zoom", static_cast<DWORD>(m_percent));
        }
        m_job.Stop();
        CloseMovie();
        break;
    case kHintRefresh:
        Refresh();
        break;
    case kHintFilesBusy:
        // This hint and the next one form a pair: the movie is closed here and opened again when
        // the files are free. CloseMovie is therefore called with no movie open too, and has to
        // allow for that.
        CloseMovie();
        break;
    case kHintFilesFree:
        CloseMovie();
        // The movie comes back only for an item whose format is of media kind 2 and only if
        // OpenMovie succeeds. The scroll sizes are then taken from the new player window.
        if (m_item && GetFormatMediaKind(m_item->m_fileInfo.format) == 2 && OpenMovie(m_path)) {
            UpdateScrollSizes(0, 0);
            Invalidate(TRUE);
        }
        break;
    case kHintMoviePosition:
        // Without a player the sender's variable is left untouched, so the sender must give it a
        // value beforehand.
        if (auto* seconds = reinterpret_cast<double*>(hint->param); seconds && m_player)
            *seconds = m_player->GetCurrentPosition();
        break;
    default:
        break;
    }
}

// ---- display mode and zoom ------------------------------------------------------------------

SIZE CImageView::GetBitmapSize()
{
    // The load thread may be writing the record: its size is read under the bitmap lock.
    SIZE size {};
    m_job.LockBitmap();
    // A bitmap record can carry the picture's size before it has pixels, so the zoom can be worked
    // out while the canvas is still being made. With no bitmap the result is 0 x 0, which
    // ComputeZoom takes as nothing to fit.
    if (m_bitmap)
        size = SIZE { m_bitmap->Width, m_bitmap->Height };
    m_job.UnlockBitmap();
    return size;
}

int CImageView::ComputeZoom()
{
    // Besides returning the percent, this stores it in m_percent, which GetImageRect and
    // UpdateScrollSizes read. It therefore has to run before them after a change of mode, picture
    // or window size. In percent mode the chosen value stands.
    if (m_mode == kDisplayActualSize) {
        m_percent = 100;
        return m_percent;
    }
    if (m_mode == kDisplayPercent)
        return m_percent;
    const SIZE size = GetBitmapSize();
    const LONG width = size.cx;
    const LONG height = size.cy;
    if (width <= 0 || height <= 0 || !m_hWnd) {
        m_percent = 100;
        return m_percent;
    }
    // Measured in the room without bars; a fit to one dimension that overflows the other
    // fits again beside the bar it brings.
    const SIZE room = GetRoomWithoutBars();
    const BOOL upTo100 = ReadSettingDword("Image", "BestToFitUpToActualSize", 1) != 0;
    LONG percent = 100;
    if (m_mode == kDisplayBestFit) {
        // The percent is derived from the fitted width: 4000 x 3000 in a room of 1000 x 800 is
        // fitted to 1000 x 750, and 100 * 1000 / 4000 gives 25.
        RECT client { 0, 0, room.cx, room.cy };
        RECT fitted {};
        FitRectToFrame(&fitted, &client, width, height, BestFitFlags());
        percent = 100 * (fitted.right - fitted.left) / width;
    } else if (m_mode == kDisplayFitWidth) {
        const auto fit = [&](LONG cw) { return (upTo100 && width <= cw) ? 100 : 100 * cw / width; };
        // The first fit gives the height that decides whether a vertical bar appears, the second
        // uses the width left beside it. A picture of 2000 x 1500 in a room of 1000 x 700 first
        // gets 50 percent, which is 750 high and needs a bar; if the bar takes 17, the second pass
        // gives 100 * 983 / 2000 = 49.
        percent = fit(room.cx);
        percent = fit(GetViewSizeFor(SIZE { 0, height * percent / 100 }).cx);
    } else if (m_mode == kDisplayFitHeight) {
        const auto fit
            = [&](LONG ch) { return (upTo100 && height <= ch) ? 100 : 100 * ch / height; };
        // The same two passes with the sides exchanged: the width at the first percent decides
        // whether a horizontal bar takes away some height.
        percent = fit(room.cy);
        percent = fit(GetViewSizeFor(SIZE { width * percent / 100, 0 }).cy);
    }
    // Integer division can give 0 for a very large picture in a small window, so the result is
    // held within the zoom limits. In Best Fit this affects only the number: GetImageRect fits the
    // picture to the window itself and does not use the percent there.
    m_percent = static_cast<int>(std::clamp<LONG>(percent, kZoomMin, kZoomMax));
    return m_percent;
}

BOOL CImageView::HasHorizontalBar() const
{
    RECT client {};
    GetClientRect(&client);
    // m_totalDev holds the sizes of the last SetScrollSizes call, so the answer is only current
    // after UpdateScrollSizes. In Best Fit that call is given 0 x 0 for a picture, and neither
    // direction reports a bar.
    return m_totalDev.cx > client.right - client.left;
}

BOOL CImageView::HasVerticalBar() const
{
    RECT client {};
    GetClientRect(&client);
    return m_totalDev.cy > client.bottom - client.top;
}

void CImageView::GetImageRect(LONG width, LONG height, RECT* out)
{
    RECT client {};
    GetClientRect(&client);
    // Best Fit is computed from the client area directly, which avoids the rounding of m_percent
    // to whole numbers and fills the window to its edge.
    if (m_mode == kDisplayBestFit) {
        FitRectToFrame(out, &client, width, height, BestFitFlags());
        return;
    }
    const LONG w = static_cast<LONG>(static_cast<long long>(width) * m_percent / 100);
    const LONG h = static_cast<LONG>(static_cast<long long>(height) * m_percent / 100);
    const LONG cw = client.right - client.left;
    const LONG ch = client.bottom - client.top;
    const BOOL hbar = HasHorizontalBar();
    const BOOL vbar = HasVerticalBar();
    // The rectangle is in scrolled coordinates, so a direction with a bar starts at 0 and the
    // scroll position moves it. A direction without one is centred: 600 x 2000 in a client area
    // 800 wide and 700 high gives left = (800 - 600) / 2 = 100 and top = 0. The lower limit of 0
    // keeps the left or top edge in view if the picture is slightly too large there.
    if (hbar && vbar) {
        *out = RECT { 0, 0, w, h };
    } else if (vbar) {
        const LONG left = std::max<LONG>((cw - w) / 2, 0);
        *out = RECT { left, 0, left + w, h };
    } else if (hbar) {
        const LONG top = std::max<LONG>((ch - h) / 2, 0);
        *out = RECT { 0, top, w, top + h };
    } else {
        FitRectToFrame(out, &client, w, h, FIT_HCENTER | FIT_VCENTER);
    }
}

void CImageView::UpdateScrollSizes(int cx, int cy)
{
    // 0 x 0 from the caller means that the sizes are to be worked out here. An open player window
    // comes before the picture, and a picture in Best Fit keeps 0 x 0, which means no bars.
    if (cx == 0 && cy == 0 && m_player && m_player->m_hWnd) {
        RECT r {};
        m_player->GetWindowRect(&r);
        cx = r.right - r.left;
        cy = r.bottom - r.top;
    } else if (cx == 0 && cy == 0 && m_mode != kDisplayBestFit) {
        m_job.LockBitmap();
        if (m_bitmap) {
            // The fitted direction keeps size 0 and so never gets a bar, even when rounding makes
            // the picture a pixel too large. The lock is held because the load thread may be
            // writing the bitmap's record.
            if (m_mode != kDisplayFitWidth)
                cx = static_cast<int>(static_cast<long long>(m_bitmap->Width) * m_percent / 100);
            if (m_mode != kDisplayFitHeight)
                cy = static_cast<int>(static_cast<long long>(m_bitmap->Height) * m_percent / 100);
        }
        m_job.UnlockBitmap();
    }
    SetScrollSizes(MM_TEXT, SIZE { cx, cy });
    // Changes of mode and zoom end here, which is why the zoom pane and the target pad are brought
    // up to date in this place and not by each caller.
    UpdateZoomPane();
    if (m_targetPad)
        m_targetPad->Refresh();
}

void CImageView::SetDisplayMode(DWORD mode)
{
    if (mode > kDisplayPercent)
        return;
    // The zoom rectangle is kept in client coordinates and would no longer lie over the same part
    // of the picture.
    RemoveZoomRect();
    m_mode = mode;
    // The order matters: the scroll sizes are calculated from the percent that ComputeZoom stores.
    ComputeZoom();
    UpdateScrollSizes(0, 0);
    Invalidate(TRUE);
}

void CImageView::SetZoomPercent(int percent, BOOL keepCentre)
{
    // A value out of range is ignored, not limited. ZoomBy, which can run past the ends, limits
    // its value before calling.
    if (percent < kZoomMin || percent > kZoomMax)
        return;
    RECT client {};
    GetClientRect(&client);
    const POINT centre { (client.right - client.left) / 2, (client.bottom - client.top) / 2 };
    const POINT scroll = GetScrollPosition();
    const int oldPercent = m_percent;
    // The picture point under the centre, in picture pixels, before the change.
    const double px = (scroll.x + centre.x) * 100.0 / oldPercent;
    const double py = (scroll.y + centre.y) * 100.0 / oldPercent;
    m_percent = percent;
    // m_percent is set first because ComputeZoom, called from SetDisplayMode, keeps it in percent
    // mode. 100 is turned into the Actual Size mode, so the two ways to reach it leave the same
    // state and the same menu mark.
    SetDisplayMode(percent == 100 ? kDisplayActualSize : kDisplayPercent);
    // SetDisplayMode has set the new scroll range by now, so the position can be moved. With
    // scroll 300 and a centre of 400 at 100 percent, the point under the centre is 700; at 200
    // percent it lies at 1400, and the new position is 1400 - 400 = 1000. A direction without a
    // bar keeps its position.
    if (keepCentre && m_bitmap) {
        POINT to = GetScrollPosition();
        if (HasHorizontalBar())
            to.x = static_cast<LONG>(px * percent / 100.0) - centre.x;
        if (HasVerticalBar())
            to.y = static_cast<LONG>(py * percent / 100.0) - centre.y;
        ScrollToPosition(to);
    }
}

void CImageView::ZoomBy(BOOL in, BOOL fine)
{
    if (!m_bitmap || IsLoading())
        return;
    int percent = m_percent;
    if (fine) {
        // A fine step is one point up to 100 percent and grows with the zoom above it: 2 at 250, 8
        // at 800. Coarse steps double or halve. Both start from m_percent, so stepping out of a
        // fit mode continues from the size now shown.
        const int step = percent <= 100 ? 1 : percent / 100;
        percent = in ? percent + step : percent - step;
    } else {
        percent = in ? percent * 2 : percent / 2;
    }
    // A step past a limit still goes to the limit itself, with a beep to say that there is no
    // further step.
    if (percent > kZoomMax || percent < kZoomMin) {
        percent = std::clamp(percent, kZoomMin, kZoomMax);
        MessageBeep(MB_ICONEXCLAMATION);
    }
    SetZoomPercent(percent, TRUE);
}

void CImageView::OnSize(UINT nType, int cx, int cy)
{
    CScrollView::OnSize(nType, cx, cy);
    if (m_player)
        m_player->CenterInParent();
    RemoveZoomRect();
    // Only the fit modes depend on the window's size; a fixed percent keeps its scroll sizes and
    // the base class adjusts the bars. ComputeZoom measures the room without bars, so a bar that
    // appears or vanishes because of this call does not lead to another percent.
    if (m_mode != kDisplayPercent && m_mode != kDisplayActualSize) {
        ComputeZoom();
        UpdateScrollSizes(0, 0);
    }
}

void CImageView::OnDisplayMode(UINT id)
{
    CloseTargetPad();
    switch (id) {
    case ID_VIEW_BEST_FIT:
        // This command is a switch: given again in Best Fit, it goes to Actual Size.
        // ID_VIEW_ONLY_BEST_FIT below goes one way and does nothing if the mode is already set.
        SetDisplayMode(m_mode == kDisplayBestFit ? kDisplayActualSize : kDisplayBestFit);
        break;
    case ID_VIEW_ONLY_BEST_FIT:
        if (m_mode != kDisplayBestFit)
            SetDisplayMode(kDisplayBestFit);
        break;
    default:
        // The mode is the command's distance from ID_VIEW_ACTUAL_SIZE, so the ids and the kDisplay
        // constants must keep the same order without gaps. OnUpdateDisplayMode depends on the same
        // match.
        SetDisplayMode(kDisplayActualSize + (id - ID_VIEW_ACTUAL_SIZE));
        break;
    }
}

void CImageView::OnZoomStep(UINT id)
{
    if (const int percent = CommandPercent(id)) {
        SetZoomPercent(percent, TRUE);
        return;
    }
    // The first argument gives the direction and the second the step width. Each id that is
    // neither of the two zoom-in commands counts as zooming out.
    ZoomBy(id == ID_VIEW_ZOOM_IN || id == ID_VIEW_FINE_ZOOM_IN,
        id == ID_VIEW_FINE_ZOOM_IN || id == ID_VIEW_FINE_ZOOM_OUT);
}

void CImageView::OnZoomCustom()
{
    // A result of 0 from the dialog leaves the zoom as it is.
    if (const int percent = ZoomCustomDialog(this, m_percent))
        SetZoomPercent(percent, TRUE);
}

void CImageView::OnUpdateZoomCustom(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && !IsLoading());
    // Custom is checked when the percent in use has no entry of its own: 150 marks Custom, while
    // 75 is found in the loop and marks only its own entry.
    BOOL listed = FALSE;
    for (UINT id = ID_VIEW_ZOOM_75; id <= ID_VIEW_ZOOM_800; ++id)
        listed = listed || CommandPercent(id) == m_percent;
    pCmdUI->SetCheck(m_mode == kDisplayPercent && !listed ? 1 : 0);
}

void CImageView::OnUpdateDisplayMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && !IsLoading());
    pCmdUI->SetCheck(pCmdUI->m_nID - ID_VIEW_BEST_FIT == m_mode ? 1 : 0);
}

void CImageView::OnUpdateZoomCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && !IsLoading());
    // The percent mode is required as well, so a fit that happens to come out at 200 does not mark
    // the 200 entry.
    pCmdUI->SetCheck(
        m_mode == kDisplayPercent && CommandPercent(pCmdUI->m_nID) == m_percent ? 1 : 0);
}

// ---- painting -------------------------------------------------------------------------------

void CImageView::OnDraw(HDC hDC)
{
    // The lock is held from the test of the bitmap until the selection has been drawn, so the load
    // thread cannot exchange the picture or write rows into it halfway through a paint.
    m_job.LockBitmap();
    RECT clip {};
    GetClipBox(hDC, &clip);
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    BOOL painted = FALSE;
    RECT dst {};
    // A record with a size but no pixels yet is not painted; the view then shows the plain
    // background with the icon or message, as it does when the kit fails to paint.
    if (m_bitmap && m_bitmap->Data) {
        GetImageRect(m_bitmap->Width, m_bitmap->Height, &dst);
        painted = KitPaintDC(hDC, m_bitmap, nullptr, nullptr, &dst, &clip, SRCCOPY) == KIT_SUCCESS;
    }
    if (painted) {
        HGDIOBJ old = SelectObject(hDC, background);
        // Only the area around the picture is filled. Filling the whole clip first and painting
        // over it would make the picture flicker, most visibly while rows arrive during a load.
        FillRectFrame(hDC, &clip, &dst);
        SelectObject(hDC, old);
        if (g_showCaptions && m_captionPainter && !m_path.IsEmpty() && !IsLoading()
            && !m_editMode) {
            RECT client {};
            GetClientRect(&client);
            m_captionPainter->Draw(hDC, &client, nullptr, BuildCaptionText());
        }
    } else {
        FillRect(hDC, &clip, background);
        if (m_movieIcon) {
            RECT client {};
            GetClientRect(&client);
            RECT at {};
            FitRectToFrame(&at, &client, 32, 32, FIT_HCENTER | FIT_VCENTER);
            DrawIconEx(hDC, at.left, at.top, m_movieIcon, 32, 32, 0, nullptr, DI_NORMAL);
        }
        if (!m_message.IsEmpty()) {
            RECT client {};
            GetClientRect(&client);
            HGDIOBJ oldFont = SelectObject(hDC, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(hDC, TRANSPARENT);
            SetTextColor(hDC, GetSysColor(COLOR_BTNTEXT));
            DrawText(hDC, m_message, -1, &client, DT_CENTER | DT_NOPREFIX);
            SelectObject(hDC, oldFont);
        }
    }
    // The selection needs dst, the rectangle the picture was just painted into, so it is drawn
    // only after a successful paint.
    if (painted && m_editMode)
        DrawSelection(hDC, dst);
    m_job.UnlockBitmap();
    if (m_zoomTracker) {
        // The tracker keeps client coordinates.
        POINT origin {};
        // The scroll view has moved the origin by the scroll position. It is set to zero for the
        // tracker and then put back for whoever uses the device context next.
        SetViewportOrgEx(hDC, 0, 0, &origin);
        m_zoomTracker->Draw(hDC);
        SetViewportOrgEx(hDC, origin.x, origin.y, nullptr);
    }
}

// ---- captions -------------------------------------------------------------------------------

BOOL CImageView::ShowsCaptions()
{
    return g_showCaptions;
}

void CImageView::SetShowCaptions(BOOL on)
{
    g_showCaptions = on ? TRUE : FALSE;
}

CString CImageView::BuildCaptionText() const
{
    CString text;
    ComPtr<ITextTemplate> engine;
    // Without the template engine the caption is an empty text, not an error.
    if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())) || !engine)
        return text;
    TemplateValueList values;
    // The special fields are first added to the list and then given their values one by one.
    // Without an image list in the document, the index and the total are not set here.
    AddSpecialTemplateFields(values,
        kTemplateImagePage | kTemplateTotalImagePages | kTemplateTotalImages | kTemplateImageIndex,
        FALSE, FALSE);
    CString number;
    number.Format("%d", m_page);
    SetTemplateValue(values, kTemplateImagePage, number);
    // A file described with 0 pages, and a view without an item, count as one page, so the caption
    // does not read "1 of 0".
    const DWORD pages = m_item ? std::max<DWORD>(m_item->m_fileInfo.pageCount, 1) : 1;
    number.Format("%u", static_cast<unsigned>(pages));
    SetTemplateValue(values, kTemplateTotalImagePages, number);
    if (const CImageDoc* doc = GetImageDoc(); doc && doc->GetImageList()) {
        const CStringArray& list = *doc->GetImageList();
        // The index counts from 1 and the first match is taken: the second of five paths gives 2
        // and 5. If the path is not in the list, the total is set but the index is not.
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list.GetAt(i) == m_path) {
                number.Format("%d", static_cast<int>(i + 1));
                SetTemplateValue(values, kTemplateImageIndex, number);
                break;
            }
        number.Format("%d", static_cast<int>(list.GetSize()));
        SetTemplateValue(values, kTemplateTotalImages, number);
    }
    CFileTemplateFields fields(m_path);
    engine->Expand(0, &fields, &values, g_ImageViewTemplate, &text);
    // The list belongs to this function, and it can be released only after Expand has read the
    // values from it.
    FreeTemplateValues(values);
    return text;
}

void CImageView::OnCaptions()
{
    SetShowCaptions(!g_showCaptions);
    Invalidate(FALSE);
}

void CImageView::OnUpdateCaptions(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_showCaptions ? 1 : 0);
}

// ---- editing --------------------------------------------------------------------------------

void CImageView::SetEditMode(BOOL on)
{
    RemoveZoomRect();
    // Both sides are reduced to 0 or 1 first, so two different nonzero values count as the same
    // state and a repeated request does nothing.
    if (!!m_editMode == !!on)
        return;
    if (on) {
        if (m_animation.IsRunning()) {
            MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        if (!m_bitmap || IsLoading()) {
            // During a load the request is not refused but kept in m_pendingEdit, and the mode
            // stays off for now. With no picture and no load there is nothing to wait for, hence
            // the beep.
            if (IsLoading())
                m_pendingEdit = TRUE;
            else
                MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
    }
    // Leaving is asked for in both directions, and a refusal leaves the mode unchanged. saved
    // reports whether the changes were written, which decides below whether they are taken back.
    BYTE saved = FALSE;
    if (!CanLeaveImage(&saved))
        return;
    m_editMode = on ? TRUE : FALSE;
    if (!on) {
        const BOOL selected = HasSelection();
        BOOL reverted = FALSE;
        // Changes that were not saved are undone, so the view again shows what it showed before
        // editing. The size is noted before Revert because AfterEditStep is told the size from
        // before the step, and undoing a resize or a turn changes it.
        if (!saved && m_history && m_history->IsModified()) {
            const LONG w = m_bitmap ? m_bitmap->Width : 0;
            const LONG h = m_bitmap ? m_bitmap->Height : 0;
            reverted = SUCCEEDED(m_history->Revert());
            AfterEditStep(w, h);
        }
        DropSelection();
        m_history = nullptr;
        // The frame's editor resources are switched only when the view sits in an image window of
        // its own; the same condition applies when they are switched on below, so the two calls
        // stay paired.
        if (auto* frame = dynamic_cast<CImageFrame*>(GetParentFrame()); frame && InImageWindow())
            frame->SetEditorResources(FALSE);
        if (reverted || selected)
            Invalidate(TRUE);
        return;
    }
    CloseTargetPad();
    // The picture as shown, adjusted or not, is what the editor changes.
    m_unadjusted.reset();
    // The editor changes the picture in place: a shared one becomes the view's own first.
    KitBitmap* editable = WritableBitmap();
    // m_editMode has already been set above, so each failure from here on must clear it again and
    // drop the history. Otherwise the editor commands would find the mode on without a history or
    // selection behind it.
    if (!editable || FAILED(CreateEditHistory(m_history.ReleaseAndGetAddressOf())) || !m_history
        || FAILED(m_history->SetBitmap(editable))) {
        m_history = nullptr;
        m_editMode = FALSE;
        return;
    }
    if (FAILED(CreateSelectionRegion(m_selection.ReleaseAndGetAddressOf()))) {
        m_history = nullptr;
        m_editMode = FALSE;
        return;
    }
    m_hotZones = new CHotZoneList;
    m_hotZones->SetOwner(m_hWnd);
    m_editorBackground = ReadSettingDword("Editor", "BackgroundColor", 0);
    if (auto* frame = dynamic_cast<CImageFrame*>(GetParentFrame()); frame && InImageWindow())
        frame->SetEditorResources(TRUE);
}

BOOL CImageView::ApplyImageFunction(DWORD id, BOOL noDialog)
{
    // With noDialog the function runs with the settings it was created with. TRUE is returned only
    // when a step was applied; a cancelled dialog and a failed function both give FALSE.
    if (!m_editMode || !m_history)
        return FALSE;
    ComPtr<IImageFunction> function = ComPtr<IImageFunction>::Adopt(m_history->CreateFunction(id));
    if (!function)
        return FALSE;
    // The size is taken before anything can change the picture, since the dialog may already leave
    // its result in m_bitmap. AfterEditStep needs the old values.
    const LONG w = m_bitmap->Width;
    const LONG h = m_bitmap->Height;
    // A dialog that computed the result already hands back the picture as it was.
    KitBitmapPtr before;
    if (!noDialog && function->HasParameters() && HasParameterDialog(id)) {
        // The dialog works on the displayed bitmap itself. If it has computed the result there,
        // the original comes back in before; if before stays null, the function has yet to be
        // applied.
        const INT_PTR answer = function->ShowSettingsDialog(m_hWnd, m_selection.Get(),
            id != kFunctionResize, m_bitmap, before.ReleaseAndGetAddressOf(), nullptr, nullptr);
        if (answer != IDOK)
            return FALSE;
    }
    m_history->RememberSettings(function.Get());
    HRESULT hr = S_OK;
    {
        CWaitCursor wait;
        // The history changes the pixels in place, so this happens under the same lock that OnDraw
        // holds while painting.
        m_job.LockBitmap();
        hr = m_history->AddAndApply(function.Get(), m_selection.Get(), function->GetName(),
            before ? before.GetAddressOf() : nullptr);
        m_job.UnlockBitmap();
    }
    // A selection does not survive the picture's geometry changing under it.
    if (function->IsGeometric())
        ClearSelection();
    // AddAndApply empties before when it takes the original over as its undo picture. If it is
    // still set here, the original is ours: after a failure it is moved back into the display
    // bitmap, and what remains is released.
    if (before) {
        // Not taken by the history: the picture goes back as it was.
        if (FAILED(hr)) {
            m_job.LockBitmap();
            KitMoveBitmap(m_bitmap, before.Get());
            m_job.UnlockBitmap();
        }
        before.Reset();
    }
    if (FAILED(hr)) {
        // The history's kit result comes first and the function's own is used if the history has
        // none. If neither holds an error, the failure did not come from the kit and no message is
        // shown, but the view is still repainted.
        const int kit = m_history->GetLastKitResult() != KIT_SUCCESS ? m_history->GetLastKitResult()
                                                                     : function->GetLastKitResult();
        if (kit != KIT_SUCCESS) {
            CString error;
            GetKitErrorText(kit, error);
            char text[256];
            snprintf(text, sizeof text, "Operation failed with engine error code %ld (%s)",
                static_cast<long>(kit), error.GetString());
            AppMessageBox(FrameWindow(), text, MB_OK | MB_ICONERROR);
        }
        Invalidate(TRUE);
        return FALSE;
    }
    AfterEditStep(w, h);
    Invalidate(TRUE);
    return TRUE;
}

LRESULT CImageView::OnImageFunctionDialog(WPARAM wParam, LPARAM)
{
    if (wParam != kFunctionDialogSourceReplaced)
        return 0;
    // The dialog has replaced the source picture itself, so no earlier size is known here and 0 x
    // 0 is passed instead. The result 1 tells the dialog that the message was handled; other codes
    // get 0.
    AfterEditStep(0, 0);
    Invalidate(TRUE);
    return 1;
}
