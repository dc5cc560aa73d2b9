// explorer/data_entry_view.h
//
// CDataEntryView (pane view style 5) and its pages. The view shows the descriptive fields of
// the items its window hands it, on tabs: "All" (every editable field), "Exif" (metadata) and,
// for albums, "Custom" (custom fields). Each page is a CEntryForm, a child dialog whose labels
// and controls are made at run time from the document's field list and laid out in one
// column; the values themselves live in CEntryFormValues.
#pragma once

#include "explorer/customize_entry_dialog.h"
#include "explorer/entry_form_values.h"
#include "platform/afx/dialog.h"
#include "platform/afx/views.h"

#include <memory>
#include <vector>

class CCategoriesPanel;
class CMosaicDoc;
class CMosaicEntryDocument;

inline constexpr UINT kCommandSaveData = 36216;
inline constexpr UINT kCommandUndoAllChanges = 57643;
inline constexpr UINT kCommandClearAllFields = 57633;
inline constexpr UINT kCommandCustomize = 37116;
inline constexpr UINT kCommandCutAllFields = 36412;
inline constexpr UINT kCommandCopyAllFields = 32974;
inline constexpr UINT kCommandPasteAllFields = 32975;
inline constexpr UINT kCommandFields = 32969;
inline constexpr UINT kCommandFont = 37115;
inline constexpr UINT kCommandRecordSound = 37005;

// The fixed control ids of the entry form.
enum : WORD {
    IDC_ENTRY_NAME_UNLOCK = 2109,
    IDC_ENTRY_NAME = 2110,
    IDC_ENTRY_NAME_BROWSE = 2111,
    IDC_ENTRY_KEYWORDS_LIST = 1310,
    IDC_ENTRY_SOUND_PLAY = 1247,
    IDC_ENTRY_SOUND_RECORD = 2627,
    IDC_ENTRY_SOUND_BROWSE = 1246,
    IDC_ENTRY_URL_OPEN = 1309,
    IDC_ENTRY_OWN_SLIDESHOW = 1842,
    IDC_ENTRY_SLIDESHOW_SETTINGS = 1843,
    IDC_ENTRY_FIRST_COUNTER = 1236,
};

// The layout of one column of records, in pixels; everything headless.
struct EntryFormMetrics {
    int baseX = 8, baseY = 16; // dialog base units
    int margin = 12, top = 0;
    int labelHeight = 16, editHeight = 21;
};
// The minimum width W0 of a form's controls.
int EntryFormMinimumWidth(const EntryFormMetrics& m);
// The controls' width for a client width: the client width less both margins, at least W0.
int EntryFormControlWidth(const EntryFormMetrics& m, int clientWidth);

// A page of the data entry view: an entry form or the categories panel. The values it edits
// live in its CEntryFormValues; the page's controls show them and hand edits back.
class CDataEntryPage : public CDialog {
public:
    CDataEntryPage();
    ~CDataEntryPage() override;

    // 0 "All", 1 "Custom", 2 "Exif" (entry forms), 3 the categories panel.
    virtual int GetMode() const = 0;
    // The controls show the values (after a load).
    virtual void ShowValues() = 0;
    // The controls made again (forms) or the rows refilled (panel); the values reloaded.
    virtual void Rebuild(BOOL saveFirst) = 0;
    // The category rows read again from the document (kHintCategoriesChanged).
    virtual void RefillCategories();
    void SetItems(const std::vector<CBaseItem*>* items);
    BOOL SaveChanges(BOOL silent);
    void EnableAll(BOOL enable);
    BOOL IsPageEnabled() const { return m_enabled; }
    CEntryFormValues* GetValues() { return m_values.get(); }
    CMosaicDoc* GetDocument() const { return m_doc; }

protected:
    // The window's commands (menu and accelerators: save, clipboard) go to the view; the
    // page's own controls' to the dialog.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Tells the view that the category checks of this page changed.
    void NotifyCategoryChecks();
    // The category check list (a report list view with check boxes, one column): prepared,
    // filled with the category rows of the values, and showing their checks.
    static void PrepareCategoryList(HWND list);
    void FillCategoryList(HWND list);
    void ShowCategoryChecks(HWND list);
    // The page's context menu at a point of the screen; its choice goes to the frame.
    void ShowContextMenu(POINT screen);
    // Right-button press over the page (not over a control) and release open the menu.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A check toggled in a category list becomes the row's value and the view is told.
    void TakeCategoryCheck(const NMLISTVIEW* change);

    CMosaicDoc* m_doc = nullptr;
    std::unique_ptr<CMosaicEntryDocument> m_adapter;
    std::unique_ptr<CEntryFormValues> m_values;
    BOOL m_enabled = TRUE;
    BOOL m_loading = FALSE;
};

class CEntryForm : public CDataEntryPage {
public:
    // The field of the item's sound, which the view's Record command needs on the form.
    static constexpr int kFieldSound = 14;

    // mode 0 "All", 1 "Custom", 2 "Exif".
    explicit CEntryForm(int mode);
    ~CEntryForm() override;

