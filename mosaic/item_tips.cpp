// mosaic/item_tips.cpp
//
// The grid's item tool tips. A view has one tip window with one tool; as the pointer moves
// the tool follows the row under it (its rectangle the row's, clipped to the client area),
// and the text is asked for only when the tip is about to show: the tool-tip template of the
// document's kind ("ToolTipTemplateAlbum" for albums, "ToolTipTemplate" else) expanded for
// the row's item. "ShowTT" off shows no tips at all.
#include "album/item_template_fields.h"
#include "core/options.h"
#include "core/text_template.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

namespace {

// The row's rectangle clipped to the client area; empty for no row.
RECT TipRect(CMosaicBaseView* view, int index)
{
    RECT rect {};
    if (index < 0 || !view->GetItemRect(index, &rect))
        return RECT {};
    RECT client {};
    ::GetClientRect(view->m_hWnd, &client);
    RECT clipped {};
    ::IntersectRect(&clipped, &rect, &client);
    return clipped;
}

} // namespace

CString CMosaicBaseView::BuildItemTip(int index)
{
    CString out;
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = index >= 0 ? GetItemData(index) : nullptr;
    FieldMaskSet* masks = nullptr;
    if (doc)
        doc->GetFieldMasks(&masks);
    if (!doc || !item || !masks)
        return out;
    ComPtr<ITextTemplate> engine;
    if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())) || !engine)
        return out;
    {
        // The thumbnail worker may be reading the same record meanwhile.
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        // A file that cannot be read has no tip: its size and dimensions would be wrong.
        CString path;
        doc->ResolveItemPath(path, item->m_path);
        if (item->m_fileInfo.filled || item->ReadFileInfo(path)) {
            const CString& templ = doc->IsAlbum() ? g_ToolTipTemplateAlbum : g_ToolTipTemplate;
            const CItemTemplateFields fields(*masks, doc, *item, doc->IsParkingDocument());
            engine->Expand(GetTipMode(), &fields, nullptr, templ, &out);
        }
    }
    return out;
}

void CMosaicBaseView::DestroyItemTip()
{
    if (m_itemTip)
        ::DestroyWindow(m_itemTip);
    m_itemTip = nullptr;
    m_tipIndex = -1;
}

LRESULT CMosaicBaseView::OnMouseMoveMessage(WPARAM wParam, LPARAM lParam)
{
    if (!g_ShowTT) {
        DestroyItemTip();
        return Default();
    }
    if (!m_itemTip) {
        m_itemTip = ::CreateWindowEx(0, TOOLTIPS_CLASS, nullptr,
            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
            CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
        if (!m_itemTip)
            return Default();
        TOOLINFO tool {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_CENTERTIP;
        tool.hwnd = m_hWnd;
        tool.uId = kItemTipToolId;
        tool.lpszText = LPSTR_TEXTCALLBACK;
        ::SendMessage(m_itemTip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
        // The template's line breaks are kept up to half the screen's width.
        ::SendMessage(m_itemTip, TTM_SETMAXTIPWIDTH, 0, ::GetSystemMetrics(SM_CXSCREEN) / 2);
        m_tipIndex = -1;
    }
    POINT point { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    int index = -1;
    ItemFromPoint(point, &index);
    if (index != m_tipIndex) {
        // Another row: the old tip goes, and the tool stands on the new row.
        m_tipIndex = index;
        ::SendMessage(m_itemTip, TTM_POP, 0, 0);
        TOOLINFO tool {};
        tool.cbSize = sizeof tool;
        tool.hwnd = m_hWnd;
        tool.uId = kItemTipToolId;
        tool.rect = TipRect(this, index);
        ::SendMessage(m_itemTip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&tool));
    }
    MSG relayed {};
    relayed.hwnd = m_hWnd;
    relayed.message = WM_MOUSEMOVE;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    relayed.pt = point;
    ::ClientToScreen(m_hWnd, &relayed.pt);
    ::SendMessage(m_itemTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    return Default();
}

void CMosaicBaseView::OnItemTipText(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_itemTip || pNotify->hwndFrom != m_itemTip)
        return;
    auto* info = reinterpret_cast<NMTTDISPINFO*>(pNotify);
    m_tipText = BuildItemTip(m_tipIndex);
    info->lpszText = const_cast<LPSTR>(m_tipText.GetString()); // the tip copies it
}
