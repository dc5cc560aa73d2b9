// explorer/search_pages.h
//
// The criteria pages: child dialogs on the tabs of the search form, each editing part of one
// CSearchParams through data exchange (UpdateData(FALSE) fills the controls from the record,
// UpdateData(TRUE) writes them back). Where to search, file attributes with the date range
// they hold, text and fields, likeness to a sample picture, and categories by name. The
// value histories of the combo boxes live in the settings section "GlobalSearch" (prefix and
// a digit), the "Find what" history in "finddata.sav".
#pragma once

#include "core/dialogs/small_dialogs.h"
#include "explorer/picture_preview.h"
#include "explorer/search_params.h"

#include <memory>

// The combo's list gets the non-empty values prefix0 .. prefix9 of "GlobalSearch".
void LoadSearchHistory(HWND combo, LPCTSTR prefix);
// The combo's text into out and to the top of the list (an equal entry removed first; the
// list keeps 10), then the list written under the prefix.
// An empty text stores an empty string and leaves the list.
void SaveSearchHistory(HWND combo, LPCTSTR prefix, CString& out);
// "finddata.sav": DWORD 0x10009 and the history, at most 20 entries, the latest first.
void LoadFindHistory(CStringArray& history);
void SaveFindHistory(const CStringArray& history);

class CSearchPageBase : public CSearchCriteriaPage {
public:
    CSearchPageBase(UINT templateId, LPCTSTR title);
    // Makes the page as a child of parent from its template.
    BOOL CreatePage(CWnd* parent, CSearchParams* criteria);
    CSearchParams& Criteria() const { return *static_cast<CSearchParams*>(m_parameters); }
    UINT GetTemplateId() const { return m_templateId; }
    void FillFromParameters() override { UpdateData(FALSE); }
    // Albums are searched or not (the form's where page says): pages with album-only
    // controls follow it.
    virtual void SetAlbumsSearched(BOOL searched) { m_albumsSearched = searched; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Checked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
    void Check(int id, BOOL on) const { ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : 0); }
    void Enable(int id, BOOL on) const { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); }
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    CString Text(int id) const;

public:
    // Two boxes with their fields and a "between" box that takes both: between clears and
    // disables the two boxes and enables every field; otherwise a box enables its own fields.
    struct RangeBoxes {
        int between, first, second;
        int firstFields[2];
        int secondFields[2];
    };

protected:
    void ApplyRangeEnabling(const RangeBoxes& boxes) const;
    // A click on one of the three: the two boxes clear "between"; TRUE when it was one of them.
    BOOL OnRangeClick(const RangeBoxes& boxes, int id) const;

    UINT m_templateId;
    BOOL m_albumsSearched = FALSE;
};

// "&Where" (298): folders with their history, subfolders, and the albums of the album list.
class CWhereCriteriaPage : public CSearchPageBase {
public:
    CWhereCriteriaPage();
    void AlbumAdded(LPCSTR path) override;
    void AlbumRenamed(LPCSTR path, LPCSTR name) override;
    void AlbumRemoved(LPCSTR path) override;
    const CStringArray& GetAlbumPaths() const { return m_albumPaths; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyEnabling();
    void AddAlbumRow(INT_PTR albumIndex, LPCTSTR shownName, BOOL checked);
    int RowOfAlbum(INT_PTR albumIndex) const;
    void Browse(BOOL append);

    CStringArray m_albumPaths; // every album the list shows; rows keep their index
};

// The date range embedded in the attributes page (300).
class CDateRangePage : public CSearchPageBase {
public:
    CDateRangePage();
    CDateRange* m_pRange = nullptr;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyEnabling();
};

// "&Attributes" (724 with folder patterns, 299 without).
class CAttributesCriteriaPage : public CSearchPageBase {
public:
    explicit CAttributesCriteriaPage(UINT templateId);
    // The search form hides the folder patterns while no album is searched.
    void ShowFolderPatterns(BOOL show);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyEnabling();

    CDateRangePage m_datePage;
    BOOL m_patternsShown = TRUE;
    CString m_keptPatterns;
    RECT m_namesLabelPlace {}, m_namesPlace {}, m_pathsLabelPlace {}, m_pathsPlace {};
};

// "&Data": the text, its mode, the fields searched, the custom fields and the EXIF fields.
// Template 301 (the search form) takes free custom field names, 291 (an album) checks the
// album's own custom fields (documentNames), 441 (other documents) has no album fields.
class CTextCriteriaPage : public CSearchPageBase {
public:
    explicit CTextCriteriaPage(UINT templateId = 301, const CStringArray* documentNames = nullptr);
    void SetAlbumsSearched(BOOL searched) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void ApplyEnabling();

    BOOL HasFreeNames() const { return m_templateId == 301; }

    CDWordArray m_exifIds; // the EXIF list's field ids, by row
    const CStringArray* m_pDocumentNames; // the album's custom field names (291); not owned
};

// "&Looks like" (302): the sample picture with its history and page, the similarity and the
// comparison flags.
class CLooksLikeCriteriaPage : public CSearchPageBase {
public:
    CLooksLikeCriteriaPage();
    ~CLooksLikeCriteriaPage() override;
    DWORD GetShownPage() const { return m_page; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LoadPreview();
    void DrawPreview(const DRAWITEMSTRUCT& draw);

    CString m_sample;
    DWORD m_page = 1;
    std::unique_ptr<CPicturePreview> m_preview;
};

// "Categories": which categories and how they combine. Template 726 (the search form) takes
// free names, 217 (an album) checks the album's own categories (documentNames).
class CCategoriesCriteriaPage : public CSearchPageBase {
public:
    explicit CCategoriesCriteriaPage(
        UINT templateId = 726, const CStringArray* documentNames = nullptr);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyEnabling();
    BOOL IsCheckList() const { return m_templateId == 217; }
    void AddName(LPCTSTR name);

    const CStringArray* m_pDocumentNames; // not owned
};

// The name picker (725): names of one kind (0 custom fields, 1 categories) gathered from every
// album of the album list, one row per name with the albums that have it; OK appends the
// checked names, in list order, to m_names. The help context is the caller's (the program has
// no help file here).
class CNamePickerDlg : public CDialog {
public:
    CNamePickerDlg(LPCTSTR title, LPCTSTR column, DWORD helpContext, int which, CWnd* parent);
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CStringArray m_names;

private:
    CString m_title;
    CString m_column;
    int m_which;
};

// The search profiles (the saved searches) in a combo box: "New search" first, the names below.
inline constexpr const char* kNewSearchProfile = "New search";
void FillProfileCombo(HWND combo);
CString GetProfileComboText(HWND combo);
// Selects the name, adding it below "New search" in its order when the list lacks it.
void SelectProfileInCombo(HWND combo, LPCTSTR name);
// "Save &As...": asks for a name (the combo's unless "New search"), refuses an empty one or
// "New search" with a message, saves the criteria under it and selects it; TRUE when saved.
BOOL AskAndSaveProfile(CWnd* owner, HWND combo, CSearchParams& criteria);
// The tab images: 0 a kind of criteria in use, 1 not.
HIMAGELIST MakeSearchTabImages();

// Similarity of a slider position (0 exact, 1 much the same, 2 looks like) and back.
DWORD SimilarityOfPosition(int position);
int PositionOfSimilarity(DWORD similarity);
