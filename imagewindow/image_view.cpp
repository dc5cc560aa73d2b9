// imagewindow/image_view.cpp
//
// The image view: the hints through which its document asks for an item, the choice between
// the cache, a synchronous load and the background job, the end of a load, the display modes
// and zoom with their scroll sizes, painting, and the editor over the displayed bitmap.
#include "imagewindow/image_view.h"

#include "album/document_helpers.h"
#include "album/item_records.h"
#include "core/clipboard_formats.h"
#include "core/color_functions.h"
#include "core/default_actions.h"
#include "core/file_operations.h"
#include "core/master_frame.h"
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
#include "core/ui_threads.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_handlers.h"
#include "imagefile/formats/gif_reader.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "imagefile/kit_results.h"
#include "imagewindow/color_functions.h"
#include "imagewindow/edited_image_saving.h"
#include "imagewindow/effects_sheet.h"
#include "imagewindow/histogram_dialog.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_function_dialog.h"
#include "imagewindow/media_player2.h"
#include "imagewindow/parameter_dialog.h"
#include "imagewindow/selection_tracker.h"
#include "imagewindow/target_pad.h"
#include "imagewindow/zoom_custom_dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rect_tracker.h"
#include "platform/imaging/kit_paint.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNCREATE(CImageView, CScrollView)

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

namespace {

constexpr UINT kStringUnableToOpen = 59461;
constexpr UINT kStringImageChanged = 59735;
constexpr UINT kStringCannotSave = 57346; // "Error writing to the file \"%1\"!"
constexpr UINT kStringRevert = 59789;
constexpr UINT kStringAskDeletePage = 59879;
constexpr UINT kStringCannotDeletePage = 59880;
constexpr UINT kStringCannotInsertPage = 59881;
constexpr UINT kStringCannotReplacePage = 59882;
constexpr UINT kStringCannotMovePage = 59883;
constexpr UINT_PTR kAnimationTimer = 0x414E;
constexpr UINT kMoviePlayerId = 101;

// The size the picture will have once loaded: the loader turns it upright by its EXIF
// orientation, and orientations 5 to 8 swap its sides. The canvas shown while the job decodes,
// and the window sized by it, must have that shape, not the stored one.
SIZE UprightSize(const CImageFileInfo& info)
{
    const LONG width = static_cast<LONG>(info.width);
    const LONG height = static_cast<LONG>(info.height);
    if (g_Orientation && info.orientation >= 5 && info.orientation <= 8)
        return SIZE { height, width };
    return SIZE { width, height };
}

// A large JPEG (stored upright, twice the window's size or more) decoded at the smallest
// scale that still covers the window and spread over a canvas like the blank one: the whole
// picture shows at once, and the full decode refines it row by row. Null when that does not
// apply or fails.
KitBitmap* QuickCanvas(LPCTSTR path, const CImageFileInfo& info, const KitBitmap& blank)
{
    const bool jpeg = info.format == KIT_FMT_JFIF || info.format == KIT_FMT_JFIF_411
        || info.format == KIT_FMT_JFIF_422;
    if (!jpeg || info.orientation >= 2 || info.pageCount > 1)
        return nullptr;
    const LONG screenW = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenH = GetSystemMetrics(SM_CYSCREEN);
    if (screenW <= 0 || screenH <= 0 || static_cast<LONG>(info.width) < 2 * screenW
        || static_cast<LONG>(info.height) < 2 * screenH)
        return nullptr;
    CImageFileInfo described = info;
    KitBitmap* quick = LoadThumbnailImage(path, &described, screenW, screenH, FALSE, nullptr);
    if (!quick)
        return nullptr;
    // Stored the way the job stores its rows.
    if (KitSizeBitmap(quick, blank.Width, blank.Height, KIT_SIZE_NORMAL) != KIT_SUCCESS
        || KitChangeViewPerspective(quick, blank.ViewPerspective) != KIT_SUCCESS
        || quick->Width != blank.Width || quick->Height != blank.Height
        || quick->BitsPerPixel != blank.BitsPerPixel || quick->Order != blank.Order
        || quick->ViewPerspective != blank.ViewPerspective) {
        FreeBitmap(quick);
        return nullptr;
    }
    return quick;
}

// One of the library's own cursors; where the program has not registered them, the system
// cursor that comes nearest stands in.
HCURSOR LibraryCursor(UINT id)
{
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    if (HCURSOR own = ::LoadCursor(module, MAKEINTRESOURCE(id)))
        return own;
    switch (id) {
    case kCursorHand:
    case kCursorZoom:
        return ::LoadCursor(nullptr, IDC_HAND);
    case kCursorSizeBox:
        return ::LoadCursor(nullptr, IDC_SIZENWSE);
    default:
        return ::LoadCursor(nullptr, IDC_CROSS);
    }
}
constexpr DWORD kFunctionResize = 1400; // its dialog shows no preview
constexpr DWORD kFunctionFill = 600;
constexpr DWORD kFunctionRedEye = 1010;
constexpr DWORD kFunctionCropBySelection = 1491;

// The editor's commands and the image functions they apply.
struct FunctionCommand {
    UINT command;
    DWORD function;
};
constexpr FunctionCommand kFunctionCommands[] = {
    { 36479, 400 },
    { 36480, 410 },
    { 36481, 420 },
    { 36482, 430 },
    { 36483, 440 },
    { 36484, 450 },
    { 36485, 460 },
    { 36486, 470 },
    { 36487, 480 },
    { 36488, 490 },
    { 36489, 600 },
    { 36490, 610 },
    { 36432, 700 },
    { 36433, 701 },
    { 36434, 702 },
    { 36506, 800 },
    { 36507, 810 },
    { 36508, 820 },
    { 36509, 830 },
    { 36510, 840 },
    { 36511, 850 },
    { 36512, 860 },
    { 36513, 870 },
    { 36514, 880 },
    { 36515, 890 },
    { 36516, 900 },
    { 36884, 1000 },
    { 36518, 1010 },
    { 36519, 1020 },
    { 36520, 1100 },
    { 36521, 1110 },
    { 36491, 1200 },
    { 36492, 1210 },
    { 36493, 1220 },
    { 36494, 1400 },
    { 36495, 1410 },
    { 36496, 1420 },
    { 36499, 1430 },
    { 36498, 1440 },
    { 36503, 1450 },
    { 36500, 1460 },
    { 36502, 1470 },
    { 36501, 1480 },
    { 36505, 1490 },
    { 36531, 1491 },
    { 36504, 1500 },
    { 36497, 1510 },
    { 36533, 1511 },
    { 36883, 1600 },
    { 36881, 1610 },
};

// Fit flags of Best Fit: centred, shrunk only unless the option enlarges small pictures too.
DWORD BestFitFlags()
{
    return ReadSettingDword("Image", "BestToFitUpToActualSize", 1)
        ? (FIT_HCENTER | FIT_VCENTER)
        : (FIT_HCENTER | FIT_VCENTER | FIT_ENLARGE);
}

// r from the frame `from` into the frame `to`, each edge rounded from its own side, so that a
// rectangle drawn up to an edge of the picture reaches it whatever the zoom. Empty for an empty
// frame.
RECT MapEdges(const RECT& r, const RECT& from, const RECT& to)
{
    const long long fw = from.right - from.left;
    const long long fh = from.bottom - from.top;
    const long long tw = to.right - to.left;
    const long long th = to.bottom - to.top;
    if (fw <= 0 || fh <= 0)
        return RECT {};
    RECT out {};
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
    default:
        return 0;
    }
}

} // namespace

namespace {
BOOL g_showCaptions = FALSE;
} // namespace

CImageView::CImageView()
{
    if (SUCCEEDED(CreateCaptionPainter(m_captionPainter.ReleaseAndGetAddressOf()))
        && m_captionPainter)
        m_captionPainter->SetKind(1);
}

CImageView::~CImageView()
{
    if (m_targetPad)
        m_targetPad->ForgetView();
    m_job.Stop();
    CloseMovie();
    DropSelection();
    delete m_zoomTracker;
    m_history = nullptr;
    FreeBitmap(m_bitmap);
    FreeBitmap(m_unadjusted);
    if (m_item)
        m_item->Release();
}

CImageDoc* CImageView::GetImageDoc() const
{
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
    m_mode = ReadSettingDword("Image", "DispMode", kDisplayBestFit);
    if (m_mode > kDisplayPercent)
        m_mode = kDisplayBestFit;
    if (m_mode == kDisplayPercent) {
        const DWORD zoom = ReadSettingDword("Image", "Zoom", 100);
        m_percent = (zoom >= kZoomMin && zoom <= kZoomMax) ? static_cast<int>(zoom) : 100;
    }
    UpdateScrollSizes(0, 0);
    // Other windows tell the view when they changed the file it shows; once, since the list
    // keeps a window as often as it was registered.
    if (!m_registered)
        m_registered = RegisterWindow(m_hWnd);
    CScrollView::OnInitialUpdate();
}

LRESULT CImageView::OnDestroyView(WPARAM, LPARAM)
{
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
    if (record)
        record->MarkReceived();
    return 0;
}

void CImageView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pSender;
    (void)pHint;
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    if (!hint)
        return;
    switch (hint->code) {
    case kHintShowItem:
        ShowItem(reinterpret_cast<CImageItem*>(hint->param), kShowSnap | kShowOpening, 1);
        break;
    case kHintShowNextItem:
        ShowItem(
            reinterpret_cast<CImageItem*>(hint->param), kShowSnap | kShowOpening | kShowStep, 1);
        break;
    case kHintQueryViewInfo:
        hint->param = 4;
        break;
    case kHintCanLeave:
        if (auto* answer = reinterpret_cast<BOOL*>(hint->param); answer && *answer)
            *answer = CanLeaveImage(nullptr);
        break;
    case kHintCurrentPage:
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
            if (m_mode == kDisplayPercent)
                WriteSettingDword("Image", "Zoom", static_cast<DWORD>(m_percent));
        }
        m_job.Stop();
        CloseMovie();
        break;
    case kHintRefresh:
        Refresh();
        break;
    case kHintBossHide:
        CloseMovie();
        break;
    case kHintBossShow:
        CloseMovie();
        if (m_item && GetFormatMediaKind(m_item->m_fileInfo.format) == 2 && OpenMovie(m_path)) {
            UpdateScrollSizes(0, 0);
            Invalidate(TRUE);
        }
        break;
    case kHintMoviePosition:
        if (auto* seconds = reinterpret_cast<double*>(hint->param); seconds && m_player)
            *seconds = m_player->GetCurrentPosition();
        break;
    default:
        break;
    }
}

