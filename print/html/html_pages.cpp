// print/html/html_pages.cpp
//
// The gallery's page windows: they only relay. What a control means to the settings is the
// generator's ExchangePage; what a page adds is the kind buttons' notice to the editor and the
// buttons that open the advanced dialogs.
#include "print/html/html_pages.h"

#include "batch/param_bag.h"
#include "batch/wizard_messages.h"
#include "core/string_resources.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "print/html/html_generator.h"
#include "resources/corvan/html_gallery_dialogs.h"

#include <cstdlib>

namespace {

// These ids reach OnPageCommand as the low word of a WM_COMMAND, so each must match its button in
// the dialog templates.
constexpr WORD kBaseAdvanced = 2119;
constexpr WORD kThumbsFrameAdvanced = 1717;
constexpr WORD kImageFrameAdvanced = 1718;
constexpr WORD kSlideshowAdvanced = 1754;

// Rows are matched on dialog and box together, because a box id can recur: 2594 stands under both
// the table page and the advanced slideshow dialog.
struct TextLimit {
    UINT dialog;
    int box;
    int limit;
};

// dialog, edit box, most characters it takes
const TextLimit kTextLimits[] = {
    { IDD_HTML_BASE, 1656, 260 },
    { IDD_HTML_BASE, 1652, kHtmlTextLimit },
    { IDD_HTML_BASE, 1653, kHtmlTextLimit },
    { IDD_HTML_BASE, 1654, kHtmlTextLimit },
    { IDD_HTML_BASE, 1655, kHtmlTextLimit },
    { IDD_HTML_TABLE, 2594, kHtmlTextLimit },
    { IDD_HTML_FRAMES, 2595, kHtmlTextLimit },
    { IDD_HTML_FRAMES, 2596, kHtmlTextLimit },
    { IDD_HTML_FRAMES, 1707, 260 },
    { IDD_HTML_FRAMES, 1708, 260 },
    { IDD_HTML_SLIDESHOW_ADVANCED, 2594, kHtmlTextLimit },
};

class CHtmlTypeDlg : public CHtmlPageDlg {
public:
    CHtmlTypeDlg()
        : CHtmlPageDlg(IDD_HTML_TYPE, 11000)
    {
    }

protected:
    BOOL OnPageCommand(WORD id, WORD code) override
    {
        // Returning FALSE is what lets CHtmlPageDlg::OnCommand pass the command on to the
        // generator, so any id not handled here must end that way.
        if (code != BN_CLICKED || id < 1627 || id > 1629 || !m_generator)
            return FALSE;
        // The kind decides which of the step's pages exist: the host reads them again, and
        // the wizard offers Finish at once for a slideshow.
        m_generator->ExchangePage(m_hWnd, m_dialogId, 1, 0, 0);
        // The kind has to be taken before these messages go out, since HtmlPageWizardButtons reads
        // it back from the generator when a page is asked for its buttons.
        HWND parent = ::GetParent(m_hWnd);
        ::SendMessage(parent, GetScenarioFunctionTabStatusMessage(), 0, 0);
        ::SendMessage(parent, GetWizardButtonStatusMessage(), 0, 0);
        return TRUE;
    }
};

class CHtmlBaseDlg : public CHtmlPageDlg {
public:
    CHtmlBaseDlg()
        : CHtmlPageDlg(IDD_HTML_BASE, 11200)
    {
    }

protected:
    BOOL OnPageCommand(WORD id, WORD code) override
    {
        if (code != BN_CLICKED || id != kBaseAdvanced)
            return FALSE;
        // The result can be ignored: the dialog shares this page's generator and hands its values
        // over itself on OK.
        RunModal(IDD_HTML_ADVANCED, 11300, 0);
        return TRUE;
    }
};

class CHtmlFramesDlg : public CHtmlPageDlg {
public:
    CHtmlFramesDlg()
        : CHtmlPageDlg(IDD_HTML_FRAMES, 11500)
    {
    }

protected:
    BOOL OnPageCommand(WORD id, WORD code) override
    {
        if (code != BN_CLICKED || (id != kThumbsFrameAdvanced && id != kImageFrameAdvanced))
            return FALSE;
        // One template serves both frames, so the selector tells them apart: button 1717 gives 1
        // and button 1718 gives 0.
        RunModal(IDD_HTML_FRAME_SETTINGS, 11700, id == kThumbsFrameAdvanced ? 1 : 0);
        return TRUE;
    }
};

class CHtmlSlideshowDlg : public CHtmlPageDlg {
public:
    CHtmlSlideshowDlg()
        : CHtmlPageDlg(IDD_HTML_SLIDESHOW, 11800)
    {
    }

protected:
    BOOL OnPageCommand(WORD id, WORD code) override
    {
        if (code != BN_CLICKED || id != kSlideshowAdvanced)
            return FALSE;
        RunModal(IDD_HTML_SLIDESHOW_ADVANCED, 11900, 0);
        return TRUE;
    }
};

// The advanced dialogs: filled when they open, taken on OK.
class CHtmlModalDlg : public CHtmlPageDlg {
public:
    CHtmlModalDlg(UINT dialogId, int helpId, LPARAM selector, CWnd* parent)
        : CHtmlPageDlg(dialogId, helpId)
        , m_selector(selector)
    {
        // This only records the template and the parent. The window appears in DoModal, which
        // leaves RunModal time to call SetObjects first.
        InitModalIndirect(FindHtmlGalleryDialog(dialogId), parent);
    }

