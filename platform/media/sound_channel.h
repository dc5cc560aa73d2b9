// platform/media/sound_channel.h
//
// SoundChannel: one sound file played either through an MCI device (opened by file name,
// its end told by MM_MCINOTIFY) or through a filter graph (its events queued and announced by
// the message the owner names), behind one set of calls. The product's sound players are
// made of it; it holds what they share, so each of them is only the shape its owners call.
//
// States: closed (Handle 0) --Open--> open: stopped, playing or paused, as the device or the
// graph says --Close--> closed. Open on an open channel fails with E_FAIL and changes
// nothing; a failed Open leaves the channel closed. Used on the notify window's thread.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <functional>
#include <memory>

namespace glimmora {

// What a notice meant, the same for both kinds.
enum class SoundNotice { None, Complete, Paused, StateChange, Aborted, Failed };

class SoundChannel {
public:
    enum class Kind { Mci, Graph };

    explicit SoundChannel(Kind kind);
    ~SoundChannel();
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // Whether a filter graph can be made on this thread (the component runtime must be
    // initialised): S_OK, or the creation's failure.
    static HRESULT ProbeGraph();

    Kind GetKind() const { return m_kind; }
    // E_FAIL for a null path or an open channel; an MCI refusal is E_FAIL, a graph's its own.
    HRESULT Open(LPCSTR path);
    void Close();
    // The value a notice carries in lParam: the MCI device id or the graph's address; 0 when
    // closed.
    LPARAM Handle() const;
    HRESULT Play();
    HRESULT Pause();
    HRESULT Stop();
    // 0 stopped (or closed), 1 paused, 2 playing.
    int State() const;
    // The window told of the end; graphMessage is the message a graph posts (a graph takes
    // the window at Open).
    void SetNotifyWindow(HWND window, UINT graphMessage);
    HWND NotifyWindow() const { return m_window; }

    // False when the message is not this channel's notice. Otherwise each notice it carries
    // goes to tell, oldest first; tell may close the channel, which ends the telling.
    bool TakeNotices(
        UINT message, WPARAM wParam, LPARAM lParam, const std::function<void(SoundNotice)>& tell);

private:
    struct Graph;

    Kind m_kind;
    HWND m_window = nullptr;
    UINT m_graphMessage = 0;
    UINT m_device = 0; // the open MCI device, 0 when none
    std::unique_ptr<Graph> m_graph; // the open filter graph, null when none
};

} // namespace glimmora
