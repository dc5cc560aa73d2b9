// core/dialogs/caption_setup_dialog.cpp
//
// Caption blocks and their setup dialog. The place and the transparency are checked on OK:
// a percentage outside 0..100 or a transparency outside 0..255 keeps the dialog open with
// the focus on the field.
#include "core/dialogs/caption_setup_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/log_font.h"
#include "core/options.h"
#include "resources/corvan/options_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <cstdio>

namespace {

// The special fields a caption may show: the image's place in its list and its pages.
constexpr DWORD kCaptionSpecialKinds = 32 | 128 | 256 | 512;

} // namespace

// Gathers the image-view option globals into one block. WriteImageCaptionBlock is its mirror, so a
// field added to one must be added to the other or it is lost on the way back.
CaptionBlock ReadImageCaptionBlock()
{
    CaptionBlock b;
    b.rect = g_ImageViewRelativeRect;
    b.textColor = g_ImageViewTextColor;
    b.backColor = g_ImageViewTextBkColor;
    b.useBackColor = g_ImageViewUseBkColor != 0;
    b.font = g_ImageViewTextFont;
    b.alignHorz = g_ImageViewAlignHorz;
    b.alignVert = g_ImageViewAlignVert;
    b.templ = g_ImageViewTemplate;
    b.transparency = g_ImageCaptionsTransparency;
    return b;
}

// The same gathering for the full-screen globals, which are a separate set: changing one block
// does not affect the other.
CaptionBlock ReadFullScreenCaptionBlock()
{
    CaptionBlock b;
    b.rect = g_RelativeRect;
    b.textColor = g_TextColor;
    b.backColor = g_TextBkColor;
    b.useBackColor = g_UseClrBk != 0;
    b.font = g_TextFont;
    b.alignHorz = g_AlignHorz;
    b.alignVert = g_AlignVert;
    b.templ = g_Template;
    b.transparency = g_CaptionsTransparency;
    return b;
}

void WriteImageCaptionBlock(const CaptionBlock& b)
{
    g_ImageViewRelativeRect = b.rect;
    g_ImageViewTextColor = b.textColor;
    g_ImageViewTextBkColor = b.backColor;
    // Stored as exactly 1 or 0, whatever nonzero value the block carries.
    g_ImageViewUseBkColor = b.useBackColor ? 1 : 0;
    g_ImageViewTextFont = b.font;
    g_ImageViewAlignHorz = b.alignHorz;
    g_ImageViewAlignVert = b.alignVert;
    g_ImageViewTemplate = b.templ;
    g_ImageCaptionsTransparency = b.transparency;
}

void WriteFullScreenCaptionBlock(const CaptionBlock& b)
{
    g_RelativeRect = b.rect;
    g_TextColor = b.textColor;
    g_TextBkColor = b.backColor;
    g_UseClrBk = b.useBackColor ? 1 : 0;
    g_TextFont = b.font;
    g_AlignHorz = b.alignHorz;
    g_AlignVert = b.alignVert;
    g_Template = b.templ;
    g_CaptionsTransparency = b.transparency;
}

// Works on a copy of the block and spreads it into the plain int members that the data exchange
// needs.
CCaptionSetupDlg::CCaptionSetupDlg(CWnd* parent, CCorvaDoc* document, const CaptionBlock& block)
    : m_block(block)
    , m_document(document)
{
    InitModalIndirect(FindOptionsDialog(IDD_CAPTION_SETUP), parent);
    m_left = block.rect.left;
    m_top = block.rect.top;
    // In this rectangle, right holds the width and bottom the height, not the far edges: {10, 80,
    // 50, 15} starts at 10 and is 50 wide.
    m_width = block.rect.right;
    m_height = block.rect.bottom;
    m_transparency = static_cast<int>(block.transparency);
    // The box has entries 0 to 2, so a larger stored number falls back to 1 (Center) here and to 2
    // (Bottom) for the vertical one.
    m_alignHorz = block.alignHorz <= 2 ? static_cast<int>(block.alignHorz) : 1;
    m_alignVert = block.alignVert <= 2 ? static_cast<int>(block.alignVert) : 2;
    m_useBack = block.useBackColor ? 1 : 0;
}

