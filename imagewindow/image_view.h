// imagewindow/image_view.h
//
// CImageView: the view that shows one image, in the image window and as the preview pane of
// the browsing windows. It owns the displayed bitmap and the background load that fills it,
// the display mode and zoom with the scroll sizes they imply, and in the image window the
// editor: an edit history over the displayed bitmap, undo and redo, and the guarded save.
//
// The display modes and the zoom:
//   0 Best Fit      the picture fitted into the window (not enlarged, unless the option says)
//   1 Actual Size   100 %
//   2 Fit to Width  3 Fit to Height: one dimension fits, the other scrolls
//   4 percent       1..6000 %
#pragma once

#include "album/item_records.h"
#include "core/album_list.h"
#include "core/broadcast_codes.h"
#include "imageedit/caption_painter.h"
#include "imageedit/edit_history.h"
#include "imageedit/selection/selection_region.h"
#include "imagewindow/frame_animation.h"
#include "imagewindow/image_load_job.h"
#include "platform/afx/views.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/ole/com_ptr.h"

#include <memory>

class CImageItem;
class CImageDoc;
class CTargetWnd;
class CHotZoneList;
class CRectTracker;
class CMediaPlayer2;

// View commands.
constexpr UINT ID_VIEW_BEST_FIT = 36546;
constexpr UINT ID_VIEW_ACTUAL_SIZE = 36547;
constexpr UINT ID_VIEW_FIT_WIDTH = 36548;
constexpr UINT ID_VIEW_FIT_HEIGHT = 36549;
constexpr UINT ID_VIEW_ZOOM_75 = 36550;
constexpr UINT ID_VIEW_ZOOM_50 = 36551;
constexpr UINT ID_VIEW_ZOOM_25 = 36552;
constexpr UINT ID_VIEW_ZOOM_100 = 36554;
constexpr UINT ID_VIEW_ZOOM_200 = 36555;
constexpr UINT ID_VIEW_ZOOM_400 = 36556;
constexpr UINT ID_VIEW_ZOOM_800 = 36557;
constexpr UINT ID_VIEW_ZOOM_CUSTOM = 36553;
constexpr UINT ID_VIEW_ONLY_BEST_FIT = 37166;
constexpr UINT ID_VIEW_ZOOM_IN = 33418;
constexpr UINT ID_VIEW_ZOOM_OUT = 33419;
constexpr UINT ID_VIEW_FINE_ZOOM_IN = 37109;
constexpr UINT ID_VIEW_FINE_ZOOM_OUT = 37110;
constexpr UINT ID_VIEW_EDIT_MODE = 36450;
constexpr UINT ID_VIEW_UNDO = 57643; // the framework's Undo and Redo
constexpr UINT ID_VIEW_REDO = 57644;
constexpr UINT ID_VIEW_SAVE = 57603;
constexpr UINT ID_VIEW_REFRESH = 32833;
constexpr UINT ID_VIEW_SNAP = 32823;
constexpr UINT ID_VIEW_NEXT_PAGE = 32968;
constexpr UINT ID_VIEW_PREVIOUS_PAGE = 32967;
constexpr UINT ID_VIEW_COPY = 57634;
constexpr UINT ID_VIEW_PASTE = 57637;
constexpr UINT ID_VIEW_SHELL_OPEN = 36559;
// Commands a double-click may stand for (handled by the view, its document or not at all).
constexpr UINT ID_VIEW_OPEN = 57601;
constexpr UINT ID_VIEW_FORM = 36208;
constexpr UINT ID_VIEW_FULL_SCREEN = 32949;
constexpr UINT ID_VIEW_SLIDESHOW = 32810;
constexpr UINT ID_VIEW_PROPERTIES = 33416;
constexpr UINT ID_VIEW_SHELL_EXPLORE = 36767;
constexpr UINT ID_VIEW_PLAY = 32965;
constexpr UINT ID_VIEW_HISTOGRAM = 32912;
constexpr UINT ID_VIEW_EFFECTS = 32910;
constexpr UINT ID_VIEW_TARGET_PAD = 32827;
constexpr UINT ID_VIEW_SAVE_AS = 33415;
constexpr UINT ID_VIEW_PRINT = 33436;
constexpr UINT ID_VIEW_CAPTIONS = 36900; // shared by all image views
// The commands on the shown file as a whole (image_view_item_commands.cpp).
constexpr UINT ID_VIEW_ROTATE_RIGHT = 36769;
constexpr UINT ID_VIEW_ROTATE_LEFT = 36772;
constexpr UINT ID_VIEW_ROTATE_180 = 36775;
constexpr UINT ID_VIEW_JPEG_TRANSFORM = 36770;
constexpr UINT ID_VIEW_FILE_ATTRIBUTES = 36899;
constexpr UINT ID_VIEW_WALLPAPER_CENTER = 36524;
constexpr UINT ID_VIEW_WALLPAPER_TILE = 36525;
constexpr UINT ID_VIEW_WALLPAPER_STRETCH = 36526;
constexpr UINT ID_VIEW_WALLPAPER_REMOVE = 36527;
constexpr UINT ID_VIEW_LOOKS_LIKE = 36431;
constexpr UINT ID_VIEW_PLAY_SOUND = 36420;
constexpr UINT ID_VIEW_ROTATE_DISPLAY_LEFT = 37143;
constexpr UINT ID_VIEW_ROTATE_DISPLAY_RIGHT = 37144;
constexpr UINT ID_VIEW_USE_EFFECTS = 33429;
constexpr UINT ID_VIEW_SET_FRAME_AS_THUMBNAIL = 37162;
constexpr UINT ID_VIEW_COPY_TO_FIRST = 36300; // the recent folders, then "&Browse..."
constexpr UINT ID_VIEW_COPY_TO_BROWSE = 36400;
constexpr UINT ID_VIEW_LINK_TO_FIRST = 36000; // the albums of the album list
constexpr UINT ID_VIEW_LINK_TO_LAST = 36099;
constexpr UINT ID_VIEW_LINK_TO_PARKING = 37117;
// Pages of multi-page files.
constexpr UINT ID_PAGE_DELETE = 36886;
constexpr UINT ID_PAGE_INSERT = 36887;
constexpr UINT ID_PAGE_APPEND = 36888;
constexpr UINT ID_PAGE_REPLACE = 36889;
constexpr UINT ID_PAGE_FORWARD = 36890;
constexpr UINT ID_PAGE_BACKWARD = 36891;
// The editor's history commands (its menu and keys; the framework's Undo and Redo above
// reach the same steps).
constexpr UINT ID_EDIT_UNDO_STEP = 36539;
constexpr UINT ID_EDIT_REDO_REPEAT = 36453;
constexpr UINT ID_EDIT_REVERT = 36638;
// The editor's selection.
constexpr UINT ID_SELECT_NONE = 36462;
constexpr UINT ID_SELECT_RECTANGLE = 36463;
constexpr UINT ID_SELECT_ROUND_RECTANGLE = 36464;
constexpr UINT ID_SELECT_ELLIPSE = 36465;
constexpr UINT ID_SELECT_FREE_HAND = 36466;
constexpr UINT ID_SELECT_CYCLE = 36540;
constexpr UINT ID_SELECT_UNSELECT = 36461;
constexpr UINT ID_SELECT_ALL = 36536;
constexpr UINT ID_SELECT_SWAP = 36532;
constexpr UINT ID_SELECT_COPY = 36537;
constexpr UINT ID_SELECT_CUT = 36535;
constexpr UINT ID_SELECT_COPY_TO_FILE = 36456;
constexpr UINT ID_EDITOR_BACKGROUND = 36522;
constexpr UINT ID_EDITOR_REDRAW = 36477;
constexpr UINT ID_EDITOR_RED_EYE = 36534;

