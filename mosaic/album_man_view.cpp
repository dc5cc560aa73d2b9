// mosaic/album_man_view.cpp
//
// CAlbumManView: the album manager's album list. See album_man_view.h. Its clipboard and drag
// and drop are album_man_view_transfer.cpp's.
#include "mosaic/album_man_view.h"

#include "album/album_man_doc.h"
#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/create_albums_dlg.h"
#include "album/maintenance/maintenance_dialogs.h"
#include "core/clipboard_formats.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/display_texts.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/look_alike_search.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "mosaic/disconnect_albums_dlg.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "resources/corvan/album_manager_resources.h"

#include <cstring>
#include <dirent.h>
#include <memory>
#include <strings.h>
#include <vector>

// Lists the connected albums in a list-view control and keeps the stored album list in step with
// its rows. Each row owns an AlbumRow on the heap through the item's lParam: InsertEntry attaches
// it and OnDeleteItem frees it. RefreshEntry finds out what the file is and SetRowTexts shows it;
// connecting, searching, creating and disconnecting then save the rows. A change of selection
// reaches the document through OnItemChanged and ShowFocusedAlbum, unless m_filling silences it.
// Other windows learn of renamed and removed albums by broadcast, and reach this view through the
// hints in OnUpdate.
IMPLEMENT_DYNCREATE(CAlbumManView, CCtrlView)

namespace {

constexpr LPCTSTR kSection = "AlbumMan";
constexpr UINT kNoName = 59529;
constexpr UINT kCannotOpenAlbum = 59539;
constexpr UINT kAlbumFilter = 57358;
// The state a row shows in its date column when its album cannot be shown.
constexpr UINT kStateMissing = 60180;
constexpr UINT kStateDamaged = 60181;
constexpr UINT kStateMediumAbsent = 60182;
constexpr UINT kReadOnlyCannotCompact = 59563;
constexpr UINT kCompacted = 59582;
constexpr UINT kCannotCompact = 59583;
constexpr int kLabelLimit = 260;

// One row: its entry and what the file was found to be.
struct AlbumRow {
    // Owned by the row. EntryOf and SaveRows only lend the raw pointer, which is dead once the row
    // is deleted.
    std::unique_ptr<CAlbumListEntry> entry;
    // Set by RefreshEntry when the row is made or compacted; ShowFocusedAlbum turns it to damaged
    // when the document cannot show the album.
    CAlbumManView::RowState state = CAlbumManView::kRowPresent;
};

// widthValue names the setting that keeps the column's width; defaultWidth is used as long as that
// setting is absent or 0.
struct Column {
    UINT title;
    int format;
    LPCTSTR widthValue;
    DWORD defaultWidth;
};
// The position in this table is the column number used by CompareRows, SetRowTexts, kDateColumn
// and the saved "SortColumn" setting, so a new order has to be carried through all of them.
const Column kColumns[] = {
    { 59803, LVCFMT_LEFT, "NameCX", 150 },
    { 59804, LVCFMT_LEFT, "DateCX", 100 },
    { 59805, LVCFMT_RIGHT, "SizeCX", 100 },
    { 59806, LVCFMT_LEFT, "FNameCX", 150 },
};
constexpr int kDateColumn = 1;

// Null when the control has no such row, which callers must check. The pointer holds until the row
// is deleted.
AlbumRow* RowData(HWND list, int row)
{
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<AlbumRow*>(item.lParam);
}

// Where the entry's album stands now; the entry takes the file's time, size and name when
// the album is there.
CAlbumManView::RowState RefreshEntry(CAlbumListEntry& entry)
{
    if (!IsExistingFile(entry.path)) {
        // The kind of medium noted when the album was connected decides what its absence means; a
        // disc is tested before other removable media.
        if (entry.cdrom)
            return CAlbumManView::kRowDiscAbsent;
        if (entry.removable)
            return CAlbumManView::kRowRemovableAbsent;
        return CAlbumManView::kRowMissing;
    }
    DWORD serial = 0;
    GetPathProperties(entry.path, nullptr, nullptr, nullptr, nullptr, &serial, nullptr);
    // A different disc may hold a file at the same path, so the volume's serial number must match
    // too. With serial 1234 noted and 5678 in the drive the album counts as absent although the
    // path exists. A noted serial of 0 means none is known and skips the test.
    if ((entry.removable || entry.cdrom) && entry.serial != 0 && serial != entry.serial)
        return entry.cdrom ? CAlbumManView::kRowDiscAbsent : CAlbumManView::kRowRemovableAbsent;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    // If the attributes cannot be read, the entry keeps the time and size it had.
    if (GetFileAttributesEx(entry.path, GetFileExInfoStandard, &data)) {
        entry.created = data.ftCreationTime;
        entry.size = data.nFileSizeLow;
    }
    CString name;
    // Reading the name doubles as the test that the file is a readable album. The entry's name is
    // replaced only on success, so a damaged album keeps the name last known.
    if (!ReadAlbumName(entry.path, name))
        return CAlbumManView::kRowDamaged;
    entry.name = name;
    return CAlbumManView::kRowPresent;
}

// The control passes the two rows' lParam values, which are AlbumRow pointers, and the sort value
// packed by SortRows: the column in the low byte and 0x100 for ascending.
int CompareRows(LPARAM a, LPARAM b, LPARAM sort)
{
    const CAlbumListEntry& x = *reinterpret_cast<AlbumRow*>(a)->entry;
    const CAlbumListEntry& y = *reinterpret_cast<AlbumRow*>(b)->entry;
    const int column = static_cast<int>(sort & 0xFF);
    const bool ascending = (sort & 0x100) != 0;
    int order = 0;
    switch (column) {
    case 0:
        order = std::strcmp(x.name, y.name);
        break;
    case 1:
        order = CompareFileTime(&x.created, &y.created);
        break;
    case 2:
        // Compared instead of subtracted, because the difference of two large sizes need not fit
        // an int.
        order = x.size < y.size ? -1 : (x.size > y.size ? 1 : 0);
        break;
    case 3:
        order = std::strcmp(x.path, y.path);
        break;
    default:
        break;
    }
    return ascending ? order : -order;
}

// Turns a whole path into one file name: "/photos/2004" becomes "_photos_2004".
CString NameFromPath(const CString& path)
{
    CString name = path;
    name.Replace('/', '_');
    name.Replace(':', '_');
    return name;
}

// The list view mode a view command chooses (LVS_ICON, LVS_SMALLICON, LVS_LIST); details for
// the rest.
DWORD ViewModeOfCommand(UINT id)
{
    // The numbers returned are the control's own view-type style bits, so OnViewMode can write
    // them straight into the window style and OnUpdateViewMode can compare them with m_mode.
    switch (id) {
    case ID_ALBUM_MAN_LARGE_ICONS:
        return 0;
    case ID_ALBUM_MAN_SMALL_ICONS:
        return 2;
    case ID_ALBUM_MAN_LIST:
        return 3;
    default:
        return 1;
    }
}

} // namespace

