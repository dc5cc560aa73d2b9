// slideshow/setup/text_properties_dialog.cpp
//
// The title page: its two lists with their marks and orders, the text source with the
// document's fields, the font, angle, size, alignment and shadow fields, the image and
// gradient dialogs, the preview, and the exchange with the profile's title block.
#include "slideshow/setup/text_properties_dialog.h"

#include "album/field_mask_set.h"
#include "album/mosaic_document.h"
#include "core/color_pairs.h"
#include "core/dialogs/check_tree.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/gradient_fill_dialog.h"
#include "core/registered_messages.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "slideshow/model/title_paint.h"
#include "slideshow/setup/background_image_dialog.h"
#include "slideshow/setup/internal/setup_lists.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

namespace {

// Edits one CTextBlock in place through a setup page. Plain fields travel both ways in
// DoDataExchange, while the two trees, the colour pair, the shadow colour and the field combo are
// loaded by FillTrees once the controls exist and read back on save. The four rule methods derive
// enabled states from what the controls show, so they must run again after anything that changes
// it. PreviewBlock lays the live control values over a copy of the block, so the sample shows
// edits that are not saved yet. EditImage differs from the fields: it writes to the block as soon
// as its dialog is accepted.
constexpr UINT kTitleTabText = 59665;
constexpr DWORD kTitleHelp = 8075;
constexpr int kTextPairList = 5; // "colortext"
constexpr int kTextPropertiesDialogGradientPairList = 6; // "colorgradienttext"
constexpr int kTitleFieldUse = 9;
// The limit holds on both sides: the spin button and the validation both take -180 to 180
// inclusive.
constexpr int kAngleLimit = 180;
constexpr int kTextPropertiesDialogShadowLimit = 50;
// The mark lies above every value used in the lists, so it can be masked off again without loss.
// It lets value 0 (Solid, No 3D Effect) be told from having no item data at all.
constexpr LPARAM kTextPropertiesDialogValueMark
    = 0x100000; // on value items; the lists have no groups
// These must match the Image and Gradient rows of kBackgrounds; ApplyBackRule compares the
// selected value with them.
constexpr DWORD kBackImage = 1, kBackGradient = 2;
const char kPreviewText[] = "AaBbYyZz";

// The value is what the block stores and also the key into its choice map, so changing one alters
// the meaning of saved blocks. The position in the table decides nothing but the order shown.
struct TextPropertiesDialogListRow {
    DWORD value;
    const char* text;
};
// The kit's text effect styles, in the order the list shows them.
const TextPropertiesDialogListRow kTextStyles[]
    = { { 0, "No 3D Effect" }, { 1, "Inset Light" }, { 8, "Inset Extra Light" },
          { 2, "Inset Heavy" }, { 9, "Inset Extra Heavy" }, { 3, "Raised Light" },
          { 10, "Raised Extra Light" }, { 4, "Raised Heavy" }, { 11, "Raised Extra Heavy" },
          { 5, "Drop Shadow" }, { 6, "Block Shadow" }, { 7, "Outline Block" } };
const TextPropertiesDialogListRow kBackgrounds[]
    = { { 0, "Solid" }, { 1, "Image" }, { 2, "Gradient" } };

// The combo index ties these names to the flag tables below, so the arrays must keep the same
// order: "Right" is index 2 and is stored as 32, "Bottom" is index 2 and is stored as 512.
const char* const kTextPropertiesDialogHorizontal[] = { "Left", "Center", "Right" };
const char* const kTextPropertiesDialogVertical[] = { "Top", "Center", "Bottom" };
const DWORD kHorizontalFlags[] = { 0, 16, 32 };
const DWORD kVerticalFlags[] = { 0, 256, 512 };

// The text block's order flags the page's radio pairs stand for.
struct TextPropertiesDialogOrderRow {
    // randomId is the first button of a radio pair, and flag is the index into the block's
    // orderFlags. The row number is the index into m_orders.
    int randomId;
    int flag;
};
const TextPropertiesDialogOrderRow kTextPropertiesDialogOrders[]
    = { { IDC_TTL_STYLES_RANDOM, 0 }, { IDC_TTL_BACKS_RANDOM, 1 }, { IDC_TTL_PAIR_RANDOM, 3 } };
// EditGradient hands these two on to the gradient dialog. The page's own exchange uses flags 0, 1
// and 3, so it never overwrites them.
constexpr int kTextPropertiesDialogGradientFlag = 2;
constexpr int kTextPropertiesDialogGradientPairFlag = 4;

// OnNotify recognises the page's own trees by this list, so a tree left out would get neither
// check marks nor selection handling.
const int kTextPropertiesDialogTreeIds[] = { IDC_TTL_STYLES, IDC_TTL_BACKS };
const int kShadowColorControls[] = { IDC_TTL_SHADOW_LABEL, IDC_TTL_SHADOW_COLOR };
const int kShadowOffsetControls[] = { IDC_TTL_SHADOW_X_LABEL, IDC_TTL_SHADOW_X,
    IDC_TTL_SHADOW_X_SPIN, IDC_TTL_SHADOW_Y_LABEL, IDC_TTL_SHADOW_Y, IDC_TTL_SHADOW_Y_SPIN };

// Appends at the root, which keeps the order of the table. The cast drops const because the
// structure is shared with messages that write text; inserting just reads it.
HTREEITEM InsertItem(HWND tree, const char* text, LPARAM data)
{
    TVINSERTSTRUCT insert {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

// A flat list with the marks of choices (no stored state: checked); current is selected.
template <size_t N>
void TextPropertiesDialogFillList(HWND tree, const TextPropertiesDialogListRow (&rows)[N],
    const SelectionMap& choices, DWORD current)
{
    ::SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // A current value that matches no row leaves this loop without selecting anything, and
    // GetSelected then reports -1.
    for (const TextPropertiesDialogListRow& row : rows) {
        HTREEITEM item = InsertItem(
            tree, row.text, kTextPropertiesDialogValueMark | static_cast<LPARAM>(row.value));
        // Only a stored false clears a mark. With choices holding just { 3, false }, Raised Light
        // is unchecked and the other eleven styles are checked; an empty map checks them all.
        const auto found = choices.find(row.value);
        SetTreeCheck(
            tree, item, found == choices.end() || found->second ? kTreeChecked : kTreeUnchecked);
        // Selecting sends TVN_SELCHANGED at once, while later rows are still missing; m_filling
        // keeps OnNotify from acting on it.
        if (row.value == current)
            ::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
}

// An id without a control in the dialog is skipped, so one list can serve templates that lack some
// of them.
template <size_t N> void TextPropertiesDialogEnable(HWND dialog, const int (&ids)[N], BOOL on)
{
    for (int id : ids)
        if (HWND control = ::GetDlgItem(dialog, id))
            ::EnableWindow(control, on);
}

// Both callers pass 1 as the fallback, which is Center. A stored horizontal flag of 48 therefore
// shows as Center and is written back as 16 on the next save.
template <size_t N> int IndexOf(const DWORD (&values)[N], DWORD value, int fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value)
            return static_cast<int>(i);
    return fallback;
}

// A field the title may take its text from: not the file's technical fields, and the
// album's own fields only for an album.
bool OfferedField(LONG id, BOOL album)
{
    // Both ends of the range are excluded, so 20 and 48 are offered while 21 and 47 are not. These
    // ids are refused for albums too, since this test comes first.
    if ((id >= 21 && id <= 47) || id == 11 || id == 13 || id == 17)
        return false;
    if (id == 9 || id == 10 || id == 12 || id == 14)
        return album != FALSE;
    return true;
}

} // namespace

// The number of a registered message is assigned at run time, so it needs this map entry and
// cannot be a case label.
BEGIN_MESSAGE_MAP(CTextPropertiesDlg, CSlideShowSetupPage)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
END_MESSAGE_MAP()

CTextPropertiesDlg::CTextPropertiesDlg(CTextBlock* block, CCorvaDoc* document, BOOL album)
    : CSlideShowSetupPage(IDD_SLIDESHOW_TITLE, kTitleTabText)
    , m_block(block)
    , m_document(document)
    , m_album(album)
{
    m_nIDHelp = kTitleHelp;
}

// The order matters. The combos get their strings before the base class runs, because loading the
// fields selects alignments by index and an empty combo has nothing to select. The spin ranges and
// the trees come after it, when the control members are attached to their windows.
BOOL CTextPropertiesDlg::OnInitDialog()
{
    for (const char* text : kTextPropertiesDialogHorizontal)
        SendDlgItemMessage(IDC_TTL_HALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : kTextPropertiesDialogVertical)
        SendDlgItemMessage(IDC_TTL_VALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    FillFields();
    CSlideShowSetupPage::OnInitDialog();
    // An item has one title look, not a choice of them: its trees have no check marks.
    if (!IsItemMode() && CreateCheckStateImages(m_stateImages))
        for (int id : kTextPropertiesDialogTreeIds)
            ::SendDlgItemMessage(m_hWnd, id, TVM_SETIMAGELIST, TVSIL_STATE,
                reinterpret_cast<LPARAM>(m_stateImages.m_hImageList));
    m_angleSpin.SetRange(-kAngleLimit, kAngleLimit);
    m_occupySpin.SetRange(0, 100);
    m_xSpin.SetRange(-kTextPropertiesDialogShadowLimit, kTextPropertiesDialogShadowLimit);
    m_ySpin.SetRange(-kTextPropertiesDialogShadowLimit, kTextPropertiesDialogShadowLimit);
    FillTrees();
    // This comes after FillTrees because the rules at its end enable and disable controls
    // themselves.
    ApplyItemEnabling();
    return TRUE;
}

// Each rule reads the current state of the controls and touches a separate set of them, so their
// order is free and calling them again is harmless.
void CTextPropertiesDlg::ApplyPageRules()
{
    ApplyShadowRule();
    ApplyBackRule();
    ApplyAngleRule();
    ApplySourceRule();
}

void CTextPropertiesDlg::FillFields()
{
    // The document's fields of the slideshow's use; the item data is the field id.
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TTL_FIELD);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // The cast gives null both for a null document and for one that is not a mosaic document. The
    // combo then stays empty.
    auto* mosaic = dynamic_cast<CMosaicDoc*>(m_document);
    FieldMaskSet* masks = nullptr;
    if (mosaic)
        mosaic->GetFieldMasks(&masks);
    if (!masks)
        return;
    CDWordArray ids;
    masks->GetFieldList(kTitleFieldUse, ids, mosaic);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        const LONG id = static_cast<LONG>(ids[i]);
        if (!OfferedField(id, m_album))
            continue;
        CString name;
        GetFieldName(static_cast<int>(id), mosaic, name);
        // A field without a name would be a blank row the user could not tell apart, so it is left
        // out.
        if (name.IsEmpty())
            continue;
        // The item data goes to the index the combo returns, not to i: fields are skipped above,
        // and a sorted combo may insert anywhere.
        const LRESULT at
            = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
        ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), id);
    }
}

