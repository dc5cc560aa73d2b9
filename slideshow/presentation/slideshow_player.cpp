// slideshow/presentation/slideshow_player.cpp
//
// The slideshow player's order, panes, pages, timing, skipping, end of the show and sounds.
// The painting of a slide is the frame's (slide_painter.cpp).
#include "slideshow/presentation/slideshow_player.h"

#include "slideshow/model/effect_files.h"
#include "slideshow/model/playlists.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/model/title_paint.h"

#include "album/field_document.h"
#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/corva_doc.h"
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "core/text_template.h"
#include "imagefile/item_properties.h"
#include "imagewindow/effects_sheet.h"
#include "mosaic/item_transfers.h"

#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <ctime>

using namespace slideshow_sound;

UINT SlideshowPaintEffectMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_SS_PAINT_EFFECT");
    return message;
}

UINT SlideshowImageChangedMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_SS_IMAGE_CHANGED");
    return message;
}

namespace {

// A picture of the show's file at page (1-based) and the file's page count: FALSE, the
// bitmap untouched, for a file that is missing, not a regular file (a pipe or a device would
// block the reader), or not a picture the kit decodes.
BOOL LoadSlidePage(LPCTSTR path, int page, KitBitmap* bitmap, int* pageCount)
{
    if (!bitmap || !path || !*path)
        return FALSE;
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return FALSE;
    KitBitmap loaded {};
    KitFileInfo info {};
    KitLoadOptions options {};
    options.Page = std::max(1, page);
    if (KitLoadFile(path, &loaded, 24, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr,
            nullptr, &options, &info)
            != KIT_SUCCESS
        || !loaded.Allocated) {
        KitFreeBitmap(&loaded);
        return FALSE;
    }
    KitFreeBitmap(bitmap);
    KitMoveBitmap(bitmap, &loaded);
    if (pageCount)
        *pageCount = std::max(1, info.TotalPages);
    return TRUE;
}

// Every window of the album (strings[0]) drops the item of the stored path (strings[1]).
constexpr DWORD kBroadcastAlbumItemRemoved = 32;

// The pane counts a layout can have.
BOOL IsPaneCount(int panes)
{
    return panes == 1 || panes == 2 || panes == 4 || panes == 6 || panes == 9;
}

} // namespace

BOOL LoadSlideBitmap(LPCTSTR path, KitBitmap* bitmap)
{
    return LoadSlidePage(path, 1, bitmap, nullptr);
}

CSlideShowPlayer::CSlideShowPlayer()
    : m_random(static_cast<std::mt19937::result_type>(std::time(nullptr)))
{
    if (FAILED(CreateSoundPlayer(m_musicPlayer.GetAddressOf())))
        m_musicPlayer = nullptr;
    if (FAILED(CreateSoundPlayer(m_itemSound.GetAddressOf())))
        m_itemSound = nullptr;
}

CSlideShowPlayer::~CSlideShowPlayer()
{
    // The full-screen view's last zoom is where the next one starts.
    if (m_initialised && !IsSlideshow())
        if (const CPaneImage* pane = GetCurrentPaneImage())
            g_ZoomMode = static_cast<DWORD>(pane->GetZoomSetting());
    Stop(TRUE);
    m_panes.clear();
    m_savedPanes.clear();
    if (m_document)
        m_document->Release();
}

void CSlideShowPlayer::Init(HWND owner, const CPtrArray& items, const CStringArray* music,
    const CSlideShowProfile* profile, int start, CCorvaDoc* document,
    const std::vector<int>* selection, int startPage)
{
    if (m_initialised)
        return;
    m_initialised = TRUE;
    m_owner = owner;
    if (profile)
        m_profile = *profile;
    else
        m_profile.Reset(TRUE);
    // A profile copy leaves the effect tables behind; the effects' parameters are theirs.
    m_profile.effectTable.RemoveAll();
    m_profile.transitionEffectTable.RemoveAll();
    LoadEffectSetFile(m_profile.effectTable, kEffectKindKit);
    LoadEffectSetFile(m_profile.transitionEffectTable, kEffectKindTransform);
    // Every show deals its decorations' variants afresh.
    CSlideShowSettings& parts = m_profile.settings;
    parts.imageEffect.deckExhausted = FALSE;
    parts.transition.fillExhausted = parts.transition.gradientExhausted = FALSE;
    parts.shapes.shapesExhausted = parts.shapes.backsExhausted = FALSE;
    parts.shapes.fillsExhausted = parts.shapes.bordersExhausted = FALSE;
    parts.shapes.gradientsExhausted = FALSE;
    parts.title.stylesExhausted = parts.title.backsExhausted = FALSE;
    parts.title.gradientsExhausted = FALSE;
    if (document) {
        document->AddRef();
        m_document = document;
    }
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        if (auto* item = static_cast<CImageItem*>(items.GetAt(i))) {
            item->AddRef();
            m_items.push_back(item);
        }
    m_skipLimit = static_cast<int>(m_items.size());
    m_skipped = 0;
    if (selection)
        for (const int chosen : *selection)
            if (chosen >= 0 && chosen < static_cast<int>(m_items.size()))
                m_selection.push_back(chosen);
    // A show of chosen items keeps each in its pane; otherwise the full-screen view's panes
    // move with the pictures.
    m_imageShift = !IsSlideshow() && m_selection.size() < 2;
    m_expandPages = IsSlideshow() || g_ExpandMultiPage != 0;
    m_adjustmentsOn = IsSlideshow() || g_UseImageEffects != 0;
    m_startPage = std::max(1, startPage);
    SetPaneCount(FramesFromIndex(static_cast<int>(m_profile.settings.framesIndex)));
    m_wholeScreen = IsSlideshow() && m_profile.settings.framesAtOnce && GetPaneCount() > 1;
    m_captionsOn = TRUE;
    m_fileInfoOn = m_profile.showFileInfo != 0;
    const BOOL inOrder = m_profile.sequentialOrder != 0;
    m_startIndex = start >= 0 && start < static_cast<int>(m_items.size()) ? start : 0;
    m_current = (!IsSlideshow() || inOrder) ? m_startIndex : -1;
    m_currentPane = (!IsSlideshow() || inOrder) ? 0 : -1;
    if (!inOrder)
        DrawNextRandom();
    if (m_musicPlayer)
        m_musicPlayer->SetNotifyWindow(owner);
    if (m_itemSound)
        m_itemSound->SetNotifyWindow(owner);
    // The music: each playlist contributes its entries, any other file itself.
    if (m_profile.playMusic) {
        StringList files;
        if (music)
            for (INT_PTR i = 0; i < music->GetSize(); ++i)
                files.push_back(music->GetAt(i));
        if (files.empty())
            files = m_profile.settings.musicFiles;
        if (files.empty() && !m_profile.legacyMusicFile.IsEmpty())
            files.push_back(m_profile.legacyMusicFile);
        for (const CString& file : files) {
            StringList entries;
            if (ReadPlaylist(file, &entries)) {
                for (const CString& entry : entries)
                    m_music.Add(entry);
            } else {
                m_music.Add(file);
            }
        }
    }
    m_profile.settings.imageEffect.NextEffect(&m_profile.effectTable);
}

