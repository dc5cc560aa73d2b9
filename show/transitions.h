// show/transitions.h
//
// Animated changes from one slide to the next, as the player program and the main library's
// presentations play them (the setup's effect pages list them too). Two pieces:
//   - the catalogue lists the transitions the player has and makes one on request. They are
//     the player's own effects, drawn into 32-bit memory surfaces (slide surfaces,
//     slide_surface.h, written straight when the three are of one size), each known by the
//     class id a show package stores for it, and after them the transitions installed on the
//     machine (the frei0r two-input plug-ins the catalogue of installed transitions finds,
//     dx_transitions.h), seen through the same interface;
//   - a transition (ITransition) holds two input surfaces (the old and the new picture) and
//     an output surface; for a progress from 0.0 (all input 1) to 1.0 (all input 2) Execute
//     draws the step into the output, which a view shows as an IPlayerImage, or ExecuteInto
//     writes it straight into the window's pixels (a full-screen step is then not copied
//     there from the output; DrawTransitionStep chooses).
// Which transition a show plays next is the player program's choice
// (player/engine/transition_manager.h). Used on the thread of the view that shows the steps.
#pragma once

#include "show/player_image.h"

#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/guid.h"

#include <vector>

class CDxTransitionCatalog;
class CSlideSurface;
struct IStream;

// One transition of a list (seven words as stored).
struct TransitionEntry {
    DWORD kind = 0; // 0: a transition of the catalogue, by its class id; nothing else is made
    CLSID clsid {};
    DWORD direction = 0; // 0 forward, 1 backward, 2 chosen anew for each run
    DWORD speed = 32; // progress steps of one run; 0 changes the slide without animation
};
static_assert(sizeof(TransitionEntry) == 28, "a transition entry is seven words");

struct TransitionInfo {
    DWORD kind = 0;
    CLSID clsid {};
    CString name;
    bool installed = false; // a plug-in installed on the machine, not one of the player's own
};

struct ITransition : IUnknown {
    // Input 1 or 2 made at the image's size and the image drawn into it 1:1.
    STDMETHOD(SetInputImage)(DWORD index, IPlayerImage* image) PURE;
    // A blank input 1 or 2 of the given size.
    STDMETHOD(CreateSurface)(DWORD index, LONG width, LONG height) PURE;
    // Input 1 or 2 of the given size for a caller that draws over every pixel of it: not
    // blackened first (one kept at that size holds what it held until it is drawn).
    STDMETHOD(CreateSurfaceToDraw)(DWORD index, LONG width, LONG height) PURE;
    // Input 1 or 2 exchanged with picture, which is of the input's size: the input takes the
    // picture's pixels without a copy (as if they were drawn into it after
    // CreateSurfaceToDraw; Setup or ReadInput reads them) and picture receives what the input
    // held; an image of the input handed out before goes on showing the pixels it showed.
    // Exchanging back the same way gives each its own pixels again. E_FAIL, nothing
    // exchanged, for another size, no input made, or (an installed transition) while an image
    // of the input is held.
    STDMETHOD(ExchangeInput)(DWORD index, CSlideSurface& picture) PURE;
    // The output, as large as the larger input in each direction; E_FAIL without both inputs.
    STDMETHOD(Setup)() PURE;
    // After Setup, input index was drawn anew at the size it had then: it is read again (an
    // installed transition converts that input alone), the other input and the output as they
    // were. A slide change thus takes up what was set up while the slide before it was on
    // show. E_FAIL before Setup or for an input whose size changed since.
    STDMETHOD(ReadInput)(DWORD index) PURE;
    STDMETHOD(SetProgress)(float progress) PURE;
    // Draws the step of the current progress into the output.
    STDMETHOD(Execute)() PURE;
    // Draws the step of the current progress straight into dc's pixels at (x, y), at the
    // output's size, where they can be written straight (glimmora::gdi::DCPixels): a
    // full-screen step then goes onto the window without passing through the output. S_FALSE,
    // nothing drawn, where they cannot or the inputs are not of the output's size (the caller
    // then runs Execute and draws the output); the output keeps what it held either way.
    STDMETHOD(ExecuteInto)(HDC dc, int x, int y) PURE;
    // Surface 1, 2 (inputs) or 3 (output) as a drawable image.
    STDMETHOD(GetSurface)(DWORD index, IPlayerImage** image) PURE;
    // {0, class id}, the display name, and capability bits (4: always).
    STDMETHOD(GetInfo)(TransitionEntry* head, CString* name, DWORD* capability) PURE;

protected:
    virtual ~ITransition() = default;
};

// The step of the transition's current progress on dc at rect, from output (its surface
// 3): written straight into dc's pixels where rect is the output's size and they can be
// (ExecuteInto), else run into the output and drawn stretched onto rect. The views and the
// presentation draw every step through here, so that they show the same pixels.
HRESULT DrawTransitionStep(ITransition& transition, IPlayerImage& output, HDC dc, const RECT& rect);

class CTransitionCatalog {
public:
    // The player's own transitions in catalogue order, then the installed ones usable now.
    static void Enumerate(std::vector<TransitionInfo>& list);
    // E_INVALIDARG for a null out pointer or a kind other than 0; E_FAIL for a class id that
    // is neither the player's nor an installed plug-in's (one that was removed, say). An
    // installed transition is made through installed when given (else a catalogue of its
    // own) and takes its parameters from settings, a property set at the stream's position;
    // without one, or when it cannot be read, it runs with the plug-in's defaults.
    static HRESULT CreateTransition(const TransitionEntry& entry, ITransition** transition,
        IStream* settings = nullptr, CDxTransitionCatalog* installed = nullptr);
};
