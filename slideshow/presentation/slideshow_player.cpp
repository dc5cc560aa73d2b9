// slideshow/presentation/slideshow_player.cpp
//
// The slideshow player's life (Init, Start, Stop), the loading and showing of one slide, and
// its timing: the delay timer, pausing, the keys and the wheel, the show's end. The order of
// the slides and the panes they go into are slideshow_navigation.cpp's (random choices:
// slideshow_random.cpp); the commands on the current item slideshow_commands.cpp's; what a
// slide shows besides its picture slideshow_slide_parts.cpp's; the sounds
// slideshow_sounds.cpp's. The painting of a slide is the frame's (slide_painter.cpp).
#include "slideshow/presentation/slideshow_player.h"

#include "slideshow/model/effect_files.h"
#include "slideshow/model/playlists.h"

#include "album/item_records.h"
#include "core/corva_doc.h"
#include "core/options.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_handlers.h"
#include "imagefile/formats/movie_file.h"
#include "imagewindow/media_player2.h"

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
    const KitBitmapPtr loaded = KitBitmapPtr::New();
    KitFileInfo info {};
    KitLoadOptions options {};
    options.Page = std::max(1, page);
    // A slide is turned as the image window turns the picture: by the file's orientation
    // tag while the option says so (a turned camera's JPEG stands up), as stored otherwise.
    options.Orientation = g_Orientation ? KIT_ORIENTATION_UPRIGHT : KIT_ORIENTATION_STORED;
    if (KitLoadFile(path, loaded.Get(), 24, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE,
            nullptr, nullptr, &options, &info)
            != KIT_SUCCESS
        || !loaded->Allocated)
        return FALSE;
    KitMoveBitmap(bitmap, loaded.Get());
    if (pageCount)
        *pageCount = std::max(1, info.TotalPages);
    return TRUE;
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
    m_document.Reset();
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
    m_document = ComPtr<CCorvaDoc>(document);
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        if (auto* item = static_cast<CImageItem*>(items.GetAt(i)))
            m_items.push_back(ComPtr<CImageItem>(item));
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
    // The switches start where the user left them in the last show of the same kind: a
    // slideshow's sound, captions and file information (which speaks for the profile's too),
    // the full-screen view's file information; the view's captions follow its profile alone.
    if (IsSlideshow()) {
        m_soundOn = g_Sound != 0;
        m_captionsOn = g_Captions != 0;
        m_fileInfoOn = g_FileInfo != 0;
        m_profile.showFileInfo = m_fileInfoOn ? 1 : 0;
    } else {
        m_captionsOn = TRUE;
        m_fileInfoOn = g_FullScreenFileInfo != 0;
    }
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
        // Where movies are on, a movie the view opens at starts by itself once it is painted.
        if (!g_DisableMovies && m_owner && IsMovie())
            PostMessage(m_owner, SlideshowPlayMovieMessage(), 0, 0);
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

void CSlideShowPlayer::Stop(BOOL keepWindow)
{
    // The pointer comes back with the end of the show, also where the show ended before.
    ShowMouseCursor(TRUE);
    if (m_stopped)
        return;
    m_stopped = TRUE;
    if (m_owner && IsWindow(m_owner))
        KillTimer(m_owner, kSlideshowDelayTimer);
    CloseMovie();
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
    DropNextSlide();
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
    if (pane == kNextSlide)
        return m_ahead.get();
    if (pane < 0 || pane >= GetPaneCount())
        return nullptr;
    return m_panes[static_cast<size_t>(pane)].get();
}

const CPaneImage* CSlideShowPlayer::PaneOrCurrent(int pane) const
{
    return pane >= 0 || pane == kNextSlide ? GetPane(pane) : GetCurrentPaneImage();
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

void CSlideShowPlayer::PanesChanged()
{
    CloseMovie();
    if (!m_owner || m_stopped)
        return;
    SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
    PostMessage(m_owner, SlideshowPaintEffectMessage(), kPaintAllPanes, 0);
}

BOOL CSlideShowPlayer::LoadBitmap(CImageItem* item, int page, KitBitmap& bitmap, int& pageCount)
{
    pageCount = 1;
    const CString path = ResolvedPath(item);
    if (GetCustomMediaKind(path, nullptr) == 2) {
        // A movie's slide is a still frame of it.
        if (const KitBitmapPtr frame = ExtractMovieFrame(path, 0, 0)) {
            KitMoveBitmap(&bitmap, frame.Get());
            return TRUE;
        }
    } else if (LoadSlidePage(path, page, &bitmap, &pageCount)) {
        // A file that asks not to be taken apart (an animation) counts as one page.
        if (item->m_fileInfo.flags & CImageFileInfo::kFlagAnimated)
            pageCount = 1;
        return TRUE;
    }
    // The slide still takes its place, in the background colour, for as long as it shows.
    const LONG width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
    const LONG height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    KitScopedBitmap blank;
    if (KitCreateBitmap(&blank, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT)
        == KIT_SUCCESS)
        KitFillBitmap(&blank, m_profile.backgroundColor);
    KitMoveBitmap(&bitmap, &blank); // the picture that did not load goes
    return FALSE;
}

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
    CloseMovie();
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
    ShowItem(0, PagesOf(m_items[static_cast<size_t>(m_current)].Get()));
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

BOOL CSlideShowPlayer::HidesCursor() const
{
    return IsSlideshow() && !m_screenSaver && m_profile.settings.hideCursor && !m_stopped;
}

void CSlideShowPlayer::ShowMouseCursor(BOOL show)
{
    if (show == m_cursorShown || (!show && !HidesCursor()))
        return;
    m_cursorShown = show;
    // The count may stand anywhere: step it until it crosses zero the way asked for.
    for (int guard = 0; guard < 256; ++guard)
        if ((ShowCursor(show) >= 0) == (show != FALSE))
            break;
}

void CSlideShowPlayer::TrackMouseHover(HWND window)
{
    if (!HidesCursor() || !window)
        return;
    TRACKMOUSEEVENT track { sizeof track, TME_HOVER | TME_LEAVE, window, kCursorRestMs };
    ::TrackMouseEvent(&track);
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
    // A movie that plays holds the slide until it ends (OnMoviePlayState).
    if (m_movie)
        return;
    if (state == SOUND_STATE_STOPPED || m_profile.settings.dontWait) {
        AdvanceOnTimer();
        return;
    }
    // The slide's sound is longer than the delay: its end moves the show on.
    m_advanceOnSoundEnd = TRUE;
}

BOOL CSlideShowPlayer::OnKeyDown(UINT key)
{
    CloseMovie();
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
    CloseMovie();
    if (delta < 0)
        GoNext();
    else if (delta > 0)
        GoPrevious();
}
