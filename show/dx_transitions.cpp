// show/dx_transitions.cpp
//
// The provider, catalogue, transition, surface and picture-source objects of installed
// transitions (dx_transitions.h) over the frei0r plug-ins of frei0r_plugins.h.
#include "show/dx_transitions.h"

#include "show/dx_properties_dialog.h"
#include "show/frei0r_plugins.h"

#include "core/string_resources.h"
#include "property_set/property_set.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_paint.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

// {98C175B9-E971-40D6-B733-3D030F695A6C}
const IID IID_IDxTransition
    = { 0x98C175B9, 0xE971, 0x40D6, { 0xB7, 0x33, 0x3D, 0x03, 0x0F, 0x69, 0x5A, 0x6C } };
// {2DC0D4A0-430D-11D6-B72C-00104B7A6BC8}
const IID IID_IDxTransitionSettings
    = { 0x2DC0D4A0, 0x430D, 0x11D6, { 0xB7, 0x2C, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };

namespace {

constexpr UINT kCatalogNameText = 59898;

// Builds a T and hands it out through a raw pointer. The non-throwing new yields null on failure,
// so *out is null exactly when E_OUTOFMEMORY is returned.
template <class T, class... Args> HRESULT Make(T** out, Args&&... args)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) T(std::forward<Args>(args)...);
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

namespace {

// A black surface of that size; null when it cannot be made.
std::shared_ptr<CSlideSurface> NewSurface(LONG width, LONG height)
{
    // Caps each side before anything is allocated: 16384 x 16384 pixels of 4 bytes is 1 GiB, which
    // still fits a signed 32-bit byte count. Zero and negative sizes pass this test and are left
    // to Create.
    if (width > 16384 || height > 16384)
        return nullptr;
    // Shared ownership is what lets a slot and the views handed out on it hold the same surface;
    // MakeSurface and ExchangeInput read the use count to tell whether any view is left.
    auto made = std::make_shared<CSlideSurface>();
    if (!made->Create(width, height))
        return nullptr;
    PatBlt(made->GetDC(), 0, 0, width, height, BLACKNESS);
    return made;
}

} // namespace

// ---- the transition ------------------------------------------------------------------------

namespace {

// The settings names of a position's two halves.
std::string PartName(const std::string& name, const char* part)
{
    // "centre" with part "x" gives "centre.x". ReadValue and WriteValue both build their keys
    // here, so a change of the separator makes positions in settings already saved unreadable.
    return name + "." + part;
}

// Brings a stored number into 0 to 1: 1.7 becomes 1.0 and -0.2 becomes 0.0. NaN and the infinities
// give fallback instead; the test is needed because std::clamp would pass a NaN straight through.
double Clamped(double v, double fallback)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : fallback;
}

// Two inputs, one output and a plug-in instance, tied together by m_ready and m_stale. Making or
// exchanging an input marks it stale, Setup or ReadInput converts it into the instance and clears
// the mark, and Step and StepInto refuse to run while either mark is set. A caller therefore makes
// both inputs, calls Setup, then steps; after replacing one input at the same size, ReadInput
// alone is enough.
class CDxTransition final : public CRefCounted<Implements<IDxTransition, IID_IDxTransition>,
                                Implements<IDxTransitionSettings, IID_IDxTransitionSettings>> {
public:
    explicit CDxTransition(std::shared_ptr<const Frei0rPlugin> plugin)
        : m_plugin(std::move(plugin))
    {
        // Keeps m_values parallel to the plug-in's params: index i means the same parameter in
        // both, which loading and saving the settings rely on.
        for (const Frei0rParam& p : m_plugin->params)
            m_values.push_back(p.defaultValue);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override
    {
        // A null out pointer is answered here with E_INVALIDARG, before the base class sees it.
        if (!out)
            return E_INVALIDARG;
        return CRefCounted::QueryInterface(riid, out);
    }

    STDMETHODIMP SetInput(DWORD index, CKitBitmapSource* source) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        if (!source)
            return E_INVALIDARG;
        SIZE size {};
        // The size is asked for before the slot is touched, so a source without a usable picture
        // leaves the input as it was.
        HRESULT hr = source->GetSize(&size);
        if (FAILED(hr))
            return hr;
        hr = CreateSurface(index, size.cx, size.cy);
        if (FAILED(hr))
            return hr;
        // The surface is already made, black and marked stale by now. When Paint fails it stays
        // that way, and the caller sees only the error code.
        return source->Paint(m_surfaces[index - 1]->GetDC(), 0, 0, size.cx, size.cy, 0, 0);
    }

    STDMETHODIMP CreateSurface(DWORD index, LONG width, LONG height) override
    {
        // Checked here because MakeSurface does not check its index, and also accepts 3, which
        // Setup uses for the output.
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        return MakeSurface(index, width, height, true);
    }

    STDMETHODIMP CreateSurfaceToDraw(DWORD index, LONG width, LONG height) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        // Without blanking, a reused surface still shows its earlier pixels, while a newly made
        // one is black anyway because NewSurface blackens it.
        return MakeSurface(index, width, height, false);
    }

    STDMETHODIMP ExchangeInput(DWORD index, CSlideSurface& picture) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        std::shared_ptr<CSlideSurface>& slot = m_surfaces[index - 1];
        // A view handed out keeps showing the slot's pixels: those are not taken away.
        if (!slot || slot.use_count() != 1 || !picture.IsValid() || picture.Width() != slot->Width()
            || picture.Height() != slot->Height())
            return E_FAIL;
        // The contents are exchanged inside the existing surface object, so the slot keeps its
        // pointer and its size.
        slot->Swap(picture);
        m_stale[index - 1] = true; // read by Setup or ReadInput, as a drawn input is
        return S_OK;
    }

    STDMETHODIMP Setup() override
    {
        if (!m_surfaces[0] || !m_surfaces[1])
            return E_FAIL;
        // Cleared first, so that any failure below leaves Step, StepInto and ReadInput refusing
        // until a later Setup succeeds.
        m_ready = false;
        const SIZE a = m_surfaces[0]->Size(), b = m_surfaces[1]->Size();
        // Width and height are taken separately: inputs of 1920 x 1080 and 1280 x 1200 give an
        // output of 1920 x 1200, a size neither input has.
        HRESULT hr = MakeSurface(3, std::max(a.cx, b.cx), std::max(a.cy, b.cy), true);
        if (FAILED(hr)) {
            m_instance = nullptr;
            return hr;
        }
        const SIZE out = m_surfaces[2]->Size();
        // The plug-in's instance of the last set-up serves again at the same size: making one
        // loads the library anew and fills three full-size buffers, the slowest part of a
        // show's first step.
        if (!m_instance || m_instance->Width() != out.cx || m_instance->Height() != out.cy) {
            // Destroys the old instance before the new one is created; assigning the result of
            // Create directly would keep both, with their full-size buffers, alive at once.
            m_instance = nullptr;
            m_instance = Frei0rInstance::Create(m_plugin, out.cx, out.cy);
        }
        if (!m_instance) {
            // Without an instance the output is dropped too, so GetSurface(3) fails rather than
            // handing out a black picture.
            m_surfaces[2] = nullptr;
            return E_FAIL;
        }
        // The inputs are read once; each step renders only the output.
        for (int i = 0; i < 2; ++i)
            ReadSurface(i);
        m_ready = true;
        return S_OK;
    }

    STDMETHODIMP ReadInput(DWORD index) override
    {
        if (index != 1 && index != 2)
            return E_INVALIDARG;
        const int i = static_cast<int>(index) - 1;
        // The size must be the one last read. An input read at 800 x 600 and then made again at
        // 1024 x 768 fails here, since the output may need another size, and only Setup works that
        // out.
        if (!m_ready || !m_instance || !m_surfaces[2] || !m_surfaces[i]
            || m_surfaces[i]->Width() != m_readSize[i].cx
            || m_surfaces[i]->Height() != m_readSize[i].cy)
            return E_FAIL;
        ReadSurface(i);
        return S_OK;
    }

    STDMETHODIMP Step(BYTE progress) override
    {
        if (!Ready())
            return E_FAIL;
        const SIZE out = m_surfaces[2]->Size();
        // The stride is the output's width because its 32-bit rows follow each other without
        // padding. m_values is passed on every run, so values changed by the dialog or
        // LoadSettings reach the next step without another Setup.
        return m_instance->Run(Progress(progress), m_values, m_surfaces[2]->Bits(), out.cx)
            ? S_OK
            : E_FAIL;
    }

    STDMETHODIMP StepInto(BYTE progress, std::uint32_t* rows, std::ptrdiff_t stride) override
    {
        if (!rows)
            return E_INVALIDARG;
        if (!Ready())
            return E_FAIL;
        // Nothing here can check the size of the target: rows must have room for the output's full
        // height at the given stride, with at least the output's width in each row.
        return m_instance->Run(Progress(progress), m_values, rows, stride) ? S_OK : E_FAIL;
    }

    STDMETHODIMP GetSurface(DWORD index, CDxSurface** surface) override
    {
        if (!surface)
            return E_INVALIDARG;
        *surface = nullptr;
        if (index < 1 || index > 3 || !m_surfaces[index - 1])
            return E_FAIL;
        // The view takes a share of the surface. While it lives, ExchangeInput refuses that input,
        // and making the surface again puts a new one in the slot, leaving the view with the old
        // pixels.
        return Make(surface, m_surfaces[index - 1]);
    }

    STDMETHODIMP GetInfo(TransitionSetting* record, CString* name, DWORD* capabilities) override
    {
        if (record)
            *record = Record();
        if (name)
            *name = m_plugin->name.c_str();
        // The bits are added to what the word already holds, so the caller must set it beforehand.
        // Starting from 0 it becomes 7 with parameters a person sets and 6 without.
        if (capabilities)
            *capabilities |= 4 | 2 | (m_plugin->HasUserParams() ? 1 : 0);
        return S_OK;
    }

    STDMETHODIMP ShowPropertyPages(HWND owner) override
    {
        if (!m_plugin->HasUserParams())
            return E_NOTIMPL;
        // The dialog works on a copy, so Cancel or a dialog that could not be made leaves the
        // current values untouched.
        std::vector<Frei0rValue> edited = m_values;
        const INT_PTR result = RunDxPropertiesDialog(owner, *m_plugin, edited);
        if (result < 0)
            return E_FAIL;
        if (result == IDOK)
            m_values = std::move(edited);
        return S_OK;
    }

    STDMETHODIMP GetRecord(TransitionSetting* record) override
    {
        if (!record)
            return E_INVALIDARG;
        *record = Record();
        return S_OK;
    }

    STDMETHODIMP LoadSettings(IStream* stream) override
    {
        ComPtr<IPropertySet> set;
        HRESULT hr = NewSettingsSet(stream, set);
        if (FAILED(hr))
            return hr;
        hr = set->Load(stream);
        if (FAILED(hr))
            return hr;
        // A name missing from the set leaves the parameter's current value, so settings are laid
        // over what is there now and not over the plug-in's defaults. A failed Load returns
        // earlier and changes nothing.
        for (size_t i = 0; i < m_plugin->params.size(); ++i)
            ReadValue(*set, m_plugin->params[i], m_values[i]);
        return S_OK;
    }

    STDMETHODIMP SaveSettings(IStream* stream) override
    {
        ComPtr<IPropertySet> set;
        const HRESULT hr = NewSettingsSet(stream, set);
        if (FAILED(hr))
            return hr;
        // Parameters that are not a person's to set, such as the progress, are left out. The set
        // is filled completely before Save, so a value that cannot be stored ends the call with
        // nothing written to the stream.
        for (size_t i = 0; i < m_plugin->params.size(); ++i)
            if (m_plugin->IsUserParam(i) && !WriteValue(*set, m_plugin->params[i], m_values[i]))
                return E_OUTOFMEMORY;
        return set->Save(stream);
    }

