// player/engine/show_player.cpp
//
// The show player: opening a show, playing it and navigating in it.
#include "player/engine/show_player.h"

#include "player/engine/caption_renderer.h"
#include "player/engine/image_decoders.h"
#include "player/engine/item_path.h"
#include "player/engine/packaged_show.h"
#include "player/engine/player_helpers.h"
#include "player/engine/player_settings.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A read-only IPageStream over bytes held in memory (the background picture).
class CBytesStream final : public CRefCounted<Implements<IPageStream, IID_IPageStream>> {
public:
    explicit CBytesStream(const std::vector<BYTE>& bytes)
        : m_bytes(bytes)
    {
    }
    // A read near the end is cut to what is left and still gives S_OK, so callers must look at the
    // count. With 10 bytes and m_at at 8, a request for 4 copies 2, and the next one copies 0.
    STDMETHODIMP Read(void* buffer, DWORD count, DWORD* read) override
    {
        if (!buffer)
            return E_INVALIDARG;
        const size_t n = std::min<size_t>(count, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, n);
        m_at += n;
        if (read)
            *read = static_cast<DWORD>(n);
        return S_OK;
    }
    STDMETHODIMP Write(const void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LONG offset, DWORD origin, DWORD* position) override
    {
        const long long base = origin == STREAM_SEEK_SET ? 0
            : origin == STREAM_SEEK_CUR                  ? static_cast<long long>(m_at)
                                                         : static_cast<long long>(m_bytes.size());
        // The sum is made in 64 bits, so a negative offset shows up as a negative target instead
        // of wrapping. An unknown origin takes the end as its base but is refused below. The end
        // itself is a valid position; anything past it is not, which keeps the subtraction in Read
        // from underflowing.
        const long long to = base + offset;
        if (origin > STREAM_SEEK_END || to < 0 || to > static_cast<long long>(m_bytes.size()))
            return E_INVALIDARG;
        m_at = static_cast<size_t>(to);
        if (position)
            *position = static_cast<DWORD>(m_at);
        return S_OK;
    }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }

private:
    const std::vector<BYTE>& m_bytes; // the show's, alive while the show is open
    size_t m_at = 0;
};

CString FrameTitle(const ShowSettings& s)
{
    return ShowTitleText(s) + " [" + ShowCreationText(s) + "]";
}

} // namespace

CString ShowTitleText(const ShowSettings& s)
{
    return s.title.IsEmpty() ? CString(kTextUnknownTitle) : s.title;
}

CString ShowCreationText(const ShowSettings& s)
{
    CString date;
    // FILETIME holds the 64-bit time as two 32-bit halves, low half first.
    const FILETIME created { static_cast<DWORD>(s.created), static_cast<DWORD>(s.created >> 32) };
    FormatFileTime(&created, PFT_LONGDATE | PFT_LOCAL, date);
    CString by;
    if (s.author.IsEmpty())
        by.Format(kTextCreatedAt, LPCSTR(date));
    else
        by.Format(kTextCreatedBy, LPCSTR(s.author), LPCSTR(date));
    return by;
}

HRESULT CShowPlayer::Create(CShowPlayer** player)
{
    if (!player)
        return E_INVALIDARG;
    *player = new (std::nothrow) CShowPlayer();
    if (!*player)
        return E_OUTOFMEMORY;
    (*player)->m_content.settings.Reset();
    (*player)->m_muted = GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) != FALSE;
    LoadPlayerSettings((*player)->m_content.settings, FALSE);
    return S_OK;
}

CShowPlayer::~CShowPlayer()
{
    // StopShow runs first because it works on the view, sound and slide state while the show is
    // still open. The speakers are unmuted last, so a mute set by ToggleMute does not outlast the
    // player.
    StopShow();
    CloseShow();
    OpenMixer(nullptr);
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, FALSE);
}

void CShowPlayer::ToggleMute()
{
    m_muted = !m_muted;
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, m_muted ? 1 : 0);
}

void CShowPlayer::OnMixerChange()
{
    // The state is read back from the mixer rather than flipped, since another program may have
    // made the change.
    m_muted = GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) != FALSE;
}

// Closes the handle held so far before opening a new one, so at most one is open. A null window
// just closes, which is how the destructor uses it. A failed open leaves m_mixer null.
void CShowPlayer::OpenMixer(HWND window)
{
    if (m_mixer)
        mixerClose(m_mixer);
    m_mixer = nullptr;
    if (window
        && mixerOpen(&m_mixer, 0, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW)
            != MMSYSERR_NOERROR)
        m_mixer = nullptr;
}

