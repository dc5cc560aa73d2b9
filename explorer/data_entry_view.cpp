// explorer/data_entry_view.cpp
//
// The data entry view and its pages: the tabs, the pages' categories and context menus, and
// the hints and commands that reach the values of the items. The entry forms made from the
// field list, with their one-column layout, are entry_form.cpp's.
#include "explorer/data_entry_view.h"

#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "core/clipboard_formats.h"
#include "core/frame/master_frame.h"
#include "core/item_slideshow_hook.h"
#include "core/record_sound_hook.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "explorer/categories_panel.h"
#include "explorer/customize_entry_dialog.h"
#include "explorer/data_doc.h"
#include "explorer/internal/mosaic_entry_document.h"
#include "imagefile/image_file_dialogs.h"
#include "mosaic/edit_list_view.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

#include <algorithm>
#include <iterator>

// Shows the field values of the chosen items on tabbed pages and takes the user's edits back. The
// tab control doubles as the list of pages: a tab's lParam holds its page pointer, and GetPages
// and GetPageOfTab read it from there. Items arrive as document hints in OnUpdate and go through
// SetItemsOfAll to the pages, whose values object loads, edits and saves them. Commands reach
// OnCommand by way of OnCmdMsg or a page's context menu and act on m_current, the page of the
// selected tab. OnInitialUpdate must have built the tabs before pages can receive items, and
// SelectTab saves the page being left before it shows the next one.
IMPLEMENT_DYNCREATE(CDataEntryView, CFormView)

namespace {

// Null entries are dropped, so the result can be shorter than the array. The pointers are
// borrowed: no reference is added here.
std::vector<CBaseItem*> ItemsOf(const CPtrArray& items)
{
    std::vector<CBaseItem*> out;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        if (auto* item = static_cast<CBaseItem*>(items[i]))
            out.push_back(item);
    return out;
}

} // namespace

// ---- the pages ------------------------------------------------------------------------------

CDataEntryPage::CDataEntryPage() = default;

CDataEntryPage::~CDataEntryPage() = default;

void CDataEntryPage::EnableAll(BOOL enable)
{
    m_enabled = enable;
    ::EnableWindow(m_hWnd, enable);
}

// A null list means that no record is shown and empties the fields; an empty list does not clear
// them here. The vector is a local of SetItemsOfAll, so its address must not be kept after the
// call.
void CDataEntryPage::SetItems(const std::vector<CBaseItem*>* items)
{
    if (!m_values)
        return;
    m_values->SetItems(items);
    if (!items)
        m_values->ClearFields(TRUE);
    ShowValues();
}

BOOL CDataEntryPage::SaveChanges(BOOL silent)
{
    // A page without values has nothing to lose, so it counts as saved.
    if (!m_values)
        return TRUE;
    const BOOL saved = m_values->SaveChanges(silent);
    // After a refused save the controls are filled again from the values, so the page shows what
    // is really held.
    if (!saved)
        ShowValues();
    return saved;
}

void CDataEntryPage::RefillCategories()
{
    if (!m_values)
        return;
    // While this flag is set, TakeCategoryCheck drops the list's notifications, so changes made by
    // the refill are not taken for the user's clicks.
    m_loading = TRUE;
    m_values->RefillCategories();
    m_loading = FALSE;
    ShowValues();
}

BOOL CDataEntryPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A menu command has a zero high word and no control window in lParam. It goes up to the view,
    // whose OnCommand knows the entry form commands; notifications from the page's own controls
    // carry a window handle and stay here.
    if (HIWORD(wParam) == 0 && lParam == 0)
        return static_cast<BOOL>(::SendMessage(::GetParent(m_hWnd), WM_COMMAND, wParam, lParam));
    return CDialog::OnCommand(wParam, lParam);
}

