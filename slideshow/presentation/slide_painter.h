// slideshow/presentation/slide_painter.h
//
// CSlidePainter: paints the panes of a CSlideShowPlayer, each in its cell of the show
// rectangle. A pane's slide is composed whole in a memory surface (background, the picture
// where the pane's zoom and scroll position put it -- in a slideshow fitted, centred and never
// enlarged --, the shape and title over it, its caption and file information); the transition's
// fill, when the profile has one, comes on first by its own effect; then the slide is brought onto
// the screen by the profile's image effect from the picture that was there (a profile that
// applies the effect to the picture alone has it bring on the picture's rectangle, and the
// rest of the slide comes when it ends): the imaging kit's
// effects through the kit painter of the model, plug-in transitions through the player program's
// transition catalogue (show/transitions.h: the same transitions kdplayer draws, so a show looks
// and runs alike in both), or through the installed frei0r transitions of the player's catalogue
// (show/dx_transitions.h). Each pane's composed slide is kept, so a repaint shows it
// again without an effect and the pane's next transition starts from it; in the full-screen view a
// pane whose contents changed is composed again at the next repaint. The plug-in transition of
// the last effect is kept too, with its full-size surfaces, for the next slide that plays it.
//
// Besides the slides it draws what the frame shows over them on request (the full-screen
// view's information overlay with the extended data box) and the pad's file-information icons.
//
// Used on the thread of the presentation frame; no lock.
#pragma once

#include "slideshow/model/effect_paint.h"
#include "slideshow/model/texture_brushes.h"

#include "show/slide_surface.h"

#include "platform/win32/gdi/gdi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CSlideShowPlayer;

class CSlidePainter {
public:
    explicit CSlidePainter(CSlideShowPlayer& player);
    ~CSlidePainter();
    CSlidePainter(const CSlidePainter&) = delete;
    CSlidePainter& operator=(const CSlidePainter&) = delete;

    // Composes the slide on show for a slide rectangle of the given size and paints it onto
    // dc at rect with the profile's effect; status is asked between steps (0 stops the
    // effect, and the slide is then completed at once). TRUE when the effect ran to its end.
    // The current pane's slide; with pane, that pane's (rect is then the pane's cell).
    BOOL PaintSlide(HDC dc, const RECT& rect, const EffectStatus& status);
    BOOL PaintSlide(HDC dc, const RECT& rect, int pane, const EffectStatus& status);
    // A whole-screen slideshow's step: every pane composed anew, the whole show rectangle
    // brought on from what it showed by the first pane's transition fill and image effect.
    BOOL PaintScreen(HDC dc, const RECT& show, const EffectStatus& status);
    // Makes ahead, while a slide is on show, what the next slide's change at a slide rectangle
    // of that size needs: the next slide itself where the player knows it (loaded ahead and
    // composed whole in its cell's size), the profile's image effect's transition with its
    // surfaces, the slide on show drawn into its first input and the next slide into its
    // second, and read, or the kit's copy of the next slide; so that the change only runs the
    // effect. A change from another picture, to another slide or one changed since, at another
    // size, or after the kept slides changed makes it all itself, as without this; so does one
    // to a slide with a decoration the change deals (the profile's shape, title or transition
    // fill drawn with the slide), since what it deals is not known ahead.
    void Prepare(const RECT& rect);
    // Every pane in its cell of the show rectangle (a repaint): the kept slides, or those
    // composed anew where the full-screen view changed a pane, or where a pane has none yet.
    void PaintPlain(HDC dc, const RECT& show);
    // The current pane's slide as composed last; for a look at what is on show.
    const CSlideSurface& GetComposed() const;
    // Drops the kept slides (the decorations changed): the next repaint composes every pane.
    void Forget();
    // A translucent pad that stays over the slides for the whole show: band is where it lies,
    // show the show rectangle the panes' cells divide (both in the window's client
    // coordinates). The pictures run under the band, but the slides' texts (caption, title,
    // file information) keep out of it, so that they are not read through the pad. An empty
    // band: nothing lies over the slides. The kept slides are composed again.
    void SetCoveredBand(const RECT& show, const RECT& band);
    // How many effect steps reached the screen in the last PaintSlide.
    int GetStepsDrawn() const { return m_stepsDrawn; }
    // The kind of the last effect painted: 0 none or plain, 1 kit, 2 transition.
    DWORD GetLastEffectKind() const { return m_lastKind; }
    // Whether the last PaintSlide brought a transition fill on before the slide.
    BOOL GetFillShown() const { return m_fillShown; }

