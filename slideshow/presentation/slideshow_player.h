// slideshow/presentation/slideshow_player.h
//
// CSlideShowPlayer: the engine behind the main library's full-screen presentations (the timed
// slideshow of a grid or an album, and the full-screen view of its pictures). It keeps a copy
// of the profile, the items still to show, the order they come in, the panes of the screen
// layout (one CPaneImage each, filled going forward and back), the delay timer and the
// background music. It has no window of its own: the presentation frame creates and drives
// it, and its owner window receives the delay timer, the sound notices and the show's
// registered messages.
//
// States of a show:
//
//     Init --> ready --Start--> running <--TogglePause--> paused
//                                  |  \__ end reached (stayAfterFinish: paused on the last
//                                  |      slide until the user moves or closes)
//                                  v
//                                Stop --> stopped (the owner window is asked to close)
//
// A slide: ShowItem loads the picture into the current pane and posts WM_CORVA_SS_PAINT_EFFECT
// with the pane; the frame paints it with its effect and calls StartDelayTimer; timer 333
// advances into the next pane (a profile that shows its panes at once fills them all at
// every step, and the frame brings the whole screen on with one effect). The full-screen
// view has no timer: the user pages through the
// items, and with image shift on going forward moves every pane's picture one place to the
// left and fills the last pane (back: to the right, filling the first). A multi-page file
// takes one slide per page where pages are expanded (always in a slideshow, with
// "ExpandMultiPage" in the full-screen view). A picture that cannot be loaded (a damaged
// file, or a path that is not a regular file) is skipped at once, but at most as many times
// in a row as the show had items, so a show of such files never spins.
// Everything runs on the owner window's thread; no locks.
#pragma once

#include "slideshow/presentation/pane_image.h"

#include "slideshow/model/slideshow_profile.h"
#include "slideshow/player/sound_player.h"

#include "show/dx_transitions.h"

#include "platform/afx/collections.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/user/user.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

class CImageItem;
class CCorvaDoc;
class CMediaPlayer2;

// The show's registered messages (by name, the same number in every module).
UINT SlideshowPaintEffectMessage(); // "WM_CORVA_SS_PAINT_EFFECT", wParam the pane
UINT SlideshowImageChangedMessage(); // "WM_CORVA_SS_IMAGE_CHANGED"
UINT SlideshowPlayMovieMessage(); // "WM_CORVA_PLAYMOVIE": the current item is a movie to start

inline constexpr UINT_PTR kSlideshowDelayTimer = 333;
// How long the mouse rests over a slideshow before its pointer goes.
inline constexpr DWORD kCursorRestMs = 2000;

// The frame's commands that the player serves.
inline constexpr UINT ID_PRESENT_PREVIOUS = 32982;
inline constexpr UINT ID_PRESENT_NEXT = 32981;
inline constexpr UINT ID_PRESENT_PAUSE = 36893;
inline constexpr UINT ID_PRESENT_EXIT = 36763;
inline constexpr UINT ID_PRESENT_BEGIN = 37138;
inline constexpr UINT ID_PRESENT_END = 37139;
inline constexpr UINT ID_PRESENT_SOUND = 37140;
inline constexpr UINT ID_PRESENT_FILE_INFO = 37141;
inline constexpr UINT ID_PRESENT_CAPTIONS = 37142;
inline constexpr UINT ID_PRESENT_PREVIOUS_PAGE = 32967;
inline constexpr UINT ID_PRESENT_NEXT_PAGE = 32968;
inline constexpr UINT ID_PRESENT_NEXT_SCREEN = 37132;
inline constexpr UINT ID_PRESENT_PREVIOUS_SCREEN = 37133;
inline constexpr UINT ID_PRESENT_IMAGE_SHIFT = 37124;
inline constexpr UINT ID_PRESENT_USE_EFFECTS = 33429;
inline constexpr UINT ID_PRESENT_ATTACHED_DATA = 36900; // the view's Display Captions
inline constexpr UINT ID_PRESENT_RESAMPLING = 37136;
inline constexpr UINT ID_PRESENT_FS_FILE_INFO = 37135; // the view's File Info
inline constexpr UINT ID_PRESENT_PLAY_SOUND = 36420;
inline constexpr UINT ID_PRESENT_PLAY_MOVIE = 32965;