// ---- showing and loading ------------------------------------------------------------------------

void CImageView::ShowItem(CImageItem* item, DWORD flags, int page)
{
    if (!CanLeaveImage(nullptr))
        return;
    for (;;) {
        ClearView(TRUE);
        UpdateScrollSizes(0, 0);
        Invalidate(TRUE);
        if (!item || item->m_path.IsEmpty() || IsAlbumFile(item->m_path))
            return;
        UpdateWindow();
        const int result = StartLoadingItem(item, flags, page);
        if (result >= 1)
            return;
        m_job.m_failureReported = TRUE;
        const UINT type = (GetImageDoc() && GetImageDoc()->HasImageList()) ? MB_ABORTRETRYIGNORE
                                                                           : MB_RETRYCANCEL;
        CString path;
        if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
            doc->ResolveItemPath(path, item->m_path);
        const int answer = ShowLoadError(result, path, type);
        if (answer == IDRETRY)
            continue;
        if (InImageWindow() && FrameWindow())
            ::PostMessage(
                FrameWindow(), answer == IDIGNORE ? WM_CORVA_IMAGE_CONTINUE : WM_CLOSE, 0, 0);
        return;
    }
}

int CImageView::StartLoadingItem(CImageItem* item, DWORD flags, int page)
{
    CWaitCursor wait;
    ClearView(TRUE);
    m_job.NextGeneration();
    CString path;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->ResolveItemPath(path, item->m_path);
    else
        path = item->m_path;

    int result = 0;
    BOOL fromCache = FALSE;
    BOOL background = FALSE;
    CImageFileInfo info;
    KitBitmap* cached = nullptr;
    if (page <= 1 && GetCachedImage(path, &cached) && cached) {
        m_job.LockBitmap();
        m_bitmap = cached;
        m_job.UnlockBitmap();
        fromCache = TRUE;
        result = KIT_SUCCESS;
        info = item->m_fileInfo;
    } else {
        result = GetImageFileInfo(path, &info);
    }

    m_item = new CImageItem;
    m_item->CopyFrom(*item);
    m_item->m_path = path;
    m_path = path;
    if (result >= 1 && !fromCache)
        m_item->m_fileInfo = info;

    const BOOL movie = result >= 1 && !fromCache && GetFormatMediaKind(info.format) == 2;
    if (movie) {
        result = OpenMovie(path) ? KIT_SUCCESS : kResultNoReader;
    } else if (result >= 1 && !fromCache) {
        const int pages = static_cast<int>(std::max<DWORD>(info.pageCount, 1));
        if (pages > 1 || page > 1 || info.format == KIT_FMT_GIF) {
            // Pages and the first frame of an animation are read at once.
            result = LoadSynchronously(path, page);
        } else {
            // A canvas of the picture's upright size to show while the job decodes: a large JPEG's
            // picture decoded small and spread over it, else blank.
            const SIZE upright = UprightSize(info);
            KitBitmap* canvas
                = NewBitmap(upright.cx, upright.cy, 24, GetSysColor(COLOR_BTNFACE), nullptr);
            if (KitBitmap* quick = canvas ? QuickCanvas(path, info, *canvas) : nullptr) {
                FreeBitmap(canvas);
                canvas = quick;
            }
            m_job.LockBitmap();
            m_bitmap = canvas;
            m_job.UnlockBitmap();
            const DWORD mode = info.format >= 8192 ? 2 : 0;
            // Rows are painted as they come unless the picture will still be turned upright
            // after the load (its rows arrive in the file's order).
            const BOOL notify = mode == 0 && ReadSettingDword("Image", "PaintWhileLoad", 1)
                && info.orientation < 2;
            background = canvas && m_job.Start(m_hWnd, path, m_bitmap, m_item, 0, mode, notify);
            if (!background) {
                // Without a thread the file is read here: a blank canvas is never shown
                // (or cached) as the picture of the file.
                result = LoadSynchronously(path, page);
            }
        }
    }
    if (result >= 1 && page <= 1 && (fromCache ? IsGifFile(path) : info.format == KIT_FMT_GIF))
        LoadAnimation(path, flags);
    if (result >= 1 && movie) {
        UpdateScrollSizes(0, 0);
        if (InImageWindow()) {
            // The window takes the movie's size, in front.
            SnapToImage();
            if (CFrameWnd* frame = GetParentFrame())
                frame->ActivateFrame(SW_SHOW);
        }
    } else if (result >= 1) {
        ComputeZoom();
        UpdateScrollSizes(0, 0);
        if (InImageWindow() && (flags & (kShowOpening | kShowSnap))) {
            const BOOL keep = (flags & kShowOpening) && (flags & kShowStep)
                && ReadSettingDword("Image", "KeepWindowSize", 0);
            if ((flags & kShowOpening) && !keep) {
                // The window takes the picture's size at 100 %, whatever the mode shows.
                const DWORD mode = m_mode;
                const int percent = m_percent;
                m_mode = kDisplayActualSize;
                ComputeZoom();
                UpdateScrollSizes(0, 0);
                SnapToImage();
                m_mode = mode;
                m_percent = percent;
                ComputeZoom();
                UpdateScrollSizes(0, 0);
            } else if (!(flags & kShowOpening)) {
                SnapToImage();
            }
        }
    }

    if (!background) {
        if (InImageWindow())
            UpdateRecentList(kRecentImages, path, result != KIT_SUCCESS);
        if (result < 1) {
            ClearView(FALSE);
            UpdateScrollSizes(0, 0);
            Invalidate(TRUE);
        } else {
            EndOfLoad(!fromCache);
        }
    }
    return result;
}

int CImageView::LoadSynchronously(LPCTSTR path, int page)
{
    CImageFileInfo info = m_item->m_fileInfo;
    // The kit counts pages from 1 (0 is the first page too).
    KitBitmap* loaded = LoadImageFilePage(path, page > 0 ? page : 1, m_item, &info);
    m_job.LockBitmap();
    FreeBitmap(m_bitmap);
    m_bitmap = loaded;
    m_job.UnlockBitmap();
    if (!loaded)
        return KIT_ERROR_FILE_FORMAT;
    m_page = page > 0 ? page : 1;
    return KIT_SUCCESS;
}

void CImageView::EndOfLoad(BOOL fromFile)
{
    ++m_loadEnds;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->Notify(this, kHintImageShown, 0);
    // The loader has turned the picture upright by its EXIF orientation already.
    if (fromFile && m_bitmap && m_item) {
        ImageCacheItem cached;
        cached.path = m_path;
        cached.fileTime = m_item->m_fileTime;
        cached.fileSize = m_item->m_fileSize;
        cached.info = m_item->m_fileInfo;
        AddImageToCache(m_path, &cached, m_bitmap);
    }
    ComputeZoom();
    UpdateScrollSizes(0, 0);
    ShowItemStatus();
    Invalidate(TRUE);
}

int CImageView::ShowLoadError(int result, LPCTSTR path, UINT type)
{
    (void)result;
    if (!InImageWindow()) {
        MessageBeep(MB_ICONERROR);
        return IDCANCEL;
    }
    if (HWND frame = FrameWindow())
        ::SetForegroundWindow(frame);
    return AppMessageBox(
        FrameWindow(), FormatResString(kStringUnableToOpen, path), type | MB_ICONERROR);
}

LRESULT CImageView::OnEndOfLoadingImage(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (static_cast<LONG>(lParam) != m_job.GetGeneration())
        return 0; // a stopped or superseded load
    m_job.LockJob();
    const int result = m_job.GetResult();
    const CString path = m_job.GetPath();
    BOOL enterEdit = FALSE;
    BOOL failed = FALSE;
    if (InImageWindow())
        UpdateRecentList(kRecentImages, path, result != KIT_SUCCESS);
    if (result == KIT_SUCCESS || result == KIT_ERROR_USER_ABORT) {
        enterEdit = m_pendingEdit;
        m_pendingEdit = FALSE;
        EndOfLoad(result == KIT_SUCCESS);
    } else if (!m_job.m_failureReported) {
        m_job.m_failureReported = TRUE;
        failed = TRUE;
    }
    m_job.UnlockJob();
    if (static_cast<LONG>(lParam) == m_job.GetGeneration() || failed)
        StopLoading();
    if (failed) {
        m_pendingEdit = FALSE;
        ClearView(FALSE);
        UpdateScrollSizes(0, 0);
        Invalidate(TRUE);
        ShowLoadError(result, path, MB_RETRYCANCEL);
        if (InImageWindow() && FrameWindow())
            ::PostMessage(FrameWindow(), WM_CLOSE, 0, 0);
    }
    Invalidate(TRUE);
    if (enterEdit)
        SetEditMode(TRUE);
    return 0;
}

LRESULT CImageView::OnUpdateImage(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<LONG>(lParam) != m_job.GetGeneration())
        return 0; // rows of a stopped or superseded load
    const SIZE size = GetBitmapSize();
    const LONG width = size.cx;
    const LONG height = size.cy;
    if (height <= 0)
        return 0;
    ++m_progressPaints;
    // The strip of the new rows as shown, from the last painted row on (rows stored in the
    // bitmap's top-down order: the loader turns bottom-up files over).
    RECT shown {};
    GetImageRect(width, height, &shown);
    const LONG shownHeight = shown.bottom - shown.top;
    const LONG first = LOWORD(wParam);
    const LONG end = HIWORD(wParam);
    RECT strip = shown;
    strip.top = shown.top + first * shownHeight / height;
    strip.bottom = shown.top + (end * shownHeight + height - 1) / height;
    if (m_lastPaintedRow > 0 && m_lastPaintedRow < strip.top)
        strip.top = m_lastPaintedRow;
    m_lastPaintedRow = strip.bottom - 1;
    const POINT scroll = GetScrollPosition();
    OffsetRect(&strip, -scroll.x, -scroll.y);
    ::InvalidateRect(m_hWnd, &strip, FALSE);
    UpdateWindow();
    return 0;
}