void CShowPlayer::SetSource(IShowSource* source)
{
    if (!source) {
        // This must happen while m_source still holds the old source, because CloseShow closes the
        // package through it.
        StopShow();
        CloseShow();
    }
    m_source = ComPtr<IShowSource>(source);
}

void CShowPlayer::SetSides(IPlayerImageView* view, IPlayerSite* site, IPlayerSoundSide* sound)
{
    // Each of the three may be null; the methods here test them before use.
    m_view = view;
    m_site = site;
    m_sound = sound;
}

// Undoes a partly opened show: the table and database are released before their source is closed,
// and the content returns to reset settings. It returns FALSE so that OpenShow can end with it
// directly. Both a null path and an empty reason are accepted.
BOOL CShowPlayer::Fail(LPCSTR path, const std::string& reason)
{
    m_entities.Reset();
    m_database.Reset();
    if (m_source && m_source->IsOpen())
        m_source->Close();
    m_content = ShowContent {};
    m_content.settings.Reset();
    std::string text = std::string(kTextUnableToStart) + (path ? path : "");
    if (!reason.empty())
        text += "\n" + reason;
    if (m_site)
        m_site->ShowError(text.c_str());
    return FALSE;
}

// Reads the show into a local ShowContent and moves it into m_content after the content, the
// password and the slide table have passed. Every failure goes through Fail, so no slide is shown
// from a show that was refused.
BOOL CShowPlayer::OpenShow(LPCSTR path)
{
    StopShow();
    CloseShow();
    if (!m_source || !path)
        return Fail(path, "");
    if (FAILED(m_source->Open(path)))
        return Fail(path, "it is missing or no show package");
    // The result is not tested here; m_database stays null on failure and is checked before
    // LoadShowContent.
    m_source->QueryInterface(
        IID_IShowDatabase, reinterpret_cast<void**>(m_database.GetAddressOf()));
    CString openPath;
    m_source->GetPath(openPath);
    DWORD offset = 0;
    if (!GetPackagedShowInfo(&offset))
        offset = 0;
    ShowContent content;
    std::string message;
    if (!m_database
        || FAILED(LoadShowContent(m_database.Get(), openPath, offset, content, message)))
        return Fail(path, message);
    ShowSettings& s = content.settings;
    // The transition order travels in the transform settings, which ApplyOptions later hands to
    // m_transitions.
    s.options.transforms.words[1] = content.transitionOrder;
    const BOOL ini = m_source->UsesIniSettings();
    LoadPlayerSettings(s, ini);
    if (ini) {
        // The screen saver never waits for a hand, shows no film strip and keeps the cursor.
        s.options.show &= ~(kShowManual | kShowThumbnails | kShowHideCursor);
        // A stored delay of 0 would set a timer of 0, so one second is the least. An onend of 1
        // makes OnEndOfShow begin again at the first slide.
        s.options.delay = std::max<DWORD>(s.options.delay, 1);
        s.options.onend = 1;
        // Without a view the size counts as 0 by 0, so the show is treated as a preview.
        const SIZE view = m_view ? m_view->GetViewSize() : SIZE { 0, 0 };
        if (view.cx < 640 || view.cy < 480) {
            // A preview in a settings dialog: no captions, no sound.
            s.options.show &= ~kShowCaptions;
            s.options.audio &= ~(kAudioMusic | kAudioAnnotations);
        }
    }
    if (!CheckShowPasswordBlock(s.psw, m_site ? m_site->GetPasswordPrompt() : nullptr))
        return Fail(path, "the password is not the show's");
    if (FAILED(m_database->OpenTable("T_ENTITY", m_entities.GetAddressOf())) || !m_entities)
        return Fail(path, "its slides cannot be read");
    // From here on m_content is the one to use: content has been moved from, and s still refers to
    // it.
    m_content = std::move(content);

    if (m_site && m_site->IsShiftDown()) {
        // Shift at opening: a plain show, for a slow machine or a quiet room.
        m_content.settings.options.show &= ~kShowTransitions;
        m_content.settings.options.audio &= ~(kAudioMusic | kAudioAnnotations);
        m_content.settings.options.captions.opacity = kOpaqueCaption;
    }
    // The list must be filled before StartShow, because OnImageReady picks from it as soon as the
    // first picture is ready.
    m_transitions.Clear();
    for (const TransitionEntry& entry : m_content.transitions)
        m_transitions.AddEffect(entry);
    if (!m_content.texture.empty()) {
        ComPtr<IPageStream> bytes;
        // The stream keeps a reference to the vector, so it is built over the member and not over
        // the local content.
        bytes.Attach(new CBytesStream(m_content.texture));
        EntityImageInfo info;
        // The result is ignored: a background that cannot be decoded does not stop the show from
        // opening.
        DecodeImage(bytes.Get(), FALSE, &info, nullptr, nullptr, m_texture.GetAddressOf());
    }
    if (m_site)
        m_site->SetTitle(FrameTitle(m_content.settings));
    if (m_view)
        m_view->SetBackgroundImage(m_texture.Get());
    // CloseShow left m_current at 0 and random order is not active yet, so this decodes the first
    // slide ahead.
    PreloadNeighbour(FALSE);
    StartShow();
    return TRUE;
}