// Loads everything DoDataExchange does not set on load. It can run repeatedly, since each list is
// emptied or its selection reset first.
void CTextPropertiesDlg::FillTrees()
{
    const CTextBlock& b = *m_block;
    // While this is set, OnNotify ignores selection changes, so no rule runs on half-filled lists.
    // It must be cleared before returning, or the trees would stop updating the page.
    m_filling = TRUE;
    DwordListToArray(b.textPairIds, m_pairIds);
    DwordListToArray(b.gradientPairIds, m_gradientPairIds);
    m_pair.SetCheckMode(!IsItemMode());
    // The control is given the address of m_pairIds, and the save reads that same array. The array
    // must be filled before this call and must live as long as the control uses it.
    m_pair.SetPairs(GetColorPairList(kTextPairList), &m_pairIds, b.textPairIndex);
    m_shadowColor.SetColor(b.shadowColor);
    TextPropertiesDialogFillList(
        ::GetDlgItem(m_hWnd, IDC_TTL_STYLES), kTextStyles, b.textStyleChoices, b.textStyle);
    TextPropertiesDialogFillList(
        ::GetDlgItem(m_hWnd, IDC_TTL_BACKS), kBackgrounds, b.backChoices, b.backStyle);
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TTL_FIELD);
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // The selection is cleared first, so a stored field that is not offered for this document
    // shows as no choice.
    for (int i = 0; i < count; ++i)
        if (static_cast<LONG>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0))
            == b.fieldId)
            ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // The rules held back during the fill run once now, on the finished lists.
    m_filling = FALSE;
    ApplyShadowRule();
    ApplyBackRule();
    ApplyAngleRule();
    ApplySourceRule();
    ShowFont();
    Repaint();
}

