// explorer/search_pages.cpp
//
// The criteria pages about where and which files are searched (the folders and albums, the
// file attributes and the date range they hold), the value histories, the name picker and the
// search profiles the search form and the Search dialog share. Each page reads and writes only
// its own part of the record; the enabling rules of a page are applied after every change of
// one of its boxes and after every load. The pages about what the pictures hold are in
// search_content_pages.cpp.
#include "explorer/search_pages.h"

#include "album/album_storage_sharing.h"
#include "album/field_mask_set.h"
#include "album/saved_settings_files.h"
#include "core/album_list.h"
#include "core/archive_values.h"
#include "core/dialogs/dialog_functions.h"
#include "core/look_alike_search.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "explorer/internal/hidden_data_file.h"
#include "explorer/internal/search_page_controls.h"
#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace search_controls;

namespace {

// Goes out as the first word of finddata.sav. LoadFindHistory reads one word before the strings,
// so the two must keep the same layout.
constexpr DWORD kFindFileVersion = 0x10009;

// The picker calls outside any window class, where SendMessage is the Win32 one.
void SetPickerTime(HWND picker, DWORD flag, const SYSTEMTIME* st)
{
    DateTime_SetSystemtime(picker, flag, st);
}
// Gives GDT_VALID when st was filled and GDT_NONE when the picker's box is clear; callers compare
// with GDT_VALID, so an error counts as no value.
DWORD GetPickerTime(HWND picker, SYSTEMTIME* st)
{
    return static_cast<DWORD>(DateTime_GetSystemtime(picker, st));
}

// A SYSTEMTIME of local time t.
SYSTEMTIME LocalSystemTime(time_t t)
{
    tm local {};
    localtime_r(&t, &local);
    SYSTEMTIME st {};
    // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
    // from 1: tm_year 124 and tm_mon 5 become 2024 and 6.
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    return st;
}

// Local midnight of the date of st (today when the picker held none).
time_t LocalMidnight(const SYSTEMTIME* st)
{
    // Zeroed, so with a given st the hour, minute and second are already those of midnight; only
    // the branch for today has to clear them.
    tm local {};
    if (st) {
        local.tm_year = st->wYear - 1900;
        local.tm_mon = st->wMonth - 1;
        local.tm_mday = st->wDay;
    } else {
        const time_t now = time(nullptr);
        localtime_r(&now, &local);
        local.tm_hour = local.tm_min = local.tm_sec = 0;
    }
    // A negative value makes mktime work out whether daylight saving holds on that date. Leaving 0
    // would shift summer dates by the daylight saving offset.
    local.tm_isdst = -1;
    return mktime(&local);
}

// The before/after and less/more rows with their "between" box.
const CSearchPageBase::RangeBoxes kDateRangeBoxes { IDC_DATE_BETWEEN, IDC_DATE_BEFORE,
    IDC_DATE_AFTER, { IDC_DATE_BEFORE_DATE, IDC_DATE_BEFORE_TIME },
    { IDC_DATE_AFTER_DATE, IDC_DATE_AFTER_TIME } };
// "First" is the upper limit (less, at most) and "second" the lower one (more, at least), parallel
// to before and after in the date boxes. Each field is listed with its spin control so that both
// are enabled together.
const CSearchPageBase::RangeBoxes kSizeRangeBoxes { IDC_ATTR_BETWEEN, IDC_ATTR_LESS, IDC_ATTR_MORE,
    { IDC_ATTR_AT_MOST, IDC_ATTR_AT_MOST_SPIN }, { IDC_ATTR_AT_LEAST, IDC_ATTR_AT_LEAST_SPIN } };

} // namespace

// ---- histories ---------------------------------------------------------------------------------

void LoadSearchHistory(HWND combo, LPCTSTR prefix)
{
    // Entries are stored as the prefix and a number, such as Path0, Path1 and so on, newest first,
    // which is the order SaveSearchHistory writes. Gaps are skipped, not treated as the end.
    for (int i = 0; i < kHistoryLength; ++i) {
        CString name;
        name.Format("%s%d", prefix, i);
        const CString value = ReadSettingString(kHistorySection, name, "");
        if (!value.IsEmpty())
            AddComboString(combo, value);
    }
}