BOOL CCaptionSetupDlg::OnInitDialog()
{
    // The order of the texts fixes the stored numbers: Left is 0, Center 1 and Right 2.
    for (const char* text : { "Left", "Center", "Right" })
        ::SendDlgItemMessage(
            m_hWnd, IDC_CAP_ALIGN_HORZ, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : { "Top", "Center", "Bottom" })
        ::SendDlgItemMessage(
            m_hWnd, IDC_CAP_ALIGN_VERT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    m_textColor.SetColor(m_block.textColor);
    m_backColor.SetColor(m_block.backColor);
    ::SetDlgItemText(m_hWnd, IDC_CAP_TEMPLATE, m_block.templ);
    // Editing the template works on the document, so the button is enabled only when there is one.
    EnableDlgItems(m_hWnd, m_document != nullptr, IDC_CAP_TEMPLATE_CHANGE, 0);
    ShowFont();
    // The base call comes last because its data exchange selects the alignments by index, which
    // needs the filled boxes.
    return CContextHelpDialog::OnInitDialog();
}

void CCaptionSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_ColorCtrl(pDX, IDC_CAP_TEXT_COLOR, m_textColor);
    DDX_ColorCtrl(pDX, IDC_CAP_BK_COLOR, m_backColor);
    DDX_CBIndex(pDX, IDC_CAP_ALIGN_HORZ, m_alignHorz);
    DDX_CBIndex(pDX, IDC_CAP_ALIGN_VERT, m_alignVert);
    DDX_Check(pDX, IDC_CAP_USE_BK, m_useBack);
    DDX_Text(pDX, IDC_CAP_TRANSPARENCY, m_transparency);
    // Each range check directly follows the exchange of its own field, since a failed check puts
    // the focus on the control exchanged last.
    if (m_checkValues)
        DDV_MinMaxInt(pDX, m_transparency, 0, 255);
    // Pairs each control with its member so that all four numbers share one exchange and one
    // range.
    const struct {
        int id;
        int* value;
    } place[] = { { IDC_CAP_LEFT, &m_left }, { IDC_CAP_TOP, &m_top }, { IDC_CAP_WIDTH, &m_width },
        { IDC_CAP_HEIGHT, &m_height } };
    for (const auto& field : place) {
        DDX_Text(pDX, field.id, *field.value);
        if (m_checkValues)
            DDV_MinMaxInt(pDX, *field.value, 0, 100);
    }
    if (!pDX->m_bSaveAndValidate)
        return;
    // Reached only when saving and after the checks that are switched on have passed. Width and
    // height go back into right and bottom, as the constructor took them out.
    m_block.rect = RECT { m_left, m_top, m_width, m_height };
    m_block.transparency = static_cast<DWORD>(m_transparency);
    // An index of -1 means nothing is selected; the fallbacks are the same as in the constructor.
    m_block.alignHorz = static_cast<DWORD>(m_alignHorz < 0 ? 1 : m_alignHorz);
    m_block.alignVert = static_cast<DWORD>(m_alignVert < 0 ? 2 : m_alignVert);
    m_block.useBackColor = m_useBack ? TRUE : FALSE;
    m_block.textColor = m_textColor.GetColor();
    m_block.backColor = m_backColor.GetColor();
}

BOOL CCaptionSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CAP_TEMPLATE_CHANGE:
        // Changes the dialog's own block, so cancelling the dialog later drops the new template as
        // well.
        if (EditTextTemplate(this, m_document, 7, kCaptionSpecialKinds, 0, TRUE, m_block.templ))
            ::SetDlgItemText(m_hWnd, IDC_CAP_TEMPLATE, m_block.templ);
        return TRUE;
    case IDC_CAP_FONT: {
        // Underline and strike-out may be chosen; the colour has its own button here.
        FontSpec font { m_block.font, m_textColor.GetColor() };
        // Only the font is taken over; the colour passed in is the button's current one and stays
        // there. ShowFont must follow, as the description is not part of the data exchange.
        if (font.Choose(m_hWnd, kChooseFontEffects | kChooseFontNoColor) == 1) {
            m_block.font = font.lf;
            ShowFont();
        }
        return TRUE;
    }
    default:
        return CContextHelpDialog::OnCommand(wParam, lParam);
    }
}

void CCaptionSetupDlg::ShowFont()
{
    char text[96];
    // lfHeight is negative when it gives the character height and positive for the cell height, so
    // the sign is dropped: -16 reads "16 pixels". A weight of 700 is the standard bold.
    std::snprintf(text, sizeof text, "%s, %d pixels%s%s", m_block.font.lfFaceName,
        m_block.font.lfHeight < 0 ? -m_block.font.lfHeight : m_block.font.lfHeight,
        m_block.font.lfWeight >= 700 ? ", bold" : "", m_block.font.lfItalic ? ", italic" : "");
    ::SetDlgItemText(m_hWnd, IDC_CAP_FONT_TEXT, text);
}

BOOL EditCaptionBlock(CWnd* parent, CCorvaDoc* document, CaptionBlock& block)
{
    CCaptionSetupDlg dlg(parent, document, block);
    // The caller's block is replaced only on OK. Any other ending returns FALSE and leaves it
    // unchanged, including template and font changes already made in the dialog.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    block = dlg.m_block;
    return TRUE;
}