private:
    // The progress a step's 255ths give the plug-in.
    static double Progress(BYTE progress) { return Frei0rStepProgress(progress); }

    // An empty set for the settings of stream; E_INVALIDARG without a stream.
    static HRESULT NewSettingsSet(IStream* stream, ComPtr<IPropertySet>& set)
    {
        if (!stream)
            return E_INVALIDARG;
        return CreatePropertySet(set.GetAddressOf());
    }

    TransitionSetting Record() const
    {
        TransitionSetting record;
        record.SetClsid(m_plugin->id);
        return record;
    }

    // Setup has read both inputs as they are now (or ReadInput the one drawn since).
    bool Ready() const
    {
        // After Setup, CreateSurfaceToDraw(1) sets m_stale[0] and steps fail until ReadInput(1)
        // clears it. Drawing through the DC of a view sets no mark, so a caller doing that must
        // call ReadInput itself for the plug-in to see the new pixels.
        return m_ready && m_instance && m_surfaces[2] && !m_stale[0] && !m_stale[1];
    }

    // Input i (0 or 1) converted into the plug-in's buffer.
    void ReadSurface(int i)
    {
        const CSlideSurface& in = *m_surfaces[i];
        // The last argument is the row stride in pixels, equal to the width for these surfaces.
        m_instance->SetInput(i, in.Bits(), in.Width(), in.Height(), in.Width());
        m_readSize[i] = in.Size();
        m_stale[i] = false;
    }

    // blank: blackened; else left for the caller to draw over whole.
    HRESULT MakeSurface(DWORD index, LONG width, LONG height, bool blank)
    {
        // The index must be 1 to 3; the public methods check theirs and Setup passes 3.
        std::shared_ptr<CSlideSurface>& slot = m_surfaces[index - 1];
        // Marked before the surface is made, so the old converted picture is not stepped on even
        // when making the new one fails.
        if (index != 3)
            m_stale[index - 1] = true; // a new input is read by Setup or ReadInput
        // A surface of that size that no view holds any more serves again: a full-screen one
        // is 8 MB, and making it anew for each slide cost more than a step.
        if (slot && slot.use_count() == 1 && slot->Width() == width && slot->Height() == height) {
            // Only a reused surface needs this, since NewSurface returns a black one.
            if (blank)
                PatBlt(slot->GetDC(), 0, 0, width, height, BLACKNESS);
            return S_OK;
        }
        // Lets go of the old surface before allocating, so two full-size ones are not held at once
        // unless a view still keeps the old one. If the new one fails the slot stays empty, which
        // Setup and ReadInput check for.
        slot = nullptr;
        slot = NewSurface(width, height);
        return slot ? S_OK : E_FAIL;
    }

    // Takes one parameter from the set. v is written only when the lookup succeeds, so a missing
    // entry keeps the value it had.
    static void ReadValue(IPropertySet& set, const Frei0rParam& param, Frei0rValue& v)
    {
        const char* name = param.name.c_str();
        switch (param.type) {
        case Frei0rParamType::Bool: {
            BOOL b = FALSE;
            if (set.TryGetBoolByName(name, &b))
                v.number = b ? 1.0 : 0.0;
            break;
        }
        case Frei0rParamType::Double: {
            double d = 0;
            if (set.TryGetDoubleByName(name, &d))
                v.number = Clamped(d, v.number);
            break;
        }
        case Frei0rParamType::Color: {
            DWORD c = 0;
            // Keeps the three colour bytes of the stored value: 0xFF123456 is taken as 0x123456.
            if (set.TryGetUInt32ByName(name, &c))
                SetFrei0rColor(v, c & 0xFFFFFF);
            break;
        }
        case Frei0rParamType::Position: {
            double d = 0;
            // The halves are looked up independently: a set with only the x half moves x and
            // leaves y alone.
            if (set.TryGetDoubleByName(PartName(param.name, "x").c_str(), &d))
                v.x = Clamped(d, v.x);
            if (set.TryGetDoubleByName(PartName(param.name, "y").c_str(), &d))
                v.y = Clamped(d, v.y);
            break;
        }
        case Frei0rParamType::String: {
            CString text;
            if (set.TryGetStringByName(name, text))
                v.text = static_cast<LPCSTR>(text);
            break;
        }
        }
    }

    // The counterpart of ReadValue: each type must be stored under the same name and kind that
    // ReadValue asks for, or it will not load again.
    static BOOL WriteValue(IPropertySet& set, const Frei0rParam& param, const Frei0rValue& v)
    {
        const char* name = param.name.c_str();
        switch (param.type) {
        case Frei0rParamType::Bool:
            // A switch is held as a number and counts as on from 0.5 up: 0.5 is saved as true and
            // 0.49 as false, and loading gives back exactly 1.0 or 0.0.
            return set.SetBoolByName(name, v.number >= 0.5);
        case Frei0rParamType::Double:
            return set.SetDoubleByName(name, v.number);
        case Frei0rParamType::Color:
            return set.SetUInt32ByName(name, Frei0rColorRef(v));
        case Frei0rParamType::Position:
            return set.SetDoubleByName(PartName(param.name, "x").c_str(), v.x)
                && set.SetDoubleByName(PartName(param.name, "y").c_str(), v.y);
        case Frei0rParamType::String:
            return set.SetStringByName(name, v.text.c_str(), -1);
        }
        // Reached only for a type outside the cases above; SaveSettings then fails as it does for
        // a value that could not be set.
        return FALSE;
    }

    // Shared with the catalogue's list, so the description stays valid when a later Enumerate
    // replaces that list or the catalogue goes away.
    std::shared_ptr<const Frei0rPlugin> m_plugin;
    std::vector<Frei0rValue> m_values; // one per parameter; the progress one unused
    std::shared_ptr<CSlideSurface> m_surfaces[3]; // inputs 1 and 2, output 3
    std::unique_ptr<Frei0rInstance> m_instance; // made by Setup at the output's size
    bool m_ready = false; // Setup has made the instance and read the inputs
    bool m_stale[2] = { false, false }; // an input made since it was last read
    SIZE m_readSize[2] {}; // each input's size when it was last read
};

} // namespace

