// imagewindow/frame_animation.h
//
// CFrameAnimation: the frames of an animated picture (a GIF file's frame list) composed onto
// its logical screen as a browser shows them. Each frame is drawn at its position over what
// the frames before it left, its transparent index showing through, and afterwards disposed
// of as it asks: left in place (0, 1), its rectangle cleared to the background (2), or the
// screen put back as it was before the frame (3).
//
// Two indexes: the current frame, shown while the animation is stopped and stepped with
// Next and Previous, and the playback frame while it plays. Playing starts at frame 0 and
// the current frame becomes 0, so a stopped animation shows its first frame again.
//
// The screen is composed incrementally: stepping forward draws only the next frame; a step
// back composes again from frame 0. Not thread-safe: it belongs to the view's thread, which
// plays it with a timer per frame.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_list.h"

#include <vector>

class CFrameAnimation {
public:
    CFrameAnimation() = default;
    ~CFrameAnimation();
    CFrameAnimation(const CFrameAnimation&) = delete;
    CFrameAnimation& operator=(const CFrameAnimation&) = delete;

    // Takes the list when it holds two frames or more (the current frame becomes 0) and
    // answers TRUE; a shorter list is destroyed and FALSE answered. background fills the
    // screen before frame 0 and where a frame is cleared. loops: how often the frames play
    // before the animation stops (0: without end).
    BOOL SetFrames(HKITBITMAPLIST list, COLORREF background, int loops);
    void DestroyFrames();
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    int GetCurrentIndex() const { return m_current; }
    int GetPlaybackIndex() const { return m_running ? m_playback : 0; }
    BOOL IsRunning() const { return m_running; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    // How long frame index stays on show as the file asks (ms), or 0 past the frames.
    DWORD GetFrameDelay(int index) const
    {
        return index >= 0 && index < GetFrameCount() ? m_frames[size_t(index)]->Delay : 0;
    }

    // Steps the current frame while stopped; FALSE at either end or while playing.
    BOOL NextFrame();
    BOOL PrevFrame();

    // Playback: Start shows frame 0 and answers its display time in milliseconds (0 without
    // frames); Advance moves on to the next frame and answers its display time, or 0 when
    // the loops are done (the animation has stopped on its last frame).
    DWORD Start();
    DWORD Advance();
    void Stop();

    // Writes the frame on show (the playback frame while playing, else the current frame) into
    // target, a 24-bit picture of the screen's size; FALSE for any other target.
    BOOL RenderInto(KitBitmap* target);
    // The frame on show as a new 24-bit picture, or null without frames.
    KitBitmapPtr CopyShownFrame();

private:
    // Brings the composed screen to frame index.
    void ComposeTo(int index);
    void Draw(const KitBitmap& frame);
    void Dispose(const KitBitmap& frame);
    void FillRect(LONG left, LONG top, LONG width, LONG height);
    int ShownIndex() const { return m_running ? m_playback : m_current; }

    HKITBITMAPLIST m_list = nullptr; // owned
    std::vector<KitBitmap*> m_frames; // the list's items
    LONG m_width = 0; // of the logical screen (frame 0)
    LONG m_height = 0;
    COLORREF m_background = 0;
    int m_loops = 0;
    int m_loopsDone = 0;
    int m_current = 0;
    int m_playback = 0;
    BOOL m_running = FALSE;
    // The composed screen, 24-bit BGR rows top first; m_composed is the frame drawn last
    // (-1: only the background); m_beforeLast the screen before it, for disposal 3.
    std::vector<BYTE> m_screen;
    std::vector<BYTE> m_beforeLast;
    int m_composed = -1;
};
