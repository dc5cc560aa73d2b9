// slideshow/presentation/slideshow_movies.cpp
//
// The slideshow player's movies: an item whose file is a movie shows a still frame of it as
// its slide; Play runs the movie itself in the media player control over the current pane,
// and whatever moves the show on (a step, a key, the wheel, a new screen, the end) closes it
// first. In a slideshow the end of the movie moves the show on, as the delay would.
#include "slideshow/presentation/slideshow_player.h"

#include "album/item_records.h"
#include "imagefile/format_handlers.h"
#include "imagewindow/media_player2.h"

#include "platform/win32/user/user.h"

#include <algorithm>

namespace {

constexpr UINT kMovieControlId = 101;
constexpr int kMediaKindMovie = 2;

} // namespace

UINT SlideshowPlayMovieMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_PLAYMOVIE");
    return message;
}

BOOL CSlideShowPlayer::IsMovie() const
{
    return IsMovieItem(GetCurrentItem());
}

BOOL CSlideShowPlayer::IsMovieItem(const CImageItem* item) const
{
    return item
        && GetCustomMediaKind(ResolveShowPath(m_document.Get(), item), nullptr) == kMediaKindMovie;
}

void CSlideShowPlayer::ToggleMovie(const RECT& area)
{
    if (m_movie) {
        CloseMovie();
        return;
    }
    const CImageItem* shown = GetCurrentItem();
    if (m_stopped || !m_owner || !shown || !IsMovie())
        return;
    auto movie = std::make_unique<CMediaPlayer2>();
    if (!movie->Create(WS_VISIBLE, area, CWnd::FromHandle(m_owner), kMovieControlId))
        return;
    movie->Configure(1);
    if (!movie->SetFileName(ResolveShowPath(m_document.Get(), shown))) {
        movie->DestroyWindow();
        return;
    }
    // The control takes the movie's size: it is centred in the pane's cell.
    RECT own {};
    ::GetWindowRect(movie->m_hWnd, &own);
    const LONG width = std::min(own.right - own.left, area.right - area.left);
    const LONG height = std::min(own.bottom - own.top, area.bottom - area.top);
    ::SetWindowPos(movie->m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
        area.top + (area.bottom - area.top - height) / 2, width, height,
        SWP_NOZORDER | SWP_NOACTIVATE);
    movie->Play();
    m_movie = std::move(movie);
}

void CSlideShowPlayer::CloseMovie()
{
    if (!m_movie)
        return;
    // Taken out first: stopping it sends its stopped state, which must not move the show on.
    const std::unique_ptr<CMediaPlayer2> movie = std::move(m_movie);
    if (movie->m_hWnd && ::IsWindow(movie->m_hWnd)) {
        movie->Stop();
        movie->SetFileName(nullptr);
        movie->DestroyWindow();
    }
    // The pane shows its still frame again.
    if (m_owner && ::IsWindow(m_owner))
        ::InvalidateRect(m_owner, nullptr, FALSE);
}

void CSlideShowPlayer::OnMoviePlayState(long state)
{
    if (state == 0 && m_movie && IsSlideshow() && !m_stopped)
        AdvanceOnTimer();
}
