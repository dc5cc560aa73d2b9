// player/engine/show_player.h
//
// CShowPlayer: the controller of one show. It opens the show through its source, reads the
// package (bounded, show_listing.h), checks the password, applies the remembered options,
// and then plays: it asks the image view for one slide after the other, times the slides,
// follows the navigation commands, plays in random order when asked, ends the show by the
// show's rule, picks each slide's transition, plays the slides' spoken annotations and
// answers the "List" and "Entity" caption tokens. It runs on one thread (the frame's); the
// sides it drives are interfaces, so that a frame with windows, the screen saver's host and
// the headless player all drive it alike.
//
// States:
//
//     closed --OpenShow--> running <--SetPaused--> paused
//        ^                  |  |                      |
//        +----CloseShow-----+  +--end rule 0: the frame closes
//                (StopShow first)
//
// While running exactly one of: waiting for the view (Show asked), the slide shown with the
// timer set, or the slide shown without a timer (manual advance, paused, or the timer fired
// while the slide's annotation or movie still plays: the advance then waits for its end).
#pragma once

#include "player/engine/image_loader.h"
#include "player/engine/show_listing.h"
#include "player/engine/show_password_check.h"
#include "player/engine/show_source.h"
#include "player/engine/token_registry.h"
#include "player/engine/transition_manager.h"

#include "platform/media/media.h"
#include "platform/ole/ref_counted.h"

#include <map>
#include <random>
#include <string>

// What shows the slides: the image view of a frame, or the headless player's stand-in. After
// Show the view loads the picture through source and reports OnImageReady, then (with the
// transition run, if one was started) OnImageShown.
struct IPlayerImageView {
    virtual void Show(IItemStreamSource* source, const EntityInfo& slide) = 0;
    virtual void Clear() = 0;
    // Display flags, background colour, margins and frame, caption mode and style, aspect.
    virtual void ApplyDisplay(const ShowSettings& settings) = 0;
    virtual void SetBackgroundImage(IPlayerImage* image) = 0;
    virtual void StartTransition(const TransitionEntry& entry, ITransition* transition) = 0;
    // The size of the view's window: a screen saver's preview is a small one.
    virtual SIZE GetViewSize() = 0;
    // A movie's slide plays its clip in the view; while it plays the slide stays (its end is
    // reported through CShowPlayer::OnMovieEnded). A view that plays no movies has none.
    virtual BOOL IsMoviePlaying() { return FALSE; }

protected:
    ~IPlayerImageView() = default;
};

// The frame around the player (or the screen saver's host).
struct IPlayerSite {
    virtual void SetTitle(LPCSTR title) = 0; // null: no show
    virtual void CloseFrame() = 0;
    virtual void Beep() = 0;
    virtual void ShowError(LPCSTR text) = 0;
    virtual BOOL AskYesNo(LPCSTR text) = 0;
    // The slide timer: one shot of the given length, answered by CShowPlayer::OnTimer.
    virtual void SetSlideTimer(DWORD milliseconds) = 0;
    virtual void KillSlideTimer() = 0;
    // A slide is on screen (its position in table order): the thumbnail pane follows.
    virtual void OnSlideShown(LONG index) = 0;
    virtual BOOL IsShiftDown() = 0;
    virtual IPasswordPrompt* GetPasswordPrompt() = 0;

protected:
    ~IPlayerSite() = default;
};

// The sound side: plays a slide's annotation (an item path of the show) and says whether
// it has finished. Its end is reported back through CShowPlayer::OnAnnotationEnded.
struct IPlayerSoundSide {
    virtual HRESULT Start(LPCSTR itemPath) = 0;
    virtual void Stop() = 0; // stops and closes; nothing when nothing plays
    virtual BOOL IsFinished() = 0; // TRUE when nothing plays

protected:
    ~IPlayerSoundSide() = default;
};

// A show's title ("<Unknown>" for none), and its creation line: "Created by <author> at
// <date>" or "Created at <date>", the date long and local.
CString ShowTitleText(const ShowSettings& settings);
CString ShowCreationText(const ShowSettings& settings);

inline constexpr char kTextUnableToStart[] = "Unable to start the slideshow!\nFile: ";
inline constexpr char kTextContinue[] = "Continue the slideshow?";

class CShowPlayer final : public CRefCounted<Implements<ITokenProvider>>, public IItemStreamSource {
public:
    static HRESULT Create(CShowPlayer** player);

    // The sides are not owned and must outlive the show (or be set to null first).
    void SetSource(IShowSource* source);
    void SetSides(IPlayerImageView* view, IPlayerSite* site, IPlayerSoundSide* sound);

    // TRUE when the show plays; else the reason went to the site's ShowError.
    BOOL OpenShow(LPCSTR path);
    void StopShow();
    void CloseShow();
    // Stops and closes the show and lets go of the sides and the source (their window ends).
    void StopAndDetach();