// Both tests are needed: there may be no selected item, and 0 is a valid value. Item data 0x100008
// gives 8, Inset Extra Light.
LONG CTextPropertiesDlg::GetSelected(int treeId) const
{
    HWND tree = ::GetDlgItem(m_hWnd, treeId);
    HTREEITEM selected = TreeNext(tree, nullptr, TVGN_CARET);
    const LPARAM data = GetTreeItemData(tree, selected);
    return selected && (data & kTextPropertiesDialogValueMark)
        ? static_cast<LONG>(data & ~kTextPropertiesDialogValueMark)
        : -1;
}

void CTextPropertiesDlg::ShowFont()
{
    ::SetDlgItemText(m_hWnd, IDC_TTL_FONT_NAME, m_font.lf.lfFaceName);
    CString size;
    // A negative lfHeight gives the character height and a positive one the cell height; either
    // way the size shown is the magnitude.
    const int height = m_font.lf.lfHeight < 0 ? -m_font.lf.lfHeight : m_font.lf.lfHeight;
    size.Format("Size: %d", PixelsToPoints(height));
    ::SetDlgItemText(m_hWnd, IDC_TTL_FONT_SIZE, size);
}

void CTextPropertiesDlg::ApplyShadowRule()
{
    // The heavy 3D styles take the shadow colour for their dark edge; the shadows and blocks
    // reach as far as the offsets say.
    const LONG style = GetSelected(IDC_TTL_STYLES);
    // Style 9 enables the colour but not the offsets, style 6 enables both, and style 1 or no
    // selection (-1) disables both.
    const bool heavy = style == 2 || style == 4 || style == 9 || style == 11;
    const bool shadow = style == 5 || style == 6 || style == 7;
    TextPropertiesDialogEnable(m_hWnd, kShadowColorControls, heavy || shadow);
    TextPropertiesDialogEnable(m_hWnd, kShadowOffsetControls, shadow);
}

