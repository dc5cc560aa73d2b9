// imagewindow/image_view_commands.cpp
//
// The image view's file, page and clipboard commands, the wheel, frame sizing and panning.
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

using namespace image_view_parts;

// Pages count from 1, and a request for the shown page or one outside 1 to pageCount is dropped
// silently, so callers may pass m_page + 1 or m_page - 1 unchecked. With a pageCount of 0 every
// request is dropped.
void CImageView::ShowPage(int page)
{
    if (!m_item || page < 1 || page == m_page
        || page > static_cast<int>(m_item->m_fileInfo.pageCount))
        return;
    CString source;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->GetSourcePath(source);
    // Adopt takes over the reference that GetItemForFile returns, so no return path has to release
    // it.
    const auto item = ComPtr<CImageItem>::Adopt(GetItemForFile(m_path, source, nullptr));
    if (!item)
        return;
    ShowItem(item.Get(), kShowSnap | kShowOpening, page);
}

// Shows the file again after its pages have changed on disk. Unlike ShowPage it does not test the
// page against m_item's page count, which still describes the file before the edit: after an
// append the wanted page lies beyond that count.
void CImageView::ReloadPage(int page)
{
    CString source;
    if (CCorvaDoc* doc = dynamic_cast<CCorvaDoc*>(m_pDocument))
        doc->GetSourcePath(source);
    // A copy, so that the calls below work on one path even if m_path changes meanwhile.
    const CString path = m_path;
    // The cached picture must go before the item is fetched and shown, or the page from before the
    // edit could come back.
    RemoveFromImageCache(path);
    const auto item = ComPtr<CImageItem>::Adopt(GetItemForFile(path, source, nullptr));
    if (!item)
        return;
    // Page 0 arrives here when the page of a single-page file was deleted; it is raised to 1.
    ShowItem(item.Get(), 0, std::max(page, 1));
}

// Each command edits the file on disk first and reloads the view only when that succeeded. The &&
// chains keep this order: a cancelled dialog skips the edit, and a failed edit skips the reload.
void CImageView::OnPageEdit(UINT id)
{
    if (!m_bitmap || !m_item || IsLoading() || m_editMode || m_path.IsEmpty())
        return;
    // Path, page and count are taken before any dialog opens. A modal dialog keeps dispatching
    // messages, so the view may change underneath it, and the command has to finish on the file it
    // began with.
    const CString path = m_path;
    const int page = m_page;
    const int pages = static_cast<int>(std::max<DWORD>(m_item->m_fileInfo.pageCount, 1));
    // A picture file to add, chosen in the open dialog from the shown file's folder.
    auto choose = [&](CString& chosen) {
        char buffer[MAX_PATH] = {};
        // The buffer starts zeroed and its last byte is never written, so the text stays
        // terminated even when the path is cut to MAX_PATH - 1 characters.
        strncpy(buffer, path, sizeof buffer - 1);
        if (ShowOpenImageDialog(m_hWnd, buffer) != 1)
            return false;
        chosen = buffer;
        return true;
    };
    // Results of 1 and above count as success. Anything lower shows the message and returns true,
    // which stops the reload in the calling condition.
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
        // The view follows the moved page to its new number. There is no test for the first or
        // last page here; a move that MoveImagePage does not carry out ends in the message.
        if (!fail(kStringCannotMovePage, MoveImagePage(path, page, forward)))
            ReloadPage(forward ? page + 1 : page - 1);
        break;
    }
    default:
        break;
    }
}

// The first test matches the one at the head of OnPageEdit, so a command is not offered in a state
// where the handler would return at once. The file itself is then asked whether it can take the
// particular edit.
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
            // The two move commands share this branch; an id other than ID_PAGE_FORWARD is asked
            // about as a backward move.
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

// One pair of commands serves both animations and paged files. With more than one frame the
// animation has precedence and the page number is left alone, even when no step could be made.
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

