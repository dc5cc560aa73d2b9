// tests/batch/step_pages_test.cpp
//
// Every step's settings dialogs where the wizard and the scenario editor show them: each step
// the factory makes here (the built-in ones and every image function offered as a step) gives
// a dialog for each of its pages, and every control of it stands inside the room it is given,
// on a wizard page and in the editor's property group. With GLIMMORA_KEEP_BATCH_PNG naming a
// folder, each is kept there as a picture to look at.
#include "batch/batch_wizard.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario_editor_page.h"
#include "batch/scenario_function.h"
#include "imageedit/image_function.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"
#include "tests/support/pump_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

INT_PTR CALLBACK StepPagesHostProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

RECT RectIn(HWND parent, HWND child)
{
    RECT r {};
    GetWindowRect(child, &r);
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r.right));
    return r;
}

bool Inside(const RECT& r, const RECT& room)
{
    return r.left >= room.left && r.top >= room.top && r.right <= room.right
        && r.bottom <= room.bottom;
}

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-("
        + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Every shown control of dialog lies in room (in host's coordinates).
void ExpectControlsInside(HWND host, HWND dialog, const RECT& room, const std::string& where)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const RECT r = RectIn(host, child);
        EXPECT_TRUE(Inside(r, room))
            << where << ": control " << GetDlgCtrlID(child) << " \""
            << automation::WindowText(child) << "\" at " << Show(r) << " outside " << Show(room);
    }
}

void KeepPicture(HWND window, const std::string& name)
{
    const char* keep = std::getenv("GLIMMORA_KEEP_BATCH_PNG");
    if (!keep)
        return;
    glimmora::test::DispatchQueued();
    UpdateWindow(window);
    automation::SaveWindowPng(window, std::string(keep) + "/step-" + name + ".png");
}

// The ids of the steps the factory makes in this program: the table's rows it knows (the
// gallery, contact sheet and slideshow steps come with their own libraries and are looked at
// in their tests) and the image functions offered as steps.
std::vector<DWORD> StepIds()
{
    std::vector<DWORD> ids;
    for (int i = 0; i < GetScenarioFunctionCount(); ++i)
        ids.push_back(GetScenarioFunctionInfo(i)->id);
    for (int i = 0; i < GetImageFunctionCount(); ++i)
        if (!(GetImageFunctionInfo(i)->hiddenFromScenarios & 1))
            ids.push_back(GetImageFunctionInfo(i)->id);
    return ids;
}

// A top-level window holding one batch template as its child, like a sheet holds its page.
struct TemplateHost {
    explicit TemplateHost(UINT templateId)
    {
        host = CreateWindowEx(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 1200, 560, nullptr,
            nullptr, nullptr, nullptr);
        ShowWindow(host, SW_SHOW);
        page = CreateDialogIndirectParam(
            nullptr, FindBatchDialog(templateId), host, StepPagesHostProc, 0);
        ShowWindow(page, SW_SHOW);
    }
    ~TemplateHost() { DestroyWindow(host); }
    HWND host = nullptr;
    HWND page = nullptr;
};

// Calls visit(step, its bag, page, "<step> page <n>") for each page of each step made here;
// name: "<step id>-<page>".
using StepPageVisit = std::function<void(
    IScenarioFunction*, CParamBag*, int, const std::string& what, const std::string& name)>;
void ForEachStepPage(const StepPageVisit& visit)
{
    for (DWORD id : StepIds()) {
        ComPtr<IScenarioFunction> f;
        if (FAILED(CreateScenarioFunction(f.GetAddressOf(), id)))
            continue; // a step of a library this program leaves out
        const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
        int pages = 0;
        f->GetPageCount(&pages);
        for (int p = 0; p < pages; ++p)
            visit(f.Get(), bag.Get(), p, std::string(f->GetName()) + " page " + std::to_string(p),
                std::to_string(id) + "-" + std::to_string(p));
    }
}

} // namespace

