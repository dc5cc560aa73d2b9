// album/album_setup_pages.cpp
//
// The album setup pages and the Synchronize dialog. The name lists keep each row's id in the
// row's item data; the pages rebuild their caller's records from the rows, in row order,
// only when they save.
#include "album/album_setup_pages.h"

#include "album/document_settings.h"
#include "album/name_chooser_dialog.h"
#include "album/scan_folder_dlg.h"
#include "core/clipboard_formats.h"
#include "core/default_actions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/field_templates.h"
#include "core/look_alike_search.h"
#include "core/options.h"
#include "core/string_resources.h"
#include "resources/corvan/album_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr UINT kBrowseIcon = 320;
constexpr UINT kAddIcon = 330;
constexpr UINT kDeleteIcon = 331;
constexpr UINT kSaveIcon = 332;
constexpr UINT kUpIcon = 355;
constexpr UINT kDownIcon = 356;
constexpr UINT kCopyIcon = 709;
constexpr UINT kPasteIcon = 710;
constexpr UINT kSetupPagesBrowseTip = 59489;
constexpr UINT kSetupPagesAddTip = 59545;
constexpr UINT kSetupPagesDeleteTip = 59546;
constexpr UINT kDropFolderTitle = 59436;
constexpr UINT kSoundFolderTitle = 59903;
constexpr UINT kRemoveThumbsQuestion = 59581;
constexpr UINT kNewCategoryText = 59412;
constexpr UINT kNewFieldText = 59457;
constexpr UINT kSaveTemplateTitle = 59484;
constexpr UINT kLoadTemplateTitle = 59485;
constexpr UINT kSyncFolderTitle = 59592;
constexpr UINT kTooManyFoldersText = 59988;
// Bounds the checked folders only while monitoring is on: Save takes 63 and refuses 64. Rows
// without a check do not count towards it.
constexpr int kMaxWatchedFolders = 63;
// The filter box's history is read in Show and written in Save; both must name this section and
// "ScanFilter", or the typed filters would not come back.
constexpr const char* kHistorySection = "AlbumMan";

BOOL IsChecked(HWND dialog, int id)
{
    // A three-state box in its indeterminate state counts as not checked here.
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED ? TRUE : FALSE;
}