    // The caption of the slide, as the profile's caption settings say.
    // force draws it also where the show's switches leave captions out.
    void DrawCaptions(HDC dc, const RECT& slide, int pane = -1, BOOL force = FALSE);
    // The file information line at the top of the slide.
    void DrawFileInfo(HDC dc, const RECT& slide, int pane = -1);
    // The part of the slide under its file information line, drawn there or not, with a
    // margin: where the extended data box goes.
    RECT BelowFileInfo(HDC dc, const RECT& slide) const;
    // The extended data box of the pane's item over area: each of the item's EXIF fields
    // that has a value, one line "name:    value", down the left half of the area and then
    // the right half, inverted over the picture so that it reads on light and dark alike.
    // With "ExifAsCaption" the fields make one caption text in the slideshow's caption
    // colours instead. An item whose metadata was never read is read first.
    void DrawExifInfo(HDC dc, const RECT& area, int pane = -1);
    // The file-information icons of the pane's item, left to right in a band 10 pixels high
    // across the middle of rect: a check mark for a bookmarked item, a speaker for one with
    // a sound, stacked pages for a file of several pages, a half-dark disc for one with
    // display adjustments. The pad's icon button shows them.
    void DrawPadFileIcons(HDC dc, const RECT& rect, int pane = -1) const;

    // What the painter keeps of its last plug-in transition (slide_painter.cpp).
    struct KeptTransition;

private:
    // The part of a slide (pane's, -1 the current one; slide is its cell in any coordinates)
    // that the texts take: the whole slide, less a covered band along its top or bottom edge.
    RECT TextArea(const RECT& slide, int pane) const;
    struct KeptSlide {
        CSlideSurface surface; // what the screen shows in the pane's cell
        unsigned version = 0; // the pane's version it was composed from
    };
    // The texts a slide of pane is composed with (empty where none is drawn).
    struct SlideTexts {
        CString caption, info, title;
        bool operator==(const SlideTexts& other) const
        {
            return caption == other.caption && info == other.info && title == other.title;
        }
    };
    // The next slide composed ahead: the player's serial of the slide loaded ahead that it
    // shows (0: none; dropped with the kept slides), the pane it goes into and the texts it
    // was composed with, and whether the kit's picture holds it.
    struct AheadSlide {
        CSlideSurface surface;
        unsigned serial = 0;
        int pane = -1;
        SlideTexts texts;
        bool kit = false;
    };
    // Returns whether the picture covers the whole slide (what lies under it is not drawn).
    bool Compose(CSlideSurface& surface, LONG width, LONG height, int pane);
    // The slide's background and picture without what is drawn over them (Compose's first
    // half), onto dc at slide (origin 0, 0); the same answer.
    bool DrawPicture(HDC dc, const RECT& slide, int pane);
    SlideTexts Texts(int pane) const;
    // Fills rect of dc with the background of pane's slide: its texture tiled from the DC's
    // origin where its settings choose one that loads, else its colour. kShowBackground: the
    // profile's background, for what lies between and around the panes.
    static constexpr int kShowBackground = -100;
    void FillBackground(HDC dc, const RECT& rect, int pane);
    // The next slide composed ahead for a change at a slide rectangle of rect's size.
    void ComposeAhead(const RECT& rect);
    // Whether the slide of pane at width x height is the one composed ahead, unchanged.
    bool IsComposedAhead(int pane, LONG width, LONG height) const;
    KeptSlide& Kept(int pane);
    // Brings to onto dc at rect from the picture on screen (m_current) by effect; the
    // effect set's result (1 completed, 0 stopped, -1 or 0 not run).
    // from: the picture the effect starts from, else the pane's kept slide.
    // toSerial: to is the slide composed ahead as that serial (0: it is not).
    int RunEffect(HDC dc, const RECT& rect, const CEffectSet& effect, const CSlideSurface& to,
        const EffectStatus& status, const CSlideSurface* from = nullptr, unsigned toSerial = 0);
    // The image effect on the picture alone (the profile's effectWholeFrame off): the
    // pane's picture brought on over the picture's rectangle in rect from what onScreen (the
    // picture rect shows) has there; RunEffect's result.
    int RunPictureEffect(HDC dc, const RECT& rect, const CEffectSet& effect,
        const CSlideSurface& onScreen, const EffectStatus& status);
    // The slide change's transition fill, brought on by its own effect from onScreen (the
    // picture rect shows); the fill then takes onScreen's place. FALSE when the user cut it
    // short.
    BOOL PaintFillChange(
        HDC dc, const RECT& rect, const EffectStatus& status, CSlideSurface& onScreen);

    CSlideShowPlayer& m_player;
    std::vector<std::unique_ptr<KeptSlide>> m_kept; // by pane
    std::unique_ptr<KeptTransition> m_transition; // the last plug-in transition run
    // The slide a kit effect paints, in the kit's form; made once for the slides of a size.
    KitScopedBitmap m_kitPicture;
    CSlideSurface m_next; // the slide being brought on
    // The texture brushes of the show, loaded by the program's own reader (every format it
    // opens).
    CTextureBrushes m_textures;
    AheadSlide m_ahead;
    bool m_kitHoldsNext = false; // m_kitPicture holds m_next, the slide composed ahead
    int m_pane = 0; // the pane being painted
    int m_stepsDrawn = 0;
    DWORD m_lastKind = 0;
    BOOL m_fillShown = FALSE;
    RECT m_show {}; // the show rectangle the covered band was given with
    RECT m_covered {}; // client coordinates; empty when nothing covers the slides
};
