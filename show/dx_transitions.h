// show/dx_transitions.h
//
// Installed transitions: the two-input frei0r plug-ins of the machine (frei0r_plugins.h)
// offered as slide transitions beside the imaging kit's effects. The provider makes the
// catalogue of effect kind 2; the catalogue lists the usable plug-ins as transition records
// {numeric 0, id} and makes a transition of a record; a transition takes two pictures
// (CKitBitmapSource) into its input surfaces, is set up, stepped from 0 to 255 and hands out
// its output surface (CDxSurface) for blitting. Its parameters are shown in a dialog of
// their own and kept, by name, in a property set (the settings interface).
//
// All objects are reference counted and used on the thread that made them; only the counts
// are interlocked. Surfaces are 32-bit top-down memory bitmaps with their own DCs.
#pragma once

#include "show/slide_surface.h"
#include "show/transition_setting.h"

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/ole/ref_counted.h"
#include "platform/ole/stream.h"
#include "platform/win32/gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDxSurface;
class CKitBitmapSource;
class CDxTransitionCatalog;
struct Frei0rPlugin;

// {98C175B9-E971-40D6-B733-3D030F695A6C}: a transition's main interface.
extern const IID IID_IDxTransition;
// {2DC0D4A0-430D-11D6-B72C-00104B7A6BC8}: the settings interface of a transition.
extern const IID IID_IDxTransitionSettings;

// A transition's main interface.
struct IDxTransition : IUnknown {
    // Input 1 or 2 made at the source's size with the source painted into it at 0, 0.
    STDMETHOD(SetInput)(DWORD index, CKitBitmapSource* source) PURE;
    // A blank (black) input 1 or 2 of that size; E_INVALIDARG for another index.
    STDMETHOD(CreateSurface)(DWORD index, LONG width, LONG height) PURE;
    // Input 1 or 2 of that size for a caller that draws over every pixel of it: not
    // blackened (one kept at that size holds what it held until it is drawn).
    STDMETHOD(CreateSurfaceToDraw)(DWORD index, LONG width, LONG height) PURE;
    // Input 1 or 2 exchanged with picture, which is of the input's size: the input takes the
    // picture's pixels without a copy (as if drawn into it after CreateSurfaceToDraw; Setup
    // or ReadInput reads them) and picture receives what the input held. E_FAIL, nothing
    // exchanged, for another size, no input made, or while a view of the input is held.
    STDMETHOD(ExchangeInput)(DWORD index, CSlideSurface& picture) PURE;
    // The output, as wide as the wider input and as high as the higher; E_FAIL without both.
    STDMETHOD(Setup)() PURE;
    // After Setup, input index (1 or 2) was drawn anew at the size it had then: the plug-in
    // reads (converts) that input again, the other one and the output as they were. E_FAIL
    // before Setup or for an input made at another size since.
    STDMETHOD(ReadInput)(DWORD index) PURE;
    // The step at progress / 255 (0 exactly 0.0, 255 exactly 1.0) into the output.
    STDMETHOD(Step)(BYTE progress) PURE;
    // The same step written into rows of the output's size instead (a window's pixels, so
    // that the step is not copied there from the output); stride from a row to the next, in
    // pixels. The output surface keeps what it held.
    STDMETHOD(StepInto)(BYTE progress, std::uint32_t* rows, std::ptrdiff_t stride) PURE;
    // A view of surface 1, 2 (inputs) or 3 (output); E_FAIL for another index or none made.
    STDMETHOD(GetSurface)(DWORD index, CDxSurface** surface) PURE;
    // {0, id}, the display name, and capabilities OR-ed into the caller's word: 4 always, 1
    // with property pages (parameters a person sets), 2 with settings.
    STDMETHOD(GetInfo)(TransitionSetting* record, CString* name, DWORD* capabilities) PURE;
    // The parameters dialog owned by owner; S_OK when it was shown (OK or Cancel), E_NOTIMPL
    // for a plug-in without parameters.
    STDMETHOD(ShowPropertyPages)(HWND owner) PURE;

protected:
    virtual ~IDxTransition() = default;
};