LRESULT CImageView::OnImageWheel(WPARAM, LPARAM lParam)
{
    if (CImageDoc* doc = GetImageDoc())
        doc->ExecuteAction(static_cast<DWORD>(lParam));
    return 0;
}

void CImageView::Refresh()
{
    CImageDoc* doc = GetImageDoc();
    if (doc)
        doc->ExecuteAction(kActionDropList);
    if (m_path.IsEmpty())
        return;
    const CString path = m_path;
    CString source;
    if (doc)
        doc->GetSourcePath(source);
    CImageItem* item = GetItemForFile(path, source, nullptr);
    RemoveFromImageCache(path);
    ShowItem(item, 0, 1);
    if (item)
        item->Release();
}

void CImageView::LoadAnimation(LPCTSTR path, DWORD flags)
{
    GifAnimationInfo gif;
    if (LoadGifAnimation(path, &gif, GetSysColor(COLOR_BTNFACE)) < 1) {
        FreeBitmap(gif.bitmap);
        return;
    }
    FreeBitmap(gif.bitmap); // a single frame: the picture loaded already is all there is
    if (!m_animation.SetFrames(gif.animation, GetSysColor(COLOR_BTNFACE), gif.loopCount))
        return;
    ShowAnimationFrame();
    if ((flags & kShowOpening) && ReadSettingDword("Image", "AutoStartAni", 1))
        StartAnimation();
}

void CImageView::ShowAnimationFrame()
{
    if (m_animation.GetFrameCount() < 2)
        return;
    m_job.LockBitmap();
    if (!m_animation.RenderInto(m_bitmap)) {
        // The first frame was loaded in the file's own depth: the frames take a screen of
        // their own.
        if (KitBitmap* frame = m_animation.CopyShownFrame()) {
            FreeBitmap(m_bitmap);
            m_bitmap = frame;
        }
    }
    m_job.UnlockBitmap();
    Invalidate(FALSE);
    ShowFrameStatus();
}

void CImageView::ShowFrameStatus()
{
    const int shown
        = m_animation.IsRunning() ? m_animation.GetPlaybackIndex() : m_animation.GetCurrentIndex();
    if (auto* frame = dynamic_cast<CImageFrame*>(GetParentFrame()))
        frame->SetStatusPane(6, MAKELONG(m_animation.GetWidth(), m_animation.GetHeight()),
            MAKELONG(shown + 1, m_animation.GetFrameCount()));
}

void CImageView::StartAnimation()
{
    if (m_editMode || m_animation.IsRunning())
        return;
    if (const DWORD delay = m_animation.Start()) {
        ShowAnimationFrame();
        SetTimer(kAnimationTimer, delay, nullptr);
    }
}

void CImageView::StopAnimation()
{
    if (m_hWnd)
        KillTimer(kAnimationTimer);
    m_animation.Stop();
}

void CImageView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kAnimationTimer) {
        CScrollView::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kAnimationTimer);
    if (!m_animation.IsRunning())
        return;
    const DWORD delay = m_animation.Advance();
    ShowAnimationFrame();
    UpdateWindow();
    if (delay)
        SetTimer(kAnimationTimer, delay, nullptr);
}

void CImageView::OnPlay()
{
    if (m_player) {
        if (m_playerState == 1 || m_playerState == 2) {
            m_player->Stop();
            m_player->SetCurrentPosition(0);
        } else {
            m_player->Play();
        }
    } else if (m_animation.IsRunning()) {
        // Back to the first frame, where playing started.
        StopAnimation();
        ShowAnimationFrame();
    } else if (m_animation.GetFrameCount() > 1) {
        StartAnimation();
    }
}

void CImageView::OnUpdatePlay(CCmdUI* pCmdUI)
{
    if (m_player) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(m_playerState == 1 || m_playerState == 2 ? 1 : 0);
        return;
    }
    pCmdUI->Enable(m_animation.GetFrameCount() > 1 && !m_editMode);
    pCmdUI->SetCheck(m_animation.IsRunning() ? 1 : 0);
}

void CImageView::OnHistogram()
{
    if (m_bitmap && !IsLoading() && !m_animation.IsRunning())
        ShowHistogramDialog(m_hWnd, m_bitmap);
}

void CImageView::ApplyAdjustments(const CImageAdjust& adjustments)
{
    if (!m_bitmap || !m_item)
        return;
    if (!m_unadjusted)
        m_unadjusted = CopyBitmap(m_bitmap);
    KitBitmap* shown = m_unadjusted ? CopyBitmap(m_unadjusted) : nullptr;
    if (!shown)
        return;
    adjustments.Apply(shown);
    m_job.LockBitmap();
    FreeBitmap(m_bitmap);
    m_bitmap = shown;
    m_job.UnlockBitmap();
    const DWORD flags = m_item->m_adjust.m_dwFlags;
    m_item->m_adjust = adjustments;
    m_item->m_adjust.m_dwFlags = flags;
    ComputeZoom();
    UpdateScrollSizes(0, 0);
    Invalidate(TRUE);
}

void CImageView::OnEffects()
{
    if (!m_bitmap || !m_item || IsLoading() || m_animation.IsRunning() || m_editMode)
        return;
    struct Caller {
        static void Apply(CImageAdjust* adjustments, void* data)
        {
            static_cast<CImageView*>(data)->ApplyAdjustments(*adjustments);
        }
    };
    HWND frame = FrameWindow();
    const CImageAdjust before = m_item->m_adjust;
    KitBitmap* source = CopyBitmap(m_unadjusted ? m_unadjusted : m_bitmap);
    const INT_PTR answer = ShowEffectsSheet(frame, frame, &before, source, Caller::Apply, this);
    FreeBitmap(source);
    if (answer != IDOK || !m_item || m_item->m_adjust.Equals(before))
        return;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument)) {
        CString sourcePath;
        doc->GetSourcePath(sourcePath);
        doc->UpdateItem(m_item, sourcePath, TRUE);
    }
    m_item->m_adjust.Broadcast(m_hWnd, m_path);
}

SIZE CImageView::GetZoomedSize()
{
    const SIZE size = GetBitmapSize();
    return SIZE { static_cast<LONG>(static_cast<long long>(size.cx) * m_percent / 100),
        static_cast<LONG>(static_cast<long long>(size.cy) * m_percent / 100) };
}

KitBitmap* CImageView::CopyDisplayBitmap()
{
    if (m_animation.IsRunning())
        return m_animation.CopyShownFrame();
    m_job.LockBitmap();
    KitBitmap* copy = m_bitmap ? CopyBitmap(m_bitmap) : nullptr;
    m_job.UnlockBitmap();
    return copy;
}

void CImageView::ScrollViewTo(POINT pt)
{
    ScrollToPosition(pt);
    UpdateWindow();
}

BOOL CImageView::OnScrollBy(SIZE sizeScroll, BOOL bDoScroll)
{
    const BOOL scrolled = CScrollView::OnScrollBy(sizeScroll, bDoScroll);
    if (m_targetPad)
        m_targetPad->Refresh();
    if (scrolled && bDoScroll) {
        // The handles follow the picture; a zoom rectangle of the old place goes.
        if (m_editMode && m_hotZones)
            m_hotZones->RecalcSelectionRect(nullptr);
        RemoveZoomRect();
    }
    return scrolled;
}

void CImageView::ForgetTargetPad(CTargetWnd* pad)
{
    if (m_targetPad == pad)
        m_targetPad = nullptr;
}

void CImageView::CloseTargetPad()
{
    if (m_targetPad && m_targetPad->m_hWnd)
        m_targetPad->DestroyWindow(); // the object goes with its window
    m_targetPad = nullptr;
}

void CImageView::PopUpTargetPad()
{
    if (!m_bitmap || IsLoading() || !(HasHorizontalBar() || HasVerticalBar()))
        return;
    if (!m_targetPad)
        m_targetPad = new CTargetWnd(this);
    if (!m_targetPad->Show(TRUE))
        m_targetPad = nullptr;
}

void CImageView::OnTargetPad()
{
    if (m_editMode)
        return;
    if (m_targetPad) {
        CloseTargetPad();
        return;
    }
    m_targetPad = new CTargetWnd(this);
    if (!m_targetPad->Show(FALSE))
        m_targetPad = nullptr; // a failed Create deleted the object
}

void CImageView::OnUpdateTargetPad(CCmdUI* pCmdUI)
{
    const BOOL scrolls = (m_mode != kDisplayBestFit && HasVerticalBar()) || HasHorizontalBar();
    pCmdUI->Enable(m_targetPad || (m_bitmap && scrolls && !IsLoading()));
    pCmdUI->SetCheck(m_targetPad ? 1 : 0);
}

void CImageView::OnUpdateEffects(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && m_item && !IsLoading() && !m_animation.IsRunning() && !m_editMode);
}

void CImageView::OnUpdateNeedsStillPicture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && !IsLoading() && !m_animation.IsRunning());
}

void CImageView::StopLoading()
{
    m_job.Stop();
}

void CImageView::ClearView(BOOL freeData)
{
    // The job goes first: it must not be waited for while the bitmap lock is held.
    StopLoading();
    StopAnimation();
    m_animation.DestroyFrames();
    FreeBitmap(m_unadjusted);
    m_unadjusted = nullptr;
    m_pendingEdit = FALSE;
    m_lastPaintedRow = 0;
    // The history edits the bitmap that is about to go: it goes first (the caller has asked
    // about unsaved edits already).
    m_history = nullptr;
    DropSelection();
    RemoveZoomRect();
    m_editMode = FALSE;
    if (m_item)
        m_item->Release();
    m_item = nullptr;
    m_page = 1;
    CloseMovie();
    m_job.LockBitmap();
    // The display bitmap is the view's own in every case (the history edits it in place and
    // the job fills it under the lock), so clearing always frees it.
    (void)freeData;
    FreeBitmap(m_bitmap);
    m_bitmap = nullptr;
    m_job.UnlockBitmap();
    m_path.Empty();
    m_message.Empty();
    ShowItemStatus();
}

// ---- movies ---------------------------------------------------------------------------------

