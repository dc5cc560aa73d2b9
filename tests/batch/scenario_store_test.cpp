// tests/batch/scenario_store_test.cpp
//
// The scenario store: profile lists, the last used profile, deleting, the predefined names,
// a damaged store file that is renamed aside instead of being written over, and the saved
// scenarios the frames' menus list.
#include "batch/batch_services.h"
#include "batch/builtin_functions.h"
#include "batch/scenario.h"
#include "batch/scenario_dialogs.h"
#include "batch/scenario_store.h"
#include "core/file_functions.h"
#include "core/frame/frame_hooks.h"
#include "core/path_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts General at index 0 and the destination step at index 1 of the every-image list, the order
// DestOf depends on. The caller owns the returned scenario; the tests hand it to a unique_ptr.
CScenario* NewScenario(LPCTSTR name, LPCTSTR dest)
{
    auto* s = new CScenario;
    s->SetName(name);
    IScenarioFunction* f = nullptr;
    CreateScenarioFunction(&f, kFuncGeneral);
    s->AddToEveryImage(f);
    CreateScenarioFunction(&f, kFuncDestFolder);
    // The unchecked cast holds only because the line above created the step with kFuncDestFolder.
    static_cast<CDestFolderFunction*>(f)->destFolder = dest;
    s->AddToEveryImage(f);
    return s;
}

// Keeps the order of the array, so comparing the result checks the sequence of the names as well
// as their presence.
std::vector<std::string> Names(const CStringArray& a)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.push_back((LPCTSTR)a[i]);
    return out;
}

// Returns a reference into the step, so a test can also change the folder through it. Index 1 fits
// scenarios laid out as NewScenario does it, including such a scenario loaded back from a store.
CString DestOf(CScenario& s)
{
    return static_cast<CDestFolderFunction*>(s.GetList(CScenario::kEveryImage)[1])->destFolder;
}

} // namespace

TEST(ScenarioStore, EmptyStoreListsNothingAndTheFirstSaveCreatesIt)
{
    CPtrArray list;
    AddSavedScenarios(&list, nullptr);
    EXPECT_EQ(list.GetSize(), 0);
    CStringArray profiles;
    ListProfiles("Mine", &profiles);
    EXPECT_EQ(profiles.GetSize(), 0);
    std::unique_ptr<CScenario> s(NewScenario("Mine", "/a"));
    // A marker value: with no profile remembered, ReadLastUsedProfile must leave the caller's
    // string alone rather than empty it.
    CString profile = "unchanged";
    ReadLastUsedProfile(s.get(), &profile);
    EXPECT_EQ(CString("unchanged"), profile);
    SaveScenario("Mine", nullptr, s.get(), nullptr);
    EXPECT_TRUE(IsExistingFile(GetScenarioStorePath()));
}

TEST(ScenarioStore, ProfileListRules)
{
    std::unique_ptr<CScenario> s(NewScenario("Mine", "/a"));
    SaveScenario("Mine", "Default", s.get(), nullptr);
    CStringArray profiles;
    ListProfiles("Mine", &profiles);
    // A stored profile named "Default" appears once; the list does not add a second one.
    EXPECT_EQ(Names(profiles), (std::vector<std::string> { "Default" }));

    SaveScenario("Other", "Web", s.get(), nullptr);
    SaveLastUsedProfile(s.get(), "Web"); // the marker is never a profile
    profiles.RemoveAll();
    ListProfiles("Other", &profiles);
    // "Default" was not saved for "Other", yet it is listed, after the stored "Web".
    EXPECT_EQ(Names(profiles), (std::vector<std::string> { "Web", "Default" }));

    CPtrArray list;
    AddSavedScenarios(&list, nullptr);
    // One entry per scenario, "Mine" and "Other", however many profiles each has.
    EXPECT_EQ(list.GetSize(), 2);
    // CPtrArray does not free what its pointers refer to, so the entries need this call.
    DeleteScenarioListEntries(&list);
}

TEST(ScenarioStore, ProfilesLoadTheirOwnSettingsAndTheLastUsedIsRemembered)
{
    std::unique_ptr<CScenario> s(NewScenario("Conv", "/one"));
    SaveScenario("Conv", "First", s.get(), nullptr);
    // The same object is saved twice with different folders, so "First" holds /one and "Second"
    // holds /two.
    DestOf(*s) = "/two";
    SaveScenario("Conv", "Second", s.get(), nullptr);
    SaveLastUsedProfile(s.get(), "First");

    // Starts from a folder that neither profile holds, so a later /one can only have come from the
    // store.
    std::unique_ptr<CScenario> t(NewScenario("Conv", "/none"));
    CString profile;
    ReadLastUsedProfile(t.get(), &profile);
    EXPECT_EQ(CString("First"), profile);
    t->SetProfile(profile);
    LoadProfile(t.get());
    EXPECT_EQ(CString("/one"), DestOf(*t));
    // Loading a profile that does not exist keeps the settings already in the scenario, here /one
    // from "First".
    t->SetProfile("Missing");
    LoadProfile(t.get());
    EXPECT_EQ(CString("/one"), DestOf(*t));

    DeleteProfile("Conv", "First");
    CStringArray profiles;
    ListProfiles("Conv", &profiles);
    EXPECT_EQ(Names(profiles), (std::vector<std::string> { "Second", "Default" }));
    DeleteScenario("Conv");
    CScenario gone;
    // Deleting the scenario takes its remaining profile "Second" with it.
    EXPECT_FALSE(LoadScenario("Conv", "Second", &gone, nullptr));
}

