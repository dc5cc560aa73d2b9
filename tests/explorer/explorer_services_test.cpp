// tests/explorer/explorer_services_test.cpp
//
// The start of the main library installs the explorer's file operation into the core: a copy
// the core's file functions run then renames a taken target the explorer's way and tells the
// caller the new name. It also gives the core's search and data window kinds their real classes,
// and the frames' menus the favourites to list and run.
#include "explorer/explorer_services.h"

#include "core/file_operations.h"
#include "core/frame/frame_hooks.h"
#include "core/frame/ui_threads.h"
#include "core/start_entry.h"
#include "explorer/data_doc.h"
#include "explorer/data_frame.h"
#include "explorer/favorites.h"
#include "explorer/search_doc.h"
#include "explorer/search_frame.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using glimmora::test::ReadFileBytes;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

TEST(ExplorerServices, TheStartInstallsTheExplorersCopiesIntoTheCore)
{
    const std::string src = TempHome() + "/src";
    const std::string dst = TempHome() + "/dst";
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dst.c_str(), 0755), 0);
    WriteFileBytes(src + "/a.jpg", "new");
    WriteFileBytes(dst + "/a.jpg", "old");
    CStringArray sources;
    sources.Add((src + "/a.jpg").c_str());

    // Without the engine the shell copies and reports no names.
    SetFileOperationEngine(nullptr);
    CMapStringToString renames;
    EXPECT_EQ(PerformFileOperation(nullptr, kFileOpCopy, sources, dst.c_str(), &renames, 1), 1);
    EXPECT_EQ(renames.GetCount(), 0);

    ASSERT_TRUE(LoadAllSettings());
    WriteFileBytes(src + "/a.jpg", "newer");
    EXPECT_EQ(PerformFileOperation(nullptr, kFileOpCopy, sources, dst.c_str(), &renames, 1), 1);
    ASSERT_EQ(renames.GetCount(), 1);
    CString renamed;
    ASSERT_TRUE(renames.Lookup((src + "/a.jpg").c_str(), renamed));
    EXPECT_EQ(ReadFileBytes(std::string(renamed)), "newer");
    EXPECT_EQ(ReadFileBytes(dst + "/a.jpg"), "old"); // the taken target is left alone

    // The engine itself, called as the core calls it.
    CStringArray one;
    one.Add((src + "/a.jpg").c_str());
    const std::string fresh = TempHome() + "/fresh";
    ASSERT_EQ(mkdir(fresh.c_str(), 0755), 0);
    EXPECT_EQ(RunExplorerFileOperation(nullptr, kFileOpCopy, one, fresh.c_str(), nullptr, 0), 1);
    EXPECT_EQ(ReadFileBytes(fresh + "/a.jpg"), "newer");
    SetFileOperationEngine(nullptr);
}

TEST(ExplorerServices, TheStartGivesTheSearchAndDataWindowsTheirClasses)
{
    ASSERT_TRUE(LoadAllSettings());
    WindowKindClasses search;
    ASSERT_TRUE(GetWindowKindClasses(4, search));
    EXPECT_EQ(search.document, RUNTIME_CLASS(CSearchDoc));
    EXPECT_EQ(search.frame, RUNTIME_CLASS(CSearchFrame));
    ASSERT_NE(search.view, nullptr);
    WindowKindClasses data;
    ASSERT_TRUE(GetWindowKindClasses(414, data));
    EXPECT_EQ(data.document, RUNTIME_CLASS(CDataDoc));
    EXPECT_EQ(data.frame, RUNTIME_CLASS(CDataFrame));
    EXPECT_NE(data.prepare, nullptr);
    EXPECT_NE(data.finish, nullptr);
}

TEST(ExplorerServices, TheFramesListAndRunTheFavorites)
{
    InstallFrameCommandHooks(nullptr);
    LoadExplorerSettings();
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    ASSERT_NE(hooks.listFavorites, nullptr);
    ASSERT_NE(hooks.resolveFavorite, nullptr);

    const std::string target = TempHome() + "/fav.jpg";
    WriteFileBytes(target, "x");
    CArray<NewFavorite> added;
    added.Add({ kFavoriteFile, target.c_str(), "Holiday" });
    added.Add({ kFavoriteFolder, TempHome().c_str(), "" });
    ASSERT_EQ(AddFavorites(added), S_OK);

    CStringArray texts;
    ASSERT_EQ(hooks.listFavorites(&texts), S_OK);
    ASSERT_EQ(texts.GetSize(), 2);
    EXPECT_EQ(texts[0], CString("Holiday"));
    EXPECT_FALSE(texts[1].IsEmpty()); // no description: its path stands in

    DWORD kind = 0;
    CString path;
    EXPECT_EQ(hooks.resolveFavorite(nullptr, 0, &kind, &path), S_OK);
    EXPECT_EQ(kind, kFavoriteFile);
    EXPECT_EQ(path, CString(target.c_str()));
    // An index past the list opens nothing and says nothing; a target that went cannot run.
    EXPECT_EQ(hooks.resolveFavorite(nullptr, 7, &kind, &path), S_FALSE);
    unlink(target.c_str());
    EXPECT_TRUE(FAILED(hooks.resolveFavorite(nullptr, 0, &kind, &path)));
    InstallFrameCommandHooks(nullptr);
}