void CSlideShowPlayer::Start()
{
    if (m_stopped)
        return;
    PlayMusic();
    if (m_items.empty()) {
        Stop(FALSE);
        return;
    }
    if (!IsSlideshow()) {
        // The full-screen view fills every pane at once: the chosen items one a pane, else
        // the items from the start one on.
        const int panes = GetPaneCount();
        if (m_selection.size() >= 2) {
            int pane = 0;
            for (; pane < panes && pane < static_cast<int>(m_selection.size()); ++pane)
                FillPane(pane, m_selection[static_cast<size_t>(pane)], 1);
            int index = m_selection[static_cast<size_t>(pane - 1)], page = 1;
            if (pane < panes && NextPosition(index, page))
                FillForward(pane, index, page);
        } else {
            FillForward(0, m_startIndex, m_startPage);
        }
        m_currentPane = 0;
        m_current = m_lastShown = m_panes[0]->GetIndex();
        PanesChanged();
        return;
    }
    if (m_wholeScreen) {
        if (m_profile.sequentialOrder == 0)
            NextRandomScreen();
        else
            FillScreenFrom(m_startIndex, m_startPage, FALSE);
        PostScreenPaint();
        return;
    }
    if (m_profile.sequentialOrder == 0) {
        ShowNext();
        return;
    }
    if (RandomPositions())
        m_currentPane = NextShuffledPane();
    ShowItem(0, m_startPage);
}

void CSlideShowPlayer::PostScreenPaint()
{
    // The screen is one slide: its effect, fill, shape and title are dealt for it.
    DealNextVariants();
    if (!m_owner || m_stopped)
        return;
    SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
    PostMessage(m_owner, SlideshowPaintEffectMessage(), kPaintScreen, 0);
}

BOOL CSlideShowPlayer::NextWholeScreen()
{
    if (m_profile.sequentialOrder == 0)
        return NextRandomScreen();
    int index = -1, page = 1;
    if (!GetLastShown(index, page))
        return FALSE;
    if (!NextPosition(index, page)) {
        if (!m_profile.loop)
            return FALSE;
        index = 0;
        page = 1;
    }
    // With loop the screen runs on over the list's start: 9, 10, 1, 2 of ten items.
    FillScreenFrom(index, page, m_profile.loop);
    return TRUE;
}

BOOL CSlideShowPlayer::NextRandomScreen()
{
    BOOL filled = FALSE;
    const std::vector<int> order = ScreenPaneOrder();
    for (const int pane : order) {
        if (m_items.empty() && m_profile.loop && !m_played.empty()) {
            // The next round: every item once more.
            m_items.swap(m_played);
            m_skipped = 0;
            DrawNextRandom();
        }
        if (m_items.empty()) {
            m_panes[static_cast<size_t>(pane)]->Clear();
            continue;
        }
        const int index = std::min(m_nextRandom, static_cast<int>(m_items.size()) - 1);
        FillPane(pane, index, 1);
        RetireShown(index);
        filled = TRUE;
    }
    m_currentPane = order.front();
    return filled;
}

std::vector<int> CSlideShowPlayer::ScreenPaneOrder()
{
    std::vector<int> order;
    const int panes = GetPaneCount();
    // A whole screen deals its panes afresh.
    m_paneOrder.clear();
    for (int pane = 0; pane < panes; ++pane)
        order.push_back(RandomPositions() ? NextShuffledPane() : pane);
    return order;
}

int CSlideShowPlayer::NextShuffledPane()
{
    const int panes = GetPaneCount();
    if (m_paneOrderFor != panes || m_paneOrder.empty()) {
        // Every pane once, drawn one at a time from those left.
        std::vector<int> left;
        for (int pane = 0; pane < panes; ++pane)
            left.push_back(pane);
        m_paneOrder.clear();
        while (!left.empty()) {
            const size_t at = m_random() % left.size();
            m_paneOrder.push_back(left[at]);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
        }
        m_paneOrderFor = panes;
    }
    const int pane = m_paneOrder.front();
    m_paneOrder.erase(m_paneOrder.begin());
    return pane;
}

void CSlideShowPlayer::FillScreenFrom(int index, int page, BOOL wrap)
{
    const std::vector<int> order = ScreenPaneOrder();
    for (const int pane : order) {
        if (index < 0) {
            m_panes[static_cast<size_t>(pane)]->Clear();
            continue;
        }
        FillPane(pane, index, page);
        if (!NextPosition(index, page)) {
            index = wrap ? 0 : -1;
            page = 1;
        }
    }
    // The pane that took the screen's first item is current.
    m_currentPane = order.front();
    m_current = m_lastShown = m_panes[static_cast<size_t>(m_currentPane)]->GetIndex();
}

void CSlideShowPlayer::ApplyRandomLayout()
{
    if (!IsSlideshow() || !m_profile.settings.framesRandom || m_stopped)
        return;
    // A layout stays for a whole screen: one step of a whole-screen show, else as many
    // slides as it has panes.
    if (!m_wholeScreen && m_layoutCounter < GetPaneCount()) {
        ++m_layoutCounter;
        return;
    }
    m_layoutCounter = 1;
    // The profile's layout is the largest the draw may give (a damaged index counts as 9).
    const DWORD largest = std::min<DWORD>(m_profile.settings.framesIndex, 4);
    const int panes = FramesFromIndex(static_cast<int>(m_random() % (largest + 1)));
    if (panes == GetPaneCount() || !m_owner)
        return;
    // The next slide goes into the pane after the old layout's last, or into pane 0 when
    // the new layout has no such pane.
    m_currentPane = GetPaneCount() - 1;
    SetPaneCount(panes);
    m_paneOrder.clear();
    // The slides on show move into their new cells before the next one comes on.
    SendMessage(m_owner, SlideshowPaintEffectMessage(), kPaintLayout, 0);
}