void CTextPropertiesDlg::ApplyBackRule()
{
    const LONG back = GetSelected(IDC_TTL_BACKS);
    // With nothing selected the stored background decides, which is also the value TakeStyles
    // would leave in place.
    const LONG kind = back >= 0 ? back : static_cast<LONG>(m_block->backStyle);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TTL_IMAGE), kind == static_cast<LONG>(kBackImage));
    ::EnableWindow(
        ::GetDlgItem(m_hWnd, IDC_TTL_GRADIENT), kind == static_cast<LONG>(kBackGradient));
}

void CTextPropertiesDlg::ApplyAngleRule()
{
    // Turned text is not wrapped: the kit breaks it at its line breaks only.
    BOOL read = FALSE;
    // An empty field or a lone minus sign cannot be read as a number. That counts as no angle, so
    // word wrap stays available while the user is typing.
    const int angle = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_TTL_ANGLE, &read, TRUE));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TTL_WRAP), !read || angle == 0);
}

void CTextPropertiesDlg::ApplySourceRule()
{
    // Exactly one of the text and the field list is enabled. The disabled one keeps its content,
    // and both are still saved.
    const BOOL field = ::IsDlgButtonChecked(m_hWnd, IDC_TTL_FROM_FIELD) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TTL_TEXT), !field);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TTL_FIELD), field);
}