// A transition's settings: the parameter values in a property set, by parameter name.
struct IDxTransitionSettings : IUnknown {
    STDMETHOD(GetRecord)(TransitionSetting* record) PURE;
    // Reads a property set at the stream's position: known names of the right kind are
    // taken, clamped to their range; others are ignored. E_INVALIDARG for a null stream.
    STDMETHOD(LoadSettings)(IStream* stream) PURE;
    // Writes every parameter value as a property set at the stream's position.
    STDMETHOD(SaveSettings)(IStream* stream) PURE;

protected:
    virtual ~IDxTransitionSettings() = default;
};

// Makes the catalogue of a kind.
class CDxEffectProvider final : public CRefCounted<Implements<IUnknown>> {
public:
    // Appends 2, the one kind the provider has. E_INVALIDARG for null.
    HRESULT ListKinds(CDWordArray* kinds);
    // E_INVALIDARG for a null out pointer or a kind other than 2.
    HRESULT CreateCatalog(DWORD kind, CDxTransitionCatalog** catalog);
};

HRESULT CreateDxEffectProvider(CDxEffectProvider** provider);

class CDxTransitionCatalog final : public CRefCounted<Implements<IUnknown>> {
public:
    // excluded: ids ("{...}") of plug-ins known to misbehave, never listed.
    explicit CDxTransitionCatalog(std::vector<std::string> excluded);

    // "frei0r effects" and flags 0; either may be null.
    HRESULT GetName(CString* name, DWORD* flags);
    // The catalogue has no categories.
    int GetCategoryCount() { return 0; }
    BOOL GetCategory(int, CString*) { return FALSE; }
    // Appends a record {0, id} per usable plug-in, in search-path order. E_INVALIDARG for
    // null; S_OK also when there are none.
    HRESULT Enumerate(DWORD reserved, std::vector<TransitionSetting>* list);
    // E_INVALIDARG for a null record or out pointer or a numeric record; E_FAIL when no
    // installed plug-in has the id.
    HRESULT CreateTransition(const TransitionSetting* record, IDxTransition** transition);

private:
    std::vector<std::string> m_excluded;
    // What Enumerate listed last: the transitions a caller then makes one by one are taken
    // from it, instead of listing and examining the plug-in folders again for each.
    std::mutex m_listedLock; // guards m_listed
    std::vector<std::shared_ptr<const Frei0rPlugin>> m_listed;
};

// The plug-ins known to misbehave (none of the ones we have met; the list keeps its place).
const std::vector<std::string>& DxExcludedTransitions();

// One surface of a transition, for drawing it or drawing into it.
class CDxSurface final : public CRefCounted<Implements<IUnknown>> {
public:
    explicit CDxSurface(std::shared_ptr<CSlideSurface> surface);
    ~CDxSurface() override;

    HRESULT GetSize(SIZE* size);
    HRESULT BitBltTo(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY);
    HRESULT StretchBltTo(
        HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY, LONG srcCx, LONG srcCy);
    // The surface's DC for drawing into it, kept until ReleaseDC; E_FAIL while one is kept.
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC();

private:
    std::shared_ptr<CSlideSurface> m_surface; // shared with the transition's slot
    BOOL m_locked = FALSE;
};

// One picture as a transition input; holds its own copy of the kit bitmap.
class CKitBitmapSource final : public CRefCounted<Implements<IUnknown>> {
public:
    ~CKitBitmapSource() override;

    HRESULT GetSize(SIZE* size);
    HRESULT Paint(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY);
    HRESULT PaintScaled(
        HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY, LONG srcCx, LONG srcCy);
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);

private:
    friend HRESULT CreateKitBitmapSource(const KitBitmap*, CKitBitmapSource**);
    CKitBitmapSource() = default;
    KitScopedBitmap m_bitmap;
};

// E_INVALIDARG for a null bitmap or out pointer; E_FAIL when the bitmap cannot be copied.
HRESULT CreateKitBitmapSource(const KitBitmap* bitmap, CKitBitmapSource** source);