BOOL CSlideShowPlayer::GetLastShown(int& index, int& page) const
{
    // Slides dealt to random panes: the furthest one on in the list.
    BOOL found = FALSE;
    for (int pane = GetPaneCount() - 1; pane >= 0; --pane) {
        const CPaneImage& image = *m_panes[static_cast<size_t>(pane)];
        if (image.IsEmpty())
            continue;
        if (!found
            || (RandomPositions()
                && (image.GetIndex() > index
                    || (image.GetIndex() == index && image.GetPage() > page)))) {
            index = image.GetIndex();
            page = image.GetPage();
            found = TRUE;
            if (!RandomPositions())
                break;
        }
    }
    return found;
}

BOOL CSlideShowPlayer::FillScreenBefore()
{
    // The screen's first slide: pane 0's, or where slides are dealt to random panes the one
    // earliest in the list.
    const CPaneImage* first = m_panes[0].get();
    if (RandomPositions())
        for (const auto& pane : m_panes)
            if (!pane->IsEmpty()
                && (first->IsEmpty() || pane->GetIndex() < first->GetIndex()
                    || (pane->GetIndex() == first->GetIndex()
                        && pane->GetPage() < first->GetPage())))
                first = pane.get();
    if (first->IsEmpty() || (first->GetIndex() == 0 && first->GetPage() == 1))
        return FALSE;
    // As many places back as there are panes, stopping at the list's start.
    int index = first->GetIndex(), page = first->GetPage();
    for (int i = 0; i < GetPaneCount() && PreviousPosition(index, page); ++i) { }
    if (IsSlideshow()) {
        FillScreenFrom(index, page, FALSE);
        return TRUE;
    }
    FillForward(0, index, page);
    m_currentPane = 0;
    m_current = m_lastShown = m_panes[0]->GetIndex();
    return TRUE;
}

void CSlideShowPlayer::Stop(BOOL keepWindow)
{
    if (m_stopped)
        return;
    m_stopped = TRUE;
    if (m_owner && IsWindow(m_owner))
        KillTimer(m_owner, kSlideshowDelayTimer);
    ReleaseItems();
    CloseItemSound();
    if (m_musicPlayer)
        m_musicPlayer->Close();
    m_music.RemoveAll();
    m_nextTrack = 0;
    m_paused = FALSE;
    m_current = -1;
    if (!keepWindow && m_owner && IsWindow(m_owner))
        PostMessage(m_owner, WM_CLOSE, 0, 0);
}

void CSlideShowPlayer::ReleaseItems()
{
    for (CImageItem* item : m_items)
        item->Release();
    for (CImageItem* item : m_played)
        item->Release();
    m_items.clear();
    m_played.clear();
}

CImageItem* CSlideShowPlayer::GetCurrentItem() const
{
    const CPaneImage* pane = GetCurrentPaneImage();
    return pane ? pane->GetItem() : nullptr;
}

int CSlideShowPlayer::GetLastShownIndex() const
{
    if (!IsSlideshow())
        if (const CPaneImage* pane = GetCurrentPaneImage(); pane && !pane->IsEmpty())
            return pane->GetIndex();
    return m_lastShown;
}

CPaneImage* CSlideShowPlayer::GetPane(int pane) const
{
    if (pane < 0 || pane >= GetPaneCount())
        return nullptr;
    return m_panes[static_cast<size_t>(pane)].get();
}

const CPaneImage* CSlideShowPlayer::PaneOrCurrent(int pane) const
{
    return pane >= 0 ? GetPane(pane) : GetCurrentPaneImage();
}

const KitBitmap* CSlideShowPlayer::GetBitmap(int pane) const
{
    const CPaneImage* image = PaneOrCurrent(pane);
    return image ? image->GetDisplayBitmap() : nullptr;
}

const CSlideShowProfile* CSlideShowPlayer::GetItemSettings(int pane) const
{
    const CPaneImage* image = PaneOrCurrent(pane);
    return image ? image->GetItemSettings() : nullptr;
}

void CSlideShowPlayer::SetPaneCount(int panes)
{
    if (!IsPaneCount(panes))
        panes = 1;
    const size_t before = m_panes.size();
    m_panes.resize(static_cast<size_t>(panes));
    for (size_t i = before; i < m_panes.size(); ++i) {
        m_panes[i] = std::make_unique<CPaneImage>();
        // The full-screen view opens at the zoom it was left at.
        if (!IsSlideshow())
            m_panes[i]->SetZoom(static_cast<int>(g_ZoomMode), RECT { 0, 0, 1, 1 });
    }
    if (m_currentPane >= panes)
        m_currentPane = panes - 1;
}

void CSlideShowPlayer::PanesChanged()
{
    if (!m_owner || m_stopped)
        return;
    SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
    PostMessage(m_owner, SlideshowPaintEffectMessage(), kPaintAllPanes, 0);
}

// ---- positions: (item index, page) -----------------------------------------------------------

CString ResolveShowPath(CCorvaDoc* document, const CImageItem* item)
{
    CString path = item->m_path;
    if (document) {
        CString resolved;
        document->ResolveItemPath(resolved, item->m_path);
        if (!resolved.IsEmpty())
            path = resolved;
    }
    return path;
}

CString CSlideShowPlayer::ResolvedPath(CImageItem* item) const
{
    return ResolveShowPath(m_document, item);
}

int CSlideShowPlayer::PagesOf(CImageItem* item) const
{
    if (!m_expandPages || !item)
        return 1;
    // A pane that shows the item knows its pages; else the file's header is asked.
    for (const auto& pane : m_panes)
        if (pane->GetItem() == item)
            return pane->GetPageCount();
    if (item->m_fileInfo.flags & CImageFileInfo::kFlagAnimated)
        return 1;
    KitFileInfo info {};
    if (KitFileInformation(ResolvedPath(item), &info, nullptr) != KIT_SUCCESS)
        return 1;
    return std::max(1, info.TotalPages);
}