BOOL CImageView::OpenMovie(LPCTSTR path)
{
    if (g_DisableMovies) {
        HANDLE icon = nullptr;
        GetCustomMediaKind(path, &icon);
        if (m_movieIcon)
            DestroyIcon(m_movieIcon);
        m_movieIcon = static_cast<HICON>(icon);
        return TRUE;
    }
    RECT client {};
    GetClientRect(&client);
    auto* player = new CMediaPlayer2;
    if (!player->Create(WS_VISIBLE, client, this, kMoviePlayerId)) {
        delete player;
        return FALSE;
    }
    m_player = player;
    m_playerState = 0;
    m_player->Configure(0);
    if (!m_player->SetFileName(path)) {
        CloseMovie();
        return FALSE;
    }
    UpdateScrollSizes(0, 0);
    m_player->CenterInParent();
    return TRUE;
}

void CImageView::CloseMovie()
{
    if (m_movieIcon) {
        DestroyIcon(m_movieIcon);
        m_movieIcon = nullptr;
    }
    if (!m_player)
        return;
    CMediaPlayer2* player = m_player;
    m_player = nullptr;
    m_playerState = 8;
    if (player->m_hWnd && ::IsWindow(player->m_hWnd)) {
        player->Stop();
        player->SetFileName(nullptr);
        player->DestroyWindow();
    }
    delete player;
    UpdateZoomPane();
}

LRESULT CImageView::OnPlayStateChange(WPARAM, LPARAM lParam)
{
    if (m_player)
        m_playerState = static_cast<DWORD>(lParam);
    return 0;
}

LRESULT CImageView::OnPlayerSizeChange(WPARAM, LPARAM)
{
    if (m_player) {
        UpdateScrollSizes(0, 0);
        m_player->CenterInParent();
    }
    return 0;
}

LRESULT CImageView::OnLButtonDblClk(WPARAM, LPARAM)
{
    RunDefaultAction();
    return 0;
}

void CImageView::RunDefaultAction()
{
    if (m_editMode) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // A movie kept closed (its icon, where the shell has one, stands in): the shell opens it.
    if (g_DisableMovies && !m_player && m_item && !m_path.IsEmpty()
        && GetFormatMediaKind(m_item->m_fileInfo.format) == 2) {
        RunShellCommand(FrameWindow(), kActionShellOpen, m_path, nullptr);
        return;
    }
    // The commands the action codes stand for, by code.
    static constexpr UINT kActionCommands[]
        = { ID_VIEW_OPEN, ID_VIEW_EDIT_MODE, ID_VIEW_FORM, ID_VIEW_FULL_SCREEN, ID_VIEW_EFFECTS,
              ID_VIEW_PROPERTIES, ID_FRAME_CLOSE, ID_VIEW_SHELL_OPEN, ID_VIEW_SHELL_EXPLORE };
    const bool imageWindow = GetImageDoc() != nullptr;
    const DWORD action
        = GetDefaultAction(imageWindow ? kActionContextImageFrame : kActionContextImage);
    if (action >= kActionUserCommand) {
        if (!m_path.IsEmpty())
            RunShellCommand(FrameWindow(), static_cast<int>(action), m_path, nullptr);
        return;
    }
    if (action >= std::size(kActionCommands))
        return;
    if (!imageWindow) {
        if ((action == kActionOpen || action == kActionEdit) && !m_path.IsEmpty()) {
            CString source;
            if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
                doc->GetSourcePath(source);
            RequestOpenWindow(kOpenImage, m_path, source.IsEmpty() ? nullptr : source.GetString(),
                action == kActionEdit ? kImageFlagEdit : 0);
            return;
        }
    } else {
        // The window shows an image already: Open would only lead back here.
        if (action == kActionOpen || !m_bitmap || IsLoading())
            return;
        if (action == kActionClose) {
            ::PostMessage(FrameWindow(), WM_CLOSE, 0, 0);
            return;
        }
        if (action == kActionEdit) {
            SetEditMode(TRUE);
            return;
        }
    }
    SendMessage(WM_COMMAND, kActionCommands[action], 0);
}

// ---- display mode and zoom ------------------------------------------------------------------

SIZE CImageView::GetBitmapSize()
{
    // The load thread may be writing the record: its size is read under the bitmap lock.
    SIZE size {};
    m_job.LockBitmap();
    if (m_bitmap)
        size = SIZE { m_bitmap->Width, m_bitmap->Height };
    m_job.UnlockBitmap();
    return size;
}

int CImageView::ComputeZoom()
{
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
    RECT client {};
    GetClientRect(&client);
    const LONG cw = client.right - client.left;
    const LONG ch = client.bottom - client.top;
    const BOOL upTo100 = ReadSettingDword("Image", "BestToFitUpToActualSize", 1) != 0;
    LONG percent = 100;
    if (m_mode == kDisplayBestFit) {
        RECT fitted {};
        FitRectToFrame(&fitted, &client, width, height, BestFitFlags());
        percent = 100 * (fitted.right - fitted.left) / width;
    } else if (m_mode == kDisplayFitWidth) {
        percent = (upTo100 && width <= cw) ? 100 : 100 * cw / width;
    } else if (m_mode == kDisplayFitHeight) {
        percent = (upTo100 && height <= ch) ? 100 : 100 * ch / height;
    }
    m_percent = static_cast<int>(std::clamp<LONG>(percent, kZoomMin, kZoomMax));
    return m_percent;
}

BOOL CImageView::HasHorizontalBar() const
{
    RECT client {};
    GetClientRect(&client);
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
    if (cx == 0 && cy == 0 && m_player && m_player->m_hWnd) {
        RECT r {};
        m_player->GetWindowRect(&r);
        cx = r.right - r.left;
        cy = r.bottom - r.top;
    } else if (cx == 0 && cy == 0 && m_mode != kDisplayBestFit) {
        m_job.LockBitmap();
        if (m_bitmap) {
            if (m_mode != kDisplayFitWidth)
                cx = static_cast<int>(static_cast<long long>(m_bitmap->Width) * m_percent / 100);
            if (m_mode != kDisplayFitHeight)
                cy = static_cast<int>(static_cast<long long>(m_bitmap->Height) * m_percent / 100);
        }
        m_job.UnlockBitmap();
    }
    SetScrollSizes(MM_TEXT, SIZE { cx, cy });
    UpdateZoomPane();
    if (m_targetPad)
        m_targetPad->Refresh();
}

void CImageView::SetDisplayMode(DWORD mode)
{
    if (mode > kDisplayPercent)
        return;
    RemoveZoomRect();
    m_mode = mode;
    ComputeZoom();
    UpdateScrollSizes(0, 0);
    Invalidate(TRUE);
}

void CImageView::SetZoomPercent(int percent, BOOL keepCentre)
{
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
    SetDisplayMode(percent == 100 ? kDisplayActualSize : kDisplayPercent);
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
        const int step = percent <= 100 ? 1 : percent / 100;
        percent = in ? percent + step : percent - step;
    } else {
        percent = in ? percent * 2 : percent / 2;
    }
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
        SetDisplayMode(m_mode == kDisplayBestFit ? kDisplayActualSize : kDisplayBestFit);
        break;
    case ID_VIEW_ONLY_BEST_FIT:
        if (m_mode != kDisplayBestFit)
            SetDisplayMode(kDisplayBestFit);
        break;
    default:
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
    ZoomBy(id == ID_VIEW_ZOOM_IN || id == ID_VIEW_FINE_ZOOM_IN,
        id == ID_VIEW_FINE_ZOOM_IN || id == ID_VIEW_FINE_ZOOM_OUT);
}

void CImageView::OnZoomCustom()
{
    if (const int percent = ZoomCustomDialog(this, m_percent))
        SetZoomPercent(percent, TRUE);
}

void CImageView::OnUpdateZoomCustom(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && !IsLoading());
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
    pCmdUI->SetCheck(
        m_mode == kDisplayPercent && CommandPercent(pCmdUI->m_nID) == m_percent ? 1 : 0);
}

// ---- painting -------------------------------------------------------------------------------

