// slideshow/presentation/slideshow_slide_parts.cpp
//
// What the slideshow player tells the painter and the pad about a slide besides its picture:
// the caption and title texts, the item's own settings and the decorations they choose, the
// slide's delay and background, the pad's information lines, and the installed transitions'
// catalogues kept for the show.
#include "slideshow/presentation/slideshow_player.h"

#include "slideshow/model/stored_forms.h"
#include "slideshow/model/title_paint.h"

#include "album/field_document.h"
#include "album/field_mask_set.h"
#include "album/item_records.h"
#include "core/corva_doc.h"
#include "core/text_template.h"

namespace {

// Answers what the painter and the pad ask about the slide in a pane, with the show's profile as
// the fallback. ReadItemSettings deals a pane its item's own settings, and the getters for effect,
// title, transition, shapes, delay and background look there first. An itemUseOwn flag decides for
// one decoration, while itemUsePreferred decides for delay, zoom, background and texture together.
// The text methods build their strings from the pane's item, its position in the show and the
// document's fields, and give an empty string when there is no item, except for the title.
constexpr int kCategoriesField = 11;

// The fields of a slide's caption: those of its file, and the names of the item's categories
// as the show's document holds them (the show's items are copies that keep the category ids,
// not the names).
class CSlideCaptionFields final : public CFileTemplateFields {
public:
    CSlideCaptionFields(const CImageItem& item, CCorvaDoc* document)
        : CFileTemplateFields(item.m_path)
        , m_item(item)
        , m_document(document)
    {
    }

    BOOL GetDocumentFieldText(int use, LPCTSTR name, CString& value) const override
    {
        // The base answers first, so the categories are tried just for names it does not know.
        if (CFileTemplateFields::GetDocumentFieldText(use, name, value))
            return TRUE;
        // A cast of a null pointer gives null, so a show without a document leaves here and
        // IsCategoriesField can use m_document without a test of its own.
        const auto* fields = dynamic_cast<const IFieldDocument*>(m_document);
        if (!fields || !IsCategoriesField(use, name, fields))
            return FALSE;
        m_item.GetFieldText(kCategoriesField, value, 0, fields);
        return TRUE;
    }

private:
    // Named as the document names its categories field, and, where the document has field
    // masks, one they show for this use.
    BOOL IsCategoriesField(int use, LPCTSTR name, const IFieldDocument* fields) const
    {
        // Stays null for a document without masks; the name is then compared with the document's
        // own name for the field.
        FieldMaskSet* masks = nullptr;
        m_document->GetFieldMasks(&masks);
        if (masks)
            return masks->FindField(name, use, fields) == kCategoriesField;
        CString categories;
        GetFieldName(kCategoriesField, fields, categories);
        return categories == name;
    }

    // Neither the item nor the document is owned. Both must outlive this object, which
    // GetCaptionText keeps on its stack for one expansion.
    const CImageItem& m_item;
    CCorvaDoc* m_document;
};

} // namespace

CString CSlideShowPlayer::GetCaptionText(int pane) const
{
    CString text;
    const CPaneImage* image = PaneOrCurrent(pane);
    CImageItem* shown = image ? image->GetItem() : nullptr;
    // An empty caption template means no caption, so the engine is not even created.
    if (!shown || m_profile.settings.captionText.IsEmpty())
        return text;
    ComPtr<ITextTemplate> engine;
    if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())) || !engine)
        return text;
    TemplateValueList values;
    AddSpecialTemplateFields(values, kTemplateImageIndex | kTemplateTotalImages, TRUE, FALSE);
    CString number;
    // Positions count from zero and captions from one: index 4 shows as 5. A pane with a negative
    // index takes the show's current position instead.
    number.Format("%d", (image->GetIndex() >= 0 ? image->GetIndex() : m_current) + 1);
    SetTemplateValue(values, kTemplateImageIndex, number);
    number.Format("%d", GetItemCount());
    SetTemplateValue(values, kTemplateTotalImages, number);
    const CSlideCaptionFields fields(*shown, m_document.Get());
    engine->Expand(IsSlideshow() ? 9 : 10, &fields, &values, m_profile.settings.captionText, &text);
    // The list is released after Expand has read it. The earlier returns come before anything is
    // put into it, so this is the one place that has to free it.
    FreeTemplateValues(values);
    return text;
}