// Selection modes of the editor.
constexpr DWORD kSelectNone = 0;
constexpr DWORD kSelectRectangle = 1;
constexpr DWORD kSelectRoundRectangle = 2;
constexpr DWORD kSelectEllipse = 3;
constexpr DWORD kSelectFreeHand = 4;

constexpr DWORD kDisplayBestFit = 0;
constexpr DWORD kDisplayActualSize = 1;
constexpr DWORD kDisplayFitWidth = 2;
constexpr DWORD kDisplayFitHeight = 3;
constexpr DWORD kDisplayPercent = 4;
constexpr int kZoomMin = 1;
constexpr int kZoomMax = 6000;

// ShowItem flags.
constexpr DWORD kShowSnap = 1;
constexpr DWORD kShowOpening = 2;
constexpr DWORD kShowStep = 4;

// Slideshow and Full Screen of the picture on show belong to the slideshow layer above, which
// installs this at start; without it both are greyed.
class CCorvaDoc;
class CImageItem;
struct ImagePresentationHooks {
    // The item is the caller's (the show takes its own reference); slideshow FALSE: the
    // full-screen view. FALSE when nothing was shown.
    BOOL (*showItem)(HWND owner, CImageItem* item, CCorvaDoc* document, BOOL slideshow) = nullptr;
};
// The hooks are copied; null removes them.
void SetImagePresentationHooks(const ImagePresentationHooks* hooks);
ImagePresentationHooks GetImagePresentationHooks();