void Check(HWND dialog, int id, BOOL on)
{
    ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// One column as wide as the list (less a vertical scroll bar when asked).
void AddWideColumn(HWND list, BOOL lessScrollBar)
{
    RECT client {};
    ::GetClientRect(list, &client);
    LVCOLUMN column {};
    column.mask = LVCF_WIDTH;
    // Leaving out the scroll bar's width keeps a long list from needing a horizontal bar too: with
    // a client width of 300 and a bar of 17 the column gets 283.
    column.cx = client.right - client.left - (lessScrollBar ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

CString ListText(HWND list, int row)
{
    // Zeroed, so a row that does not exist reads as an empty string. Longer texts are cut to 1023
    // characters and the closing zero.
    char text[1024] = {};
    LVITEM item {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return CString(text);
}

int ListCount(HWND list)
{
    return static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}

// A checked folder row keeps its check in the row's state image (1 clear, 2 checked).
BOOL IsRowChecked(HWND list, int row)
{
    const UINT state = static_cast<UINT>(
        ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    // The state image index sits in bits 12 to 15: a checked row reads 0x2000, and 0x2000 >> 12 is
    // 2.
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

void SetRowChecked(HWND list, int row, BOOL on)
{
    LVITEM state {};
    // The mask limits the change to the state image, so the row's selection and focus stay as they
    // are.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

// The list must already have its check-box style, since the check is written as a state image once
// the row exists.
void InsertFolderRow(HWND list, int at, const CString& path, BOOL checked)
{
    LVITEM item {};
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(path));
    const int row
        = static_cast<int>(::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    // The index the control returned is used rather than the one asked for: a position past the
    // end is moved to the end, and -1 means no row was made.
    if (row >= 0)
        SetRowChecked(list, row, checked);
}

// A cancelled choice comes back empty and leaves both the edit field and the focus alone.
CString BrowseInto(HWND dialog, int editId, UINT titleId)
{
    const CString chosen = BrowseForFolderPath(dialog, LoadResString(titleId));
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(dialog, editId, chosen);
        ::SetFocus(::GetDlgItem(dialog, editId));
    }
    return chosen;
}

// An empty result stands for every failure alike: no text on the clipboard, a clipboard that could
// not be opened, or a block that could not be locked.
CString ClipboardText(HWND owner)
{
    CString text;
    if (!::IsClipboardFormatAvailable(CF_TEXT) || !::OpenClipboard(owner))
        return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        const SIZE_T size = ::GlobalSize(data);
        if (const char* p = static_cast<const char*>(::GlobalLock(data))) {
            // The length is bounded by the block's size, so a block without a closing zero is not
            // read past its end. The copy is made before the unlock; the handle stays the
            // clipboard's and is not freed.
            text = CString(p, static_cast<int>(strnlen(p, size)));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// The wizard's picture: an evening sky over the sea and a small stack of photographs.
void PaintWizardPicture(HDC dc, const RECT& frame)
{
    const int height = frame.bottom - frame.top;
    const int horizon = frame.top + height * 3 / 5;
    const int bands = 32;
    for (int i = 0; i < bands; ++i) {
        // With 32 bands the first 19 (0 to 18) are sky and the other 13 are sea.
        const BOOL sky = i < bands * 3 / 5;
        // Integer steps from 0 towards 255 within each part. The sea divides by 12 for its 13
        // bands, so band 31 gives (31 - 19) * 255 / 12 = 255, and the colour sums below stay
        // within a byte.
        const int t = sky ? i * 255 / (bands * 3 / 5) : (i - bands * 3 / 5) * 255 / (bands * 2 / 5);
        const COLORREF colour = sky
            ? RGB(40 + t * 180 / 255, 70 + t * 120 / 255, 140 + t * 60 / 255)
            : RGB(20, 60 + t / 4, 110 + t / 3);
        // Both edges are taken from the whole height instead of adding up a band height, so
        // rounding does not accumulate: at height 100 the last band ends at 100, where 32 bands of
        // 3 would end at 96.
        RECT band { frame.left, frame.top + height * i / bands, frame.right,
            frame.top + height * (i + 1) / bands };
        if (!sky && band.top < horizon)
            band.top = horizon;
        // Each brush is deleted within its own pass; otherwise every repaint would use up more of
        // the process's GDI handles.
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
    const int width = frame.right - frame.left;
    const COLORREF insides[] = { RGB(230, 160, 60), RGB(90, 170, 90), RGB(200, 80, 80) };
    for (int i = 0; i < 3; ++i) {
        // Each card lies a tenth of the frame further right and down and covers part of the one
        // before. In a frame 240 wide the cards start at 40, 64 and 88 and are 120 by 96.
        const int x = frame.left + width / 6 + i * width / 10;
        const int y = frame.top + height / 6 + i * height / 10;
        RECT card { x, y, x + width / 2, y + width * 2 / 5 };
        HBRUSH white = CreateSolidBrush(RGB(250, 250, 245));
        FillRect(dc, &card, white);
        DeleteObject(white);
        // Negative amounts shrink the rectangle, which leaves a white border around the coloured
        // inside: 10 pixels at a width of 240.
        InflateRect(&card, -width / 24, -width / 24);
        HBRUSH inside = CreateSolidBrush(insides[i]);
        FillRect(dc, &card, inside);
        DeleteObject(inside);
    }
}

} // namespace

LRESULT CWizardPicturePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_DRAWITEM wParam is the control's id. Only the picture is painted here; other
    // owner-drawn controls go on to the base class.
    if (message == WM_DRAWITEM && wParam == IDC_ALBUM_PICTURE && lParam) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        PaintWizardPicture(draw->hDC, draw->rcItem);
        return TRUE;
    }
    return CContextHelpPage::WindowProc(message, wParam, lParam);
}

// ---- General ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAlbumGeneralPage, CContextHelpPage)
ON_BN_CLICKED(IDC_ALBUM_SAVE_THUMBS, OnSaveThumbs)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowseDrop)
ON_BN_CLICKED(IDC_ALBUM_BROWSE_SOUND, OnBrowseSound)
END_MESSAGE_MAP()

CAlbumGeneralPage::CAlbumGeneralPage()
    : CContextHelpPage(FindAlbumDialog(IDD_ALBUM_GENERAL))
    , m_labelUsage(static_cast<int>(g_LabelUsageInSort))
{
    m_nIDHelp = 2200;
}

BOOL CAlbumGeneralPage::OnInitDialog()
{
    CContextHelpPage::OnInitDialog();
    SetItemHelpId(m_hWnd, IDC_ALBUM_FILE, 2201);
    SetItemHelpId(m_hWnd, IDC_ALBUM_NAME, 2202);
    SetItemHelpId(m_hWnd, IDC_ALBUM_DROP_FOLDER, 2203);
    SetItemHelpId(m_hWnd, IDC_ALBUM_BROWSE, 2204);
    SetItemHelpId(m_hWnd, IDC_ALBUM_DROP_CATEGORIES, 2205);
    SetItemHelpId(m_hWnd, IDC_ALBUM_SAVE_THUMBS, 2206);
    const CString browse = LoadResString(kSetupPagesBrowseTip);
    const IconButton buttons[] = {
        { IDC_ALBUM_BROWSE, kBrowseIcon, browse },
        { IDC_ALBUM_BROWSE_SOUND, kBrowseIcon, browse },
    };
    SetIconButtons(m_hWnd, buttons);
    return TRUE;
}

void CAlbumGeneralPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ALBUM_FILE, m_albumPath);
    DDX_Text(pDX, IDC_ALBUM_NAME, m_albumName);
    DDX_Text(pDX, IDC_ALBUM_DROP_FOLDER, m_defaultFolder);
    DDX_Text(pDX, IDC_ALBUM_SOUND_FOLDER, m_soundFolder);
    DDX_Check(pDX, IDC_ALBUM_DROP_CATEGORIES, m_categoriesOnDrop);
    DDX_Check(pDX, IDC_ALBUM_SAVE_THUMBS, m_saveThumbs);
    // The radio group is exchanged as an index counted from the first button, with -1 when none is
    // set.
    DDX_Radio(pDX, IDC_ALBUM_LABELS_NONE, m_labelUsage);
}

// The label usage is a program-wide option, so it is written only when the page is accepted. The
// other values stay in the page's members.
void CAlbumGeneralPage::OnOK()
{
    // The range test keeps out -1, the value for no button set, which would turn into 4294967295
    // as a DWORD.
    if (m_labelUsage >= 0 && m_labelUsage <= 2)
        g_LabelUsageInSort = static_cast<DWORD>(m_labelUsage);
}

void CAlbumGeneralPage::OnSaveThumbs()
{
    // Only clearing the box asks; the question comes each time it is cleared.
    if (IsChecked(m_hWnd, IDC_ALBUM_SAVE_THUMBS) || !m_saveThumbs)
        return;
    // m_saveThumbs still holds the value of the last data exchange, not the box's present state.
    // That is how a box that was set then is told from one that was clear already, which asks
    // nothing.
    m_removeThumbnails
        = AppMessageBox(m_hWnd, LoadResString(kRemoveThumbsQuestion), MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

void CAlbumGeneralPage::OnBrowseDrop()
{
    BrowseInto(m_hWnd, IDC_ALBUM_DROP_FOLDER, kDropFolderTitle);
}

void CAlbumGeneralPage::OnBrowseSound()
{
    BrowseInto(m_hWnd, IDC_ALBUM_SOUND_FOLDER, kSoundFolderTitle);
}

// ---- name lists -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNameListPage, CWizardPicturePage)
ON_BN_CLICKED(IDC_ALBUM_ADD, OnNew)
ON_BN_CLICKED(IDC_ALBUM_UP, OnUp)
ON_BN_CLICKED(IDC_ALBUM_DOWN, OnDown)
ON_NOTIFY(LVN_ENDLABELEDIT, IDC_ALBUM_CATEGORY_LIST, OnEndLabelEdit)
ON_NOTIFY(LVN_ENDLABELEDIT, IDC_ALBUM_FIELD_LIST, OnEndLabelEdit)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ALBUM_CATEGORY_LIST, OnItemChanged)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ALBUM_FIELD_LIST, OnItemChanged)
END_MESSAGE_MAP()

CNameListPage::CNameListPage(UINT templateId, int listId, int deleteId, BOOL wizard)
    : CWizardPicturePage(FindAlbumDialog(templateId))
    , m_listId(listId)
    , m_deleteId(deleteId)
    , m_wizard(wizard)
{
}

// The shared set-up of both name lists. The column is added before the rows it shows, the derived
// page supplies those rows through FillRows, and the buttons come last because their state depends
// on the row count.
BOOL CNameListPage::OnInitDialog()
{
    CWizardPicturePage::OnInitDialog();
    AddWideColumn(List(), FALSE);
    const CString add = LoadResString(kSetupPagesAddTip);
    const CString remove = LoadResString(kSetupPagesDeleteTip);
    const IconButton buttons[] = {
        { IDC_ALBUM_ADD, kAddIcon, add },
        { m_deleteId, kDeleteIcon, remove },
        { IDC_ALBUM_UP, kUpIcon, "Move up" },
        { IDC_ALBUM_DOWN, kDownIcon, "Move down" },
    };
    SetIconButtons(m_hWnd, buttons);
    FillRows();
    UpdateButtons();
    return TRUE;
}

// Suits a page in the middle of the wizard. The custom fields page, being the last, goes round
// this method to offer Finish instead of Next.
BOOL CNameListPage::OnSetActive()
{
    if (m_wizard && GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CWizardPicturePage::OnSetActive();
}

BOOL CNameListPage::OnWizardFinish()
{
    // Finish takes the same path as leaving the page: the derived OnKillActive stores the rows,
    // and a FALSE from it keeps the wizard open.
    return OnKillActive();
}

int CNameListPage::SelectedRow() const
{
    return ListViewSelectedRow(List());
}

void CNameListPage::SelectRow(int row)
{
    ListViewSelectRow(List(), row);
}

int CNameListPage::RowCount() const
{
    return ListCount(List());
}

CString CNameListPage::RowText(int row) const
{
    return ListText(List(), row);
}

// The id travels in the item data, apart from the text, so renaming a row keeps its id. A row that
// cannot be read gives 0.
DWORD CNameListPage::RowId(int row) const
{
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessage(List(), LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<DWORD>(item.lParam);
}

// Leaves m_modified alone, because FillRows uses it too; callers acting on a user's change set the
// flag themselves.
void CNameListPage::InsertRow(int at, LPCTSTR text, DWORD id)
{
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    // The control copies the text during the message; the cast is there only because LVITEM has a
    // non-const pointer.
    item.pszText = const_cast<LPSTR>(text);
    item.lParam = static_cast<LPARAM>(id);
    ::SendMessage(List(), LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
}

// Must follow each change of rows or selection. With three rows, row 0 allows Down only, row 1
// both and row 2 Up only; with no selection (-1) all three buttons are off.
void CNameListPage::UpdateButtons()
{
    const int row = SelectedRow();
    const int count = RowCount();
    ::EnableWindow(::GetDlgItem(m_hWnd, m_deleteId), row >= 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ALBUM_UP), row > 0 && count >= 2);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ALBUM_DOWN), row >= 0 && row < count - 1);
}

void CNameListPage::OnNew()
{
    const int selected = SelectedRow();
    // A new row goes in front of the selected one, which moves down. Without a selection the
    // derived page decides between the top and the end.
    const int at = selected >= 0 ? selected : (NewRowAtTop() ? 0 : RowCount());
    InsertRow(at, NewRowName(), NewRowId());
    // The row is selected and the list focused before the label edit starts, since LVM_EDITLABEL
    // needs the focus on the list. Cancelling that edit keeps the row under its default name.
    SelectRow(at);
    ::SetFocus(List());
    ::SendMessage(List(), LVM_EDITLABEL, static_cast<WPARAM>(at), 0);
    m_modified = TRUE;
    UpdateButtons();
}

void CNameListPage::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    ::SendMessage(List(), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    // The count is read after the deletion, and the last row is chosen whichever one went:
    // deleting row 0 of four selects row 2.
    if (RowCount() > 0)
        SelectRow(RowCount() - 1);
    m_modified = TRUE;
    UpdateButtons();
}

// Moves a row by deleting it and inserting it again at its new index. This works both ways without
// adjusting the index: with A, B, C, moving A down leaves B, C, and inserting at 1 gives B, A, C.
void CNameListPage::MoveSelected(int step)
{
    const int row = SelectedRow();
    const int to = row + step;
    // The row is tested by itself because no selection (-1) with a step of 1 gives 0, which would
    // pass as a target.
    if (row < 0 || to < 0 || to >= RowCount())
        return;
    // Text and id are both read before the deletion; afterwards the same index names another row.
    const CString text = RowText(row);
    const DWORD id = RowId(row);
    ::SendMessage(List(), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    InsertRow(to, text, id);
    SelectRow(to);
    m_modified = TRUE;
    UpdateButtons();
}

void CNameListPage::OnUp()
{
    MoveSelected(-1);
}

void CNameListPage::OnDown()
{
    MoveSelected(1);
}

// Serves the lists of both pages; List() finds the one this page has. The text is written to the
// row here, and the TRUE result accepts the edit.
void CNameListPage::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = FALSE;
    if (!info->item.pszText) // a cancelled edit keeps the old name
        return;
    LVITEM item {};
    item.iSubItem = 0;
    item.pszText = info->item.pszText;
    ::SendMessage(List(), LVM_SETITEMTEXT, static_cast<WPARAM>(info->item.iItem),
        reinterpret_cast<LPARAM>(&item));
    m_modified = TRUE;
    *pResult = TRUE;
}

// Arrives for selections made by mouse, by keyboard or by code alike, so the buttons follow them
// all.
void CNameListPage::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    UpdateButtons();
    *pResult = 0;
}

// ---- Categories -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAlbumCategoriesPage, CNameListPage)
ON_BN_CLICKED(IDC_ALBUM_DELETE, OnDelete)
ON_BN_CLICKED(IDC_ALBUM_CATEGORY_COPY, OnCopy)
ON_BN_CLICKED(IDC_ALBUM_CATEGORY_PASTE, OnPaste)
END_MESSAGE_MAP()

CAlbumCategoriesPage::CAlbumCategoriesPage(
    CMapStringToPtr* map, CStringArray* names, ItemInitialValues* initialValues, BOOL wizard)
    : CNameListPage(wizard ? IDD_NEW_ALBUM_CATEGORIES : IDD_ALBUM_CATEGORIES,
        IDC_ALBUM_CATEGORY_LIST, IDC_ALBUM_DELETE, wizard)
    , m_map(map)
    , m_names(names)
    , m_initialValues(initialValues)
{
    m_nIDHelp = 2000;
}

void CAlbumCategoriesPage::FillRows()
{
    SetItemHelpId(m_hWnd, IDC_ALBUM_CATEGORY_LIST, 2001);
    SetItemHelpId(m_hWnd, IDC_ALBUM_ADD, 2002);
    SetItemHelpId(m_hWnd, IDC_ALBUM_DELETE, 2003);
    const IconButton buttons[] = {
        { IDC_ALBUM_CATEGORY_COPY, kCopyIcon, "Copy" },
        { IDC_ALBUM_CATEGORY_PASTE, kPasteIcon, "Paste" },
    };
    SetIconButtons(m_hWnd, buttons);
    // The listed names first, in their order; then map entries the list lacks.
    CMapStringToPtr shown;
    for (INT_PTR i = 0; i < m_names->GetSize(); ++i) {
        void* id = nullptr;
        // A listed name without a map entry has no id and gets no row; a name listed twice gets
        // one row, at its first place.
        if (!m_map->Lookup((*m_names)[i], id) || shown.Lookup((*m_names)[i], id))
            continue;
        shown.SetAt((*m_names)[i], id);
        // The map keeps each id in its pointer value, so the cast goes through UINT_PTR before it
        // is narrowed to a DWORD.
        InsertRow(RowCount(), (*m_names)[i], static_cast<DWORD>(reinterpret_cast<UINT_PTR>(id)));
    }
    POSITION pos = m_map->GetStartPosition();
    while (pos) {
        CString name;
        void* id = nullptr;
        m_map->GetNextAssoc(pos, name, id);
        const DWORD value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(id));
        // Every map entry is looked at, those already shown as well, because OnPaste numbers its
        // rows from here: with ids 1, 2 and 7 the next pasted category gets 8.
        if (value > m_largestId)
            m_largestId = value;
        void* seen = nullptr;
        if (!shown.Lookup(name, seen))
            InsertRow(RowCount(), name, value);
    }
}

CString CAlbumCategoriesPage::NewRowName()
{
    return LoadResString(kNewCategoryText);
}

// The paste button is brought up to date here and after a copy, not while the page stays in front.
// OnPaste therefore still copes with a clipboard that holds no text.
BOOL CAlbumCategoriesPage::OnSetActive()
{
    ::EnableWindow(
        ::GetDlgItem(m_hWnd, IDC_ALBUM_CATEGORY_PASTE), ::IsClipboardFormatAvailable(CF_TEXT));
    return CNameListPage::OnSetActive();
}

// Joins the names with line feeds and puts none after the last: Sea and Sky become "Sea\nSky".
// OnPaste splits on the same character.
void CAlbumCategoriesPage::OnCopy()
{
    CString text;
    for (int row = 0; row < RowCount(); ++row) {
        if (row)
            text += "\n";
        text += RowText(row);
    }
    // With no rows the method leaves before the clipboard is opened, so what it held stays there.
    if (RowCount() == 0) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        PutClipboardBlock(CF_TEXT, NewTextBlock(text));
        ::CloseClipboard();
    }
    ::EnableWindow(
        ::GetDlgItem(m_hWnd, IDC_ALBUM_CATEGORY_PASTE), ::IsClipboardFormatAvailable(CF_TEXT));
}