// ---- provider and catalogue ----------------------------------------------------------------

HRESULT CreateDxEffectProvider(CDxEffectProvider** provider)
{
    return Make(provider);
}

HRESULT CDxEffectProvider::ListKinds(CDWordArray* kinds)
{
    if (!kinds)
        return E_INVALIDARG;
    kinds->Add(kEffectKindTransform);
    return S_OK;
}

HRESULT CDxEffectProvider::CreateCatalog(DWORD kind, CDxTransitionCatalog** catalog)
{
    if (!catalog || kind != kEffectKindTransform)
        return E_INVALIDARG;
    // The catalogue receives its own copy of the exclusion list.
    return Make(catalog, DxExcludedTransitions());
}

const std::vector<std::string>& DxExcludedTransitions()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> excluded;
    return excluded;
}

CDxTransitionCatalog::CDxTransitionCatalog(std::vector<std::string> excluded)
    : m_excluded(std::move(excluded))
{
}

HRESULT CDxTransitionCatalog::GetName(CString* name, DWORD* flags)
{
    if (name)
        *name = LoadResString(kCatalogNameText);
    if (flags)
        *flags = 0;
    return S_OK;
}

HRESULT CDxTransitionCatalog::Enumerate(DWORD, std::vector<TransitionSetting>* list)
{
    if (!list)
        return E_INVALIDARG;
    // Listing examines the plug-in folders, so it runs before the lock is taken; the lock covers
    // only the exchange of m_listed.
    std::vector<std::shared_ptr<const Frei0rPlugin>> listed = ListFrei0rTransitions(m_excluded);
    for (const auto& plugin : listed) {
        TransitionSetting record;
        record.SetClsid(plugin->id);
        list->push_back(record);
    }
    std::lock_guard<std::mutex> hold(m_listedLock);
    // Must come after the loop, which still reads listed. The caller's list is appended to, but
    // m_listed is replaced as a whole by each call.
    m_listed = std::move(listed);
    return S_OK;
}

