// explorer/search_content_pages.cpp
//
// The criteria pages about what the pictures hold: their text and fields, their likeness to a
// sample picture, and their categories. Each page reads and writes only its own part of the
// record; the enabling rules of a page are applied after every change of one of its boxes and
// after every load.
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

// ---- text --------------------------------------------------------------------------------------

namespace {

// One row ties a check box to its bit in m_textFields. albumOnly marks a box that ApplyEnabling
// greys while no album is among the places searched; the load and the save run over the whole
// table without looking at it.
struct FieldBox {
    int id;
    DWORD bit;
    BOOL albumOnly;
};
const FieldBox kFieldBoxes[] = {
    { IDC_TEXT_KEYWORDS, kTextKeywords, TRUE },
    { IDC_TEXT_COMMENTS, kTextComments, FALSE },
    { IDC_TEXT_URL, kTextUrl, FALSE },
    { IDC_TEXT_SOUND, kTextSound, FALSE },
    { IDC_TEXT_LABEL, kTextLabel, TRUE },
    { IDC_TEXT_NAME, kTextName, TRUE },
    { IDC_TEXT_VOLUME_LABEL, kTextVolumeLabel, TRUE },
    { IDC_TEXT_VOLUME_ID, kTextVolumeId, TRUE },
    { IDC_TEXT_CUSTOM, kTextCustom, TRUE },
};
// The position in this array is the value of m_textMode, so the order must stay as it is: mode 1
// is IDC_TEXT_ALL_WORDS both when the buttons are set and when they are read.
const int kTextModes[] = { IDC_TEXT_EXACT_PHRASE, IDC_TEXT_ALL_WORDS, IDC_TEXT_ANY_WORD };

} // namespace

// The list of names is kept by pointer, so it must outlive the page. It may be null, and the
// custom list is then left without rows.
CTextCriteriaPage::CTextCriteriaPage(UINT templateId, const CStringArray* documentNames)
    : CSearchPageBase(templateId, "&Data")
    , m_pDocumentNames(documentNames)
{
    // Outside the search form the page's album fields follow nothing: an album has them all.
    m_albumsSearched = templateId != IDD_SEARCH_TEXT_FORM;
}