void CAlbumCategoriesPage::OnPaste()
{
    const CString text = ClipboardText(m_hWnd);
    if (text.IsEmpty()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    int start = 0;
    // Equality lets the piece after a final line feed be visited; it is empty and skipped. In
    // "Sea\r\nSky" the pieces end at 4 and 8, and start then becomes 9, past the length of 8.
    while (start <= text.GetLength()) {
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        CString line = text.Mid(start, end - start);
        // Text copied from other programs ends its lines with "\r\n"; a carriage return left in
        // would make "Sea\r" differ from an existing "Sea".
        line.Remove('\r');
        // Advanced before the test for an empty line, whose continue would otherwise repeat the
        // same line for ever.
        start = end + 1;
        if (line.IsEmpty())
            continue;
        BOOL present = FALSE;
        // The rows themselves are searched, including those just added, so a name that comes twice
        // in the pasted text, in whatever case, is added once.
        for (int row = 0; row < RowCount() && !present; ++row)
            present = RowText(row).CompareNoCase(line) == 0;
        if (!present) {
            InsertRow(RowCount(), line, ++m_largestId);
            m_modified = TRUE;
        }
    }
    UpdateButtons();
}

void CAlbumCategoriesPage::Save()
{
    // A property sheet creates a page's window when the page is first shown. For a page never
    // visited there are no rows to read, and going on would empty the caller's records.
    if (!m_hWnd)
        return;
    m_map->RemoveAll();
    m_names->RemoveAll();
    for (int row = 0; row < RowCount(); ++row) {
        const CString name = RowText(row);
        m_map->SetAt(name, reinterpret_cast<void*>(static_cast<UINT_PTR>(RowId(row))));
        m_names->Add(name);
    }
    // The initial values carry their own map and name list, which have to match the rows just
    // stored.
    if (m_initialValues) {
        m_initialValues->categoryMap.RemoveAll();
        m_initialValues->categoryNames.RemoveAll();
        for (int row = 0; row < RowCount(); ++row) {
            m_initialValues->categoryMap.SetAt(
                RowText(row), reinterpret_cast<void*>(static_cast<UINT_PTR>(RowId(row))));
            m_initialValues->categoryNames.Add(RowText(row));
        }
    }
}

void CAlbumCategoriesPage::OnOK()
{
    Save();
}

// In the wizard the rows are stored whenever the page is left. In the ordinary sheet they wait for
// OnOK, so cancelling there leaves the caller's map and names untouched.
BOOL CAlbumCategoriesPage::OnKillActive()
{
    if (m_wizard)
        Save();
    return CNameListPage::OnKillActive();
}

// ---- Custom fields ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCustomFieldsPage, CNameListPage)
ON_BN_CLICKED(IDC_ALBUM_FIELD_DELETE, OnDelete)
ON_BN_CLICKED(IDC_ALBUM_FIELD_LOAD, OnLoadTemplate)
ON_BN_CLICKED(IDC_ALBUM_FIELD_SAVE, OnSaveTemplate)
ON_BN_CLICKED(IDC_ALBUM_INITIAL_VALUES, OnInitialValues)
END_MESSAGE_MAP()

CCustomFieldsPage::CCustomFieldsPage(
    CStringArray* names, BOOL wizard, BOOL dialog, ItemInitialValues* initialValues)
    : CNameListPage(wizard ? IDD_NEW_ALBUM_FIELDS : (dialog ? IDD_CUSTOM_FIELDS : IDD_ALBUM_FIELDS),
        IDC_ALBUM_FIELD_LIST, IDC_ALBUM_FIELD_DELETE, wizard)
    , m_names(names)
    , m_initialValues(wizard ? initialValues : nullptr)
    , m_dialog(dialog && !wizard)
{
    m_nIDHelp = wizard ? 6000 : 2100;
}

void CCustomFieldsPage::FillRows()
{
    // The first three help ids have the same offsets in both forms: 6001 to 6003 in the wizard,
    // 2101 to 2103 elsewhere.
    const DWORD base = m_wizard ? 6000 : 2100;
    SetItemHelpId(m_hWnd, IDC_ALBUM_FIELD_LIST, base + 1);
    SetItemHelpId(m_hWnd, IDC_ALBUM_ADD, base + 2);
    SetItemHelpId(m_hWnd, IDC_ALBUM_FIELD_DELETE, base + 3);
    // The wizard's page has no Up and Down help: its template buttons come next.
    SetItemHelpId(m_hWnd, IDC_ALBUM_FIELD_LOAD, m_wizard ? 6004 : 2106);
    SetItemHelpId(m_hWnd, IDC_ALBUM_FIELD_SAVE, m_wizard ? 6005 : 2107);
    const CString browse = LoadResString(kSetupPagesBrowseTip);
    const IconButton buttons[] = {
        { IDC_ALBUM_FIELD_LOAD, kBrowseIcon, browse },
        { IDC_ALBUM_FIELD_SAVE, kSaveIcon, "Save" },
    };
    SetIconButtons(m_hWnd, buttons);
    FillFromNames(*m_names);
}

// Replaces all rows and numbers them by their place in names. Save later reports these numbers:
// with A, B, C loaded and C moved to the top, m_positions becomes 2, 0, 1.
void CCustomFieldsPage::FillFromNames(const CStringArray& names)
{
    ::SendMessage(List(), LVM_DELETEALLITEMS, 0, 0);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        InsertRow(RowCount(), names[i], static_cast<DWORD>(i));
    // One past the last number given out above: three names use 0 to 2, so this becomes 3.
    m_nextRowId = static_cast<DWORD>(names.GetSize());
}

void CCustomFieldsPage::OnSaveTemplate()
{
    CStringArray templates;
    ListFieldTemplates(templates);
    // The chooser works on this array directly; the names left in it afterwards are the templates
    // to keep.
    CNameChooserDialog chooser(&templates, LoadResString(kSaveTemplateTitle), this);
    if (chooser.DoModal() != CNameChooserDialog::kSave)
        return;
    // Templates deleted in the chooser go from the file whatever else happens.
    DeleteFieldTemplatesExcept(templates);
    // Confirming without a name is allowed, and then only the deletions take effect.
    if (chooser.m_chosen.IsEmpty())
        return;
    CStringArray rows;
    for (int row = 0; row < RowCount(); ++row)
        rows.Add(RowText(row));
    SaveFieldTemplate(chooser.m_chosen, rows);
}

void CCustomFieldsPage::OnLoadTemplate()
{
    CStringArray templates;
    ListFieldTemplates(templates);
    CNameChooserDialog chooser(&templates, LoadResString(kLoadTemplateTitle), this, TRUE);
    // Any other way out ends here, before the deletions are carried out, so templates removed in
    // the chooser stay on file.
    if (chooser.DoModal() != CNameChooserDialog::kSave)
        return;
    DeleteFieldTemplatesExcept(templates);
    CStringArray names;
    // The names are read in full before the rows are touched, so a template that cannot be loaded
    // leaves the present fields in place.
    if (chooser.m_chosen.IsEmpty() || !LoadFieldTemplate(chooser.m_chosen, names))
        return;
    FillFromNames(names);
    m_modified = TRUE;
    UpdateButtons();
}

CString CCustomFieldsPage::NewRowName()
{
    return LoadResString(kNewFieldText);
}

void CCustomFieldsPage::OnInitialValues()
{
    // The constructor keeps this pointer only for the wizard; in the other two forms it is null.
    if (!m_initialValues)
        return;
    // The values of exactly the fields the rows name now, each with what the record held for
    // it (a new field starts empty).
    ItemInitialValues edited;
    // Editing happens on a copy, which replaces the record only when the editor is accepted.
    // Cancelling therefore loses nothing the record held, even for fields no longer among the
    // rows.
    edited.Copy(*m_initialValues);
    edited.fieldValues.RemoveAll();
    for (int row = 0; row < RowCount(); ++row) {
        CString value;
        // Values are found by field name and a failed lookup leaves the string empty, so a field
        // renamed since the last edit starts empty as well.
        m_initialValues->fieldValues.Lookup(RowText(row), value);
        edited.fieldValues.SetAt(RowText(row), value);
    }
    if (EditInitialValues(m_hWnd, &edited))
        m_initialValues->Copy(edited);
}

BOOL CCustomFieldsPage::OnSetActive()
{
    // Calls past CNameListPage on purpose of the wizard buttons: its version would set Next, while
    // this page needs Finish.
    const BOOL result = CContextHelpPage::OnSetActive();
    // Values for the items of the first scan, so only when the source page asked for one.
    ::EnableWindow(
        ::GetDlgItem(m_hWnd, IDC_ALBUM_INITIAL_VALUES), m_initialValues && m_initialValues->scan);
    // The last page of the wizard.
    if (m_wizard && GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return result;
}

// Fills two arrays in step: entry i of m_positions is the row id belonging to name i. As on the
// categories page, nothing is stored if the window was never created.
void CCustomFieldsPage::Save()
{
    if (!m_hWnd)
        return;
    m_names->RemoveAll();
    m_positions.RemoveAll();
    for (int row = 0; row < RowCount(); ++row) {
        m_names->Add(RowText(row));
        m_positions.Add(RowId(row));
    }
}

void CCustomFieldsPage::OnOK()
{
    Save();
}

BOOL CCustomFieldsPage::OnKillActive()
{
    if (m_wizard)
        Save();
    return CNameListPage::OnKillActive();
}

// As a dialog of its own the page has no sheet around it to supply OK and Cancel, so it handles
// its buttons and closes itself. In a sheet or wizard everything goes to the base class.
BOOL CCustomFieldsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_dialog || HIWORD(wParam) != BN_CLICKED)
        return CNameListPage::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDOK: // Enter
    case IDC_ALBUM_FIELD_OK:
        // The rows live in the list control, so they are read before the dialog is ended.
        Save();
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL: // Escape and the close box
    case IDC_ALBUM_FIELD_CANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CNameListPage::OnCommand(wParam, lParam);
    }
}