void CImageView::OnDraw(HDC hDC)
{
    m_job.LockBitmap();
    RECT clip {};
    GetClipBox(hDC, &clip);
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    BOOL painted = FALSE;
    RECT dst {};
    if (m_bitmap && m_bitmap->Data) {
        GetImageRect(m_bitmap->Width, m_bitmap->Height, &dst);
        painted = KitPaintDC(hDC, m_bitmap, nullptr, nullptr, &dst, &clip, SRCCOPY) == KIT_SUCCESS;
    }
    if (painted) {
        HGDIOBJ old = SelectObject(hDC, background);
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
    if (painted && m_editMode)
        DrawSelection(hDC, dst);
    m_job.UnlockBitmap();
    if (m_zoomTracker) {
        // The tracker keeps client coordinates.
        POINT origin {};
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
    ITextTemplate* engine = nullptr;
    if (FAILED(CreateTextTemplateEngine(&engine)) || !engine)
        return text;
    TemplateValueList values;
    AddSpecialTemplateFields(values,
        kTemplateImagePage | kTemplateTotalImagePages | kTemplateTotalImages | kTemplateImageIndex,
        FALSE, FALSE);
    CString number;
    number.Format("%d", m_page);
    SetTemplateValue(values, kTemplateImagePage, number);
    const DWORD pages = m_item ? std::max<DWORD>(m_item->m_fileInfo.pageCount, 1) : 1;
    number.Format("%u", static_cast<unsigned>(pages));
    SetTemplateValue(values, kTemplateTotalImagePages, number);
    if (const CImageDoc* doc = GetImageDoc(); doc && doc->GetImageList()) {
        const CStringArray& list = *doc->GetImageList();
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
    FreeTemplateValues(values);
    engine->Release();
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
    if (!!m_editMode == !!on)
        return;
    if (on) {
        if (m_animation.IsRunning()) {
            MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        if (!m_bitmap || IsLoading()) {
            if (IsLoading())
                m_pendingEdit = TRUE;
            else
                MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
    }
    BYTE saved = FALSE;
    if (!CanLeaveImage(&saved))
        return;
    m_editMode = on ? TRUE : FALSE;
    if (!on) {
        const BOOL selected = HasSelection();
        BOOL reverted = FALSE;
        if (!saved && m_history && m_history->IsModified()) {
            const LONG w = m_bitmap ? m_bitmap->Width : 0;
            const LONG h = m_bitmap ? m_bitmap->Height : 0;
            reverted = SUCCEEDED(m_history->Revert());
            AfterEditStep(w, h);
        }
        DropSelection();
        m_history = nullptr;
        if (auto* frame = dynamic_cast<CImageFrame*>(GetParentFrame()); frame && InImageWindow())
            frame->SetEditorResources(FALSE);
        if (reverted || selected)
            Invalidate(TRUE);
        return;
    }
    CloseTargetPad();
    // The picture as shown, adjusted or not, is what the editor changes.
    FreeBitmap(m_unadjusted);
    m_unadjusted = nullptr;
    if (FAILED(CreateEditHistory(m_history.ReleaseAndGetAddressOf())) || !m_history
        || FAILED(m_history->SetBitmap(m_bitmap))) {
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
    if (!m_editMode || !m_history)
        return FALSE;
    ComPtr<IImageFunction> function = ComPtr<IImageFunction>::Adopt(m_history->CreateFunction(id));
    if (!function)
        return FALSE;
    const LONG w = m_bitmap->Width;
    const LONG h = m_bitmap->Height;
    // A dialog that computed the result already hands back the picture as it was.
    KitBitmap* before = nullptr;
    if (!noDialog && function->HasParameters() && HasParameterDialog(id)) {
        const INT_PTR answer = function->ShowSettingsDialog(
            m_hWnd, m_selection.Get(), id != kFunctionResize, m_bitmap, &before, nullptr, nullptr);
        if (answer != IDOK) {
            FreeBitmap(before);
            return FALSE;
        }
    }
    m_history->RememberSettings(function.Get());
    HRESULT hr = S_OK;
    {
        CWaitCursor wait;
        m_job.LockBitmap();
        hr = m_history->AddAndApply(
            function.Get(), m_selection.Get(), function->GetName(), before ? &before : nullptr);
        m_job.UnlockBitmap();
    }
    // A selection does not survive the picture's geometry changing under it.
    if (function->IsGeometric())
        ClearSelection();
    if (before) {
        // Not taken by the history: the picture goes back as it was.
        if (FAILED(hr)) {
            m_job.LockBitmap();
            KitFreeBitmap(m_bitmap);
            *m_bitmap = *before;
            m_job.UnlockBitmap();
            delete before;
        } else {
            FreeBitmap(before);
        }
    }
    if (FAILED(hr)) {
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
    AfterEditStep(0, 0);
    Invalidate(TRUE);
    return 1;
}

// ---- the selection ----------------------------------------------------------------------------

RECT CImageView::GetClientImageRect()
{
    const SIZE size = GetBitmapSize();
    if (size.cx <= 0 || size.cy <= 0)
        return RECT {};
    RECT image {};
    GetImageRect(size.cx, size.cy, &image);
    const POINT scroll = GetScrollPosition();
    OffsetRect(&image, -scroll.x, -scroll.y);
    return image;
}

RECT CImageView::ClientToBitmap(const RECT& client)
{
    const SIZE size = GetBitmapSize();
    RECT r = MapEdges(client, GetClientImageRect(), RECT { 0, 0, size.cx, size.cy });
    r.left = std::clamp<LONG>(r.left, 0, size.cx);
    r.right = std::clamp<LONG>(r.right, 0, size.cx);
    r.top = std::clamp<LONG>(r.top, 0, size.cy);
    r.bottom = std::clamp<LONG>(r.bottom, 0, size.cy);
    return r;
}

RECT CImageView::BitmapToClient(const RECT& bitmap)
{
    const SIZE size = GetBitmapSize();
    return MapEdges(bitmap, RECT { 0, 0, size.cx, size.cy }, GetClientImageRect());
}

BOOL CImageView::HasSelection()
{
    return m_selection && m_bitmap && !m_selection->IsEmpty(m_bitmap);
}

void CImageView::ClearSelection()
{
    if (m_selection)
        m_selection->Clear();
    if (m_hotZones)
        m_hotZones->RemoveAllZones();
}

void CImageView::DropSelection()
{
    if (m_hotZones) {
        m_hotZones->CancelDrag();
        delete m_hotZones;
        m_hotZones = nullptr;
    }
    m_selection = nullptr;
}

LRESULT CImageView::OnHotZoneList(WPARAM wParam, LPARAM lParam)
{
    if (!m_editMode || !m_selection || !m_hotZones || !lParam)
        return 0;
    switch (wParam) {
    case kHotZoneResult: {
        const RECT shape = ClientToBitmap(*reinterpret_cast<const RECT*>(lParam));
        if (IsRectEmpty(&shape)) {
            ClearSelection();
        } else if (!m_hotZones->GetCurrentZone(nullptr)) {
            if (m_selectionMode == kSelectEllipse)
                m_selection->AddEllipse(&shape, 0);
            else
                m_selection->AddRectangle(&shape, 0);
            m_hotZones->AddZone(nullptr, 0, 0);
            m_hotZones->SelectZone(0);
        } else {
            m_selection->SetSingleRectangle(&shape);
            m_hotZones->RecalcSelectionRect(nullptr);
        }
        Invalidate(FALSE);
        return 1;
    }
    case kHotZoneQueryRect: {
        auto* query = reinterpret_cast<HotZoneQuery*>(lParam);
        RECT shape {};
        if (query->zoneId != 0 || !m_selection->GetSingleRectangle(&shape))
            return 0;
        query->rect = BitmapToClient(shape);
        return 1;
    }
    case kHotZoneQueryLimits:
        *reinterpret_cast<RECT*>(lParam) = GetClientImageRect();
        return 1;
    default:
        return 0;
    }
}

void CImageView::DrawSelection(HDC hDC, const RECT& dst)
{
    // Called under the bitmap lock while painting, with the DC in scrolled coordinates.
    if (!m_selection || !m_selection->GetShapeCount())
        return;
    CBitmapRegion region;
    RECT bounds {};
    if (FAILED(m_selection->AddToBitmap(m_bitmap, &region)) || !region.GetBounds(&bounds))
        return;
    const LONG bw = m_bitmap->Width;
    const LONG bh = m_bitmap->Height;
    const LONG dw = dst.right - dst.left;
    const LONG dh = dst.bottom - dst.top;
    if (dw > 0 && dh > 0) {
        // The outline in screen pixels: a shown pixel inside the selection next to one that
        // is not, dashed black and white so that it shows on any picture.
        auto inside = [&](LONG x, LONG y) {
            if (x < dst.left || y < dst.top || x >= dst.right || y >= dst.bottom)
                return false;
            const LONG bx = LONG((long long)(x - dst.left) * bw / dw);
            const LONG by = LONG((long long)(y - dst.top) * bh / dh);
            return region.Contains(bx, by);
        };
        RECT clip {};
        GetClipBox(hDC, &clip);
        RECT shown {};
        shown.left = dst.left + LONG((long long)bounds.left * dw / bw) - 1;
        shown.top = dst.top + LONG((long long)bounds.top * dh / bh) - 1;
        shown.right = dst.left + LONG(((long long)bounds.right * dw + bw - 1) / bw) + 1;
        shown.bottom = dst.top + LONG(((long long)bounds.bottom * dh + bh - 1) / bh) + 1;
        IntersectRect(&shown, &shown, &clip);
        for (LONG y = shown.top; y < shown.bottom; ++y) {
            for (LONG x = shown.left; x < shown.right; ++x) {
                if (!inside(x, y))
                    continue;
                if (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1))
                    continue;
                SetPixel(hDC, x, y, ((x + y) / 4) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            }
        }
    }
    if (m_hotZones) {
        // The picture may have moved or changed its size since the handles were placed.
        m_hotZones->RecalcSelectionRect(nullptr);
        POINT origin {};
        SetViewportOrgEx(hDC, 0, 0, &origin);
        m_hotZones->DrawHandles(hDC);
        SetViewportOrgEx(hDC, origin.x, origin.y, nullptr);
    }
}

LRESULT CImageView::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    const UINT hit = LOWORD(lParam);
    if (reinterpret_cast<HWND>(wParam) != m_hWnd)
        return Default();
    if (m_panning) {
        ::SetCursor(LibraryCursor(kCursorHand));
        return TRUE;
    }
    if (m_editMode && m_hotZones) {
        if (hit == HTCLIENT && m_hotZones->OnSetCursor(hit))
            return TRUE;
        if (hit == HTCLIENT
            && (m_selectionMode == kSelectRectangle || m_selectionMode == kSelectEllipse)) {
            ::SetCursor(LibraryCursor(m_selectionMode == kSelectRectangle ? kCursorSelectRectangle
                                                                          : kCursorSelectEllipse));
            return TRUE;
        }
    } else if (!m_editMode && IsLoading()) {
        ::SetCursor(::LoadCursor(nullptr, IDC_APPSTARTING));
        return TRUE;
    } else if (!m_editMode && hit == HTSIZE && m_bitmap && !m_animation.IsRunning()
        && m_mode != kDisplayBestFit) {
        ::SetCursor(LibraryCursor(kCursorSizeBox));
        return TRUE;
    } else if (!m_editMode && hit == HTCLIENT && m_zoomTracker) {
        POINT p {};
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        if (PtInRect(&m_zoomTracker->m_rect, p)) {
            ::SetCursor(LibraryCursor(kCursorZoom));
            return TRUE;
        }
    }
    return Default();
}

LRESULT CImageView::OnCancelDrag(WPARAM wParam, LPARAM lParam)
{
    if (m_hotZones)
        m_hotZones->CancelDrag();
    return OnEndPanOnly(wParam, lParam);
}

LRESULT CImageView::OnKeyDown(WPARAM wParam, LPARAM)
{
    if (wParam == VK_ESCAPE && m_hotZones && m_hotZones->CancelDrag())
        return 0;
    return Default();
}

void CImageView::OnSelectionMode(UINT id)
{
    const DWORD mode = id - ID_SELECT_NONE;
    if (!m_editMode || mode == m_selectionMode)
        return;
    m_selectionMode = mode;
    ClearSelection();
    Invalidate(TRUE);
}

void CImageView::OnUpdateSelectionMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_editMode);
    pCmdUI->SetCheck(pCmdUI->m_nID - ID_SELECT_NONE == m_selectionMode ? 1 : 0);
}

void CImageView::OnSelectionCycle()
{
    // None -> rectangle -> ellipse -> none; the other shapes go back to none.
    const UINT next = m_selectionMode == kSelectNone ? ID_SELECT_RECTANGLE
        : m_selectionMode == kSelectRectangle        ? ID_SELECT_ELLIPSE
                                                     : ID_SELECT_NONE;
    OnSelectionMode(next);
}

void CImageView::OnUnselect()
{
    if (!m_editMode)
        return;
    ClearSelection();
    Invalidate(TRUE);
}

void CImageView::OnSelectAll()
{
    if (!m_editMode || !m_selection || !m_bitmap)
        return;
    ClearSelection();
    const RECT all { 0, 0, m_bitmap->Width, m_bitmap->Height };
    m_selection->AddRectangle(&all, 0);
    m_hotZones->GetTracker().m_shape = kFeedbackRectangle;
    m_hotZones->AddZone(nullptr, 0, 0);
    m_hotZones->SelectZone(0);
    Invalidate(TRUE);
}

void CImageView::OnSwapSelection()
{
    if (!m_editMode || !m_selection || !m_bitmap)
        return;
    if (!HasSelection()) {
        OnSelectAll();
        return;
    }
    const RECT all { 0, 0, m_bitmap->Width, m_bitmap->Height };
    m_selection->AddRectangle(&all, 4);
    m_hotZones->RecalcSelectionRect(nullptr);
    Invalidate(TRUE);
}

void CImageView::OnSelectionCopy()
{
    if (!HasSelection() || !OpenClipboard(m_hWnd))
        return;
    KitBitmap part {};
    m_job.LockBitmap();
    const bool copied = CopySelectionBitmap(m_bitmap, m_selection.Get(), &part);
    m_job.UnlockBitmap();
    if (copied) {
        EmptyClipboard();
        if (HGLOBAL dib = KitConvertToDIB(&part); dib && !SetClipboardData(CF_DIB, dib))
            GlobalFree(dib);
        KitFreeBitmap(&part);
    }
    CloseClipboard();
}

void CImageView::OnSelectionCut()
{
    if (!HasSelection() || !m_history)
        return;
    OnSelectionCopy();
    ComPtr<IImageFunction> fill;
    if (FAILED(CreateImageFunction(fill.ReleaseAndGetAddressOf(), kFunctionFill)))
        return;
    PropertyValue color;
    color.SetScalar(PVK_UINT32, m_editorBackground);
    fill->SetParameter(PID_FILL_COLOR, color);
    const LONG w = m_bitmap->Width;
    const LONG h = m_bitmap->Height;
    m_job.LockBitmap();
    const HRESULT hr = m_history->AddAndApply(fill.Get(), m_selection.Get(), "Cut", nullptr);
    m_job.UnlockBitmap();
    if (SUCCEEDED(hr)) {
        AfterEditStep(w, h);
        Invalidate(TRUE);
    }
}

void CImageView::OnSelectionCopyToFile()
{
    if (!HasSelection())
        return;
    auto* part = new KitBitmap {};
    m_job.LockBitmap();
    const bool copied = CopySelectionBitmap(m_bitmap, m_selection.Get(), part);
    m_job.UnlockBitmap();
    if (copied) {
        char path[MAX_PATH] = {};
        ShowSaveImageDialog(FrameWindow(), path, part, 0, TRUE);
    }
    FreeBitmap(copied ? part : nullptr);
    if (!copied)
        delete part;
}

void CImageView::OnEditorBackground()
{
    COLORREF color = m_editorBackground;
    if (m_editMode && PickColor(m_hWnd, &color) && color != m_editorBackground) {
        m_editorBackground = color;
        WriteSettingDword("Editor", "BackgroundColor", color);
    }
}

void CImageView::OnEditorRedraw()
{
    Invalidate(TRUE);
    UpdateWindow();
}

void CImageView::OnRedEyeTool()
{
    if (HasSelection())
        ApplyImageFunction(kFunctionRedEye, TRUE);
}

void CImageView::OnUpdateNeedsSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_editMode && HasSelection());
}

void CImageView::OnUpdateEditorCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_editMode && m_bitmap);
}

