// imageedit/combine_functions.cpp
//
// The functions that merge a second picture, read from a file, into the bitmap: combine (a
// rectangle of the picture combined with one of the bitmap by the kit's combine flags) and
// underlay (the picture laid under the bitmap as a texture, tiled or stretched, embossed
// first when asked). Each loads its picture once and keeps it for later applications; the
// cached picture is never changed (the emboss works on a copy), so copies of a function
// share it.
#include "imageedit/combine_functions.h"
#include "imageedit/filter_functions.h"
#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"

#include "core/imaging_progress.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_loading.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <memory>

namespace {

using namespace function_parameters;

using Picture = std::shared_ptr<const KitBitmap>;

int ReportLoad(KitFileInfo*, KitBitmap* bitmap, BYTE*, DWORD, LONG row, LONG lines, void*)
{
    // The image-file layer's own readers report a percentage as the line count alone.
    const LONG height = bitmap ? bitmap->Height : 100;
    const int percent = height < 1 ? 0 : MulDiv(int(row + lines), 100, int(height));
    return ReportImagingProgress(percent) == 1 ? KIT_SUCCESS : KIT_ERROR_USER_ABORT;
}

// The picture of the file, or null when it cannot be read.
Picture LoadPicture(const CString& path, bool progress)
{
    if (path.IsEmpty())
        return nullptr;
    CImageFileInfo info {};
    return ShareBitmap(LoadImageFileEx(
        path, &info, FALSE, FALSE, progress ? ReportLoad : nullptr, nullptr, nullptr, FALSE));
}

// The picture of the path, read only when none is cached yet (its progress in 0..to); false
// when it cannot be read.
bool Cached(Picture& picture, const CString& path, bool progress, int to)
{
    if (picture)
        return true;
    if (progress)
        SetImagingProgressRange(0, to);
    picture = LoadPicture(path, progress);
    return picture != nullptr;
}

// A path parameter whose picture is cached: a new path drops the picture of the old one.
void LoadPath(IPropertySet* s, WORD id, CString& path, Picture& picture)
{
    CString text;
    if (!s->TryGetStringById(id, text) || text == path)
        return;
    path = text;
    picture.reset();
}

// --- 1100 Combine ---------------------------------------------------------------------------

struct CombineParams {
    int x = 0;
    int y = 0;
    int width = 0; // 0: the bitmap's
    int height = 0;
    CString path;
    int sourceX = 0;
    int sourceY = 0;
    DWORD source = KIT_CB_SRC_NOP;
    DWORD destination = KIT_CB_DST_NOP;
    DWORD operation = KIT_CB_OP_AVERAGE;
    DWORD result = KIT_CB_RES_NOP;
    Picture picture; // the loaded source, not stored
};

class CCombine : public CImageFunction {
public:
    using Params = CombineParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool progress, CParamBag*, CBatchItem*) override
    {
        Params& p = m_params;
        const bool load = !p.picture;
        if (!Cached(p.picture, p.path, progress, 50))
            return E_FAIL;
        if (load && progress)
            SetImagingProgressRange(50, 100);
        const KitBitmap& picture = *p.picture;
        const LONG width = std::min<LONG>(p.width ? p.width : b->Width, picture.Width);
        const LONG height = std::min<LONG>(p.height ? p.height : b->Height, picture.Height);
        return KitResult(KitCombineBitmap(b, p.x, p.y, width, height, &picture, p.sourceX,
            p.sourceY, p.source | p.destination | p.operation | p.result));
    }
    void LoadParameters(IPropertySet* s) override
    {
        Params& p = m_params;
        LoadInt(s, PID_COMBINE_X, p.x);
        LoadInt(s, PID_COMBINE_Y, p.y);
        LoadInt(s, PID_COMBINE_WIDTH, p.width);
        LoadInt(s, PID_COMBINE_HEIGHT, p.height);
        LoadPath(s, PID_COMBINE_FILE, p.path, p.picture);
        LoadInt(s, PID_COMBINE_SOURCE_X, p.sourceX);
        LoadInt(s, PID_COMBINE_SOURCE_Y, p.sourceY);
        LoadColor(s, PID_COMBINE_SOURCE, p.source);
        LoadColor(s, PID_COMBINE_DESTINATION, p.destination);
        LoadColor(s, PID_COMBINE_OPERATION, p.operation);
        LoadColor(s, PID_COMBINE_RESULT, p.result);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        const Params& p = m_params;
        SaveInt(s, PID_COMBINE_X, p.x);
        SaveInt(s, PID_COMBINE_Y, p.y);
        SaveInt(s, PID_COMBINE_WIDTH, p.width);
        SaveInt(s, PID_COMBINE_HEIGHT, p.height);
        s->SetStringById(PID_COMBINE_FILE, p.path, -1);
        SaveInt(s, PID_COMBINE_SOURCE_X, p.sourceX);
        SaveInt(s, PID_COMBINE_SOURCE_Y, p.sourceY);
        s->SetUInt32ById(PID_COMBINE_SOURCE, p.source);
        s->SetUInt32ById(PID_COMBINE_DESTINATION, p.destination);
        s->SetUInt32ById(PID_COMBINE_OPERATION, p.operation);
        s->SetUInt32ById(PID_COMBINE_RESULT, p.result);
    }
};

