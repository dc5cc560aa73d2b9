// slideshow/presentation/slideshow_player.h
//
// CSlideShowPlayer: the engine behind the main library's full-screen presentations (the timed
// slideshow of a grid or an album, and the full-screen view of its pictures). It keeps a copy
// of the profile, the items still to show, the order they come in, the picture of the slide
// on show, the delay timer and the background music. It has no window of its own: the
// presentation frame creates and drives it, and its owner window receives the delay timer,
// the sound notices and the show's registered messages.
//
// States of a show:
//
//     Init --> ready --Start--> running <--TogglePause--> paused
//                                  |  \__ end reached (stayAfterFinish: paused on the last
//                                  |      slide until the user moves or closes)
//                                  v
//                                Stop --> stopped (the owner window is asked to close)
//
// A slide: ShowItem loads the picture and posts WM_CORVA_SS_PAINT_EFFECT; the frame paints it
// with its effect and calls StartDelayTimer; timer 333 advances. A picture that cannot be
// loaded (a damaged file, or a path that is not a regular file) is skipped at once, but at
// most as many times in a row as the show had items, so a show of such files never spins.
// Everything runs on the owner window's thread; no locks.
#pragma once

#include "slideshow/model/dx_transitions.h"
#include "slideshow/model/slideshow_profile.h"
#include "slideshow/player/sound_player.h"

#include "platform/afx/collections.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/user/user.h"

#include <map>
#include <memory>
#include <random>
#include <vector>

class CImageItem;
class CCorvaDoc;

// The show's registered messages (by name, the same number in every module).
UINT SlideshowPaintEffectMessage(); // "WM_CORVA_SS_PAINT_EFFECT", wParam the pane
UINT SlideshowImageChangedMessage(); // "WM_CORVA_SS_IMAGE_CHANGED"

inline constexpr UINT_PTR kSlideshowDelayTimer = 333;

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

class CSlideShowPlayer {
public:
    CSlideShowPlayer();
    virtual ~CSlideShowPlayer();
    CSlideShowPlayer(const CSlideShowPlayer&) = delete;
    CSlideShowPlayer& operator=(const CSlideShowPlayer&) = delete;

    // Takes a reference on every item (the caller keeps its own), copies the profile (the
    // default profile when null) and the document's reference. Runs once.
    void Init(HWND owner, const CPtrArray& items, const CStringArray* music,
        const CSlideShowProfile* profile, int start, CCorvaDoc* document);
    void Start();
    // Releases the items, closes the sounds; unless keepWindow, posts WM_CLOSE to the owner.
    void Stop(BOOL keepWindow);

    // ---- navigation: the frame's commands, keys and clicks
    BOOL ShowNext();
    BOOL ShowPrevious();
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
    void ToggleSound();
    void ToggleCaptions() { m_captionsOn = !m_captionsOn; }
    void ToggleFileInfo() { m_fileInfoOn = !m_fileInfoOn; }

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
    // The index of the item shown last in the caller's list (in order; -1 before the first).
    int GetLastShownIndex() const { return m_lastShown; }
    CCorvaDoc* GetDocument() const { return m_document; }
    // Items still to show plus the played ones.
    int GetItemCount() const { return static_cast<int>(m_items.size() + m_played.size()); }
    // The item on show (no reference added), or null.
    CImageItem* GetCurrentItem() const;
    // The picture on show, or null before the first slide.
    const KitBitmap* GetBitmap() const { return m_bitmap.Allocated ? &m_bitmap : nullptr; }
    // The caption of the slide on show, expanded from the profile's template.
    CString GetCaptionText() const;
    // The title written over the slide on show: the block's text or the item's field.
    CString GetTitleText() const;
    // The settings the slide on show overrides, read from its item; null when it has none.
    const CSlideShowProfile* GetItemSettings() const { return m_itemSettings.get(); }
    // The slide's image effect and title: the item's own part where it overrides the
    // profile's (null when it switches the part off there), else the profile's.
    const CEffectSet* GetSlideEffect() const;
    const CTextBlock* GetSlideTitle() const;
    // The slide's transition fill and shape, chosen the same way; null also while the
    // profile's switch for the part is off.
    const CSlideTransition* GetSlideTransition() const;
    const CSlideShapes* GetSlideShapes() const;
    // How long the slide stays: the item's own delay where it overrides the profile's.
    DWORD GetSlideDelay() const;
    // The slide's background colour: the item's own where it overrides the profile's.
    COLORREF GetSlideBackground() const;
    // The pad's information line: "name  (n of m)", with "paused" while paused.
    CString GetInfoText() const;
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
    BOOL ShowItem(int direction);
    BOOL LoadBitmap(CImageItem* item);
    BOOL EndCheck();
    void MarkEnd();
    void PostPaint();
    void DrawNextRandom();
    void PlayMusic();
    void PlayItemSound();
    void CloseItemSound();
    void ReleaseItems();
    // Reads the own settings of the item on show (m_itemSettings).
    void ReadItemSettings();

    HWND m_owner = nullptr;
    BOOL m_initialised = FALSE;
    BOOL m_stopped = FALSE;
    BOOL m_paused = FALSE;
    BOOL m_endReached = FALSE;
    BOOL m_soundOn = TRUE;
    BOOL m_captionsOn = TRUE;
    BOOL m_fileInfoOn = FALSE;
    BOOL m_advanceOnSoundEnd = FALSE;
    CSlideShowProfile m_profile { FALSE };
    CCorvaDoc* m_document = nullptr; // one reference while the show runs
    std::vector<CImageItem*> m_items; // one reference each: still to show
    std::vector<CImageItem*> m_played; // random order with loop: shown this round
    int m_current = -1; // index into m_items
    int m_lastShown = -1;
    int m_nextRandom = 0;
    int m_startIndex = 0;
    int m_skipped = 0; // in a row
    int m_skipLimit = 0;
    int m_skippedTotal = 0;
    KitBitmap m_bitmap {};
    CImageItem* m_shown = nullptr; // the item of m_bitmap (a reference)
    std::unique_ptr<CSlideShowProfile> m_itemSettings; // m_shown's own settings, if any
    std::mt19937 m_random;
    CStringArray m_music;
    int m_nextTrack = 0;
    ComPtr<slideshow_sound::ISoundPlayer> m_musicPlayer;
    ComPtr<slideshow_sound::ISoundPlayer> m_itemSound;
    std::map<DWORD, ComPtr<CDxTransitionCatalog>> m_catalogs; // by effect kind
};

// A picture of the show's file: the loaded 24-bit bitmap; FALSE (bitmap empty) for a file
// that is missing, not a regular file (a pipe or a device would block the reader), or not a
// picture the kit decodes.
BOOL LoadSlideBitmap(LPCTSTR path, KitBitmap* bitmap);