class CImageView : public CScrollView {
    DECLARE_DYNCREATE(CImageView)
public:
    CImageView();
    ~CImageView() override;

    // ---- showing an item --------------------------------------------------------------------
    void ShowItem(CImageItem* item, DWORD flags, int page);
    // 1 when the picture is shown or being loaded; a kit failure code otherwise.
    int StartLoadingItem(CImageItem* item, DWORD flags, int page);
    void Refresh();
    void StopLoading();
    void ClearView(BOOL freeData);
    BOOL IsLoading() const { return m_job.IsRunning(); }
    const KitBitmap* GetDisplayBitmap() const { return m_bitmap; }
    // The display bitmap as the view's own to change: a picture shown from the cache (or
    // handed to it) is copied first, once. Null when nothing is shown or memory is short.
    KitBitmap* WritableBitmap();
    // TRUE while the display bitmap is a shared, read-only picture.
    BOOL ShowsSharedBitmap() const { return m_sharedBitmap != nullptr; }
    const CString& GetShownPath() const { return m_path; }
    const CString& GetMessageText() const { return m_message; }
    int GetCurrentPage() const { return m_page; }
    // Another page of the shown file (1-based), after asking about unsaved edits.
    void ShowPage(int page);

    // ---- display mode and zoom --------------------------------------------------------------
    void SetDisplayMode(DWORD mode);
    DWORD GetDisplayMode() const { return m_mode; }
    // Outside 1..6000 ignored; 100 becomes Actual Size, anything else mode 4.
    void SetZoomPercent(int percent, BOOL keepCentre);
    int GetZoomPercent() const { return m_percent; }
    int ComputeZoom();
    // The picture's rectangle in the view's logical coordinates.
    void GetImageRect(LONG width, LONG height, RECT* out);
    // (0, 0): from the bitmap, the mode and the zoom.
    void UpdateScrollSizes(int cx, int cy);
    // Sizes the frame so that the view shows the zoomed picture whole, within the work area
    // and never below 410 x 150 (only with a picture in a mode other than Best Fit).
    void SnapToImage();
    // Doubles or halves the percent; at a limit it stops there with a warning beep.
    void ZoomBy(BOOL in, BOOL fine);

    // ---- animation ----------------------------------------------------------------------------
    // Frames of an animated picture: played on a timer per frame; while stopped, Next and
    // Previous Page step through them.
    const CFrameAnimation& GetAnimation() const { return m_animation; }
    void StartAnimation();
    void StopAnimation();

    // ---- movies -------------------------------------------------------------------------------
    // A movie file in the view: with the "Image" option DisableMovies on, its shell icon
    // (double-click opens the file with the shell); otherwise played in the media player
    // control, which Play (Ctrl+M) starts and stops. TRUE when the movie is shown.
    BOOL OpenMovie(LPCTSTR path);
    void CloseMovie();
    CMediaPlayer2* GetMoviePlayer() const { return m_player; }
    // The player's last play state; 8 without a movie.
    DWORD GetPlayerState() const { return m_playerState; }
    HICON GetMovieIcon() const { return m_movieIcon; }

    // ---- the targeting pad ----------------------------------------------------------------
    // The displayed picture's size at the zoom; (0, 0) without a picture.
    SIZE GetZoomedSize();
    // A copy of the picture on show, or null.
    KitBitmapPtr CopyDisplayBitmap();
    // Scrolls to pt and paints at once.
    void ScrollViewTo(POINT pt);
    CTargetWnd* GetTargetPad() const { return m_targetPad; }
    // Opens it under the mouse for one drag.
    void PopUpTargetPad();
    void ForgetTargetPad(CTargetWnd* pad);
    void CloseTargetPad();
    BOOL OnScrollBy(SIZE sizeScroll, BOOL bDoScroll = TRUE) override;

    // ---- display adjustments ----------------------------------------------------------------
    // Shows the picture as loaded with the adjustments (kept as the item's) applied.
    void ApplyAdjustments(const CImageAdjust& adjustments);

