// imagewindow/image_view_loading.cpp
//
// The image view's showing and loading of an item: the cache, a synchronous load or the
// background job, the end of a load, animations and movies.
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
#include <utility>

using namespace image_view_parts;

// Whether the file's frames play: a GIF (its reader tells one frame from several), or a WebP
// file the information calls animated. A picture from the cache has no fresh information: a
// WebP one is asked again.
static bool PlaysAsAnimation(LPCTSTR path, const CImageFileInfo& info, BOOL fromCache)
{
    if (fromCache ? IsGifFile(path) : info.format == KIT_FMT_GIF)
        return true;
    if (info.format != KIT_FMT_WEBP && info.format != KIT_FMT_WEBP_LOSSLESS)
        return false;
    if (!fromCache)
        return (info.flags & CImageFileInfo::kFlagAnimated) != 0;
    KitFileInfo kit {};
    return KitFileInformation(path, &kit, nullptr) == KIT_SUCCESS
        && (kit.Flags & KIT_FILEINFO_ANIMATED) != 0;
}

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
    // The file is decided once: its information, the quick canvas and the pixels (here or in
    // the load job) all read through this descriptor's open file.
    ImageFileDescriptor file;
    // A picture from the cache is shown as it is, shared: a copy is made only for an edit.
    SharedBitmap cached;
    if (page <= 1 && GetCachedImage(path, &cached) && cached) {
        m_job.LockBitmap();
        ShowSharedBitmap(std::move(cached));
        m_job.UnlockBitmap();
        fromCache = TRUE;
        result = KIT_SUCCESS;
        info = item->m_fileInfo;
    } else {
        DescribeImageFile(path, &file);
        result = GetImageFileInfo(file, &info);
    }

    m_item = ComPtr<CImageItem>::Adopt(new CImageItem);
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
        if (pages > 1 || page > 1 || info.format == KIT_FMT_GIF
            || (info.flags & CImageFileInfo::kFlagAnimated)) {
            // Pages and the first frame of an animation are read at once.
            result = LoadSynchronously(path, page, &file);
        } else {
            // A canvas of the picture's upright size to show while the job decodes: a large JPEG's
            // picture decoded small and spread over it, else blank. The canvas is only
            // described here (size and row form, no pixels): the job makes its pixels off this
            // thread, where a click on the next photo never waits for them, and until then the
            // view paints the face colour where the picture goes.
            const SIZE upright = UprightSize(info);
            KitBitmapPtr canvas;
            if (upright.cx > 0 && upright.cy > 0
                && KitIsSizeAllowed(upright.cx, upright.cy, 24)) {
                canvas = KitBitmapPtr::New();
                KitInitBitmap(canvas.Get(), upright.cx, upright.cy, 24);
                canvas->ViewPerspective = KIT_VIEW_BOTTOM_LEFT; // as NewBitmap makes it
            }
            const bool hasCanvas = canvas != nullptr;
            m_job.LockBitmap();
            ReplaceDisplayBitmap(std::move(canvas));
            m_job.UnlockBitmap();
            const DWORD mode = info.format >= 8192 ? 2 : 0;
            // Rows are painted as they come unless the picture will still be turned upright
            // after the load (its rows arrive in the file's order).
            const BOOL notify = mode == 0 && ReadSettingDword("Image", "PaintWhileLoad", 1)
                && info.orientation < 2;
            background = hasCanvas
                && m_job.Start(m_hWnd, path, m_bitmap, m_item.Get(), 0, mode, notify, &file, TRUE);
            if (!background) {
                // Without a thread the file is read here: a blank canvas is never shown
                // (or cached) as the picture of the file.
                result = LoadSynchronously(path, page, &file);
            }
        }
    }
    if (result >= 1 && page <= 1 && PlaysAsAnimation(path, info, fromCache))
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

int CImageView::LoadSynchronously(LPCTSTR path, int page, ImageFileDescriptor* file)
{
    CImageFileInfo info = m_item->m_fileInfo;
    // The kit counts pages from 1 (0 is the first page too).
    KitBitmapPtr loaded = DescribesFile(file, path)
        ? LoadImageFilePage(*file, page > 0 ? page : 1, m_item.Get(), &info)
        : LoadImageFilePage(path, page > 0 ? page : 1, m_item.Get(), &info);
    const bool shown = loaded != nullptr;
    m_job.LockBitmap();
    ReplaceDisplayBitmap(std::move(loaded));
    m_job.UnlockBitmap();
    if (!shown)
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
        // The cache shares the decoded picture rather than copying it here: the view stops
        // writing to it (an edit takes its own copy, or the picture back when the cache did
        // not keep it).
        m_job.LockBitmap();
        if (!m_sharedBitmap)
            m_sharedBitmap = ShareBitmap(std::move(m_ownBitmap));
        m_job.UnlockBitmap();
        AddImageToCache(m_path, &cached, m_sharedBitmap);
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
    const auto item = ComPtr<CImageItem>::Adopt(GetItemForFile(path, source, nullptr));
    RemoveFromImageCache(path);
    ShowItem(item.Get(), 0, 1);
}

