// slideshow/presentation/slide_painter.cpp
//
// Composing the panes' slides and bringing them on screen with their effects
// (slide_painter.h).
#include "slideshow/presentation/slide_painter.h"

#include "slideshow/presentation/pane_image.h"
#include "slideshow/presentation/slideshow_player.h"

#include "slideshow/model/kit_effect_painter.h"
#include "slideshow/model/slide_decorations.h"
#include "slideshow/model/title_paint.h"

#include "show/transitions.h"

#include "album/item_records.h"
#include "core/options.h"
#include "core/settings.h"
#include "imageedit/caption_painter.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_fields.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/memory_bitmap.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

// A plug-in transition made for one effect, kept for the next effect that plays it with the
// same parameters. Making one anew for each slide (three full-size surfaces and, for an
// installed one, the plug-in's instance and buffers) took a show's first step to 50-190 ms at
// 1920 x 1080; taken again it only redraws its inputs.
struct CSlidePainter::KeptTransition {
    CLSID clsid {};
    std::vector<BYTE> properties; // the saved parameters it was made with
    ComPtr<ITransition> transition;
    // Input 1 as Prepare left it: the kept slide prepared (null: none) drawn in at size, and
    // read (an installed transition converts its inputs), while the kept slides were at
    // preparedEdit. A forward change from that slide unchanged then draws and reads input 2
    // alone.
    const CSlideSurface* prepared = nullptr;
    SIZE preparedSize {};
    unsigned preparedEdit = 0;
    // With it, input 2 holds the slide composed ahead as this serial (0: none), drawn in
    // before the setup read both: a change to that slide draws and reads nothing.
    unsigned preparedNext = 0;
    // Counts the changes to the painter's kept slides (composed, swapped, made, dropped).
    unsigned keptEdits = 0;
};

