// slideshow/presentation/slideshow_navigation.cpp
//
// Where the slideshow player goes: positions in its list (an item and, where pages are
// expanded, a page of it), filling and shifting the panes, going forward and back by slide,
// page and whole screen, and the full-screen view's layouts of panes. The random choices of a
// show in random order are slideshow_random.cpp's.
#include "slideshow/presentation/slideshow_player.h"

#include "album/item_records.h"
#include "core/corva_doc.h"
#include "core/options.h"

#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// The pane counts a layout can have.
BOOL IsPaneCount(int panes)
{
    return panes == 1 || panes == 2 || panes == 4 || panes == 6 || panes == 9;
}

// The size and last write time of the file at path; zeros for none.
std::pair<ULONGLONG, ULONGLONG> FileStamp(const CString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return { 0, 0 };
    return { (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
        (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32)
            | data.ftLastWriteTime.dwLowDateTime };
}

} // namespace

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
    return ResolveShowPath(m_document.Get(), item);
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
    if (index < count && m_expandPages
        && page < PagesOf(m_items[static_cast<size_t>(index)].Get())) {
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
    page = PagesOf(m_items[static_cast<size_t>(index)].Get());
    return TRUE;
}

BOOL CSlideShowPlayer::FillPane(int pane, int index, int page)
{
    CPaneImage* target = GetPane(pane);
    if (!target || pane < 0 || index < 0 || index >= static_cast<int>(m_items.size()))
        return FALSE;
    if (AheadHolds(index, page, pane)) {
        // The slide loaded ahead is this one: its picture is not loaded again.
        target->TakeFrom(*m_ahead);
        m_ahead.reset();
        m_takenPane = pane;
        m_takenSerial = m_aheadSerial;
        m_takenVersion = target->GetVersion();
        return m_aheadLoaded;
    }
    return LoadPane(*target, pane, index, page);
}

BOOL CSlideShowPlayer::LoadPane(CPaneImage& image, int pane, int index, int page)
{
    CImageItem* item = m_items[static_cast<size_t>(index)].Get();
    KitBitmap bitmap {};
    int pages = 1;
    const BOOL loaded = LoadBitmap(item, page, bitmap, pages);
    image.SetItem(item, index);
    image.SetBitmap(bitmap, page, pages);
    image.MakeAdjusted(m_adjustmentsOn);
    ReadItemSettings(image);
    if (loaded)
        ZoomSlide(pane);
    return loaded;
}

BOOL CSlideShowPlayer::AheadIsItem(int index) const
{
    return m_ahead && index >= 0 && index < static_cast<int>(m_items.size())
        && m_aheadIndex == index && m_ahead->GetItem() == m_items[static_cast<size_t>(index)].Get();
}

BOOL CSlideShowPlayer::AheadHolds(int index, int page, int pane) const
{
    if (!AheadIsItem(index))
        return FALSE;
    const RECT cell = GetPaneCell(GetShowArea(), GetPaneCount(), pane);
    return m_aheadPage == page && m_aheadPane == pane && EqualRect(&m_aheadCell, &cell)
        && m_aheadAdjusted == m_adjustmentsOn
        && FileStamp(ResolvedPath(m_ahead->GetItem()))
        == std::make_pair(m_aheadSize, m_aheadWritten);
}

BOOL CSlideShowPlayer::PeekNextSlide(int& index, int& page, int& pane)
{
    const int panes = GetPaneCount();
    if (m_stopped || !IsSlideshow() || m_wholeScreen || panes < 1 || m_items.empty())
        return FALSE;
    if (m_profile.sequentialOrder != 0) {
        // As ShowNext goes on from the pane shown last.
        const CPaneImage* base = GetCurrentPaneImage();
        index = base && !base->IsEmpty() ? base->GetIndex() : m_current;
        page = base && !base->IsEmpty() ? base->GetPage() : 1;
        if (!NextPosition(index, page)) {
            if (!m_profile.loop)
                return FALSE;
            index = 0;
            page = 1;
        }
    } else {
        // The item is drawn already; its page is drawn now, or was with the slide loaded.
        index = m_nextRandom;
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            return FALSE;
        page = AheadIsItem(index) ? m_aheadPage : RandomPage(index);
    }
    pane = RandomPositions() ? PeekShuffledPane() : (m_currentPane + 1) % panes;
    return TRUE;
}

unsigned CSlideShowPlayer::LoadNextSlide()
{
    int index = -1, page = 1, pane = 0;
    if (!PeekNextSlide(index, page, pane)) {
        DropNextSlide();
        return 0;
    }
    if (AheadHolds(index, page, pane))
        return m_aheadSerial;
    m_ahead = std::make_unique<CPaneImage>();
    m_aheadIndex = index;
    m_aheadPage = page;
    m_aheadPane = pane;
    m_aheadCell = GetPaneCell(GetShowArea(), GetPaneCount(), pane);
    m_aheadAdjusted = m_adjustmentsOn;
    std::tie(m_aheadSize, m_aheadWritten)
        = FileStamp(ResolvedPath(m_items[static_cast<size_t>(index)].Get()));
    m_aheadLoaded = LoadPane(*m_ahead, kNextSlide, index, page);
    return ++m_aheadSerial;
}

BOOL CSlideShowPlayer::ShowsSlideLoadedAhead(int pane, unsigned serial) const
{
    const CPaneImage* image = pane >= 0 ? GetPane(pane) : nullptr;
    return image && serial != 0 && pane == m_takenPane && serial == m_takenSerial
        && image->GetVersion() == m_takenVersion;
}

void CSlideShowPlayer::DropNextSlide()
{
    m_ahead.reset();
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
        // A file of several pages shows one of them, drawn like the item (or with the slide
        // loaded ahead).
        page = AheadIsItem(m_current) ? m_aheadPage : RandomPage(m_current);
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
        page = PagesOf(m_items[static_cast<size_t>(index)].Get());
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