// WM_CORVA_SS_PAINT_EFFECT's wParam when every pane changed at once (a whole screen filled,
// the panes shifted or laid out anew): the frame paints them all plainly.
inline constexpr WPARAM kPaintAllPanes = static_cast<WPARAM>(-2);
// ... and when a slideshow's whole screen changed: the frame brings it on with one effect.
inline constexpr WPARAM kPaintScreen = static_cast<WPARAM>(-3);
// ... and (sent) when a slideshow's layout was drawn anew: the slides on show are painted in
// their new cells at once, and the slide that follows brings itself on.
inline constexpr WPARAM kPaintLayout = static_cast<WPARAM>(-4);

class CSlideShowPlayer {
public:
    CSlideShowPlayer();
    virtual ~CSlideShowPlayer();
    CSlideShowPlayer(const CSlideShowPlayer&) = delete;
    CSlideShowPlayer& operator=(const CSlideShowPlayer&) = delete;

    // Takes a reference on every item (the caller keeps its own), copies the profile (the
    // default profile when null) and the document's reference, and makes one pane per pane
    // of the profile's layout. selection (full-screen view): the caller's chosen items,
    // shown one per pane when there are two or more. Runs once.
    void Init(HWND owner, const CPtrArray& items, const CStringArray* music,
        const CSlideShowProfile* profile, int start, CCorvaDoc* document,
        const std::vector<int>* selection = nullptr, int startPage = 1);
    void Start();
    // Releases the items, closes the sounds; unless keepWindow, posts WM_CLOSE to the owner.
    void Stop(BOOL keepWindow);

    // Where the show's panes lie, asked for whenever a slide is sized to its cell (the
    // frame's client area less an opaque pad). Without it: the owner's client area, else the
    // screen.
    void SetShowArea(std::function<RECT()> area) { m_showArea = std::move(area); }
    RECT GetShowArea() const;
    // A slideshow's still picture in pane sized to its cell: the item's own zoom, else the
    // profile's zoom of small pictures (pane_image.h, PlanSlideZoom). The full-screen view
    // and movies keep their pictures as loaded.
    void ZoomSlide(int pane);

    // ---- navigation: the frame's commands, keys and clicks
    BOOL ShowNext();
    BOOL ShowPrevious();
    // The full-screen view's pages of the multi-page file in the current pane; FALSE at its
    // last / first page or without one.
    BOOL NextPage();
    BOOL PreviousPage();
    // The full-screen view's screens: the panes filled with the items after the last shown /
    // before the first shown one; a beep and FALSE at the end / the start.
    BOOL NextScreen();
    BOOL PreviousScreen();
    // The full-screen view's layout changed to panes (1, 2, 4, 6 or 9): more panes are
    // filled going forward from the current one, fewer keep the panes up to it.
    void SetLayout(int panes);
    // Double click: one item stops the show; several panes collapse to the current one, and
    // the next double click brings them back; one pane closes the show with
    // "FSCloseOnDblClk".
    void SinglePaneToggle();
    // A click or the selection made pane the current one (an empty pane is refused).
    BOOL SetCurrentPane(int pane);
    void ToggleImageShift() { m_imageShift = !m_imageShift; }
    // The items' display adjustments on the panes' pictures ("UseImageEffects").
    void ToggleImageAdjustments();
    // The current pane's picture turned by degrees (90, -90) through the item's display
    // adjustments: the file stays as it is, the document keeps the item's new adjustments.
    BOOL RotateView(int degrees);
    // The current pane's item and page loaded again (its file changed).
    void ReloadCurrent();
    // Takes the current pane's item out of the show (its file was deleted or moved) and
    // closes the gap; an empty show stops.
    void RemoveCurrentItem();
    // After the current item's file (path) was deleted or moved away: a file that is still
    // there stays in the show, unless the items are an album's; else the item leaves it, and
    // with albumPath every window of that album is told to drop it (broadcast 32).
    void RemoveItem(LPCTSTR path, LPCTSTR albumPath);
    // Deletes the current item's file (path, resolved) as the grid's Delete does: in an album
    // the user is asked whether the linked file goes too, and the item leaves the album
    // either way (the parking album keeps its files). TRUE when the item left the album or
    // the file's deletion ran.
    BOOL DeleteCurrentFile(LPCTSTR path);
    // The current item's display adjustments in the effects sheet over the owner window, the
    // current pane showing each change at once. OK keeps them (the document stores the item)
    // and turns the adjustments on; anything else puts back what the item had.
    void EditEffects();
    // The current item's properties sheet; a file changed there is loaded again.
    void ShowProperties();
    void CloseItemSound();
    void AdvanceOnTimer();
    void SlideshowBack();
    void GoNext();
    void GoPrevious();
    void GoToFirst();
    void GoToLast();
    void TogglePause(BOOL advance);
    // The frame's pause command: toggles, and a show that runs again moves on at once.
    void PauseCommand();
    void OnTimer(UINT_PTR id);
    // TRUE when the key was the show's.
    BOOL OnKeyDown(UINT key);
    void OnMouseWheel(int delta);
    // After the frame painted the slide: the slide's sound, then the delay.
    void StartDelayTimer();
    // Sound notices (MM_MCINOTIFY, WM_KDX_DSSOUND); TRUE when one of the players took it.
    BOOL OnSoundNotify(UINT message, WPARAM wParam, LPARAM lParam);
    // The slideshow's own switches. Each keeps its new value in the library's option it
    // started from ("Sound", "Captions", "FileInfo" of "Presentation"), so that the next
    // show starts as this one was left; the file information switched on also turns on the
    // profile's.
    void ToggleSound();
    void ToggleCaptions();
    void ToggleFileInfo();
    // The full-screen view's File Info: "FullScreenFileInfo", the view's file information and
    // the profile's take the new value, and every pane shows it.
    void ToggleFullScreenFileInfo();
    // The full-screen view's Display Captions: the profile's captions and "AttachedData".
    void ToggleAttachedData();
    // High-quality resampling of the full-screen view's zoomed pictures
    // ("ResampleInFullScreen").
    void ToggleResampling();
    // Whether a pane's picture drawn at zoomPercent is resampled rather than stretched: the
    // full-screen view with "ResampleInFullScreen", at any zoom but 100.
    BOOL UseResampledDrawing(int zoomPercent) const;
    // Play Sound: the current item's own sound, whatever the sound switch says, or, while the
    // item's sound plays, its end.
    void PlaySoundCommand();
    BOOL IsItemSoundPlaying() const;
    // Whether the show's music is playing now.
    BOOL IsMusicPlaying() const;
    // The current item has a sound of its own.
    BOOL HasItemSound() const;
    // The commands' enabled state for the frame and the pad.
    BOOL HasNextPage() const;
    BOOL HasPreviousPage() const;