    BOOL CreateForm(CWnd* parent, CMosaicDoc* doc, int margin, int top);
    int GetMode() const override { return m_mode; }
    // Destroys the controls and makes them again from the field list; loads the values.
    void Rebuild(BOOL saveFirst) override;
    void RefillCategories() override;
    void Layout();
    void SetLook(const EntryFormLook& look) { m_look = look; }
    // The column widths of the field lists kept in the document: in the "All" form the first
    // list of custom fields (kind 0) and of metadata (kind 1); "Custom" kind 2, "Exif" kind 3.
    void StoreListLayout();
    // In-place editing of a custom field's value in its field list (writable documents only):
    // an edit box over the row's value; committing puts its text into the row and the values.
    BOOL BeginFieldEdit(int field);
    // The same for a row of one of this form's field lists (a double click, Enter).
    BOOL EditRow(HWND list, int row);
    static int FocusedRow(HWND list);
    void EndFieldEdit(BOOL commit);
    HWND GetFieldEditor() const { return m_editor; }
    const EntryFormLook& GetLook() const { return m_look; }
    // The control of a field, or null.
    HWND FindFieldControl(int id) const;
    // The Sound Recorder for the Sound field (its record button and the context menu).
    void RecordSound();
    // The slideshow setup on the item's own slideshow settings ("Parameters for slideshow");
    // OK makes them an edit of the record.
    void EditSlideShowSettings();
    void ShowValues() override;
    int GetContentHeight() const { return m_contentHeight; }
    int GetContentWidth() const { return m_contentWidth; }
    // Scrolls to a position (clamped to the content) of bar SB_VERT or SB_HORZ.
    void ScrollTo(int bar, int position);
    int GetScrollOffset(int bar) const { return bar == SB_VERT ? m_scrollY : m_scrollX; }

protected:
    struct Record {
        int kind = 1; // 1 single, 3 categories, 4 edit with buttons, 5 list row, 6 two controls
        HWND control = nullptr;
        std::vector<HWND> extras;
        int field = 0;
        HWND label = nullptr;
    };
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Build();
    void DestroyControls();
    BOOL ShowsField(int id) const;
    // The own-settings box and its button as the values say.
    void ShowSlideShowField(const Record& record);
    HWND MakeControl(LPCTSTR cls, LPCTSTR text, DWORD style, DWORD exStyle, int id, int height);
    // The URL with the desktop's browser; a failure is told.
    void OpenUrl();
    // A sound file chosen for the sound box.
    void BrowseSound();
    // The sound box's file recorded anew in the recorder; the box takes the name saved under.
    // An image file chosen for the name box, lower-cased.
    void BrowseName();
    // A name another item of the document has: kept only when the user wants the link
    // replaced (TRUE), else the item's own path comes back (FALSE), which is no edit.
    BOOL GuardName();
    // A keyword of the document chosen from a list under the keywords box.
    void PickKeyword();
    void OnScroll(int bar, int code);
    DWORD ListKind(BOOL customFields) const;

    int m_mode = 0;
    std::vector<Record> m_records;
    EntryFormMetrics m_metrics;
    HFONT m_font = nullptr;
    HFONT m_boldFont = nullptr;
    int m_counter = IDC_ENTRY_FIRST_COUNTER;
    int m_contentHeight = 0;
    int m_contentWidth = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    EntryFormLook m_look;
    std::vector<int> m_fieldIds;
    HWND m_editor = nullptr;
    int m_editorField = 0;
    CEdit m_keywordEdit; // the keywords box while its list is open (attached, not owned)
};

// The commands of the entry form that a window's menu carries (Save, Cut, Copy, Paste and
// Clear All Fields, Undo All Changes, Customize).
BOOL IsEntryFormCommand(UINT id);
// TRUE when the clipboard holds something "&Paste All Fields" can take.
BOOL IsFieldDataOnClipboard();

class CDataEntryView : public CFormView {
    DECLARE_DYNCREATE(CDataEntryView)
public:
    CDataEntryView();
    ~CDataEntryView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    CMosaicDoc* GetMosaicDoc() const;
    // The items chosen in the window's thumbnails' view go to every page; without any, the
    // pages are emptied, their fields cleared and disabled.
    void LoadSelection();

    int GetTabCount() const;
    int GetCurrentTab() const;
    void SelectTab(int tab);
    CDataEntryPage* GetPageOfTab(int tab) const;
    CDataEntryPage* GetCurrentPage() const { return m_current; }
    CEntryForm* GetAllForm() { return &m_all; }
    CEntryForm* GetCustomForm() { return m_custom.m_hWnd ? &m_custom : nullptr; }
    // The categories panel of an album's view, or null.
    CCategoriesPanel* GetCategoriesPanel() { return m_panel.get(); }
    void PlacePages();
    // The view's pages in tab order.
    std::vector<CDataEntryPage*> GetPages();
    // A page's category checks changed: the other category list takes them, row by id.
    void MirrorCategoryChecks(HWND from);
    // "Customi&ze...": the look of every form; the "All" form rebuilt when a height changed.
    void Customize();
    BOOL IsDocumentReadOnly() const;
    // The form's commands: run through OnCommand, greyed without a
    // record shown and, where they change it, for a read-only record.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void AddTab(CDataEntryPage* page, UINT textId);
    void SetItemsOfAll(const CPtrArray* items);

    CEntryForm m_all { 0 };
    CEntryForm m_exif { 2 };
    CEntryForm m_custom { 1 };
    std::unique_ptr<CCategoriesPanel> m_panel;
    CDataEntryPage* m_current = nullptr;
    BOOL m_album = FALSE;
    int m_tabHeight = 0;
    DWORD m_paneId = 0;
};
