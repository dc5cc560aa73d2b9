// slideshow/setup/slide_item_settings_dialog.cpp
//
// An item's general page: its own delay (shown in whole seconds, kept in milliseconds), zoom
// limit and background, switched on and off as a whole by "Use preferred settings for this
// item".
#include "slideshow/setup/slide_item_settings_dialog.h"

#include "core/dialogs/options_dialog.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/setup/slideshow_general_page.h"

namespace {

constexpr UINT kGeneralTabText = 59661;
constexpr short kMaxDelaySeconds = 999;
constexpr short kMaxZoomPercent = 1000;

} // namespace

CSlideItemSettingsDlg::CSlideItemSettingsDlg(CSlideShowProfile* profile)
    : CSlideShowSetupPage(IDD_SLIDESHOW_ITEM_GENERAL, kGeneralTabText)
    , m_profile(profile)
{
    // The page keeps its switch (itemUsePreferred) itself; it has no box to disable a part.
    SetItemMode(IDD_SLIDESHOW_ITEM_GENERAL, nullptr, nullptr);
}

BOOL CSlideItemSettingsDlg::OnInitDialog()
{
    FillTextureHistory(::GetDlgItem(m_hWnd, IDC_GEN_TEXTURE));
    CSlideShowSetupPage::OnInitDialog();
    m_delaySpin.SetRange(1, kMaxDelaySeconds);
    m_delaySpin.SetPos(static_cast<int>(m_delay & 0xFFFF));
    m_zoomSpin.SetRange(1, kMaxZoomPercent);
    m_zoomSpin.SetPos(static_cast<int>(m_zoom & 0xFFFF));
    ApplyItemEnabling();
    return TRUE;
}

void CSlideItemSettingsDlg::ApplyPageRules()
{
    EnableBackgroundTexture(m_hWnd);
}

BOOL CSlideItemSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam)) {
        case IDC_GEN_COLOR_RADIO:
        case IDC_GEN_TEXTURE_RADIO:
            EnableBackgroundTexture(m_hWnd);
            return TRUE;
        case IDC_GEN_BROWSE:
            BrowseTexture(m_hWnd);
            return TRUE;
        default:
            break;
        }
    return CSlideShowSetupPage::OnCommand(wParam, lParam);
}

void CSlideItemSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ITEM_DELAY_SPIN, m_delaySpin);
    DDX_Control(pDX, IDC_ITEM_ZOOM_SPIN, m_zoomSpin);
    DDX_ColorCtrl(pDX, IDC_GEN_COLOR, m_color);
    CSlideShowSettings& s = m_profile->settings;
    if (!pDX->m_bSaveAndValidate) {
        m_usePreferred = s.itemUsePreferred ? 1 : 0;
        m_delay = s.itemDelayMs / 1000;
        m_zoom = s.zoomLimitPercent;
        m_useTexture = s.backgroundUseTexture ? 1 : 0;
        m_texture = s.backgroundTexture;
        m_color.SetColor(s.itemBackgroundColor);
    }
    DDX_Check(pDX, IDC_ITEM_USE_PREFERRED, m_usePreferred);
    // Typed values are taken as they are; only the spin buttons keep to their ranges.
    DDX_Text(pDX, IDC_ITEM_DELAY, m_delay);
    DDX_Text(pDX, IDC_ITEM_ZOOM, m_zoom);
    DDX_Radio(pDX, IDC_GEN_COLOR_RADIO, m_useTexture);
    DDX_CBString(pDX, IDC_GEN_TEXTURE, m_texture);
    if (!pDX->m_bSaveAndValidate)
        return;
    s.zoomLimitPercent = m_zoom;
    s.itemUsePreferred = m_usePreferred == BST_CHECKED ? 1 : 0;
    s.itemBackgroundColor = m_color.GetColor();
    s.itemDelayMs = m_delay * 1000;
    s.backgroundTexture = m_texture;
    s.backgroundUseTexture = m_useTexture == 1 ? 1 : 0;
    SaveTextureHistory(::GetDlgItem(m_hWnd, IDC_GEN_TEXTURE), m_texture);
}