HRESULT CDxTransitionCatalog::CreateTransition(
    const TransitionSetting* record, IDxTransition** transition)
{
    // A record with a numeric part does not name a plug-in; the ones Enumerate makes are
    // identified by class id alone.
    if (!record || !transition || record->numeric != 0)
        return E_INVALIDARG;
    *transition = nullptr;
    const CLSID id = record->GetClsid();
    // Returns a shared pointer of its own, not a reference into the list, so the plug-in found
    // stays alive after the lock is released and the list replaced.
    auto withId = [&](const std::vector<std::shared_ptr<const Frei0rPlugin>>& plugins) {
        const auto it = std::find_if(
            plugins.begin(), plugins.end(), [&](const auto& p) { return p->id == id; });
        return it == plugins.end() ? nullptr : *it;
    };
    // Searched for first in the list Enumerate kept, then in a fresh listing. The fresh one is not
    // stored, so each call for an id missing from m_listed examines the folders again.
    std::shared_ptr<const Frei0rPlugin> plugin;
    {
        std::lock_guard<std::mutex> hold(m_listedLock);
        plugin = withId(m_listed);
    }
    // One that was not listed (or nothing was) is looked for in the folders as they are now.
    if (!plugin)
        plugin = withId(ListFrei0rTransitions(m_excluded));
    if (!plugin)
        return E_FAIL;
    // Make cannot serve here: it would try to construct the abstract IDxTransition that the out
    // pointer names.
    CDxTransition* made = new (std::nothrow) CDxTransition(plugin);
    if (!made)
        return E_OUTOFMEMORY;
    *transition = made;
    return S_OK;
}