void CShowPlayer::StartShow()
{
    // OnImageShown does nothing while this is false, so it is set before the first slide is shown.
    m_running = true;
    m_paused = false;
    m_forward = true;
    m_current = 0;
    // Switching random order on shows the first slide of a shuffled order; otherwise the
    // first slide comes here.
    ApplyOptions();
    if (!m_random.active)
        ShowCurrent();
}

// Ends playing but keeps the content and tables, which CloseShow drops. Timer and sound go first
// so that neither moves the show on while its state is being reset. An m_item of -1 means that no
// slide is shown, and the movie and annotation handlers test for it.
void CShowPlayer::StopShow()
{
    StopSlideTimer();
    StopAnnotation();
    m_transitions.ResetPosition();
    m_current = 0;
    m_item = -1;
    m_running = false;
    m_paused = false;
    m_random = RandomOrder {};
    if (m_view)
        m_view->Clear();
    m_slide.Clear();
    m_thumbnails.clear();
    GetImageLoader()->FlushCache();
}

void CShowPlayer::CloseShow()
{
    // The thumbnail cursor, table and database are released before the source they came from is
    // closed.
    m_transitions.Clear();
    m_thumbCursor.Reset();
    m_entities.Reset();
    m_database.Reset();
    m_texture.Reset();
    m_current = 0;
    m_item = -1;
    if (m_source && m_source->IsOpen())
        m_source->Close();
    // A copy is needed because the next line replaces the settings that the three kept values live
    // in.
    const ShowSettings kept = m_content.settings;
    m_content = ShowContent {};
    m_content.settings.Reset();
    // The player-wide values outlive the show.
    m_content.settings.ToolbarFS = kept.ToolbarFS;
    m_content.settings.ToolbarFSTrans = kept.ToolbarFSTrans;
    m_content.settings.AspectRatio = kept.AspectRatio;
    if (m_site)
        m_site->SetTitle(nullptr);
}

// Shows a slide by its index in items and records it in m_item. It leaves m_current and m_random
// alone, so callers set those first. An index out of range leaves the present slide in place.
void CShowPlayer::ShowSlide(LONG item)
{
    if (item < 0 || item >= GetCount())
        return;
    m_item = item;
    const ShowItem& shown = m_content.items[static_cast<size_t>(item)];
    m_slide = shown.entity;
    m_slide.file.path = shown.itemPath;
    if (m_view)
        m_view->Show(this, m_slide);
}

// In random order m_random.current is the slide's index while m_current is its place in the
// shuffle. With the order 2, 0, 1 at place 1, m_current is 1 and slide 0 is shown.
void CShowPlayer::ShowCurrent()
{
    ShowSlide(m_random.active ? m_random.current : m_current);
}