TEST(StepPages, EveryStepsDialogFitsItsWizardPageAndTheEditorsPropertyGroup)
{
    int dialogs = 0;
    ForEachStepPage([&](IScenarioFunction* f, CParamBag* bag, int p, const std::string& what,
                        const std::string& name) {
        {
            TemplateHost wizard(IDD_BATCH_FUNCTION_PAGE);
            ASSERT_NE(wizard.page, nullptr);
            HWND dialog = nullptr;
            EXPECT_EQ(f->CreateSettingsDialog(wizard.page, &dialog, bag, p), S_OK) << what;
            if (!dialog) {
                ADD_FAILURE() << what << ": no dialog";
                return;
            }
            ++dialogs;
            f->SetDialogValues(dialog, bag, p);
            PlaceStepDialogOnPage(wizard.page, dialog);
            RECT page {};
            GetClientRect(wizard.page, &page);
            ExpectControlsInside(wizard.page, dialog, page, what + " on a wizard page");
            KeepPicture(wizard.host, "page-" + name);
            f->DestroySettingsDialog(dialog, p);
        }
        TemplateHost editor(IDD_BATCH_EDITOR_PAGE);
        // As the editor shows a step: the placeholder text gives way.
        ShowWindow(GetDlgItem(editor.page, IDC_EDITOR_NOT_SELECTED), SW_HIDE);
        HWND dialog = nullptr;
        f->CreateSettingsDialog(editor.page, &dialog, bag, p);
        ASSERT_NE(dialog, nullptr) << what;
        f->SetDialogValues(dialog, bag, p);
        PlaceStepDialogInEditor(editor.page, dialog);
        RECT group = RectIn(editor.page, GetDlgItem(editor.page, IDC_EDITOR_PROPERTY));
        InflateRect(&group, -1, -1); // inside the frame line
        EXPECT_TRUE(Inside(RectIn(editor.page, dialog), group))
            << what << " at " << Show(RectIn(editor.page, dialog)) << " covers the frame "
            << Show(group);
        ExpectControlsInside(
            editor.page, dialog, RectIn(editor.page, dialog), what + " in the editor");
        KeepPicture(editor.host, "editor-" + name);
        f->DestroySettingsDialog(dialog, p);
    });
    EXPECT_GT(dialogs, 0);
}

// A drop-down list that can be opened offers its choices and shows the one in force: an empty
// enabled list leaves a person nothing to choose and the step's value unseen.
TEST(StepPages, EveryEnabledDropDownListOffersItsChoicesWithOneShown)
{
    int lists = 0;
    ForEachStepPage([&](IScenarioFunction* f, CParamBag* bag, int p, const std::string& what,
                        const std::string&) {
        TemplateHost wizard(IDD_BATCH_FUNCTION_PAGE);
        HWND dialog = nullptr;
        f->CreateSettingsDialog(wizard.page, &dialog, bag, p);
        ASSERT_NE(dialog, nullptr) << what;
        f->SetDialogValues(dialog, bag, p);
        glimmora::test::DispatchQueued();
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[32] = {};
            GetClassName(child, cls, sizeof cls);
            const LONG style = GetWindowLong(child, GWL_STYLE);
            if (std::string(cls) != "ComboBox" || (style & 3) != CBS_DROPDOWNLIST
                || !IsWindowVisible(child) || !IsWindowEnabled(child))
                continue;
            ++lists;
            EXPECT_GT(SendMessage(child, CB_GETCOUNT, 0, 0), 0)
                << what << ": list " << GetDlgCtrlID(child) << " is empty";
            EXPECT_GE(SendMessage(child, CB_GETCURSEL, 0, 0), 0)
                << what << ": list " << GetDlgCtrlID(child) << " shows no choice";
        }
        f->DestroySettingsDialog(dialog, p);
    });
    EXPECT_GT(lists, 0);
}