void CSlideShowPlayer::ReadItemSettings(CPaneImage& pane)
{
    // Cleared first, so that each early return below leaves the pane on the show's profile and not
    // on the settings of the item it held before.
    pane.SetItemSettings(nullptr);
    CImageItem* shown = pane.GetItem();
    if (!shown || !shown->m_ownSlideShow || shown->m_slideShow.bytes.empty())
        return;
    // What the item leaves out keeps the built-in values; a damaged form overrides nothing.
    auto own = std::make_unique<CSlideShowProfile>(FALSE);
    const std::vector<BYTE>& bytes = shown->m_slideShow.bytes;
    if (!slideshow_forms::LoadFromBytes(
            bytes.data(), bytes.size(), [&](CArchive& ar) { own->SerializeItemPart(ar); }))
        return;
    // The item's own fill and shape are dealt from its own checked variants.
    CSlideShowSettings& parts = own->settings;
    // Dealt once, before the pane gets the settings, so that later calls of GetSlideTransition for
    // this slide see the same choice.
    if (parts.transition.itemUseOwn)
        parts.transition.ChooseNext(&m_profile.transitionEffectTable);
    if (parts.shapes.itemUseOwn)
        parts.shapes.ChooseNext();
    // The pane takes ownership here; own is empty afterwards.
    pane.SetItemSettings(std::move(own));
}

// Null means the item switches its effect off, which differs from an item that says nothing: that
// one gets the show's effect. The pointer leads into the pane's settings or the profile, so it
// must not be kept across a new ReadItemSettings.
const CEffectSet* CSlideShowPlayer::GetSlideEffect(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.imageEffect.itemUseOwn)
        return own->settings.imageEffect.itemEnabled ? &own->settings.imageEffect : nullptr;
    return &m_profile.settings.imageEffect;
}

const CTextBlock* CSlideShowPlayer::GetSlideTitle(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.title.itemUseOwn)
        return own->settings.title.itemEnabled ? &own->settings.title : nullptr;
    return &m_profile.settings.title;
}

const CSlideTransition* CSlideShowPlayer::GetSlideTransition(int pane) const
{
    // The show's switch comes before the item's wish: with transitions off, an item's own
    // transition is not used either.
    if (!m_profile.settings.showTransitions)
        return nullptr;
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.transition.itemUseOwn)
        return own->settings.transition.itemEnabled ? &own->settings.transition : nullptr;
    return &m_profile.settings.transition;
}

const CSlideShapes* CSlideShowPlayer::GetSlideShapes(int pane) const
{
    // As with transitions, the show's switch overrules shapes an item brings itself.
    if (!m_profile.settings.showShapes)
        return nullptr;
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.shapes.itemUseOwn)
        return own->settings.shapes.itemEnabled ? &own->settings.shapes : nullptr;
    return &m_profile.settings.shapes;
}

RECT CSlideShowPlayer::GetShowArea() const
{
    // A supplied callback has the first word, and its rectangle is taken as it is.
    if (m_showArea)
        return m_showArea();
    RECT area {};
    // An empty client area counts as no answer, so that slides are not measured against a cell
    // without size; the screen's size serves then.
    if (m_owner && IsWindow(m_owner) && GetClientRect(m_owner, &area) && !IsRectEmpty(&area))
        return area;
    return RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
}

void CSlideShowPlayer::ZoomSlide(int pane)
{
    CPaneImage* image = GetPane(pane);
    if (!IsSlideshow() || !image || image->IsEmpty())
        return;
    // Measured on the unzoomed bitmap, so that a second call plans from the original size and not
    // from an earlier zoom.
    const KitBitmap* picture = image->GetUnzoomedBitmap();
    if (!picture || IsMovieItem(image->GetItem()))
        return;
    // The slide prepared ahead has no cell under its own number; it is measured for the pane it
    // will go to, m_aheadPane.
    const RECT cell
        = GetPaneCell(GetShowArea(), GetPaneCount(), pane == kNextSlide ? m_aheadPane : pane);
    // The item's zoom counts where the item's own delay, zoom and background are used.
    const CSlideShowProfile* own = image->GetItemSettings();
    const DWORD itemZoom
        = own && own->settings.itemUsePreferred ? own->settings.zoomLimitPercent : 100;
    SlideZoomPlan plan;
    // Both limits are capped before the cast, since a large DWORD would turn negative as an int:
    // 4294967295 becomes 100000 instead of -1.
    if (PlanSlideZoom(SIZE { picture->Width, picture->Height },
            SIZE { cell.right - cell.left, cell.bottom - cell.top },
            static_cast<int>(std::min<DWORD>(itemZoom, 100000)),
            m_profile.settings.zoomSmallImages != 0,
            static_cast<int>(std::min<DWORD>(m_profile.settings.zoomLimitPercent, 100000)), plan))
        image->ApplySlideZoom(plan);
}