BOOL CTextCriteriaPage::OnInitDialog()
{
    CStringArray history;
    LoadFindHistory(history);
    for (INT_PTR i = 0; i < history.GetSize(); ++i)
        if (!history[i].IsEmpty())
            AddComboString(Item(IDC_TEXT_FIND), history[i]);
    SetupCheckList(Item(IDC_TEXT_EXIF_LIST));
    // A template without the custom list passes this by. With free names the list is one column of
    // labels that can be edited and has no check boxes; otherwise it is a check list of the
    // document's own names, and each row's data is the index of its name there.
    if (HWND custom = Item(IDC_TEXT_CUSTOM_LIST)) {
        if (HasFreeNames()) {
            ::SendMessage(
                custom, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
            LVCOLUMN column {};
            column.mask = LVCF_WIDTH;
            RECT r {};
            ::GetClientRect(custom, &r);
            column.cx = r.right - r.left - 4;
            ::SendMessage(custom, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
        } else {
            SetupCheckList(custom);
            if (m_pDocumentNames)
                for (INT_PTR i = 0; i < m_pDocumentNames->GetSize(); ++i)
                    InsertRow(custom, (*m_pDocumentNames)[i], static_cast<LPARAM>(i));
            FitCheckListColumn(custom);
        }
    }
    // A field without a name of its own is looked up by id, and one that still has none is left
    // out. It takes no place in m_exifIds either, so a row's data is the position in m_exifIds and
    // not the position in fields. If the second of three fields has no name, the third gets row
    // data 1 and its index stands in m_exifIds[1].
    CMetaTagList fields;
    ListExifFieldGroup(fields, 96);
    for (const MetaFieldRecord& record : fields) {
        CString name = record.name;
        if (name.IsEmpty())
            GetExifFieldName(record.id, name);
        if (name.IsEmpty())
            continue;
        m_exifIds.Add(static_cast<DWORD>(MetaFieldIndex(record.id)));
        InsertRow(Item(IDC_TEXT_EXIF_LIST), name, static_cast<LPARAM>(m_exifIds.GetSize() - 1));
    }
    FitCheckListColumn(Item(IDC_TEXT_EXIF_LIST));
    fields.RemoveAll();
    // The base class's set-up comes last because a load can only tick rows that are already in the
    // lists.
    return CSearchPageBase::OnInitDialog();
}

// The load fills the controls from the record and ends by applying the enabling rules. The save
// goes the other way and also rewrites the find history, so it has an effect outside the record
// each time it runs.
void CTextCriteriaPage::DoDataExchange(CDataExchange* pDX)
{
    CSearchParams& c = Criteria();
    HWND exif = Item(IDC_TEXT_EXIF_LIST);
    HWND custom = Item(IDC_TEXT_CUSTOM_LIST);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowText(Item(IDC_TEXT_FIND), c.m_searchText);
        // A mode outside 0 to 2 leaves the three buttons clear. The save then finds none checked
        // and leaves m_textMode as it was.
        for (int i = 0; i < 3; ++i)
            Check(kTextModes[i], c.m_textMode == static_cast<DWORD>(i));
        Check(IDC_TEXT_EXACT_WORDS, c.m_exactWords);
        Check(IDC_TEXT_WITHOUT, c.m_without);
        Check(IDC_TEXT_CASE, c.m_caseSensitive);
        Check(IDC_TEXT_NOT_EMPTY, c.m_notEmpty);
        for (const FieldBox& box : kFieldBoxes)
            Check(box.id, (c.m_textFields & box.bit) != 0);
        Check(IDC_TEXT_ALL_CUSTOM, c.m_allCustomFields);
        Check(IDC_TEXT_EXIF, c.m_exifFields);
        Check(IDC_TEXT_ALL_EXIF, c.m_allExifFields);
        // The row data leads to the field's index through m_exifIds, and that index is what the
        // record holds. The row number itself is not used for the lookup, so the order of the rows
        // does not matter.
        for (int row = 0; row < ListCount(exif); ++row) {
            const DWORD id = m_exifIds[RowData(exif, row)];
            BOOL chosen = FALSE;
            for (INT_PTR i = 0; !chosen && i < c.m_chosenExifFields.GetSize(); ++i)
                chosen = c.m_chosenExifFields[i] == id;
            CheckRow(exif, row, chosen);
        }
        // Free names are replaced as a whole: the list is emptied first, or a second load would
        // add each name again. Their row data is 0 because the save takes these rows by their
        // text.
        if (custom && HasFreeNames()) {
            ::SendMessage(custom, LVM_DELETEALLITEMS, 0, 0);
            for (INT_PTR i = 0; i < c.m_customFieldNames.GetSize(); ++i)
                InsertRow(custom, c.m_customFieldNames[i], 0);
        } else if (custom) {
            // The document's names stay in the list and only their ticks change. The comparison
            // heeds upper and lower case, and a name of the record that has no row here shows
            // nowhere in the list.
            for (int row = 0; row < ListCount(custom); ++row) {
                const CString name = RowText(custom, row);
                BOOL listed = FALSE;
                for (INT_PTR i = 0; !listed && i < c.m_customFieldNames.GetSize(); ++i)
                    listed = c.m_customFieldNames[i] == name;
                CheckRow(custom, row, listed);
            }
        }
        ApplyEnabling();
        return;
    }
    c.m_searchText = Text(IDC_TEXT_FIND);
    for (int i = 0; i < 3; ++i)
        if (Checked(kTextModes[i]))
            c.m_textMode = static_cast<DWORD>(i);
    c.m_exactWords = Checked(IDC_TEXT_EXACT_WORDS);
    c.m_without = Checked(IDC_TEXT_WITHOUT);
    c.m_caseSensitive = Checked(IDC_TEXT_CASE);
    c.m_notEmpty = Checked(IDC_TEXT_NOT_EMPTY);
    // The mask is built anew from zero, so clearing a box takes its bit away. Boxes that
    // ApplyEnabling has greyed are not filtered out here.
    c.m_textFields = 0;
    for (const FieldBox& box : kFieldBoxes)
        if (Checked(box.id))
            c.m_textFields |= box.bit;
    c.m_allCustomFields = Checked(IDC_TEXT_ALL_CUSTOM);
    c.m_exifFields = Checked(IDC_TEXT_EXIF);
    c.m_allExifFields = Checked(IDC_TEXT_ALL_EXIF);
    // Without a custom list on the page the record's custom names and choices stay as they were,
    // rather than being emptied.
    if (custom) {
        c.m_customFieldNames.RemoveAll();
        // In the check list the two arrays are filled in step, the name and its index in the
        // document's names. With A, B and C listed and A and C ticked, the names become A, C and
        // the indexes 0, 2. Free names have no index, so the array of indexes is left alone for
        // them.
        if (!HasFreeNames())
            c.m_chosenCustomFields.RemoveAll();
        for (int row = 0; row < ListCount(custom); ++row) {
            if (HasFreeNames()) {
                c.m_customFieldNames.Add(RowText(custom, row));
            } else if (RowChecked(custom, row)) {
                c.m_customFieldNames.Add(RowText(custom, row));
                c.m_chosenCustomFields.Add(static_cast<DWORD>(RowData(custom, row)));
            }
        }
    }
    c.m_customChoiceMade = 1;
    c.m_chosenExifFields.RemoveAll();
    for (int row = 0; row < ListCount(exif); ++row)
        if (RowChecked(exif, row))
            c.m_chosenExifFields.Add(m_exifIds[RowData(exif, row)]);
    // The history: the text now first, then the former entries that differ from it.
    CStringArray history;
    // An empty text is not put in the history, but the former entries are still written back.
    if (!c.m_searchText.IsEmpty())
        history.Add(c.m_searchText);
    HWND combo = Item(IDC_TEXT_FIND);
    // One place is kept for the text just entered, so the history holds at most kFindHistoryLength
    // entries. Case is ignored when looking for the same text: with "cat", "Dog" and "sky" in the
    // box and "dog" entered, the history becomes "dog", "cat", "sky".
    for (int i = 0; i < ComboCount(combo) && i < kFindHistoryLength - 1; ++i) {
        const CString entry = ComboItem(combo, i);
        if (!entry.IsEmpty() && entry.CompareNoCase(c.m_searchText) != 0)
            history.Add(entry);
    }
    SaveFindHistory(history);
}

// This may be called before the page has its window. The base class is told in either case, and
// the controls are touched only once they exist.
void CTextCriteriaPage::SetAlbumsSearched(BOOL searched)
{
    CSearchPageBase::SetAlbumsSearched(searched);
    if (m_hWnd)
        ApplyEnabling();
}

// The controls are set from the state of the boxes alone, not from the record. That is why it can
// run after a click as well as after a load, and why it must run after the boxes have been set.
void CTextCriteriaPage::ApplyEnabling()
{
    const BOOL notEmpty = Checked(IDC_TEXT_NOT_EMPTY);
    for (int id : { IDC_TEXT_FIND_LABEL, IDC_TEXT_FIND, IDC_TEXT_CASE, IDC_TEXT_EXACT_PHRASE,
             IDC_TEXT_ALL_WORDS, IDC_TEXT_ANY_WORD })
        Enable(id, !notEmpty);
    // Exact words are open to choice only for a search by separate words; an exact phrase closes
    // the box, as does the search for fields that are not empty.
    Enable(IDC_TEXT_EXACT_WORDS, !notEmpty && !Checked(IDC_TEXT_EXACT_PHRASE));
    for (const FieldBox& box : kFieldBoxes)
        if (box.albumOnly)
            Enable(box.id, m_albumsSearched);
    // Each step depends on the one before: albums must be searched, then the custom box ticked,
    // then "all" left clear, before the list and its buttons open.
    const BOOL custom = m_albumsSearched && Checked(IDC_TEXT_CUSTOM);
    const BOOL list = custom && !Checked(IDC_TEXT_ALL_CUSTOM);
    Enable(IDC_TEXT_ALL_CUSTOM, custom);
    for (int id : { IDC_TEXT_CUSTOM_LIST, IDC_ADD_NEW, IDC_LIST_DELETE })
        Enable(id, list);
    HWND customList = Item(IDC_TEXT_CUSTOM_LIST);
    const int selected = ListViewSelectedRow(customList);
    Enable(IDC_FROM_ALBUM, list && selected >= 0 && selected == ListCount(customList) - 1);
    const BOOL exif = Checked(IDC_TEXT_EXIF);
    Enable(IDC_TEXT_ALL_EXIF, exif);
    Enable(IDC_TEXT_EXIF_LIST, exif && !Checked(IDC_TEXT_ALL_EXIF));
}

BOOL CTextCriteriaPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        HWND custom = Item(IDC_TEXT_CUSTOM_LIST);
        switch (LOWORD(wParam)) {
        case IDC_ADD_NEW: {
            // The row has to exist and the list must have the focus before the label can be
            // edited, since a list view opens its edit box only while it has the focus. The name
            // given here stays if the edit is cancelled.
            const int row = InsertRow(custom, "New field", 0);
            ListViewSelectRow(custom, row);
            ::SetFocus(custom);
            ::SendMessage(custom, LVM_EDITLABEL, static_cast<WPARAM>(row), 0);
            ApplyEnabling();
            return TRUE;
        }
        case IDC_FROM_ALBUM: {
            CNamePickerDlg picker("Fields in albums", "Fields", 27700, 0, this);
            // The picked names are added after the rows already there; cancelling the picker
            // leaves the list as it was.
            if (picker.DoModal() == IDOK)
                for (INT_PTR i = 0; i < picker.m_names.GetSize(); ++i)
                    InsertRow(custom, picker.m_names[i], 0);
            ApplyEnabling();
            return TRUE;
        }
        case IDC_LIST_DELETE: {
            const int row = ListViewSelectedRow(custom);
            if (row >= 0) {
                ::SendMessage(custom, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
                const int count = ListCount(custom);
                // The selection passes to the row that moved up, or to the new last row. Deleting
                // row 2 of three leaves two rows, and min(2, 1) selects row 1. Delete can thus be
                // pressed again without choosing a row.
                if (count > 0)
                    ListViewSelectRow(custom, std::min(row, count - 1));
            }
            ApplyEnabling();
            return TRUE;
        }
        // A click on any other control may be on a box the rules depend on, so they are applied
        // again. The click still goes on to the base class.
        default:
            ApplyEnabling();
            break;
        }
    }
    return CSearchPageBase::OnCommand(wParam, lParam);
}