void CDataEntryPage::ShowContextMenu(POINT screen)
{
    struct Entry {
        UINT id;
        LPCTSTR text;
    };
    static const Entry kEntries[] = { { kCommandSaveData, "&Save" },
        { kCommandCutAllFields, "Cu&t All Fields" }, { kCommandCopyAllFields, "&Copy All Fields" },
        { kCommandPasteAllFields, "&Paste All Fields" },
        { kCommandClearAllFields, "C&lear All Fields" },
        { kCommandUndoAllChanges, "&Undo All Changes" }, { kCommandFields, "&Fields..." },
        { kCommandFont, "Fo&nt..." }, { kCommandCustomize, "Customi&ze..." },
        { kCommandRecordSound, "&Record Sound..." } };
    HMENU menu = ::CreatePopupMenu();
    for (const Entry& entry : kEntries)
        ::AppendMenu(menu, MF_STRING, entry.id, entry.text);
    const BOOL readOnly = m_adapter && m_adapter->IsReadOnly();
    // Both states are read once, before the menu opens; a clipboard change while it is open does
    // not alter the greying.
    const BOOL pasteable = IsFieldDataOnClipboard();
    for (UINT id : { kCommandPasteAllFields, kCommandClearAllFields, kCommandUndoAllChanges }) {
        const BOOL grey = readOnly || (id == kCommandPasteAllFields && !pasteable);
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
    }
    CFrameWnd* frame = m_doc ? m_doc->GetFrame() : nullptr;
    // With TPM_RETURNCMD the choice comes back as the result instead of as a message, and 0 means
    // the menu was dismissed. The command is then sent to the frame, so it takes the same route as
    // one from the main menu.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu,
        TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (chosen && frame)
        ::SendMessage(frame->m_hWnd, WM_COMMAND, chosen, 0);
}

LRESULT CDataEntryPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The menu opens on release, and the capture taken here ties that release to a press on this
    // page. Both messages end here, so the default handling does not raise a context menu message
    // of its own.
    if (message == WM_RBUTTONDOWN) {
        ::SetCapture(m_hWnd);
        return 0;
    }
    if (message == WM_RBUTTONUP && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        // The casts to short keep the sign: with the mouse captured, the release can lie left of
        // or above the page. A low word of 0xFFFB must read as -5, not 65531.
        POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        ::ClientToScreen(m_hWnd, &at);
        ShowContextMenu(at);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// The message is sent, not posted, so the view has finished mirroring the checks when this
// returns. The window handle tells MirrorCategoryChecks which page is the source.
void CDataEntryPage::NotifyCategoryChecks()
{
    ::SendMessage(::GetParent(m_hWnd), WM_CORVA_CATEGORY_CHECK_CHANGED,
        reinterpret_cast<WPARAM>(m_hWnd), GetMode() == 3 ? 1 : 0);
}

// To be called once for a list, since a further call would insert another column.
void CDataEntryPage::PrepareCategoryList(HWND list)
{
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    LVCOLUMN column {};
    column.mask = LVCF_WIDTH;
    column.cx = 300;
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
}

// Row i of the list is row i of GetCategoryRows. ShowCategoryChecks and TakeCategoryCheck use that
// index directly, so the list must not be sorted on its own.
void CDataEntryPage::FillCategoryList(HWND list)
{
    ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    const auto& rows = m_values->GetCategoryRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        LVITEM row {};
        row.mask = LVIF_TEXT | LVIF_PARAM;
        row.iItem = static_cast<int>(i);
        // LVITEM declares the text as writable because it also serves for reading items; an
        // insertion does not write to it.
        row.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(rows[i].first));
        row.lParam = static_cast<LPARAM>(rows[i].second);
        ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
    }
}