// ---- the zoom rectangle -----------------------------------------------------------------------

void CImageView::RemoveZoomRect()
{
    if (!m_zoomTracker)
        return;
    delete m_zoomTracker;
    m_zoomTracker = nullptr;
    if (m_hWnd)
        Invalidate(TRUE);
}

BOOL CImageView::TrackZoomRect(POINT point, BOOL ctrl)
{
    if (!(ctrl || m_zoomTracker) || !m_bitmap || IsLoading())
        return FALSE;
    const RECT image = GetClientImageRect();
    if (!PtInRect(&image, point))
        return FALSE;
    const BOOL existed = m_zoomTracker != nullptr;
    const RECT before = existed ? m_zoomTracker->m_rect : RECT {};
    if (!m_zoomTracker)
        m_zoomTracker = new CRectTracker(&image, CRectTracker::dottedLine);
    if (m_zoomTracker->TrackRubberBand(this, point, TRUE)) {
        RECT& r = m_zoomTracker->m_rect;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        IntersectRect(&r, &r, &image);
        Invalidate(TRUE);
        return TRUE;
    }
    // A click: the rectangle goes; inside it, the view first zooms to it.
    delete m_zoomTracker;
    m_zoomTracker = nullptr;
    if (existed && PtInRect(&before, point)) {
        const RECT pixels = ClientToBitmap(before);
        const LONG pw = pixels.right - pixels.left;
        const LONG ph = pixels.bottom - pixels.top;
        if (pw > 0 && ph > 0) {
            RECT client {};
            GetClientRect(&client);
            const long long byWidth = (long long)(client.right - client.left) * 100 / pw;
            const long long byHeight = (long long)(client.bottom - client.top) * 100 / ph;
            const int percent
                = int(std::clamp<long long>(std::min(byWidth, byHeight), kZoomMin, kZoomMax));
            SetZoomPercent(percent, FALSE);
            ScrollToPosition(POINT { LONG((long long)pixels.left * percent / 100),
                LONG((long long)pixels.top * percent / 100) });
        }
    }
    Invalidate(TRUE);
    return TRUE;
}

void CImageView::AfterEditStep(LONG oldWidth, LONG oldHeight)
{
    if (!m_bitmap || !m_item)
        return;
    m_item->m_fileInfo.width = static_cast<DWORD>(m_bitmap->Width);
    m_item->m_fileInfo.height = static_cast<DWORD>(m_bitmap->Height);
    m_item->m_fileInfo.bitsPerPixel = static_cast<DWORD>(m_bitmap->BitsPerPixel);
    ComputeZoom();
    if (m_bitmap->Width != oldWidth || m_bitmap->Height != oldHeight)
        UpdateScrollSizes(0, 0);
    ShowItemStatus();
    UpdateZoomPane();
}

void CImageView::ShowItemStatus()
{
    auto* frame = dynamic_cast<CImageFrame*>(GetParentFrame());
    if (!frame)
        return;
    if (!m_item) {
        frame->ClearStatusPane(3);
        frame->ClearStatusPane(5);
        frame->ClearStatusPane(6);
        return;
    }
    frame->SetStatusPane(3, reinterpret_cast<DWORD_PTR>(m_path.GetString()), 0);
    frame->SetStatusPane(5, static_cast<DWORD_PTR>(m_item->m_fileSize), 0);
    if (m_animation.GetFrameCount() > 1) {
        ShowFrameStatus();
        return;
    }
    const DWORD pages = std::max<DWORD>(m_item->m_fileInfo.pageCount, 1);
    frame->SetStatusPane(
        6, MAKELONG(m_item->m_fileInfo.width, m_item->m_fileInfo.height), MAKELONG(m_page, pages));
}

void CImageView::UpdateZoomPane()
{
    if (auto* frame = dynamic_cast<CImageFrame*>(GetParentFrame()))
        frame->SetStatusPane(7,
            m_player       ? 100
                : m_bitmap ? static_cast<DWORD_PTR>(m_percent)
                           : 0,
            0);
}

BOOL CImageView::IsModified()
{
    return m_editMode && m_history && m_history->IsModified();
}

BOOL CImageView::CanLeaveImage(BYTE* saved)
{
    if (saved)
        *saved = FALSE;
    if (!IsModified())
        return TRUE;
    const int answer = AppMessageBox(
        FrameWindow(), LoadResString(kStringImageChanged), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDYES) {
        const BOOL ok = SaveEdited(m_path);
        if (saved)
            *saved = ok ? TRUE : FALSE;
        return ok;
    }
    return answer == IDNO;
}