// ---- Synchronize ------------------------------------------------------------------------------

CAlbumSyncForm::CAlbumSyncForm(SyncSettings* settings)
    : m_settings(settings)
{
}

// Defined where ItemInitialValues is a complete type, which the unique_ptr member needs in order
// to delete it.
CAlbumSyncForm::~CAlbumSyncForm() = default;

// Fills the controls shared by the Synchronize dialog and the setup page; page says whether the
// schedule's controls are there too. Save must be given the same value.
void CAlbumSyncForm::Show(HWND dialog, BOOL page)
{
    HWND list = ::GetDlgItem(dialog, IDC_SYNC_FOLDERS);
    // The check boxes are switched on before the first row goes in, because InsertFolderRow sets
    // each row's check as it adds it.
    AddWideColumn(list, TRUE);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_INFOTIP,
        LVS_EX_CHECKBOXES | LVS_EX_INFOTIP);
    for (const auto& folder : m_settings->folders)
        InsertFolderRow(list, ListCount(list), folder->path, folder->selected != 0);

    HWND filter = ::GetDlgItem(dialog, IDC_SYNC_FILTER);
    // The history may lack the album's current filter. It is then inserted at the top, so that the
    // selection below finds it in the list; the search ignores case.
    LoadComboHistory(filter, kHistorySection, "ScanFilter", TRUE);
    if (!m_settings->filter.IsEmpty()
        && ::SendMessage(filter, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_settings->filter)))
            < 0)
        ::SendMessage(filter, CB_INSERTSTRING, 0,
            reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_settings->filter)));
    SelectOrSetComboText(filter, m_settings->filter);
    // The editor changes this copy. It goes back into the settings in Save, so dropping the dialog
    // drops the edits.
    m_initialValues = std::make_unique<ItemInitialValues>();
    m_initialValues->Copy(m_settings->initialValues);

    Check(dialog, IDC_SYNC_MARK_BROKEN, m_settings->markBrokenLinks != 0);
    Check(dialog, IDC_SYNC_BOOKMARK, m_settings->bookmarkNew != 0);
    Check(dialog, IDC_SYNC_SUBFOLDERS, m_settings->includeSubfolders != 0);
    if (!page)
        return;
    const CString add = LoadResString(kSetupPagesAddTip);
    const CString remove = LoadResString(kSetupPagesDeleteTip);
    const IconButton buttons[] = {
        { IDC_ALBUM_ADD, kAddIcon, add },
        { IDC_ALBUM_DELETE, kDeleteIcon, remove },
    };
    SetIconButtons(dialog, buttons);
    Check(dialog, IDC_SYNC_ON_START, m_settings->onAlbumStart != 0);
    Check(dialog, IDC_SYNC_MONITORING, m_settings->monitoring != 0);
    Check(dialog, IDC_SYNC_PERIODIC, m_settings->periodic != 0);
    // The spin button gets its buddy and its range of 1 to 1000 first, then the field its number.
    // A stored period of 0 is shown as 1.
    HWND spin = ::GetDlgItem(dialog, IDC_SYNC_PERIOD_SPIN);
    ::SendMessage(
        spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDC_SYNC_PERIOD)), 0);
    ::SendMessage(spin, UDM_SETRANGE32, 1, 1000);
    ::SetDlgItemInt(dialog, IDC_SYNC_PERIOD, m_settings->period ? m_settings->period : 1, FALSE);
    UpdatePeriod(dialog);
}