// Moves the combo's text to the top of its list, stores the list under the prefix and hands the
// text back in out. An empty text empties out and leaves both list and settings alone, so a caller
// that wants to keep its old value must test for that first.
void SaveSearchHistory(HWND combo, LPCTSTR prefix, CString& out)
{
    // Paths and name patterns keep their case: the file system tells names apart by case,
    // so a history entry lower-cased would name another folder or miss the files.
    const CString text = WindowTextOf(combo);
    if (text.IsEmpty()) {
        out.Empty();
        return;
    }
    out = text;
    BOOL found = FALSE;
    // Runs backwards because each deletion moves the later entries down by one; going forwards
    // would skip the entry after a deleted one.
    for (int i = ComboCount(combo) - 1; i >= 0; --i)
        if (ComboItem(combo, i) == text) {
            ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            found = TRUE;
        }
    ::SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    // A text that was already listed has only moved, so the count can grow just for a new one.
    // Index kHistoryLength is then the entry one past the limit, the oldest.
    if (!found && ComboCount(combo) > kHistoryLength)
        ::SendMessage(combo, CB_DELETESTRING, kHistoryLength, 0);
    // Counts the entries written, not the combo positions, so skipping an empty entry leaves no
    // gap in the stored numbers.
    int digit = 0;
    for (int i = 0; i < ComboCount(combo) && digit < kHistoryLength; ++i) {
        const CString entry = ComboItem(combo, i);
        if (entry.IsEmpty())
            continue;
        CString name;
        name.Format("%s%d", prefix, digit++);
        WriteSettingString(kHistorySection, name, entry);
    }
}

// The history is emptied before the file is read, so it stays empty if the reading step never
// runs. Entries beyond kFindHistoryLength in the file are dropped from the end.
void LoadFindHistory(CStringArray& history)
{
    history.RemoveAll();
    ReadHiddenDataFile("finddata.sav", [&](CArchive& ar) {
        glimmora::ReadDword(ar); // the version word, not checked
        // Serialize replaces the whole array it is called on, so the strings go to a local array
        // first and the limit is applied while copying.
        CStringArray read;
        read.Serialize(ar);
        for (INT_PTR i = 0; i < read.GetSize() && history.GetSize() < kFindHistoryLength; ++i)
            history.Add(read[i]);
    });
}

void SaveFindHistory(const CStringArray& history)
{
    // The caller's array is const and may be longer than the limit, so its first
    // kFindHistoryLength entries are copied and only the copy is written.
    CStringArray kept;
    for (INT_PTR i = 0; i < history.GetSize() && kept.GetSize() < kFindHistoryLength; ++i)
        kept.Add(history[i]);
    WriteHiddenDataFile("finddata.sav", [&](CArchive& ar) {
        ar << kFindFileVersion;
        kept.Serialize(ar);
    });
}

// Position 0 and anything below it, such as the -1 of a combo without a selection, mean exact; 1
// is the middle grade and every higher position the loosest.
DWORD SimilarityOfPosition(int position)
{
    return position <= 0 ? kSimilarityExact
        : position == 1  ? kSimilarityMuchTheSame
                         : kSimilarityLooksLike;
}

// The inverse of SimilarityOfPosition for positions 0 to 2. A value that is neither of the two
// tested grades falls to position 2.
int PositionOfSimilarity(DWORD similarity)
{
    return similarity == kSimilarityExact ? 0 : similarity == kSimilarityMuchTheSame ? 1 : 2;
}

// ---- the base ----------------------------------------------------------------------------------

CSearchPageBase::CSearchPageBase(UINT templateId, LPCTSTR title)
    : m_templateId(templateId)
{
    m_title = title;
}

// Returns FALSE when the template is not found or the window can't be created. The page keeps the
// pointer without owning the record, so the record must outlive the page's use of it.
BOOL CSearchPageBase::CreatePage(CWnd* parent, CSearchParams* criteria)
{
    // Must come before CreateIndirect: creating the dialog runs OnInitDialog, and the pages
    // already read the record there.
    m_parameters = criteria;
    const DLGTEMPLATE* dialog = FindSearchDialog(m_templateId);
    return dialog && CreateIndirect(dialog, parent);
}

BOOL CSearchPageBase::OnInitDialog()
{
    CSearchCriteriaPage::OnInitDialog();
    // FALSE tells Windows that the page handles the focus itself, so creating a page does not pull
    // the focus to its first control.
    return FALSE;
}

LRESULT CSearchPageBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The page lies on the tab's display area and paints the dialog face its controls use.
    if (message == WM_ERASEBKGND) {
        RECT r {};
        ::GetClientRect(m_hWnd, &r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        // Nonzero reports the background as erased, so the default brush is not painted over it.
        return 1;
    }
    return CSearchCriteriaPage::WindowProc(message, wParam, lParam);
}

// Brings the three boxes and their fields into one consistent state. With "between" set, both
// single boxes are cleared and disabled while both field groups are enabled; otherwise each group
// follows its own box. With only the first box set, for instance, the first fields are enabled and
// the second ones disabled. It depends on nothing but the boxes, so it can be called at any time.
void CSearchPageBase::ApplyRangeEnabling(const RangeBoxes& boxes) const
{
    const BOOL between = Checked(boxes.between);
    if (between) {
        Check(boxes.first, FALSE);
        Check(boxes.second, FALSE);
    }
    Enable(boxes.first, !between);
    Enable(boxes.second, !between);
    // "between" has to be tested too, because the single boxes were cleared just above and would
    // report FALSE.
    const BOOL first = between || Checked(boxes.first);
    const BOOL second = between || Checked(boxes.second);
    for (int id : boxes.firstFields)
        Enable(id, first);
    for (int id : boxes.secondFields)
        Enable(id, second);
}

