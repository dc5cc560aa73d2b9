// explorer/entry_form.cpp
//
// The entry form (CEntryForm, data_entry_view.h): the page of the data entry view made from
// the document's field list, "All", "Custom" or "Exif". It builds a control per field, or a
// field list of name and value rows, lays them out in one column that scrolls, shows the
// values of the chosen items, and edits them in place: names, keywords, sounds, web
// addresses and the item's own slideshow settings.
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

namespace {

// Ids from here up are custom fields: Build gathers them as rows of a field list, and
// BeginFieldEdit refuses any id below this. Ids below zero are handled as metadata.
constexpr int kFirstCustomField = 48;
constexpr int kNameColumnWidth = 120; // the name column of a field list, at least
constexpr int kFieldName = 0;
constexpr int kFieldKeywords = 12;
constexpr int kFieldUrl = 15;

// Asks for the length first and sizes the buffer one character larger for the terminator.
// ReleaseBuffer then measures the string up to that terminator, so an empty control gives an empty
// string.
CString ControlText(HWND hwnd)
{
    CString text;
    const int length = ::GetWindowTextLength(hwnd);
    ::GetWindowText(hwnd, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
    return text;
}

} // namespace

// ---- layout arithmetic ---------------------------------------------------------------------

int EntryFormMinimumWidth(const EntryFormMetrics& m)
{
    // Each product is taken before its integer division, so small units lose little. With baseX 8
    // and margin 10: 18*8/4 is 36 and 5*8/4 is 10, so 2 * (2 * 46 - 10) gives 164.
    return 2 * (2 * (18 * m.baseX / 4 + 5 * m.baseX / 4) - m.margin);
}

// The width of the column that Layout fills. With a minimum of 164 and a margin of 10, a client
// width of 300 gives 280, while 150 gives 164 and leaves the column wider than the window.
int EntryFormControlWidth(const EntryFormMetrics& m, int clientWidth)
{
    const int minimum = EntryFormMinimumWidth(m);
    return clientWidth > minimum ? clientWidth - 2 * m.margin : minimum;
}

// ---- the entry form ------------------------------------------------------------------------

CEntryForm::CEntryForm(int mode)
    : m_mode(mode)
{
}

// The wrapper lets go of the keyword edit, which is a child window of the form, before it is
// destroyed itself. Only the bold font is deleted here: m_font comes from the dialog or is a stock
// font.
CEntryForm::~CEntryForm()
{
    m_keywordEdit.Detach();
    if (m_boldFont)
        ::DeleteObject(m_boldFont);
}

// The document, the adapter, the margins and the look must be set before CreateIndirect, because
// creating the dialog runs OnInitDialog, and with it Build, which reads them. The result is FALSE
// when the dialog template is not found.
BOOL CEntryForm::CreateForm(CWnd* parent, CMosaicDoc* doc, int margin, int top)
{
    m_doc = doc;
    m_adapter = std::make_unique<CMosaicEntryDocument>(doc);
    m_metrics.margin = margin;
    m_metrics.top = top;
    m_look = EntryFormLook::Load();
    const DLGTEMPLATE* dialog = FindSearchDialog(IDD_ENTRY_FORM);
    return dialog && CreateIndirect(dialog, parent);
}

BOOL CEntryForm::OnInitDialog()
{
    CDialog::OnInitDialog();
    Build();
    // FALSE tells the dialog manager not to give the focus to a control of its own choice.
    return FALSE;
}

// The filter that Build applies to each id of the field list. Mode 0 leaves the choice to the
// document. Mode 1 takes custom fields and needs album mode; the remaining mode takes metadata,
// whose ids are negative. Without masks these last two show nothing.
BOOL CEntryForm::ShowsField(int id) const
{
    FieldMaskSet* masks = nullptr;
    m_doc->GetFieldMasks(&masks);
    switch (m_mode) {
    case 0:
        return m_doc->IsEditField(static_cast<DWORD>(id));
    case 1:
        return masks && masks->m_albumMode && id >= 0 && masks->IsCustomField(id);
    default:
        return masks && id < 0 && masks->IsExifField(id);
    }
}

// Position and width are placeholders that Layout replaces. The height counts: Layout reads it
// back from the window for lists and plain edits. m_font must be set before the first call.
HWND CEntryForm::MakeControl(
    LPCTSTR cls, LPCTSTR text, DWORD style, DWORD exStyle, int id, int height)
{
    HWND hwnd = ::CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10,
        height, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (hwnd)
        ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return hwnd;
}

// Makes the controls and one record per field, in the order of the field list, but neither places
// nor fills the fields: Rebuild calls Layout and ShowValues afterwards. m_loading stays set
// meanwhile, so that change messages from the new controls are not stored as edits.
void CEntryForm::Build()
{
    m_loading = TRUE;
    m_scrollY = 0;
    m_font = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    if (!m_font)
        m_font = reinterpret_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
    // Made once and kept over later rebuilds; the destructor frees it.
    if (!m_boldFont) {
        LOGFONT lf {};
        ::GetObject(m_font, sizeof(lf), &lf);
        lf.lfWeight = FW_BOLD;
        m_boldFont = ::CreateFontIndirect(&lf);
    }
    // These units come from the system font, not from m_font, so the gaps and buttons derived from
    // them do not follow the font of the form.
    const LONG units = GetDialogBaseUnits();
    m_metrics.baseX = LOWORD(units);
    m_metrics.baseY = HIWORD(units);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    TEXTMETRIC tm {};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // With a text height of 13, no external leading and an edge of 2, a line is 13, a label 17 and
    // an edit 17 + 2 * 2 = 21.
    const int line = tm.tmHeight + tm.tmExternalLeading;
    m_metrics.labelHeight = line + 4;
    m_metrics.editHeight = line + 4 + 2 * ::GetSystemMetrics(SM_CYEDGE);

    FieldMaskSet* masks = nullptr;
    m_doc->GetFieldMasks(&masks);
    CDWordArray list;
    // Indexed by m_mode, so the mode must be 0, 1 or 2.
    static const int kUses[] = { kUseEdit, kUseCustom, kUseExif };
    if (masks)
        masks->GetFieldList(kUses[m_mode], list, m_doc);
    const BOOL readOnly = m_adapter->IsReadOnly();
    const DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL | (readOnly ? ES_READONLY : 0);
    // In mode 0 a metadata field gets a read-only edit of its own; in the other modes metadata
    // fields become rows of a list.
    const BOOL groupMetadata = m_mode != 0;
    m_counter = IDC_ENTRY_FIRST_COUNTER;
    HWND groupList = nullptr;
    int groupKind = 0; // 1 custom fields, 2 metadata
    std::vector<int> fields;
    std::vector<HWND> unsizedNames; // field lists whose name column has no kept width
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const int id = static_cast<int>(list[i]);
        if (!ShowsField(id))
            continue;
        // For example, id 50 gives 1, id 12 gives 0, and id -5 gives 2 in mode 2 but 0 in mode 0.
        const int kind = id >= kFirstCustomField ? 1 : (id < 0 && groupMetadata ? 2 : 0);
        // A change of kind closes the running list. Ids 48, 49, 12, 50 therefore make a list of
        // two rows, the keyword edit, and a second list with one row, which keeps the order of the
        // field list.
        if (kind != groupKind)
            groupList = nullptr;
        groupKind = kind;
        CString name;
        GetFieldName(id, m_doc, name);
        Record record;
        record.field = id;
        auto label = [&](LPCTSTR text) {
            record.label = MakeControl("Static", text, 0, 0, 0xFFFF, m_metrics.labelHeight);
        };
        if (kind != 0) {
            if (!groupList) {
                // Only the record that opens a list gets a label; the records of later rows have
                // none, and Layout reserves label height just once. The custom list has an empty
                // label but still takes that height.
                label(kind == 2 ? static_cast<LPCTSTR>(LoadResString(59799)) : "");
                groupList = MakeControl("SysListView32", "",
                    WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                    m_mode == 0 ? WS_EX_CLIENTEDGE : WS_EX_STATICEDGE, m_counter++, 40);
                // The column widths the document keeps for this kind of list.
                DWORD labelWidth = 0, dataWidth = 0;
                m_doc->GetDataEntryLayout(ListKind(kind == 1), labelWidth, dataWidth);
                LVCOLUMN column {};
                column.mask = LVCF_TEXT | LVCF_WIDTH;
                column.cx = labelWidth ? static_cast<int>(labelWidth) : kNameColumnWidth;
                // The list is still empty here, and automatic sizing measures the texts of the
                // rows, so the list is noted and sized after the loop.
                if (!labelWidth)
                    unsizedNames.push_back(groupList);
                column.pszText = const_cast<LPSTR>("Field");
                ::SendMessage(groupList, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
                column.cx = dataWidth ? static_cast<int>(dataWidth) : 200;
                column.pszText = const_cast<LPSTR>("Value");
                ::SendMessage(groupList, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&column));
            }
            LVITEM row {};
            row.mask = LVIF_TEXT | LVIF_PARAM;
            // The current row count as index appends the row. The field id in lParam ties the row
            // to its field: ShowValues and BeginFieldEdit search by it, and EditRow reads it back.
            row.iItem = static_cast<int>(::SendMessage(groupList, LVM_GETITEMCOUNT, 0, 0));
            row.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(name));
            row.lParam = id;
            ::SendMessage(groupList, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
            // Every row has a record of its own, but all rows of a list share one control. Code
            // that works per control has to skip the repeats, as Layout does.
            record.kind = 5;
            record.control = groupList;
            m_records.push_back(record);
            fields.push_back(id);
            continue;
        }
        if (id >= 1 && id <= 9)
            continue; // information fields are not edited here
        // Ids from 48 up were handled above, so this skips 13 and 21 to 47. The label is made only
        // after these tests, because a skipped field would otherwise leave a label window with no
        // record to place it.
        if (id == 13 || id > 20)
            continue;
        label(name + ":");
        const int edit = m_metrics.editHeight;
        // The kind set here steers Layout and ShowValues: 3 is the category list, 4 an edit
        // followed by square buttons, 5 a row of a field list, and 6 a check box and a button
        // sharing the width. Other records are plain edits.
        switch (id) {
        case 0:
            record.kind = 4;
            // The name edit has a fixed id because OnCommand must recognise it and call GuardName.
            // The other edits take ids from the counter and are matched by window handle.
            record.control
                = MakeControl("Edit", "", editStyle, WS_EX_CLIENTEDGE, IDC_ENTRY_NAME, edit);
            record.extras.push_back(MakeControl("Button", "",
                WS_TABSTOP | BS_AUTOCHECKBOX | (readOnly ? WS_DISABLED : 0), 0,
                IDC_ENTRY_NAME_UNLOCK, edit));
            record.extras.push_back(MakeControl("Button", "...",
                WS_TABSTOP | (readOnly ? WS_DISABLED : 0), 0, IDC_ENTRY_NAME_BROWSE, edit));
            break;
        case 11: {
            record.kind = 3;
            // The edit height already covers one line with its border, so only the remaining lines
            // are added: 4 lines of 13 with an edit height of 21 give 3 * 13 + 21 = 60.
            const int height = (m_look.categoryLines - 1) * line + edit;
            record.control = MakeControl("SysListView32", "",
                WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL, WS_EX_CLIENTEDGE,
                m_counter++, height);
            PrepareCategoryList(record.control);
            break;
        }
        case 12:
            record.kind = 4;
            // ES_NOHIDESEL keeps the selected keyword visible when the focus moves to the list
            // that PickKeyword opens.
            record.control = MakeControl(
                "Edit", "", editStyle | ES_NOHIDESEL, WS_EX_CLIENTEDGE, m_counter++, edit);
            record.extras.push_back(
                MakeControl("Button", "v", WS_TABSTOP, 0, IDC_ENTRY_KEYWORDS_LIST, edit));
            break;
        case 14:
            record.kind = 4;
            record.control
                = MakeControl("Edit", "", editStyle, WS_EX_CLIENTEDGE, m_counter++, edit);
            record.extras.push_back(MakeControl(
                "Button", ">", WS_TABSTOP | WS_DISABLED, 0, IDC_ENTRY_SOUND_PLAY, edit));
            record.extras.push_back(MakeControl("Button", "o",
                WS_TABSTOP | (readOnly ? WS_DISABLED : 0), 0, IDC_ENTRY_SOUND_RECORD, edit));
            record.extras.push_back(MakeControl("Button", "...",
                WS_TABSTOP | (readOnly ? WS_DISABLED : 0), 0, IDC_ENTRY_SOUND_BROWSE, edit));
            break;
        case 15:
            record.kind = 4;
            record.control
                = MakeControl("Edit", "", editStyle, WS_EX_CLIENTEDGE, m_counter++, edit);
            record.extras.push_back(
                MakeControl("Button", "@", WS_TABSTOP, 0, IDC_ENTRY_URL_OPEN, edit));
            break;
        case 16:
            // ES_WANTRETURN makes Enter start a new line in the comments; without it the key would
            // go to the dialog, where OnCommand treats it as IDOK.
            record.control = MakeControl("Edit", "",
                editStyle | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
                WS_EX_CLIENTEDGE, m_counter++, (m_look.commentsLines - 1) * line + edit);
            break;
        case 17:
            record.kind = 6;
            record.control = MakeControl("Button", LoadResString(59668),
                WS_TABSTOP | BS_AUTOCHECKBOX | (readOnly ? WS_DISABLED : 0), 0,
                IDC_ENTRY_OWN_SLIDESHOW, edit);
            record.extras.push_back(MakeControl("Button", LoadResString(59667),
                WS_TABSTOP | WS_DISABLED, 0, IDC_ENTRY_SLIDESHOW_SETTINGS, edit));
            break;
        default: // 10 editable; 18, 19, 20 and single metadata fields always read-only
            record.control = MakeControl("Edit", "",
                id == 10 ? editStyle : (WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY),
                WS_EX_CLIENTEDGE, m_counter++, edit);
            if (id < 0 || id == 18 || id == 19)
                ::SendMessage(
                    record.control, WM_SETFONT, reinterpret_cast<WPARAM>(m_boldFont), FALSE);
            break;
        }
        m_records.push_back(record);
        fields.push_back(id);
    }
    // A name column nobody sized yet shows its longest name whole (the metadata names, such
    // as "Shutter speed value (APEX)", are longer than the usual width takes).
    for (HWND names : unsizedNames) {
        ::SendMessage(names, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
        // Automatic sizing may shrink the column below the usual width when the names are short,
        // so the minimum is restored.
        if (::SendMessage(names, LVM_GETCOLUMNWIDTH, 0, 0) < kNameColumnWidth)
            ::SendMessage(names, LVM_SETCOLUMNWIDTH, 0, kNameColumnWidth);
    }
    // Each field list is as tall as its rows.
    for (Record& record : m_records)
        if (record.kind == 5) {
            // The extra row in the height makes room for the header. Three rows with a line of 13
            // and a scroll bar of 17 give (3 + 1) * 17 + 17 + 8 = 93. Records that share a list
            // repeat the sizing with the same result.
            const int rows
                = static_cast<int>(::SendMessage(record.control, LVM_GETITEMCOUNT, 0, 0));
            RECT r {};
            ::GetWindowRect(record.control, &r);
            ::SetWindowPos(record.control, nullptr, 0, 0, r.right - r.left,
                (rows + 1) * (line + 4) + ::GetSystemMetrics(SM_CYHSCROLL) + 4 + 4,
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    // The same fields keep their values (and unsaved edits); other fields start anew.
    if (!m_values || fields != m_fieldIds)
        m_values = std::make_unique<CEntryFormValues>(*m_adapter, fields);
    // Kept for the comparison in the next Build. The ids are compared in order, so the same fields
    // in another order also start with new values.
    m_fieldIds = fields;
    for (Record& record : m_records)
        if (record.kind == 3)
            FillCategoryList(record.control);
    m_loading = FALSE;
}

// The values take the new categories first, then the lists are filled again, and ShowValues sets
// the checks at the end. Nothing happens before the first Build, when there are no values yet.
void CEntryForm::RefillCategories()
{
    if (!m_values)
        return;
    m_loading = TRUE;
    m_values->RefillCategories();
    for (const Record& record : m_records)
        if (record.kind == 3)
            FillCategoryList(record.control);
    m_loading = FALSE;
    ShowValues();
}

// Mode 0 keeps separate widths for custom fields (0) and metadata (1); mode 1 uses 2 and the last
// mode 3. StoreListLayout indexes an array of four with the result, so a new kind needs a larger
// array.
DWORD CEntryForm::ListKind(BOOL customFields) const
{
    return m_mode == 0 ? (customFields ? 0 : 1) : m_mode == 1 ? 2 : 3;
}

// Reads the widths from the live lists, so it must run before DestroyControls. Build asks the
// document for them again under the same kind.
void CEntryForm::StoreListLayout()
{
    bool stored[4] = {};
    for (const Record& record : m_records) {
        if (record.kind != 5)
            continue;
        const DWORD kind = ListKind(record.field >= kFirstCustomField);
        // Where the form has several lists of one kind, the widths of the first are stored and
        // those of the others are ignored.
        if (stored[kind])
            continue;
        stored[kind] = true;
        const auto label = ::SendMessage(record.control, LVM_GETCOLUMNWIDTH, 0, 0);
        const auto data = ::SendMessage(record.control, LVM_GETCOLUMNWIDTH, 1, 0);
        m_doc->SetDataEntryLayout(kind, static_cast<DWORD>(label), static_cast<DWORD>(data));
    }
}

void CEntryForm::DestroyControls()
{
    // The in-place editor is a child window too. It is closed without storing its text, so that
    // m_editor does not keep a handle the loop below destroys.
    EndFieldEdit(FALSE);
    m_keywordEdit.Detach();
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    while (child) {
        // The next sibling is fetched first, since a destroyed window can no longer be asked for
        // it.
        HWND next = ::GetWindow(child, GW_HWNDNEXT);
        ::DestroyWindow(child);
        child = next;
    }
    // The records hold handles of windows that are now gone. While the list is empty, WindowProc
    // does not lay out on WM_SIZE.
    m_records.clear();
}

// Replaces all controls but keeps the chosen items. With saveFirst the values are transferred
// before anything is destroyed. The order afterwards matters: Layout needs the new controls, and
// ShowValues needs values that have their items.
void CEntryForm::Rebuild(BOOL saveFirst)
{
    std::vector<CBaseItem*> items;
    std::vector<ComPtr<CBaseItem>> keep; // the items outlive the values the rebuild replaces
    const CEntryFormValues* before = m_values.get();
    if (m_values) {
        if (saveFirst)
            m_values->TransferData(TRUE, FALSE);
        items = m_values->GetItems();
        for (CBaseItem* item : items)
            keep.emplace_back(item);
    }
    DestroyControls();
    Build();
    // Build creates new values before it releases the old ones, so the two addresses differ and
    // comparing pointers shows whether they were replaced. Values that were kept still have their
    // items and are left alone.
    if (m_values.get() != before)
        m_values->SetItems(&items);
    keep.clear();
    Layout();
    ShowValues();
    // Comes last because ShowValues enables and disables some controls on its own account.
    EnableAll(m_enabled);
}

// Walks the records from top to bottom with y as the running position, placing each label above
// its control. The content size it leaves behind sets the scroll bars and is the limit that
// ScrollTo clamps to.
void CEntryForm::Layout()
{
    if (!m_hWnd)
        return;
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const EntryFormMetrics& m = m_metrics;
    const int width = EntryFormControlWidth(m, client.right);
    // True when the column and both margins do not fit: a width of 164 with margins of 10 needs
    // 184 and overflows a client width of 150.
    const int narrow = width + 2 * m.margin > client.right;
    const int gap = 5 * m.baseX / 4;
    const int button = 10 * m.baseY / 8;
    int y = m.top + 5;
    // The list placed last. Rows that follow with the same control are skipped; otherwise the list
    // would be placed again further down for each of them.
    HWND lastShared = nullptr;
    // Controls are placed in content coordinates less the scroll offsets.
    auto place = [&](HWND hwnd, int x, int top, int cx, int cy, BOOL) {
        ::SetWindowPos(
            hwnd, nullptr, x - m_scrollX, top - m_scrollY, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (const Record& record : m_records) {
        if (record.kind == 5 && record.control == lastShared)
            continue;
        if (record.label) {
            place(record.label, m.margin, y, width, m.labelHeight, FALSE);
            y += m.labelHeight;
        }
        // Lists and plain edits keep the height given to them in Build, so it is read from the
        // window instead of being worked out again.
        RECT r {};
        ::GetWindowRect(record.control, &r);
        const int height = r.bottom - r.top;
        if (record.kind == 4) {
            const int n = static_cast<int>(record.extras.size());
            // The buttons end flush with the column. With width 280, margin 10, three buttons of
            // 20 and gaps of 10, the edit is 280 - 3 * 30 = 190 wide, and the buttons start at
            // 210, 240 and 270, ending at 290.
            const int editWidth = width - n * (button + gap);
            place(record.control, m.margin, y, editWidth, m.editHeight, FALSE);
            int x = m.margin + editWidth + gap;
            for (HWND extra : record.extras) {
                place(extra, x, y, button, button, FALSE);
                x += button + gap;
            }
            y += m.editHeight;
        } else if (record.kind == 6) {
            const int half = (width - gap) / 2;
            place(record.control, m.margin, y, half, m.editHeight, FALSE);
            place(record.extras[0], m.margin + half + gap, y, half, m.editHeight, FALSE);
            y += m.editHeight;
        } else {
            place(record.control, m.margin, y, width, height, FALSE);
            y += height;
            lastShared = record.control;
        }
        y += m.baseY / 8;
    }
    m_contentHeight = y + m.top;
    // A column that fits is narrower than the client area, so the horizontal range is smaller than
    // its page and that bar stays hidden.
    m_contentWidth = narrow ? width + ::GetSystemMetrics(SM_CXVSCROLL) : width;
    SCROLLINFO info {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = m_contentHeight;
    info.nPage = static_cast<UINT>(client.bottom);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    info.nMax = m_contentWidth;
    info.nPage = static_cast<UINT>(client.right);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CEntryForm::ScrollTo(int bar, int position)
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const int page = bar == SB_VERT ? client.bottom : client.right;
    const int content = bar == SB_VERT ? m_contentHeight : m_contentWidth;
    // The lower bound is applied last because content - page is negative when everything fits.
    // With content 900 and page 300, position 700 becomes 600 and -20 becomes 0; with content 200
    // the result is 0.
    const int clamped = std::max(0, std::min(position, content - page));
    int& offset = bar == SB_VERT ? m_scrollY : m_scrollX;
    if (clamped == offset)
        return;
    offset = clamped;
    ::SetScrollPos(m_hWnd, bar, offset, TRUE);
    // The controls move because Layout subtracts the new offset from each position.
    Layout();
}

void CEntryForm::OnScroll(int bar, int code)
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const int line = bar == SB_VERT ? 2 * m_metrics.labelHeight : 10;
    const int page = bar == SB_VERT ? client.bottom : client.right;
    int position = GetScrollOffset(bar);
    SCROLLINFO info {};
    info.cbSize = sizeof(info);
    // The track position is read from the scroll bar because the scroll message itself carries
    // only 16 bits of it.
    info.fMask = SIF_TRACKPOS;
    switch (code) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= page;
        break;
    case SB_PAGEDOWN:
        position += page;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        // This is past the last valid offset; ScrollTo brings it back into range.
        position = bar == SB_VERT ? m_contentHeight : m_contentWidth;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        if (::GetScrollInfo(m_hWnd, bar, &info))
            position = info.nTrackPos;
        break;
    // Other codes, such as the end of a scroll, change nothing.
    default:
        return;
    }
    ScrollTo(bar, position);
}

// Returns the control of the first record with this id, or null when the field is not on the form,
// which callers have to check. For a field shown as a row, the result is the whole list.
HWND CEntryForm::FindFieldControl(int id) const
{
    for (const Record& record : m_records)
        if (record.field == id)
            return record.control;
    return nullptr;
}

void CEntryForm::ShowValues()
{
    if (!m_values)
        return;
    // Setting the text of an edit can raise EN_CHANGE, and the flag keeps OnCommand from storing
    // that as an edit. It is a plain flag, not a counter: it is clear after this call even if the
    // caller had set it.
    m_loading = TRUE;
    for (const Record& record : m_records) {
        const CString text = m_values->GetFieldText(record.field);
        switch (record.kind) {
        case 3:
            ShowCategoryChecks(record.control);
            break;
        case 5: {
            LVFINDINFO find {};
            find.flags = LVFI_PARAM;
            find.lParam = record.field;
            // Starting at -1 searches from the first row; a negative result means that no row
            // carries this field.
            const LRESULT row = ::SendMessage(record.control, LVM_FINDITEM, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(&find));
            if (row >= 0) {
                LVITEM item {};
                item.iSubItem = 1;
                item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(text));
                ::SendMessage(record.control, LVM_SETITEMTEXT, static_cast<WPARAM>(row),
                    reinterpret_cast<LPARAM>(&item));
            }
            break;
        }
        case 6:
            ShowSlideShowField(record);
            break;
        default:
            ::SetWindowText(record.control, text);
            break;
        }
    }
    // The name is edited only while it is unlocked, never in a data window.
    if (HWND name = FindFieldControl(0)) {
        // Choosing several items locks the name as well. The unlock box is then disabled but keeps
        // its tick, so the name opens again once a single item of a writable document is shown.
        const BOOL fixed
            = m_adapter->IsDataDocument() || m_adapter->IsReadOnly() || m_values->IsSeveral();
        ::EnableWindow(name,
            !fixed
                && ::SendDlgItemMessage(m_hWnd, IDC_ENTRY_NAME_UNLOCK, BM_GETCHECK, 0, 0)
                    == BST_CHECKED);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ENTRY_NAME_UNLOCK), !fixed);
    }
    m_loading = FALSE;
}

BOOL CEntryForm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // The guard runs before the general EN_CHANGE handling. When it refuses, it has already put
    // the old path back, and returning here keeps the rejected text out of the values.
    if (id == IDC_ENTRY_NAME && HIWORD(wParam) == EN_CHANGE && !m_loading && m_values
        && !GuardName())
        return TRUE;
    // Records are matched by handle. The in-place editor belongs to no record, so its changes pass
    // through unstored until EndFieldEdit takes the text.
    if (HIWORD(wParam) == EN_CHANGE && !m_loading && m_values) {
        for (const Record& record : m_records)
            if (record.control == reinterpret_cast<HWND>(lParam)) {
                m_values->SetFieldText(record.field, ControlText(record.control));
                return TRUE;
            }
    }
    switch (id) {
    case IDOK: // Enter in the in-place editor, or on a field list's row
        if (m_editor)
            EndFieldEdit(TRUE);
        else
            EditRow(::GetFocus(), FocusedRow(::GetFocus()));
        return TRUE;
    // Handled here so that Escape just closes the in-place editor and does not go on to the base
    // class as a cancel of the dialog.
    case IDCANCEL:
        EndFieldEdit(FALSE);
        return TRUE;
    case IDC_ENTRY_NAME_UNLOCK:
        // ShowValues enables or disables the name edit according to the new state of the box.
        ShowValues();
        return TRUE;
    case IDC_ENTRY_URL_OPEN:
        OpenUrl();
        return TRUE;
    case IDC_ENTRY_SOUND_BROWSE:
        BrowseSound();
        return TRUE;
    case IDC_ENTRY_SOUND_RECORD:
        RecordSound();
        return TRUE;
    case IDC_ENTRY_NAME_BROWSE:
        BrowseName();
        return TRUE;
    case IDC_ENTRY_KEYWORDS_LIST:
        PickKeyword();
        return TRUE;
    case IDC_ENTRY_OWN_SLIDESHOW:
        // The settings button follows the box; the box itself is an edit of the record.
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ENTRY_SLIDESHOW_SETTINGS),
            ::SendDlgItemMessage(m_hWnd, IDC_ENTRY_OWN_SLIDESHOW, BM_GETCHECK, 0, 0)
                == BST_CHECKED);
        if (!m_loading && m_values)
            m_values->SetOwnSlideShow(
                ::SendDlgItemMessage(m_hWnd, IDC_ENTRY_OWN_SLIDESHOW, BM_GETCHECK, 0, 0)
                == BST_CHECKED);
        return TRUE;
    case IDC_ENTRY_SLIDESHOW_SETTINGS:
        EditSlideShowSettings();
        return TRUE;
    default:
        break;
    }
    return CDataEntryPage::OnCommand(wParam, lParam);
}

