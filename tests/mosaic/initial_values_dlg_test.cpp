// tests/mosaic/initial_values_dlg_test.cpp
//
// "Initial values" reached from the scan-folder dialog's button, the synchronise dialog and
// page, and the new-album wizard's custom fields: the record's keywords, categories and custom
// field values shown, edited and taken back on OK (a value typed and not yet confirmed
// included); Cancel changes nothing; without a record or an editor the button is greyed.
#include "mosaic/initial_values_dlg.h"

#include "album/album_setup_pages.h"
#include "album/document_settings.h"
#include "album/scan_folder_dlg.h"
#include "resources/corvan/album_dialogs.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

void Pump(HWND dialog)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsWindow(dialog) || !::IsDialogMessage(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

bool RowChecked(HWND list, int row)
{
    const UINT state = static_cast<UINT>(
        ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void CheckRow(HWND list, int row, bool on)
{
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::string RowText(HWND list, int row)
{
    char text[128] = {};
    LVITEM item {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// An album's record: two categories, Family chosen; one custom field.
void FillRecord(ItemInitialValues& values)
{
    values.categoryNames.Add("Beach");
    values.categoryNames.Add("Family");
    values.categoryMap.SetAt("Beach", reinterpret_cast<void*>(1));
    values.categoryMap.SetAt("Family", reinterpret_cast<void*>(2));
    values.categoryIds.Add(2);
    values.chosenCategories.Add("Family");
    values.fieldValues.SetAt("Place", "Rome");
    values.keywords = "old words";
}

class InitialValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        automation::ClearDialogResponders();
        SetInitialValuesEditor(&RunInitialValuesDialog);
    }
    void TearDown() override
    {
        SetInitialValuesEditor(nullptr);
        automation::ClearDialogResponders();
        CWnd::DeleteTempMap();
    }

    // The scan dialog over values: its button clicked, act run on "Initial values", which
    // then ends with button; the scan dialog is cancelled. The button's state comes back.
    bool RunFromScanDialog(ItemInitialValues* values, const std::function<void(HWND)>& act,
        int button, std::string* title)
    {
        bool enabled = false;
        automation::PushDialogResponder([&](HWND scan) {
            HWND open = ::GetDlgItem(scan, IDC_SCAN_INITIAL_VALUES);
            enabled = ::IsWindowEnabled(open) != FALSE;
            if (enabled) {
                automation::PushDialogResponder([&](HWND dialog) {
                    if (title)
                        *title = automation::WindowText(dialog);
                    act(dialog);
                    Pump(dialog);
                    automation::Click(::GetDlgItem(dialog, button));
                });
                automation::Click(open);
                Pump(scan);
            }
            automation::Click(::GetDlgItem(scan, IDCANCEL));
        });
        CScanFolderDlg scan(nullptr, values);
        scan.DoModal();
        return enabled;
    }
};

} // namespace

TEST_F(InitialValuesTest, TheScanDialogsButtonEditsTheRecordAndOkTakesItBack)
{
    ItemInitialValues values;
    FillRecord(values);
    std::string title;
    const bool enabled = RunFromScanDialog(
        &values,
        [](HWND dialog) {
            EXPECT_EQ(automation::WindowText(::GetDlgItem(dialog, IDC_INIT_KEYWORDS)), "old words");
            HWND categories = ::GetDlgItem(dialog, IDC_INIT_CATEGORIES);
            ASSERT_EQ(::SendMessage(categories, LVM_GETITEMCOUNT, 0, 0), 2);
            EXPECT_EQ(RowText(categories, 0), "Beach");
            EXPECT_FALSE(RowChecked(categories, 0));
            EXPECT_TRUE(RowChecked(categories, 1));
            automation::SetText(::GetDlgItem(dialog, IDC_INIT_KEYWORDS), "sea; sun");
            CheckRow(categories, 0, true);
            CheckRow(categories, 1, false);
            // Typed into the field's box and not confirmed with Return.
            HWND fields = ::GetDlgItem(dialog, IDC_INIT_FIELDS);
            ASSERT_EQ(::SendMessage(fields, LVM_GETITEMCOUNT, 0, 0), 1);
            HWND box = ::GetDlgItem(fields, CEditListView::kEditId);
            ASSERT_NE(box, nullptr);
            automation::SetText(box, "Paris");
        },
        IDOK, &title);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(title, "Initial values");
    EXPECT_EQ(values.keywords, "sea; sun");
    ASSERT_EQ(values.categoryIds.GetSize(), 1);
    EXPECT_EQ(values.categoryIds[0], 1u);
    ASSERT_EQ(values.chosenCategories.GetSize(), 1);
    EXPECT_EQ(values.chosenCategories[0], "Beach");
    CString place;
    ASSERT_TRUE(values.fieldValues.Lookup("Place", place));
    EXPECT_EQ(place, "Paris");
    // Every category unticked: no ids, no names.
    RunFromScanDialog(
        &values, [](HWND dialog) { CheckRow(::GetDlgItem(dialog, IDC_INIT_CATEGORIES), 0, false); },
        IDOK, nullptr);
    EXPECT_EQ(values.categoryIds.GetSize(), 0);
    EXPECT_EQ(values.chosenCategories.GetSize(), 0);
}

TEST_F(InitialValuesTest, CancelChangesNothingAndTheButtonNeedsARecordAndAnEditor)
{
    ItemInitialValues values;
    FillRecord(values);
    EXPECT_TRUE(RunFromScanDialog(
        &values,
        [](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_INIT_KEYWORDS), "changed");
            CheckRow(::GetDlgItem(dialog, IDC_INIT_CATEGORIES), 0, true);
        },
        IDCANCEL, nullptr));
    EXPECT_EQ(values.keywords, "old words");
    ASSERT_EQ(values.categoryIds.GetSize(), 1);
    EXPECT_EQ(values.categoryIds[0], 2u);

    EXPECT_FALSE(RunFromScanDialog(
        nullptr, [](HWND) {}, IDOK, nullptr))
        << "no record";
    SetInitialValuesEditor(nullptr);
    EXPECT_FALSE(RunFromScanDialog(
        &values, [](HWND) {}, IDOK, nullptr))
        << "no editor";
}

namespace {

// Clicks "Initial values..." in form, types keywords into the dialog it opens and ends that
// with button; what the dialog listed as fields comes back in fields.
void EditFromForm(HWND form, const char* keywords, int button, std::vector<std::string>* fields)
{
    automation::PushDialogResponder([&](HWND dialog) {
        if (fields) {
            HWND list = ::GetDlgItem(dialog, IDC_INIT_FIELDS);
            for (int row = 0; row < static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
                 ++row)
                fields->push_back(RowText(list, row));
        }
        automation::SetText(::GetDlgItem(dialog, IDC_INIT_KEYWORDS), keywords);
        Pump(dialog);
        automation::Click(::GetDlgItem(dialog, button));
    });
    HWND open = ::GetDlgItem(form, IDC_ALBUM_INITIAL_VALUES);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(automation::IsEnabled(open));
    automation::Click(open);
    Pump(form);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "the button opened no dialog";
}

} // namespace

// The Synchronize command's dialog and the setup sheet's Synchronize page set the values that
// synchronisation gives the items it adds: kept on the form's OK, dropped on its Cancel.
TEST_F(InitialValuesTest, TheSynchronizeFormsSetTheValuesOfAddedItems)
{
    for (const bool ok : { true, false }) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        SyncSettings dialogSettings;
        FillRecord(dialogSettings.initialValues);
        automation::PushDialogResponder([&](HWND form) {
            EditFromForm(form, "from the dialog", IDOK, nullptr);
            automation::Click(::GetDlgItem(form, ok ? IDOK : IDCANCEL));
        });
        CAlbumSyncDlg dialog(nullptr, &dialogSettings);
        dialog.DoModal();
        EXPECT_EQ(dialogSettings.initialValues.keywords, ok ? "from the dialog" : "old words");

        SyncSettings pageSettings;
        FillRecord(pageSettings.initialValues);
        CAlbumSyncPage page(&pageSettings);
        CBaseSheet sheet(kSheetNoApply, 0, nullptr, 0);
        sheet.AddPage(&page);
        automation::PushDialogResponder([&](HWND hwnd) {
            EditFromForm(page.m_hWnd, "from the page", IDOK, nullptr);
            ::SendMessage(hwnd, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
        });
        sheet.DoModal();
        EXPECT_EQ(pageSettings.initialValues.keywords, ok ? "from the page" : "old words");
    }
}

// The new-album wizard's last page sets the values of the items its first scan adds, for the
// fields its rows name now; with no scan asked for there is nothing to give them to.
TEST_F(InitialValuesTest, TheWizardsFieldsPageSetsTheValuesOfTheFirstScan)
{
    for (const DWORD scan : { 1u, 0u }) {
        SCOPED_TRACE(scan ? "with a first scan" : "without a scan");
        ItemInitialValues values;
        FillRecord(values);
        values.fieldValues.SetAt("Gone", "a field no row names");
        values.scan = scan;
        CStringArray names;
        names.Add("Place");
        names.Add("Who");
        CCustomFieldsPage fields(&names, TRUE, FALSE, &values);
        CBaseSheet sheet(kSheetNoApply, 0, nullptr, 0);
        sheet.SetWizardMode();
        sheet.AddPage(&fields);
        std::vector<std::string> listed;
        bool enabled = true;
        automation::PushDialogResponder([&](HWND hwnd) {
            enabled = automation::IsEnabled(::GetDlgItem(fields.m_hWnd, IDC_ALBUM_INITIAL_VALUES));
            if (enabled)
                EditFromForm(fields.m_hWnd, "first scan", IDOK, &listed);
            ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        });
        sheet.DoModal();
        EXPECT_EQ(enabled, scan != 0);
        if (!scan) {
            EXPECT_EQ(values.keywords, "old words");
            continue;
        }
        std::sort(listed.begin(), listed.end()); // the dialog lists them in its own order
        EXPECT_EQ(listed, (std::vector<std::string> { "Place", "Who" }));
        EXPECT_EQ(values.keywords, "first scan");
        CString value;
        EXPECT_TRUE(values.fieldValues.Lookup("Place", value));
        EXPECT_EQ(value, "Rome");
        EXPECT_TRUE(values.fieldValues.Lookup("Who", value));
        EXPECT_FALSE(values.fieldValues.Lookup("Gone", value));
    }
}