namespace {

// Chooses the item of a drop-down list whose data is value, as a click in its list does.
bool ChooseByData(HWND dialog, int id, LRESULT value)
{
    HWND combo = GetDlgItem(dialog, id);
    for (int i = 0; i < static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0)); ++i)
        if (SendMessage(combo, CB_GETITEMDATA, i, 0) == value)
            return automation::Select(combo, i);
    return false;
}

} // namespace

// The save step offers what a lower colour depth needs (the palette and how to dither into
// it) and the stamp, as Save As does, and what is chosen reaches the step's options.
TEST(StepPages, TheSaveStepChoosesPaletteDitheringAndStamp)
{
    ComPtr<IScenarioFunction> f;
    ASSERT_EQ(CreateScenarioFunction(f.GetAddressOf(), kFuncSaveFormat), S_OK);
    auto* save = static_cast<CSaveFormatFunction*>(f.Get());
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    TemplateHost wizard(IDD_BATCH_FUNCTION_PAGE);
    HWND dialog = nullptr;
    ASSERT_EQ(f->CreateSettingsDialog(wizard.page, &dialog, bag.Get(), 0), S_OK);
    f->SetDialogValues(dialog, bag.Get(), 0);
    glimmora::test::DispatchQueued();
    for (int id : { IDC_FORMAT_PALETTE, IDC_FORMAT_DITHERING, IDC_FORMAT_STAMP })
        ASSERT_TRUE(automation::IsVisible(GetDlgItem(dialog, id))) << id;

    // JPEG at full colour: nothing to reduce, and a stamp it can carry.
    EXPECT_FALSE(automation::IsEnabled(GetDlgItem(dialog, IDC_FORMAT_PALETTE)));
    HWND stamp = GetDlgItem(dialog, IDC_FORMAT_STAMP);
    ASSERT_TRUE(automation::IsEnabled(stamp));
    automation::Click(stamp);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(save->saveOptions.m_saveWithStamp, 1u);

    // PNG at 8 bits: a palette and a dithering to choose.
    HWND formats = GetDlgItem(dialog, IDC_FORMAT_GROUP);
    const std::vector<std::string> names = automation::ListItems(formats);
    const auto png = std::find(names.begin(), names.end(), "Portable Network Graphics");
    ASSERT_NE(png, names.end());
    automation::Select(formats, static_cast<int>(png - names.begin()));
    glimmora::test::DispatchQueued();
    ASSERT_TRUE(ChooseByData(dialog, IDC_FORMAT_DEPTH, 8));
    glimmora::test::DispatchQueued();
    HWND palette = GetDlgItem(dialog, IDC_FORMAT_PALETTE);
    HWND dithering = GetDlgItem(dialog, IDC_FORMAT_DITHERING);
    ASSERT_TRUE(automation::IsEnabled(palette));
    ASSERT_GT(SendMessage(palette, CB_GETCOUNT, 0, 0), 1);
    const auto lastPalette = static_cast<WORD>(
        SendMessage(palette, CB_GETITEMDATA, SendMessage(palette, CB_GETCOUNT, 0, 0) - 1, 0));
    ASSERT_TRUE(ChooseByData(dialog, IDC_FORMAT_PALETTE, lastPalette));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(save->saveOptions.m_paletteType, lastPalette);
    if (automation::IsEnabled(dithering) && SendMessage(dithering, CB_GETCOUNT, 0, 0) > 1) {
        const auto lastDithering = static_cast<WORD>(SendMessage(
            dithering, CB_GETITEMDATA, SendMessage(dithering, CB_GETCOUNT, 0, 0) - 1, 0));
        ASSERT_TRUE(ChooseByData(dialog, IDC_FORMAT_DITHERING, lastDithering));
        glimmora::test::DispatchQueued();
        EXPECT_EQ(save->saveOptions.m_dithering, lastDithering);
    }
    EXPECT_EQ(save->saveOptions.m_bitsPerPixel, 8);
    f->DestroySettingsDialog(dialog, 0);
}