namespace {

// A texture as the show reads pictures: through the program's loader, every format it opens.
KitBitmapPtr LoadTexture(LPCTSTR path)
{
    return LoadImageFile(path, nullptr);
}

// The bytes of a stream from its start, and the stream back at its start; empty for none.
std::vector<BYTE> StreamBytes(IStream* stream)
{
    std::vector<BYTE> bytes;
    if (!stream)
        return bytes;
    LARGE_INTEGER zero {};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return bytes;
    BYTE chunk[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return bytes;
}

// The kept transition when it is the one of clsid with those saved parameters, else one made
// for them (and kept); null when none can be made. properties is at its start, or null.
ComPtr<ITransition> KeepTransition(CSlidePainter::KeptTransition& kept, CSlideShowPlayer& player,
    const CLSID& clsid, IStream* properties);

// The effect painter of one slide: the kit's effects paint the composed slide onto the
// screen; a plug-in transition goes from the picture on screen to the composed slide through
// the player's catalogue, which has the player program's own transitions and the ones
// installed on the machine (frei0r plug-ins, made through the show's catalogue of them, with
// the effect's saved parameters).
class CPresentEffectPainter : public IEffectPainter {
public:
    // lend: to itself, when the transition may take its pixels as an input for the run
    // instead of a copy of them (they are given back when the run ends).
    // toSerial: to is the slide composed ahead as that serial (0: it is not).
    CPresentEffectPainter(HDC dc, const CSlideSurface& from, const CSlideSurface& to,
        const KitBitmap* toKit, int& steps, CSlideShowPlayer& player,
        CSlidePainter::KeptTransition& kept, CSlideSurface* lend, unsigned toSerial)
        : m_dc(dc)
        , m_from(from)
        , m_to(to)
        , m_toSerial(toSerial)
        , m_lend(lend)
        , m_kit(dc, toKit)
        , m_steps(steps)
        , m_player(player)
        , m_kept(kept)
    {
    }
    ~CPresentEffectPainter() override { TakeBack(); }
    CPresentEffectPainter(const CPresentEffectPainter&) = delete;
    CPresentEffectPainter& operator=(const CPresentEffectPainter&) = delete;

    int PaintKitPass(const KitEffectPass& pass, const EffectStatus& status) override
    {
        ++m_steps;
        return m_kit.PaintKitPass(pass, status);
    }

    BOOL PrepareTransform(const EffectKey& key, DWORD direction, IStream* properties) override
    {
        if (key.kind != kEffectKindTransform || key.IsNumeric())
            return FALSE;
        const TransitionEntry entry { 0, key.setting.GetClsid(), direction, 32 };
        // The entry's saved parameters; a stream that cannot be read leaves the defaults.
        LARGE_INTEGER zero {};
        if (properties && FAILED(properties->Seek(zero, STREAM_SEEK_SET, nullptr)))
            properties = nullptr;
        m_transition = KeepTransition(m_kept, m_player, entry.clsid, properties);
        if (!m_transition)
            return FALSE;
        const bool prepared = direction == 0 && Prepared();
        const bool nextPrepared = prepared && m_toSerial != 0 && m_kept.preparedNext == m_toSerial;
        // Whatever this run draws into the inputs, what Prepare left there is gone.
        m_kept.prepared = nullptr;
        m_kept.preparedNext = 0;
        if (nextPrepared && SUCCEEDED(m_transition->GetSurface(3, m_output.GetAddressOf())))
            return TRUE;
        if (prepared && BindNewSlide())
            return TRUE;
        TakeBack();
        if (!BindInputs(direction)) {
            m_kept.transition = nullptr; // not trusted again
            return FALSE;
        }
        return TRUE;
    }

    BOOL DrawTransformStep(DWORD progress, const RECT& dest) override
    {
        if (!m_transition || !m_output)
            return FALSE;
        // Straight into the window's pixels where the step covers dest one to one.
        if (FAILED(m_transition->SetProgress(static_cast<float>(progress) / 255.0f))
            || FAILED(DrawTransitionStep(*m_transition, *m_output, m_dc, dest)))
            return FALSE;
        ++m_steps;
        return TRUE;
    }

    void ReleaseTransform() override
    {
        TakeBack();
        m_output = nullptr;
        m_transition = nullptr;
    }

    void Wait(DWORD milliseconds) override { Sleep(milliseconds); }

private:
    // Input 1 of the transition holds the picture this change starts from, as Prepare drew
    // it while that picture was on show, and nothing of the kept slides changed since.
    bool Prepared() const
    {
        const LONG w = m_to.Width(), h = m_to.Height();
        return m_kept.prepared == &m_from && m_kept.preparedEdit == m_kept.keptEdits
            && m_kept.transition == m_transition && m_kept.preparedSize.cx == w
            && m_kept.preparedSize.cy == h && m_from.Width() == w && m_from.Height() == h;
    }

    // Input 1 prepared: the new slide drawn into input 2 and read; the output is Prepare's.
    BOOL BindNewSlide()
    {
        const LONG w = m_to.Width(), h = m_to.Height();
        return SUCCEEDED(m_transition->CreateSurfaceToDraw(2, w, h)) && DrawInto(2, 0)
            && SUCCEEDED(m_transition->ReadInput(2))
            && SUCCEEDED(m_transition->GetSurface(3, m_output.GetAddressOf()));
    }

    // The two pictures drawn into the transition's inputs, and its output set up.
    BOOL BindInputs(DWORD direction)
    {
        const LONG w = m_to.Width(), h = m_to.Height();
        // An input its picture covers whole is not blackened first.
        for (DWORD index = 1; index <= 2; ++index)
            if (FAILED(Covers(InputPicture(index, direction))
                        ? m_transition->CreateSurfaceToDraw(index, w, h)
                        : m_transition->CreateSurface(index, w, h)))
                return FALSE;
        for (DWORD index = 1; index <= 2; ++index)
            if (!DrawInto(index, direction))
                return FALSE;
        return SUCCEEDED(m_transition->Setup())
            && SUCCEEDED(m_transition->GetSurface(3, m_output.GetAddressOf()));
    }

    bool Covers(const CSlideSurface& picture) const
    {
        return picture.IsValid() && picture.Width() >= m_to.Width()
            && picture.Height() >= m_to.Height();
    }

    BOOL DrawInto(DWORD index, DWORD direction)
    {
        // The new slide itself becomes the input where it may be lent: a full-screen copy
        // less at the change.
        if (!m_lent && m_lend && &InputPicture(index, direction) == m_lend
            && SUCCEEDED(m_transition->ExchangeInput(index, *m_lend))) {
            m_lent = index;
            return TRUE;
        }
        ComPtr<IPlayerImage> surface;
        HDC dc = nullptr;
        if (FAILED(m_transition->GetSurface(index, surface.GetAddressOf()))
            || FAILED(surface->GetDC(&dc)))
            return FALSE;
        DrawInput(dc, index, direction);
        surface->ReleaseDC(dc);
        return TRUE;
    }

    // The picture that input index (1 or 2) receives: the one on screen is where a forward
    // transition starts.
    const CSlideSurface& InputPicture(DWORD index, DWORD direction) const
    {
        return (index == 1) == (direction == 0) ? m_from : m_to;
    }

    void DrawInput(HDC dc, DWORD index, DWORD direction) const
    {
        const CSlideSurface& picture = InputPicture(index, direction);
        if (picture.IsValid())
            BitBlt(dc, 0, 0, m_to.Width(), m_to.Height(), picture.GetDC(), 0, 0, SRCCOPY);
        else
            PatBlt(dc, 0, 0, m_to.Width(), m_to.Height(), BLACKNESS);
    }

    // The lent slide back from the input that holds it; where the input will not give it
    // back, its pixels are copied back.
    void TakeBack()
    {
        const DWORD index = std::exchange(m_lent, 0);
        if (!index || !m_transition || SUCCEEDED(m_transition->ExchangeInput(index, *m_lend)))
            return;
        ComPtr<IPlayerImage> input;
        HDC dc = nullptr;
        if (SUCCEEDED(m_transition->GetSurface(index, input.GetAddressOf()))
            && SUCCEEDED(input->GetDC(&dc))) {
            BitBlt(m_lend->GetDC(), 0, 0, m_lend->Width(), m_lend->Height(), dc, 0, 0, SRCCOPY);
            input->ReleaseDC(dc);
        }
    }

    HDC m_dc;
    const CSlideSurface& m_from;
    const CSlideSurface& m_to;
    unsigned m_toSerial;
    CSlideSurface* m_lend; // to, where it may be lent; else null
    DWORD m_lent = 0; // the input that holds the lent slide; 0 none
    CKitEffectPainter m_kit;
    int& m_steps;
    CSlideShowPlayer& m_player;
    CSlidePainter::KeptTransition& m_kept;
    ComPtr<ITransition> m_transition;
    ComPtr<IPlayerImage> m_output;
};

HFONT MakeFont(const LOGFONT& from, LONG slideHeight, int divisor)
{
    LOGFONT lf = from;
    if (lf.lfHeight == 0)
        lf.lfHeight = -std::max<LONG>(12, slideHeight / divisor);
    if (!lf.lfFaceName[0])
        std::strcpy(lf.lfFaceName, "Sans");
    return CreateFontIndirect(&lf);
}

// The file information line's font and place in a slide.
HFONT FileInfoFont(const RECT& slide)
{
    return MakeFont(LOGFONT {}, slide.bottom - slide.top, 40);
}

RECT FileInfoArea(const RECT& slide)
{
    return RECT { slide.left + 10, slide.top + 8, slide.right - 10, slide.bottom };
}

// The extended data box's lines of item: "name:    value" for each EXIF field with a value;
// as one caption, "name:<tab>value" or "name:" for each field the item holds, the maker's
// private data left out and blank user comments taken as empty.
std::vector<CString> ExifBoxLines(const CImageItem& item, BOOL asCaption)
{
    CMetaTagList fields;
    ListAllExifFields(fields);
    std::vector<CString> lines;
    std::lock_guard<std::recursive_mutex> guard(item.m_lock);
    for (const MetaFieldRecord& field : fields) {
        CString value;
        if (field.id < 0 || field.name.IsEmpty()
            || !item.m_metadata.Lookup(static_cast<DWORD>(MetaFieldId(field.id)), value))
            continue;
        if (!asCaption) {
            if (!value.IsEmpty())
                lines.push_back(field.name + ":    " + value);
            continue;
        }
        if (field.id == kMetaMakerNote)
            continue;
        if (field.id == kMetaUserComments && CString(value).TrimLeft().IsEmpty())
            value.Empty();
        lines.push_back(value.IsEmpty() ? field.name + ":" : field.name + ":\t" + value);
    }
    return lines;
}

} // namespace

namespace {

ComPtr<ITransition> KeepTransition(CSlidePainter::KeptTransition& kept, CSlideShowPlayer& player,
    const CLSID& clsid, IStream* properties)
{
    std::vector<BYTE> saved = StreamBytes(properties);
    if (kept.transition && kept.clsid == clsid && kept.properties == saved)
        return kept.transition;
    // The old one's surfaces go before the new one makes its own.
    kept.transition = nullptr;
    kept.prepared = nullptr;
    kept.preparedNext = 0;
    const TransitionEntry entry { 0, clsid, 0, 32 };
    ComPtr<CDxTransitionCatalog> installed = player.GetTransitionCatalog(kEffectKindTransform);
    ComPtr<ITransition> made;
    if (FAILED(CTransitionCatalog::CreateTransition(
            entry, made.GetAddressOf(), properties, installed.Get())))
        return nullptr;
    kept.clsid = clsid;
    kept.properties = std::move(saved);
    kept.transition = std::move(made);
    return kept.transition;
}

} // namespace

// ---- CSlidePainter -----------------------------------------------------------------------------

CSlidePainter::CSlidePainter(CSlideShowPlayer& player)
    : m_player(player)
    , m_transition(std::make_unique<KeptTransition>())
    , m_textures(LoadTexture)
{
}

CSlidePainter::~CSlidePainter() = default;

void CSlidePainter::FillBackground(HDC dc, const RECT& rect, int pane)
{
    const CSlideShowProfile& profile = m_player.GetProfile();
    const bool show = pane == kShowBackground;
    CString texture;
    if (!show)
        texture = m_player.GetSlideTexture(pane);
    else if (profile.settings.backgroundUseTexture)
        texture = profile.settings.backgroundTexture;
    m_textures.Fill(
        dc, rect, texture, show ? profile.backgroundColor : m_player.GetSlideBackground(pane));
}

void CSlidePainter::Prepare(const RECT& rect)
{
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    const CSlideShowProfile& profile = m_player.GetProfile();
    if (width <= 0 || height <= 0 || !m_player.IsSlideshow())
        return;
    ComposeAhead(rect);
    // An effect on the picture alone starts from the screen at the picture's place, which
    // the change knows only when it comes.
    if (!profile.settings.showEffects || !profile.settings.effectWholeFrame
        || !m_next.Create(width, height))
        return;
    // The slide composed ahead, where it is of this size, goes into the effect's pictures now.
    const CSlideSurface* ahead = m_ahead.serial != 0 && m_ahead.surface.Width() == width
            && m_ahead.surface.Height() == height
        ? &m_ahead.surface
        : nullptr;
    const CEffectSet& effect = profile.settings.imageEffect;
    if (effect.key.kind == kEffectKindKit && effect.key.GetCode() != kEffectNormal) {
        m_kitHoldsNext = false;
        m_ahead.kit = (ahead ? *ahead : m_next).CopyToKit(&m_kitPicture) && ahead;
        KitPrepareEffect(static_cast<int>(effect.key.GetCode()), width, height);
        return;
    }
    if (effect.key.kind != kEffectKindTransform || effect.key.IsNumeric())
        return;
    const EffectParams* params = effect.GetCurrentParams();
    IStream* properties = params ? params->stream.Get() : nullptr;
    LARGE_INTEGER zero {};
    if (properties && FAILED(properties->Seek(zero, STREAM_SEEK_SET, nullptr)))
        properties = nullptr;
    // Its surfaces made at the slide's size and its output set up, and the slide on show
    // drawn into input 1 and read, where a forward change starts: the change then only
    // draws and reads the new slide.
    const ComPtr<ITransition> transition
        = KeepTransition(*m_transition, m_player, effect.key.setting.GetClsid(), properties);
    m_transition->prepared = nullptr;
    m_transition->preparedNext = 0;
    if (!transition)
        return;
    const CSlideSurface& onShow = Kept(m_pane).surface;
    const bool drawn = onShow.IsValid() && onShow.Width() == width && onShow.Height() == height;
    if (!drawn)
        ahead = nullptr; // a change from a blank slide binds both inputs itself
    const auto draw = [&](DWORD index, const CSlideSurface& picture) {
        ComPtr<IPlayerImage> input;
        HDC dc = nullptr;
        if (FAILED(transition->GetSurface(index, input.GetAddressOf()))
            || FAILED(input->GetDC(&dc)))
            return false;
        BitBlt(dc, 0, 0, width, height, picture.GetDC(), 0, 0, SRCCOPY);
        input->ReleaseDC(dc);
        return true;
    };
    const bool made = SUCCEEDED(drawn ? transition->CreateSurfaceToDraw(1, width, height)
                                      : transition->CreateSurface(1, width, height))
        && SUCCEEDED(ahead ? transition->CreateSurfaceToDraw(2, width, height)
                           : transition->CreateSurface(2, width, height))
        && (!drawn || draw(1, onShow)) && (!ahead || draw(2, *ahead));
    if (!made || FAILED(transition->Setup())) {
        m_transition->transition = nullptr;
        return;
    }
    if (drawn) {
        m_transition->prepared = &onShow;
        m_transition->preparedSize = SIZE { width, height };
        m_transition->preparedEdit = m_transition->keptEdits;
        m_transition->preparedNext = ahead ? m_ahead.serial : 0;
    }
}

CSlidePainter::SlideTexts CSlidePainter::Texts(int pane) const
{
    SlideTexts texts;
    const CSlideShowProfile& profile = m_player.GetProfile();
    if (m_player.CaptionsOn() && profile.settings.showCaptions)
        texts.caption = m_player.GetCaptionText(pane);
    if (m_player.FileInfoOn())
        texts.info = m_player.GetInfoText(pane);
    if (profile.settings.showTitle && m_player.GetSlideTitle(pane))
        texts.title = m_player.GetTitleText(pane);
    return texts;
}

void CSlidePainter::ComposeAhead(const RECT& rect)
{
    m_ahead.serial = 0;
    const unsigned serial = m_player.LoadNextSlide();
    const int pane = m_player.GetNextSlidePane();
    const CPaneImage* image = m_player.GetPane(CSlideShowPlayer::kNextSlide);
    if (serial == 0 || pane < 0 || !image || !image->GetDisplayBitmap())
        return;
    // The decorations the change deals for its slide are not known yet: a slide drawn with
    // the profile's shape or title is composed at the change (the item's own are dealt with
    // its loading).
    const CSlideShowProfile* own = image->GetItemSettings();
    const CSlideShowSettings& parts = m_player.GetProfile().settings;
    if ((m_player.GetSlideShapes(CSlideShowPlayer::kNextSlide)
            && !(own && own->settings.shapes.itemUseOwn))
        || (parts.showTitle && m_player.GetSlideTitle(CSlideShowPlayer::kNextSlide)
            && !(own && own->settings.title.itemUseOwn)))
        return;
    // The next slide's cell: the slide rectangle, where it goes into the pane on show.
    RECT cell = rect;
    if (pane != m_pane)
        cell = GetPaneCell(m_player.GetShowArea(), std::max(1, m_player.GetPaneCount()), pane);
    const LONG width = cell.right - cell.left, height = cell.bottom - cell.top;
    if (width <= 0 || height <= 0)
        return;
    const bool covered = Compose(m_ahead.surface, width, height, CSlideShowPlayer::kNextSlide);
    // ... and so is one the transition's fill shows through.
    const CSlideTransition* transition = m_player.GetSlideTransition(CSlideShowPlayer::kNextSlide);
    if (!m_ahead.surface.IsValid()
        || (!covered && !m_player.GetProfile().fillBackground && transition
            && !(own && own->settings.transition.itemUseOwn)))
        return;
    m_ahead.serial = serial;
    m_ahead.pane = pane;
    m_ahead.texts = Texts(CSlideShowPlayer::kNextSlide);
    m_ahead.kit = false;
}

bool CSlidePainter::IsComposedAhead(int pane, LONG width, LONG height) const
{
    return m_ahead.serial != 0 && m_ahead.pane == pane && m_ahead.surface.Width() == width
        && m_ahead.surface.Height() == height
        && m_player.ShowsSlideLoadedAhead(pane, m_ahead.serial) && m_ahead.texts == Texts(pane);
}

void CSlidePainter::Forget()
{
    m_kept.clear();
    m_ahead.serial = 0;
    ++m_transition->keptEdits;
}

CSlidePainter::KeptSlide& CSlidePainter::Kept(int pane)
{
    const size_t index = static_cast<size_t>(std::max(pane, 0));
    while (m_kept.size() <= index)
        m_kept.push_back(std::make_unique<KeptSlide>());
    return *m_kept[index];
}

const CSlideSurface& CSlidePainter::GetComposed() const
{
    static const CSlideSurface none;
    const size_t index = static_cast<size_t>(std::max(m_player.GetCurrentPane(), 0));
    return index < m_kept.size() ? m_kept[index]->surface : none;
}

bool CSlidePainter::Compose(CSlideSurface& surface, LONG width, LONG height, int pane)
{
    if (&surface != &m_next && &surface != &m_ahead.surface)
        ++m_transition->keptEdits;
    if (!surface.Create(width, height))
        return false;
    HDC dc = surface.GetDC();
    const CSlideShowProfile& profile = m_player.GetProfile();
    const RECT slide { 0, 0, width, height };
    const bool pictured = DrawPicture(dc, slide, pane);
    CPaneImage* image = m_player.GetPane(pane);
    if (image && image->GetDisplayBitmap()) {
        RECT shown = image->GetImageRect(slide);
        IntersectRect(&shown, &shown, &slide);
        // Shape and title are part of the slide: they come on with the picture's effect.
        if (const CSlideShapes* shapes = m_player.GetSlideShapes(pane))
            PaintSlideShape(dc, *shapes, slide, &shown);
        const CTextBlock* title = m_player.GetSlideTitle(pane);
        const RECT titleArea = TextArea(slide, pane);
        if (profile.settings.showTitle && title)
            PaintTitle(dc, *title, titleArea, &shown, m_player.GetTitleText(pane));
    }
    DrawCaptions(dc, slide, pane);
    if (m_player.FileInfoOn())
        DrawFileInfo(dc, slide, pane);
    return pictured;
}

bool CSlidePainter::DrawPicture(HDC dc, const RECT& slide, int pane)
{
    const LONG width = slide.right, height = slide.bottom;
    const CSlideShowProfile& profile = m_player.GetProfile();
    CPaneImage* image = m_player.GetPane(pane);
    const KitBitmap* bitmap = image ? image->GetDisplayBitmap() : nullptr;
    // The pane's zoom and scroll position place the picture; what lies outside the cell is
    // never drawn. Where asked for, a zoomed picture is resampled instead of stretched.
    RECT dest {}, source {};
    const KitBitmap* resampled = nullptr;
    if (bitmap) {
        image->GetPaintRects(slide, dest, source);
        if (m_player.UseResampledDrawing(image->GetZoomPercent(slide)))
            resampled = image->GetResampled(source, dest);
    }
    const KitBitmap* drawn = resampled ? resampled : bitmap;
    const RECT from = resampled ? RECT { 0, 0, resampled->Width, resampled->Height } : source;
    // A picture drawn over the whole slide from within itself hides what lies under it: the
    // background is left out (filling a full-screen slide was a tenth of composing it).
    const bool covers = drawn && dest.left <= 0 && dest.top <= 0 && dest.right >= width
        && dest.bottom >= height && from.left >= 0 && from.top >= 0 && from.right <= drawn->Width
        && from.bottom <= drawn->Height && from.right > from.left && from.bottom > from.top;
    const bool pictured
        = covers && KitPaintDC(dc, drawn, &from, nullptr, &dest, nullptr, SRCCOPY) == KIT_SUCCESS;
    if (!pictured) {
        // Without a background of its own the slide lies over the transition's fill.
        const CSlideTransition* transition = m_player.GetSlideTransition(pane);
        if (profile.fillBackground || !transition || !TransitionHasFill(*transition)
            || PaintTransitionFill(dc, *transition, slide, nullptr) != KIT_SUCCESS)
            FillBackground(dc, slide, pane);
        if (resampled || (bitmap && dest.right > dest.left && dest.bottom > dest.top))
            KitPaintDC(dc, drawn, &from, nullptr, &dest, nullptr, SRCCOPY);
    }
    return pictured;
}

int CSlidePainter::RunEffect(HDC dc, const RECT& rect, const CEffectSet& effect,
    const CSlideSurface& to, const EffectStatus& status, const CSlideSurface* from,
    unsigned toSerial)
{
    BOOL kit = FALSE;
    if (effect.key.kind == kEffectKindKit) {
        // The kit's copy of the slide composed ahead was made with it.
        kit = (&to == &m_next && m_kitHoldsNext) || to.CopyToKit(&m_kitPicture);
        m_kitHoldsNext = m_ahead.kit = false;
    }
    // The slide being brought on may be lent to a transition as its input for the run.
    CPresentEffectPainter painter(dc, from ? *from : Kept(m_pane).surface, to,
        kit ? &m_kitPicture : nullptr, m_stepsDrawn, m_player, *m_transition,
        &to == &m_next ? &m_next : nullptr, toSerial);
    int result = 0;
    if (effect.key.kind == kEffectKindTransform || kit)
        result = effect.Paint(painter, SIZE { to.Width(), to.Height() }, rect, status);
    return result;
}

int CSlidePainter::RunPictureEffect(HDC dc, const RECT& rect, const CEffectSet& effect,
    const CSlideSurface& onScreen, const EffectStatus& status)
{
    const RECT slide { 0, 0, rect.right - rect.left, rect.bottom - rect.top };
    const CPaneImage* image = m_player.GetPane(m_pane);
    RECT shown = image ? image->GetImageRect(slide) : RECT {};
    if (!IntersectRect(&shown, &shown, &slide))
        return 0;
    const LONG w = shown.right - shown.left, h = shown.bottom - shown.top;
    // The picture alone, as the slide places it, and what the screen shows at its place.
    CSlideSurface bare, from, to;
    if (!bare.Create(slide.right, slide.bottom) || !from.Create(w, h) || !to.Create(w, h))
        return 0;
    DrawPicture(bare.GetDC(), slide, m_pane);
    BitBlt(to.GetDC(), 0, 0, w, h, bare.GetDC(), shown.left, shown.top, SRCCOPY);
    if (onScreen.IsValid())
        BitBlt(from.GetDC(), 0, 0, w, h, onScreen.GetDC(), shown.left, shown.top, SRCCOPY);
    else
        PatBlt(from.GetDC(), 0, 0, w, h, BLACKNESS);
    OffsetRect(&shown, rect.left, rect.top);
    return RunEffect(dc, shown, effect, to, status, &from);
}

BOOL CSlidePainter::PaintFillChange(
    HDC dc, const RECT& rect, const EffectStatus& status, CSlideSurface& onScreen)
{
    const CSlideTransition* transition = m_player.GetSlideTransition(m_pane);
    if (!m_player.IsSlideshow() || !transition || !TransitionHasFill(*transition))
        return TRUE;
    CSlideSurface fill;
    const RECT all { 0, 0, rect.right - rect.left, rect.bottom - rect.top };
    if (!fill.Create(all.right, all.bottom)
        || PaintTransitionFill(fill.GetDC(), *transition, all, nullptr) != KIT_SUCCESS)
        return TRUE;
    const int result = RunEffect(dc, rect, transition->effect, fill, status, &onScreen);
    if (result != 1)
        BitBlt(dc, rect.left, rect.top, all.right, all.bottom, fill.GetDC(), 0, 0, SRCCOPY);
    // The fill is on screen now: the slide's own effect starts from it.
    onScreen.Swap(fill);
    ++m_transition->keptEdits;
    m_fillShown = TRUE;
    return result != 0 && result != KIT_ERROR_USER_ABORT;
}

BOOL CSlidePainter::PaintSlide(HDC dc, const RECT& rect, const EffectStatus& status)
{
    return PaintSlide(dc, rect, std::max(m_player.GetCurrentPane(), 0), status);
}

BOOL CSlidePainter::PaintSlide(HDC dc, const RECT& rect, int pane, const EffectStatus& status)
{
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    m_stepsDrawn = 0;
    m_lastKind = 0;
    m_fillShown = FALSE;
    m_pane = std::max(pane, 0);
    if (width <= 0 || height <= 0)
        return FALSE;
    // The slide composed ahead, where it is this one unchanged; else it is composed now.
    unsigned aheadSerial = 0;
    m_kitHoldsNext = false;
    if (IsComposedAhead(m_pane, width, height)) {
        m_next.Swap(m_ahead.surface);
        aheadSerial = std::exchange(m_ahead.serial, 0);
        m_kitHoldsNext = std::exchange(m_ahead.kit, false);
    } else {
        Compose(m_next, width, height, m_pane);
    }
    if (!m_next.IsValid())
        return FALSE;
    KeptSlide& kept = Kept(m_pane);
    if ((!kept.surface.IsValid() || kept.surface.Width() != width
            || kept.surface.Height() != height)
        && kept.surface.Create(width, height)) {
        ++m_transition->keptEdits;
        const RECT all { 0, 0, width, height };
        FillBackground(kept.surface.GetDC(), all, kShowBackground);
    }
    const CSlideShowProfile& profile = m_player.GetProfile();
    // A fill cut short by the user brings the slide on plainly.
    const BOOL filled = PaintFillChange(dc, rect, status, kept.surface);
    // An item that switches its effect off is shown plainly.
    const CEffectSet* slideEffect = m_player.GetSlideEffect(m_pane);
    const CEffectSet& effect = slideEffect ? *slideEffect : profile.settings.imageEffect;
    int result = filled ? 0 : -1;
    const KitBitmap* bitmap = m_player.GetBitmap(m_pane);
    const BOOL effects = filled && profile.settings.showEffects && slideEffect
        && m_player.IsSlideshow() && bitmap && bitmap->Width >= 6 && bitmap->Height >= 6;
    const BOOL wholeFrame = profile.settings.effectWholeFrame != 0;
    if (effects && !(effect.key.kind == kEffectKindKit && effect.key.GetCode() == kEffectNormal)) {
        if (effect.key.kind == kEffectKindTransform || effect.key.kind == kEffectKindKit)
            m_lastKind = effect.key.kind;
        result = wholeFrame ? RunEffect(dc, rect, effect, m_next, status, nullptr, aheadSerial)
                            : RunPictureEffect(dc, rect, effect, kept.surface, status);
    }
    m_kitHoldsNext = false;
    // Interrupted, failed or plain: the slide is completed at once; after an effect on the
    // picture alone the rest of the slide (its margin, shape, title and texts) comes now.
    if (result != 1 || !wholeFrame)
        BitBlt(dc, rect.left, rect.top, width, height, m_next.GetDC(), 0, 0, SRCCOPY);
    kept.surface.Swap(m_next);
    ++m_transition->keptEdits;
    const CPaneImage* image = m_player.GetPane(m_pane);
    kept.version = image ? image->GetVersion() : 0;
    return result == 1;
}

BOOL CSlidePainter::PaintScreen(HDC dc, const RECT& show, const EffectStatus& status)
{
    const LONG width = show.right - show.left, height = show.bottom - show.top;
    m_stepsDrawn = 0;
    m_lastKind = 0;
    m_fillShown = FALSE;
    m_pane = 0;
    CSlideSurface from;
    if (width <= 0 || height <= 0 || !from.Create(width, height) || !m_next.Create(width, height))
        return FALSE;
    // The screen as it is (the panes' kept slides) and as it becomes (every pane composed
    // anew), each whole, so that one effect goes from the one to the other.
    const RECT origin { 0, 0, width, height };
    FillBackground(from.GetDC(), origin, kShowBackground);
    FillBackground(m_next.GetDC(), origin, kShowBackground);
    const int count = std::max(1, m_player.GetPaneCount());
    for (int pane = 0; pane < count; ++pane) {
        const RECT cell = GetPaneCell(origin, count, pane);
        const LONG w = cell.right - cell.left, h = cell.bottom - cell.top;
        if (w <= 0 || h <= 0)
            continue;
        KeptSlide& kept = Kept(pane);
        if (kept.surface.IsValid() && kept.surface.Width() == w && kept.surface.Height() == h)
            BitBlt(from.GetDC(), cell.left, cell.top, w, h, kept.surface.GetDC(), 0, 0, SRCCOPY);
        Compose(kept.surface, w, h, pane);
        const CPaneImage* image = m_player.GetPane(pane);
        kept.version = image ? image->GetVersion() : 0;
        if (kept.surface.IsValid())
            BitBlt(m_next.GetDC(), cell.left, cell.top, w, h, kept.surface.GetDC(), 0, 0, SRCCOPY);
    }
    const CSlideShowProfile& profile = m_player.GetProfile();
    // Between two screens comes the first slide's transition fill, over the whole show; the
    // screen's effect starts from it. A fill cut short brings the screen on plainly.
    const BOOL filled = PaintFillChange(dc, show, status, from);
    const CEffectSet* slideEffect = m_player.GetSlideEffect(0);
    int result = 0;
    if (filled && profile.settings.showEffects && slideEffect
        && !(slideEffect->key.kind == kEffectKindKit
            && slideEffect->key.GetCode() == kEffectNormal)) {
        if (slideEffect->key.kind == kEffectKindTransform
            || slideEffect->key.kind == kEffectKindKit)
            m_lastKind = slideEffect->key.kind;
        result = RunEffect(dc, show, *slideEffect, m_next, status, &from);
    }
    if (result != 1)
        BitBlt(dc, show.left, show.top, width, height, m_next.GetDC(), 0, 0, SRCCOPY);
    return result == 1;
}

void CSlidePainter::PaintPlain(HDC dc, const RECT& show)
{
    const int count = std::max(1, m_player.GetPaneCount());
    // What the cells leave uncovered at the right and the bottom.
    const RECT last = GetPaneCell(show, count, count - 1);
    const RECT right { last.right, show.top, show.right, show.bottom };
    const RECT bottom { show.left, last.bottom, last.right, show.bottom };
    FillBackground(dc, right, kShowBackground);
    FillBackground(dc, bottom, kShowBackground);
    for (int pane = 0; pane < count; ++pane) {
        const RECT cell = GetPaneCell(show, count, pane);
        const LONG width = cell.right - cell.left, height = cell.bottom - cell.top;
        if (width <= 0 || height <= 0)
            continue;
        KeptSlide& kept = Kept(pane);
        const CPaneImage* image = m_player.GetPane(pane);
        const unsigned version = image ? image->GetVersion() : 0;
        // A slideshow's new slide waits for its effect; the full-screen view shows changes
        // at once.
        const BOOL stale = !kept.surface.IsValid() || kept.surface.Width() != width
            || kept.surface.Height() != height
            || (!m_player.IsSlideshow() && kept.version != version);
        if (stale) {
            Compose(kept.surface, width, height, pane);
            kept.version = version;
        }
        if (kept.surface.IsValid())
            BitBlt(dc, cell.left, cell.top, width, height, kept.surface.GetDC(), 0, 0, SRCCOPY);
        else
            FillBackground(dc, cell, kShowBackground);
    }
}

void CSlidePainter::DrawCaptions(HDC dc, const RECT& slide, int pane, BOOL force)
{
    const CSlideShowSettings& s = m_player.GetProfile().settings;
    if (!force && (!m_player.CaptionsOn() || !s.showCaptions))
        return;
    const CString text = m_player.GetCaptionText(pane);
    if (text.IsEmpty())
        return; // not even the background
    RECT area = s.GetCaptionRect(TextArea(slide, pane));
    HFONT font = MakeFont(s.captionFont.lf, slide.bottom - slide.top, 24);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const COLORREF oldColor = SetTextColor(dc, s.captionTextColor);
    UINT flags = DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
    flags |= s.captionHAlign == 1 ? DT_CENTER : s.captionHAlign == 2 ? DT_RIGHT : DT_LEFT;
    RECT measured = area;
    DrawText(dc, text, -1, &measured, flags | DT_CALCRECT);
    const LONG textHeight = measured.bottom - measured.top;
    const LONG areaHeight = area.bottom - area.top;
    if (s.captionVAlign != 0 && textHeight < areaHeight) {
        const LONG top = s.captionVAlign == 1 ? area.top + (areaHeight - textHeight) / 2
                                              : area.bottom - textHeight;
        area.top = top;
        area.bottom = top + textHeight;
    }
    int oldMode = SetBkMode(dc, TRANSPARENT);
    if (s.captionBackground && s.captionBackAlpha >= 255) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, s.captionBackColor);
    } else if (s.captionBackAlpha < 255) {
        // A translucent box under the text, two pixels wider than the text.
        const LONG textWidth = measured.right - measured.left;
        LONG left = area.left;
        if (s.captionHAlign == 1)
            left = area.left + ((area.right - area.left) - textWidth) / 2;
        else if (s.captionHAlign == 2)
            left = area.right - textWidth;
        const RECT box { left - 2, area.top, left + textWidth + 2, area.top + textHeight };
        CSlideSurface fill;
        if (fill.Create(box.right - box.left, box.bottom - box.top)) {
            HBRUSH brush = CreateSolidBrush(s.captionBackground ? s.captionBackColor : 0);
            const RECT all { 0, 0, fill.Width(), fill.Height() };
            FillRect(fill.GetDC(), &all, brush);
            DeleteObject(brush);
            const BLENDFUNCTION blend { AC_SRC_OVER, 0,
                static_cast<BYTE>(std::min<DWORD>(g_RealCaptionsTransparency, 255)), 0 };
            AlphaBlend(dc, box.left, box.top, fill.Width(), fill.Height(), fill.GetDC(), 0, 0,
                fill.Width(), fill.Height(), blend);
        }
    }
    DrawText(dc, text, -1, &area, flags);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