// Returns TRUE when the id is one of the three boxes of the row, which tells the caller to apply
// its enabling rules; nothing is enabled or disabled here. Choosing a single box takes "between"
// back.
BOOL CSearchPageBase::OnRangeClick(const RangeBoxes& boxes, int id) const
{
    if (id == boxes.first || id == boxes.second) {
        Check(boxes.between, FALSE);
        return TRUE;
    }
    return id == boxes.between;
}

CString CSearchPageBase::Text(int id) const
{
    return WindowTextOf(Item(id));
}

// ---- where -------------------------------------------------------------------------------------

CWhereCriteriaPage::CWhereCriteriaPage()
    : CSearchPageBase(IDD_SEARCH_WHERE, "&Where")
{
}

// The rows must exist before the base class runs, since its initial exchange sets their check
// marks and can only check rows that are there.
BOOL CWhereCriteriaPage::OnInitDialog()
{
    SetupCheckList(Item(IDC_WHERE_ALBUM_LIST));
    LoadSearchHistory(Item(IDC_WHERE_FOLDERS), "Path");
    CPtrArray entries;
    LoadAlbumList(entries);
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(entries[i]);
        // The path's index in m_albumPaths becomes the row's data, so both are added together.
        // Every later step goes from row to path through that index.
        m_albumPaths.Add(entry->path);
        AddAlbumRow(
            m_albumPaths.GetSize() - 1, entry->name.IsEmpty() ? entry->path : entry->name, FALSE);
        // LoadAlbumList hands over the entries, so each is freed here once its path and name have
        // been used.
        delete entry;
    }
    return CSearchPageBase::OnInitDialog(); // fills the controls
}

// The row carries the index of its album in m_albumPaths and not its own position, since a renamed
// album gets a new row and the two orders can then differ.
void CWhereCriteriaPage::AddAlbumRow(INT_PTR albumIndex, LPCTSTR shownName, BOOL checked)
{
    HWND list = Item(IDC_WHERE_ALBUM_LIST);
    const int row = InsertRow(list, shownName, static_cast<LPARAM>(albumIndex));
    CheckRow(list, row, checked);
}

// Searches by row data; -1 means that no row carries this index.
int CWhereCriteriaPage::RowOfAlbum(INT_PTR albumIndex) const
{
    HWND list = Item(IDC_WHERE_ALBUM_LIST);
    for (int row = 0; row < ListCount(list); ++row)
        if (RowData(list, row) == static_cast<LPARAM>(albumIndex))
            return row;
    return -1;
}

// Loading checks the rows whose album path is in the record. Saving rebuilds the record's album
// list from the checked rows, in row order, so a path in the record that has no row here is not
// carried over.
void CWhereCriteriaPage::DoDataExchange(CDataExchange* pDX)
{
    CSearchParams& c = Criteria();
    HWND list = Item(IDC_WHERE_ALBUM_LIST);
    if (!pDX->m_bSaveAndValidate) {
        Check(IDC_WHERE_FOLDER, c.m_searchFolders);
        ::SetWindowText(Item(IDC_WHERE_FOLDERS), c.m_folders);
        Check(IDC_WHERE_SUBFOLDERS, c.m_includeSubfolders);
        Check(IDC_WHERE_ALBUMS, c.m_searchAlbums);
        for (int row = 0; row < ListCount(list); ++row) {
            const CString& path = m_albumPaths[RowData(list, row)];
            BOOL listed = FALSE;
            for (INT_PTR i = 0; !listed && i < c.m_albumPaths.GetSize(); ++i)
                listed = c.m_albumPaths[i] == path;
            CheckRow(list, row, listed);
        }
        // Comes last because it derives the enabled controls from the boxes just set.
        ApplyEnabling();
        return;
    }
    // An empty folder text leaves the record's folders as they are.
    if (!Text(IDC_WHERE_FOLDERS).IsEmpty())
        SaveSearchHistory(Item(IDC_WHERE_FOLDERS), "Path", c.m_folders);
    c.m_searchFolders = Checked(IDC_WHERE_FOLDER);
    c.m_includeSubfolders = Checked(IDC_WHERE_SUBFOLDERS);
    c.m_searchAlbums = Checked(IDC_WHERE_ALBUMS);
    // Without this, each save would add the checked albums to those of the save before.
    c.m_albumPaths.RemoveAll();
    for (int row = 0; row < ListCount(list); ++row)
        if (RowChecked(list, row))
            c.m_albumPaths.Add(m_albumPaths[RowData(list, row)]);
}