// ---- surface views ---------------------------------------------------------------------------

CDxSurface::CDxSurface(std::shared_ptr<CSlideSurface> surface)
    : m_surface(std::move(surface))
{
}

CDxSurface::~CDxSurface() = default;

HRESULT CDxSurface::GetSize(SIZE* size)
{
    if (!size)
        return E_INVALIDARG;
    *size = m_surface->Size();
    return S_OK;
}

HRESULT CDxSurface::BitBltTo(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY)
{
    return ::BitBlt(dc, x, y, cx, cy, m_surface->GetDC(), srcX, srcY, SRCCOPY) ? S_OK : E_FAIL;
}

HRESULT CDxSurface::StretchBltTo(
    HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY, LONG srcCx, LONG srcCy)
{
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of blending them. The
    // mode belongs to the caller's DC, so the previous one is kept and put back below.
    const int mode = SetStretchBltMode(dc, COLORONCOLOR);
    const BOOL done
        = ::StretchBlt(dc, x, y, cx, cy, m_surface->GetDC(), srcX, srcY, srcCx, srcCy, SRCCOPY);
    SetStretchBltMode(dc, mode);
    return done ? S_OK : E_FAIL;
}

HRESULT CDxSurface::GetDC(HDC* dc)
{
    if (!dc)
        return E_INVALIDARG;
    // The lock belongs to this view, not to the surface: a second view of the same surface can
    // still hand out the same DC.
    if (m_locked || !m_surface->GetDC())
        return E_FAIL;
    m_locked = TRUE;
    *dc = m_surface->GetDC();
    return S_OK;
}