// Works out where the album made from a folder goes and what it is called, either collected in one
// destination folder or placed inside the folder itself. A null folder counts as an empty path.
void GetCreatedAlbumPath(
    const AlbumCreation& creation, LPCTSTR folder, CString& path, CString& name)
{
    CString base = folder ? folder : "";
    // Slashes at the end are cut so that the last part of the path is the folder's name; a lone
    // "/" is kept.
    while (base.GetLength() > 1 && base[base.GetLength() - 1] == '/')
        base = base.Left(base.GetLength() - 1);
    // For "/photos/2004" and the destination "/albums" the name is "_photos_2004" and the file
    // "/albums/_photos_2004.kda". The full path in the name keeps folders apart that share their
    // last part, such as "/a/2004" and "/b/2004".
    if (creation.putIntoFolder) {
        name = NameFromPath(base);
        path = CombinePath(creation.destination, name + ".kda");
        return;
    }
    // In place, the same folder gives the file "/photos/2004/2004.kda" and the name
    // "_photos_2004_2004".
    const CString inPlace = CombinePath(base, GetFileName(base));
    name = NameFromPath(inPlace);
    path = inPlace + ".kda";
}

BEGIN_MESSAGE_MAP(CAlbumManView, CCtrlView)
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
ON_NOTIFY_REFLECT(NM_RETURN, OnReturn)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
ON_COMMAND(ID_ALBUM_MAN_OPEN, OnOpenAlbum)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_OPEN, OnUpdateHasSelection)
ON_COMMAND_RANGE(ID_ALBUM_MAN_LIST, ID_ALBUM_MAN_DETAILS, OnViewMode)
ON_COMMAND_RANGE(ID_ALBUM_MAN_SMALL_ICONS, ID_ALBUM_MAN_LARGE_ICONS, OnViewMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_ALBUM_MAN_LIST, ID_ALBUM_MAN_DETAILS, OnUpdateViewMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_ALBUM_MAN_SMALL_ICONS, ID_ALBUM_MAN_LARGE_ICONS, OnUpdateViewMode)
ON_COMMAND(ID_ALBUM_MAN_CONNECT, OnConnect)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_CONNECT, OnUpdateAlways)
ON_COMMAND(ID_ALBUM_MAN_DISCONNECT, OnDisconnect)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_DISCONNECT, OnUpdateDisconnect)
ON_COMMAND(ID_ALBUM_MAN_SEARCH, OnSearchForAlbums)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_SEARCH, OnUpdateAlways)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateHasSelection)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_COMMAND(ID_ALBUM_MAN_RENAME, OnRename)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_RENAME, OnUpdateHasSelection)
ON_COMMAND(ID_ALBUM_MAN_CREATE, OnCreateAlbums)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_CREATE, OnUpdateAlways)
ON_COMMAND(ID_ALBUM_MAN_COMPACT, OnCompact)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_COMPACT, OnUpdateCompact)
ON_COMMAND(ID_ALBUM_MAN_RESCAN, OnRescan)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_RESCAN, OnUpdateAlways)
ON_COMMAND(kCommandSendAlbum, OnSendAlbum)
ON_UPDATE_COMMAND_UI(kCommandSendAlbum, OnUpdateSendAlbum)
END_MESSAGE_MAP()

CAlbumManView::CAlbumManView()
    : CCtrlView(WC_LISTVIEW,
        WS_CHILD | WS_VISIBLE | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS
            | LVS_AUTOARRANGE | LVS_EDITLABELS)
{
    // The mode is or-ed into the window style by PreCreateWindow, so a stored value above 3 would
    // set unrelated style bits; it falls back to the details view.
    m_mode = ReadSettingDword(kSection, "Mode", 1);
    if (m_mode > 3)
        m_mode = 1;
    // A column outside the table falls back to the name column.
    m_sortColumn = ReadSettingDword(kSection, "SortColumn", 0);
    if (m_sortColumn > 3)
        m_sortColumn = 0;
    // Tested as zero or not: 0 sorts descending, any other value ascending.
    m_sortDir = ReadSettingDword(kSection, "SortDir", 1);
}

CAlbumManView::~CAlbumManView() = default;

BOOL CAlbumManView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The list modes are the control's own: 0 icons, 1 report, 2 small icons, 3 list.
    cs.style |= static_cast<LONG>(m_mode);
    return CCtrlView::PreCreateWindow(cs);
}

// Null when the view has no document or one of another kind; callers check.
CAlbumManDoc* CAlbumManView::GetManagerDoc()
{
    return dynamic_cast<CAlbumManDoc*>(GetDocument());
}

// The window that message boxes and broadcasts name as their owner; without a frame it is the view
// itself.
HWND CAlbumManView::GetOwnerWindow()
{
    CFrameWnd* frame = GetParentFrame();
    return frame ? frame->m_hWnd : m_hWnd;
}