// Besides enabling the controls, tells the parent window whether albums are searched (1) or not
// (0). The message goes out on every call, after a load as well as after a click, even when
// nothing changed.
void CWhereCriteriaPage::ApplyEnabling()
{
    const BOOL folders = Checked(IDC_WHERE_FOLDER);
    for (int id : { IDC_WHERE_FOLDERS_LABEL, IDC_WHERE_FOLDERS, IDC_WHERE_SUBFOLDERS, IDC_BROWSE,
             IDC_ADD_NEW })
        Enable(id, folders);
    const BOOL albums = Checked(IDC_WHERE_ALBUMS);
    Enable(IDC_WHERE_ALBUM_LIST, albums);
    if (CWnd* parent = GetParent())
        ::SendMessage(parent->m_hWnd, WM_CORVA_ALBUM_IN_SEARCH, albums ? 1 : 0, 0);
}

// With append, the chosen folder joins the text after a semicolon; otherwise, or when the text is
// empty, it replaces the text. A cancelled choice changes nothing. Neither the record nor the
// history is touched until the page is saved.
void CWhereCriteriaPage::Browse(BOOL append)
{
    const CString current = Text(IDC_WHERE_FOLDERS);
    const CString folder = BrowseForFolderPath(m_hWnd, "Select the folder to search in");
    if (folder.IsEmpty())
        return;
    HWND combo = Item(IDC_WHERE_FOLDERS);
    if (!append || current.IsEmpty()) {
        ::SetWindowText(combo, folder);
        ::SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        return;
    }
    // The new part is left selected. For "/a" and "/b" the text is "/a;/b" and the selection runs
    // from 3, just past the semicolon, to 5.
    const CString joined = current + ";" + folder;
    ::SetWindowText(combo, joined);
    ::SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(current.GetLength() + 1, joined.GetLength()));
}

BOOL CWhereCriteriaPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_WHERE_FOLDER:
        case IDC_WHERE_ALBUMS:
            ApplyEnabling();
            return TRUE;
        case IDC_BROWSE:
            Browse(FALSE);
            return TRUE;
        case IDC_ADD_NEW:
            Browse(TRUE);
            return TRUE;
        default:
            break;
        }
    }
    return CSearchPageBase::OnCommand(wParam, lParam);
}

// The new album gets an unchecked row, so it does not enter the search until the user checks it.
// An album without a name is shown by its path.
void CWhereCriteriaPage::AlbumAdded(LPCSTR path)
{
    if (!path || !*path)
        return;
    m_albumPaths.Add(path);
    const CString name = ReadAlbumName(path);
    AddAlbumRow(m_albumPaths.GetSize() - 1, name.IsEmpty() ? CString(path) : name, FALSE);
}

// Replaces the album's row with a new one under the new name. The path keeps its place in
// m_albumPaths, so the other rows' indexes stay valid.
void CWhereCriteriaPage::AlbumRenamed(LPCSTR path, LPCSTR name)
{
    if (!path || !name)
        return;
    HWND list = Item(IDC_WHERE_ALBUM_LIST);
    for (INT_PTR i = 0; i < m_albumPaths.GetSize(); ++i) {
        if (m_albumPaths[i].CompareNoCase(path) != 0)
            continue;
        const int row = RowOfAlbum(i);
        if (row < 0)
            return;
        // Read before the row is deleted, because the check mark goes with the row and has to be
        // given to the new one.
        const BOOL checked = RowChecked(list, row);
        ::SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        AddAlbumRow(i, name, checked);
        return;
    }
}

// Takes the album out of both the list and m_albumPaths, and then renumbers the remaining rows. A
// stored path matches when it equals the path given or its lower-case form.
void CWhereCriteriaPage::AlbumRemoved(LPCSTR path)
{
    if (!path)
        return;
    CString lower = path;
    lower.MakeLower();
    HWND list = Item(IDC_WHERE_ALBUM_LIST);
    for (INT_PTR i = 0; i < m_albumPaths.GetSize(); ++i) {
        if (m_albumPaths[i] != lower && m_albumPaths[i] != path)
            continue;
        // The row is looked up by index i, so this must happen before RemoveAt gives that index to
        // the next album.
        const int row = RowOfAlbum(i);
        if (row >= 0)
            ::SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        m_albumPaths.RemoveAt(i);
        // Rows after it keep naming their own albums: their indexes move down by one.
        for (int r = 0; r < ListCount(list); ++r) {
            // After removing index 1 from 0, 1, 2 and 3, the rows that held 2 and 3 must hold 1
            // and 2. Unchanged, they would name the wrong album, and the last would point past the
            // end of the array.
            const LPARAM index = RowData(list, r);
            if (index > static_cast<LPARAM>(i)) {
                LVITEM item {};
                // Only the data is replaced; the row keeps its text and check mark.
                item.mask = LVIF_PARAM;
                item.iItem = r;
                item.lParam = index - 1;
                ::SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
            }
        }
        return;
    }
}

// ---- date range --------------------------------------------------------------------------------

CDateRangePage::CDateRangePage()
    : CSearchPageBase(IDD_SEARCH_DATE_RANGE, "")
{
}