// This only marks the preview as dirty. The drawing comes later as WM_DRAWITEM, so several calls
// in a row cost one repaint, and the values read are those of that later moment.
void CTextPropertiesDlg::Repaint()
{
    if (HWND preview = ::GetDlgItem(m_hWnd, IDC_TTL_PREVIEW))
        ::InvalidateRect(preview, nullptr, TRUE);
}

void CTextPropertiesDlg::EditImage()
{
    CTextBlock& b = *m_block;
    CBackgroundImageDlg dialog(this);
    dialog.m_imageFileOnly = IsItemMode();
    // The block counts sources from 1 and the dialog from 0: a stored 2 opens as 1 and returns as
    // 2. A value outside 1..3 opens as the first source.
    dialog.m_source
        = b.imageSource >= 1 && b.imageSource <= 3 ? static_cast<int>(b.imageSource) - 1 : 0;
    dialog.m_path = b.imagePath;
    dialog.m_tiled = b.imageTiled ? TRUE : FALSE;
    dialog.m_fillColor = b.freeSpaceColor;
    if (dialog.DoModal() != IDOK)
        return;
    // Nothing is written before the dialog is accepted, so Cancel leaves the block untouched.
    b.imageSource = static_cast<DWORD>(dialog.m_source + 1);
    b.imagePath = dialog.m_path;
    b.imageTiled = dialog.m_tiled ? 1 : 0;
    b.freeSpaceColor = dialog.m_fillColor;
    Repaint();
}

void CTextPropertiesDlg::EditGradient()
{
    // The order of these three values must follow the members of GradientPlaces: the pair's order
    // flag, the gradient's order flag, then the number of the colour pair list.
    const GradientPlaces places { kTextPropertiesDialogGradientPairFlag,
        kTextPropertiesDialogGradientFlag, kTextPropertiesDialogGradientPairList };
    if (EditPartGradient(*m_block, places, m_gradientPairIds, IsItemMode(), this))
        Repaint();
}

BOOL CTextPropertiesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // EN_CHANGE also comes when the program sets the text, as the field exchange does on load.
    // Both reactions only read the controls, so that does no harm.
    if (HIWORD(wParam) == EN_CHANGE) {
        if (id == IDC_TTL_ANGLE)
            ApplyAngleRule();
        if (id == IDC_TTL_SHADOW_X || id == IDC_TTL_SHADOW_Y)
            Repaint();
        return CSlideShowSetupPage::OnCommand(wParam, lParam);
    }
    if (HIWORD(wParam) != BN_CLICKED)
        return CSlideShowSetupPage::OnCommand(wParam, lParam);
    // Each row ties a button to a tree and to the state it gives every item, so a new button needs
    // only a row here.
    const struct {
        int id, tree, state;
    } kMarks[] = { { IDC_TTL_STYLES_CHECK_ALL, IDC_TTL_STYLES, kTreeChecked },
        { IDC_TTL_STYLES_CLEAR_ALL, IDC_TTL_STYLES, kTreeUnchecked },
        { IDC_TTL_BACKS_CHECK_ALL, IDC_TTL_BACKS, kTreeChecked },
        { IDC_TTL_BACKS_CLEAR_ALL, IDC_TTL_BACKS, kTreeUnchecked } };
    for (const auto& row : kMarks)
        if (row.id == id) {
            SetAllTreeChecks(::GetDlgItem(m_hWnd, row.tree), row.state);
            return TRUE;
        }
    switch (id) {
    case IDC_TTL_PREDEFINED:
    case IDC_TTL_FROM_FIELD:
        ApplySourceRule();
        return TRUE;
    case IDC_TTL_FONT:
        // Turned text needs outline fonts.
        if (m_font.Choose(m_hWnd,
                kChooseFontEffects
                    | (::GetDlgItemInt(m_hWnd, IDC_TTL_ANGLE, nullptr, TRUE) != 0
                            ? kChooseFontTrueType
                            : 0))
            == 1) {
            // The choice is kept in m_font until the page is saved; PreviewBlock takes it from
            // there, so the sample changes at once.
            ShowFont();
            Repaint();
        }
        return TRUE;
    case IDC_TTL_IMAGE:
        EditImage();
        return TRUE;
    case IDC_TTL_GRADIENT:
        EditGradient();
        return TRUE;
    case IDC_TTL_SHADOW_COLOR:
    case IDC_TTL_PAIR:
        // The base class handles the click before the preview is marked for repainting.
        CSlideShowSetupPage::OnCommand(wParam, lParam);
        Repaint();
        return TRUE;
    default:
        return CSlideShowSetupPage::OnCommand(wParam, lParam);
    }
}

