// imagefile/item_properties.cpp
//
// The pages of the item properties sheet. Each page of its own keeps its state in a record
// the sheet's caller owns for the length of the sheet; the texts come from the item's file
// information, read anew for another page of a multi-page file. The raw development pages
// are the options dialog's MRW page and the CRW page of the raw support, over the item's
// records.
#include "imagefile/item_properties.h"

#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/broadcast_codes.h"
#include "core/clipboard_formats.h"
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/mrw_settings_page.h"
#include "core/display_texts.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "imagefile/crw_settings_page.h"
#include "imagefile/file_information.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/movie_file.h"
#include "imagefile/image_cache.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/afx/cmd_target.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/item_dialogs.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr UINT kStringProperties = 59406;
constexpr UINT kStringFieldColumn = 59512;
constexpr UINT kStringValueColumn = 59544;
constexpr UINT kStringNotAvailable = 59791;
constexpr int kMediaKindMovie = 2;

// What every page of one sheet shares.
struct SheetState {
    // Borrowed from the caller, who must keep the item alive until the sheet has closed.
    CBaseItem* item = nullptr;
    CString path; // the item's file, resolved
    BOOL volume = FALSE; // the Image page shows the volume of removable media
    // At least 1, even when the file information reports 0 pages; the Image page shows its page
    // controls only above 1.
    DWORD pageCount = 1;
    // Carries the page the caller asked for until the Image page starts; from then on it is the
    // page last chosen there.
    DWORD currentPage = 1;
    // ShowImagePage compares against this to decide whether the file must be read again.
    DWORD shownPage = 1;
    CImageFileInfo shownInfo; // of the page shown
    // Parallel arrays: ReadComments adds to both together, so one index names a field and its
    // value.
    CStringArray fieldNames, fieldValues; // the File comments page's rows
};

// Null until WM_INITDIALOG has stored the pointer. Controls can send messages before that, so the
// page procedures test the result before using it.
SheetState* ItemPropertiesStateOf(HWND page)
{
    return reinterpret_cast<SheetState*>(::GetWindowLongPtr(page, GWLP_USERDATA));
}