BOOL CSlideShowPlayer::NextPosition(int& index, int& page) const
{
    const int count = static_cast<int>(m_items.size());
    if (index < 0) {
        if (count == 0)
            return FALSE;
        index = 0;
        page = 1;
        return TRUE;
    }
    if (index < count && m_expandPages && page < PagesOf(m_items[static_cast<size_t>(index)])) {
        ++page;
        return TRUE;
    }
    if (index + 1 >= count)
        return FALSE;
    ++index;
    page = 1;
    return TRUE;
}

BOOL CSlideShowPlayer::PreviousPosition(int& index, int& page) const
{
    if (m_expandPages && page > 1) {
        --page;
        return TRUE;
    }
    if (index <= 0 || index > static_cast<int>(m_items.size()))
        return FALSE;
    --index;
    page = PagesOf(m_items[static_cast<size_t>(index)]);
    return TRUE;
}

BOOL CSlideShowPlayer::FillPane(int pane, int index, int page)
{
    CPaneImage* target = GetPane(pane);
    if (!target || index < 0 || index >= static_cast<int>(m_items.size()))
        return FALSE;
    CImageItem* item = m_items[static_cast<size_t>(index)];
    KitBitmap bitmap {};
    int pages = 1;
    const BOOL loaded = LoadBitmap(item, page, bitmap, pages);
    target->SetItem(item, index);
    target->SetBitmap(bitmap, page, pages);
    target->MakeAdjusted(m_adjustmentsOn);
    ReadItemSettings(*target);
    return loaded;
}

void CSlideShowPlayer::FillForward(int first, int index, int page)
{
    BOOL more = index >= 0 && index < static_cast<int>(m_items.size());
    for (int pane = first; pane < GetPaneCount(); ++pane) {
        if (!more) {
            m_panes[static_cast<size_t>(pane)]->Clear();
            continue;
        }
        FillPane(pane, index, page);
        more = NextPosition(index, page);
    }
}

void CSlideShowPlayer::ShiftPanes(int direction)
{
    const int panes = GetPaneCount();
    if (direction > 0) {
        for (int i = 0; i + 1 < panes; ++i)
            m_panes[static_cast<size_t>(i)]->TakeFrom(*m_panes[static_cast<size_t>(i + 1)]);
        m_panes[static_cast<size_t>(panes - 1)]->Clear();
    } else {
        for (int i = panes - 1; i > 0; --i)
            m_panes[static_cast<size_t>(i)]->TakeFrom(*m_panes[static_cast<size_t>(i - 1)]);
        m_panes[0]->Clear();
    }
    m_panesShifted = TRUE;
}

BOOL CSlideShowPlayer::CanGoNext() const
{
    if (m_stopped)
        return FALSE;
    if (m_profile.sequentialOrder == 0 || m_profile.loop)
        return TRUE;
    // The view with image shift and a whole-screen slideshow go on from the last pane.
    const BOOL shifting = (!IsSlideshow() && m_imageShift) || m_wholeScreen;
    int index = -1, page = 1;
    if (m_wholeScreen)
        return GetLastShown(index, page) && NextPosition(index, page);
    const CPaneImage* base = shifting ? GetPane(GetPaneCount() - 1) : GetCurrentPaneImage();
    if (!base || base->IsEmpty())
        return !shifting && m_current + 1 < static_cast<int>(m_items.size());
    index = base->GetIndex();
    page = base->GetPage();
    return NextPosition(index, page);
}

BOOL CSlideShowPlayer::CanGoBack() const
{
    if (m_stopped || m_profile.sequentialOrder == 0)
        return FALSE;
    if (m_profile.loop)
        return TRUE;
    const BOOL shifting = !IsSlideshow() && m_imageShift;
    const CPaneImage* base = shifting ? GetPane(0) : GetCurrentPaneImage();
    if (!base || base->IsEmpty())
        return m_current > 0;
    int index = base->GetIndex(), page = base->GetPage();
    return PreviousPosition(index, page);
}

void CSlideShowPlayer::RetireShown(int index)
{
    CImageItem* item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    if (m_profile.loop)
        m_played.push_back(item);
    else
        item->Release();
    DrawNextRandom();
}

void CSlideShowPlayer::DrawNextRandom()
{
    const int count = static_cast<int>(m_items.size());
    m_nextRandom = count > 0 ? static_cast<int>(m_random() % static_cast<unsigned>(count)) : 0;
}

BOOL CSlideShowPlayer::LoadBitmap(CImageItem* item, int page, KitBitmap& bitmap, int& pageCount)
{
    pageCount = 1;
    if (LoadSlidePage(ResolvedPath(item), page, &bitmap, &pageCount)) {
        // A file that asks not to be taken apart (an animation) counts as one page.
        if (item->m_fileInfo.flags & CImageFileInfo::kFlagAnimated)
            pageCount = 1;
        return TRUE;
    }
    // The slide still takes its place, in the background colour, for as long as it shows.
    KitFreeBitmap(&bitmap);
    const LONG width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
    const LONG height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    if (KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT)
        == KIT_SUCCESS)
        KitFillBitmap(&bitmap, m_profile.backgroundColor);
    return FALSE;
}

// Shows the item at the current index; direction 1 forward, -1 back, 0 in place. FALSE when
// nothing could be shown.
// Shows the item at the current index, at page, in the current pane; direction 1 forward, -1
// back, 0 in place. FALSE when nothing could be shown.
BOOL CSlideShowPlayer::ShowItem(int direction, int page)
{
    if (m_stopped || m_current < 0 || m_current >= static_cast<int>(m_items.size()))
        return FALSE;
    if (!GetCurrentPaneImage())
        m_currentPane = 0;
    if (direction != 0)
        CloseItemSound();
    const BOOL loaded = FillPane(m_currentPane, m_current, page);
    m_lastShown = m_current;
    if (m_profile.sequentialOrder == 0 && IsSlideshow())
        RetireShown(m_current);
    DealNextVariants();
    if (!loaded && m_skipped < m_skipLimit && direction >= 0) {
        // A picture that cannot be shown is passed over at once, but never more times in a
        // row than the show has items; at the limit its blank slide stays for its delay.
        ++m_skipped;
        ++m_skippedTotal;
        if (IsSlideshow() ? CanGoNext() : m_current + 1 < static_cast<int>(m_items.size()))
            return ShowNext();
    }
    if (loaded)
        m_skipped = 0;
    if (m_owner)
        SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
    PostPaint();
    return TRUE;
}