BOOL CImageView::SaveEdited(LPCTSTR path)
{
    if (!m_history || !m_bitmap || !m_item || !path || !*path)
        return FALSE;
    // The picture goes back in its file's own format (a multi-page file keeps its other
    // pages), written beside the target and renamed over it once whole: a failed save leaves
    // the original untouched. A format that cannot hold the edited picture is refused.
    const CImageFileInfo& info = m_item->m_fileInfo;
    const FILETIME& fileTime = m_item->m_fileTime;
    const bool keepDate
        = g_KeepOrigDateWhileSaving && (fileTime.dwLowDateTime || fileTime.dwHighDateTime);
    m_job.LockBitmap();
    const int written = CanSaveInOwnFormat(m_bitmap, info)
        ? SaveEditedImage(path, m_bitmap, info, m_page, keepDate ? &fileTime : nullptr)
        : 0;
    m_job.UnlockBitmap();
    if (written != 1) {
        AppMessageBox(
            FrameWindow(), FormatResString(kStringCannotSave, path), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The window shows what the file now holds; the edited picture stays when it cannot be
    // read back.
    const int page = info.pageCount > 1 ? m_page : 1;
    CImageFileInfo reloadedInfo;
    KitBitmap* reloaded = ReloadSavedImage(path, page, &reloadedInfo);
    if (!reloaded) {
        AppMessageBox(FrameWindow(), "Cannot reload file after saving", MB_OK | MB_ICONHAND);
        return FALSE;
    }
    m_job.LockBitmap();
    KitMoveBitmap(m_bitmap, reloaded);
    m_job.UnlockBitmap();
    FreeBitmap(reloaded); // the record alone: its picture now is the view's
    m_item->m_fileInfo = reloadedInfo;
    AfterSave(path);
    return TRUE;
}

void CImageView::AfterSave(LPCTSTR path)
{
    m_history->MarkSaved();
    RemoveFromImageCache(path);
    if (m_path != path) {
        m_path = path;
        m_item->m_path = path;
        if (CImageDoc* doc = GetImageDoc())
            doc->SetPathNameOnly(path);
    }
    Invalidate(TRUE);
    // Every other window showing the file reloads what it now holds.
    if (GetImageDoc()) {
        auto* record = new BroadcastRecord;
        record->strings.Add(path);
        if (!PostBroadcast(kBroadcastFileChanged, m_hWnd, record))
            delete record;
    }
}

void CImageView::OnSaveAs()
{
    if (!m_bitmap || !m_item || IsLoading())
        return;
    char path[MAX_PATH] = {};
    strncpy(path, m_path, sizeof path - 1);
    const DWORD format = m_item->m_fileInfo.format < 8192 ? m_item->m_fileInfo.format : 0;
    if (m_editMode && m_history) {
        // The edited picture under a new name: the history is saved there.
        if (ShowSaveImageDialog(FrameWindow(), path, m_bitmap, format, FALSE) == 1)
            AfterSave(path);
        return;
    }
    KitBitmap* copy = CopyDisplayBitmap();
    // The shown page with its item: a picture of several pages can be saved whole.
    SaveImageSource source;
    source.item = m_item;
    source.page = m_page;
    source.path = m_path;
    const int saved = ShowSaveImageDialogEx(
        FrameWindow(), path, copy, format, TRUE, &m_item->m_fileTime, &source);
    FreeBitmap(copy);
    if (saved == 1)
        CImageThread::Start(path, nullptr, 0, TRUE);
}

void CImageView::OnUpdateSaveAs(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && m_item && !IsLoading());
}

void CImageView::OnEditModeCommand()
{
    SetEditMode(!m_editMode);
}

void CImageView::OnUndo()
{
    if (m_history && SUCCEEDED(m_history->Undo())) {
        AfterEditStep(0, 0);
        Invalidate(TRUE);
    }
}

void CImageView::OnRedo()
{
    if (m_history && SUCCEEDED(m_history->Redo())) {
        AfterEditStep(0, 0);
        Invalidate(TRUE);
    }
}

void CImageView::OnSave()
{
    if (IsModified())
        SaveEdited(m_path);
}

void CImageView::OnUpdateUndo(CCmdUI* pCmdUI)
{
    CString name;
    const BOOL can = m_history && m_history->GetUndoName(name);
    if (pCmdUI->m_nID == ID_EDIT_UNDO_STEP)
        pCmdUI->SetText(can ? "Undo (" + name + ")\tCtrl+Z" : CString("Undo\tCtrl+Z"));
    pCmdUI->Enable(can);
}

void CImageView::OnUpdateRedo(CCmdUI* pCmdUI)
{
    CString name;
    pCmdUI->Enable(m_history && m_history->GetRedoName(name));
}

void CImageView::OnRedoRepeat()
{
    if (!m_history)
        return;
    DWORD counters[4] {};
    m_history->GetCounters(counters);
    CWaitCursor wait;
    const LONG w = m_bitmap ? m_bitmap->Width : 0;
    const LONG h = m_bitmap ? m_bitmap->Height : 0;
    m_job.LockBitmap();
    const HRESULT hr = counters[1] < counters[0] ? m_history->Redo() : m_history->Repeat();
    m_job.UnlockBitmap();
    if (SUCCEEDED(hr)) {
        AfterEditStep(w, h);
        Invalidate(TRUE);
    }
}

void CImageView::OnUpdateRedoRepeat(CCmdUI* pCmdUI)
{
    CString name;
    if (m_history && m_history->GetRedoName(name)) {
        pCmdUI->SetText("Redo (" + name + ")\tCtrl+Y");
        pCmdUI->Enable(TRUE);
    } else if (m_history && m_history->GetRepeatName(name)) {
        pCmdUI->SetText("Repeat (" + name + ")\tCtrl+Y");
        pCmdUI->Enable(TRUE);
    } else {
        pCmdUI->SetText("Redo/Repeat\tCtrl+Y");
        pCmdUI->Enable(FALSE);
    }
}

void CImageView::OnRevert()
{
    if (!m_history || !m_history->IsChanged())
        return;
    if (AppMessageBox(FrameWindow(), LoadResString(kStringRevert),
            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
        != IDYES)
        return;
    CWaitCursor wait;
    const LONG w = m_bitmap ? m_bitmap->Width : 0;
    const LONG h = m_bitmap ? m_bitmap->Height : 0;
    m_job.LockBitmap();
    const HRESULT hr = m_history->Revert();
    m_job.UnlockBitmap();
    if (SUCCEEDED(hr)) {
        AfterEditStep(w, h);
        Invalidate(TRUE);
    }
}

void CImageView::OnUpdateRevert(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_history && m_history->IsChanged());
}

void CImageView::OnUpdateSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsModified());
}

void CImageView::OnUpdateEditMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bitmap && !IsLoading());
    pCmdUI->SetCheck(m_editMode ? 1 : 0);
}

DWORD CImageView::FunctionOfCommand(UINT command)
{
    for (const FunctionCommand& row : kFunctionCommands) {
        if (row.command == command)
            return row.function;
    }
    return 0;
}

void CImageView::OnFunctionCommand(UINT id)
{
    if (const DWORD function = FunctionOfCommand(id))
        ApplyImageFunction(function, FALSE);
}

void CImageView::OnUpdateFunctionCommand(CCmdUI* pCmdUI)
{
    const DWORD function = FunctionOfCommand(pCmdUI->m_nID);
    const BOOL needsSelection = function == kFunctionRedEye || function == kFunctionCropBySelection;
    pCmdUI->Enable(m_editMode && m_history && function && IsImageFunctionBuilt(function)
        && (!needsSelection || HasSelection()));
}

// ---- file, page and clipboard commands --------------------------------------------------------

void CImageView::ShowPage(int page)
{
    if (!m_item || page < 1 || page == m_page
        || page > static_cast<int>(m_item->m_fileInfo.pageCount))
        return;
    CString source;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->GetSourcePath(source);
    CImageItem* item = GetItemForFile(m_path, source, nullptr);
    if (!item)
        return;
    ShowItem(item, kShowSnap | kShowOpening, page);
    item->Release();
}

void CImageView::ReloadPage(int page)
{
    CString source;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->GetSourcePath(source);
    const CString path = m_path;
    RemoveFromImageCache(path);
    CImageItem* item = GetItemForFile(path, source, nullptr);
    if (!item)
        return;
    ShowItem(item, 0, std::max(page, 1));
    item->Release();
}

void CImageView::OnPageEdit(UINT id)
{
    if (!m_bitmap || !m_item || IsLoading() || m_editMode || m_path.IsEmpty())
        return;
    const CString path = m_path;
    const int page = m_page;
    const int pages = static_cast<int>(std::max<DWORD>(m_item->m_fileInfo.pageCount, 1));
    // A picture file to add, chosen in the open dialog from the shown file's folder.
    auto choose = [&](CString& chosen) {
        char buffer[MAX_PATH] = {};
        strncpy(buffer, path, sizeof buffer - 1);
        if (ShowOpenImageDialog(m_hWnd, buffer) != 1)
            return false;
        chosen = buffer;
        return true;
    };
    auto fail = [&](UINT text, int result) {
        if (result >= 1)
            return false;
        AppMessageBox(FrameWindow(), LoadResString(text), MB_OK | MB_ICONERROR);
        return true;
    };
    CString chosen;
    switch (id) {
    case ID_PAGE_INSERT:
        if (choose(chosen)
            && !fail(kStringCannotInsertPage, InsertImagePages(path, page, chosen, -1, nullptr)))
            ReloadPage(page);
        break;
    case ID_PAGE_APPEND:
        if (choose(chosen)
            && !fail(kStringCannotInsertPage, AppendImagePages(path, chosen, -1, nullptr)))
            ReloadPage(pages + 1);
        break;
    case ID_PAGE_REPLACE:
        if (choose(chosen)
            && !fail(kStringCannotReplacePage, ReplaceImagePages(path, page, chosen, -1, nullptr)))
            ReloadPage(page);
        break;
    case ID_PAGE_DELETE:
        if (AppMessageBox(
                FrameWindow(), LoadResString(kStringAskDeletePage), MB_YESNO | MB_ICONEXCLAMATION)
                == IDYES
            && !fail(kStringCannotDeletePage, DeleteImagePage(path, page)))
            ReloadPage(std::min(page, pages - 1));
        break;
    case ID_PAGE_FORWARD:
    case ID_PAGE_BACKWARD: {
        const BOOL forward = id == ID_PAGE_FORWARD;
        if (!fail(kStringCannotMovePage, MoveImagePage(path, page, forward)))
            ReloadPage(forward ? page + 1 : page - 1);
        break;
    }
    default:
        break;
    }
}

void CImageView::OnUpdatePageEdit(CCmdUI* pCmdUI)
{
    BOOL can = m_bitmap && m_item && !IsLoading() && !m_editMode && !m_path.IsEmpty();
    if (can) {
        switch (pCmdUI->m_nID) {
        case ID_PAGE_INSERT:
            can = CanInsertImagePages(m_path, m_page);
            break;
        case ID_PAGE_APPEND:
            can = CanAppendImagePages(m_path);
            break;
        case ID_PAGE_REPLACE:
            can = CanReplaceImagePages(m_path, m_page);
            break;
        case ID_PAGE_DELETE:
            can = CanDeleteImagePage(m_path, m_page);
            break;
        default:
            can = CanMoveImagePage(m_path, m_page, pCmdUI->m_nID == ID_PAGE_FORWARD);
            break;
        }
    }
    pCmdUI->Enable(can);
}

void CImageView::OnRefresh()
{
    Refresh();
}

