// slideshow/presentation/slideshow_commands.cpp
//
// The slideshow player's commands: the switches of the show that the library keeps as its
// options, and those on the item in the current pane: its display adjustments (on and off,
// the view's turns, the effects sheet), its properties, and taking it out of the show when
// its file was deleted or moved away. Which menu entry, key or button reaches each
// is the frame's business (present_frame.cpp).
#include "slideshow/presentation/slideshow_player.h"

#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/corva_doc.h"
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "imagefile/item_properties.h"
#include "imagewindow/effects_sheet.h"
#include "mosaic/item_transfers.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>

void CSlideShowPlayer::ToggleImageAdjustments()
{
    m_adjustmentsOn = !m_adjustmentsOn;
    g_UseImageEffects = m_adjustmentsOn ? 1 : 0;
    // An item's adjustments may have changed with the switch (the effects sheet).
    DropNextSlide();
    for (int pane = 0; pane < GetPaneCount(); ++pane) {
        m_panes[static_cast<size_t>(pane)]->MakeAdjusted(m_adjustmentsOn);
        ZoomSlide(pane);
    }
    PanesChanged();
}

void CSlideShowPlayer::ToggleAttachedData()
{
    DWORD& captions = m_profile.settings.showCaptions;
    captions = captions ? 0 : 1;
    g_AttachedData = captions;
    PanesChanged();
}

void CSlideShowPlayer::ToggleCaptions()
{
    m_captionsOn = !m_captionsOn;
    g_Captions = m_captionsOn ? 1 : 0;
}

void CSlideShowPlayer::ToggleFileInfo()
{
    m_fileInfoOn = !m_fileInfoOn;
    g_FileInfo = m_fileInfoOn ? 1 : 0;
    if (m_fileInfoOn)
        m_profile.showFileInfo = 1;
}

void CSlideShowPlayer::ToggleFullScreenFileInfo()
{
    g_FullScreenFileInfo = g_FullScreenFileInfo ? 0 : 1;
    m_fileInfoOn = g_FullScreenFileInfo != 0;
    m_profile.showFileInfo = g_FullScreenFileInfo;
    PanesChanged();
}

void CSlideShowPlayer::ToggleResampling()
{
    g_ResampleInFullScreen = g_ResampleInFullScreen ? 0 : 1;
    PanesChanged();
}

BOOL CSlideShowPlayer::UseResampledDrawing(int zoomPercent) const
{
    // At 100 % the picture is drawn pixel for pixel: there is nothing to resample.
    return !IsSlideshow() && g_ResampleInFullScreen && zoomPercent > 0 && zoomPercent != 100;
}

BOOL CSlideShowPlayer::RotateView(int degrees)
{
    CPaneImage* pane = GetCurrentPaneImage();
    CImageItem* item = pane ? pane->GetItem() : nullptr;
    if (!item || !pane->GetSourceBitmap() || degrees % 90 != 0)
        return FALSE;
    CImageAdjust& adjust = item->m_adjust;
    adjust.m_dwRotation
        = static_cast<DWORD>((static_cast<int>(adjust.m_dwRotation) + degrees % 360 + 360) % 360);
    // The turn is shown whatever the adjustments switch says: it was asked for.
    pane->MakeAdjusted(TRUE);
    DropNextSlide(); // it may show the same item
    ZoomSlide(m_currentPane);
    if (m_document) {
        m_document->UpdateItem(item, nullptr, kUpdateAdjustments);
        adjust.Broadcast(m_owner, ResolvedPath(item));
    }
    if (m_owner && !m_stopped)
        PostMessage(m_owner, SlideshowPaintEffectMessage(), static_cast<WPARAM>(m_currentPane), 0);
    return TRUE;
}

void CSlideShowPlayer::ReloadCurrent()
{
    const CPaneImage* pane = GetCurrentPaneImage();
    if (m_stopped || !pane || pane->IsEmpty())
        return;
    m_current = pane->GetIndex();
    // The file changed: a slide of it loaded ahead is out of date.
    DropNextSlide();
    ShowItem(0, std::min(pane->GetPage(), PagesOf(pane->GetItem())));
}