BOOL CTextCriteriaPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_TEXT_CUSTOM_LIST) {
        // The text is null when the edit was cancelled, and the result is then FALSE. A result
        // that is not zero tells the list view to keep the new label.
        if (header->code == LVN_ENDLABELEDIT) {
            // An edited label is taken as typed.
            const auto* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
            *pResult = info->item.pszText != nullptr;
            return TRUE;
        }
        // A change of selection decides which buttons are open, and it arrives here whether made
        // by mouse, by keyboard or by this page. The notice is passed on afterwards.
        if (header->code == LVN_ITEMCHANGED)
            ApplyEnabling();
    }
    return CSearchPageBase::OnNotify(wParam, lParam, pResult);
}

// ---- looks like --------------------------------------------------------------------------------

CLooksLikeCriteriaPage::CLooksLikeCriteriaPage()
    : CSearchPageBase(IDD_SEARCH_LOOKS_LIKE, "&Looks like")
    , m_preview(std::make_unique<CPicturePreview>())
{
}

CLooksLikeCriteriaPage::~CLooksLikeCriteriaPage() = default;

BOOL CLooksLikeCriteriaPage::OnInitDialog()
{
    HWND combo = Item(IDC_LOOKS_SAMPLE);
    // The entries are settings named File0, File1 and so on. Empty ones are passed over, so the
    // box can hold fewer than kHistoryLength rows and a row's number need not match its setting's.
    for (int i = 0; i < kHistoryLength; ++i) {
        CString name;
        name.Format("File%d", i);
        const CString value = ReadSettingString(kHistorySection, name, "");
        if (!value.IsEmpty())
            AddComboString(combo, value);
    }
    ::SendMessage(Item(IDC_LOOKS_SLIDER), TBM_SETRANGE, TRUE, MAKELONG(0, 2));
    return CSearchPageBase::OnInitDialog();
}

