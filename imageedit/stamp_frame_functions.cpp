// imageedit/stamp_frame_functions.cpp
//
// The stamp and frame functions: their parameters and stored form; the drawing is the stamp
// renderer's and the frame renderer's. A stamp text is a template expanded for the image it
// is drawn on (date and time, the running number of a batch run, the file's fields).
#include "imageedit/stamp_frame_functions.h"
#include "imageedit/frame_renderer.h"
#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"
#include "imageedit/internal/palette_keeper.h"
#include "imageedit/stamp_renderer.h"

#include "core/log_font.h"
#include "core/text_template.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"

#include <atomic>
#include <cstring>

namespace {

using namespace function_parameters;

// Written by SetStampRunReader and read by Expand, atomically, so the two may run on different
// threads. Null means that no reader is registered.
std::atomic<StampRunReader> g_runReader { nullptr };

// A binary value of exactly size bytes, or null.
const BYTE* Block(IPropertySet* s, WORD id, DWORD size)
{
    PropertyValue* v = nullptr;
    // The exact length keeps the fixed offsets used by LoadParameters inside the block. The
    // pointer returned is the property value's own memory, not a copy, so callers copy from it at
    // once.
    if (!s->GetValueById(id, &v) || !v || v->kind != PVK_BINARY || !v->binary
        || v->BufferLength() != size)
        return nullptr;
    return v->binary;
}

// --- 1600 Stamp -----------------------------------------------------------------------------

LOGFONT CaptionFont()
{
    // A function, so that it can serve as the default initialiser of StampParams::font.
    LOGFONT lf {};
    InitDefaultLogFont(&lf);
    return lf;
}

// The initial values here are what a stamp uses when a stored value is missing. textStamp decides
// which half counts: text, colours and font, or picture path and transparent colour; the placement
// serves both. STAMP_NO_COLOR means no filled background and no transparent colour.
struct StampParams {
    bool textStamp = true;
    COLORREF textColor = 0;
    COLORREF background = STAMP_NO_COLOR;
    LOGFONT font = CaptionFont();
    CString textTemplate;
    COLORREF transparent = STAMP_NO_COLOR;
    CString picturePath;
    StampPlacement placement;
    CString lastText; // the last expanded text, not stored
};

// LoadParameters fills m_params, and Apply expands the template if needed and hands the result to
// the stamp renderer. The selection region and the progress flag are ignored, so a stamp is not
// confined to the selection.
class CStamp : public CImageFunction {
public:
    using Params = StampParams;
    Params m_params;

protected:
    HRESULT Apply(
        KitBitmap* b, ISelectionRegion*, bool, CParamBag* pBag, CBatchItem* pItem) override
    {
        ComPtr<CStampRenderer> renderer;
        HRESULT hr = CreateStampRenderer(renderer.GetAddressOf());
        if (FAILED(hr))
            return hr;
        const Params& p = m_params;
        if (!p.textStamp) {
            const StampPicture picture { p.picturePath, p.transparent };
            // The last argument is null because no copy of the placed stamp is wanted. An empty
            // path returns S_FALSE with the picture untouched, and that code is passed on.
            return renderer->DrawImageStamp(b, &picture, &p.placement, nullptr);
        }
        CString text;
        hr = Expand(pBag, pItem, &text);
        if (FAILED(hr))
            return hr;
        const StampText description { text, p.textColor, p.background, p.font };
        hr = renderer->DrawTextStamp(b, &description, &p.placement, nullptr);
        // S_FALSE also counts as success, so lastText is updated even when the text was empty or
        // fell wholly outside the picture and nothing was drawn.
        if (SUCCEEDED(hr))
            m_params.lastText = text;
        return hr;
    }
    HRESULT Expand(CParamBag* pBag, CBatchItem* pItem, CString* out) const
    {
        ComPtr<ITextTemplate> engine;
        HRESULT hr = CreateTextTemplateEngine(engine.GetAddressOf());
        if (FAILED(hr))
            return hr;
        StampRunInfo run;
        // Loaded once into a local, so the null test and the call below use the same pointer even
        // if the reader is replaced meanwhile.
        const StampRunReader reader = g_runReader.load();
        // The reader is called only with a bag. Otherwise run keeps its defaults: number 0, no
        // album, no file.
        const bool known = pBag && reader && reader(pBag, pItem, &run);
        TemplateValueList values;
        AddSpecialTemplateFields(values, 0x3FF, TRUE, run.albumDocument);
        CString number;
        // Plain decimal without padding: image 7 gives "7".
        number.Format("%u", unsigned(run.increment));
        SetTemplateValue(values, kTemplateImageIndex, number);
        if (run.albumDocument)
            SetTemplateValue(values, kTemplateAlbumName, run.albumName);
        CFileTemplateFields fields(run.currentFile);
        // File fields are offered only if the reader succeeded and named a file; otherwise the
        // engine gets null for them. The fields object is local and has to outlive this call.
        hr = engine->Expand(0, known && !run.currentFile.IsEmpty() ? &fields : nullptr, &values,
            m_params.textTemplate, out);
        // Runs before the result is looked at, so the values are released after a failed expansion
        // too.
        FreeTemplateValues(values);
        return hr;
    }
    void LoadParameters(IPropertySet* s) override
    {
        Params& p = m_params;
        LoadBool(s, PID_STAMP_IS_TEXT, p.textStamp);
        // Layout of the 80 bytes: 0 to 11 are skipped, the text colour is at 12, the background at
        // 16 and the font from 20 to the end, 60 bytes. A block of another size is ignored as a
        // whole and the present values stay. memcpy is used because the block need not be aligned.
        if (const BYTE* t = Block(s, PID_STAMP_TEXT, kStampTextBlockSize)) {
            std::memcpy(&p.textColor, t + 12, 4);
            std::memcpy(&p.background, t + 16, 4);
            std::memcpy(&p.font, t + 20, sizeof(LOGFONT));
            // A stored face name may fill its field without a terminating zero; forcing one keeps
            // string functions inside the array.
            p.font.lfFaceName[sizeof(p.font.lfFaceName) - 1] = 0;
        }
        CString text;
        if (s->TryGetStringById(PID_STAMP_TEMPLATE, text))
            p.textTemplate = text;
        if (const BYTE* t = Block(s, PID_STAMP_PICTURE, kStampPictureBlockSize))
            std::memcpy(&p.transparent, t + 4, 4);
        if (s->TryGetStringById(PID_STAMP_PATH, text))
            p.picturePath = text;
        // The structure is stored as raw bytes, so a change to its size makes LoadParameters
        // ignore placements saved before, and a change to its field order would misread them.
        if (const BYTE* t = Block(s, PID_STAMP_PLACEMENT, sizeof(StampPlacement)))
            std::memcpy(&p.placement, t, sizeof(StampPlacement));
    }
    void SaveParameters(IPropertySet* s) const override
    {
        const Params& p = m_params;
        s->SetBoolById(PID_STAMP_IS_TEXT, p.textStamp);
        // Zeroed first, so the 12 leading bytes that nothing fills are stored as 0. The offsets
        // must match those in LoadParameters.
        BYTE text[kStampTextBlockSize] = {};
        std::memcpy(text + 12, &p.textColor, 4);
        std::memcpy(text + 16, &p.background, 4);
        std::memcpy(text + 20, &p.font, sizeof(LOGFONT));
        s->SetBinaryById(PID_STAMP_TEXT, text, sizeof text);
        s->SetStringById(PID_STAMP_TEMPLATE, p.textTemplate, -1);
        BYTE picture[kStampPictureBlockSize] = {};
        std::memcpy(picture + 4, &p.transparent, 4);
        s->SetBinaryById(PID_STAMP_PICTURE, picture, sizeof picture);
        s->SetStringById(PID_STAMP_PATH, p.picturePath, -1);
        s->SetBinaryById(PID_STAMP_PLACEMENT, &p.placement, sizeof(StampPlacement));
    }
};

// --- 1610 Frame -----------------------------------------------------------------------------

// The frame's parameters are a FrameSpec; copying one copies its parameters, not its cache.
struct FrameParams {
    FrameSpec spec;
    FrameParams() = default;
    FrameParams(const FrameParams& o) { spec.Assign(o.spec); }
    FrameParams& operator=(const FrameParams& o)
    {
        spec.Assign(o.spec);
        return *this;
    }
};

// Ties the two property ids of an edge to its list in FrameSpec. The pointer to member lets
// loading and saving walk one table instead of repeating the code for four edges.
struct MarkerIds {
    WORD count, block;
    std::vector<DWORD> FrameSpec::*list;
};
// The ids run in step: left is 141 and 131, top 142 and 132, right 143 and 133, bottom 144 and
// 134.
constexpr MarkerIds kMarkerIds[] = {
    { PID_FRAME_LEFT_COUNT, PID_FRAME_LEFT_MARKERS, &FrameSpec::leftMarkers },
    { PID_FRAME_LEFT_COUNT + 1, PID_FRAME_LEFT_MARKERS + 1, &FrameSpec::topMarkers },
    { PID_FRAME_LEFT_COUNT + 2, PID_FRAME_LEFT_MARKERS + 2, &FrameSpec::rightMarkers },
    { PID_FRAME_LEFT_COUNT + 3, PID_FRAME_LEFT_MARKERS + 3, &FrameSpec::bottomMarkers },
};

class CFrame : public CImageFunction {
public:
    using Params = FrameParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool progress, CParamBag*, CBatchItem*) override
    {
        // Has to be made before RenderFrame touches the bitmap, as Restore works from what it
        // noted here. Restore runs after a failed drawing too; its result goes to m_lastKitResult
        // and does not change the returned code.
        const CPaletteKeeper keeper(b);
        // A frame that cannot be drawn (its picture unreadable, its markers missing) leaves
        // the picture as it was: a failure, so no step that changed nothing is recorded.
        const bool framed = RenderFrame(b, &m_params.spec, progress ? TRUE : FALSE) != FALSE;
        m_lastKitResult = keeper.Restore(b);
        return framed ? S_OK : E_FAIL;
    }
    void LoadParameters(IPropertySet* s) override
    {
        FrameSpec& f = m_params.spec;
        // Locals carry the present values to the loader and back, so a value the loader leaves
        // alone does not change the field.
        DWORD kind = f.kind, fill = f.fill;
        LoadColor(s, PID_FRAME_KIND, kind);
        f.kind = kind;
        LoadInt(s, PID_FRAME_BAND_WIDTH, f.bandWidth);
        LoadInt(s, PID_FRAME_INNER_STYLE, f.innerStyle);
        LoadInt(s, PID_FRAME_OUTER_STYLE, f.outerStyle);
        LoadInt(s, PID_FRAME_INNER_WIDTH, f.innerWidth);
        LoadInt(s, PID_FRAME_OUTER_WIDTH, f.outerWidth);
        LoadColor(s, PID_FRAME_FILL, fill);
        f.fill = fill;
        LoadInt(s, PID_FRAME_GRADIENT_STEPS, f.gradientSteps);
        LoadInt(s, PID_FRAME_GRADIENT_STYLE, f.gradientStyle);
        LoadInt(s, PID_FRAME_PAIR_INDEX, f.pairIndex);
        CString path;
        // SaveParameters stores the path with its zero, so "abc" may come back as 4 characters.
        // Going through LPCSTR measures it again and gives length 3.
        if (s->TryGetStringById(PID_FRAME_IMAGE, path))
            f.frameImage = CString(static_cast<LPCSTR>(path)); // up to the stored zero
        // Seeded with the present edges, so each of the four can be missing on its own. Index 2,
        // for example, is id 129, the right edge.
        int edge[4] = { f.inner.left, f.inner.top, f.inner.right, f.inner.bottom };
        for (WORD i = 0; i < 4; ++i)
            LoadInt(s, WORD(PID_FRAME_INNER_LEFT + i), edge[i]);
        f.inner = RECT { edge[0], edge[1], edge[2], edge[3] };
        int stretch = f.stretch;
        LoadInt(s, PID_FRAME_STRETCH, stretch);
        f.stretch = stretch;
        for (const MarkerIds& m : kMarkerIds)
            LoadMarkers(s, m, f.*m.list);
        LoadColor(s, PID_FRAME_EXTRA_COLOR, f.extraColor);
        LoadColor(s, PID_FRAME_EXTRA_WORD, f.extraWord);
        LoadColor(s, PID_FRAME_COLOR, f.frameColor);
        LoadColor(s, PID_FRAME_OUTER_SHADOW, f.outerShadow);
        LoadColor(s, PID_FRAME_OUTER_HIGHLIGHT, f.outerHighlight);
        LoadColor(s, PID_FRAME_INNER_SHADOW, f.innerShadow);
        LoadColor(s, PID_FRAME_INNER_HIGHLIGHT, f.innerHighlight);
        // Comes last, when all fields are set, so the next drawing does not use what was cached
        // for the former parameters.
        f.ClearCache();
    }
    // A count present empties the list and takes that many markers from the block; a block
    // shorter than the count gives what it holds.
    static void LoadMarkers(IPropertySet* s, const MarkerIds& ids, std::vector<DWORD>& list)
    {
        DWORD count = 0;
        // Without a count the list stays as it is, even if a marker block is present.
        if (!s->TryGetUInt32ById(ids.count, &count))
            return;
        list.clear();
        PropertyValue* v = nullptr;
        // The list is already empty here, so a missing or unusable block leaves the edge without
        // markers, not with the old ones.
        if (!s->GetValueById(ids.block, &v) || !v || v->kind != PVK_BINARY || !v->binary)
            return;
        // The smallest of three limits wins. A count of 10 with a block of 22 bytes gives 22 / 4 =
        // 5 markers and the last 2 bytes are ignored; this keeps the copying below inside the
        // block.
        count = std::min({ count, v->BufferLength() / 4, kFrameMaxMarkers });
        for (DWORD i = 0; i < count; ++i) {
            DWORD marker;
            std::memcpy(&marker, v->binary + size_t(i) * 4, 4);
            list.push_back(marker);
        }
    }
    void SaveParameters(IPropertySet* s) const override
    {
        const FrameSpec& f = m_params.spec;
        s->SetUInt32ById(PID_FRAME_KIND, f.kind);
        SaveInt(s, PID_FRAME_BAND_WIDTH, f.bandWidth);
        SaveInt(s, PID_FRAME_INNER_STYLE, f.innerStyle);
        SaveInt(s, PID_FRAME_OUTER_STYLE, f.outerStyle);
        SaveInt(s, PID_FRAME_INNER_WIDTH, f.innerWidth);
        SaveInt(s, PID_FRAME_OUTER_WIDTH, f.outerWidth);
        s->SetUInt32ById(PID_FRAME_FILL, f.fill);
        SaveInt(s, PID_FRAME_GRADIENT_STEPS, f.gradientSteps);
        SaveInt(s, PID_FRAME_GRADIENT_STYLE, f.gradientStyle);
        SaveInt(s, PID_FRAME_PAIR_INDEX, f.pairIndex);
        // The extra 1 includes the terminating zero, which LoadParameters cuts off again.
        s->SetStringById(PID_FRAME_IMAGE, f.frameImage, f.frameImage.GetLength() + 1);
        const LONG edge[4] = { f.inner.left, f.inner.top, f.inner.right, f.inner.bottom };
        for (WORD i = 0; i < 4; ++i)
            SaveInt(s, WORD(PID_FRAME_INNER_LEFT + i), int(edge[i]));
        SaveInt(s, PID_FRAME_STRETCH, f.stretch);
        for (const MarkerIds& m : kMarkerIds) {
            const std::vector<DWORD>& list = f.*m.list;
            // Count and block are written even for an empty list: a stored count of 0 clears the
            // edge on loading, while a missing one would keep its markers. Three markers give
            // count 3 and 12 bytes.
            s->SetUInt32ById(m.count, DWORD(list.size()));
            s->SetBinaryById(m.block, list.data(), DWORD(list.size() * 4));
        }
        s->SetUInt32ById(PID_FRAME_EXTRA_COLOR, f.extraColor);
        s->SetUInt32ById(PID_FRAME_EXTRA_WORD, f.extraWord);
        s->SetUInt32ById(PID_FRAME_COLOR, f.frameColor);
        s->SetUInt32ById(PID_FRAME_OUTER_SHADOW, f.outerShadow);
        s->SetUInt32ById(PID_FRAME_OUTER_HIGHLIGHT, f.outerHighlight);
        s->SetUInt32ById(PID_FRAME_INNER_SHADOW, f.innerShadow);
        s->SetUInt32ById(PID_FRAME_INNER_HIGHLIGHT, f.innerHighlight);
    }
};

} // namespace

void SetStampRunReader(StampRunReader reader)
{
    // Replaces the former reader, so one is in force at a time; null switches back to the defaults
    // of StampRunInfo.
    g_runReader.store(reader);
}

CImageFunction* CreateStampFrameFunction(DWORD id)
{
    // Any id other than these two gives null, so the caller must test the result.
    switch (id) {
    case 1600:
        return MakeFunction<CStamp>();
    case 1610:
        return MakeFunction<CFrame>();
    default:
        return nullptr;
    }
}