BOOL CTextPropertiesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const bool ours = header
        && std::find(std::begin(kTextPropertiesDialogTreeIds),
               std::end(kTextPropertiesDialogTreeIds), static_cast<int>(header->idFrom))
            != std::end(kTextPropertiesDialogTreeIds);
    if (!ours)
        return CSlideShowSetupPage::OnNotify(wParam, lParam, pResult);
    // Check mark handling comes first, since a click on a mark need not change the selection. In
    // item mode the trees have no marks, so it is skipped.
    if (!IsItemMode() && OnCheckTreeNotify(header, pResult))
        return TRUE;
    if (header->code != TVN_SELCHANGED)
        return CSlideShowSetupPage::OnNotify(wParam, lParam, pResult);
    // A style decides the shadow controls and a background decides the image and gradient buttons,
    // so only the rule of the changed tree runs.
    if (!m_filling) {
        if (header->idFrom == IDC_TTL_STYLES)
            ApplyShadowRule();
        else
            ApplyBackRule();
        Repaint();
    }
    if (pResult)
        *pResult = 0;
    return TRUE;
}

// Brings back what FillTrees loads. The members that DoDataExchange loads, such as m_text, m_angle
// and m_font, are not read again here.
LRESULT CTextPropertiesDlg::OnReloadProfile(WPARAM, LPARAM)
{
    FillTrees();
    return 0;
}

// Shared by the preview and the save, so both treat a list without a selection the same way.
void CTextPropertiesDlg::TakeStyles(CTextBlock& b) const
{
    const LONG style = GetSelected(IDC_TTL_STYLES);
    if (style >= 0)
        b.textStyle = static_cast<DWORD>(style);
    const LONG back = GetSelected(IDC_TTL_BACKS);
    if (back >= 0)
        b.backStyle = static_cast<DWORD>(back);
}

CTextBlock CTextPropertiesDlg::PreviewBlock() const
{
    // Works on a copy; painting the preview must never change the stored block.
    CTextBlock b = *m_block;
    const ColorPairList* pairs = GetColorPairList(kTextPairList);
    const int pair = m_pair.GetCurSel();
    if (pairs && pair >= 0 && pair < static_cast<int>(pairs->size())) {
        b.textColor = (*pairs)[static_cast<size_t>(pair)].crFirst;
        b.borderColor = (*pairs)[static_cast<size_t>(pair)].crSecond;
    }
    b.shadowColor = m_shadowColor.GetColor();
    BOOL read = FALSE;
    // An unreadable offset keeps the stored one, so the sample does not jump while a number is
    // half typed.
    const int x = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_TTL_SHADOW_X, &read, TRUE));
    if (read)
        b.shadowX = x;
    const int y = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_TTL_SHADOW_Y, &read, TRUE));
    if (read)
        b.shadowY = y;
    TakeStyles(b);
    b.font = m_font;
    // The sample is shown whole and upright in the middle of the preview.
    b.angle = 0;
    // The flags 16 and 256 set below are the Center entries of the alignment tables.
    b.occupyPercent = 100;
    b.fitToImage = 0;
    b.hAlignFlags = 16;
    b.vAlignFlags = 256;
    b.wordWrap = 0;
    return b;
}