void CDataEntryPage::ShowCategoryChecks(HWND list)
{
    // Two check images only: an undecided row shows unticked.
    for (size_t row = 0; row < m_values->GetCategoryRows().size(); ++row) {
        // The state image index sits in bits 12 to 15: image 1, unticked, gives 0x1000 and image
        // 2, ticked, gives 0x2000.
        LVITEM item {};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(
            m_values->GetCategoryCheck(row) == CategoryCheck::Checked ? 2 : 1);
        ::SendMessage(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
}

void CDataEntryPage::TakeCategoryCheck(const NMLISTVIEW* change)
{
    // Changes of focus or selection leave the state image bits alone and are passed over. Ticking
    // a row goes from 0x1000 to 0x2000: the difference, 0x3000, lies within the mask, and 0x2000
    // >> 12 is 2, so the row counts as checked.
    if (m_loading || !m_values || !(change->uChanged & LVIF_STATE)
        || !((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
        return;
    const BOOL checked = ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
    m_values->SetCategoryCheck(static_cast<size_t>(change->iItem),
        checked ? CategoryCheck::Checked : CategoryCheck::Unchecked);
    // This has to follow SetCategoryCheck, because the view copies the checks from this page's
    // values, not from the list control.
    NotifyCategoryChecks();
}

// ---- the view ------------------------------------------------------------------------------

CDataEntryView::CDataEntryView()
    : CFormView(FindSearchDialog(IDD_DATA_ENTRY_VIEW))
{
}

// Defined where categories_panel.h is included: the unique_ptr needs the complete panel type to
// delete it.
CDataEntryView::~CDataEntryView() = default;

// Null when no document is attached or it is of another kind; callers have to check.
CMosaicDoc* CDataEntryView::GetMosaicDoc() const
{
    return dynamic_cast<CMosaicDoc*>(m_pDocument);
}

// The pages come in tab order, and pages that were not created for this document are absent, so
// callers need no test for a missing panel or custom form.
std::vector<CDataEntryPage*> CDataEntryView::GetPages()
{
    std::vector<CDataEntryPage*> pages;
    for (int tab = 0; tab < GetTabCount(); ++tab)
        pages.push_back(GetPageOfTab(tab));
    return pages;
}

// The new tab goes to the end. The tab holds a bare pointer, so the page must live as long as its
// tab. Its window must already exist; it stays hidden and disabled until SelectTab chooses it.
void CDataEntryView::AddTab(CDataEntryPage* page, UINT textId)
{
    HWND tab = ::GetDlgItem(m_hWnd, IDC_DATA_ENTRY_TAB);
    TCITEM item {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    CString text = LoadResString(textId);
    item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(text));
    item.lParam = reinterpret_cast<LPARAM>(page);
    ::SendMessage(
        tab, TCM_INSERTITEM, static_cast<WPARAM>(GetTabCount()), reinterpret_cast<LPARAM>(&item));
    ::ShowWindow(page->m_hWnd, SW_HIDE);
    page->EnableAll(FALSE);
}

void CDataEntryView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    CMosaicDoc* doc = GetMosaicDoc();
    // A window on m_all means the tabs are already built; a second initial update would otherwise
    // add them again.
    if (!doc || m_all.m_hWnd)
        return;
    m_album = doc->IsAlbum();
    // Six horizontal dialog units in pixels: with a base width of 8 this is 6 * 8 / 4 = 12.
    const int margin = 6 * LOWORD(GetDialogBaseUnits()) / 4;
    m_all.CreateForm(this, doc, margin, 0);
    AddTab(&m_all, 59952);
    // The category and custom field tabs exist for albums alone. An album thus has four tabs with
    // Exif at index 2, while another document has two with Exif at index 1.
    if (m_album) {
        m_panel = std::make_unique<CCategoriesPanel>();
        m_panel->CreatePanel(this, doc);
        AddTab(m_panel.get(), 59473);
    }
    m_exif.CreateForm(this, doc, margin, 0);
    AddTab(&m_exif, 59956);
    if (m_album) {
        m_custom.CreateForm(this, doc, margin, 0);
        AddTab(&m_custom, 59955);
    }
    // Since a tab index means different pages in the two cases, each has its own setting. An index
    // beyond the tabs present falls back to the first tab.
    const DWORD saved = ReadSettingDword("General", m_album ? "LastDETabAlbum" : "LastDETab", 0);
    PlacePages();
    SelectTab(static_cast<int>(saved) < GetTabCount() ? static_cast<int>(saved) : 0);
}

int CDataEntryView::GetTabCount() const
{
    return static_cast<int>(
        ::SendDlgItemMessage(m_hWnd, IDC_DATA_ENTRY_TAB, TCM_GETITEMCOUNT, 0, 0));
}

int CDataEntryView::GetCurrentTab() const
{
    return static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_DATA_ENTRY_TAB, TCM_GETCURSEL, 0, 0));
}

// Null when the control has no such tab, for example for index -1, which GetCurrentTab returns
// when nothing is selected.
CDataEntryPage* CDataEntryView::GetPageOfTab(int tab) const
{
    TCITEM item {};
    item.mask = TCIF_PARAM;
    if (!::SendDlgItemMessage(m_hWnd, IDC_DATA_ENTRY_TAB, TCM_GETITEM, static_cast<WPARAM>(tab),
            reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<CDataEntryPage*>(item.lParam);
}

void CDataEntryView::SelectTab(int tab)
{
    // Null on the first call, when there is no page to leave. Otherwise the save comes before the
    // page is hidden and disabled, and the switch goes on whatever the save returns.
    if (m_current) {
        // The forms that edit values keep nothing unsaved behind a hidden tab.
        if (m_current->GetMode() == 0 || m_current->GetMode() == 1)
            m_current->SaveChanges(TRUE);
        ::ShowWindow(m_current->m_hWnd, SW_HIDE);
        m_current->EnableAll(FALSE);
    }
    ::SendDlgItemMessage(m_hWnd, IDC_DATA_ENTRY_TAB, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    m_current = GetPageOfTab(tab);
    if (!m_current)
        return;
    m_current->EnableAll(TRUE);
    ::SetWindowPos(
        m_current->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The page left behind may just have saved into the same items, so the page now shown reads
    // them again instead of showing its earlier values.
    if ((m_current->GetMode() == 0 || m_current->GetMode() == 1) && m_current->GetValues())
        m_current->GetValues()->TransferData(FALSE, FALSE), m_current->ShowValues();
}

void CDataEntryView::PlacePages()
{
    // Size messages can arrive while the view is still being created, before the tab control
    // exists.
    HWND tab = ::GetDlgItem(m_hWnd, IDC_DATA_ENTRY_TAB);
    if (!tab)
        return;
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    // Measured once, then kept. TCM_ADJUSTRECT with TRUE grows a display area into the window that
    // would hold it, so the growth over 100 is the height of the strip and its borders: a result
    // 128 high gives 28. The strip gets at least 20.
    if (m_tabHeight == 0) {
        RECT area { 0, 0, 100, 100 };
        ::SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
        m_tabHeight = std::max<int>(20, (area.bottom - area.top) - 100);
    }
    // The scroll size equals the client area, so the view itself has nothing to scroll; the pages
    // fill the space above the tab strip.
    SetScrollSizes(MM_TEXT, SIZE { client.right, client.bottom });
    ::MoveWindow(tab, 0, client.bottom - m_tabHeight, client.right, m_tabHeight, TRUE);
    // The lower bound covers a view shorter than the strip: 15 - 28 would give a height of -13.
    for (CDataEntryPage* page : GetPages())
        ::MoveWindow(
            page->m_hWnd, 0, 0, client.right, std::max<int>(0, client.bottom - m_tabHeight), TRUE);
}

void CDataEntryView::LoadSelection()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    // The thumbnails' view of the window; a view that does not say its style is passed over.
    CView* source = doc->GetMosaicView();
    // Without a usable view from the document, the first mosaic view in its list is asked. If
    // there is none either, the array stays empty and the pages are cleared.
    if (!dynamic_cast<CMosaicBaseView*>(source)) {
        source = nullptr;
        for (POSITION pos = doc->GetFirstViewPosition(); pos && !source;)
            if (auto* view = dynamic_cast<CMosaicBaseView*>(doc->GetNextView(pos)))
                source = view;
    }
    CPtrArray items;
    if (source)
        doc->QueryView(source, kHintCollectChosenItems, reinterpret_cast<DWORD_PTR>(&items));
    if (items.GetSize() > 0) {
        for (CDataEntryPage* page : GetPages())
            page->EnableAll(TRUE);
        SetItemsOfAll(&items);
        // The references gathered with the items are given back after the pages have received
        // them; released earlier, the items could be gone before the pages take them.
        ReleaseItems(items);
        return;
    }
    // With nothing chosen, the pages are emptied and disabled, the current one included, so
    // nothing can be typed without a record to take it.
    SetItemsOfAll(nullptr);
    for (CDataEntryPage* page : GetPages()) {
        if (page->GetValues())
            page->GetValues()->ClearFields(TRUE);
        page->ShowValues();
        page->EnableAll(FALSE);
    }
}

// Null and an empty array differ: null disables the current page, while an empty array, such as
// CDataDoc::RefreshViews sends without a current item, hands over an empty list and leaves that
// page enabled. The enabled state of the other pages is not touched here.
void CDataEntryView::SetItemsOfAll(const CPtrArray* items)
{
    std::vector<CBaseItem*> list;
    if (items)
        list = ItemsOf(*items);
    for (CDataEntryPage* page : GetPages()) {
        page->SetItems(items ? &list : nullptr);
        if (page == m_current)
            page->EnableAll(items != nullptr);
    }
}

void CDataEntryView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pHint;
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    // The view's own hints are skipped so that it does not reload in answer to itself. Codes
    // outside 9 to 95 are not handled here.
    if (!hint || pSender == this || hint->code < 9 || hint->code > 95)
        return;
    switch (hint->code) {
    case kHintItemsChanged:
        for (CDataEntryPage* page : GetPages())
            if (page->GetValues())
                page->GetValues()->TransferData(FALSE, FALSE), page->ShowValues();
        break;
    case kHintCategoriesChanged:
        for (CDataEntryPage* page : GetPages())
            page->RefillCategories();
        break;
    case kHintCustomFieldsChanged:
        for (CDataEntryPage* page : GetPages())
            page->Rebuild(FALSE);
        break;
    case kHintQueryPane:
        if (auto* out = reinterpret_cast<DWORD*>(hint->param))
            *out = m_paneId;
        break;
    case kHintQueryViewStyle:
        // Asked with an out DWORD, or with none (the document's search for its mosaic view
        // then reads the answer from the hint itself).
        if (auto* out = reinterpret_cast<DWORD*>(hint->param))
            *out = 5;
        else
            hint->param = 5;
        break;
    case kHintSetPane:
        m_paneId = static_cast<DWORD>(hint->param);
        break;
    // This moves the contents of the controls into the values without going through SaveChanges.
    case kHintStoreControls:
        for (CDataEntryPage* page : GetPages())
            if (page->GetValues())
                page->GetValues()->TransferData(TRUE, FALSE);
        break;
    // Unlike kHintStoreEdits, these save with silent off.
    case kHintSaveAsking:
    case kHintCanLeave:
        if (m_current)
            m_current->SaveChanges(FALSE);
        break;
    case kHintSyncDeselect:
        for (CDataEntryPage* page : GetPages())
            if (page->GetValues()) {
                page->GetValues()->OnItemLeaving(reinterpret_cast<CBaseItem*>(hint->param));
                page->ShowValues();
            }
        break;
    case kHintSetItems:
        SetItemsOfAll(reinterpret_cast<const CPtrArray*>(hint->param));
        break;
    case kHintSelectionReport:
        LoadSelection();
        break;
    case kHintNoItems:
        SetItemsOfAll(nullptr);
        break;
    // CDataDoc::SwitchItem stores its record right after this hint, so the edits must have reached
    // the item by the time the hint returns.
    case kHintStoreEdits:
        if (m_current)
            m_current->SaveChanges(TRUE);
        // A form without a window was not created for this document, as with m_custom outside an
        // album.
        for (CEntryForm* form : { &m_all, &m_exif, &m_custom })
            if (form->m_hWnd)
                form->StoreListLayout();
        break;
    case kHintMetadataRead: {
        // The forms that edit one of the items show its new values, metadata left as shown.
        const auto* changed = reinterpret_cast<const CPtrArray*>(hint->param);
        for (CEntryForm* form : { &m_all, &m_exif }) {
            if (!changed || !form->GetValues())
                continue;
            const auto& edited = form->GetValues()->GetItems();
            // One item in common is enough to reload the form. Forms that edit none of the changed
            // items are left alone, so their unsaved input survives.
            bool edits = false;
            for (INT_PTR i = 0; i < changed->GetSize(); ++i)
                edits = edits
                    || std::find(
                           edited.begin(), edited.end(), static_cast<CBaseItem*>((*changed)[i]))
                        != edited.end();
            if (edits) {
                form->GetValues()->TransferData(FALSE, TRUE);
                form->ShowValues();
            }
        }
        break;
    }
    case kHintLayout:
        PlacePages();
        for (CDataEntryPage* page : GetPages())
            page->Rebuild(FALSE);
        break;
    default:
        break;
    }
}

// The commands that the view claims in OnCmdMsg. Others from the context menu, such as
// kCommandFields and kCommandFont, are not listed and follow the usual routing.
BOOL IsEntryFormCommand(UINT id)
{
    static const UINT kCommands[] = { kCommandSaveData, kCommandUndoAllChanges,
        kCommandClearAllFields, kCommandCustomize, kCommandCutAllFields, kCommandCopyAllFields,
        kCommandPasteAllFields, kCommandRecordSound };
    return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands);
}

BOOL CDataEntryView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || !IsEntryFormCommand(nID))
        return CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // A non-null pHandlerInfo is the framework asking whether a handler exists, so the answer is
    // given without running the command.
    if (pHandlerInfo)
        return TRUE;
    if (nCode == CN_COMMAND) {
        // Zero high word and no control: the form of a menu command, which OnCommand expects.
        OnCommand(MAKEWPARAM(nID, 0), 0);
        return TRUE;
    }
    // No record shown: nothing to act on. A read-only record: nothing that changes it.
    CMosaicDoc* doc = GetMosaicDoc();
    const BOOL shown = m_current && m_current->GetValues();
    const BOOL readOnly = !doc || IsDocumentReadOnly();
    BOOL enable = shown;
    switch (nID) {
    case kCommandPasteAllFields:
        enable = shown && !readOnly && IsFieldDataOnClipboard();
        break;
    case kCommandCutAllFields:
    case kCommandClearAllFields:
    case kCommandUndoAllChanges:
        enable = shown && !readOnly;
        break;
    case kCommandCustomize:
        enable = TRUE;
        break;
    case kCommandRecordSound: {
        auto* form = dynamic_cast<CEntryForm*>(m_current);
        // Recording needs a form that has the sound field. The categories panel is not a
        // CEntryForm, so the cast yields null and the command is greyed there.
        enable = shown && !readOnly && form && form->FindFieldControl(CEntryForm::kFieldSound);
        break;
    }
    default:
        break;
    }
    // For CN_UPDATE_COMMAND_UI the framework passes a CCmdUI here; CN_COMMAND has already returned
    // above.
    static_cast<CCmdUI*>(pExtra)->Enable(enable);
    return TRUE;
}

// Tests which formats are offered, without opening the clipboard. Plain text is enough, so TRUE
// does not promise that the text holds fields.
BOOL IsFieldDataOnClipboard()
{
    return ::IsClipboardFormatAvailable(g_cfTextFormat)
        || ::IsClipboardFormatAvailable(g_cfThumbnailFormat)
        || ::IsClipboardFormatAvailable(CF_TEXT);
}

// A missing document counts as read-only, so commands that depend on this stay disabled.
BOOL CDataEntryView::IsDocumentReadOnly() const
{
    CMosaicDoc* doc = GetMosaicDoc();
    return !doc || CMosaicEntryDocument(doc).IsReadOnly();
}

BOOL CDataEntryView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CEntryFormValues* values = m_current ? m_current->GetValues() : nullptr;
    CMosaicDoc* doc = GetMosaicDoc();
    const BOOL readOnly = !doc || CMosaicEntryDocument(doc).IsReadOnly();
    // The form commands return TRUE even when they had nothing to act on, which ends their routing
    // here.
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
        // Enter and Esc, which the view's dialog keys turn into its own OK and Cancel, belong
        // to the page they were pressed on: a field list's row, its in-place editor.
        if (auto* form = dynamic_cast<CEntryForm*>(m_current))
            return static_cast<BOOL>(form->SendMessage(WM_COMMAND, wParam, lParam));
        break;
    case kCommandSaveData:
        if (m_current) {
            m_current->SaveChanges(TRUE);
            CMosaicDoc* doc = GetMosaicDoc();
            // In a data window the edits go on to the source at once: SaveChanges first brings
            // them into the current item, then StoreItem writes that item. CDataDoc::StoreItem
            // refuses when the source is read-only.
            if (doc && doc->IsDataDocument() && doc->GetCurrentItem())
                doc->StoreItem(doc->GetCurrentItem());
        }
        return TRUE;
    case kCommandUndoAllChanges:
        if (values) {
            values->OnUndoAllChanges();
            m_current->ShowValues();
        }
        return TRUE;
    case kCommandCustomize:
        Customize();
        return TRUE;
    case kCommandRecordSound:
        if (auto* form = dynamic_cast<CEntryForm*>(m_current); form && !readOnly)
            form->RecordSound();
        return TRUE;
    case kCommandCopyAllFields:
        if (values && !readOnly)
            values->OnCopyAllFields(m_hWnd);
        return TRUE;
    case kCommandCutAllFields:
    case kCommandPasteAllFields:
    case kCommandClearAllFields:
        // The Exif page shows what the files say: nothing is cut, pasted or cleared there.
        if (!values || readOnly || m_current->GetMode() == 2)
            return TRUE;
        if (LOWORD(wParam) == kCommandCutAllFields)
            values->OnCutAllFields(m_hWnd);
        else if (LOWORD(wParam) == kCommandPasteAllFields)
            values->OnPasteAllFields(m_hWnd);
        else
            values->OnClearAllFields();
        m_current->ShowValues();
        // MirrorCategoryChecks takes the "All" form as source for a window that is not the
        // panel's. A mode 1 page is therefore left out: its command would copy the checks of a
        // form it did not change.
        if (m_current->GetMode() != 1)
            MirrorCategoryChecks(m_current->m_hWnd);
        return TRUE;
    default:
        break;
    }
    return CFormView::OnCommand(wParam, lParam);
}