    // ---- editing ----------------------------------------------------------------------------
    void SetEditMode(BOOL on);
    BOOL IsEditMode() const { return m_editMode; }
    // Applies an image function with its remembered settings as an undoable step; unless
    // noDialog, a function with parameters first shows its settings with a preview (Cancel
    // applies nothing).
    BOOL ApplyImageFunction(DWORD id, BOOL noDialog = TRUE);
    // The image function of an editor command, 0 for another command.
    static DWORD FunctionOfCommand(UINT command);
    BOOL IsModified();
    // TRUE when the view may show something else (asks about unsaved edits).
    BOOL CanLeaveImage(BYTE* saved);
    // Writes the edited picture to path beside-and-rename: a failed save leaves the file as
    // it was. FALSE without edits to save or on failure (the user was told).
    BOOL SaveEdited(LPCTSTR path);
    // The edited picture where and as the person chooses in the save dialog; FALSE when the
    // dialog was cancelled or the save failed.
    BOOL SaveEditedAs(LPCTSTR path);
    // After a save: the view takes the picture as written (page of path) and a history that
    // starts from it.
    BOOL ReloadSaved(LPCTSTR path, int page);
    IEditHistory* GetEditHistory() { return m_history.Get(); }

    // ---- the selection (edit mode) ------------------------------------------------------------
    ISelectionRegion* GetSelection() { return m_selection.Get(); }
    CHotZoneList* GetHotZones() const { return m_hotZones; }
    DWORD GetSelectionMode() const { return m_selectionMode; }
    // A rectangle in client coordinates as picture pixels, each edge rounded from its own
    // side; and back.
    RECT ClientToBitmap(const RECT& client);
    RECT BitmapToClient(const RECT& bitmap);
    // The picture's rectangle in client coordinates (scrolled), empty without a picture.
    RECT GetClientImageRect();

    // ---- the zoom rectangle ---------------------------------------------------------------------
    // The rectangle dragged over the picture (client coordinates), or null.
    const CRectTracker* GetZoomTracker() const { return m_zoomTracker; }
    void RemoveZoomRect();

    // ---- captions (one switch for every image view, off at start) -------------------------
    static BOOL ShowsCaptions();
    static void SetShowCaptions(BOOL on);
    // The caption of the shown picture: the image view template expanded for its file.
    CString BuildCaptionText() const;

    // Loads ended and handled on this view (stale end messages are not counted).
    int GetHandledLoadEndsForTesting() const { return m_loadEnds; }
    // Strips of decoded rows repainted during loads.
    int GetProgressPaintsForTesting() const { return m_progressPaints; }