// Decodes the slide likely to come next. With step FALSE that is m_current itself; otherwise it is
// the neighbour of m_item in the direction last taken. With 5 slides, going forward from 4 gives
// 5, which becomes 0; going back from 0 gives -1 and loads nothing. At the end of a shuffle
// nothing is loaded either, since the next order is not known yet.
void CShowPlayer::PreloadNeighbour(BOOL step)
{
    LONG next = -1;
    if (m_random.active) {
        const LONG at = m_random.position + 1;
        if (m_random.position >= 0 && at < static_cast<LONG>(m_random.order.size()))
            next = m_random.order[static_cast<size_t>(at)];
    } else if (!step) {
        next = m_current;
    } else {
        next = m_item + (m_forward ? 1 : -1);
        if (next >= GetCount())
            next = 0; // after the last slide the first one comes
    }
    if (next < 0 || next >= GetCount())
        return;
    const ShowItem& item = m_content.items[static_cast<size_t>(next)];
    // A movie has no picture to decode ahead: its clip is opened when its slide comes.
    if (IsMovieItemPath(item.itemPath))
        return;
    ComPtr<IPageStream> stream;
    // A failure is passed over here, as this merely prepares a picture ahead of time.
    if (SUCCEEDED(OpenItemStream(item.itemPath, stream.GetAddressOf()))) {
        EntityFileInfo file = item.entity.file;
        file.path = item.itemPath;
        GetImageLoader()->PreloadImage(stream.Get(), file);
    }
}

// Picks the transition for the slide whose picture is ready: the slide's own stored one if it can
// be used, else one from the show's list. If none is found, the view is not asked to start one.
void CShowPlayer::OnImageReady(HRESULT loaded)
{
    if (FAILED(loaded) || !(m_content.settings.options.show & kShowTransitions) || !m_view
        || m_item < 0)
        return;
    TransitionEntry entry;
    bool own = false;
    const std::vector<BYTE>& stored = m_content.items[static_cast<size_t>(m_item)].transition;
    if (!stored.empty()) {
        const BYTE* p = stored.data();
        DWORD key = 0;
        // A stored record counts as the slide's own if it reads whole and its kind is 0. Otherwise
        // the entry is cleared, so that no half-read values reach GetTransition.
        own = ReadTransitionEntry(p, p + stored.size(), entry, key) && entry.kind == 0;
        if (!own)
            entry = TransitionEntry {};
    }
    const TransitionEntry slides = entry;
    ComPtr<ITransition> transition;
    if (!m_transitions.GetTransition(own ? FALSE : TRUE, entry, transition.GetAddressOf()))
        return;
    // GetTransition may change the entry it is given, so the slide's stored direction and speed
    // are put back.
    if (own) {
        entry.direction = slides.direction;
        entry.speed = slides.speed;
    }
    m_view->StartTransition(entry, transition.Get());
}

// Runs once a slide is on screen. The sound is started before the timer, so a timer that runs out
// can ask whether the sound has finished.
void CShowPlayer::OnImageShown(HRESULT loaded)
{
    if (!m_running)
        return;
    if (m_site)
        m_site->OnSlideShown(m_item);
    if (SUCCEEDED(loaded)) {
        PreloadNeighbour(TRUE);
        PlayAnnotation();
        StartSlideTimer();
    } else {
        // A slide whose picture failed is skipped. With FALSE, reaching the end of a show in list
        // order beeps instead of starting over, so a looping show without one readable picture
        // does not go round endlessly.
        GoNext(FALSE);
    }
}

void CShowPlayer::StartSlideTimer()
{
    if (m_paused || IsManual() || !m_view || !m_site)
        return;
    // A stored delay comes from outside (a hand-edited store): it is held to the longest one.
    m_site->SetSlideTimer(std::min(m_content.settings.options.delay, kMaxSlideDelay) * 1000);
    // While this is set, OnAnnotationEnded leaves the next step to OnTimer.
    m_timerRunning = true;
}

void CShowPlayer::StopSlideTimer()
{
    if (m_site)
        m_site->KillSlideTimer();
    m_timerRunning = false;
}

void CShowPlayer::OnTimer()
{
    // The timer serves one slide; OnImageShown starts it again for the next. If sound or movie
    // holds the slide back, it is not restarted, and the end of that sound or movie makes the
    // step.
    StopSlideTimer();
    // A slide whose annotation still speaks, or whose movie still plays, stays until it ends.
    if (!m_paused && m_running && (!m_sound || m_sound->IsFinished())
        && !(m_view && m_view->IsMoviePlaying()))
        GoNext(TRUE);
}

// Steps on at once, even if the slide's delay has not run out; GoNext stops the timer.
void CShowPlayer::OnMovieEnded()
{
    if (m_running && !m_paused && m_item >= 0)
        GoNext(TRUE);
}

void CShowPlayer::OnAnnotationEnded(BOOL failed)
{
    if (m_sound)
        m_sound->Stop();
    // Whichever ends last, delay or sound, moves the show on. With a delay of 5 seconds and a
    // sound of 8, the timer finds the sound playing and clears m_timerRunning, and the step is
    // made here at 8. With a sound of 3, the timer is still running here, so OnTimer steps at 5.
    if (!failed && m_running && !m_timerRunning && !m_paused && !IsManual() && m_item >= 0)
        GoNext(TRUE);
}