void CAlbumManView::OnInitialUpdate()
{
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    if (!m_pDropTarget) {
        auto target = std::make_unique<COleDropTarget>();
        // The target is kept only when registration succeeds; OnDestroy drops it while the window
        // still exists.
        if (target->Register(this))
            m_pDropTarget = std::move(target);
    }
    // The columns must exist before the rows, because SetRowTexts writes into their subitems.
    InsertColumns();
    if (m_mode == 1)
        ApplyColumnWidths();
    FillList();
    // Comes after the rows are in, since it measures their date texts.
    FitDateColumn();
    // The first album that can be shown is in the other panes from the start.
    const int rows = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    int first = 0;
    while (first < rows && StateOf(first) != kRowPresent)
        ++first;
    // If no album can be shown, row 0 gets the focus all the same. FillList has cleared m_filling
    // by now, so the change of focus passes through OnItemChanged and loads the album.
    if (GetFocusedRow() < 0 && rows > 0)
        FocusRow(first < rows ? first : 0);
}

// Gives the columns their default widths; the saved ones follow in ApplyColumnWidths, when the
// details view is first used.
void CAlbumManView::InsertColumns()
{
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        const CString title = LoadResString(kColumns[i].title);
        LVCOLUMN column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = kColumns[i].format;
        column.cx = static_cast<int>(kColumns[i].defaultWidth);
        column.pszText = const_cast<LPTSTR>(title.GetString());
        ::SendMessage(
            m_hWnd, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

void CAlbumManView::ApplyColumnWidths()
{
    // Done once per window, so widths the user has dragged survive a change to another view and
    // back.
    if (m_columnsApplied)
        return;
    m_columnsApplied = TRUE;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        DWORD width = ReadSettingDword(kSection, kColumns[i].widthValue, 0);
        // A width of 0 stands for none saved. For the date column it also asks FitDateColumn to
        // measure the texts, which is not done to a width the user has chosen.
        if (width == 0) {
            width = kColumns[i].defaultWidth;
            m_fitDateColumn = m_fitDateColumn || i == kDateColumn;
        }
        ::SendMessage(
            m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), static_cast<LPARAM>(width));
    }
}

void CAlbumManView::FitDateColumn()
{
    // A date and time takes more than the usual width in some fonts; cut, it loses its time.
    if (!m_fitDateColumn)
        return;
    // Cleared first, so later changes to the details view leave the column alone.
    m_fitDateColumn = FALSE;
    ::SendMessage(m_hWnd, LVM_SETCOLUMNWIDTH, kDateColumn, LVSCW_AUTOSIZE_USEHEADER);
    const LRESULT width = ::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, kDateColumn, 0);
    // The measured width may only widen the column: 80 is raised to the default of 100, while 140
    // stays.
    if (width < static_cast<LRESULT>(kColumns[kDateColumn].defaultWidth))
        ::SendMessage(m_hWnd, LVM_SETCOLUMNWIDTH, kDateColumn,
            static_cast<LPARAM>(kColumns[kDateColumn].defaultWidth));
}