BOOL CEntryForm::BeginFieldEdit(int field)
{
    // Any open editor is stored first, even when this call then returns FALSE. Only custom fields
    // of a writable document get an editor; metadata rows are refused by their id.
    EndFieldEdit(TRUE);
    HWND list = FindFieldControl(field);
    if (!list || field < kFirstCustomField || m_adapter->IsReadOnly() || !m_values)
        return FALSE;
    LVFINDINFO find {};
    find.flags = LVFI_PARAM;
    find.lParam = field;
    const LRESULT row = ::SendMessage(
        list, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
    if (row < 0)
        return FALSE;
    // The message reads its request from the rectangle: left holds the part wanted and top the
    // column, here 1 for the value. It returns the cell in list coordinates, which are then mapped
    // to the form.
    RECT cell { LVIR_BOUNDS, 1, 0, 0 };
    ::SendMessage(
        list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    ::MapWindowPoints(list, m_hWnd, reinterpret_cast<POINT*>(&cell), 2);
    // The editor is a child of the form, not of the list, so its EN_KILLFOCUS reaches WindowProc
    // here.
    m_editor = ::CreateWindowEx(0, "Edit", m_values->GetFieldText(field),
        WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left, cell.top,
        cell.right - cell.left, cell.bottom - cell.top, m_hWnd, nullptr, nullptr, nullptr);
    if (!m_editor)
        return FALSE;
    ::SendMessage(m_editor, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    ::SetWindowPos(m_editor, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetFocus(m_editor);
    m_editorField = field;
    return TRUE;
}

int CEntryForm::FocusedRow(HWND list)
{
    return static_cast<int>(
        ::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

BOOL CEntryForm::EditRow(HWND list, int row)
{
    // OnCommand passes whichever window has the focus, so the handle may be any control. Only a
    // field list of this form passes, and a row of -1, meaning no row, is refused.
    const bool ours = std::any_of(m_records.begin(), m_records.end(),
        [list](const Record& record) { return record.kind == 5 && record.control == list; });
    if (!ours || row < 0)
        return FALSE;
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return FALSE;
    return BeginFieldEdit(static_cast<int>(item.lParam));
}

void CEntryForm::EndFieldEdit(BOOL commit)
{
    if (!m_editor)
        return;
    HWND editor = m_editor;
    // Cleared before the window is destroyed, because destroying an editor that has the focus
    // raises EN_KILLFOCUS and leads back here. The second call then returns at once, so a
    // cancelled text is not stored after all.
    m_editor = nullptr;
    if (commit && m_values) {
        const CString text = ControlText(editor);
        // Opening an editor and leaving it without a change makes no edit.
        if (text != m_values->GetFieldText(m_editorField)) {
            m_values->SetFieldText(m_editorField, text);
            ShowValues();
        }
    }
    ::DestroyWindow(editor);
}

void CEntryForm::OpenUrl()
{
    HWND edit = FindFieldControl(kFieldUrl);
    const CString url = edit ? ControlText(edit) : CString();
    if (url.IsEmpty())
        return;
    HWND frame = FrameOf(m_doc);
    const HINSTANCE result = ShellExecute(frame, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32; smaller values are error codes.
    if (reinterpret_cast<INT_PTR>(result) > 32)
        return;
    CString message;
    message.Format("Cannot run browser for URL:\r\n%s", static_cast<LPCTSTR>(url));
    ::MessageBox(frame, message, "Glimmora", MB_OK | MB_ICONSTOP);
}

void CEntryForm::BrowseSound()
{
    HWND edit = FindFieldControl(kFieldSound);
    if (!edit)
        return;
    const CString filter = LoadResString(59618) + "|" + LoadResString(59416) + "|";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, this);
    // The path is not stored directly: setting the text raises EN_CHANGE, and OnCommand stores it
    // as if it had been typed. Cancelling leaves the field as it was.
    if (dialog.DoModal() == IDOK)
        ::SetWindowText(edit, dialog.GetPathName());
}

void CEntryForm::ShowSlideShowField(const Record& record)
{
    // One item of a writable document: the box shows whether it keeps settings of its own and
    // the button, which edits them, follows the box. Several items have none to show.
    const BOOL one = m_values->GetItems().size() == 1 && !m_values->IsSeveral();
    const BOOL writable = !(m_adapter && m_adapter->IsReadOnly());
    // The values are asked only when there is exactly one item. Setting the check by message
    // raises no click command, so showing the state does not come back through OnCommand as an
    // edit.
    const BOOL own = one && m_values->GetOwnSlideShow();
    ::SendMessage(record.control, BM_SETCHECK, own ? BST_CHECKED : BST_UNCHECKED, 0);
    ::EnableWindow(record.control, one && writable);
    for (HWND button : record.extras)
        ::EnableWindow(button, one && writable && own);
}

void CEntryForm::EditSlideShowSettings()
{
    if (!m_values || m_values->GetItems().size() != 1 || (m_adapter && m_adapter->IsReadOnly()))
        return;
    // The dialog works on a local copy, which is dropped when the dialog is not confirmed.
    std::vector<BYTE> settings = m_values->GetSlideShowSettings();
    const BOOL album = m_doc && m_doc->IsAlbum();
    // The settings reach the item when the form is stored, as its other fields do.
    if (EditItemSlideShowSettings(settings, album, m_doc, this))
        m_values->SetSlideShowSettings(settings);
}

void CEntryForm::RecordSound()
{
    HWND edit = FindFieldControl(kFieldSound);
    if (!edit || (m_adapter && m_adapter->IsReadOnly()))
        return;
    // The recorder starts from the name now in the field. A new name is written back only on
    // success and reaches the values through EN_CHANGE.
    CString name = ControlText(edit);
    if (RecordItemSound(this, name))
        ::SetWindowText(edit, name);
}

void CEntryForm::BrowseName()
{
    HWND edit = FindFieldControl(kFieldName);
    char path[MAX_PATH] = {};
    if (!edit || ShowOpenImageDialog(m_hWnd, path) <= 0 || !path[0])
        return;
    CString chosen(path);
    // Setting the text below raises EN_CHANGE, so a chosen file passes through GuardName like a
    // typed name.
    chosen.MakeLower();
    ::SetWindowText(edit, chosen);
}

// Returns TRUE when the change may be stored. The document is asked only for a single image item;
// in other cases there is no question. It runs on each EN_CHANGE of the name, and the caller has
// made sure that m_values exists.
BOOL CEntryForm::GuardName()
{
    const std::vector<CBaseItem*>& items = m_values->GetItems();
    HWND edit = FindFieldControl(kFieldName);
    auto* item = items.size() == 1 ? dynamic_cast<CImageItem*>(items[0]) : nullptr;
    if (!edit || !item || !m_doc)
        return TRUE;
    CString text = ControlText(edit);
    text.MakeLower();
    if (m_doc->ConfirmReplaceLink(text, item))
        return TRUE;
    // No: the item's own path comes back, and that is no edit.
    CString own;
    m_doc->ResolveItemPath(own, item->m_path);
    // Without the flag, restoring the path would raise EN_CHANGE and be taken for another edit.
    m_loading = TRUE;
    ::SetWindowText(edit, own);
    m_loading = FALSE;
    return FALSE;
}

void CEntryForm::PickKeyword()
{
    HWND edit = FindFieldControl(kFieldKeywords);
    if (!edit)
        return;
    // The wrapper is attached on first use. A rebuild detaches it and creates a new edit, so the
    // handles differ and it is attached again.
    if (m_keywordEdit.m_hWnd != edit) {
        m_keywordEdit.Detach();
        m_keywordEdit.Attach(edit);
    }
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessage(
        edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // A selection is passed as its two ends, a bare caret as its position and -1: selecting 5 to 9
    // passes 5 and 9, while a caret at 5 passes 5 and -1.
    CListBox* list = CreateInPlaceListBox(
        this, &m_keywordEdit, static_cast<int>(start), end > start ? static_cast<int>(end) : -1);
    if (!list)
        return;
    // Albums list the keywords their items use; other documents have none to offer.
    if (auto* album = dynamic_cast<CAlbumDoc*>(m_doc))
        album->FillKeywordList(list->m_hWnd);
    ::SetFocus(list->m_hWnd);
    // Done after filling, since an empty list has no first entry to select.
    list->SendMessage(LB_SETCURSEL, 0, 0);
}

// A double click outside the rows reports row -1, which EditRow refuses. The notification goes on
// to the base class in every case.
BOOL CEntryForm::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A double click on a custom field's row edits its value in place, and so does Enter on
    // the focused row where no dialog took the key first.
    if (header && header->code == NM_DBLCLK)
        EditRow(header->hwndFrom, reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
    if (header && header->code == NM_RETURN)
        EditRow(header->hwndFrom, FocusedRow(header->hwndFrom));
    if (header && header->code == LVN_ITEMCHANGED)
        for (const Record& record : m_records)
            if (record.kind == 3 && record.control == header->hwndFrom)
                TakeCategoryCheck(reinterpret_cast<const NMLISTVIEW*>(lParam));
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CEntryForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first WM_SIZE can arrive while the dialog is being created, before Build has made any
    // records or metrics.
    if (message == WM_SIZE && !m_records.empty())
        Layout();
    if (message == WM_CTLCOLORSTATIC) {
        // Labels in the label colour; the other statics (check boxes) as the system draws.
        const auto control = reinterpret_cast<HWND>(lParam);
        for (const Record& record : m_records)
            if (record.label == control) {
                auto* dc = reinterpret_cast<HDC>(wParam);
                ::SetTextColor(dc, m_look.labelColor);
                ::SetBkMode(dc, TRANSPARENT);
                // A system colour brush belongs to the system and must not be deleted. Controls
                // that are not labels, read-only edits among them, go on to the base class.
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
    }
    if (message == WM_COMMAND && m_editor && reinterpret_cast<HWND>(lParam) == m_editor
        && HIWORD(wParam) == EN_KILLFOCUS) {
        // Leaving the editor stores its text. After Escape m_editor is already null, so this
        // branch is not reached.
        EndFieldEdit(TRUE);
        return 0;
    }
    if (message == WM_VSCROLL || message == WM_HSCROLL) {
        // The editor is not among the records that Layout moves, so it would stay in place while
        // its row scrolled away. It is stored and closed first.
        EndFieldEdit(TRUE);
        OnScroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return 0;
    }
    return CDataEntryPage::WindowProc(message, wParam, lParam);
}