    // ---- the mouse pointer over a slideshow whose profile hides it (hideCursor): gone from
    // the first slide on and while the mouse rests, back while it moves. The frame tells the
    // player what the mouse does; a full-screen view and a screen saver keep the pointer.
    // A show in a screen saver's window (set before Init).
    void SetScreenSaver(BOOL saver) { m_screenSaver = saver; }
    BOOL HidesCursor() const;
    // Hides the pointer (where hiding applies) or shows it again: the thread's cursor count
    // is stepped until it crosses zero, once for each change of the state.
    void ShowMouseCursor(BOOL show);
    BOOL KeepsCursorHidden() const { return !m_cursorShown; }
    // Asks for window's hover notice after two seconds of stillness, and its leave notice
    // (where hiding applies).
    void TrackMouseHover(HWND window);
    // Where the pointer was seen last (screen coordinates): a mouse message at the same
    // place is no move of the mouse.
    POINT GetLastCursorPos() const { return m_lastCursor; }
    void SetLastCursorPos(POINT at) { m_lastCursor = at; }

    // ---- the movie of the current pane (slideshow_movies.cpp). A movie's slide is a still
    // frame of it; Play runs the movie itself in a control over the pane, and anything that
    // moves the show on closes it first.
    BOOL IsMovie() const;
    BOOL IsMovieItem(const CImageItem* item) const;
    // The movie control is on (playing or paused).
    BOOL IsMovieOn() const { return m_movie != nullptr; }
    // Play: the current movie in area (the owner's client coordinates), or, while one is on,
    // its end.
    void ToggleMovie(const RECT& area);
    void CloseMovie();
    // The control's play state (0 stopped, 1 paused, 2 playing): a slideshow moves on when
    // its movie stops, as when the delay expires.
    void OnMoviePlayState(long state);