// The box shows the path without its page, and the page is kept beside it in m_page. The save has
// to work out whether that page still belongs to the text in the box.
void CLooksLikeCriteriaPage::DoDataExchange(CDataExchange* pDX)
{
    CSearchParams& c = Criteria();
    HWND combo = Item(IDC_LOOKS_SAMPLE);
    if (!pDX->m_bSaveAndValidate) {
        m_sample = c.m_sampleImage;
        // Page 0 in the record stands for no page chosen, and pages are counted from 1.
        m_page = c.m_samplePage ? c.m_samplePage : 1;
        ::SetWindowText(combo, m_sample);
        ::SendMessage(
            Item(IDC_LOOKS_SLIDER), TBM_SETPOS, TRUE, PositionOfSimilarity(c.m_similarity));
        Check(IDC_LOOKS_CAREFUL, c.m_moreCareful);
        Check(IDC_LOOKS_FLIPPED, c.m_findFlipped);
        LoadPreview();
        return;
    }
    CString text = WindowTextOf(combo);
    // A history entry carries its page after "|"; a path typed anew starts at page 1.
    const int bar = text.Find('|');
    // Text after the bar that is no number, or is below 1, gives page 1. Text without a bar keeps
    // m_page while it still names the loaded sample: "a.tif" loaded with page 3 and left untouched
    // is saved with page 3, but "b.tif" typed over it is saved with page 1.
    if (bar >= 0) {
        m_page = static_cast<DWORD>(std::max(1L, std::atol(text.Mid(bar + 1))));
        text = text.Left(bar);
    } else if (text.CompareNoCase(m_sample) != 0) {
        m_page = 1;
    }
    c.m_sampleImage = text;
    c.m_samplePage = m_page;
    if (!text.IsEmpty()) {
        CString entry = text;
        // The page is written only when it is above 1, so page 1 of a picture is listed as the
        // bare path. The copy in the call keeps the old text readable while Format writes the new
        // one into the same string.
        if (m_page > 1)
            entry.Format("%s|%u", static_cast<LPCTSTR>(CString(entry)), m_page);
        // An equal entry is removed before the new one goes in at the top, so the list moves it
        // rather than doubling it. The loop runs from the end because each removal shifts the rows
        // below it.
        for (int i = ComboCount(combo) - 1; i >= 0; --i)
            if (ComboItem(combo, i) == entry)
                ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
        ::SendMessage(
            combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(entry)));
        // The oldest entries are at the bottom and are the ones dropped.
        while (ComboCount(combo) > kHistoryLength)
            ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(ComboCount(combo) - 1), 0);
        // All rows are written again, since putting one at the top moves the others to new
        // numbers.
        for (int i = 0; i < ComboCount(combo); ++i) {
            CString name;
            name.Format("File%d", i);
            WriteSettingString(kHistorySection, name, ComboItem(combo, i));
        }
    }
    c.m_similarity = SimilarityOfPosition(
        static_cast<int>(::SendMessage(Item(IDC_LOOKS_SLIDER), TBM_GETPOS, 0, 0)));
    c.m_moreCareful = Checked(IDC_LOOKS_CAREFUL);
    c.m_findFlipped = Checked(IDC_LOOKS_FLIPPED);
    // The next save compares with this text, so without it the page of a newly typed sample would
    // be judged against the old one.
    m_sample = text;
}