void CShowPlayer::StopAnnotation()
{
    if (m_sound)
        m_sound->Stop();
}

void CShowPlayer::PlayAnnotation()
{
    // Stopping comes before the tests, so the previous slide's sound ends even when this slide has
    // none or annotations are off.
    StopAnnotation();
    if (!m_sound || !(m_content.settings.options.audio & kAudioAnnotations) || m_item < 0)
        return;
    const CString& path = m_content.items[static_cast<size_t>(m_item)].soundItemPath;
    if (!path.IsEmpty())
        m_sound->Start(path);
}

// Shuffles the slide indexes and goes to place 0. It does not set m_random.current: callers take
// it from order[0] after checking that the order is not empty.
void CShowPlayer::BuildRandomOrder()
{
    m_random.order.clear();
    for (LONG i = 0; i < GetCount(); ++i)
        m_random.order.push_back(i);
    std::shuffle(m_random.order.begin(), m_random.order.end(), m_generator);
    m_random.position = 0;
}

// With the order 2, 0, 1 at place 0, a call moves to place 1 and slide 0. At the last place it
// returns FALSE without repeat, and with repeat shuffles anew, so the slide just shown may come
// first again.
BOOL CShowPlayer::AdvanceRandomOrder()
{
    if (m_random.position + 1 < static_cast<LONG>(m_random.order.size())) {
        m_random.current = m_random.order[static_cast<size_t>(++m_random.position)];
        return TRUE;
    }
    if (!m_random.repeat)
        return FALSE;
    BuildRandomOrder();
    if (m_random.order.empty())
        return FALSE;
    m_random.current = m_random.order[0];
    return TRUE;
}

// The step forward for the user, the timer and the other handlers alike. The automatic flag
// matters just at the end of the show: TRUE goes on to OnEndOfShow, FALSE beeps and stays. A sound
// is stopped when a slide follows, so a beep at the last slide does not cut it off.
void CShowPlayer::GoNext(BOOL automatic)
{
    m_forward = true;
    StopSlideTimer();
    if (!m_entities)
        return;
    bool end = false;
    if (!m_random.active) {
        if (m_current + 1 >= GetCount()) {
            end = true;
        } else {
            StopAnnotation();
            ++m_current;
            ShowCurrent();
        }
    } else if (GetCount() == 0) {
        end = true;
    } else {
        bool have = true;
        // A negative current means that a new order is due; ApplyOptions, GoToIndex and
        // OnEndOfShow set it so.
        if (m_random.current < 0) {
            BuildRandomOrder();
            have = !m_random.order.empty();
            if (have)
                m_random.current = m_random.order[0];
        } else {
            have = AdvanceRandomOrder();
        }
        if (!have) {
            end = true;
        } else {
            StopAnnotation();
            // In random order m_current follows the place in the shuffle, which ResolveToken
            // reports as the current number.
            m_current = m_random.position;
            ShowCurrent();
        }
    }
    if (!end)
        return;
    if (automatic) {
        StopAnnotation();
        OnEndOfShow();
    } else if (m_site) {
        m_site->Beep();
    }
}

// Carries out the onend option: 0 closes the frame, 1 starts over, 2 returns to the first slide
// and pauses, 3 pauses on the last one. Another value leaves the last slide standing with the
// timer stopped.
void CShowPlayer::OnEndOfShow()
{
    if (IsManual()) {
        if (m_site)
            m_site->Beep();
        return;
    }
    switch (m_content.settings.options.onend) {
    case 0:
        if (m_site)
            m_site->CloseFrame();
        break;
    case 1:
    case 2:
        // From the first slide again; a random show starts a new order at the next step.
        m_current = 0;
        m_random.current = -1;
        m_random.position = -1;
        // Set before the slide is shown, because StartSlideTimer reads it when OnImageShown
        // reports the slide.
        m_paused = m_content.settings.options.onend == 2;
        // ShowCurrent would show nothing in a random show here, as m_random.current is now -1.
        ShowSlide(0);
        break;
    case 3:
        m_paused = true;
        break;
    default:
        break;
    }
}