void CSlideShowPlayer::DealNextVariants()
{
    CSlideShowSettings& parts = m_profile.settings;
    if (IsSlideshow()) {
        parts.imageEffect.NextEffect(&m_profile.effectTable);
        if (parts.showTransitions)
            parts.transition.ChooseNext(&m_profile.transitionEffectTable);
        if (parts.showShapes)
            parts.shapes.ChooseNext();
    }
    if (parts.showTitle)
        parts.title.ChooseNext();
}

void CSlideShowPlayer::PostPaint()
{
    const WPARAM pane = m_panesShifted ? kPaintAllPanes : static_cast<WPARAM>(m_currentPane);
    m_panesShifted = FALSE;
    if (m_owner && !m_stopped)
        PostMessage(m_owner, SlideshowPaintEffectMessage(), pane, 0);
}

BOOL CSlideShowPlayer::EndCheck()
{
    if (m_profile.settings.stayAfterFinish)
        return TRUE;
    Stop(FALSE);
    return FALSE;
}

void CSlideShowPlayer::MarkEnd()
{
    m_endReached = TRUE;
    if (m_profile.settings.stayAfterFinish && !m_paused)
        TogglePause(TRUE);
}

BOOL CSlideShowPlayer::ShowNext()
{
    if (m_stopped)
        return FALSE;
    if (m_items.empty() && m_played.empty()) {
        Stop(FALSE);
        return FALSE;
    }
    const int panes = GetPaneCount();
    int page = 1;
    if (m_profile.sequentialOrder != 0 || !IsSlideshow()) {
        // The full-screen view with image shift goes on from the last pane, which the others
        // make room for; otherwise from the pane shown last.
        const BOOL shifting = !IsSlideshow() && m_imageShift && panes > 1;
        const CPaneImage* base = shifting ? GetPane(panes - 1) : GetCurrentPaneImage();
        if (shifting && (!base || base->IsEmpty()))
            return FALSE; // fewer items than panes: all are on show
        int index = base && !base->IsEmpty() ? base->GetIndex() : m_current;
        page = base && !base->IsEmpty() ? base->GetPage() : 1;
        if (!NextPosition(index, page)) {
            if (m_profile.loop) {
                // The skip count runs on across the wrap: a looping show of pictures that
                // cannot be loaded must still stop skipping after one round.
                index = 0;
                page = 1;
            } else if (!IsSlideshow()) {
                return FALSE;
            } else {
                // The end of the sequence: the profile says whether the show closes or
                // stays on its last slide.
                if (!EndCheck())
                    return FALSE;
                MarkEnd();
                return FALSE;
            }
        }
        m_current = index;
        if (shifting) {
            ShiftPanes(1);
            m_currentPane = panes - 1;
        }
    } else {
        if (m_items.empty()) {
            if (!m_profile.loop) {
                Stop(FALSE);
                return FALSE;
            }
            m_items.swap(m_played);
            DrawNextRandom();
        }
        m_current = m_nextRandom;
    }
    // A slideshow's slides take the panes in turn, or in a shuffled order of them.
    if (IsSlideshow())
        m_currentPane = RandomPositions() ? NextShuffledPane() : (m_currentPane + 1) % panes;
    m_advanceOnSoundEnd = FALSE;
    const BOOL shown = ShowItem(1, page);
    if (shown && IsSlideshow() && m_profile.settings.stayAfterFinish && !CanGoNext())
        MarkEnd();
    return shown;
}

BOOL CSlideShowPlayer::ShowPrevious()
{
    if (m_stopped || m_items.empty())
        return FALSE;
    if (m_profile.sequentialOrder == 0 && IsSlideshow())
        return FALSE;
    const int panes = GetPaneCount();
    const BOOL shifting = !IsSlideshow() && m_imageShift && panes > 1;
    const CPaneImage* base = shifting ? GetPane(0) : GetCurrentPaneImage();
    int index = base && !base->IsEmpty() ? base->GetIndex() : m_current;
    int page = base && !base->IsEmpty() ? base->GetPage() : 1;
    if (!PreviousPosition(index, page)) {
        if (!m_profile.loop || !IsSlideshow())
            return FALSE;
        index = static_cast<int>(m_items.size()) - 1;
        page = PagesOf(m_items[static_cast<size_t>(index)]);
    }
    m_current = index;
    if (shifting) {
        ShiftPanes(-1);
        m_currentPane = 0;
    } else if (IsSlideshow()) {
        // Back through the panes the slides came in.
        m_currentPane = (std::max(m_currentPane, 0) + panes - 1) % panes;
    }
    m_skipped = 0;
    return ShowItem(-1, page);
}

BOOL CSlideShowPlayer::HasNextPage() const
{
    const CPaneImage* pane = GetCurrentPaneImage();
    return pane && !pane->IsEmpty() && pane->GetPage() < pane->GetPageCount();
}

BOOL CSlideShowPlayer::HasPreviousPage() const
{
    const CPaneImage* pane = GetCurrentPaneImage();
    return pane && !pane->IsEmpty() && pane->IsMultiPage() && pane->GetPage() > 1;
}

BOOL CSlideShowPlayer::NextPage()
{
    if (m_stopped || !HasNextPage())
        return FALSE;
    const CPaneImage* pane = GetCurrentPaneImage();
    m_current = pane->GetIndex();
    return ShowItem(0, pane->GetPage() + 1);
}

BOOL CSlideShowPlayer::PreviousPage()
{
    if (m_stopped || !HasPreviousPage())
        return FALSE;
    const CPaneImage* pane = GetCurrentPaneImage();
    m_current = pane->GetIndex();
    return ShowItem(0, pane->GetPage() - 1);
}

BOOL CSlideShowPlayer::NextScreen()
{
    if (m_stopped || IsSlideshow())
        return FALSE;
    const int panes = GetPaneCount();
    int index = -1, page = 1;
    if (!GetLastShown(index, page))
        return FALSE;
    if (!NextPosition(index, page)) {
        MessageBeep(MB_ICONHAND);
        return FALSE;
    }
    // The screen starts after the last shown item, but never leaves panes empty that the
    // items before could fill.
    if (page == 1)
        index = std::max(0, std::min(index, static_cast<int>(m_items.size()) - panes));
    FillForward(0, index, page);
    m_currentPane = 0;
    m_current = m_lastShown = m_panes[0]->GetIndex();
    PanesChanged();
    return TRUE;
}