// Runs once at the end of Show and again at each click on the periodic box, so the period can be
// edited only while that box is set.
void CAlbumSyncForm::UpdatePeriod(HWND dialog)
{
    EnableDlgItemsByCheck(
        dialog, IDC_SYNC_PERIODIC, IDC_SYNC_PERIOD, IDC_SYNC_PERIOD_SPIN, IDC_SYNC_MINUTES, 0);
}

// Writes the controls back to the settings. FALSE means too many watched folders; that test comes
// before the first change, so a refusal leaves the settings as they were.
BOOL CAlbumSyncForm::Save(HWND dialog, BOOL page)
{
    HWND list = ::GetDlgItem(dialog, IDC_SYNC_FOLDERS);
    const int rows = ListCount(list);
    if (page && IsChecked(dialog, IDC_SYNC_MONITORING)) {
        int checked = 0;
        for (int row = 0; row < rows; ++row)
            checked += IsRowChecked(list, row) ? 1 : 0;
        if (checked > kMaxWatchedFolders) {
            AppMessageBox(dialog, LoadResString(kTooManyFoldersText), MB_OK | MB_ICONSTOP);
            ::SetFocus(list);
            return FALSE;
        }
    }
    // The folder records are built anew from the rows, which takes in additions, removals and
    // changed checks in one go and keeps the rows' order.
    m_settings->ClearFolders();
    for (int row = 0; row < rows; ++row) {
        auto folder = std::make_unique<SyncFolder>();
        folder->path = ListText(list, row);
        folder->selected = IsRowChecked(list, row) ? 1 : 0;
        m_settings->folders.push_back(std::move(folder));
    }
    m_settings->markBrokenLinks = IsChecked(dialog, IDC_SYNC_MARK_BROKEN);
    m_settings->bookmarkNew = IsChecked(dialog, IDC_SYNC_BOOKMARK);
    m_settings->includeSubfolders = IsChecked(dialog, IDC_SYNC_SUBFOLDERS);
    m_settings->filter = GetDlgItemString(dialog, IDC_SYNC_FILTER);
    // Null until Show has run; the settings then keep the initial values they have.
    if (m_initialValues)
        m_settings->initialValues.Copy(*m_initialValues);
    if (page) {
        m_settings->onAlbumStart = IsChecked(dialog, IDC_SYNC_ON_START);
        m_settings->monitoring = IsChecked(dialog, IDC_SYNC_MONITORING);
        m_settings->periodic = IsChecked(dialog, IDC_SYNC_PERIODIC);
        BOOL ok = FALSE;
        const UINT period = ::GetDlgItemInt(dialog, IDC_SYNC_PERIOD, &ok, FALSE);
        // An empty field, other text, 0 or 1001 leaves the former period in force instead of
        // storing a number outside the spin button's range.
        if (ok && period >= 1 && period <= 1000)
            m_settings->period = period;
    }
    SaveComboHistory(::GetDlgItem(dialog, IDC_SYNC_FILTER), kHistorySection, "ScanFilter");
    return TRUE;
}