// Does nothing in random order. Otherwise it turns m_forward round, so that PreloadNeighbour
// decodes the slide before this one.
void CShowPlayer::GoPrevious()
{
    if (m_random.active)
        return;
    m_forward = false;
    StopSlideTimer();
    if (!m_entities)
        return;
    if (m_current == 0) {
        if (m_site)
            m_site->Beep();
        // The timer was stopped above; showing the first slide again lets OnImageShown start it
        // anew.
        ShowCurrent();
        return;
    }
    StopAnnotation();
    --m_current;
    ShowCurrent();
}

void CShowPlayer::Restart()
{
    if (!m_running || !m_entities)
        return;
    StopSlideTimer();
    m_current = 0;
    ShowSlide(0);
}

void CShowPlayer::SetPaused(BOOL paused)
{
    // Resuming steps to the next slide instead of waiting out the rest of the delay. The old value
    // is kept so that clearing a pause that was not set does not skip a slide.
    const bool was = m_paused;
    m_paused = paused != FALSE;
    if (m_paused)
        StopSlideTimer();
    else if (was)
        GoNext(FALSE);
}

void CShowPlayer::GoToIndex(LONG index)
{
    // The index is compared with m_item, the slide on screen, because m_current may be a place in
    // the shuffle.
    if (!m_entities || index < 0 || index >= GetCount() || index == m_item)
        return;
    m_forward = true;
    StopSlideTimer();
    StopAnnotation();
    // A random show starts a new order at the next step.
    m_random.current = -1;
    m_random.position = -1;
    m_random.order.clear();
    m_current = index;
    ShowSlide(index);
}

// Brings the random order, view and transitions into line with the options. It runs at the start
// and after each change, and it takes a step just when random order was switched on or off.
void CShowPlayer::ApplyOptions()
{
    ShowOptions& o = m_content.settings.options;
    bool toggled = false;
    if ((o.show & kShowRandom) && !m_random.active) {
        // With an onend other than 1 the shuffle runs out once, and GoNext then treats it as the
        // end of the show.
        m_random.repeat = o.onend == 1;
        m_random.active = true;
        m_random.current = -1;
        m_random.position = -1;
        m_random.order.clear();
        toggled = GetCount() > 0;
    } else if (!(o.show & kShowRandom) && m_random.active) {
        m_random = RandomOrder {};
        m_random.repeat = o.onend == 1;
        m_current = 0;
        toggled = true;
    }
    if (IsManual())
        m_paused = false;
    if (m_view)
        m_view->ApplyDisplay(m_content.settings);
    // The display and transition settings are passed on before the step below, so the slide it
    // shows already uses them.
    m_transitions.SetSettings(o.transforms);
    if (toggled)
        GoNext(FALSE);
}

void CShowPlayer::StopAndDetach()
{
    // The sides are dropped after stopping and closing, which need them to kill the timer, clear
    // the view and reset the title. SetSource stops and closes once more, by then with nothing
    // left open.
    StopShow();
    CloseShow();
    SetSides(nullptr, nullptr, nullptr);
    SetSource(nullptr);
}

void CShowPlayer::ApplyChangedOptions(const ShowSettings& changed)
{
    // Read before the settings are replaced, to tell a switch from manual to timed. A timer
    // already running is started again so that a new delay takes effect at once. In a timed show
    // whose timer has run out, the slide is still waiting for its sound or movie, and no new timer
    // is set.
    const bool wasManual = IsManual();
    m_content.settings = changed;
    if (m_running) {
        if (IsManual())
            StopSlideTimer();
        else if (m_timerRunning || wasManual)
            StartSlideTimer();
    }
    ApplyOptions();
    SavePlayerSettings(m_content.settings, m_source && m_source->UsesIniSettings());
}

void CShowPlayer::AskContinue(LPCSTR message)
{
    // A timed show goes on without asking; in a manual one the answer no closes the show.
    if (!IsManual() || !m_site)
        return;
    std::string text = message ? message : "";
    if (!text.empty())
        text += "\n";
    text += kTextContinue;
    if (!m_site->AskYesNo(text.c_str())) {
        StopShow();
        CloseShow();
    }
}