BOOL CSlideShowPlayer::PreviousScreen()
{
    if (m_stopped || IsSlideshow())
        return FALSE;
    if (!FillScreenBefore()) {
        MessageBeep(MB_ICONHAND);
        return FALSE;
    }
    PanesChanged();
    return TRUE;
}

void CSlideShowPlayer::SetLayout(int panes)
{
    if (IsSlideshow() || m_stopped || !IsPaneCount(panes) || panes == GetPaneCount())
        return;
    m_savedPanes.clear();
    const int before = GetPaneCount();
    if (panes < before) {
        // The panes up to the current one stay, the current one last.
        const int first = std::max(0, m_currentPane - panes + 1);
        for (int i = 0; i < panes && first > 0; ++i)
            m_panes[static_cast<size_t>(i)]->TakeFrom(*m_panes[static_cast<size_t>(first + i)]);
        m_currentPane -= first;
        SetPaneCount(panes);
    } else {
        const CPaneImage* current = GetCurrentPaneImage();
        int index = current && !current->IsEmpty() ? current->GetIndex() : m_current;
        int page = current && !current->IsEmpty() ? current->GetPage() : 1;
        SetPaneCount(panes);
        // Enough items from the current one on fill the panes after it; else the screen
        // becomes the list's last full one.
        int left = 0;
        for (int i = index, p = page; left < panes - m_currentPane && NextPosition(i, p);)
            ++left;
        if (left + 1 >= panes - m_currentPane) {
            FillForward(m_currentPane, index, page);
        } else {
            const int start = std::max(0, static_cast<int>(m_items.size()) - panes);
            FillForward(0, m_expandPages ? std::min(start, index) : start, 1);
            m_currentPane = 0;
            for (int i = 0; i < panes; ++i)
                if (m_panes[static_cast<size_t>(i)]->GetIndex() == index
                    && m_panes[static_cast<size_t>(i)]->GetPage() == page)
                    m_currentPane = i;
        }
    }
    if (const CPaneImage* current = GetCurrentPaneImage(); current && !current->IsEmpty())
        m_current = current->GetIndex();
    PanesChanged();
}

void CSlideShowPlayer::SinglePaneToggle()
{
    if (IsSlideshow() || m_stopped)
        return;
    if (GetItemCount() <= 1) {
        Stop(FALSE);
        return;
    }
    if (!m_savedPanes.empty()) {
        // The panes come back; the one pane's picture goes where its pane was.
        std::unique_ptr<CPaneImage> single = std::move(m_panes[0]);
        m_panes = std::move(m_savedPanes);
        m_savedPanes.clear();
        m_currentPane = std::clamp(m_restorePane, 0, GetPaneCount() - 1);
        m_panes[static_cast<size_t>(m_currentPane)]->TakeFrom(*single);
        PanesChanged();
        return;
    }
    if (GetPaneCount() > 1) {
        auto single = std::make_unique<CPaneImage>();
        if (CPaneImage* current = GetCurrentPaneImage())
            single->TakeFrom(*current);
        m_restorePane = std::max(m_currentPane, 0);
        m_savedPanes = std::move(m_panes);
        m_panes.clear();
        m_panes.push_back(std::move(single));
        m_currentPane = 0;
        PanesChanged();
        return;
    }
    if (g_FSCloseOnDblClk)
        Stop(FALSE);
}

BOOL CSlideShowPlayer::SetCurrentPane(int pane)
{
    const CPaneImage* image = GetPane(pane);
    if (!image || image->IsEmpty())
        return FALSE;
    m_currentPane = pane;
    m_current = image->GetIndex();
    if (m_owner)
        SendMessage(m_owner, SlideshowImageChangedMessage(), static_cast<WPARAM>(pane), 0);
    return TRUE;
}

void CSlideShowPlayer::ToggleImageAdjustments()
{
    m_adjustmentsOn = !m_adjustmentsOn;
    g_UseImageEffects = m_adjustmentsOn ? 1 : 0;
    for (const auto& pane : m_panes)
        pane->MakeAdjusted(m_adjustmentsOn);
    PanesChanged();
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
    CImageItem* item = m_items[static_cast<size_t>(removed)];
    m_items.erase(m_items.begin() + removed);
    const int count = static_cast<int>(m_items.size());
    if (count == 0) {
        item->Release();
        Stop(FALSE);
        return;
    }
    // The screen is laid out again from the first pane's item: the panes after the gap move
    // up and the last one takes the next item, or, at the list's end, the screen moves back.
    const CPaneImage& first = *m_panes[0];
    int start = first.GetIndex() > removed ? first.GetIndex() - 1 : first.GetIndex();
    int page = first.GetItem() == item ? 1 : first.GetPage();
    start = std::clamp(start, 0, count - 1);
    if (!m_expandPages)
        start = std::max(0, std::min(start, count - GetPaneCount()));
    item->Release();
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
    const int answer = AskDeleteLinkedFiles(m_owner, m_document);
    if (answer == IDCANCEL)
        return FALSE;
    BOOL removed = FALSE;
    if (m_document->IsAlbum())
        if (auto* mosaic = dynamic_cast<CMosaicDoc*>(m_document)) {
            // The album's views drop the item with it.
            mosaic->RemoveItem(CString(item->m_path));
            removed = TRUE;
        }
    if (answer != IDYES)
        return removed;
    CStringArray paths;
    paths.Add(path);
    return DeleteItemFiles(m_owner, m_document, paths) || removed;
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
    if (ShowItemProperties(m_owner, pane->GetItem(), dynamic_cast<CMosaicDoc*>(m_document),
            static_cast<DWORD>(pane->GetPage())))
        ReloadCurrent();
}

void CSlideShowPlayer::AdvanceOnTimer()
{
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    CloseItemSound();
    m_advanceOnSoundEnd = FALSE;
    ApplyRandomLayout();
    if (m_wholeScreen) {
        // Only a show in order stays on its last screen; a random one ends when it runs out.
        if (NextWholeScreen())
            PostScreenPaint();
        else if (m_profile.settings.stayAfterFinish && m_profile.sequentialOrder != 0)
            MarkEnd();
        else
            Stop(FALSE);
        return;
    }
    if (CanGoNext())
        ShowNext();
    else if (m_profile.settings.stayAfterFinish)
        MarkEnd();
    else
        Stop(FALSE);
}