void CSlidePainter::DrawFileInfo(HDC dc, const RECT& slide, int pane)
{
    const CString text = m_player.GetInfoText(pane);
    if (text.IsEmpty())
        return;
    HFONT font = FileInfoFont(slide);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT area = FileInfoArea(TextArea(slide, pane));
    // A dark outline keeps the line readable on light and dark pictures alike.
    SetTextColor(dc, RGB(0, 0, 0));
    RECT shadow = area;
    OffsetRect(&shadow, 1, 1);
    DrawText(dc, text, -1, &shadow, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    const COLORREF oldColor = SetTextColor(dc, RGB(255, 255, 255));
    DrawText(dc, text, -1, &area, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

RECT CSlidePainter::BelowFileInfo(HDC dc, const RECT& slide) const
{
    HFONT font = FileInfoFont(slide);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const RECT area = TextArea(slide, -1);
    RECT line = FileInfoArea(area);
    DrawText(dc, "Ag", -1, &line, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    return RECT { area.left + 10, line.bottom + 10, area.right - 10, area.bottom - 10 };
}

void CSlidePainter::SetCoveredBand(const RECT& show, const RECT& band)
{
    m_show = show;
    m_covered = band;
    Forget();
}

RECT CSlidePainter::TextArea(const RECT& slide, int pane) const
{
    if (IsRectEmpty(&m_covered))
        return slide;
    const int count = std::max(1, m_player.GetPaneCount());
    const int index = pane >= 0                ? pane
        : pane == CSlideShowPlayer::kNextSlide ? std::max(m_player.GetNextSlidePane(), 0)
                                               : std::max(m_player.GetCurrentPane(), 0);
    const RECT cell = GetPaneCell(m_show, count, index);
    // The band where it lies over this pane, in the slide's own coordinates.
    RECT band = m_covered;
    OffsetRect(&band, slide.left - cell.left, slide.top - cell.top);
    RECT over {};
    if (!IntersectRect(&over, &band, &slide))
        return slide;
    // The pad runs along the top or the bottom edge of the screen: the texts take the rest
    // of the slide.
    RECT area = slide;
    if (over.top <= slide.top)
        area.top = over.bottom;
    else
        area.bottom = over.top;
    return area;
}

void CSlidePainter::DrawExifInfo(HDC dc, const RECT& area, int pane)
{
    const CPaneImage* image = pane >= 0 ? m_player.GetPane(pane) : m_player.GetCurrentPaneImage();
    CImageItem* item = image ? image->GetItem() : nullptr;
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    if (!item || width <= 0 || height <= 0)
        return;
    if (item->GetMetadataState() == 0)
        item->ReadMetadata(ResolveShowPath(m_player.GetDocument(), item), nullptr);
    const BOOL asCaption = ReadSettingDword("General", "ExifAsCaption", 0) != 0;
    const std::vector<CString> lines = ExifBoxLines(*item, asCaption);
    if (lines.empty())
        return;
    if (asCaption) {
        CString text;
        for (const CString& line : lines)
            text += (text.IsEmpty() ? CString() : CString("\r\n")) + line;
        ComPtr<CCaptionPainter> painter;
        if (SUCCEEDED(CreateCaptionPainter(painter.GetAddressOf()))) {
            painter->SetKind(3);
            painter->Draw(dc, &area, nullptr, text);
        }
        return;
    }
    // White letters on black, combined with the picture by inversion: where a letter is,
    // the picture shows in its opposite colour.
    CSlideSurface box;
    if (!box.Create(width, height))
        return;
    HDC surface = box.GetDC();
    const RECT all { 0, 0, width, height };
    FillRect(surface, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const LOGFONT stock = StockVariableFont();
    HFONT font = CreateFontIndirect(&stock);
    HGDIOBJ oldFont = SelectObject(surface, font);
    SetTextColor(surface, RGB(255, 255, 255));
    SetBkMode(surface, TRANSPARENT);
    constexpr UINT kLine = DT_LEFT | DT_NOPREFIX | DT_SINGLELINE;
    const LONG middle = width / 2;
    LONG left = 0, right = middle, y = 0;
    for (const CString& line : lines) {
        RECT measured { left, y, right, height };
        DrawText(surface, line, -1, &measured, kLine | DT_CALCRECT);
        const LONG lineHeight = measured.bottom - measured.top;
        // A line that would end less than 10 pixels above the bottom goes to the right half;
        // when that is full too, the rest is left out.
        if (y + lineHeight > height - 10) {
            if (left != 0)
                break;
            left = middle + 1;
            right = width;
            y = 0;
        }
        RECT place { left, y, right, y + lineHeight };
        DrawText(surface, line, -1, &place, kLine);
        y += lineHeight;
    }
    SelectObject(surface, oldFont);
    DeleteObject(font);
    BitBlt(dc, area.left, area.top, width, height, surface, 0, 0, SRCINVERT);
}

void CSlidePainter::DrawPadFileIcons(HDC dc, const RECT& rect, int pane) const
{
    const CPaneImage* image = pane >= 0 ? m_player.GetPane(pane) : m_player.GetCurrentPaneImage();
    const CImageItem* item = image ? image->GetItem() : nullptr;
    if (!item)
        return;
    const DWORD state = item->GetStateFlags();
    const LONG top = (rect.top + rect.bottom) / 2 - 5; // the band of 10 pixels
    LONG left = rect.left + 2;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN mark = CreatePen(PS_SOLID, 2, RGB(0, 128, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    if (state & kItemStateBookmark) { // a check mark, 9 pixels
        SelectObject(dc, mark);
        const POINT tick[]
            = { { left + 1, top + 5 }, { left + 3, top + 8 }, { left + 8, top + 1 } };
        Polyline(dc, tick, 3);
        SelectObject(dc, pen);
        left += 9;
    }
    if (state & kItemStateSound) { // a speaker
        const POINT cone[] = { { left + 1, top + 3 }, { left + 4, top + 3 }, { left + 8, top },
            { left + 8, top + 10 }, { left + 4, top + 7 }, { left + 1, top + 7 } };
        Polygon(dc, cone, 6);
        left += 10;
    }
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    if (image->IsMultiPage()) { // several pages: two sheets, one behind the other
        Rectangle(dc, left + 3, top, left + 10, top + 8);
        Rectangle(dc, left, top + 2, left + 7, top + 10);
        left += 10;
    }
    if (state & kItemStateAdjusted) { // a disc, its right half dark
        Ellipse(dc, left, top, left + 10, top + 10);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Pie(dc, left, top, left + 10, top + 10, left + 5, top + 10, left + 5, top);
        left += 10;
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(mark);
    DeleteObject(pen);
}