DWORD CSlideShowPlayer::GetSlideDelay() const
{
    const CSlideShowProfile* own = GetItemSettings();
    if (own && own->settings.itemUsePreferred)
        return own->settings.itemDelayMs;
    return m_profile.delayMs;
}

COLORREF CSlideShowPlayer::GetSlideBackground(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    if (own && own->settings.itemUsePreferred)
        return own->settings.itemBackgroundColor;
    return m_profile.backgroundColor;
}

CString CSlideShowPlayer::GetSlideTexture(int pane) const
{
    const CSlideShowProfile* own = GetItemSettings(pane);
    // The whole settings block is chosen, not the texture alone: an item with preferred settings
    // but no texture gets none, even if the show has one.
    const CSlideShowSettings& s
        = own && own->settings.itemUsePreferred ? own->settings : m_profile.settings;
    return s.backgroundUseTexture ? s.backgroundTexture : CString();
}

CString CSlideShowPlayer::GetTitleText(int pane) const
{
    const CTextBlock* slideTitle = GetSlideTitle(pane);
    // Where the item switched its title off, GetSlideTitle gives null and the show's title
    // supplies the text here.
    const CTextBlock& title = slideTitle ? *slideTitle : m_profile.settings.title;
    const CPaneImage* image = PaneOrCurrent(pane);
    CImageItem* shown = image ? image->GetItem() : nullptr;
    // Without an item or a chosen field, TitleText gets a null pointer, not an empty field text.
    if (!shown || title.textSource == 0 || title.fieldId == -1)
        return TitleText(title, nullptr);
    CString field;
    shown->GetFieldText(
        static_cast<int>(title.fieldId), field, 0, dynamic_cast<IFieldDocument*>(m_document.Get()));
    return TitleText(title, &field);
}

ComPtr<CDxTransitionCatalog> CSlideShowPlayer::GetTransitionCatalog(DWORD kind)
{
    const auto kept = m_catalogs.find(kind);
    if (kept != m_catalogs.end())
        return kept->second;
    ComPtr<CDxEffectProvider> provider;
    ComPtr<CDxTransitionCatalog> catalog;
    if (FAILED(CreateDxEffectProvider(provider.GetAddressOf()))
        || FAILED(provider->CreateCatalog(kind, catalog.GetAddressOf())))
        return nullptr;
    // Kept only after both steps succeeded, so a failed attempt is made again at the next call.
    m_catalogs[kind] = catalog;
    return catalog;
}

CString CSlideShowPlayer::GetInfoText(int pane) const
{
    CString text;
    const CPaneImage* image = PaneOrCurrent(pane);
    CImageItem* shown = image ? image->GetItem() : nullptr;
    if (!shown)
        return text;
    CString path = shown->m_path;
    const int slash = path.ReverseFind('/');
    const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    const int index = image->GetIndex() >= 0 ? image->GetIndex() : m_current;
    // In a shuffled show the number comes from m_played, not from the list position: with 3
    // entries there it is 4, or 3 when the show loops.
    const int number = m_profile.sequentialOrder != 0 || !IsSlideshow()
        ? index + 1
        : static_cast<int>(m_played.size()) + (m_profile.loop ? 0 : 1);
    CString pages;
    if (image->IsMultiPage())
        pages.Format("  page %d of %d", image->GetPage(), image->GetPageCount());
    // A full line reads "b.jpg  (4 of 20)  page 2 of 3  paused"; the last two parts appear only
    // when they apply.
    text.Format("%s  (%d of %d)%s%s", LPCSTR(name), number, GetItemCount(), LPCSTR(pages),
        m_paused ? "  paused" : "");
    return text;
}

CString CSlideShowPlayer::GetFileInfoText(const RECT& cell) const
{
    CString text;
    const CPaneImage* pane = GetCurrentPaneImage();
    const KitBitmap* bitmap = pane ? pane->GetUnzoomedBitmap() : nullptr;
    // A bitmap can only have come from a pane, so the second test needs no null check.
    if (!bitmap || pane->IsEmpty())
        return text;
    // The picture's own size, and its zoom counting a slideshow's zoom of it.
    const int zoom = MulDiv(pane->GetZoomPercent(cell), pane->GetSlideZoom(), 100);
    // A cell zoom of 50 with a slide zoom of 200 gives 50 * 200 / 100, shown as 100%.
    text.Format("%ldx%ld, %d bpp, %d%%", static_cast<long>(bitmap->Width),
        static_cast<long>(bitmap->Height), bitmap->BitsPerPixel, zoom);
    return text;
}