BOOL CDateRangePage::OnInitDialog()
{
    return CSearchPageBase::OnInitDialog();
}

// Does nothing until the owner has set m_pRange. Loading fills the pickers and saving turns them
// back into two time_t values, each with a flag that tells whether the user gave a time of day.
void CDateRangePage::DoDataExchange(CDataExchange* pDX)
{
    if (!m_pRange)
        return;
    CDateRange& range = *m_pRange;
    if (!pDX->m_bSaveAndValidate) {
        const BOOL between = range.m_mode == kDateBetween;
        Check(IDC_DATE_BETWEEN, between);
        // "between" is compared as a whole and the other two are tested as bits. The !between
        // keeps the single boxes clear when the mode is "between".
        Check(IDC_DATE_BEFORE, !between && (range.m_mode & kDateBefore));
        Check(IDC_DATE_AFTER, !between && (range.m_mode & kDateAfter));
        // A limit of 0 means that no date is stored, and the picker then starts at the current
        // date.
        const time_t now = time(nullptr);
        SYSTEMTIME before = LocalSystemTime(range.m_before ? range.m_before : now);
        SYSTEMTIME after = LocalSystemTime(range.m_after ? range.m_after : now);
        SetPickerTime(Item(IDC_DATE_BEFORE_DATE), GDT_VALID, &before);
        SetPickerTime(Item(IDC_DATE_AFTER_DATE), GDT_VALID, &after);
        // Without a time of its own, "before" shows 00:00:00 and "after" 23:59:59, the same ends
        // of the day that saving uses. The picker is first given that time as valid and then set
        // to GDT_NONE, so that it counts as holding none.
        SYSTEMTIME beforeTime = before;
        if (!range.m_beforeHasTime)
            beforeTime.wHour = beforeTime.wMinute = beforeTime.wSecond = 0;
        SYSTEMTIME afterTime = after;
        if (!range.m_afterHasTime) {
            afterTime.wHour = 23;
            afterTime.wMinute = afterTime.wSecond = 59;
        }
        SetPickerTime(Item(IDC_DATE_BEFORE_TIME), GDT_VALID, &beforeTime);
        if (!range.m_beforeHasTime)
            SetPickerTime(Item(IDC_DATE_BEFORE_TIME), GDT_NONE, nullptr);
        SetPickerTime(Item(IDC_DATE_AFTER_TIME), GDT_VALID, &afterTime);
        if (!range.m_afterHasTime)
            SetPickerTime(Item(IDC_DATE_AFTER_TIME), GDT_NONE, nullptr);
        ApplyEnabling();
        return;
    }
    if (Checked(IDC_DATE_BETWEEN))
        range.m_mode = kDateBetween;
    else
        range.m_mode = (Checked(IDC_DATE_BEFORE) ? kDateBefore : 0)
            | (Checked(IDC_DATE_AFTER) ? kDateAfter : 0);
    // A date picker without a valid date counts as today, so both limits are always set on saving,
    // whichever boxes are checked.
    auto dayOf = [&](int id) {
        SYSTEMTIME st {};
        return GetPickerTime(Item(id), &st) == GDT_VALID ? LocalMidnight(&st)
                                                         : LocalMidnight(nullptr);
    };
    // Gives the time of day in seconds since midnight: 14:30:05 becomes 14 * 3600 + 30 * 60 + 5 =
    // 52205. Without a valid time it returns FALSE and leaves seconds as it was, so the result may
    // be used only after TRUE.
    auto timeOf = [&](int id, time_t& seconds) {
        SYSTEMTIME st {};
        if (GetPickerTime(Item(id), &st) != GDT_VALID)
            return FALSE;
        seconds = st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
        return TRUE;
    };
    time_t seconds = 0;
    range.m_before = dayOf(IDC_DATE_BEFORE_DATE);
    range.m_beforeHasTime = timeOf(IDC_DATE_BEFORE_TIME, seconds) ? 1 : 0;
    // Without a time the limit stays at midnight, so "before 10 June" ends where that day begins.
    if (range.m_beforeHasTime)
        range.m_before += seconds;
    range.m_after = dayOf(IDC_DATE_AFTER_DATE);
    range.m_afterHasTime = timeOf(IDC_DATE_AFTER_TIME, seconds) ? 1 : 0;
    // 86399 is 24 * 3600 - 1, the last second of a day, so "after 10 June" without a time starts
    // once that day is over.
    range.m_after += range.m_afterHasTime ? seconds : 86399;
}

void CDateRangePage::ApplyEnabling()
{
    ApplyRangeEnabling(kDateRangeBoxes);
}