void CAlbumSyncForm::AddFolder(HWND dialog)
{
    const CString folder = BrowseForFolderPath(dialog, LoadResString(kSyncFolderTitle));
    if (folder.IsEmpty())
        return;
    HWND list = ::GetDlgItem(dialog, IDC_SYNC_FOLDERS);
    const int selected = ListViewSelectedRow(list);
    // The new folder goes in front of the selected row, or at the end when none is selected, and
    // starts checked.
    const int at = selected >= 0 ? selected : ListCount(list);
    InsertFolderRow(list, at, folder, TRUE);
    ::SetFocus(list);
    ListViewSelectRow(list, at);
}

// Takes away the row only; the settings keep the folder until Save rebuilds the list. Afterwards
// the last row is selected, so repeated clicks empty the list from its end.
void CAlbumSyncForm::RemoveFolder(HWND dialog)
{
    HWND list = ::GetDlgItem(dialog, IDC_SYNC_FOLDERS);
    const int selected = ListViewSelectedRow(list);
    if (selected < 0)
        return;
    ::SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(selected), 0);
    if (ListCount(list) > 0)
        ListViewSelectRow(list, ListCount(list) - 1);
}

void CAlbumSyncForm::EditInitialValues(HWND dialog)
{
    // The leading colons reach the free function; without them the name would mean this method,
    // which takes one argument.
    if (m_initialValues)
        ::EditInitialValues(dialog, m_initialValues.get());
}

