// player/windows/headless_play.cpp
//
// The headless run of a show (see headless_play.h).
#include "player/windows/headless_play.h"

#include "player/windows/player_image_view.h"

#include "player/engine/item_path.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Returns milliseconds with their fraction; the steady clock never runs backwards, so no measured
// time comes out negative.
double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

CHeadlessPlay::CHeadlessPlay(FILE* out, FILE* err, SIZE screen)
    : m_out(out)
    , m_err(err)
    , m_screen(screen)
{
}

CHeadlessPlay::~CHeadlessPlay()
{
    if (m_screenDc) {
        // A bitmap that is still selected into a device context cannot be deleted, so the first
        // one goes back before the memory screen is taken down.
        SelectObject(m_screenDc, m_screenOld);
        DeleteObject(m_screenBitmap);
        DeleteDC(m_screenDc);
    }
    if (m_player) {
        // The player holds this object as its view, site and sound side; they are taken away here
        // so that it cannot call back into an object that is going.
        m_player->SetSource(nullptr);
        m_player->SetSides(nullptr, nullptr, nullptr);
    }
}

void CHeadlessPlay::ShowError(LPCSTR text)
{
    std::string line = text ? text : "";
    // Line breaks become spaces so that an error takes exactly one line of the stream; a null text
    // gives an empty message.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(m_err, "kdplayer: %s\n", line.c_str());
}

HRESULT CHeadlessPlay::Start(LPCSTR itemPath)
{
    CString name;
    GetItemFileName(itemPath, name);
    std::fprintf(m_out, "    sound %s (not played without a screen)\n", LPCSTR(name));
    return S_OK;
}

void CHeadlessPlay::Show(IItemStreamSource* source, const EntityInfo& slide)
{
    // Only notes the request: the loop in Play decodes it later through Load, outside the player's
    // own call. A second request before then replaces the first. The source is a plain pointer and
    // must live until that load.
    m_pending = true;
    m_source = source;
    m_slide = slide;
}

void CHeadlessPlay::Clear()
{
    m_pending = false;
    // Without a shown picture the next transition has no old side to draw.
    m_shown.Reset();
}

void CHeadlessPlay::StartTransition(const TransitionEntry& entry, ITransition* transition)
{
    // Load empties m_transition before OnImageReady and looks at it afterwards, so what is set
    // during that call belongs to the slide just decoded.
    m_entry = entry;
    m_transition = ComPtr<ITransition>(transition);
}

BOOL CHeadlessPlay::Play(IShowSource* source, LPCSTR path)
{
    if (FAILED(CShowPlayer::Create(m_player.GetAddressOf())))
        return FALSE;
    // The sides and the source are in place before the show is opened, because opening may already
    // report an error or ask for a slide through them.
    m_player->SetSides(this, this, this);
    m_player->SetSource(source);
    if (!m_player->OpenShow(path))
        return FALSE;
    // The count also bounds the loop below: 3 slides allow 8 * 3 + 8 = 32 steps, so a show that
    // never settles still ends.
    const LONG count = m_player->GetCount();
    // Each step either loads the slide asked for or fires the slide timer; a show left
    // waiting for a hand gets Next pressed until its last slide is on screen.
    for (int guard = 0; guard < 8 * count + 8 && !m_closed; ++guard) {
        if (m_pending) {
            if (m_sawLast && m_slide.recordId == m_player->GetContent().items[0].entity.recordId
                && m_lastShown == count - 1)
                break; // it would start over
            Load();
        } else if (m_timer) {
            // Cleared before the call, since the player may set the timer again from inside
            // OnTimer.
            m_timer = false;
            m_player->OnTimer();
        } else if (m_player->IsRunning() && !m_sawLast) {
            if (m_player->IsPaused())
                m_player->SetPaused(FALSE);
            else
                m_player->GoNext(FALSE);
            // Neither resuming nor Next asked for a slide, so pressing again would bring nothing
            // new.
            if (!m_pending)
                break;
        } else {
            break;
        }
    }
    std::fprintf(m_out, "played %d of %ld slides\n", m_times.slidesShown, static_cast<long>(count));
    m_player->StopShow();
    m_player->CloseShow();
    return TRUE;
}