void CSlideShowPlayer::RemoveCurrentItem()
{
    CPaneImage* pane = GetCurrentPaneImage();
    if (m_stopped || !pane || pane->IsEmpty())
        return;
    const int removed = pane->GetIndex();
    if (removed < 0 || removed >= static_cast<int>(m_items.size()))
        return;
    // The list's reference comes out with the item.
    auto item = std::move(m_items[static_cast<size_t>(removed)]);
    m_items.erase(m_items.begin() + removed);
    const int count = static_cast<int>(m_items.size());
    if (count == 0) {
        item.Reset();
        Stop(FALSE);
        return;
    }
    // The screen is laid out again from the first pane's item: the panes after the gap move
    // up and the last one takes the next item, or, at the list's end, the screen moves back.
    const CPaneImage& first = *m_panes[0];
    int start = first.GetIndex() > removed ? first.GetIndex() - 1 : first.GetIndex();
    int page = first.GetItem() == item.Get() ? 1 : first.GetPage();
    start = std::clamp(start, 0, count - 1);
    if (!m_expandPages)
        start = std::max(0, std::min(start, count - GetPaneCount()));
    item.Reset();
    FillForward(0, start, page);
    // The item that followed the removed one is current, else the list's last.
    const int wanted = std::min(removed, count - 1);
    m_currentPane = 0;
    for (int i = 0; i < GetPaneCount(); ++i)
        if (m_panes[static_cast<size_t>(i)]->GetIndex() == wanted) {
            m_currentPane = i;
            break;
        }
    m_current = m_lastShown = m_panes[static_cast<size_t>(m_currentPane)]->GetIndex();
    m_skipLimit = count;
    PanesChanged();
}

void CSlideShowPlayer::RemoveItem(LPCTSTR path, LPCTSTR albumPath)
{
    CImageItem* item = GetCurrentItem();
    if (m_stopped || !item)
        return;
    const BOOL album = m_document && m_document->IsAlbum();
    if (!album && (!path || !*path || GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES))
        return;
    const CString stored = item->m_path;
    RemoveCurrentItem();
    if (!albumPath || !*albumPath)
        return;
    auto* record = new BroadcastRecord;
    record->strings.Add(albumPath);
    record->strings.Add(stored);
    if (!PostBroadcast(kBroadcastAlbumItemRemoved, m_owner, record))
        delete record;
}

BOOL CSlideShowPlayer::DeleteCurrentFile(LPCTSTR path)
{
    CloseItemSound();
    CImageItem* item = GetCurrentItem();
    if (m_stopped || !item || !m_document)
        return FALSE;
    const int answer = AskDeleteLinkedFiles(m_owner, m_document.Get());
    if (answer == IDCANCEL)
        return FALSE;
    BOOL removed = FALSE;
    if (m_document->IsAlbum())
        if (auto* mosaic = dynamic_cast<CMosaicDoc*>(m_document.Get())) {
            // The album's views drop the item with it.
            mosaic->RemoveItem(CString(item->m_path));
            removed = TRUE;
        }
    if (answer != IDYES)
        return removed;
    CStringArray paths;
    paths.Add(path);
    return DeleteItemFiles(m_owner, m_document.Get(), paths) || removed;
}

namespace {

// The effects sheet's changes, shown on the pane they are made for.
struct EffectsPreview {
    CSlideShowPlayer* player;
    CPaneImage* pane;
    int index;
};

void PreviewPaneEffects(CImageAdjust* adjustments, void* data)
{
    auto* preview = static_cast<EffectsPreview*>(data);
    CImageItem* item = preview->pane->GetItem();
    if (!adjustments || !item)
        return;
    item->m_adjust = *adjustments;
    preview->pane->MakeAdjusted(TRUE);
    preview->player->ZoomSlide(preview->index);
    if (const HWND owner = preview->player->GetOwner())
        PostMessage(owner, SlideshowPaintEffectMessage(), static_cast<WPARAM>(preview->index), 0);
}

} // namespace

void CSlideShowPlayer::EditEffects()
{
    CloseItemSound();
    CPaneImage* pane = GetCurrentPaneImage();
    CImageItem* item = pane ? pane->GetItem() : nullptr;
    if (m_stopped || !item)
        return;
    const CImageAdjust kept = item->m_adjust;
    EffectsPreview preview { this, pane, m_currentPane };
    const INT_PTR result = ShowEffectsSheet(
        m_owner, nullptr, &kept, pane->GetSourceBitmap(), &PreviewPaneEffects, &preview);
    if (m_stopped || GetCurrentItem() != item)
        return;
    if (result == IDOK) {
        if (m_document) {
            m_document->UpdateItem(item, nullptr, kUpdateAdjustments);
            item->m_adjust.Broadcast(m_owner, ResolvedPath(item));
        }
        m_adjustmentsOn = FALSE;
    } else {
        // The preview goes: the item has what it had, the switch stays as it was.
        item->m_adjust = kept;
        m_adjustmentsOn = !m_adjustmentsOn;
    }
    ToggleImageAdjustments();
}

void CSlideShowPlayer::ShowProperties()
{
    const CPaneImage* pane = GetCurrentPaneImage();
    if (m_stopped || !pane || pane->IsEmpty())
        return;
    if (ShowItemProperties(m_owner, pane->GetItem(), dynamic_cast<CMosaicDoc*>(m_document.Get()),
            static_cast<DWORD>(pane->GetPage())))
        ReloadCurrent();
}