BEGIN_MESSAGE_MAP(CAlbumSyncPage, CContextHelpPage)
ON_BN_CLICKED(IDC_ALBUM_INITIAL_VALUES, OnInitialValues)
ON_BN_CLICKED(IDC_ALBUM_ADD, OnAdd)
ON_BN_CLICKED(IDC_ALBUM_DELETE, OnRemove)
ON_BN_CLICKED(IDC_SYNC_PERIODIC, OnPeriodic)
END_MESSAGE_MAP()

CAlbumSyncPage::CAlbumSyncPage(SyncSettings* settings)
    : CContextHelpPage(FindAlbumDialog(IDD_ALBUM_SYNC_PAGE))
    , m_form(settings)
{
    m_nIDHelp = 28600;
}

BOOL CAlbumSyncPage::OnInitDialog()
{
    CContextHelpPage::OnInitDialog();
    m_form.Show(m_hWnd, TRUE);
    return TRUE;
}

BOOL CAlbumSyncPage::OnKillActive()
{
    // The count of watched folders is checked before the sheet takes any page's values.
    m_checked = m_form.Save(m_hWnd, TRUE);
    // FALSE keeps the page in front, so the number of checked folders can be reduced.
    return m_checked;
}

void CAlbumSyncPage::OnOK()
{
    // A successful Save on leaving the page has stored these values already, so they are not
    // written, nor the filter history updated, a second time.
    if (!m_checked)
        m_form.Save(m_hWnd, TRUE);
}

BEGIN_MESSAGE_MAP(CAlbumSyncDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_INITIAL_VALUES, OnInitialValues)
END_MESSAGE_MAP()

CAlbumSyncDlg::CAlbumSyncDlg(CWnd* parent, SyncSettings* settings)
    : m_form(settings)
{
    // The form keeps the settings pointer it was given, so the caller's settings must outlive this
    // dialog.
    InitModalIndirect(FindAlbumDialog(IDD_ALBUM_SYNC), parent);
    m_nIDHelp = 28700;
}

BOOL CAlbumSyncDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    // FALSE stands for the smaller form without schedule, monitoring and folder buttons; OnOK
    // passes the same to Save, which then skips the limit on watched folders.
    m_form.Show(m_hWnd, FALSE);
    return TRUE;
}

void CAlbumSyncDlg::OnOK()
{
    // The dialog closes only after its values are stored; leaving by Cancel never reaches Save.
    if (m_form.Save(m_hWnd, FALSE))
        EndDialog(IDOK);
}