// The letter height is the smaller of two thirds of the height and a fifth of the width, but at
// least 8. A preview of 300 by 60 gives min(40, 60) = 40; one of 30 by 60 gives min(40, 6) = 6,
// raised to 8. The minus sign asks for character height.
void CTextPropertiesDlg::DrawPreview(const DRAWITEMSTRUCT& draw)
{
    FillRect(draw.hDC, &draw.rcItem, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CTextBlock b = PreviewBlock();
    const LONG height = draw.rcItem.bottom - draw.rcItem.top;
    const LONG width = draw.rcItem.right - draw.rcItem.left;
    // The chosen face at a size the preview holds: the sample is about five ems wide.
    b.font.lf.lfHeight = -std::max<LONG>(8, std::min(height * 2 / 3, width / 5));
    // Zero lets GDI choose the width that suits the new height; a stored width would distort the
    // resized sample.
    b.font.lf.lfWidth = 0;
    PaintTitle(draw.hDC, b, draw.rcItem, nullptr, kPreviewText);
}

BOOL CTextPropertiesDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // For WM_DRAWITEM wParam is the control id, so other owner-drawn controls still reach the base
    // class.
    if (message == WM_DRAWITEM && wParam == IDC_TTL_PREVIEW && lParam) {
        DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CSlideShowSetupPage::OnWndMsg(message, wParam, lParam, pResult);
}

// On load, the block is copied to the members and these are shown; on save, the controls are read
// into the members and then into the block. A failed check throws before the first write to the
// block, so it is never left half updated.
void CTextPropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TTL_PAIR, m_pair);
    DDX_ColorCtrl(pDX, IDC_TTL_SHADOW_COLOR, m_shadowColor);
    DDX_Control(pDX, IDC_TTL_ANGLE_SPIN, m_angleSpin);
    DDX_Control(pDX, IDC_TTL_OCCUPY_SPIN, m_occupySpin);
    DDX_Control(pDX, IDC_TTL_SHADOW_X_SPIN, m_xSpin);
    DDX_Control(pDX, IDC_TTL_SHADOW_Y_SPIN, m_ySpin);
    CTextBlock& b = *m_block;
    if (!pDX->m_bSaveAndValidate) {
        // Any source other than 1 is treated as the predefined text, which keeps the radio index
        // within its two buttons.
        m_source = b.textSource == 1 ? 1 : 0;
        m_text = b.text;
        m_font = b.font;
        m_angle = static_cast<int>(b.angle);
        m_wrap = b.wordWrap ? 1 : 0;
        m_fit = b.fitToImage ? 1 : 0;
        m_occupy = b.occupyPercent;
        m_shadowX = static_cast<int>(b.shadowX);
        m_shadowY = static_cast<int>(b.shadowY);
        m_hAlign = IndexOf(kHorizontalFlags, b.hAlignFlags, 1);
        m_vAlign = IndexOf(kVerticalFlags, b.vAlignFlags, 1);
        for (size_t i = 0; i < std::size(kTextPropertiesDialogOrders); ++i)
            m_orders[i] = b.orderFlags[kTextPropertiesDialogOrders[i].flag] == 1 ? 1 : 0;
    }
    DDX_Radio(pDX, IDC_TTL_PREDEFINED, m_source);
    DDX_Text(pDX, IDC_TTL_TEXT, m_text);
    DDX_Text(pDX, IDC_TTL_ANGLE, m_angle);
    // Each check must directly follow the exchange of its own field, because a failure puts the
    // focus on the control exchanged last.
    if (m_checkValues)
        DDV_MinMaxInt(pDX, m_angle, -kAngleLimit, kAngleLimit);
    DDX_Check(pDX, IDC_TTL_WRAP, m_wrap);
    DDX_Check(pDX, IDC_TTL_FIT, m_fit);
    DDX_Text(pDX, IDC_TTL_OCCUPY, m_occupy);
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, m_occupy, 0, 100);
    DDX_Text(pDX, IDC_TTL_SHADOW_X, m_shadowX);
    if (m_checkValues)
        DDV_MinMaxInt(
            pDX, m_shadowX, -kTextPropertiesDialogShadowLimit, kTextPropertiesDialogShadowLimit);
    DDX_Text(pDX, IDC_TTL_SHADOW_Y, m_shadowY);
    if (m_checkValues)
        DDV_MinMaxInt(
            pDX, m_shadowY, -kTextPropertiesDialogShadowLimit, kTextPropertiesDialogShadowLimit);
    DDX_CBIndex(pDX, IDC_TTL_HALIGN, m_hAlign);
    DDX_CBIndex(pDX, IDC_TTL_VALIGN, m_vAlign);
    for (size_t i = 0; i < std::size(kTextPropertiesDialogOrders); ++i)
        DDX_OptionalRadio(pDX, kTextPropertiesDialogOrders[i].randomId, m_orders[i]);
    if (!pDX->m_bSaveAndValidate)
        return; // the lists follow in OnInitDialog, or on WM_CORVA_RELOAD_PROFILE
    // The pair lists may be empty before the options are loaded: the stored index stays.
    const ColorPairList* pairs = GetColorPairList(kTextPairList);
    const int pair = m_pair.GetCurSel();
    if (pairs && pair >= 0 && pair < static_cast<int>(pairs->size())) {
        // The index and both colours are written together so that they cannot drift apart.
        b.textPairIndex = pair;
        b.textColor = (*pairs)[static_cast<size_t>(pair)].crFirst;
        b.borderColor = (*pairs)[static_cast<size_t>(pair)].crSecond;
    }
    b.shadowColor = m_shadowColor.GetColor();
    b.textSource = m_source == 1 ? 1 : 0;
    b.text = m_text;
    b.shadowX = m_shadowX;
    b.shadowY = m_shadowY;
    b.angle = m_angle;
    // An empty combo selection is -1 and fails this test, which keeps the stored alignment.
    if (m_hAlign >= 0 && m_hAlign < static_cast<int>(std::size(kHorizontalFlags)))
        b.hAlignFlags = kHorizontalFlags[m_hAlign];
    if (m_vAlign >= 0 && m_vAlign < static_cast<int>(std::size(kVerticalFlags)))
        b.vAlignFlags = kVerticalFlags[m_vAlign];
    b.wordWrap = m_wrap ? 1 : 0;
    TakeStyles(b);
    b.fitToImage = m_fit ? 1 : 0;
    b.occupyPercent = m_occupy;
    b.font = m_font;
    for (size_t i = 0; i < std::size(kTextPropertiesDialogOrders); ++i)
        b.orderFlags[kTextPropertiesDialogOrders[i].flag] = m_orders[i] == 1 ? 1 : 0;
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TTL_FIELD);
    const LRESULT field = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    // Here, unlike the lists above, no selection is stored, as -1.
    b.fieldId = field >= 0
        ? static_cast<LONG>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(field), 0))
        : -1;
    if (IsItemMode())
        return; // an item's trees and pairs have no check marks to keep
    b.textStyleChoices
        = TreeChoices(::GetDlgItem(m_hWnd, IDC_TTL_STYLES), kTextPropertiesDialogValueMark);
    b.backChoices
        = TreeChoices(::GetDlgItem(m_hWnd, IDC_TTL_BACKS), kTextPropertiesDialogValueMark);
    // FillTrees fills both arrays, so a save must not come before it: the empty arrays would
    // replace the stored ids.
    b.textPairIds = DwordListFromArray(m_pairIds);
    b.gradientPairIds = DwordListFromArray(m_gradientPairIds);
}