void CAlbumManView::OnDestroy()
{
    WriteSettingDword(kSection, "Mode", m_mode);
    WriteSettingDword(kSection, "SortColumn", m_sortColumn);
    WriteSettingDword(kSection, "SortDir", m_sortDir);
    // In the other views the columns may still have the defaults from InsertColumns, and saving
    // those would overwrite the user's widths.
    if (m_mode == 1) {
        for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
            const auto width = static_cast<DWORD>(
                ::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
            // A column dragged to nothing is not saved, because 0 would be read back as no saved
            // width.
            if (width > 0)
                WriteSettingDword(kSection, kColumns[i].widthValue, width);
        }
    }
    m_pDropTarget.reset(); // revoked while the window is still there
    // The rows let go of their entries before the control goes.
    m_filling = TRUE;
    ::SendMessage(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    CCtrlView::OnDestroy();
}

// ---- the rows -------------------------------------------------------------------------------

void CAlbumManView::SetRowTexts(int row)
{
    AlbumRow* data = RowData(m_hWnd, row);
    if (!data)
        return;
    const CAlbumListEntry& entry = *data->entry;
    CString texts[4];
    // An album without a name shows a placeholder text; the entry itself stays nameless.
    texts[0] = entry.name.IsEmpty() ? LoadResString(kNoName) : DisplayablePath(entry.name);
    switch (data->state) {
    case kRowPresent:
        texts[1] = FormatFileDateTime(entry.created, FALSE);
        // Whole kilobytes, rounded down: 5000 bytes show as "4 KB", while 1000 show as "1000
        // bytes".
        if (entry.size >= 1024)
            texts[2].Format("%lu KB", static_cast<unsigned long>(entry.size / 1024));
        else
            texts[2].Format("%lu bytes", static_cast<unsigned long>(entry.size));
        break;
    case kRowMissing:
        texts[1] = LoadResString(kStateMissing);
        break;
    case kRowDamaged:
        texts[1] = LoadResString(kStateDamaged);
        break;
    // Covers an absent disc and an absent removable medium, which share one text.
    default:
        texts[1] = LoadResString(kStateMediumAbsent);
        break;
    }
    texts[3] = DisplayablePath(entry.path);
    // All four cells are written, empty ones too, so a row whose album has gone loses the size it
    // showed before.
    for (int column = 0; column < 4; ++column) {
        LVITEM item {};
        item.iSubItem = column;
        item.pszText = const_cast<LPTSTR>(texts[column].GetString());
        ::SendMessage(
            m_hWnd, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
}

// Takes ownership of the entry whatever the outcome. The row's state is read from the file here,
// so adding a row costs disk access. A negative index appends the row.
int CAlbumManView::InsertEntry(CAlbumListEntry* entry, int index)
{
    auto* data = new AlbumRow;
    data->entry.reset(entry);
    data->state = RefreshEntry(*entry);
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem
        = index < 0 ? static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0)) : index;
    // The row goes in without text because its lParam must be attached before SetRowTexts can find
    // the entry.
    item.pszText = const_cast<LPTSTR>("");
    item.lParam = reinterpret_cast<LPARAM>(data);
    const int row = static_cast<int>(
        ::SendMessage(m_hWnd, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    // The control never took the row, so no delete notification will come for it; the data and the
    // entry in it are freed here.
    if (row < 0) {
        delete data;
        return -1;
    }
    SetRowTexts(row);
    return row;
}

void CAlbumManView::FillList()
{
    CWaitCursor wait;
    // Silences OnItemChanged while the rows go and come, or albums would be loaded into the other
    // panes along the way.
    m_filling = TRUE;
    ::SendMessage(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    CPtrArray entries;
    // Each loaded entry is handed to InsertEntry, which owns it from then on; the array itself
    // frees nothing.
    LoadAlbumList(entries);
    for (void* p : entries)
        InsertEntry(static_cast<CAlbumListEntry*>(p), -1);
    // Writes back the names, times and sizes just read from the files. It comes before the sort,
    // so the stored list keeps the order it was loaded in.
    SaveRows();
    SortRows();
    m_filling = FALSE;
}

// Stores the entries in the present order of the rows. The array only borrows the pointers, and
// the rows keep owning them.
BOOL CAlbumManView::SaveRows()
{
    CPtrArray entries;
    const int rows = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row)
        if (AlbumRow* data = RowData(m_hWnd, row))
            entries.Add(data->entry.get());
    return SaveAlbumList(entries);
}

// Searches from the top and gives the first match, or -1. Paths are compared by SameAlbumPath, the
// test AddAlbum relies on to keep duplicates out.
int CAlbumManView::RowOfPath(LPCTSTR path)
{
    const int rows = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        const AlbumRow* data = RowData(m_hWnd, row);
        if (data && SameAlbumPath(data->entry->path, path))
            return row;
    }
    return -1;
}

const CAlbumListEntry* CAlbumManView::EntryOf(int row)
{
    const AlbumRow* data = RowData(m_hWnd, row);
    return data ? data->entry.get() : nullptr;
}

// A row that does not exist reports as missing, so callers treat it as an album that cannot be
// shown.
CAlbumManView::RowState CAlbumManView::StateOf(int row)
{
    const AlbumRow* data = RowData(m_hWnd, row);
    return data ? data->state : kRowMissing;
}

// Returns the row of the album, be it new or already listed, and -1 for an empty path or a failed
// insertion. The new row is neither saved nor sorted here; the caller does that once after its
// last addition.
int CAlbumManView::AddAlbum(LPCTSTR path)
{
    if (!path || !*path)
        return -1;
    const int listed = RowOfPath(path);
    if (listed >= 0)
        return listed;
    auto* entry = new CAlbumListEntry;
    entry->path = path;
    BOOL removable = FALSE, cdrom = FALSE, network = FALSE;
    // The serial number noted now is the one RefreshEntry later compares with the medium in the
    // drive.
    GetPathProperties(path, nullptr, &removable, &cdrom, &network, &entry->serial, nullptr);
    entry->removable = removable ? 1 : 0;
    entry->cdrom = cdrom ? 1 : 0;
    entry->network = network ? 1 : 0;
    return InsertEntry(entry, -1);
}

// Reorders the rows, so row numbers obtained before the call no longer hold. The selection moves
// with its row, which is then scrolled into view.
void CAlbumManView::SortRows()
{
    // Size ascending, for example, is column 2 with 0x100, which makes 0x102; descending it is
    // plain 2.
    const LPARAM sort = static_cast<LPARAM>(m_sortColumn | (m_sortDir > 0 ? 0x100 : 0));
    ::SendMessage(m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(sort),
        reinterpret_cast<LPARAM>(static_cast<PFNLVCOMPARE>(&CompareRows)));
    const int selected = static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (selected >= 0)
        ::SendMessage(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected), FALSE);
    UpdateSortMark();
}

void CAlbumManView::UpdateSortMark()
{
    // The header shows the sorted column's direction in its title.
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        // Each title is loaded afresh without a mark, which also removes the mark from the column
        // sorted before.
        CString title = LoadResString(kColumns[i].title);
        if (static_cast<DWORD>(i) == m_sortColumn)
            title += m_sortDir > 0 ? " \xE2\x96\xB2" : " \xE2\x96\xBC";
        LVCOLUMN column {};
        column.mask = LVCF_TEXT;
        column.pszText = const_cast<LPTSTR>(title.GetString());
        ::SendMessage(
            m_hWnd, LVM_SETCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

int CAlbumManView::GetFocusedRow()
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void CAlbumManView::FocusRow(int row)
{
    ListViewSelectRow(m_hWnd, row);
}

void CAlbumManView::ShowFocusedAlbum()
{
    CAlbumManDoc* doc = GetManagerDoc();
    if (!doc)
        return;
    const int focused = GetFocusedRow();
    // The focus alone is not enough: a row can keep it after its selection is taken away, and then
    // the panes should be empty.
    const BOOL selected = focused >= 0
        && (::SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(focused), LVIS_SELECTED)
            & LVIS_SELECTED);
    const CAlbumListEntry* entry = selected ? EntryOf(focused) : nullptr;
    // Only an album that opens is loaded: a missing or damaged one leaves the panes empty.
    const CString path = entry && StateOf(focused) == kRowPresent ? entry->path : CString();
    // An album that looked present but that the document refuses is marked as damaged. The mark
    // lasts until the file is examined again, by a rescan for example.
    if (!doc->ShowAlbum(path) && focused >= 0) {
        if (AlbumRow* data = RowData(m_hWnd, focused)) {
            data->state = kRowDamaged;
            SetRowTexts(focused);
        }
    }
}

// ---- hints ----------------------------------------------------------------------------------

void CAlbumManView::OnUpdate(CView* pSender, LPARAM lHint, CObject*)
{
    // The hint arrives as a pointer to a ViewHint. The two query codes answer by writing into its
    // param, which the sender reads after the call, so the hint must outlive it.
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    if (!hint || pSender == this || !m_hWnd)
        return;
    switch (hint->code) {
    case kHintQueryPane:
        hint->param = m_paneBit;
        break;
    case kHintQueryViewStyle:
        hint->param = kViewStyleAlbumList;
        break;
    case kHintSetPane:
        m_paneBit = static_cast<DWORD>(hint->param);
        break;
    case kHintAlbumRenamed: {
        // An album renamed elsewhere: {album path, new name}.
        const auto* renamed = reinterpret_cast<const PathText*>(hint->param);
        const int rows = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
        // The loop runs through all rows without stopping at a match, and does nothing when the
        // hint carries no path.
        for (int row = 0; renamed && renamed->path && row < rows; ++row) {
            AlbumRow* data = RowData(m_hWnd, row);
            if (data && SameAlbumPath(data->entry->path, renamed->path)) {
                // A null name clears the entry's name, and the row then shows the placeholder.
                data->entry->name = renamed->text ? renamed->text : "";
                SetRowTexts(row);
            }
        }
        break;
    }
    case kHintAlbumListAdd:
        // An album already listed also returns its row, so the list is sorted in that case as
        // well.
        if (AddAlbum(reinterpret_cast<LPCTSTR>(hint->param)) >= 0)
            SortRows();
        break;
    case kHintAlbumListReload:
        FillList();
        break;
    case kHintAlbumListSelect: {
        const auto path = reinterpret_cast<LPCTSTR>(hint->param);
        int found = -1;
        const int rows = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; path && row < rows && found < 0; ++row) {
            const CAlbumListEntry* entry = EntryOf(row);
            if (entry && strcasecmp(entry->path, path) == 0)
                found = row;
        }
        // An album that is not in the list is opened in a window of its own instead of being
        // selected.
        if (found >= 0)
            FocusRow(found);
        else if (path)
            RequestOpenWindow(kOpenAlbum, path, nullptr, 0);
        break;
    }
    default:
        break;
    }
}

// ---- notifications --------------------------------------------------------------------------

void CAlbumManView::OnDoubleClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnOpenAlbum();
}