void CImageView::LoadAnimation(LPCTSTR path, DWORD flags)
{
    GifAnimationInfo gif;
    if (!IsGifFile(path)) {
        // An animated WebP: the kit composes its frames, each the whole canvas.
        int loops = 0;
        if (KitCreateBitmapList(&gif.animation) != KIT_SUCCESS)
            return;
        if (KitLoadAnimationFile(path, gif.animation, KIT_ORDER_BGR, &loops) != KIT_SUCCESS) {
            KitDestroyBitmapList(gif.animation);
            return;
        }
        gif.loopCount = WORD(std::clamp(loops, 0, 0xFFFF));
    } else {
        const int loaded = LoadGifAnimation(path, &gif, GetSysColor(COLOR_BTNFACE));
        // A single frame: the picture loaded already is all there is.
        const KitBitmapPtr single = KitBitmapPtr::Adopt(std::exchange(gif.bitmap, nullptr));
        if (loaded < 1)
            return;
    }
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
    KitBitmap* target = WritableBitmap();
    m_job.LockBitmap();
    if (!target || !m_animation.RenderInto(target)) {
        // The first frame was loaded in the file's own depth: the frames take a screen of
        // their own.
        if (KitBitmapPtr frame = m_animation.CopyShownFrame())
            ReplaceDisplayBitmap(std::move(frame));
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
    // The picture as loaded is kept as it is, shared (with the cache, when it came from there):
    // each change of the adjustments makes one copy of it, the one it changes.
    if (!m_unadjusted) {
        m_job.LockBitmap();
        // The view's own picture becomes the shared one (the same record, so m_bitmap stays).
        if (!m_sharedBitmap)
            m_sharedBitmap = m_ownBitmap.Get() == m_bitmap ? ShareBitmap(std::move(m_ownBitmap))
                                                           : ShareBitmap(CopyBitmap(m_bitmap));
        m_unadjusted = m_sharedBitmap;
        m_job.UnlockBitmap();
    }
    KitBitmapPtr shown = m_unadjusted ? CopyBitmap(m_unadjusted.get()) : nullptr;
    if (!shown)
        return;
    adjustments.Apply(shown.Get());
    m_job.LockBitmap();
    ReplaceDisplayBitmap(std::move(shown));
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
    const KitBitmapPtr source = CopyBitmap(m_unadjusted ? m_unadjusted.get() : m_bitmap);
    const INT_PTR answer
        = ShowEffectsSheet(frame, frame, &before, source.Get(), Caller::Apply, this);
    if (answer != IDOK || !m_item || m_item->m_adjust.Equals(before))
        return;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument)) {
        CString sourcePath;
        doc->GetSourcePath(sourcePath);
        doc->UpdateItem(m_item.Get(), sourcePath, TRUE);
    }
    m_item->m_adjust.Broadcast(m_hWnd, m_path);
}

SIZE CImageView::GetZoomedSize()
{
    const SIZE size = GetBitmapSize();
    return SIZE { static_cast<LONG>(static_cast<long long>(size.cx) * m_percent / 100),
        static_cast<LONG>(static_cast<long long>(size.cy) * m_percent / 100) };
}

KitBitmapPtr CImageView::CopyDisplayBitmap()
{
    if (m_animation.IsRunning())
        return m_animation.CopyShownFrame();
    m_job.LockBitmap();
    KitBitmapPtr copy = CopyBitmap(m_bitmap);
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

void CImageView::ReplaceDisplayBitmap(KitBitmapPtr bitmap)
{
    m_sharedBitmap.reset();
    m_ownBitmap = std::move(bitmap);
    m_bitmap = m_ownBitmap.Get();
}

void CImageView::ShowSharedBitmap(SharedBitmap bitmap)
{
    ReplaceDisplayBitmap(nullptr);
    m_sharedBitmap = std::move(bitmap);
    // Read only from here on: every change goes through WritableBitmap.
    m_bitmap = const_cast<KitBitmap*>(m_sharedBitmap.get());
}

KitBitmap* CImageView::WritableBitmap()
{
    if (!m_sharedBitmap)
        return m_bitmap;
    // The record itself when nobody else holds it (a picture the cache did not keep), else a
    // copy; on failure the shared picture stays shown.
    m_job.LockBitmap();
    KitBitmapPtr own = TakeOrCopySharedBitmap(m_sharedBitmap);
    KitBitmap* writable = own.Get();
    if (own) {
        m_ownBitmap = std::move(own);
        m_bitmap = writable;
    }
    m_job.UnlockBitmap();
    return writable;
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
    m_unadjusted.reset();
    m_pendingEdit = FALSE;
    m_lastPaintedRow = 0;
    // The history edits the bitmap that is about to go: it goes first (the caller has asked
    // about unsaved edits already).
    m_history = nullptr;
    DropSelection();
    RemoveZoomRect();
    m_editMode = FALSE;
    m_item = nullptr;
    m_page = 1;
    CloseMovie();
    m_job.LockBitmap();
    // The view's own display bitmap is freed; a shared one is only let go (the cache, or
    // another view, may still show it).
    (void)freeData;
    ReplaceDisplayBitmap(nullptr);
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