BOOL CDateRangePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        if (OnRangeClick(kDateRangeBoxes, LOWORD(wParam))) {
            ApplyEnabling();
            return TRUE;
        }
        // Reset clears the boxes only. The dates stay in their pickers, which the enabling rules
        // then disable.
        if (LOWORD(wParam) == IDC_DATE_RESET) {
            for (int id : { IDC_DATE_BEFORE, IDC_DATE_AFTER, IDC_DATE_BETWEEN })
                Check(id, FALSE);
            ApplyEnabling();
            return TRUE;
        }
    }
    return CSearchPageBase::OnCommand(wParam, lParam);
}

// ---- attributes --------------------------------------------------------------------------------

CAttributesCriteriaPage::CAttributesCriteriaPage(UINT templateId)
    : CSearchPageBase(templateId, "&Attributes")
{
}

// Prepares the histories, spin ranges and control places, then creates the date page inside this
// one. The base class comes last, because its initial exchange also fills the date page, whose
// window must exist by then.
BOOL CAttributesCriteriaPage::OnInitDialog()
{
    LoadSearchHistory(Item(IDC_ATTR_NAMES), "Named");
    // Not every template used with this page has the folder patterns field, so it is tested
    // wherever it is used.
    if (Item(IDC_ATTR_PATHS))
        LoadSearchHistory(Item(IDC_ATTR_PATHS), "Paths");
    // UDM_SETRANGE takes the upper limit in the low word and the lower one in the high word, so
    // this is 1 to 32767.
    for (int id : { IDC_ATTR_AT_MOST_SPIN, IDC_ATTR_AT_LEAST_SPIN })
        ::SendMessage(Item(id), UDM_SETRANGE, 0, MAKELONG(32767, 1));
    // Gives a control's rectangle in the page's own client coordinates, as SetWindowPos needs for
    // a child window. The 2 maps both corners of the RECT as points. A missing control leaves the
    // rectangle untouched.
    auto placeOf = [&](int id, RECT& out) {
        if (HWND h = Item(id)) {
            ::GetWindowRect(h, &out);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&out), 2);
        }
    };
    // The original places are recorded before anything moves; ShowFolderPatterns swaps the names
    // field between them.
    placeOf(IDC_ATTR_NAMES_LABEL, m_namesLabelPlace);
    placeOf(IDC_ATTR_NAMES, m_namesPlace);
    placeOf(IDC_ATTR_PATHS_LABEL, m_pathsLabelPlace);
    placeOf(IDC_ATTR_PATHS, m_pathsPlace);
    // The date range page stands where the placeholder is.
    m_datePage.m_pRange = &Criteria().m_dateRange;
    m_datePage.CreatePage(this, &Criteria());
    RECT place {};
    placeOf(IDC_ATTR_DATE_PLACE, place);
    m_datePage.SetWindowPos(nullptr, place.left, place.top, place.right - place.left,
        place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return CSearchPageBase::OnInitDialog();
}

// Exchanges the name and folder patterns, the size limits and, through the date page, the date
// range. The date page is pointed at the record's range before either direction, so both pages
// work on the same record.
void CAttributesCriteriaPage::DoDataExchange(CDataExchange* pDX)
{
    CSearchParams& c = Criteria();
    m_datePage.m_pRange = &c.m_dateRange;
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowText(Item(IDC_ATTR_NAMES), c.m_namePatterns);
        if (Item(IDC_ATTR_PATHS)) {
            // While the field is hidden, the patterns live in m_keptPatterns, and
            // ShowFolderPatterns puts them back into the field. Saving takes them from the same
            // place, so hiding the field does not lose them.
            if (m_patternsShown)
                ::SetWindowText(Item(IDC_ATTR_PATHS), c.m_folderPatterns);
            else
                m_keptPatterns = c.m_folderPatterns;
        }
        const BOOL between = c.m_sizeMode == kSizeBetween;
        Check(IDC_ATTR_BETWEEN, between);
        Check(IDC_ATTR_LESS, !between && (c.m_sizeMode & kSizeLess));
        Check(IDC_ATTR_MORE, !between && (c.m_sizeMode & kSizeMore));
        CString kb;
        // The record holds bytes and the field whole kilobytes: 204800 is shown as 200. The
        // division drops any remainder, so 1536 is shown as 1.
        kb.Format("%ld", static_cast<long>(c.m_sizeAtMost / 1024));
        ::SetWindowText(Item(IDC_ATTR_AT_MOST), kb);
        kb.Format("%ld", static_cast<long>(c.m_sizeAtLeast / 1024));
        ::SetWindowText(Item(IDC_ATTR_AT_LEAST), kb);
        m_datePage.UpdateData(FALSE);
        ApplyEnabling();
        return;
    }
    // Unlike the folders on the where page, an empty names field does empty the record's patterns.
    SaveSearchHistory(Item(IDC_ATTR_NAMES), "Named", c.m_namePatterns);
    if (!Item(IDC_ATTR_PATHS))
        c.m_folderPatterns.Empty();
    else if (m_patternsShown)
        SaveSearchHistory(Item(IDC_ATTR_PATHS), "Paths", c.m_folderPatterns);
    else
        c.m_folderPatterns = m_keptPatterns;
    if (Checked(IDC_ATTR_BETWEEN))
        c.m_sizeMode = kSizeBetween;
    else
        c.m_sizeMode
            = (Checked(IDC_ATTR_LESS) ? kSizeLess : 0) | (Checked(IDC_ATTR_MORE) ? kSizeMore : 0);
    // The reverse of the load: 200 becomes 204800 bytes. Text that doesn't start with a number
    // counts as 0.
    c.m_sizeAtMost = static_cast<DWORD>(std::atol(Text(IDC_ATTR_AT_MOST)) * 1024);
    c.m_sizeAtLeast = static_cast<DWORD>(std::atol(Text(IDC_ATTR_AT_LEAST)) * 1024);
    m_datePage.UpdateData(TRUE);
}