void CAlbumManView::OnReturn(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnOpenAlbum();
}

void CAlbumManView::OnRightClick(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(pNotify);
    // A click beside the rows carries -1 and leaves the focus where it was.
    if (activate->iItem >= 0)
        FocusRow(activate->iItem);
    const HINSTANCE module = FrameResourceModule();
    RegisterAlbumManagerMenus(module);
    HMENU menu = ::LoadMenu(module, MAKEINTRESOURCE(IDR_ALBUM_LIST_CONTEXT_MENU));
    if (!menu)
        return;
    POINT screen {};
    ::GetCursorPos(&screen);
    CFrameWnd* frame = GetParentFrame();
    // The menu belongs to the frame, which routes a chosen command to its active view, so this
    // view must be the active one before the menu opens.
    if (frame && frame->GetActiveView() != this)
        frame->SetActiveView(this);
    if (HMENU popup = ::GetSubMenu(menu, 0))
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
            GetOwnerWindow(), nullptr);
    ::DestroyMenu(menu);
}

void CAlbumManView::OnColumnClick(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    const auto column = static_cast<DWORD>(reinterpret_cast<NMLISTVIEW*>(pNotify)->iSubItem);
    // A second click on the same column turns the direction round; another column starts
    // ascending. A stored direction such as 5 counts as ascending, so the first click makes it 0
    // and the next one 1.
    if (column == m_sortColumn) {
        m_sortDir = m_sortDir > 0 ? 0 : 1;
    } else {
        m_sortColumn = column;
        m_sortDir = 1;
    }
    SortRows();
}

void CAlbumManView::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // The frame's keys would take the editor's (F2, Del, the letters of Ctrl keys).
    if (auto* frame = dynamic_cast<CBaseFrame*>(GetParentFrame()); frame && !m_savedAccel) {
        // The table is taken only when none is held yet. A second start without an end would
        // otherwise store the null set below and lose the frame's keys.
        m_savedAccel = frame->m_hAccelTable;
        frame->m_hAccelTable = nullptr;
    }
    if (HWND edit = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETEDITCONTROL, 0, 0)))
        ::SendMessage(edit, EM_LIMITTEXT, kLabelLimit, 0);
}

void CAlbumManView::OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = FALSE;
    if (auto* frame = dynamic_cast<CBaseFrame*>(GetParentFrame()); frame && m_savedAccel)
        frame->m_hAccelTable = m_savedAccel;
    // The keys are given back before any of the returns below, so a cancelled edit restores them
    // too.
    m_savedAccel = nullptr;
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(pNotify);
    AlbumRow* data = RowData(m_hWnd, info->item.iItem);
    // A null text means that the edit was cancelled; an empty name is turned down in the same way.
    if (!data || !info->item.pszText || !*info->item.pszText)
        return;
    // Copied because the text belongs to the control's label editor.
    const CString name = info->item.pszText;
    const CString path = data->entry->path;
    // The name lives in the album file: a file that takes no writes keeps its name.
    if (data->state != kRowPresent || !SetAlbumNameInFile(path, name)) {
        AppMessageBox(GetOwnerWindow(), FormatResString(kCannotOpenAlbum, DisplayablePath(path)),
            MB_OK | MB_ICONSTOP);
        return;
    }
    data->entry->name = name;
    SetRowTexts(info->item.iItem);
    SaveRows();
    // If the document shows this very album, its own copy of the name has to change with the file.
    if (CAlbumManDoc* doc = GetManagerDoc(); doc && doc->GetPathName() == path)
        doc->RenameCurrentAlbum(name);
    // Carries the path first and the name second. Once posted, the record is no longer this
    // method's to free; it is deleted here only if posting fails.
    auto* record = new BroadcastRecord;
    record->strings.Add(path);
    record->strings.Add(name);
    if (!PostBroadcast(kBroadcastAlbumRenamed, GetOwnerWindow(), record))
        delete record;
    // The row shows the name from the entry (set above), so the control's own change of the
    // label stays declined.
}

