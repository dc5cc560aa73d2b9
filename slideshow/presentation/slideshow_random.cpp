// slideshow/presentation/slideshow_random.cpp
//
// The slideshow player's random choices: the next item of a show in random order (each item
// once a round, the played ones coming back with loop), whole screens of random items, the
// shuffled order in which slides take the panes (randomPosition), and a layout drawn anew for
// each screen (framesRandom).
#include "slideshow/presentation/slideshow_player.h"

#include "album/item_records.h"

#include "platform/win32/user/user.h"

#include <algorithm>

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
    const int pane = PeekShuffledPane();
    m_paneOrder.erase(m_paneOrder.begin());
    return pane;
}

int CSlideShowPlayer::PeekShuffledPane()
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
    return m_paneOrder.front();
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

void CSlideShowPlayer::RetireShown(int index)
{
    ComPtr<CImageItem> item = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    if (m_profile.loop)
        m_played.push_back(std::move(item));
    else
        item.Reset();
    DrawNextRandom();
}

void CSlideShowPlayer::DrawNextRandom()
{
    const int count = static_cast<int>(m_items.size());
    m_nextRandom = count > 0 ? static_cast<int>(m_random() % static_cast<unsigned>(count)) : 0;
}

int CSlideShowPlayer::RandomPage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return 1;
    const int pages = PagesOf(m_items[static_cast<size_t>(index)].Get());
    return pages > 1 ? 1 + static_cast<int>(m_random() % static_cast<unsigned>(pages)) : 1;
}