// Offers the picture in three forms: the file itself, its pixels and its path as text. Each form
// is independent, so a failure in one still leaves the others on the clipboard.
void CImageView::OnCopy()
{
    // The path is tested before the clipboard is opened, so this return cannot leave it open.
    if (m_path.IsEmpty() || !OpenClipboard(m_hWnd))
        return;
    SetClipboardDropEffect(1);
    CStringArray files;
    files.Add(m_path);
    if (HGLOBAL drop = MakeDropFilesHandle(files)) {
        // Once SetClipboardData succeeds the system owns the memory. It is freed here only on
        // failure; the same rule holds for the two formats below.
        if (!SetClipboardData(CF_HDROP, drop))
            GlobalFree(drop);
    }
    // The bitmap is tested and converted under the job's lock, so it cannot be exchanged by
    // another holder of the lock in the middle of the conversion.
    m_job.LockBitmap();
    HGLOBAL dib = m_bitmap ? KitConvertToDIB(m_bitmap) : nullptr;
    m_job.UnlockBitmap();
    if (dib && !SetClipboardData(CF_DIB, dib))
        GlobalFree(dib);
    // The extra byte is the terminating zero, which CF_TEXT needs to mark the end of the text.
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
    // The handle stays the clipboard's property: it is not freed here, and the names are copied
    // out before CloseClipboard, after which it may no longer be used.
    if (HGLOBAL drop = GetClipboardData(CF_HDROP))
        GetDroppedImageFiles(drop, files);
    CloseClipboard();
    CStringArray images;
    // Files whose type is not recognised (-1) are left out. If none remain, nothing is opened and
    // the shown picture stays.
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

// Frame indexes count from 0 but pages from 1, hence the different limits: with 4 frames index 3
// has no next, with 4 pages page 4 has none.
void CImageView::OnUpdatePage(CCmdUI* pCmdUI)
{
    const BOOL next = pCmdUI->m_nID == ID_VIEW_NEXT_PAGE;
    if (const int frames = m_animation.GetFrameCount(); frames > 1) {
        const int index = m_animation.GetCurrentIndex();
        pCmdUI->Enable(
            !m_animation.IsRunning() && !m_editMode && (next ? index < frames - 1 : index > 0));
        return;
    }
    // Without an item the count is 0, which disables the next page.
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
        // One notch (120) moves three lines: with a line of 16, a delta of 120 gives -48, which is
        // upwards. Multiplying before dividing keeps the partial turns of fine wheels, so a delta
        // of 30 still gives -12. A line height of 0 counts as 1.
        OnScrollBy(SIZE { 0, -delta * std::max<LONG>(m_lineDev.cy, 1) * 3 / WHEEL_DELTA }, TRUE);
        return 0;
    }
    // The message is posted, not sent, so this handler has returned before the window acts on it.
    // In the editor the wheel does not leave the picture being edited.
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
    // A maximized frame is restored first, so that the sizes measured below are those of a normal
    // window that can be moved.
    if (InImageWindow() && ::IsZoomed(frame->m_hWnd))
        ::ShowWindow(frame->m_hWnd, SW_RESTORE);
    // The work area leaves room for the frame a desktop's window manager draws around the
    // window, so the frame fitted into it keeps its title bar on the screen.
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Into the work area: moved inside, and cut where it is larger.
    auto fitToWork = [&](RECT& r, BOOL* cutWidth, BOOL* cutHeight) {
        const LONG workW = work.right - work.left;
        const LONG workH = work.bottom - work.top;
        *cutWidth = r.right - r.left > workW;
        *cutHeight = r.bottom - r.top > workH;
        // The cut comes before the move. With the size no larger than the work area, the lower
        // limit of each clamp cannot exceed its upper one, which std::clamp requires. In a work
        // area from 0 to 1920, a frame from 1800 to 2400 keeps its width of 600 and moves to 1320.
        const LONG w = std::min(r.right - r.left, workW);
        const LONG h = std::min(r.bottom - r.top, workH);
        const LONG left = std::clamp(r.left, work.left, work.right - w);
        const LONG top = std::clamp(r.top, work.top, work.bottom - h);
        r = RECT { left, top, left + w, top + h };
    };
    // A new width can change the height of what lies above the view, which makes the measured room
    // wrong. Another round then measures again; the limit of five ends it if two layouts keep
    // alternating.
    for (int round = 0; round < 5; ++round) {
        RECT frameRect {};
        ::GetWindowRect(frame->m_hWnd, &frameRect);
        RECT viewRect {};
        ::GetWindowRect(m_hWnd, &viewRect);
        const LONG barsAbove = viewRect.top - frameRect.top;
        // From the room without bars: at the new size the bars the picture needs now go.
        const SIZE room = GetRoomWithoutBars();
        const SIZE need = GetTotalSize();
        RECT wanted = frameRect;
        // The frame changes by the difference between picture and room: a picture of 1000 x 500 in
        // a room of 800 x 600 makes it 200 wider and 100 lower.
        wanted.right += need.cx - room.cx;
        wanted.bottom += need.cy - room.cy;
        // The frame does not shrink below 410 x 150 for a small picture.
        wanted.right = std::max(wanted.right, wanted.left + 410);
        wanted.bottom = std::max(wanted.bottom, wanted.top + 150);
        BOOL cutWidth = FALSE;
        BOOL cutHeight = FALSE;
        fitToWork(wanted, &cutWidth, &cutHeight);
        if (cutHeight && !cutWidth) {
            // The vertical bar will take room from the picture's width.
            wanted.right += GetSystemMetrics(SM_CXHSCROLL) + 1;
            // The added width may reach past the right edge again, so the rectangle is fitted a
            // second time.
            fitToWork(wanted, &cutWidth, &cutHeight);
        }
        if (EqualRect(&wanted, &frameRect))
            break;
        frame->MoveWindow(wanted, TRUE);
        RECT movedFrame {};
        ::GetWindowRect(frame->m_hWnd, &movedFrame);
        ::GetWindowRect(m_hWnd, &viewRect);
        // If the view still starts at the same distance below the frame's top, the measurement
        // held and the size is final.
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
            // A drag that began outside every existing zone draws a new shape; one that began on a
            // zone changes the present selection, which must then stay.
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
    // Panning needs at least one scroll bar, since without any the whole picture is already in
    // view.
    if ((wParam & MK_CONTROL) || !(HasHorizontalBar() || HasVerticalBar()))
        return 0;
    // The capture set below keeps moves and the button's release coming here even when the pointer
    // leaves the window.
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
        // Painting at once keeps the picture under the pointer; otherwise it would wait until the
        // queue holds no more mouse moves.
        UpdateWindow();
    }
    // The next move is measured from here, so each step scrolls by its own distance and not by the
    // whole drag.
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
    // The flag is cleared before the capture is released, because ReleaseCapture sends
    // WM_CAPTURECHANGED before it returns and a nested call must find nothing left to end.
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