void CAlbumManView::OnItemChanged(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    const auto* change = reinterpret_cast<NMLISTVIEW*>(pNotify);
    // Ignores changes made while the list is filled or rows are removed in bulk, and changes to
    // anything other than a row's state.
    if (m_filling || !(change->uChanged & LVIF_STATE))
        return;
    // Leaves the bits that differ. From 0 to focused and selected both are set, and since the new
    // state has them too, that counts as gained.
    const UINT changed = change->uNewState ^ change->uOldState;
    const BOOL gained = ((changed & LVIS_FOCUSED) && (change->uNewState & LVIS_FOCUSED))
        || ((changed & LVIS_SELECTED) && (change->uNewState & LVIS_SELECTED));
    // A row that loses its selection matters only when no selected row remains; the panes must
    // then be emptied.
    const BOOL lostLast = (changed & LVIS_SELECTED) && !(change->uNewState & LVIS_SELECTED)
        && ::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0) == 0;
    if (gained || lostLast)
        ShowFocusedAlbum();
}

void CAlbumManView::OnDeleteItem(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    // The one place where an inserted row is freed. Deleting one row and deleting all of them both
    // lead here, so other code must not delete row data itself.
    delete reinterpret_cast<AlbumRow*>(reinterpret_cast<NMLISTVIEW*>(pNotify)->lParam);
}

// ---- commands -------------------------------------------------------------------------------

void CAlbumManView::OnUpdateHasSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0) > 0);
}

void CAlbumManView::OnOpenAlbum()
{
    int row = -1;
    // Starting from -1, each search goes on from the row found last and gives -1 at the end. The
    // step is in the condition, so continue moves on to the next row.
    while ((row = static_cast<int>(
                ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
        >= 0) {
        const CAlbumListEntry* entry = EntryOf(row);
        if (!entry)
            continue;
        // Asks the disk again instead of trusting the state in the row, since the file may have
        // come or gone since the list was filled.
        if (!IsExistingFile(entry->path)) {
            AppMessageBox(GetOwnerWindow(),
                FormatResString(kCannotOpenAlbum, DisplayablePath(entry->path)),
                MB_OK | MB_ICONSTOP);
            continue;
        }
        // A damaged album is told by the album window itself, which then shows nothing.
        RequestOpenWindow(kOpenAlbum, entry->path, nullptr, 0);
    }
}

void CAlbumManView::OnViewMode(UINT nID)
{
    // Drawing is switched off until the style and the widths are set, so the list is repainted
    // once in its final form.
    const DWORD mode = ViewModeOfCommand(nID);
    m_mode = mode;
    ::SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
    const LONG style = ::GetWindowLong(m_hWnd, GWL_STYLE);
    ::SetWindowLong(
        m_hWnd, GWL_STYLE, (style & ~static_cast<LONG>(LVS_TYPEMASK)) | static_cast<LONG>(mode));
    if (mode == 1) {
        // Both calls act on the first change to the details view and do nothing after that, so
        // they can be made each time.
        ApplyColumnWidths();
        FitDateColumn();
    }
    ::SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAlbumManView::OnUpdateViewMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(ViewModeOfCommand(pCmdUI->m_nID) == m_mode);
}

void CAlbumManView::OnConnect()
{
    CFileDialog dialog(TRUE, nullptr, nullptr,
        OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
        LoadResString(kAlbumFilter), this);
    if (dialog.DoModal() != IDOK)
        return;
    POSITION pos = dialog.GetStartPosition();
    while (pos) {
        const CString path = dialog.GetNextPathName(pos);
        // Only an album that ConnectAlbum accepts gets a row; the others in the selection are
        // still tried.
        if (ConnectAlbum(GetOwnerWindow(), path))
            AddAlbum(path);
    }
    // Saved and sorted once after the last file, not for each one.
    SaveRows();
    SortRows();
}

void CAlbumManView::OnUpdateDisconnect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0) > 0);
}

void CAlbumManView::OnDisconnect()
{
    const int focused = GetFocusedRow();
    // The focused album's path is handed to the dialog; with no focused row it gets null.
    const CAlbumListEntry* entry = focused >= 0 ? EntryOf(focused) : nullptr;
    CStringArray paths;
    CDisconnectAlbumsDlg dialog(
        &paths, entry ? entry->path.GetString() : nullptr, GetParentFrame());
    // Keeping the files is the preset, so deleting them takes a deliberate choice in the dialog.
    dialog.m_keepFiles = TRUE;
    if (dialog.DoModal() != IDOK)
        return;
    DisconnectAlbums(paths, dialog.m_keepFiles);
}

void CAlbumManView::DisconnectAlbums(const CStringArray& paths, BOOL keepFiles)
{
    CAlbumManDoc* doc = GetManagerDoc();
    const int focused = GetFocusedRow();
    CStringArray files;
    // Without this, each deleted row could load a neighbouring album that may be the next to go.
    // SelectAfterRemoval makes the choice once at the end.
    m_filling = TRUE;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        const CString path = paths[i];
        // The document lets go of an album it shows before the album goes.
        if (doc && SameAlbumPath(doc->GetPathName(), path))
            doc->ShowAlbum(nullptr);
        // Looked up anew for each path, because every deletion shifts the rows below it. A path
        // without a row is still announced to the other windows.
        const int row = RowOfPath(path);
        if (row >= 0)
            ::SendMessage(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        auto* record = new BroadcastRecord;
        record->strings.Add(path);
        if (!PostBroadcast(kBroadcastAlbumRemoved, GetOwnerWindow(), record))
            delete record;
        // Files are only gathered here and deleted together after the loop, when the document has
        // let go of each of them.
        if (!keepFiles && IsExistingFile(path))
            files.Add(path);
    }
    m_filling = FALSE;
    if (files.GetSize() > 0)
        PerformFileOperation(GetOwnerWindow(), kFileOpDelete, files, nullptr, nullptr, 0);
    SaveRows();
    SelectAfterRemoval(focused);
}