    BOOL OnInitDialog() override
    {
        CHtmlPageDlg::OnInitDialog();
        // The base call must come first, and the controls exist by now. A failed fill does not
        // stop the dialog from opening.
        FillControls(m_selector);
        return TRUE;
    }

    void OnOK() override
    {
        // When a check or the taking fails, the dialog stays open with the user's entries, so they
        // can be corrected or cancelled.
        if (SUCCEEDED(TakeValues(TRUE, m_selector)))
            EndDialog(IDOK);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // For WM_DRAWITEM wParam is the control's id. Button 1675 shows the number held in control
        // 1682, button 1684 the one in 1685.
        if (message == WM_DRAWITEM && lParam && (wParam == 1675 || wParam == 1684)) {
            DrawSwatch(
                reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), wParam == 1675 ? 1682 : 1685);
            return TRUE;
        }
        return CHtmlPageDlg::WindowProc(message, wParam, lParam);
    }

private:
    // A colour button shows its colour, or the button face while it is switched off.
    void DrawSwatch(const DRAWITEMSTRUCT* item, int numberId)
    {
        // A 32-bit colour needs at most ten decimal digits, so the buffer has room to spare.
        char text[32] = {};
        ::GetDlgItemText(m_hWnd, numberId, text, sizeof text);
        // The text is a COLORREF in decimal with red in the low byte: "255" paints pure red, and
        // an empty text parses as 0, which is black.
        const COLORREF color = ::IsWindowEnabled(item->hwndItem)
            ? static_cast<COLORREF>(std::strtoul(text, nullptr, 10))
            : ::GetSysColor(COLOR_BTNFACE);
        HBRUSH frame = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOWTEXT));
        HBRUSH fill = ::CreateSolidBrush(color);
        // A copy is needed because InflateRect changes it. The first fill covers the whole button
        // and the second a rectangle 2 pixels smaller on each side, so a 40 by 20 button keeps a
        // 2-pixel border around a 36 by 16 swatch.
        RECT r = item->rcItem;
        ::FillRect(item->hDC, &r, frame);
        ::InflateRect(&r, -2, -2);
        ::FillRect(item->hDC, &r, fill);
        ::DeleteObject(fill);
        ::DeleteObject(frame);
    }

    // Used for both filling and taking, so the values return to the same set they came from.
    LPARAM m_selector;
};

} // namespace

DWORD HtmlPageWizardButtons(CHtmlGenerator* generator, UINT dialogId)
{
    // A slideshow makes no thumbnails, so the thumbnail pages after Properties do not apply
    // and Properties ends the wizard. The pages before it keep Next: Finish there would leave
    // the output folder and the slideshow's own page out of reach.
    DWORD kind = 0;
    // Both ids count, because the slideshow's own page sits inside the Properties container and
    // either window can be asked.
    const bool properties = dialogId == IDD_HTML_PROPERTIES || dialogId == IDD_HTML_SLIDESHOW;
    // Without a generator, or when the kind cannot be read, the answer falls through to Back and
    // Next.
    if (properties && generator && SUCCEEDED(generator->GetKind(&kind)) && kind == 3)
        return kWizardWantsBack | kWizardWantsFinish;
    return kWizardWantsBack | kWizardWantsNext;
}

// The caller owns the returned object and must give it a generator through SetObjects, or
// FillControls and TakeValues answer E_FAIL. The advanced dialogs are not made here but by
// RunModal.
CHtmlPageDlg* NewHtmlPage(UINT dialogId)
{
    switch (dialogId) {
    case IDD_HTML_TYPE:
        return new CHtmlTypeDlg;
    case IDD_HTML_OUTPUT:
        return new CHtmlPageDlg(IDD_HTML_OUTPUT, 11100);
    case IDD_HTML_BASE:
        return new CHtmlBaseDlg;
    case IDD_HTML_PROPERTIES:
        return new CHtmlPageDlg(IDD_HTML_PROPERTIES, 0);
    case IDD_HTML_TABLE:
        return new CHtmlPageDlg(IDD_HTML_TABLE, 11400);
    case IDD_HTML_FRAMES:
        return new CHtmlFramesDlg;
    case IDD_HTML_SLIDESHOW:
        return new CHtmlSlideshowDlg;
    }
    return nullptr;
}