void CAttributesCriteriaPage::ApplyEnabling()
{
    ApplyRangeEnabling(kSizeRangeBoxes);
}

BOOL CAttributesCriteriaPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && OnRangeClick(kSizeRangeBoxes, LOWORD(wParam))) {
        ApplyEnabling();
        return TRUE;
    }
    return CSearchPageBase::OnCommand(wParam, lParam);
}

// Hides or shows the folder patterns field. When it is hidden, the names field moves up into its
// place and the patterns are kept aside; when it is shown again, the places and the text are
// restored.
void CAttributesCriteriaPage::ShowFolderPatterns(BOOL show)
{
    HWND paths = Item(IDC_ATTR_PATHS);
    // Besides saving work, this protects m_keptPatterns: a second hide in a row would read the
    // already emptied field and overwrite the patterns kept by the first.
    if (!paths || show == m_patternsShown)
        return;
    m_patternsShown = show;
    HWND pathsLabel = Item(IDC_ATTR_PATHS_LABEL);
    auto place = [](HWND h, const RECT& r) {
        ::SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
            SWP_NOZORDER | SWP_NOACTIVATE);
    };
    if (!show) {
        // Must be read before the field is emptied on the next line.
        m_keptPatterns = WindowTextOf(paths);
        ::SetWindowText(paths, "");
        place(Item(IDC_ATTR_NAMES_LABEL), m_pathsLabelPlace);
        place(Item(IDC_ATTR_NAMES), m_pathsPlace);
        for (HWND h : { paths, pathsLabel }) {
            ::ShowWindow(h, SW_HIDE);
            ::EnableWindow(h, FALSE);
        }
        return;
    }
    place(Item(IDC_ATTR_NAMES_LABEL), m_namesLabelPlace);
    place(Item(IDC_ATTR_NAMES), m_namesPlace);
    for (HWND h : { paths, pathsLabel }) {
        ::ShowWindow(h, SW_SHOW);
        ::EnableWindow(h, TRUE);
    }
    ::SetWindowText(paths, m_keptPatterns);
}

// ---- the name picker ---------------------------------------------------------------------------

CNamePickerDlg::CNamePickerDlg(
    LPCTSTR title, LPCTSTR column, DWORD helpContext, int which, CWnd* parent)
    : CDialog(IDD_NAME_PICKER, parent)
    , m_title(title)
    , m_column(column)
    , m_which(which)
{
    (void)helpContext;
}

// The template comes from FindSearchDialog's table, so it has to be handed to the dialog before
// the base class runs it.
INT_PTR CNamePickerDlg::DoModal()
{
    InitModalIndirect(FindSearchDialog(IDD_NAME_PICKER), m_pParentWnd);
    return CDialog::DoModal();
}

// Collects the names of all listed albums and shows each once, with the albums that have it in the
// second column. Everything is gathered before the first row is added, because an album's text may
// still grow while later albums are read.
BOOL CNamePickerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    HWND list = ::GetDlgItem(m_hWnd, IDC_PICKER_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT r {};
    ::GetClientRect(list, &r);
    const int width = r.right - r.left - 4;
    LVCOLUMN column {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = width * 2 / 3;
    column.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(m_column));
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    // Takes the remainder instead of a third of its own, so rounding loses nothing: a width of 302
    // is split into 201 and 101.
    column.cx = width - width * 2 / 3;
    column.pszText = const_cast<LPSTR>("From album");
    ::SendMessage(list, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&column));
    // Each distinct name once, with the albums that have it in album list order.
    CStringArray names;
    // Runs parallel to names: albums[k] belongs to names[k], so the two must always grow together.
    std::vector<CString> albums;
    CPtrArray entries;
    LoadAlbumList(entries);
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(entries[i]);
        CString albumName;
        CStringArray list2;
        // An album whose list can't be read is passed over, but its entry is still freed below.
        if (ReadAlbumNameList(entry->path, m_which, albumName, list2)) {
            const CString shown = albumName.IsEmpty() ? entry->path : albumName;
            for (INT_PTR n = 0; n < list2.GetSize(); ++n) {
                INT_PTR at = -1;
                // Compares with case, so names that differ only in case get separate rows.
                for (INT_PTR k = 0; at < 0 && k < names.GetSize(); ++k)
                    if (names[k] == list2[n])
                        at = k;
                if (at < 0) {
                    names.Add(list2[n]);
                    albums.push_back(shown);
                } else {
                    // A name found in the albums Summer and Winter ends up with "Summer, Winter".
                    albums[static_cast<size_t>(at)] += ", " + shown;
                }
            }
        }
        delete entry;
    }
    for (INT_PTR k = 0; k < names.GetSize(); ++k) {
        const int row = InsertRow(list, names[k], 0);
        LVITEM item {};
        item.iSubItem = 1;
        item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(albums[static_cast<size_t>(k)]));
        ::SendMessage(
            list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    return TRUE;
}