void CAlbumManView::SelectAfterRemoval(int focused)
{
    const int rows = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    if (rows == 0) {
        if (CAlbumManDoc* doc = GetManagerDoc())
            doc->ShowAlbum(nullptr);
        return;
    }
    const int now = GetFocusedRow();
    // Prefers the row the control has focused, then the old position, then row 0. If row 3 of five
    // is removed, its number still exists among the remaining four; if row 4 is removed, it does
    // not, and row 0 is taken.
    FocusRow(now >= 0 ? now : (focused >= 0 && focused < rows ? focused : 0));
    // Called directly because a row that already has focus and selection sends no change
    // notification, and the changes during the removal were silenced.
    ShowFocusedAlbum();
}

void CAlbumManView::OnSearchForAlbums()
{
    CSelectDirDlg ask(GetParentFrame(), "Select the folder where to start searching albums");
    if (ask.DoModal() != IDOK)
        return;
    CFrameWnd* frame = GetParentFrame();
    BOOL cancel = FALSE;
    CScanningDlg progress(frame, &cancel, LoadResString(59439));
    const BOOL shown = progress.Create();
    // The search pumps messages, so the frame is disabled to keep the user from starting another
    // command in the middle of it. It is enabled again before the progress window goes, so that
    // the activation can return to it.
    if (frame)
        frame->EnableWindow(FALSE);
    SearchForAlbums(ask.m_folder, ask.m_includeSubfolders, shown ? &progress : nullptr, &cancel);
    if (frame)
        frame->EnableWindow(TRUE);
    if (shown)
        progress.DestroyWindow();
    SaveRows();
    SortRows();
}

// Connects the album files found in a folder, and below it when asked, and returns how many were
// given a row. Rows appear as they are found; saving and sorting are left to the caller.
int CAlbumManView::SearchForAlbums(
    LPCTSTR folder, BOOL recurse, CScanningDlg* progress, const BOOL* cancel)
{
    int added = 0;
    if (progress)
        progress->SetText(folder);
    WIN32_FIND_DATA found {};
    const CString pattern = CombinePath(folder, "*");
    HANDLE search = FindFirstFile(pattern, &found);
    // A folder that cannot be read counts as one without albums, and the search goes on elsewhere.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    // The first entry has already come with FindFirstFile, so the test for the next one stands at
    // the end.
    do {
        const CString name = found.cFileName;
        // Following these two would search the same folder again or climb to its parent, without
        // end.
        if (name == "." || name == "..")
            continue;
        const CString path = CombinePath(folder, name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (recurse) {
                // The inner call shares the cancel flag, so every level stops after its current
                // entry. It leaves its own folder in the progress text, which is why the text is
                // set back.
                added += SearchForAlbums(path, recurse, progress, cancel);
                if (progress)
                    progress->SetText(folder);
            }
        } else if (IsAlbumFile(path) && ConnectAlbum(GetOwnerWindow(), path)) {
            // An album connected already is told of and left as it is.
            if (AddAlbum(path) >= 0)
                ++added;
        }
        // Handling messages between entries is what lets the Cancel button set the flag that ends
        // the loop.
        if (progress)
            PumpDialogMessages(progress->m_hWnd, cancel);
        else
            PumpMessages();
    } while (!(cancel && *cancel) && FindNextFile(search, &found));
    FindClose(search);
    return added;
}

void CAlbumManView::OnRename()
{
    const int row = static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0)
        return;
    // The control starts label editing only while it has the focus. The new name is dealt with in
    // OnEndLabelEdit.
    SetFocus();
    ::SendMessage(m_hWnd, LVM_EDITLABEL, static_cast<WPARAM>(row), 0);
}

void CAlbumManView::OnRescan()
{
    const CAlbumListEntry* focused = GetFocusedRow() >= 0 ? EntryOf(GetFocusedRow()) : nullptr;
    // Copied, because FillList frees every entry, including the one this path comes from.
    const CString path = focused ? focused->path : CString();
    FillList();
    // Searched by path since the refilled list may be in another order; if the album is no longer
    // listed, no row is focused here.
    const int row = path.IsEmpty() ? -1 : RowOfPath(path);
    if (row >= 0)
        FocusRow(row);
}

void CAlbumManView::OnCreateAlbums()
{
    AlbumCreation creation;
    // The new albums get the usual custom fields ("Date" and "Location").
    CString defaults = LoadResString(59415);
    // Cuts the text at each bar: "Date|Location" gives "Date" and then "Location". An empty text
    // adds no field.
    for (int at = 0; !defaults.IsEmpty();) {
        at = defaults.Find('|');
        creation.customFieldNames.Add(at < 0 ? defaults : defaults.Left(at));
        defaults = at < 0 ? CString() : defaults.Mid(at + 1);
    }
    CCreateAlbumsDlg dialog(GetParentFrame(), &creation.customFieldNames);
    dialog.m_filter = creation.filter;
    if (dialog.DoModal() != IDOK)
        return;
    // An emptied filter means all files.
    creation.filter = dialog.m_filter.IsEmpty() ? CString("*.*") : dialog.m_filter;
    creation.includeSubfolders = dialog.m_includeSubfolders;
    creation.saveThumbnails = dialog.m_saveThumbnails;
    creation.putIntoFolder = dialog.m_putIntoFolder;
    creation.destination = dialog.m_destination;

    CFrameWnd* frame = GetParentFrame();
    BOOL cancel = FALSE;
    CScanningDlg progress(frame, &cancel, LoadResString(59439));
    const BOOL shown = progress.Create();
    if (frame)
        frame->EnableWindow(FALSE);
    // Runs under the same protection as the album search: the frame is disabled while messages are
    // pumped and enabled before the progress window is destroyed.
    CreateAlbumsFromFolder(creation, dialog.m_startFolder, shown ? &progress : nullptr, &cancel);
    if (frame)
        frame->EnableWindow(TRUE);
    if (shown)
        progress.DestroyWindow();
    SaveRows();
    SortRows();
}

