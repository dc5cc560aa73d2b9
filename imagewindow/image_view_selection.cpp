// imagewindow/image_view_selection.cpp
//
// The image view's selection and its zoom rectangle.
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
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace image_view_parts;

namespace {

// The editor's commands and the image functions they apply.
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

} // namespace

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
    KitScopedBitmap part;
    m_job.LockBitmap();
    const bool copied = CopySelectionBitmap(m_bitmap, m_selection.Get(), &part);
    m_job.UnlockBitmap();
    if (copied) {
        EmptyClipboard();
        if (HGLOBAL dib = KitConvertToDIB(&part); dib && !SetClipboardData(CF_DIB, dib))
            GlobalFree(dib);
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
    KitBitmapPtr part = KitBitmapPtr::New();
    m_job.LockBitmap();
    const bool copied = CopySelectionBitmap(m_bitmap, m_selection.Get(), part.Get());
    m_job.UnlockBitmap();
    if (copied) {
        char path[MAX_PATH] = {};
        ShowSaveImageDialog(FrameWindow(), path, part.Get(), 0, TRUE);
    }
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
            // Fitted to the room, then to what the bars of that zoom leave of it.
            const SIZE size = GetBitmapSize();
            const auto fit = [&](SIZE view) {
                return int(std::clamp<long long>(
                    std::min((long long)view.cx * 100 / pw, (long long)view.cy * 100 / ph),
                    kZoomMin, kZoomMax));
            };
            int percent = fit(GetRoomWithoutBars());
            percent = fit(GetViewSizeFor(SIZE { LONG((long long)size.cx * percent / 100),
                LONG((long long)size.cy * percent / 100) }));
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
    // the original untouched. A format that cannot hold the edited picture unchanged leaves
    // the choice of another to the person, in the save dialog.
    const CImageFileInfo& info = m_item->m_fileInfo;
    m_job.LockBitmap();
    const BOOL fits = CanSaveInOwnFormat(m_bitmap, info);
    m_job.UnlockBitmap();
    if (!fits)
        return SaveEditedAs(path);
    const FILETIME& fileTime = m_item->m_fileTime;
    const bool keepDate
        = g_KeepOrigDateWhileSaving && (fileTime.dwLowDateTime || fileTime.dwHighDateTime);
    m_job.LockBitmap();
    const int written
        = SaveEditedImage(path, m_bitmap, info, m_page, keepDate ? &fileTime : nullptr);
    m_job.UnlockBitmap();
    if (written != 1) {
        AppMessageBox(
            FrameWindow(), FormatResString(kStringCannotSave, path), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return ReloadSaved(path, info.pageCount > 1 ? m_page : 1);
}

BOOL CImageView::SaveEditedAs(LPCTSTR path)
{
    char chosen[MAX_PATH] = {};
    strncpy(chosen, path, sizeof chosen - 1);
    const DWORD format = m_item->m_fileInfo.format < 8192 ? m_item->m_fileInfo.format : 0;
    if (ShowSaveImageDialog(FrameWindow(), chosen, m_bitmap, format, FALSE) != 1)
        return FALSE;
    return ReloadSaved(chosen, 1);
}

BOOL CImageView::ReloadSaved(LPCTSTR path, int page)
{
    // The window shows what the file now holds (a format may have reduced the colours); the
    // edited picture stays when it cannot be read back.
    CImageFileInfo reloadedInfo;
    const KitBitmapPtr reloaded = ReloadSavedImage(path, page, &reloadedInfo);
    if (!reloaded) {
        AppMessageBox(FrameWindow(), "Cannot reload file after saving", MB_OK | MB_ICONHAND);
        return FALSE;
    }
    m_job.LockBitmap();
    KitMoveBitmap(m_bitmap, reloaded.Get()); // its picture now is the view's
    m_job.UnlockBitmap();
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
    if (m_editMode && m_history) {
        // The edited picture under a new name: the history is saved there.
        SaveEditedAs(m_path);
        return;
    }
    char path[MAX_PATH] = {};
    strncpy(path, m_path, sizeof path - 1);
    const DWORD format = m_item->m_fileInfo.format < 8192 ? m_item->m_fileInfo.format : 0;
    KitBitmapPtr copy = CopyDisplayBitmap();
    // The shown page with its item: a picture of several pages can be saved whole.
    SaveImageSource source;
    source.item = m_item.Get();
    source.page = m_page;
    source.path = m_path;
    const int saved = ShowSaveImageDialogEx(
        FrameWindow(), path, copy.Get(), format, TRUE, &m_item->m_fileTime, &source);
    copy.Reset();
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