void CSlideShowPlayer::SlideshowBack()
{
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    m_endReached = FALSE;
    if (!m_paused)
        TogglePause(FALSE);
    if (!m_wholeScreen)
        ShowPrevious();
    else if (FillScreenBefore())
        PostScreenPaint();
}

void CSlideShowPlayer::GoNext()
{
    if (IsSlideshow())
        AdvanceOnTimer();
    else
        ShowNext();
}

void CSlideShowPlayer::GoPrevious()
{
    if (IsSlideshow()) {
        if (CanGoBack())
            SlideshowBack();
    } else {
        ShowPrevious();
    }
}

void CSlideShowPlayer::GoToFirst()
{
    if (!IsSlideshow() || m_profile.sequentialOrder == 0 || m_items.empty())
        return;
    m_endReached = FALSE;
    m_current = 0;
    m_currentPane = 0;
    m_skipped = 0;
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    if (m_wholeScreen) {
        FillScreenFrom(0, 1, FALSE);
        PostScreenPaint();
        return;
    }
    ShowItem(0, 1);
}

void CSlideShowPlayer::GoToLast()
{
    if (m_profile.sequentialOrder == 0 || m_items.empty())
        return;
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    if (!m_profile.loop)
        m_endReached = TRUE;
    m_current = static_cast<int>(m_items.size()) - 1;
    if (m_wholeScreen) {
        // The last full screen.
        FillScreenFrom(std::max(0, m_current - GetPaneCount() + 1), 1, FALSE);
        PostScreenPaint();
        return;
    }
    if (IsSlideshow())
        m_currentPane = GetPaneCount() - 1;
    ShowItem(0, PagesOf(m_items[static_cast<size_t>(m_current)]));
}

void CSlideShowPlayer::TogglePause(BOOL advance)
{
    m_paused = !m_paused;
    if (!m_paused && IsSlideshow() && advance)
        ShowNext();
    if (m_owner)
        SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
}

void CSlideShowPlayer::PauseCommand()
{
    if (!IsSlideshow())
        return;
    TogglePause(FALSE);
    if (!m_paused)
        AdvanceOnTimer();
}

void CSlideShowPlayer::StartDelayTimer()
{
    if (m_stopped || !m_owner)
        return;
    if (m_profile.playItemSounds && m_soundOn)
        PlayItemSound();
    if (!IsSlideshow() || m_profile.settings.manualAdvance || m_paused)
        return;
    const DWORD delay = GetSlideDelay();
    if (delay != 0)
        SetTimer(m_owner, kSlideshowDelayTimer, delay, nullptr);
}

void CSlideShowPlayer::OnTimer(UINT_PTR id)
{
    if (id != kSlideshowDelayTimer || m_stopped)
        return;
    KillTimer(m_owner, kSlideshowDelayTimer);
    if (m_paused)
        return;
    const int state = m_itemSound ? m_itemSound->GetState() : SOUND_STATE_STOPPED;
    if (state == SOUND_STATE_STOPPED || m_profile.settings.dontWait) {
        AdvanceOnTimer();
        return;
    }
    // The slide's sound is longer than the delay: its end moves the show on.
    m_advanceOnSoundEnd = TRUE;
}

BOOL CSlideShowPlayer::OnKeyDown(UINT key)
{
    switch (key) {
    case VK_ESCAPE:
        Stop(FALSE);
        return TRUE;
    case VK_SPACE:
    case VK_RIGHT:
    case VK_NEXT:
        GoNext();
        return TRUE;
    case VK_LEFT:
    case VK_PRIOR:
        GoPrevious();
        return TRUE;
    case VK_HOME:
        GoToFirst();
        return TRUE;
    case VK_END:
        GoToLast();
        return TRUE;
    case VK_PAUSE:
        PauseCommand();
        return TRUE;
    default:
        return FALSE;
    }
}

void CSlideShowPlayer::OnMouseWheel(int delta)
{
    if (delta < 0)
        GoNext();
    else if (delta > 0)
        GoPrevious();
}

CString CSlideShowPlayer::GetCaptionText(int pane) const
{
    CString text;
    const CPaneImage* image = PaneOrCurrent(pane);
    CImageItem* shown = image ? image->GetItem() : nullptr;
    if (!shown || m_profile.settings.captionText.IsEmpty())
        return text;
    ITextTemplate* engine = nullptr;
    if (FAILED(CreateTextTemplateEngine(&engine)) || !engine)
        return text;
    TemplateValueList values;
    AddSpecialTemplateFields(values, kTemplateImageIndex | kTemplateTotalImages, TRUE, FALSE);
    CString number;
    number.Format("%d", (image->GetIndex() >= 0 ? image->GetIndex() : m_current) + 1);
    SetTemplateValue(values, kTemplateImageIndex, number);
    number.Format("%d", GetItemCount());
    SetTemplateValue(values, kTemplateTotalImages, number);
    CFileTemplateFields fields(shown->m_path);
    engine->Expand(IsSlideshow() ? 9 : 10, &fields, &values, m_profile.settings.captionText, &text);
    FreeTemplateValues(values);
    engine->Release();
    return text;
}

void CSlideShowPlayer::ReadItemSettings(CPaneImage& pane)
{
    pane.SetItemSettings(nullptr);
    CImageItem* shown = pane.GetItem();
    if (!shown || !shown->m_ownSlideShow || shown->m_slideShow.bytes.empty())
        return;
    // What the item leaves out keeps the built-in values; a damaged form overrides nothing.
    auto own = std::make_unique<CSlideShowProfile>(FALSE);
    const std::vector<BYTE>& bytes = shown->m_slideShow.bytes;
    if (!slideshow_forms::LoadFromBytes(
            bytes.data(), bytes.size(), [&](CArchive& ar) { own->SerializeItemPart(ar); }))
        return;
    // The item's own fill and shape are dealt from its own checked variants.
    CSlideShowSettings& parts = own->settings;
    if (parts.transition.itemUseOwn)
        parts.transition.ChooseNext(&m_profile.transitionEffectTable);
    if (parts.shapes.itemUseOwn)
        parts.shapes.ChooseNext();
    pane.SetItemSettings(std::move(own));
}

const CEffectSet* CSlideShowPlayer::GetSlideEffect(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.imageEffect.itemUseOwn)
        return own->settings.imageEffect.itemEnabled ? &own->settings.imageEffect : nullptr;
    return &m_profile.settings.imageEffect;
}

