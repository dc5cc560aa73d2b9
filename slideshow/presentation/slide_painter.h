// slideshow/presentation/slide_painter.h
//
// CSlidePainter: paints the slide on show of a CSlideShowPlayer. The slide is composed whole
// in a memory surface (background, the picture fitted and centred and never enlarged, the
// shape and title over it, its caption and file information); the transition's fill, when
// the profile has one, comes on first by its own effect; then the slide is brought onto the
// screen by the profile's image effect
// from the picture that was there: the imaging kit's effects through the kit painter of the
// model, plug-in transitions through the player program's transition catalogue (the same
// transitions kdplayer draws, so a show looks and runs alike in both), or through the
// installed frei0r transitions of the player's catalogue (slideshow/model/dx_transitions.h). The
// composed slide is kept, so a repaint shows it again without an effect and the next transition
// starts from it.
//
// Used on the thread of the presentation frame; no lock.
#pragma once

#include "slideshow/model/effect_paint.h"
#include "slideshow/model/slide_surface.h"

#include "platform/win32/gdi/gdi.h"

class CSlideShowPlayer;

class CSlidePainter {
public:
    explicit CSlidePainter(CSlideShowPlayer& player)
        : m_player(player)
    {
    }

    // Composes the slide on show for a slide rectangle of the given size and paints it onto
    // dc at rect with the profile's effect; status is asked between steps (0 stops the
    // effect, and the slide is then completed at once). TRUE when the effect ran to its end.
    BOOL PaintSlide(HDC dc, const RECT& rect, const EffectStatus& status);
    // The composed slide again (a repaint), or the background before the first one.
    void PaintPlain(HDC dc, const RECT& rect);
    // The slide as composed last; for a look at what is on show.
    const CSlideSurface& GetComposed() const { return m_current; }
    // How many effect steps reached the screen in the last PaintSlide.
    int GetStepsDrawn() const { return m_stepsDrawn; }
    // The kind of the last effect painted: 0 none or plain, 1 kit, 2 transition.
    DWORD GetLastEffectKind() const { return m_lastKind; }
    // Whether the last PaintSlide brought a transition fill on before the slide.
    BOOL GetFillShown() const { return m_fillShown; }

    // The caption of the slide, as the profile's caption settings say.
    void DrawCaptions(HDC dc, const RECT& slide);
    // The file information line at the top of the slide.
    void DrawFileInfo(HDC dc, const RECT& slide);

private:
    void Compose(CSlideSurface& surface, LONG width, LONG height);
    // Brings to onto dc at rect from the picture on screen (m_current) by effect; the
    // effect set's result (1 completed, 0 stopped, -1 or 0 not run).
    int RunEffect(HDC dc, const RECT& rect, const CEffectSet& effect, const CSlideSurface& to,
        const EffectStatus& status);
    // The slide change's transition fill, brought on by its own effect; it is then the
    // picture on screen. FALSE when the user cut it short.
    BOOL PaintFillChange(HDC dc, const RECT& rect, const EffectStatus& status);

    CSlideShowPlayer& m_player;
    CSlideSurface m_current; // what the screen shows
    CSlideSurface m_next; // the slide being brought on
    int m_stepsDrawn = 0;
    DWORD m_lastKind = 0;
    BOOL m_fillShown = FALSE;
};