void CHeadlessPlay::Load()
{
    // The flag is cleared and the slide copied first: the player may call Show again from
    // OnImageReady or OnImageShown, and that new request must survive this load.
    m_pending = false;
    const EntityInfo slide = m_slide;
    const Clock::time_point asked = Clock::now();
    ComPtr<IPlayerImage> image;
    EntityImageInfo info;
    HRESULT hr = LoadSlidePicture(m_source, slide, &info, image.GetAddressOf());
    m_times.worstDecodeMs = std::max(m_times.worstDecodeMs, Since(asked));

    m_transition.Reset();
    m_player->OnImageReady(hr);
    std::string effect;
    if (SUCCEEDED(hr) && m_transition) {
        CString name;
        m_transition->GetInfo(nullptr, &name, nullptr);
        effect = "  [" + std::string(name) + "]";
        RunTransition(image.Get());
    }
    const LONG item = m_player->GetShownItem();
    const LONG count = m_player->GetCount();
    CString name;
    GetItemFileName(slide.file.path, name);
    if (SUCCEEDED(hr)) {
        ++m_times.slidesShown;
        std::fprintf(m_out, "shown %ld of %ld: %s, %lu x %lu%s\n", static_cast<long>(item + 1),
            static_cast<long>(count), LPCSTR(name), static_cast<unsigned long>(info.width),
            static_cast<unsigned long>(info.height), effect.c_str());
        // Kept as the old side of the next transition; after a failed slide the picture before it
        // stays in that role.
        m_shown = image;
    } else {
        std::fprintf(m_out, "failed %ld of %ld: %s cannot be shown\n", static_cast<long>(item + 1),
            static_cast<long>(count), LPCSTR(name));
    }
    m_lastShown = item;
    // A last slide that failed to decode counts as seen too, otherwise the run would go on past
    // it.
    if (item == count - 1)
        m_sawLast = true;
    // Told last, when m_lastShown and m_sawLast are up to date, as the player may ask for the next
    // slide here.
    m_player->OnImageShown(hr);
}

void CHeadlessPlay::RunTransition(IPlayerImage* next)
{
    // Moved into a local so that the transition is released on whichever return is taken.
    ComPtr<ITransition> t = std::move(m_transition);
    const LONG w = m_screen.cx, h = m_screen.cy;
    if (FAILED(t->CreateSurface(1, w, h)) || FAILED(t->CreateSurface(2, w, h)))
        return;
    // A backward run is the forward effect played from 1 to 0: the new picture goes to surface 1
    // and the old one to surface 2, so it still ends on the new picture.
    const bool backward = m_entry.direction == 1;
    IPlayerImage* sides[2] = { m_shown.Get(), next };
    for (DWORD index = 1; index <= 2; ++index) {
        IPlayerImage* picture = sides[(index == 1) == !backward ? 0 : 1];
        ComPtr<IPlayerImage> surface;
        HDC dc = nullptr;
        if (!picture || FAILED(t->GetSurface(index, surface.GetAddressOf()))
            || FAILED(surface->GetDC(&dc)))
            continue;
        EntityImageInfo info;
        if (picture->GetInfo(&info))
            picture->DrawStretched(
                dc, 0, 0, w, h, 0, 0, static_cast<int>(info.width), static_cast<int>(info.height));
        surface->ReleaseDC(dc);
    }
    ComPtr<IPlayerImage> output;
    // Setup comes after both input surfaces are drawn; speed is the number of steps and the
    // divisor below, so 0 means no steps at all.
    if (FAILED(t->Setup()) || m_entry.speed == 0 || FAILED(t->GetSurface(3, output.GetAddressOf())))
        return;
    if (!m_screenDc) {
        m_screenDc = CreateCompatibleDC(nullptr);
        m_screenBitmap = CreateCompatibleBitmap(m_screenDc, w, h);
        m_screenOld = SelectObject(m_screenDc, m_screenBitmap);
    }
    for (DWORD step = 0; step <= m_entry.speed; ++step) {
        // With a speed of 4 the loop makes five steps: 0, 0.25, 0.5, 0.75 and 1.
        const float progress = static_cast<float>(step) / static_cast<float>(m_entry.speed);
        // As a view draws a step (DrawTransitionStep): straight onto the screen where it can
        // be, which leaves no drawing after the step; else the step and then its drawing.
        const Clock::time_point start = Clock::now();
        t->SetProgress(backward ? 1.0f - progress : progress);
        const HRESULT straight = t->ExecuteInto(m_screenDc, 0, 0);
        if (straight != S_OK)
            t->Execute();
        // Includes a direct attempt that did not draw, since a view would pay for that as well.
        const double took = Since(start);
        m_times.worstStepMs = std::max(m_times.worstStepMs, took);
        m_times.totalStepMs += took;
        ++m_times.steps;
        const Clock::time_point drawn = Clock::now();
        if (straight != S_OK)
            output->DrawStretched(m_screenDc, 0, 0, w, h, 0, 0, w, h);
        const double blit = Since(drawn);
        m_times.worstBlitMs = std::max(m_times.worstBlitMs, blit);
        m_times.worstFrameMs = std::max(m_times.worstFrameMs, took + blit);
    }
}