    // ---- the next slide, loaded ahead
    // While a slide is on show, the slide that ShowNext brings on next (the next in order, or
    // the item, page and pane a random order deals for it now) is loaded ahead into a pane of
    // its own: its picture adjusted and zoomed to the cell it goes into, and the item's own
    // settings. ShowNext, or anything else that fills that pane with that item's page in that
    // cell, then takes it instead of loading the file again. The slide getters below read it
    // as pane kNextSlide. The serial of the slide loaded (the same while it stays), 0 where the
    // next slide is not known ahead: not a slideshow of one slide at a time, a stopped show,
    // the end of a show that does not loop, or a random round about to start over.
    static constexpr int kNextSlide = -2;
    unsigned LoadNextSlide();
    // The pane the slide loaded ahead goes into; -1 without one.
    int GetNextSlidePane() const { return m_ahead ? m_aheadPane : -1; }
    // pane shows the slide loaded ahead as serial, unchanged since it was brought on.
    BOOL ShowsSlideLoadedAhead(int pane, unsigned serial) const;
    // The slide loaded ahead is dropped: what it was made from changed (the item's file or
    // adjustments), and the next fill of a pane loads its picture.
    void DropNextSlide();

    // ---- state
    BOOL IsSlideshow() const { return m_profile.fullScreenView == 0; }
    BOOL IsPaused() const { return m_paused; }
    BOOL IsStopped() const { return m_stopped; }
    BOOL IsEndReached() const { return m_endReached; }
    BOOL CanGoNext() const;
    BOOL CanGoBack() const;
    BOOL SoundOn() const { return m_soundOn; }
    BOOL CaptionsOn() const { return m_captionsOn; }
    BOOL FileInfoOn() const { return m_fileInfoOn; }
    int GetCurrentIndex() const { return m_current; }
    // ---- panes
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    int GetCurrentPane() const { return m_currentPane; }
    // Pane i, or null outside the layout; kNextSlide: the slide loaded ahead, or null.
    CPaneImage* GetPane(int pane) const;
    CPaneImage* GetCurrentPaneImage() const { return GetPane(m_currentPane); }
    BOOL IsImageShift() const { return m_imageShift; }
    // A slideshow in order whose profile fills all its panes at every step.
    BOOL IsWholeScreen() const { return m_wholeScreen; }
    BOOL ImageAdjustmentsOn() const { return m_adjustmentsOn; }
    BOOL ExpandsPages() const { return m_expandPages; }
    // Whether a double click kept the panes to bring back.
    BOOL HasSavedPanes() const { return !m_savedPanes.empty(); }
    // The index of the item shown last in the caller's list (in order; -1 before the first);
    // in the full-screen view the current pane's, which is what the user looked at last.
    int GetLastShownIndex() const;
    CCorvaDoc* GetDocument() const { return m_document.Get(); }
    // Items still to show plus the played ones.
    int GetItemCount() const { return static_cast<int>(m_items.size() + m_played.size()); }
    // The slide getters below read the current pane, or pane when it is given (0 or more, or
    // kNextSlide).
    // The item on show (no reference added), or null.
    CImageItem* GetCurrentItem() const;
    // The picture on show (the adjusted copy where there is one), or null.
    const KitBitmap* GetBitmap(int pane = -1) const;
    // The caption of the slide on show, expanded from the profile's template.
    CString GetCaptionText(int pane = -1) const;
    // The title written over the slide on show: the block's text or the item's field.
    CString GetTitleText(int pane = -1) const;
    // The settings the slide on show overrides, read from its item; null when it has none.
    const CSlideShowProfile* GetItemSettings(int pane = -1) const;
    // The slide's image effect and title: the item's own part where it overrides the
    // profile's (null when it switches the part off there), else the profile's.
    const CEffectSet* GetSlideEffect(int pane = -1) const;
    const CTextBlock* GetSlideTitle(int pane = -1) const;
    // The slide's transition fill and shape, chosen the same way; null also while the
    // profile's switch for the part is off.
    const CSlideTransition* GetSlideTransition(int pane = -1) const;
    const CSlideShapes* GetSlideShapes(int pane = -1) const;
    // How long the slide stays: the item's own delay where it overrides the profile's.
    DWORD GetSlideDelay() const;
    // The slide's background colour: the item's own where it overrides the profile's.
    COLORREF GetSlideBackground(int pane = -1) const;
    // The picture file the slide's background is tiled with, from the same settings as its
    // colour; empty where those settings choose the colour. A texture that does not load
    // leaves the colour.
    CString GetSlideTexture(int pane = -1) const;
    // The pad's information line: "name  (n of m)", with the page of a multi-page file
    // ("page 2 of 3") and "paused" while paused.
    CString GetInfoText(int pane = -1) const;
    // The pad's second line in the full-screen view: "width x height, n bpp, zoom%" of the
    // current pane's picture, the zoom as it is drawn in a cell of that size.
    CString GetFileInfoText(const RECT& cell) const;
    const CSlideShowProfile& GetProfile() const { return m_profile; }
    CSlideShowProfile& GetProfile() { return m_profile; }
    // How many pictures could not be loaded and were skipped.
    int GetSkippedCount() const { return m_skippedTotal; }
    HWND GetOwner() const { return m_owner; }
    // The installed-transition catalogue of an effect kind, made on the first request and
    // kept for the show (one scan of the plug-in folders per show, not per slide); null when
    // the kind has none.
    ComPtr<CDxTransitionCatalog> GetTransitionCatalog(DWORD kind);

private:
    BOOL ShowItem(int direction, int page = 1);
    BOOL LoadBitmap(CImageItem* item, int page, KitBitmap& bitmap, int& pageCount);
    // The pages an item takes: its page count where pages are expanded, else 1.
    int PagesOf(CImageItem* item) const;
    CString ResolvedPath(CImageItem* item) const;
    // Loads item index at page into pane without making it current or painting it.
    BOOL FillPane(int pane, int index, int page);
    // Loads item index at page into image, sized for pane's cell (FillPane's work).
    BOOL LoadPane(CPaneImage& image, int pane, int index, int page);
    // The slide ShowNext brings on next: the item's index and page and the pane; FALSE where
    // it is not known ahead (LoadNextSlide). A random page or pane is dealt now for it.
    BOOL PeekNextSlide(int& index, int& page, int& pane);
    // The slide loaded ahead is of item index / is item index at page in pane, sized for the
    // cell the pane has now and from the file as it is now.
    BOOL AheadIsItem(int index) const;
    BOOL AheadHolds(int index, int page, int pane) const;
    // Fills the panes from pane first on going forward from (index, page); the panes after
    // the last item are emptied.
    void FillForward(int first, int index, int page);
    // The position after / before (index, page), through the pages where they are expanded;
    // FALSE at the end / the start of the list.
    BOOL NextPosition(int& index, int& page) const;
    BOOL PreviousPosition(int& index, int& page) const;
    void ShiftPanes(int direction);
    // A slideshow's whole-screen step: the panes filled from the item after the last one
    // shown (wrapping with loop); FALSE at the end.
    BOOL NextWholeScreen();
    // The screenful before the first pane's item (or page), from the first pane on; FALSE at
    // the list's start.
    BOOL FillScreenBefore();
    // The item and page of the last pane that shows one; FALSE when all are empty.
    BOOL GetLastShown(int& index, int& page) const;
    void PostScreenPaint();
    // The decorations' next variants (image effect, fill, shape, title) for the next slide.
    void DealNextVariants();
    // A random-order whole-screen step: every pane (in the screen's pane order) takes the
    // next random item, the played ones coming back with loop; FALSE when none was left.
    BOOL NextRandomScreen();
    // Slides dealt to random panes: a slideshow of two panes or more with randomPosition.
    BOOL RandomPositions() const
    {
        return IsSlideshow() && m_profile.settings.randomPosition && GetPaneCount() >= 2;
    }
    // The next pane of the shuffled order, drawn anew when used up or the layout changed;
    // peeking leaves it to be taken.
    int NextShuffledPane();
    int PeekShuffledPane();
    // The panes of a whole screen in the order they take its slides: a fresh shuffle with
    // random positions, else from the first.
    std::vector<int> ScreenPaneOrder();
    // Fills the screen's panes in that order from (index, page) on; after the list's end
    // the rest stay empty, or it starts again with wrap. The first slide's pane is current.
    void FillScreenFrom(int index, int page, BOOL wrap);
    // framesRandom: a new layout drawn up to the profile's, once per screen.
    void ApplyRandomLayout();
    void SetPaneCount(int panes);
    void PanesChanged();
    const CPaneImage* PaneOrCurrent(int pane) const;
    BOOL EndCheck();
    void MarkEnd();
    void PostPaint();
    void DrawNextRandom();
    // Random order: the item at index, just shown, leaves the list (its pane keeps a
    // reference); with loop it waits in the played list for the next round.
    void RetireShown(int index);
    void PlayMusic();
    // The current item's sound on the item-sound player; FALSE when it has none or it
    // cannot be opened.
    BOOL PlayItemSound();
    // A page of item (index in m_items) drawn at random where its pages are expanded, else 1.
    int RandomPage(int index);
    void ReleaseItems();
    // Reads the own settings of the pane's item.
    void ReadItemSettings(CPaneImage& pane);