// For a property page the lParam of WM_INITDIALOG is the page's PROPSHEETPAGE, and the lParam
// inside it is the SheetState that RunItemProperties put there. All the pages made there share
// that one record.
SheetState* ItemPropertiesTakeState(HWND page, LPARAM lParam)
{
    auto* state = reinterpret_cast<SheetState*>(reinterpret_cast<PROPSHEETPAGE*>(lParam)->lParam);
    ::SetWindowLongPtr(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return state;
}

void SetText(HWND page, WORD id, const CString& text)
{
    ::SetDlgItemText(page, id, text);
}

void SetNumber(HWND page, WORD id, DWORD value)
{
    CString text;
    text.Format("%lu", static_cast<unsigned long>(value));
    SetText(page, id, text);
}

// The sheet has no OK: the pages only show.
void HideSheetOk(HWND page)
{
    const HWND sheet = ::GetParent(page);
    if (HWND ok = ::GetDlgItem(sheet, IDOK))
        ::ShowWindow(ok, SW_HIDE);
}

// The lines common to the Image, Album and Movie pages. They come from the item itself, so the
// name shown is the path as the item stores it, not the resolved state.path.
void FillFileTexts(HWND page, const SheetState& state)
{
    SetText(page, IDC_ITEM_NAME, state.item->m_path);
    SetText(page, IDC_ITEM_FILE_SIZE, FormatSizeText(state.item->m_fileSize, TRUE));
    SetText(page, IDC_ITEM_MODIFIED, FormatFileDateTime(state.item->m_fileTime, TRUE));
}

// ---- Image ----------------------------------------------------------------------------------

void FillImageTexts(HWND page, SheetState& state)
{
    FillFileTexts(page, state);
    CString texts[kImageInfoTextCount];
    // FormatImageInfoTexts fills a fixed array addressed by index; this page leaves out 2 and 9,
    // which the Movie page uses for size and length.
    FormatImageInfoTexts(&state.shownInfo, texts);
    SetText(page, IDC_ITEM_FORMAT, texts[0]);
    SetText(page, IDC_ITEM_SUBFORMAT, texts[1]);
    SetText(page, IDC_ITEM_WIDTH, texts[3]);
    SetText(page, IDC_ITEM_HEIGHT, texts[4]);
    SetText(page, IDC_ITEM_COLORS, texts[5]);
    SetText(page, IDC_ITEM_RESOLUTION, texts[6]);
    SetText(page, IDC_ITEM_SIZE, texts[7]);
    SetNumber(page, IDC_ITEM_PAGES, state.pageCount);
}

void SetGroupCaption(HWND page, DWORD p)
{
    CString caption;
    caption.Format("Page: %lu", static_cast<unsigned long>(p));
    SetText(page, IDC_ITEM_GROUP, caption);
}

// Reached from the page box and from the start of the Image page. It reads the file only when p
// differs from the page shown, so a repeated call for the same page merely fills the texts again.
void ShowImagePage(HWND page, SheetState& state, DWORD p)
{
    // A number outside the file is ignored: typing 9 for a file of 5 pages leaves the current page
    // on view.
    if (p < 1 || p > state.pageCount)
        return;
    state.currentPage = p;
    if (p != state.shownPage) {
        CWaitCursor wait;
        ::EnableWindow(::GetDlgItem(page, IDC_ITEM_PAGE), FALSE);
        ::EnableWindow(::GetDlgItem(page, IDC_ITEM_PAGE_SPIN), FALSE);
        // Read into a record of its own, so shownInfo is replaced only when the read answers 1 or
        // more.
        CImageFileInfo info;
        if (ReadImageFileInfoPage(state.path, &info, 0, static_cast<int>(p)) >= 1)
            state.shownInfo = info;
        ::EnableWindow(::GetDlgItem(page, IDC_ITEM_PAGE), TRUE);
        ::EnableWindow(::GetDlgItem(page, IDC_ITEM_PAGE_SPIN), TRUE);
    }
    FillImageTexts(page, state);
    SetGroupCaption(page, p);
    state.shownPage = p;
}

// Shift+F1 on a control of a page: its pop-up text, by the page's template.
INT_PTR AnswerHelp(HWND page, LPARAM lParam, UINT templateId)
{
    return ShowControlHelp(
        page, reinterpret_cast<const HELPINFO*>(lParam), FindItemDialog(templateId));
}

INT_PTR CALLBACK ImagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the switch because the two Image templates carry their own help, chosen by
    // the volume flag.
    if (message == WM_HELP) {
        SheetState* shown = ItemPropertiesStateOf(page);
        return AnswerHelp(
            page, lParam, shown && shown->volume ? IDD_ITEM_IMAGE_VOLUME : IDD_ITEM_IMAGE);
    }
    SheetState* state = ItemPropertiesStateOf(page);
    switch (message) {
    case WM_INITDIALOG: {
        state = ItemPropertiesTakeState(page, lParam);
        HideSheetOk(page);
        // Kept aside because the page always starts on page 1 and the next lines overwrite
        // currentPage.
        const DWORD asked = state->currentPage;
        // shownInfo as RunItemProperties prepared it stands for page 1, so the first fill needs no
        // read.
        state->shownPage = 1;
        state->currentPage = 1;
        FillImageTexts(page, *state);
        if (state->pageCount > 1) {
            // MAKELPARAM takes the upper limit first, then the lower one: a file of 5 pages gives
            // the range 1 to 5.
            const HWND spin = ::GetDlgItem(page, IDC_ITEM_PAGE_SPIN);
            ::SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(state->pageCount, 1));
            ::SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(1, 0));
            SetNumber(page, IDC_ITEM_PAGE, 1);
            SetGroupCaption(page, 1);
        } else {
            // With a single page there is nothing to choose, so the page controls are disabled,
            // which takes them out of the tab order, and hidden.
            for (WORD id : { IDC_ITEM_PAGE_LABEL, IDC_ITEM_PAGE, IDC_ITEM_PAGE_SPIN }) {
                ::EnableWindow(::GetDlgItem(page, id), FALSE);
                ::ShowWindow(::GetDlgItem(page, id), SW_HIDE);
            }
        }
        if (state->volume) {
            CString label;
            state->item->GetVolumeLabel(label);
            const DWORD serial = state->item->GetVolumeSerial();
            // Only a zero serial together with an empty label means that no volume is known; if
            // one of them is present, both are shown as they are.
            const BOOL none = serial == 0 && label.IsEmpty();
            SetText(page, IDC_ITEM_VOLUME_SERIAL,
                none ? LoadResString(kStringNotAvailable) : FormatVolumeSerial(serial));
            SetText(page, IDC_ITEM_VOLUME_LABEL, none ? LoadResString(kStringNotAvailable) : label);
        }
        if (asked >= 2 && asked <= state->pageCount) {
            SetNumber(page, IDC_ITEM_PAGE, asked); // its EN_CHANGE shows the page
            // When the page box has already brought up this page through its notification,
            // shownPage equals asked and this call does not read the file a second time.
            ShowImagePage(page, *state, asked);
        }
        return TRUE;
    }
    case WM_COMMAND:
        // The box can report a change while the dialog is still being created, before the state is
        // stored, hence the test of state first.
        if (state && LOWORD(wParam) == IDC_ITEM_PAGE && HIWORD(wParam) == EN_CHANGE
            && state->pageCount > 1) {
            char text[16] = {};
            ::GetDlgItemText(page, IDC_ITEM_PAGE, text, sizeof text);
            // An empty box or letters give 0 and are passed over, so the user can clear the box
            // before typing. Each keystroke counts: typing 12 shows page 1 first, then page 12 if
            // the file has that many.
            const int p = std::atoi(text);
            if (p >= 1)
                ShowImagePage(page, *state, static_cast<DWORD>(p));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- Album and Movie -------------------------------------------------------------------------

INT_PTR CALLBACK AlbumPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_HELP)
        return AnswerHelp(page, lParam, IDD_ITEM_ALBUM);
    if (message != WM_INITDIALOG)
        return FALSE;
    SheetState* state = ItemPropertiesTakeState(page, lParam);
    HideSheetOk(page);
    FillFileTexts(page, *state);
    CString name;
    // When the album gives no name, the control keeps the text of its template.
    if (CAlbumDoc::GetAlbumNameFromFile(state->path, name))
        SetText(page, IDC_ITEM_ALBUM_NAME, name);
    return TRUE;
}