void CImageView::OnPage(UINT id)
{
    if (m_animation.GetFrameCount() > 1) {
        // A stopped animation steps through its frames.
        if (!m_editMode
            && (id == ID_VIEW_NEXT_PAGE ? m_animation.NextFrame() : m_animation.PrevFrame()))
            ShowAnimationFrame();
        return;
    }
    ShowPage(id == ID_VIEW_NEXT_PAGE ? m_page + 1 : m_page - 1);
}

void CImageView::OnCopy()
{
    if (m_path.IsEmpty() || !OpenClipboard(m_hWnd))
        return;
    SetClipboardDropEffect(1);
    CStringArray files;
    files.Add(m_path);
    if (HGLOBAL drop = MakeDropFilesHandle(files)) {
        if (!SetClipboardData(CF_HDROP, drop))
            GlobalFree(drop);
    }
    m_job.LockBitmap();
    HGLOBAL dib = m_bitmap ? KitConvertToDIB(m_bitmap) : nullptr;
    m_job.UnlockBitmap();
    if (dib && !SetClipboardData(CF_DIB, dib))
        GlobalFree(dib);
    const size_t size = static_cast<size_t>(m_path.GetLength()) + 1;
    if (HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (void* bytes = GlobalLock(text)) {
            memcpy(bytes, static_cast<LPCTSTR>(m_path), size);
            GlobalUnlock(text);
            if (!SetClipboardData(CF_TEXT, text))
                GlobalFree(text);
        } else {
            GlobalFree(text);
        }
    }
    CloseClipboard();
}

void CImageView::OnPaste()
{
    if (m_editMode || !HasFileDropData() || !OpenClipboard(m_hWnd))
        return;
    CStringArray files;
    if (HGLOBAL drop = GetClipboardData(CF_HDROP))
        GetDroppedImageFiles(drop, files);
    CloseClipboard();
    CStringArray images;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        if (GetFileTypeName(files[i], nullptr) != -1)
            images.Add(files[i]);
    if (images.GetSize() > 0)
        if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
            doc->OpenFiles(images);
}

void CImageView::OnShellCommand(UINT id)
{
    if (!m_path.IsEmpty())
        RunShellCommand(FrameWindow(), id == ID_VIEW_SHELL_OPEN ? 7 : 8, m_path, nullptr);
}

void CImageView::OnUpdateNeedsPath(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_path.IsEmpty());
}

void CImageView::OnUpdatePage(CCmdUI* pCmdUI)
{
    const BOOL next = pCmdUI->m_nID == ID_VIEW_NEXT_PAGE;
    if (const int frames = m_animation.GetFrameCount(); frames > 1) {
        const int index = m_animation.GetCurrentIndex();
        pCmdUI->Enable(
            !m_animation.IsRunning() && !m_editMode && (next ? index < frames - 1 : index > 0));
        return;
    }
    const int pages = m_item ? static_cast<int>(m_item->m_fileInfo.pageCount) : 0;
    pCmdUI->Enable(m_bitmap && !IsLoading() && (next ? m_page < pages : m_page > 1));
}

void CImageView::OnUpdateCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_path.IsEmpty() && !IsLoading());
}

void CImageView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_editMode && HasFileDropData());
}

// ---- the wheel --------------------------------------------------------------------------------

LRESULT CImageView::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const UINT keys = LOWORD(wParam);
    if (keys & MK_CONTROL) {
        // A turn towards the user enlarges.
        ZoomBy(delta < 0, TRUE);
        return 0;
    }
    const BOOL scroll = (keys & MK_SHIFT)
        || (!ReadSettingDword("General", "TreatWheelAsMoving", 0) && HasVerticalBar());
    if (scroll) {
        OnScrollBy(SIZE { 0, -delta * std::max<LONG>(m_lineDev.cy, 1) * 3 / WHEEL_DELTA }, TRUE);
        return 0;
    }
    if (InImageWindow() && !m_editMode)
        ::PostMessage(m_hWnd, WM_CORVA_IMAGE_WHEEL, 0, delta < 0 ? kActionNext : kActionPrevious);
    return 0;
}

// ---- frame sizing -----------------------------------------------------------------------------

void CImageView::SnapToImage()
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame || (!m_player && (!m_bitmap || m_mode == kDisplayBestFit)))
        return;
    if (InImageWindow() && ::IsZoomed(frame->m_hWnd))
        ::ShowWindow(frame->m_hWnd, SW_RESTORE);
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Where the desktop's window manager draws the caption and borders around the window,
    // outside the rectangle the window has here, they must fit into the work area too (it
    // places that frame where the window is asked to be, so the window itself gets less room).
    {
        RECT outer {};
        ::GetWindowRect(frame->m_hWnd, &outer);
        POINT origin {};
        ::ClientToScreen(frame->m_hWnd, &origin);
        const LONG style = ::GetWindowLong(frame->m_hWnd, GWL_STYLE);
        const LONG menu = ::GetMenu(frame->m_hWnd) ? GetSystemMetrics(SM_CYMENU) : 0;
        const LONG caption = GetSystemMetrics(SM_CYCAPTION);
        if ((style & WS_CAPTION) == WS_CAPTION && origin.y - outer.top < caption + menu) {
            const LONG fx = GetSystemMetrics(SM_CXFRAME);
            const LONG fy = GetSystemMetrics(SM_CYFRAME);
            work.right -= 2 * fx;
            work.bottom -= caption + 2 * fy;
        }
    }
    // Into the work area: moved inside, and cut where it is larger.
    auto fitToWork = [&](RECT& r, BOOL* cutWidth, BOOL* cutHeight) {
        const LONG workW = work.right - work.left;
        const LONG workH = work.bottom - work.top;
        *cutWidth = r.right - r.left > workW;
        *cutHeight = r.bottom - r.top > workH;
        const LONG w = std::min(r.right - r.left, workW);
        const LONG h = std::min(r.bottom - r.top, workH);
        const LONG left = std::clamp(r.left, work.left, work.right - w);
        const LONG top = std::clamp(r.top, work.top, work.bottom - h);
        r = RECT { left, top, left + w, top + h };
    };
    for (int round = 0; round < 5; ++round) {
        RECT frameRect {};
        ::GetWindowRect(frame->m_hWnd, &frameRect);
        RECT viewRect {};
        ::GetWindowRect(m_hWnd, &viewRect);
        const LONG barsAbove = viewRect.top - frameRect.top;
        RECT client {};
        GetClientRect(&client);
        const SIZE need = GetTotalSize();
        RECT wanted = frameRect;
        wanted.right += need.cx - (client.right - client.left);
        wanted.bottom += need.cy - (client.bottom - client.top);
        wanted.right = std::max(wanted.right, wanted.left + 410);
        wanted.bottom = std::max(wanted.bottom, wanted.top + 150);
        BOOL cutWidth = FALSE;
        BOOL cutHeight = FALSE;
        fitToWork(wanted, &cutWidth, &cutHeight);
        if (cutHeight && !cutWidth) {
            // The vertical bar will take room from the picture's width.
            wanted.right += GetSystemMetrics(SM_CXHSCROLL) + 1;
            fitToWork(wanted, &cutWidth, &cutHeight);
        }
        if (EqualRect(&wanted, &frameRect))
            break;
        frame->MoveWindow(wanted, TRUE);
        RECT movedFrame {};
        ::GetWindowRect(frame->m_hWnd, &movedFrame);
        ::GetWindowRect(m_hWnd, &viewRect);
        if (viewRect.top - movedFrame.top == barsAbove)
            break;
    }
    ::SetForegroundWindow(frame->m_hWnd);
}

void CImageView::OnSnap()
{
    SnapToImage();
}

void CImageView::OnUpdateSnap(CCmdUI* pCmdUI)
{
    pCmdUI->Enable((m_bitmap && m_mode != kDisplayBestFit && !IsLoading()) || m_player);
}

// ---- panning ----------------------------------------------------------------------------------

LRESULT CImageView::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    if (m_editMode && m_hotZones) {
        const int shape = m_selectionMode == kSelectRectangle ? kFeedbackRectangle
            : m_selectionMode == kSelectEllipse               ? kFeedbackEllipse
                                                              : -1;
        if (m_hotZones->BeginDrag(point.x, point.y, shape)) {
            if (!m_hotZones->GetCurrentZone(nullptr) && HasSelection()) {
                // A new shape replaces the selection: it goes from the screen before the
                // feedback is drawn over it.
                m_selection->Clear();
                Invalidate(FALSE);
                UpdateWindow();
            }
            return 0;
        }
    }
    if (TrackZoomRect(point, (wParam & MK_CONTROL) != 0))
        return 0;
    if ((wParam & MK_CONTROL) || !(HasHorizontalBar() || HasVerticalBar()))
        return 0;
    m_panning = TRUE;
    m_panPoint = POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    ::SetCapture(m_hWnd);
    ::SetCursor(LibraryCursor(kCursorHand));
    return 0;
}

LRESULT CImageView::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (m_hotZones && m_hotZones->IsDragActive()) {
        m_hotZones->DragTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    }
    if (!m_panning)
        return 0;
    const POINT now { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    // The picture follows the pointer along each axis that scrolls.
    SIZE by {};
    if (HasHorizontalBar())
        by.cx = m_panPoint.x - now.x;
    if (HasVerticalBar())
        by.cy = m_panPoint.y - now.y;
    if (by.cx || by.cy) {
        OnScrollBy(by, TRUE);
        UpdateWindow();
    }
    m_panPoint = now;
    return 0;
}

LRESULT CImageView::OnEndPan(WPARAM wParam, LPARAM lParam)
{
    if (m_hotZones && m_hotZones->IsDragActive()) {
        m_hotZones->EndDrag(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    }
    return OnEndPanOnly(wParam, lParam);
}

LRESULT CImageView::OnEndPanOnly(WPARAM, LPARAM)
{
    if (!m_panning)
        return 0;
    m_panning = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    return 0;
}

LRESULT CImageView::OnMButtonDown(WPARAM, LPARAM)
{
    // The middle button opens the explorer on the picture's folder.
    if (CImageDoc* doc = GetImageDoc(); doc && !m_editMode)
        doc->ExecuteAction(kActionExplorer);
    return 0;
}