// Adds the checked names to m_names before the base class closes the dialog, so the caller can
// read them after DoModal, when the list window is gone.
void CNamePickerDlg::OnOK()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_PICKER_LIST);
    for (int row = 0; row < ListCount(list); ++row)
        if (RowChecked(list, row))
            m_names.Add(RowText(list, row));
    CDialog::OnOK();
}

// ---- profiles and tab images shared by the search form and the Search dialog -------------------

// Two 10 x 10 tab images on magenta: a filled mark (the use box is set) and a hollow one.
HIMAGELIST MakeSearchTabImages()
{
    // The list is returned to the caller, who has to destroy it; every other GDI object made here
    // is released before the return.
    HIMAGELIST list = ImageList_Create(10, 10, ILC_COLOR24 | ILC_MASK, 2, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with dc: a new memory DC holds a monochrome bitmap,
    // and a bitmap matching it would lose the colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    const RECT all { 0, 0, 20, 10 };
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 60));
    // FillRect leaves out the right and bottom edges, so pixels 1 to 8 are filled and a one-pixel
    // magenta border remains around the mark.
    const RECT on { 1, 1, 9, 9 };
    FillRect(dc, &on, green);
    DeleteObject(green);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    // The same square shifted by 10, which places it in the second image of the strip.
    const RECT off { 11, 1, 19, 9 };
    FrameRect(dc, &off, grey);
    DeleteObject(grey);
    // The strip must be out of the DC before ImageList_AddMasked uses it, and the DC must have its
    // old bitmap back before it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    // The 20-pixel strip is cut into two images, index 0 filled and 1 hollow, with magenta turned
    // transparent. The list keeps its own copy, so the strip can be deleted.
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    DeleteObject(strip);
    return list;
}

// Lists the saved searches and puts the "new search" entry above them, selected. The combo is not
// cleared first, so filling it twice would list every name twice.
void FillProfileCombo(HWND combo)
{
    CStringArray names;
    ListSavedSearches(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        ::SendMessage(
            combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(names[i])));
    ::SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(kNewSearchProfile));
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// Without a selection the combo counts as standing on the "new search" entry, so callers need no
// separate case for it.
CString GetProfileComboText(HWND combo)
{
    const int index = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
    return index < 0 ? CString(kNewSearchProfile) : ComboItem(combo, index);
}

// Selects the name and inserts it first if it is missing. CB_FINDSTRINGEXACT ignores case, so a
// name that differs only in case selects the entry already there.
void SelectProfileInCombo(HWND combo, LPCTSTR name)
{
    LRESULT index = ::SendMessage(
        combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    if (index < 0) {
        // "New search" stays first; the names below it keep their order.
        const int count = ComboCount(combo);
        // Starts below the "new search" entry and stops at the first name that sorts after the new
        // one: adding Family to Beach (1) and Trips (2) gives position 2.
        int at = 1;
        while (at < count && ComboItem(combo, at).CompareNoCase(name) <= 0)
            ++at;
        index = ::SendMessage(
            combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
    }
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Returns TRUE only when the profile was saved. The record is saved as it stands and no page is
// read here, so the caller must bring it up to date first.
BOOL AskAndSaveProfile(CWnd* owner, HWND combo, CSearchParams& criteria)
{
    const CString current = GetProfileComboText(combo);
    CEnterNameDlg prompt(owner, "New profile name", nullptr, 2900, TRUE);
    // Offers the selected profile's name, so that saving over it takes only a confirmation.
    if (current != kNewSearchProfile)
        prompt.m_name = current;
    if (prompt.DoModal() != IDOK)
        return FALSE;
    // The "new search" entry's text is refused as a name, because callers tell that entry from a
    // real profile by its text alone.
    if (prompt.m_name.IsEmpty() || prompt.m_name == kNewSearchProfile) {
        AfxMessageBox("Please enter a new profile name!", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A failed save changes nothing and says nothing.
    if (!SaveSavedSearch(prompt.m_name, criteria))
        return FALSE;
    // Only after a successful save, so that the combo never gains a name that has no saved search.
    SelectProfileInCombo(combo, prompt.m_name);
    return TRUE;
}