INT_PTR CALLBACK MoviePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_HELP)
        return AnswerHelp(page, lParam, IDD_ITEM_MOVIE);
    if (message != WM_INITDIALOG)
        return FALSE;
    SheetState* state = ItemPropertiesTakeState(page, lParam);
    HideSheetOk(page);
    FillFileTexts(page, *state);
    CString type, device;
    if (GetMovieFileInfo(state->path, &type, &device)) {
        SetText(page, IDC_ITEM_MOVIE_TYPE, type);
        SetText(page, IDC_ITEM_MOVIE_DEVICE, device);
    }
    // Size and length come from the file information, not from GetMovieFileInfo, so they are
    // filled in even when type and device are not.
    CString texts[kImageInfoTextCount];
    FormatImageInfoTexts(&state->shownInfo, texts);
    SetText(page, IDC_ITEM_MOVIE_SIZE, texts[2]);
    SetText(page, IDC_ITEM_MOVIE_LENGTH, texts[9]);
    return TRUE;
}

// ---- File comments ---------------------------------------------------------------------------

CString CrLfToSemicolons(const CString& text)
{
    CString out = text;
    // A list cell shows one line, so "a\r\nb" appears as "a; b". This changes only the displayed
    // copy; Copy all still gets the value with its line breaks.
    out.Replace("\r\n", "; ");
    return out;
}

// Adds to the arrays without clearing them, so it must run once per sheet; CommentsPageProc calls
// it while starting. A failed read leaves them empty, which gives an empty list and a disabled
// Copy all button.
void ReadComments(SheetState& state)
{
    CWaitCursor wait;
    CMetaTagList list;
    if (FAILED(ReadImageMetadata(state.path, state.shownInfo.format, list)))
        return;
    for (const MetaFieldRecord& record : list) {
        // Records without text are left out of both the list and the copied text.
        if (record.text.IsEmpty())
            continue;
        // The record's own name comes first; the name looked up by field id only fills in for an
        // empty one.
        CString name = record.name;
        if (name.IsEmpty())
            GetExifFieldName(record.id, name);
        state.fieldNames.Add(name);
        state.fieldValues.Add(record.text);
    }
}