CHtmlPageDlg::CHtmlPageDlg(UINT dialogId, int helpId)
    : m_dialogId(dialogId)
{
    // The base gets no template here; CreatePage or CHtmlModalDlg supplies it later, so a page can
    // exist without a window.
    m_nIDHelp = static_cast<UINT>(helpId);
}

CHtmlPageDlg::~CHtmlPageDlg()
{
    // The window is destroyed while this class's members and overrides still exist; by the time
    // the base destructor runs, messages could no longer reach them.
    if (IsLive())
        DestroyWindow();
}

void CHtmlPageDlg::SetObjects(CHtmlGenerator* generator, CParamBag* bag)
{
    // A window that is already open keeps its old contents until FillControls is called.
    m_generator = ComPtr<CHtmlGenerator>(generator);
    m_bag = ComPtr<CParamBag>(bag);
}

BOOL CHtmlPageDlg::IsLive() const
{
    return m_hWnd && ::IsWindow(m_hWnd);
}

BOOL CHtmlPageDlg::CreatePage(HWND parent)
{
    // Only the window is made here; the caller fills it separately, after SetObjects.
    const DLGTEMPLATE* page = FindHtmlGalleryDialog(m_dialogId);
    return page && parent && CreateIndirect(page, CWnd::FromHandle(parent));
}

HRESULT CHtmlPageDlg::FillControls(LPARAM selector)
{
    if (!m_generator || !IsLive())
        return E_FAIL;
    // EM_LIMITTEXT restrains what the user enters, not text set by the program, so DoDataExchange
    // checks the same table again.
    for (const TextLimit& t : kTextLimits)
        if (t.dialog == m_dialogId)
            ::SendDlgItemMessage(m_hWnd, t.box, EM_LIMITTEXT, static_cast<WPARAM>(t.limit), 0);
    return m_generator->ExchangePage(m_hWnd, m_dialogId, 0, selector, 0);
}

HRESULT CHtmlPageDlg::TakeValues(BOOL check, LPARAM selector)
{
    if (!m_generator || !IsLive())
        return E_FAIL;
    // This runs DoDataExchange in the saving direction. A refusal returns before phase 1, so none
    // of the page's values are taken.
    if (!UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    return m_generator->ExchangePage(m_hWnd, m_dialogId, 1, selector, 0);
}

INT_PTR CHtmlPageDlg::RunModal(UINT dialogId, int helpId, LPARAM selector)
{
    CHtmlModalDlg dialog(dialogId, helpId, selector, this);
    // The objects must be set before DoModal, because OnInitDialog already fills the controls from
    // the generator.
    dialog.SetObjects(m_generator.Get(), m_bag.Get());
    return dialog.DoModal();
}

BOOL CHtmlPageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The page's own handler goes first, then the generator's phase 2, then the base class. Only
    // S_OK counts as taken there; S_FALSE or a failure lets the base see the command.
    if (OnPageCommand(LOWORD(wParam), HIWORD(wParam)))
        return TRUE;
    if (m_generator
        && m_generator->ExchangePage(m_hWnd, m_dialogId, 2, static_cast<LPARAM>(wParam), lParam)
            == S_OK)
        return TRUE;
    return CContextHelpDialog::OnCommand(wParam, lParam);
}

void CHtmlPageDlg::DoDataExchange(CDataExchange* pDX)
{
    // Nothing happens in the loading direction, since FillControls puts the values into the
    // controls.
    if (!pDX->m_bSaveAndValidate || !m_checkValues || !m_generator)
        return;
    // Texts the pages could not hold (pasted or typed past the box's limit) are refused with
    // the framework's message before anything is taken.
    for (const TextLimit& t : kTextLimits) {
        if (t.dialog != m_dialogId)
            continue;
        // The text is read only to be measured. DDX_Text also records the box, so a failing
        // DDV_MaxChars puts the focus there: 260 characters in box 1656 pass, 261 are refused.
        CString text;
        DDX_Text(pDX, t.box, text);
        DDV_MaxChars(pDX, text, t.limit);
    }
    HWND focus = nullptr;
    CString message;
    // In phase 3 the two parameters are addresses the generator can fill with the control at fault
    // and a message. The values are refused only if the call fails and names a control.
    if (SUCCEEDED(m_generator->ExchangePage(m_hWnd, m_dialogId, 3, reinterpret_cast<LPARAM>(&focus),
            reinterpret_cast<LPARAM>(&message)))
        || !focus)
        return;
    if (!message.IsEmpty())
        AppMessageBox(m_hWnd, message, MB_ICONSTOP);
    // Fail throws and moves the focus to the control recorded by PrepareCtrl, so it has to come
    // last.
    pDX->PrepareCtrl(::GetDlgCtrlID(focus));
    pDX->Fail();
}

LRESULT CHtmlPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number comes from a call at run time, so it cannot be a case label.
    if (message == GetWizardButtonStatusMessage())
        return static_cast<LRESULT>(HtmlPageWizardButtons(m_generator.Get(), m_dialogId));
    return CContextHelpDialog::WindowProc(message, wParam, lParam);
}