    // Navigation.
    void GoNext(BOOL automatic);
    void GoPrevious();
    void Restart();
    void SetPaused(BOOL paused);
    void TogglePause() { SetPaused(!m_paused); }
    void GoToIndex(LONG index);
    // Applies ShowOptions to the view and the transitions (after opening and after a change).
    void ApplyOptions();
    // Takes the settings the setup sheet edited: the slide timer follows a change between
    // manual and automatic advance (a full delay from now), the options are applied, and the
    // settings are stored (the player-wide ones, and the show's own under its settings id).
    void ApplyChangedOptions(const ShowSettings& changed);

    // Reports of the sides.
    void OnImageReady(HRESULT loaded);
    void OnImageShown(HRESULT loaded);
    void OnTimer();
    void OnAnnotationEnded(BOOL failed);
    // The clip of the movie slide shown has played to its end (or stopped by itself): the
    // show moves on, in a show that waits for the hand too, unless it is paused.
    void OnMovieEnded();
    // The view could not load a slide: in manual mode the user decides whether to go on.
    void AskContinue(LPCSTR message);

    // The speakers' mute switch (the command Mute). The flag is read from the mixer when the
    // player is made and again at each change the mixer tells (OnMixerChange); the window
    // given to OpenMixer is told of the changes (null closes the mixer). The player's end
    // switches the mute off, so that the program's sound is never left silenced.
    BOOL IsMuted() const { return m_muted; }
    void ToggleMute();
    void OnMixerChange();
    void OpenMixer(HWND window);

    // State, for the frame's commands and the tests.
    BOOL IsRunning() const { return m_running; }
    BOOL IsPaused() const { return m_paused; }
    BOOL IsTimerRunning() const { return m_timerRunning; }
    LONG GetCurrentIndex() const { return m_current; }
    LONG GetCount() const { return static_cast<LONG>(m_content.items.size()); }
    // The shown slide's position in table order; -1 before the first.
    LONG GetShownItem() const { return m_item; }
    ShowSettings& GetSettings() { return m_content.settings; }
    const ShowContent& GetContent() const { return m_content; }

    // The film strip's picture of a slide (F_THUMB), decoded once per show and kept until the
    // show stops; the out pointer is left alone when the slide has none.
    void GetThumbnail(LONG index, IPlayerImage** image);

    // IItemStreamSource: a slide's picture, from the package or from disk.
    HRESULT OpenItemStream(LPCSTR itemPath, IPageStream** stream) override;
    // A slide's spoken sound or (music) a music track, from the package or from disk.
    HRESULT OpenSoundStream(LPCSTR itemPath, BOOL music, IPageStream** stream);
    // ITokenProvider: "List.Current", "List.Count" and the "Entity" tokens.
    STDMETHODIMP_(BOOL) ResolveToken(const TokenParts& parts, CString& value) override;

private:
    CShowPlayer() = default;
    ~CShowPlayer() override;

    BOOL Fail(LPCSTR path, const std::string& reason);
    // The stream of field in the record of table (null: the slides) an item path names.
    HRESULT OpenStoredStream(
        LPCSTR itemPath, IShowTable* table, LPCSTR field, IPageStream** stream);
    void StartShow();
    void ShowCurrent();
    void ShowSlide(LONG item);
    void PreloadNeighbour(BOOL step);
    void StartSlideTimer();
    void StopSlideTimer();
    void StopAnnotation();
    void PlayAnnotation();
    void OnEndOfShow();
    void BuildRandomOrder();
    BOOL AdvanceRandomOrder();
    BOOL IsManual() const { return (m_content.settings.options.show & kShowManual) != 0; }

    ComPtr<IShowSource> m_source;
    ComPtr<IShowDatabase> m_database;
    ComPtr<IShowTable> m_entities; // the slides, for reading their pictures by record id
    IPlayerImageView* m_view = nullptr;
    IPlayerSite* m_site = nullptr;
    IPlayerSoundSide* m_sound = nullptr;

    ShowContent m_content; // the open show; its settings are what plays
    EntityInfo m_slide; // the slide shown or being shown
    LONG m_current = 0; // position in the playing order
    LONG m_item = -1; // the slide shown, in table order
    bool m_running = false;
    bool m_paused = false;
    bool m_forward = true;
    bool m_timerRunning = false;
    bool m_muted = false; // last known state of the speakers' mute switch
    HMIXER m_mixer = nullptr; // mixer 0, telling the view's window of changes
    ComPtr<IPlayerImage> m_texture;
    ComPtr<IShowTable> m_thumbCursor; // a cursor of its own, so the strip never moves the slides
    std::map<LONG, ComPtr<IPlayerImage>> m_thumbnails; // by slide index
    CTransitionManager m_transitions;

    // Random order: the slides (by table position) in a shuffled visiting order per pass.
    struct RandomOrder {
        bool repeat = false; // the show repeats at its end
        bool active = false;
        LONG current = -1; // the slide shown (table position), -1 none
        LONG position = -1; // in the visiting order, -1 none
        std::vector<LONG> order;
    } m_random;
    std::mt19937 m_generator { std::random_device {}() };
};