// Loads what m_sample and m_page name, so both must be set before the call. A picture that can't
// be loaded clears the preview, so that the former sample does not stay on show.
void CLooksLikeCriteriaPage::LoadPreview()
{
    HWND box = Item(IDC_LOOKS_PREVIEW);
    if (!box)
        return;
    RECT area {};
    ::GetClientRect(box, &area);
    // The picture is given the box less 4 pixels each way: a box of 104 by 84 asks for 100 by 80.
    if (!m_preview->Load(m_sample, static_cast<int>(m_page), area.right - 4, area.bottom - 4, TRUE))
        m_preview->Clear();
    ::InvalidateRect(box, nullptr, TRUE);
}

void CLooksLikeCriteriaPage::DrawPreview(const DRAWITEMSTRUCT& draw)
{
    m_preview->Draw(draw.hDC, draw.rcItem);
}

LRESULT CLooksLikeCriteriaPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For this message wParam is the id of the control to draw, and lParam points to a structure
    // that holds good only during the call.
    if (message == WM_DRAWITEM && wParam == IDC_LOOKS_PREVIEW) {
        DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return CSearchPageBase::WindowProc(message, wParam, lParam);
}

BOOL CLooksLikeCriteriaPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_LOOKS_CLEAR && code == BN_CLICKED) {
        ::SetWindowText(Item(IDC_LOOKS_SAMPLE), "");
        // Setting the text by program sends no CBN_SELCHANGE, so the sample and its page are reset
        // here by hand.
        m_sample.Empty();
        m_page = 1;
        LoadPreview();
        return TRUE;
    }
    // When this notice comes the edit part does not yet show the new choice, so the entry is read
    // from the list by its index. "scan.tif|4" gives the sample "scan.tif" and page 4; without a
    // selection the sample becomes empty.
    if (id == IDC_LOOKS_SAMPLE && code == CBN_SELCHANGE) {
        HWND combo = Item(IDC_LOOKS_SAMPLE);
        const int index = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
        CString entry = index >= 0 ? ComboItem(combo, index) : CString();
        const int bar = entry.Find('|');
        m_page = bar >= 0 ? static_cast<DWORD>(std::max(1L, std::atol(entry.Mid(bar + 1)))) : 1;
        m_sample = bar >= 0 ? entry.Left(bar) : entry;
        LoadPreview();
        return TRUE;
    }
    // An empty sample leaves nothing to open, and the double click then goes to the base class.
    if (id == IDC_LOOKS_PREVIEW && code == BN_DOUBLECLICKED && !m_sample.IsEmpty()) {
        RequestOpenWindow(kOpenImage, m_sample, nullptr, 0);
        return TRUE;
    }
    return CSearchPageBase::OnCommand(wParam, lParam);
}