// --- 1110 Underlay --------------------------------------------------------------------------

struct UnderlayParams {
    CString path;
    int type = 0; // KIT_UNDERLAY_TILE or KIT_UNDERLAY_STRETCH
    bool emboss = true;
    int embossDirection = 0; // those of the emboss function, under its ids
    int embossDepth = 500;
    Picture picture; // the loaded underlay, not stored
};

class CUnderlay : public CImageFunction {
public:
    using Params = UnderlayParams;
    Params m_params;

protected:
    HRESULT Apply(
        KitBitmap* b, ISelectionRegion*, bool progress, CParamBag* pBag, CBatchItem* pItem) override
    {
        Params& p = m_params;
        const bool load = !p.picture;
        if (!Cached(p.picture, p.path, progress, p.emboss ? 33 : 50))
            return E_FAIL;
        KitScopedBitmap embossed;
        if (p.emboss) {
            if (progress)
                SetImagingProgressRange(load ? 33 : 0, load ? 66 : 50);
            const HRESULT hr = Emboss(*p.picture, &embossed, pBag, pItem);
            if (FAILED(hr))
                return hr;
        }
        if (progress && (load || p.emboss))
            SetImagingProgressRange(load && p.emboss ? 66 : 50, 100);
        const int rc = KitUnderlayBitmap(b, p.emboss ? &embossed : p.picture.get(), DWORD(p.type));
        return KitResult(rc);
    }
    // A copy of the underlay embossed by the emboss function with this function's values, into
    // out, which the caller owns (and frees whatever the result).
    HRESULT Emboss(const KitBitmap& picture, KitBitmap* out, CParamBag* pBag, CBatchItem* pItem)
    {
        IImageFunction* raw = nullptr;
        HRESULT hr = CreateImageFunction(&raw, 860);
        if (FAILED(hr))
            return hr;
        auto emboss = ComPtr<IImageFunction>::Adopt(raw);
        ComPtr<IPropertySet> set;
        hr = CreatePropertySet(set.GetAddressOf());
        if (SUCCEEDED(hr)) {
            SaveInt(set.Get(), PID_EMBOSS_DIRECTION, m_params.embossDirection);
            SaveInt(set.Get(), PID_EMBOSS_DEPTH, m_params.embossDepth);
            hr = LoadParametersFromSet(emboss.Get(), set.Get());
        }
        if (FAILED(hr))
            return hr;
        if (KitCopyBitmap(out, &picture) != KIT_SUCCESS)
            return KitResult(KIT_ERROR_NO_MEMORY);
        hr = emboss->Execute(out, nullptr, nullptr, nullptr, pBag, pItem);
        m_lastKitResult = emboss->GetLastKitResult();
        return hr;
    }
    void LoadParameters(IPropertySet* s) override
    {
        Params& p = m_params;
        LoadPath(s, PID_UNDERLAY_FILE, p.path, p.picture);
        LoadInt(s, PID_UNDERLAY_TYPE, p.type);
        LoadBool(s, PID_UNDERLAY_EMBOSS, p.emboss);
        LoadInt(s, PID_EMBOSS_DIRECTION, p.embossDirection);
        LoadInt(s, PID_EMBOSS_DEPTH, p.embossDepth);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        const Params& p = m_params;
        s->SetStringById(PID_UNDERLAY_FILE, p.path, -1);
        SaveInt(s, PID_UNDERLAY_TYPE, p.type);
        s->SetBoolById(PID_UNDERLAY_EMBOSS, p.emboss);
        SaveInt(s, PID_EMBOSS_DIRECTION, p.embossDirection);
        SaveInt(s, PID_EMBOSS_DEPTH, p.embossDepth);
    }
};

} // namespace

CImageFunction* CreateCombineFunction(DWORD id)
{
    switch (id) {
    case 1100:
        return MakeFunction<CCombine>();
    case 1110:
        return MakeFunction<CUnderlay>();
    default:
        return nullptr;
    }
}