    HWND m_owner = nullptr;
    BOOL m_initialised = FALSE;
    BOOL m_screenSaver = FALSE;
    BOOL m_cursorShown = TRUE; // ShowMouseCursor's state: FALSE while the player hides it
    POINT m_lastCursor { -1, -1 };
    BOOL m_stopped = FALSE;
    BOOL m_paused = FALSE;
    BOOL m_endReached = FALSE;
    BOOL m_soundOn = TRUE;
    BOOL m_captionsOn = TRUE;
    BOOL m_fileInfoOn = FALSE;
    BOOL m_advanceOnSoundEnd = FALSE;
    CSlideShowProfile m_profile { FALSE };
    ComPtr<CCorvaDoc> m_document; // held while the show runs
    std::vector<ComPtr<CImageItem>> m_items; // still to show
    std::vector<ComPtr<CImageItem>> m_played; // random order with loop: shown this round
    int m_current = -1; // index into m_items
    int m_lastShown = -1;
    int m_nextRandom = 0;
    int m_startIndex = 0;
    int m_skipped = 0; // in a row
    int m_skipLimit = 0;
    int m_skippedTotal = 0;
    std::vector<std::unique_ptr<CPaneImage>> m_panes; // one per pane of the layout
    std::vector<std::unique_ptr<CPaneImage>> m_savedPanes; // while one pane stands for all
    int m_restorePane = 0; // the current pane to bring back with m_savedPanes
    int m_currentPane = 0;
    BOOL m_imageShift = TRUE; // full-screen view: the panes move with the pictures
    BOOL m_expandPages = TRUE; // a multi-page file takes one slide per page
    BOOL m_adjustmentsOn = TRUE; // the items' display adjustments are applied
    int m_startPage = 1;
    BOOL m_panesShifted = FALSE; // the next paint is of every pane
    BOOL m_wholeScreen = FALSE; // slideshow: every step fills all panes
    std::vector<int> m_paneOrder; // randomPosition: the panes still to take, in their order
    int m_paneOrderFor = 0; // the pane count m_paneOrder was drawn for
    int m_layoutCounter = 1; // framesRandom: slides shown in the layout drawn last
    std::vector<int> m_selection; // full-screen view: the caller's chosen items
    std::mt19937 m_random;
    CStringArray m_music;
    int m_nextTrack = 0;
    ComPtr<slideshow_sound::ISoundPlayer> m_musicPlayer;
    ComPtr<slideshow_sound::ISoundPlayer> m_itemSound;
    std::map<DWORD, ComPtr<CDxTransitionCatalog>> m_catalogs; // by effect kind
    std::unique_ptr<CMediaPlayer2> m_movie; // the current pane's movie while it plays
    std::function<RECT()> m_showArea;
    // The slide loaded ahead (LoadNextSlide), or null, and what it was loaded as.
    std::unique_ptr<CPaneImage> m_ahead;
    int m_aheadIndex = -1;
    int m_aheadPage = 1;
    int m_aheadPane = -1;
    RECT m_aheadCell {};
    BOOL m_aheadAdjusted = FALSE; // m_adjustmentsOn when it was loaded
    BOOL m_aheadLoaded = FALSE; // its picture could be loaded
    // The file's size and last write when it was loaded: a file written since is loaded anew.
    ULONGLONG m_aheadSize = 0;
    ULONGLONG m_aheadWritten = 0;
    unsigned m_aheadSerial = 0; // counts the slides loaded ahead
    // The slide loaded ahead that a fill took last: its pane, serial and the pane's version.
    int m_takenPane = -1;
    unsigned m_takenSerial = 0;
    unsigned m_takenVersion = 0;
};

// A picture of the show's file: the loaded 24-bit bitmap; FALSE (bitmap empty) for a file
// that is missing, not a regular file (a pipe or a device would block the reader), or not a
// picture the kit decodes.
BOOL LoadSlideBitmap(LPCTSTR path, KitBitmap* bitmap);
// The full path of a show's item, resolved through its document when there is one.
CString ResolveShowPath(CCorvaDoc* document, const CImageItem* item);