// ---- categories --------------------------------------------------------------------------------

CCategoriesCriteriaPage::CCategoriesCriteriaPage(UINT templateId, const CStringArray* documentNames)
    : CSearchPageBase(templateId, "Categories")
    , m_pDocumentNames(documentNames)
{
}

// Only the check list gets its rows here, and it has to have them before a load can tick them. The
// plain list box is filled by the load itself. The row data is 0 because rows are matched by their
// text.
BOOL CCategoriesCriteriaPage::OnInitDialog()
{
    if (IsCheckList()) {
        HWND list = Item(IDC_CATEGORY_LIST);
        SetupCheckList(list);
        if (m_pDocumentNames)
            for (INT_PTR i = 0; i < m_pDocumentNames->GetSize(); ++i)
                InsertRow(list, (*m_pDocumentNames)[i], 0);
    }
    return CSearchPageBase::OnInitDialog();
}

void CCategoriesCriteriaPage::AddName(LPCTSTR name)
{
    ::SendMessage(Item(IDC_CATEGORY_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

// The page has two forms: a check list of the document's categories, or a plain list box whose
// entries are themselves the choice. Loading and saving differ between them, while the three
// buttons below are the same for both.
void CCategoriesCriteriaPage::DoDataExchange(CDataExchange* pDX)
{
    CSearchParams& c = Criteria();
    HWND list = Item(IDC_CATEGORY_LIST);
    auto named = [&](const CString& name, BOOL exact) {
        for (INT_PTR i = 0; i < c.m_categoryNames.GetSize(); ++i)
            if (exact ? c.m_categoryNames[i] == name
                      : c.m_categoryNames[i].CompareNoCase(name) == 0)
                return TRUE;
        return FALSE;
    };
    if (!pDX->m_bSaveAndValidate) {
        if (IsCheckList()) {
            for (int row = 0; row < ListCount(list); ++row)
                CheckRow(list, row, named(RowText(list, row), FALSE));
        } else {
            ::SendMessage(list, LB_RESETCONTENT, 0, 0);
            for (INT_PTR i = 0; i < c.m_categoryNames.GetSize(); ++i)
                AddName(c.m_categoryNames[i]);
        }
        // The two buttons show one flag, so exactly one of them is set after a load, and the save
        // needs to read only the second.
        Check(IDC_CATEGORY_ALL, !c.m_anyCategory);
        Check(IDC_CATEGORY_ANY, c.m_anyCategory);
        Check(IDC_CATEGORY_WITHOUT, c.m_withoutCategories);
        ApplyEnabling();
        return;
    }
    if (IsCheckList()) {
        // The former names (other albums' stay) plus the checked rows less the unchecked ones.
        CStringArray names;
        // With the names Sea and Trip in the record, and rows Sea cleared and Sun ticked, Sea is
        // dropped, Trip stays because it has no row, and Sun is added: Trip, Sun. The result is
        // built in an array of its own because the record's names are read throughout.
        for (INT_PTR i = 0; i < c.m_categoryNames.GetSize(); ++i) {
            BOOL unchecked = FALSE;
            for (int row = 0; !unchecked && row < ListCount(list); ++row)
                unchecked = !RowChecked(list, row) && RowText(list, row) == c.m_categoryNames[i];
            if (!unchecked)
                names.Add(c.m_categoryNames[i]);
        }
        for (int row = 0; row < ListCount(list); ++row) {
            const CString name = RowText(list, row);
            BOOL present = FALSE;
            for (INT_PTR i = 0; !present && i < names.GetSize(); ++i)
                present = names[i] == name;
            if (RowChecked(list, row) && !present)
                names.Add(name);
        }
        c.m_categoryNames.Copy(names);
    } else {
        c.m_categoryNames.RemoveAll();
        // If the count fails it is -1, and the loop does not run.
        const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const LRESULT length = ::SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            // LB_GETTEXT writes the text and a closing zero, hence the one byte more. A failed
            // length of -1 is raised to 0 and still gives a buffer of one byte.
            std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
            ::SendMessage(
                list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            c.m_categoryNames.Add(text.c_str());
        }
    }
    c.m_anyCategory = Checked(IDC_CATEGORY_ANY);
    c.m_withoutCategories = Checked(IDC_CATEGORY_WITHOUT);
}

// Searching for pictures without categories makes the choice between all and any pointless, so
// those controls are greyed. Delete needs a selected entry and concerns the list box form alone.
void CCategoriesCriteriaPage::ApplyEnabling()
{
    const BOOL without = Checked(IDC_CATEGORY_WITHOUT);
    for (int id : { IDC_CATEGORY_ALL, IDC_CATEGORY_ANY, IDC_CATEGORY_GROUP })
        Enable(id, !without);
    if (!IsCheckList())
        Enable(IDC_LIST_DELETE, ::SendMessage(Item(IDC_CATEGORY_LIST), LB_GETCURSEL, 0, 0) >= 0);
}

BOOL CCategoriesCriteriaPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND list = Item(IDC_CATEGORY_LIST);
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // This stands before the test for clicks because its notification code is a different one and
    // would be sent to the base class there.
    if (id == IDC_CATEGORY_LIST && code == LBN_SELCHANGE) {
        ApplyEnabling();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CSearchPageBase::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_ADD_NEW: {
        CEnterNameDlg prompt(this, "Category to find", nullptr, 27801, TRUE);
        // An empty name is not added, even when the prompt was closed with OK.
        if (prompt.DoModal() == IDOK && !prompt.m_name.IsEmpty())
            ::SendMessage(list, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(prompt.m_name)));
        ApplyEnabling();
        return TRUE;
    }
    case IDC_LIST_DELETE: {
        const int row = static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0));
        if (row >= 0) {
            ::SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
            const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
            // The list box loses its selection with the deleted row. It is set again on the row
            // that followed, or on the last one, and ApplyEnabling must come after that to see it.
            if (count > 0)
                ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(std::min(row, count - 1)), 0);
        }
        ApplyEnabling();
        return TRUE;
    }
    case IDC_CATEGORY_WITHOUT:
        ApplyEnabling();
        return TRUE;
    // Both buttons run the same loop, and the id decides whether the rows are ticked or cleared.
    // No enabling rule of this page depends on the ticks.
    case IDC_CATEGORY_CHECK_ALL:
    case IDC_CATEGORY_CLEAR_ALL:
        for (int row = 0; row < ListCount(list); ++row)
            CheckRow(list, row, id == IDC_CATEGORY_CHECK_ALL);
        return TRUE;
    case IDC_FROM_ALBUM: {
        CNamePickerDlg picker("Categories from album", "Categories", 27701, 1, this);
        if (picker.DoModal() == IDOK)
            for (INT_PTR i = 0; i < picker.m_names.GetSize(); ++i)
                AddName(picker.m_names[i]);
        ApplyEnabling();
        return TRUE;
    }
    default:
        break;
    }
    return CSearchPageBase::OnCommand(wParam, lParam);
}
