// player/windows/headless_play.h
//
// Playing a show without a screen: the show player drives a view that decodes each slide
// and runs its transition into memory surfaces (each step drawn onto a memory screen the
// way the windowed view draws it onto its window), a frame whose slide timer is a queue (a
// timer fires as soon as everything before it is done, so a show plays at once), and a
// sound side that plays nothing. One line per slide goes to the output stream; the run ends
// when the last slide has been shown (a show that would start over is not started again),
// when the show closes itself, or when it waits for a user (paused, manual advance: the
// headless player presses Next for the user until the last slide).
#pragma once

#include "player/engine/show_player.h"

#include <cstdio>
#include <deque>

// What a run measured (for the benchmark): the longest transition step, all steps together,
// the longest drawing of a step onto the screen, the longest step and its drawing together,
// and the longest time from a slide's request to its decoded picture.
struct HeadlessPlayTimes {
    double worstStepMs = 0;
    double totalStepMs = 0;
    double worstBlitMs = 0;
    double worstFrameMs = 0;
    double worstDecodeMs = 0;
    int slidesShown = 0;
    int steps = 0;
};

class CHeadlessPlay final : public IPlayerImageView, public IPlayerSite, public IPlayerSoundSide {
public:
    // Transition surfaces are the size of this screen.
    CHeadlessPlay(FILE* out, FILE* err, SIZE screen = SIZE { 640, 480 });
    ~CHeadlessPlay();

    // FALSE when the show could not be opened (the reason is on the error stream).
    BOOL Play(IShowSource* source, LPCSTR path);
    const HeadlessPlayTimes& Times() const { return m_times; }

    // IPlayerImageView
    void Show(IItemStreamSource* source, const EntityInfo& slide) override;
    void Clear() override;
    void ApplyDisplay(const ShowSettings&) override { }
    void SetBackgroundImage(IPlayerImage*) override { }
    void StartTransition(const TransitionEntry& entry, ITransition* transition) override;
    SIZE GetViewSize() override { return m_screen; }
    // IPlayerSite
    void SetTitle(LPCSTR) override { }
    void CloseFrame() override { m_closed = true; }
    void Beep() override { }
    void ShowError(LPCSTR text) override;
    BOOL AskYesNo(LPCSTR) override { return TRUE; }
    void SetSlideTimer(DWORD) override { m_timer = true; }
    void KillSlideTimer() override { m_timer = false; }
    void OnSlideShown(LONG) override { }
    BOOL IsShiftDown() override { return FALSE; }
    IPasswordPrompt* GetPasswordPrompt() override { return nullptr; }
    // IPlayerSoundSide
    HRESULT Start(LPCSTR itemPath) override;
    void Stop() override { }
    BOOL IsFinished() override { return TRUE; }

private:
    void Load();
    void RunTransition(IPlayerImage* next);

    FILE* m_out;
    FILE* m_err;
    SIZE m_screen;
    ComPtr<CShowPlayer> m_player;
    bool m_pending = false; // a Show waits for its picture
    IItemStreamSource* m_source = nullptr;
    EntityInfo m_slide;
    bool m_timer = false;
    bool m_closed = false;
    ComPtr<IPlayerImage> m_shown; // the picture on screen, the old side of a transition
    TransitionEntry m_entry;
    ComPtr<ITransition> m_transition;
    LONG m_lastShown = -1;
    bool m_sawLast = false;
    HeadlessPlayTimes m_times;
    HDC m_screenDc = nullptr; // the memory screen the steps are drawn onto, made at the first
    HBITMAP m_screenBitmap = nullptr;
    HGDIOBJ m_screenOld = nullptr;
};