HRESULT CDxSurface::ReleaseDC()
{
    // Only ends the hold. The DC is the surface's own and lives as long as the surface, so nothing
    // is freed.
    m_locked = FALSE;
    return S_OK;
}

// ---- picture sources -------------------------------------------------------------------------

HRESULT CreateKitBitmapSource(const KitBitmap* bitmap, CKitBitmapSource** source)
{
    if (!bitmap || !source)
        return E_INVALIDARG;
    *source = nullptr;
    // Adopt takes over the new object's first reference, so a failed copy below destroys it on
    // return; Detach passes that reference to the caller on success.
    auto made = ComPtr<CKitBitmapSource>::Adopt(new (std::nothrow) CKitBitmapSource());
    if (!made)
        return E_OUTOFMEMORY;
    if (KitCopyBitmap(&made->m_bitmap, bitmap) != KIT_SUCCESS)
        return E_FAIL;
    *source = made.Detach();
    return S_OK;
}

CKitBitmapSource::~CKitBitmapSource() = default;

HRESULT CKitBitmapSource::GetSize(SIZE* size)
{
    if (!size)
        return E_INVALIDARG;
    // A bitmap without pixels or with an empty side is an error, not a size of 0 x 0, so SetInput
    // stops before making a surface for it.
    if (!m_bitmap.Data || m_bitmap.Width <= 0 || m_bitmap.Height <= 0)
        return E_FAIL;
    *size = SIZE { m_bitmap.Width, m_bitmap.Height };
    return S_OK;
}

HRESULT CKitBitmapSource::Paint(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY)
{
    // Source and destination extents are the same, so the picture is drawn at its own scale.
    return PaintScaled(dc, x, y, cx, cy, srcX, srcY, cx, cy);
}

HRESULT CKitBitmapSource::PaintScaled(
    HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG srcX, LONG srcY, LONG srcCx, LONG srcCy)
{
    // Turns origin and extent into edges, with right and bottom just outside the area: srcX 10 and
    // srcCx 100 give 10 to 110.
    const RECT src { srcX, srcY, srcX + srcCx, srcY + srcCy };
    const RECT dst { x, y, x + cx, y + cy };
    return KitPaintDC(dc, &m_bitmap, &src, nullptr, &dst, nullptr, SRCCOPY) == KIT_SUCCESS ? S_OK
                                                                                           : E_FAIL;
}

HRESULT CKitBitmapSource::GetDC(HDC* dc)
{
    if (!dc)
        return E_INVALIDARG;
    *dc = KitGetBitmapDC(&m_bitmap);
    return *dc ? S_OK : E_FAIL;
}

HRESULT CKitBitmapSource::ReleaseDC(HDC dc)
{
    // The DC from GetDC has to be passed back here, unlike with CDxSurface, whose ReleaseDC takes
    // none.
    return KitReleaseBitmapDC(&m_bitmap, dc) == KIT_SUCCESS ? S_OK : E_FAIL;
}