const CTextBlock* CSlideShowPlayer::GetSlideTitle(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.title.itemUseOwn)
        return own->settings.title.itemEnabled ? &own->settings.title : nullptr;
    return &m_profile.settings.title;
}

const CSlideTransition* CSlideShowPlayer::GetSlideTransition(int pane) const
{
    if (!m_profile.settings.showTransitions)
        return nullptr;
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.transition.itemUseOwn)
        return own->settings.transition.itemEnabled ? &own->settings.transition : nullptr;
    return &m_profile.settings.transition;
}

const CSlideShapes* CSlideShowPlayer::GetSlideShapes(int pane) const
{
    if (!m_profile.settings.showShapes)
        return nullptr;
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.shapes.itemUseOwn)
        return own->settings.shapes.itemEnabled ? &own->settings.shapes : nullptr;
    return &m_profile.settings.shapes;
}

DWORD CSlideShowPlayer::GetSlideDelay() const
{
    const CSlideShowProfile* own = GetItemSettings();
    if (own && own->settings.itemUsePreferred)
        return own->settings.itemDelayMs;
    return m_profile.delayMs;
}

COLORREF CSlideShowPlayer::GetSlideBackground(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.itemUsePreferred)
        return own->settings.itemBackgroundColor;
    return m_profile.backgroundColor;
}

CString CSlideShowPlayer::GetTitleText(int pane) const
{
    const CTextBlock* slideTitle = GetSlideTitle(pane);
    const CTextBlock& title = slideTitle ? *slideTitle : m_profile.settings.title;
    const CPaneImage* image = PaneOrCurrent(pane);
    CImageItem* shown = image ? image->GetItem() : nullptr;
    if (!shown || title.textSource == 0 || title.fieldId == -1)
        return TitleText(title, nullptr);
    CString field;
    shown->GetFieldText(
        static_cast<int>(title.fieldId), field, 0, dynamic_cast<IFieldDocument*>(m_document));
    return TitleText(title, &field);
}

ComPtr<CDxTransitionCatalog> CSlideShowPlayer::GetTransitionCatalog(DWORD kind)
{
    const auto kept = m_catalogs.find(kind);
    if (kept != m_catalogs.end())
        return kept->second;
    ComPtr<CDxEffectProvider> provider;
    ComPtr<CDxTransitionCatalog> catalog;
    if (FAILED(CreateDxEffectProvider(provider.GetAddressOf()))
        || FAILED(provider->CreateCatalog(kind, catalog.GetAddressOf())))
        return nullptr;
    m_catalogs[kind] = catalog;
    return catalog;
}

CString CSlideShowPlayer::GetInfoText(int pane) const
{
    CString text;
    const CPaneImage* image = PaneOrCurrent(pane);
    CImageItem* shown = image ? image->GetItem() : nullptr;
    if (!shown)
        return text;
    CString path = shown->m_path;
    const int slash = path.ReverseFind('/');
    const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    const int index = image->GetIndex() >= 0 ? image->GetIndex() : m_current;
    const int number = m_profile.sequentialOrder != 0 || !IsSlideshow()
        ? index + 1
        : static_cast<int>(m_played.size()) + (m_profile.loop ? 0 : 1);
    CString pages;
    if (image->IsMultiPage())
        pages.Format("  page %d of %d", image->GetPage(), image->GetPageCount());
    text.Format("%s  (%d of %d)%s%s", LPCSTR(name), number, GetItemCount(), LPCSTR(pages),
        m_paused ? "  paused" : "");
    return text;
}

CString CSlideShowPlayer::GetFileInfoText(const RECT& cell) const
{
    CString text;
    const CPaneImage* pane = GetCurrentPaneImage();
    const KitBitmap* bitmap = pane ? pane->GetDisplayBitmap() : nullptr;
    if (!bitmap || pane->IsEmpty())
        return text;
    text.Format("%ldx%ld, %d bpp, %d%%", static_cast<long>(bitmap->Width),
        static_cast<long>(bitmap->Height), bitmap->BitsPerPixel, pane->GetZoomPercent(cell));
    return text;
}

// ---- sounds ------------------------------------------------------------------------------------

void CSlideShowPlayer::PlayMusic()
{
    if (!m_musicPlayer || !m_soundOn || !m_profile.playMusic || m_music.GetSize() == 0)
        return;
    if (m_nextTrack >= m_music.GetSize())
        m_nextTrack = 0;
    m_musicPlayer->Close();
    CString path = m_music[m_nextTrack];
    if (m_document) {
        CString resolved;
        m_document->ResolveItemPath(resolved, path);
        if (!resolved.IsEmpty())
            path = resolved;
    }
    if (SUCCEEDED(m_musicPlayer->Open(path)))
        m_musicPlayer->Play();
    ++m_nextTrack;
}

void CSlideShowPlayer::PlayItemSound()
{
    CImageItem* shown = GetCurrentItem();
    if (!m_itemSound || !shown)
        return;
    CString path = shown->m_fields.sound;
    if (path.IsEmpty())
        return;
    if (path[0] != '/') {
        // A relative sound lies beside the picture.
        const int slash = shown->m_path.ReverseFind('/');
        path = shown->m_path.Left(slash + 1) + path;
    }
    m_itemSound->Close();
    if (SUCCEEDED(m_itemSound->Open(path)))
        m_itemSound->Play();
}

void CSlideShowPlayer::CloseItemSound()
{
    if (m_itemSound)
        m_itemSound->Close();
}

BOOL CSlideShowPlayer::OnSoundNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    int code = 0;
    const auto ended = [](int c) {
        return c == SOUND_NOTIFY_COMPLETE || c == SOUND_NOTIFY_ABORTED || c == SOUND_NOTIFY_FAILED;
    };
    if (m_musicPlayer && m_musicPlayer->OnNotify(message, wParam, lParam, &code)) {
        if (ended(code))
            PlayMusic();
        return TRUE;
    }
    code = 0;
    if (m_itemSound && m_itemSound->OnNotify(message, wParam, lParam, &code)) {
        if (ended(code)) {
            CloseItemSound();
            if (m_advanceOnSoundEnd)
                AdvanceOnTimer();
        }
        return TRUE;
    }
    return FALSE;
}

void CSlideShowPlayer::ToggleSound()
{
    m_soundOn = !m_soundOn;
    if (!m_soundOn) {
        CloseItemSound();
        if (m_musicPlayer)
            m_musicPlayer->Close();
    } else {
        PlayMusic();
    }
}