TEST(ScenarioStore, PredefinedNamesAreCaseSensitive)
{
    CPtrArray list;
    AddPredefinedScenarios(&list);
    EXPECT_EQ(list.GetSize(), 12);
    EXPECT_FALSE(IsScenarioNameUnused(&list, "Convert format"));
    // Differs from the predefined name only in the case of two letters, and still counts as free.
    EXPECT_TRUE(IsScenarioNameUnused(&list, "convert Format"));
    DeleteScenarioListEntries(&list);
}

TEST(ScenarioStore, DamagedStoreIsMovedAsideNotReplaced)
{
    const std::string path = (LPCTSTR)GetScenarioStorePath();
    // The junk is written directly, before any save, so the folder of the store has to be made
    // here.
    CreateFolderPath(nullptr, GetFileFolder(path.c_str()), FALSE, FALSE);
    const std::string junk = "this is not a compound file, but the user's data all the same";
    glimmora::test::WriteFileBytes(path, junk);
    std::unique_ptr<CScenario> s(NewScenario("Mine", "/a"));
    SaveScenario("Mine", nullptr, s.get(), nullptr);
    // The old bytes must survive unchanged under the store's path with "_" appended, while the
    // same save goes on to write a store that loads.
    EXPECT_EQ(glimmora::test::ReadFileBytes(path + "_"), junk);
    CScenario back;
    EXPECT_TRUE(LoadScenario("Mine", nullptr, &back, nullptr));
}

TEST(ScenarioStore, AnotherFileByPathWorksTheSame)
{
    const std::string path = glimmora::test::HomePath("export.sav");
    std::unique_ptr<CScenario> s(NewScenario("Shared", "/share"));
    SaveScenario("Shared", nullptr, s.get(), path.c_str());
    CPtrArray list;
    AddSavedScenarios(&list, path.c_str());
    // An assertion that ends the test, because the next check reads list[0].
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(CString("Shared"), static_cast<ScenarioListEntry*>(list[0])->name);
    DeleteScenarioListEntries(&list);
    CScenario back;
    ASSERT_TRUE(LoadScenario("Shared", nullptr, &back, path.c_str()));
    EXPECT_EQ(CString("/share"), DestOf(back));
}

TEST(ScenarioStore, FramesListTheSavedScenariosThatAreNotPredefined)
{
    // Has to come before the hooks are fetched, since the test expects listSavedScenarios to be
    // set by then.
    LoadBatchSettings();
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    ASSERT_NE(hooks.listSavedScenarios, nullptr);
    CStringArray names;
    hooks.listSavedScenarios(&names);
    EXPECT_EQ(names.GetSize(), 0);

    std::unique_ptr<CScenario> s(NewScenario("Mine", "/a"));
    // "Stamp" is also a predefined name: three scenarios are stored, but the menu list gives two.
    for (const char* name : { "Mine", "Stamp", "Other" })
        SaveScenario(name, "Default", s.get(), nullptr);
    hooks.listSavedScenarios(&names);
    std::vector<std::string> listed = Names(names);
    // Sorted because the test does not depend on the order in which the hook lists the names.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string> { "Mine", "Other" }));
    // Clears the installed hooks so that they do not stay in place for tests run later in the same
    // process.
    InstallFrameCommandHooks(nullptr);
}

// The ready-made scenarios of the thumbnail windows' batch commands: each row gives the ids of
// "For every image", "For all images" and the page order. The gallery, contact sheet and
// slideshow steps come with libraries this program leaves out, so their rows are not here.
TEST(PredefinedScenarios, BuildersListTheirStepsInPageOrder)
{
    using Ids = std::vector<DWORD>;
    struct Row {
        const char* name;
        Ids every, all, ordered;
    };
    // In "Rename files" the page order is not one list after the other: 16012, the only step for
    // all images, stands between 16010 and 16000 of the every-image list.
    const Row rows[] = {
        { "Convert format", { 16011, 16000, 1490, 16001 }, {}, { 16011, 16000, 1490, 16001 } },
        { "Export thumbnails", { 16011, 16000, 16010, 16009, 16004, 16001 }, {},
            { 16011, 16000, 16010, 16009, 16004, 16001 } },
        { "Rename files", { 16011, 16010, 16000 }, { 16012 }, { 16011, 16010, 16012, 16000 } },
        { "Stamp", { 16011, 16000, 1600, 16001 }, {}, { 16011, 16000, 1600, 16001 } },
        { "Edge", { 16011, 16000, 1000, 16001 }, {}, { 16011, 16000, 1000, 16001 } },
        { "Frame", { 16011, 16000, 1610, 16001 }, {}, { 16011, 16000, 1610, 16001 } },
        { "Create Multipage Image", { 16011, 16015 }, {}, { 16011, 16015 } },
    };
    // Reduces the steps to their ids, so a whole list is compared at once, order included.
    auto ids = [](const std::vector<IScenarioFunction*>& list) {
        Ids out;
        for (IScenarioFunction* f : list)
            out.push_back(f->GetId());
        return out;
    };
    for (const Row& row : rows) {
        std::unique_ptr<CScenario> s(BuildPredefinedScenario(row.name));
        // Stops the test on a null result, which the following lines would dereference.
        ASSERT_NE(s, nullptr) << row.name;
        EXPECT_EQ(std::string(s->GetName()), row.name);
        EXPECT_EQ(ids(s->GetList(CScenario::kEveryImage)), row.every) << row.name;
        EXPECT_EQ(ids(s->GetList(CScenario::kAllImages)), row.all) << row.name;
        EXPECT_EQ(ids(s->GetList(CScenario::kOrdered)), row.ordered) << row.name;
    }
    // An unknown name gives null, not an empty scenario, so callers must check before use.
    EXPECT_EQ(BuildPredefinedScenario("No such scenario"), nullptr);
}