// Makes one album for each folder that holds at least one picked file, and returns how many were
// newly listed. Subfolders are handled while the folder is being scanned, so their albums are
// written before the folder's own.
int CAlbumManView::CreateAlbumsFromFolder(
    const AlbumCreation& creation, LPCTSTR folder, CScanningDlg* progress, const BOOL* cancel)
{
    int listed = 0;
    CStringArray collected;
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(CombinePath(folder, creation.filter), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const CString name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const CString path = CombinePath(folder, name);
            if (progress)
                progress->SetText("Scanning " + path);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (creation.includeSubfolders)
                    listed += CreateAlbumsFromFolder(creation, path, progress, cancel);
            } else if (GetFileTypeName(path, nullptr) == 1) {
                collected.Add(path);
            }
            if (progress)
                PumpDialogMessages(progress->m_hWnd, cancel);
            else
                PumpMessages();
        } while (!(cancel && *cancel) && FindNextFile(search, &found));
        FindClose(search);
    }
    // A folder without picked files gets no album, and a cancelled scan does not write one from
    // half a folder. Albums already made in subfolders remain and stay counted.
    if (collected.GetSize() == 0 || (cancel && *cancel))
        return listed;

    CString albumPath, albumName;
    GetCreatedAlbumPath(creation, folder, albumPath, albumName);
    const HWND owner = GetOwnerWindow();
    // The pointer holds the document for the rest of the method and releases it on the way out.
    const auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    album->LoadSettings();
    DocumentSettings& settings = album->GetSettings();
    // The fields that came with the loaded settings are removed first, or the new names would be
    // added behind them.
    settings.customFieldNames.RemoveAll();
    settings.customFieldNames.Append(creation.customFieldNames);
    settings.settingsChanged = 1; // the custom field names are written with the settings
    settings.itemRoot = GetPathRoot(albumPath);
    settings.albumName = albumName;
    settings.saveThumbs = creation.saveThumbnails ? 1 : 0;
    album->SetPathName(albumPath, FALSE);
    // An album file that would replace one is made only after asking; a refusal or a medium
    // that takes no file leaves nothing new.
    if (CreateAlbumFile(owner, albumPath) && album->OpenStorage(albumPath, FALSE)) {
        album->SaveDocData();
        album->AddFiles(collected, nullptr);
        album->SaveContents();
        // Released before the row is made below, because RefreshEntry reads the album's name from
        // this same file.
        album->ReleaseStorage();
    }
    // The path is listed in any case: its row shows what the file is.
    if (RowOfPath(albumPath) < 0 && ConnectAlbum(owner, albumPath) && AddAlbum(albumPath) >= 0)
        ++listed;
    return listed;
}

void CAlbumManView::OnUpdateSendAlbum(CCmdUI* pCmdUI)
{
    const int row = static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    const CAlbumListEntry* entry = row >= 0 ? EntryOf(row) : nullptr;
    // The file is looked for at each update, so the command is disabled as soon as the album's
    // medium has gone.
    pCmdUI->Enable(entry && IsExistingFile(entry->path));
}

void CAlbumManView::OnSendAlbum()
{
    const int row = static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (const CAlbumListEntry* entry = row >= 0 ? EntryOf(row) : nullptr)
        SendAlbumByMail(GetOwnerWindow(), entry->path);
}

void CAlbumManView::OnUpdateCompact(CCmdUI* pCmdUI)
{
    const int row = static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    const CAlbumListEntry* entry = row >= 0 ? EntryOf(row) : nullptr;
    // An album on a disc or a share is not made smaller from here.
    pCmdUI->Enable(entry && !entry->cdrom && !entry->network);
}

void CAlbumManView::OnCompact()
{
    const HWND owner = GetOwnerWindow();
    int row = -1;
    while ((row = static_cast<int>(
                ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
        >= 0) {
        const CAlbumListEntry* entry = EntryOf(row);
        if (!entry)
            continue;
        const CString shown = DisplayablePath(entry->path);
        // One query answers two questions: a failure means that the file cannot be reached, and
        // the read-only bit rules out compacting. Either way the loop goes on to the next selected
        // album.
        const DWORD attributes = GetFileAttributes(entry->path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            AppMessageBox(owner, FormatResString(kCannotOpenAlbum, shown), MB_OK | MB_ICONSTOP);
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            AppMessageBox(
                owner, FormatResString(kReadOnlyCannotCompact, shown), MB_OK | MB_ICONSTOP);
            continue;
        }
        // An album that keeps no thumbnails gives up those it stored before, so the
        // compaction can free their room.
        CAlbumManDoc* doc = GetManagerDoc();
        // Applies only if the document has this album open for writing and its settings say that
        // no thumbnails are kept; the thumbnails of other albums are not touched.
        if (doc && doc->GetPathName().CompareNoCase(entry->path) == 0
            && !doc->GetDocumentSettings().saveThumbs && doc->GetStorage()
            && !doc->IsStorageReadOnly())
            doc->GetStorage()->DropThumbnails();
        // The storage compacted is the one the document holds open for the focused album.
        if (CompactSharedStorage(entry->path))
            AppMessageBox(owner, LoadResString(kCompacted), MB_OK | MB_ICONINFORMATION);
        else
            AppMessageBox(owner, LoadResString(kCannotCompact), MB_OK | MB_ICONSTOP);
        // The file's size changed.
        if (AlbumRow* data = RowData(m_hWnd, row)) {
            // Reads the file again for its new size, which also renews the state if the album can
            // no longer be read.
            data->state = RefreshEntry(*data->entry);
            SetRowTexts(row);
        }
    }
}