BOOL CDataEntryView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // This arrives after the control has moved its selection, so GetCurrentTab gives the new tab
    // while m_current is still the old page, which SelectTab then saves. Setting the selection by
    // message does not raise it, so SelectTab does not call itself again.
    if (header && header->idFrom == IDC_DATA_ENTRY_TAB && header->code == TCN_SELCHANGE) {
        SelectTab(GetCurrentTab());
        return TRUE;
    }
    return CFormView::OnNotify(wParam, lParam, pResult);
}

void CDataEntryView::Customize()
{
    // A mode 3 page is not offered the dialog, though OnCmdMsg keeps the command enabled.
    if (!m_current || m_current->GetMode() == 3)
        return;
    CCustomizeEntryDialog dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The look is program-wide, so the hidden forms take it as well as the one on show.
    for (CEntryForm* form : { &m_all, &m_exif, &m_custom }) {
        if (!form->m_hWnd)
            continue;
        form->SetLook(dialog.m_look);
        // Only the "All" form has boxes whose height is counted in lines.
        if (form == &m_all && dialog.m_linesChanged)
            form->Rebuild(FALSE);
        else
            ::InvalidateRect(form->m_hWnd, nullptr, TRUE);
    }
}

void CDataEntryView::MirrorCategoryChecks(HWND from)
{
    CDataEntryPage* source
        = m_panel && m_panel->m_hWnd == from ? static_cast<CDataEntryPage*>(m_panel.get()) : &m_all;
    CDataEntryPage* target
        = source == &m_all ? static_cast<CDataEntryPage*>(m_panel.get()) : &m_all;
    // Without an album there is no panel, so the target is null and nothing is mirrored.
    if (!target || !source->GetValues() || !target->GetValues())
        return;
    CEntryFormValues* in = source->GetValues();
    CEntryFormValues* out = target->GetValues();
    const auto& rows = out->GetCategoryRows();
    // Rows are matched by category id, not by position: id 7 may be row 0 in one list and row 3 in
    // the other. An id missing from the target is passed over, and checks that already agree are
    // not set again.
    for (size_t i = 0; i < in->GetCategoryRows().size(); ++i)
        for (size_t j = 0; j < rows.size(); ++j)
            if (rows[j].second == in->GetCategoryRows()[i].second
                && out->GetCategoryCheck(j) != in->GetCategoryCheck(i))
                out->SetCategoryCheck(j, in->GetCategoryCheck(i));
    target->ShowValues();
}

LRESULT CDataEntryView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CORVA_CATEGORY_CHECK_CHANGED) {
        MirrorCategoryChecks(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    if (message == WM_SIZE) {
        // The base class handles the new size first, so PlacePages works from the client area it
        // leaves.
        const LRESULT result = CFormView::WindowProc(message, wParam, lParam);
        PlacePages();
        return result;
    }
    // The child windows still exist at WM_DESTROY, so the tab control can be read. With no tab
    // selected, -1 is stored as 0. A view without a mosaic document built no tabs and must not
    // overwrite the setting.
    if (message == WM_DESTROY && GetMosaicDoc())
        WriteSettingDword("General", m_album ? "LastDETabAlbum" : "LastDETab",
            static_cast<DWORD>(std::max(0, GetCurrentTab())));
    return CFormView::WindowProc(message, wParam, lParam);
}