void CopyAllComments(HWND page, const SheetState& state)
{
    // The empty case is tested first, so the clipboard is neither opened nor emptied when there is
    // nothing to put there.
    if (state.fieldNames.GetSize() == 0 || !::OpenClipboard(page))
        return;
    ::EmptyClipboard();
    SetClipboardDropEffect(1);
    const CString text = FormatFileCommentsText(state.fieldNames, state.fieldValues);
    // CF_TEXT must end with a zero byte, hence one byte more than the length; the copy below takes
    // the terminator along.
    const size_t bytes = static_cast<size_t>(text.GetLength()) + 1;
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, bytes)) {
        if (void* data = ::GlobalLock(block)) {
            std::memcpy(data, text.GetString(), bytes);
            ::GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block and it must not be freed;
            // on failure it still belongs to this function.
            if (!::SetClipboardData(CF_TEXT, block))
                ::GlobalFree(block);
        } else {
            ::GlobalFree(block);
        }
    }
    ::CloseClipboard();
}

INT_PTR CALLBACK CommentsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP)
        return AnswerHelp(page, lParam, IDD_ITEM_COMMENTS);
    SheetState* state = ItemPropertiesStateOf(page);
    switch (message) {
    case WM_INITDIALOG: {
        state = ItemPropertiesTakeState(page, lParam);
        HideSheetOk(page);
        const HWND list = ::GetDlgItem(page, IDC_ITEM_COMMENTS_LIST);
        RECT client {};
        ::GetClientRect(list, &client);
        const int width = client.right - client.left;
        CString field = LoadResString(kStringFieldColumn),
                value = LoadResString(kStringValueColumn);
        LVCOLUMN column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // One third for the names and the remainder for the values, so rounding loses nothing: 400
        // pixels split into 133 and 267.
        column.cx = width / 3;
        column.pszText = const_cast<LPSTR>(field.GetString());
        ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
        column.cx = width - width / 3;
        column.pszText = const_cast<LPSTR>(value.GetString());
        ::SendMessage(list, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&column));
        ReadComments(*state);
        for (INT_PTR i = 0; i < state->fieldNames.GetSize(); ++i) {
            LVITEM row {};
            row.mask = LVIF_TEXT;
            row.iItem = static_cast<int>(i);
            row.pszText = const_cast<LPSTR>(state->fieldNames[i].GetString());
            // The list answers with the index where the row really landed, and the value is set
            // there; a list that sorts may not keep the requested position.
            const auto at = ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
            // Held in a local variable because the message below passes a pointer into this text,
            // which must stay valid until it returns.
            const CString shown = CrLfToSemicolons(state->fieldValues[i]);
            LVITEM cell {};
            cell.iSubItem = 1;
            cell.pszText = const_cast<LPSTR>(shown.GetString());
            ::SendMessage(
                list, LVM_SETITEMTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&cell));
        }
        ::EnableWindow(::GetDlgItem(page, IDC_ITEM_COPY_ALL), state->fieldNames.GetSize() > 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (state && LOWORD(wParam) == IDC_ITEM_COPY_ALL && HIWORD(wParam) == BN_CLICKED) {
            CopyAllComments(page, *state);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Writes a line of name, tab and value for each pair and stops at the shorter array.
CString FormatFileCommentsText(const CStringArray& names, const CStringArray& values)
{
    CString text;
    for (INT_PTR i = 0; i < names.GetSize() && i < values.GetSize(); ++i) {
        text += names[i];
        text += "\t";
        const CString& value = values[i];
        // Quotes hold a value with a line break or tab together, so that a program taking the text
        // as a table does not split it. The value a, tab, b under Title becomes Title, tab, then
        // the three inside one pair of quotes.
        if (value.Find('\n') >= 0 || value.Find('\t') >= 0) {
            text += "\"";
            text += value;
            text += "\"";
        } else {
            text += value;
        }
        text += "\r\n";
    }
    return text;
}

namespace {

// The raw development pages of the sheet, for the picture kinds that have them. Both work on
// copies of the item's records: the item's thumbnail may be developing on a worker meanwhile,
// which reads the records under the item's lock.
struct RawPages {
    MrwSettings mrwRecord; // the MRW page's copy of the item's record
    // RunItemProperties makes at most one of the two pages; for pictures that are neither kind,
    // and for albums and movies, both stay null.
    std::unique_ptr<CMrwSettingsPage> mrw;
    std::unique_ptr<CCrwSettingsPage> crw;
};

// The MRW page's record, as its OK step left it, becomes the item's.
void TakeMrwPage(CBaseItem* item, const RawPages& raw)
{
    // Held while the record is replaced, so a worker developing the thumbnail sees either the old
    // settings or the new ones, not a mixture.
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    item->m_mrw = raw.mrwRecord;
}

// What the CRW page asks of the item: TRUE when the item's record was changed (dropped when
// the page follows the program's settings, else taken from the page).
BOOL TakeCrwPage(CBaseItem* item, const CCrwSettingsPage& page)
{
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    const BOOL followsDefaults = page.IsAllByDefault();
    // The first comparison holds when page and item agree on having own settings: both follow the
    // defaults, or both have a record. In the second case m_pCrw is set, so dereferencing it for
    // the comparison is valid. A page with own settings over an item without a record fails it and
    // counts as a change.
    if (followsDefaults == !item->m_pCrw
        && (followsDefaults || CompareCanonSettings(*item->m_pCrw, page.GetSettings())))
        return FALSE;
    if (followsDefaults)
        item->m_pCrw.reset();
    else
        item->m_pCrw = std::make_unique<CrwDevelopSettings>(page.GetSettings());
    return TRUE;
}

// The item's new development reaches where it is stored (the document's record, else the
// record of the album at sourcePath or of the file's folder) and every window showing its
// file; the picture decoded with the old one is dropped first.
void AnnounceDevelopment(
    CBaseItem* item, CMosaicDoc* document, LPCTSTR sourcePath, const CString& path)
{
    if (document) {
        // The path is passed on only for an album; any other document gives UpdateItem null.
        const CString album = document->IsAlbum() ? document->GetPathName() : CString();
        document->UpdateItem(item, album.IsEmpty() ? nullptr : album.GetString(),
            kUpdateRawSettings | kUpdateAdjustments);
    } else {
        UpdateItemWhereItLives(item, sourcePath, kUpdateRawSettings | kUpdateAdjustments);
    }
    RemoveFromImageCache(path);
    // Made on the heap because the message is posted and handled later. A successful post hands
    // the record over; only a failed one leaves it to be deleted here.
    auto* record = new BroadcastRecord;
    record->strings.Add(path);
    if (!PostBroadcast(kBroadcastFileChanged, nullptr, record))
        delete record;
}

// The sheet over the item; document, or else sourcePath, says where the item is stored.
BOOL RunItemProperties(
    HWND parent, CBaseItem* item, CMosaicDoc* document, LPCTSTR sourcePath, DWORD page)
{
    if (!item)
        return FALSE;
    SheetState state;
    state.item = item;
    // Paths inside a document may need resolving against it; without a document the item's path is
    // used as it stands.
    if (document)
        document->ResolveItemPath(state.path, item->m_path);
    else
        state.path = item->m_path;
    // A copy, so paging through the file on the Image page leaves the item's own information
    // alone.
    state.shownInfo = item->m_fileInfo;
    // The item may not have been examined yet; then its file is read now, before the page count
    // and format below are taken from the result.
    if (!state.shownInfo.filled)
        GetImageFileInfo(state.path, &state.shownInfo);
    state.pageCount = state.shownInfo.pageCount > 0 ? state.shownInfo.pageCount : 1;
    state.currentPage = page > 0 ? page : 1;

    struct PageRow {
        UINT id;
        DLGPROC proc;
    };
    std::vector<PageRow> rows;
    // Declared, like state, before the sheet, so the page objects and the shared record are
    // destroyed after the sheet that points to them.
    RawPages raw;
    // The order decides: albums first, then movies, and whatever is left is treated as a picture
    // with an Image page and a comments page.
    if (item->m_albumFile || IsAlbumFile(state.path)) {
        rows.push_back({ IDD_ITEM_ALBUM, AlbumPageProc });
    } else if (GetCustomMediaKind(state.path, nullptr) == kMediaKindMovie) {
        rows.push_back({ IDD_ITEM_MOVIE, MoviePageProc });
    } else {
        state.volume = document && document->IsAlbum();
        rows.push_back({ state.volume ? IDD_ITEM_IMAGE_VOLUME : IDD_ITEM_IMAGE, ImagePageProc });
        rows.push_back({ IDD_ITEM_COMMENTS, CommentsPageProc });
        const DWORD format = state.shownInfo.format;
        // Covers reading m_mrw and m_pCrw below, which other threads use under the same lock. It
        // ends with this branch, so it is not held while the sheet is open.
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        // A known format settles the question; only format 0 makes the file itself be checked,
        // here and for CRW.
        if (format == kFormatMrw || (format == 0 && IsMrwFile(state.path))) {
            raw.mrwRecord = item->m_mrw;
            raw.mrw = std::make_unique<CMrwSettingsPage>(&raw.mrwRecord);
        } else if (format == kFormatCrw || (format == 0 && IsCrwFile(state.path))) {
            // The pointer is null when the item has no settings of its own.
            raw.crw = std::make_unique<CCrwSettingsPage>(item->m_pCrw.get(), FALSE);
        }
    }
    const INITCOMMONCONTROLSEX classes { sizeof(INITCOMMONCONTROLSEX),
        ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES };
    InitCommonControlsEx(&classes);
    CBaseSheet sheet(kSheetNoOk, kStringProperties, parent ? CWnd::FromHandle(parent) : nullptr, 0);
    for (const PageRow& row : rows) {
        PROPSHEETPAGE record {};
        record.dwSize = sizeof record;
        // PSP_DLGINDIRECT says that pResource points to a template in memory. PSP_PREMATURE
        // creates the page together with the sheet, so the comments are read on opening, not on
        // the first visit to their page.
        record.dwFlags = PSP_DLGINDIRECT | PSP_PREMATURE;
        record.pResource = FindItemDialog(row.id);
        record.pfnDlgProc = row.proc;
        record.lParam = reinterpret_cast<LPARAM>(&state);
        sheet.AddPage(record);
    }
    // The raw page comes after the information pages, and only for a picture that got one above.
    if (raw.mrw)
        sheet.AddPage(raw.mrw.get());
    if (raw.crw)
        sheet.AddPage(raw.crw->m_psp);
    // Any other ending leaves the item's records as they were, because the pages have worked on
    // their own settings so far.
    if (sheet.DoModal() != IDOK)
        return FALSE;
    // Taken over without looking at m_changed; that flag only decides below whether the change is
    // announced.
    if (raw.mrw)
        TakeMrwPage(item, raw);
    BOOL changed = raw.mrw && raw.mrw->m_changed;
    // TakeCrwPage stands to the left of || so that it runs whatever changed already holds; the
    // other way round it could be skipped and the page's settings lost.
    if (raw.crw)
        changed = TakeCrwPage(item, *raw.crw) || changed;
    if (!changed)
        return FALSE;
    AnnounceDevelopment(item, document, sourcePath, state.path);
    return TRUE;
}

} // namespace

// For an item shown in a document, which is also where new development settings are stored. TRUE
// means they changed and were announced; closing the sheet without a change gives FALSE.
BOOL ShowItemProperties(HWND parent, CBaseItem* item, CMosaicDoc* document, DWORD page)
{
    return RunItemProperties(parent, item, document, nullptr, page);
}

// For an item without a document: its path is used unresolved, the volume fields are not offered,
// and sourcePath tells where changed settings are to be stored.
BOOL ShowFileItemProperties(HWND parent, CBaseItem* item, LPCTSTR sourcePath, DWORD page)
{
    return RunItemProperties(parent, item, nullptr, sourcePath, page);
}