    // ---- framework --------------------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(HDC hDC) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnEndOfLoadingImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageFunctionDialog(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnEndPan(WPARAM wParam, LPARAM lParam);
    LRESULT OnEndPanOnly(WPARAM wParam, LPARAM lParam);
    LRESULT OnMButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnHotZoneList(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnCancelDrag(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayStateChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayerSizeChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    // The configured double-click action.
    void RunDefaultAction();
    LRESULT OnDestroyView(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcastNotification(WPARAM wParam, LPARAM lParam);

protected:
    void OnDisplayMode(UINT id);
    void OnZoomStep(UINT id);
    void OnZoomCustom();
    void OnUpdateZoomCustom(CCmdUI* pCmdUI);
    void OnUpdateDisplayMode(CCmdUI* pCmdUI);
    void OnUpdateZoomCommand(CCmdUI* pCmdUI);
    void OnEditModeCommand();
    void OnUndo();
    void OnRedo();
    void OnSave();
    void OnUpdateUndo(CCmdUI* pCmdUI);
    void OnUpdateRedo(CCmdUI* pCmdUI);
    void OnRedoRepeat();
    void OnUpdateRedoRepeat(CCmdUI* pCmdUI);
    void OnRevert();
    void OnUpdateRevert(CCmdUI* pCmdUI);
    void OnUpdateSave(CCmdUI* pCmdUI);
    void OnUpdateEditMode(CCmdUI* pCmdUI);
    void OnFunctionCommand(UINT id);
    void OnUpdateFunctionCommand(CCmdUI* pCmdUI);
    void OnRefresh();
    void OnSnap();
    void OnUpdateSnap(CCmdUI* pCmdUI);
    void OnPage(UINT id);
    void OnCopy();
    void OnPaste();
    void OnShellCommand(UINT id);
    void OnUpdateNeedsPath(CCmdUI* pCmdUI);
    void OnUpdatePage(CCmdUI* pCmdUI);
    void OnUpdateCopy(CCmdUI* pCmdUI);
    void OnUpdatePaste(CCmdUI* pCmdUI);
    void OnPlay();
    void OnUpdatePlay(CCmdUI* pCmdUI);
    void OnCaptions();
    void OnUpdateCaptions(CCmdUI* pCmdUI);
    void OnHistogram();
    void OnEffects();
    void OnPageEdit(UINT id);
    void OnUpdatePageEdit(CCmdUI* pCmdUI);
    void OnTargetPad();
    void OnSaveAs();
    void OnUpdateSaveAs(CCmdUI* pCmdUI);
    void OnPrint();
    void OnUpdatePrint(CCmdUI* pCmdUI);
    void OnUpdateTargetPad(CCmdUI* pCmdUI);
    void OnUpdateEffects(CCmdUI* pCmdUI);
    // Enabled with a picture, no load and no running animation.
    void OnUpdateNeedsStillPicture(CCmdUI* pCmdUI);
    void OnSelectionMode(UINT id);
    void OnUpdateSelectionMode(CCmdUI* pCmdUI);
    void OnSelectionCycle();
    void OnUnselect();
    void OnSelectAll();
    void OnSwapSelection();
    void OnSelectionCopy();
    void OnSelectionCut();
    void OnSelectionCopyToFile();
    void OnEditorBackground();
    void OnEditorRedraw();
    void OnRedEyeTool();
    // Enabled in edit mode with a selection that holds pixels of the picture.
    void OnUpdateNeedsSelection(CCmdUI* pCmdUI);
    void OnUpdateEditorCommand(CCmdUI* pCmdUI);
    // The context menu and the commands on the file (image_view_item_commands.cpp).
    LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
    void OnUpdateRotateFile(CCmdUI* pCmdUI);
    void OnRotateFile(UINT id);
    void OnJpegTransform();
    void OnUpdateItemProperties(CCmdUI* pCmdUI);
    void OnItemProperties();
    void OnUpdateFileAttributes(CCmdUI* pCmdUI);
    void OnFileAttributes();
    void OnUpdatePresentation(CCmdUI* pCmdUI);
    void OnPresentation(UINT id);
    void OnUpdateWallpaper(CCmdUI* pCmdUI);
    void OnWallpaper(UINT id);
    void OnUpdateLooksLike(CCmdUI* pCmdUI);
    void OnLooksLike();
    void OnUpdateForm(CCmdUI* pCmdUI);
    void OnForm();
    void OnUpdateRotateDisplay(CCmdUI* pCmdUI);
    void OnRotateDisplay(UINT id);
    void OnUpdateUseEffects(CCmdUI* pCmdUI);
    void OnUseEffects();
    void OnUpdateSetFrameAsThumbnail(CCmdUI* pCmdUI);
    void OnUpdateCopyTo(CCmdUI* pCmdUI);
    void OnCopyTo(UINT id);
    void OnUpdateLinkTo(CCmdUI* pCmdUI);
    void OnUpdateLinkToParking(CCmdUI* pCmdUI);
    void OnLinkTo(UINT id);
    void OnUpdatePlaySound(CCmdUI* pCmdUI);
    void OnPlaySound();
    LRESULT OnSoundNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

public:
    // The context menu of the view where it is (298 image window, 574 its edit mode, 299
    // pane), shown at a client point with the frame as the owner of its commands.
    UINT GetContextMenuId() const;
    void ShowContextMenu(POINT client);
    // The item's sound file, resolved; empty when it has none.
    CString GetItemSoundPath() const;
    BOOL IsPlayingSound() const { return m_soundDevice != 0; }
    void StopSound();

private:
    CImageDoc* GetImageDoc() const;
    BOOL InImageWindow() const { return GetImageDoc() != nullptr; }
    HWND FrameWindow() const;
    void EndOfLoad(BOOL fromFile);
    int ShowLoadError(int result, LPCTSTR path, UINT type);
    // file: the path's descriptor when the file was decided already, or null.
    int LoadSynchronously(LPCTSTR path, int page, ImageFileDescriptor* file = nullptr);
    void AfterEditStep(LONG oldWidth, LONG oldHeight);
    // The history's picture is the file at path now.
    void AfterSave(LPCTSTR path);
    // The status panes of the shown item (3 path, 5 size, 6 size and page), and of the zoom.
    void ShowItemStatus();
    void UpdateZoomPane();
    // Shows page of the shown file again, read anew (its pages changed).
    void ReloadPage(int page);
    // The frames of an animated GIF, after its first frame was loaded as the picture.
    void LoadAnimation(LPCTSTR path, DWORD flags);
    // The animation's frame on show becomes the display bitmap.
    void ShowAnimationFrame();
    // Pane 6 with the frame on show and the frame count.
    void ShowFrameStatus();
    // The file may be changed in its place: a still picture, no load, and (lossless) a JPEG
    // that can take the transformation, or a file its format can write back.
    BOOL CanChangeFileInPlace(BOOL lossless);
    // The medium check before the file is changed: the disk asked for, the file still there.
    BOOL EnsureMedium();
    // After the file changed in place: other windows are told and the view reads it again.
    void AfterFileChanged();
    // A new record of the shown item carrying the full path (release it).
    CImageItem* NewItemRecord() const;
    // The shown file's record as the document's source (album or folder) has it; null when
    // it has none.
    ComPtr<CImageItem> SourceItemRecord() const;
    CString GetSourcePathOfDocument() const;
    BOOL IsShowingMovie() const;
    SIZE GetBitmapSize(); // (0, 0) without a bitmap
    BOOL HasHorizontalBar() const;
    BOOL HasVerticalBar() const;
    // Empties the selection and its hot zones.
    void ClearSelection();
    // Edit mode ends: the selection and the hot-zone list go.
    void DropSelection();
    BOOL HasSelection();
    // The selection's outline and the hot-zone handles over the painted picture.
    void DrawSelection(HDC hDC, const RECT& dst);
    // A Ctrl press or one while a zoom rectangle exists: draws a new one or zooms to it.
    BOOL TrackZoomRect(POINT point, BOOL ctrl);

    ComPtr<CImageItem> m_item; // a copy of the shown item; null when nothing is shown
    CString m_path; // the shown file
    // Under the bitmap lock: bitmap (the view's own, or null) becomes the display bitmap; the
    // one shown before is freed, or only let go when it was shared.
    void ReplaceDisplayBitmap(KitBitmapPtr bitmap);
    // Under the bitmap lock: a shared picture becomes the display bitmap, read only.
    void ShowSharedBitmap(std::shared_ptr<const KitBitmap> bitmap);

    // The display bitmap, guarded by the job's bitmap lock: m_ownBitmap's picture, or while
    // m_sharedBitmap is set that picture, which the cache may hold too: it is painted and read,
    // never written (WritableBitmap gives the view its own first). At most one of the two
    // owners holds a picture.
    KitBitmap* m_bitmap = nullptr;
    KitBitmapPtr m_ownBitmap;
    std::shared_ptr<const KitBitmap> m_sharedBitmap;
    CString m_message; // painted instead of a picture
    DWORD m_mode = kDisplayBestFit;
    int m_percent = 100;
    int m_page = 1;
    CImageLoadJob m_job;
    BYTE m_editMode = FALSE;
    BOOL m_registered = FALSE; // in the list of windows that receive broadcasts
    BYTE m_pendingEdit = FALSE;
    ComPtr<IEditHistory> m_history;
    int m_loadEnds = 0;
    int m_progressPaints = 0;
    LONG m_lastPaintedRow = 0; // bottom of the last strip repainted during a load
    BYTE m_panning = FALSE;
    POINT m_panPoint {}; // the pointer when the pan last moved
    CFrameAnimation m_animation;
    // The picture as loaded, once adjustments were applied (shared with the cache, or the
    // view's own picture held the same way).
    std::shared_ptr<const KitBitmap> m_unadjusted;
    CTargetWnd* m_targetPad = nullptr; // the pad's window object deletes itself
    ComPtr<ISelectionRegion> m_selection; // edit mode only, in picture pixels
    CHotZoneList* m_hotZones = nullptr; // edit mode only; the selection is its zone 0
    DWORD m_selectionMode = kSelectRectangle;
    COLORREF m_editorBackground = 0;
    CRectTracker* m_zoomTracker = nullptr; // the zoom rectangle, client coordinates
    ComPtr<CCaptionPainter> m_captionPainter; // made with the view, kind 1
    CMediaPlayer2* m_player = nullptr; // the movie's player control, while one is shown
    DWORD m_playerState = 8; // the player's last play state; 8: no movie
    HICON m_movieIcon = nullptr; // shown for a movie while movies are disabled
    BOOL m_useEffects = TRUE; // the item's display adjustments are shown ("Use Effects")
    AlbumCommandMap m_linkCommands; // the Link To popup's commands -> album paths
    UINT m_soundDevice = 0; // the item's sound while it plays
};