// Gives the caller its own reference to the picture, decoded at the first request and cached by
// index until StopShow. On failure *image is left as it was, so callers should set it to null
// beforehand.
void CShowPlayer::GetThumbnail(LONG index, IPlayerImage** image)
{
    if (!image || index < 0 || index >= GetCount() || !m_entities)
        return;
    auto cached = m_thumbnails.find(index);
    if (cached != m_thumbnails.end()) {
        *image = ComPtr<IPlayerImage>(cached->second).Detach();
        return;
    }
    // A cursor of its own keeps these seeks from moving m_entities, which OpenStoredStream
    // positions for pictures and sounds.
    if (!m_thumbCursor && FAILED(m_entities->Clone(m_thumbCursor.GetAddressOf())))
        return;
    PropertyValue value;
    ComPtr<IPageStream> stream;
    if (m_thumbCursor->Seek(m_content.items[static_cast<size_t>(index)].entity.recordId) != TRUE
        || FAILED(m_thumbCursor->GetValue("F_THUMB", &value)) || value.kind != PVK_UNKNOWN
        || !value.unknown
        || FAILED(value.unknown->QueryInterface(
            IID_IPageStream, reinterpret_cast<void**>(stream.GetAddressOf()))))
        return;
    ComPtr<IPlayerImage> thumbnail;
    EntityImageInfo info;
    if (FAILED(DecodeImage(stream.Get(), FALSE, &info, nullptr, nullptr, thumbnail.GetAddressOf())))
        return;
    // The cache takes its reference before Detach empties the local pointer.
    m_thumbnails[index] = thumbnail;
    *image = thumbnail.Detach();
}

HRESULT CShowPlayer::OpenItemStream(LPCSTR itemPath, IPageStream** stream)
{
    return OpenStoredStream(itemPath, nullptr, "F_IMAGE", stream);
}

HRESULT CShowPlayer::OpenSoundStream(LPCSTR itemPath, BOOL music, IPageStream** stream)
{
    // A slide's sound is stored in its own record, a music track in the playlist's.
    ComPtr<IShowTable> playlist;
    // A track's id refers to T_PLAYLIST, so a playlist that cannot be opened is a failure: falling
    // back to the slide table could find a slide with the same id. Linked files need no table.
    if (music && m_database && m_content.settings.inside == kInsidePackage
        && (FAILED(m_database->OpenTable("T_PLAYLIST", playlist.GetAddressOf())) || !playlist))
        return E_FAIL;
    return OpenStoredStream(itemPath, playlist.Get(), "F_SOUND", stream);
}

// Opens the stream behind an item path. A show with linked files opens the file itself; a packaged
// one takes the record id from the path, seeks to it and reads the named field. A null table
// stands for the slide table. The caller owns the stream it receives.
HRESULT CShowPlayer::OpenStoredStream(
    LPCSTR itemPath, IShowTable* table, LPCSTR field, IPageStream** stream)
{
    if (!itemPath || !stream)
        return E_INVALIDARG;
    if (!m_source || !m_entities)
        return E_FAIL;
    if (m_content.settings.inside != kInsidePackage)
        return OpenFileStream(itemPath, stream);
    if (!table)
        table = m_entities.Get();
    ULONGLONG id = 0;
    if (!ParseRecordQuery(itemPath, nullptr, &id))
        return E_FAIL;
    // The result is compared with TRUE itself, so any other value counts as not found.
    if (table->Seek(id) != TRUE)
        return E_FAIL;
    PropertyValue value;
    HRESULT hr = table->GetValue(field, &value);
    if (FAILED(hr))
        return hr;
    if (value.kind != PVK_UNKNOWN || !value.unknown)
        return E_NOINTERFACE;
    return value.unknown->QueryInterface(IID_IPageStream, reinterpret_cast<void**>(stream));
}

// Answers the List and Entity tokens and returns FALSE for other groups. A List token with an
// unknown second part gives TRUE and leaves value untouched. Current counts from 1, so m_current 0
// gives "1", while a show without slides gives "0".
STDMETHODIMP_(BOOL) CShowPlayer::ResolveToken(const TokenParts& parts, CString& value)
{
    if (parts.empty())
        return FALSE;
    if (parts[0].CompareNoCase("List") == 0) {
        if (parts.size() >= 2 && parts[1].CompareNoCase("Current") == 0)
            value.Format("%u", GetCount() == 0 ? 0u : static_cast<unsigned>(m_current + 1));
        else if (parts.size() >= 2 && parts[1].CompareNoCase("Count") == 0)
            value.Format("%u", static_cast<unsigned>(GetCount()));
        return TRUE;
    }
    if (parts[0].CompareNoCase("Entity") == 0) {
        m_slide.ResolveToken(parts, value);
        return TRUE;
    }
    return FALSE;
}
