// tests/companions/kduninst/uninstall_test.cpp
//
// The uninstaller against a copy of the product installed by the product's own steps into a
// home and an install folder of the test's: the main library's file-type registration, the
// player's "/install", quick access's "Run at startup", the settings and data folders the
// programs make. Other programs' files sit in every shared folder. The two trees are listed
// before the install and after the uninstall: they must be the same, byte for byte (the
// desktop's MIME cache, which update-mime-database rewrites, only must not name the product).
// Without a person at the screen the uninstaller removes nothing; a folder that cannot be
// removed is said and stays, and nothing else is lost.
#include "companions/corvarun/quick_access.h"
#include "companions/kduninst/uninstaller.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "tests/support/build_folders.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace automation = glimmora::automation;
namespace fs = std::filesystem;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

const std::string kBuildBin = glimmora::test::BuiltFolder();

// ---- the child roles: the product's install steps and a person at the uninstaller ------------

// The main library's registration of the file types for the install folder (arg).
int RegisterFileTypes(const std::string& folder)
{
    void* library = dlopen((folder + "/libCorvan.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 2;
    auto entry
        = reinterpret_cast<int (*)(int, const char*)>(dlsym(library, "kdxRegisterFileTypes"));
    return entry && entry(2, folder.c_str()) == 0 ? 0 : 3;
}
GLIMMORA_CHILD_ROLE(register_file_types, RegisterFileTypes);

// Quick access's and the wallpaper changer's "Run at startup" turned on (the changer's engine
// writes its Run value and autostart entry so), then what the album program leaves in its data
// folder: an album of the user's. One child for all: each start of the test program costs
// more than the steps.
int TurnOnRunAtStartupAndMakeData(const std::string&)
{
    ToggleRunAtStartup();
    if (!IsRunAtStartup())
        return 1;
    HKEY run = nullptr;
    const std::string changer = "/opt/glimmora/libexec/glimmora/Corvachg";
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
            nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr)
        != ERROR_SUCCESS)
        return 1;
    RegSetValueEx(run, "CorvaChg", 0, REG_SZ, reinterpret_cast<const BYTE*>(changer.c_str()),
        static_cast<DWORD>(changer.size() + 1));
    RegCloseKey(run);
    if (!glimmora::shell::InstallAutostartEntry(
            "glimmora-changer", "Glimmora Wallpaper Changer", { changer }))
        return 1;
    const std::string data = glimmora::DataHome();
    fs::create_directories(data + "/Albums");
    std::ofstream(data + "/Albums/holiday.kda") << "an album";
    return 0;
}
GLIMMORA_CHILD_ROLE(run_at_startup_and_make_data, TurnOnRunAtStartupAndMakeData);

// A person at the uninstaller: reads what it lists, presses "Uninstall Glimmora", reads the
// status and any message (answering No to the question whether to go on while the album
// program runs), closes it. arg: "<program path>\n<report file>[\nfail-rmdir |
// album-program-running]".
int UninstallAsPerson(const std::string& arg)
{
    std::stringstream lines(arg);
    std::string program, report, fault;
    std::getline(lines, program);
    std::getline(lines, report);
    std::getline(lines, fault);
    std::string seen;
    automation::PushDialogResponder([&](HWND dialog) {
        for (const std::string& line : automation::ListItems(GetDlgItem(dialog, IDC_UNINST_PARTS)))
            seen += "part: " + line + "\n";
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        char status[512] = {};
        GetDlgItemText(dialog, IDC_UNINST_STATUS, status, sizeof status);
        seen += "status: " + std::string(status) + "\n";
        char close[64] = {};
        GetDlgItemText(dialog, IDCANCEL, close, sizeof close);
        seen += "button: " + std::string(close) + "\n";
        EndDialog(dialog, IDCANCEL);
    });
    const bool albumProgramRuns = fault == "album-program-running";
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        seen += "message: " + box.text + "\n";
        return albumProgramRuns ? IDNO : IDOK;
    });
    if (albumProgramRuns) {
        WNDCLASS wc {};
        wc.lpfnWndProc = &DefWindowProc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = "CorvaMasterWindow";
        RegisterClass(&wc);
        CreateWindow("CorvaMasterWindow", "Glimmora", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
            nullptr, wc.hInstance, nullptr);
    }
    std::unique_ptr<glimmora::os::ScopedFailure> failure;
    if (fault == "fail-rmdir")
        failure
            = std::make_unique<glimmora::os::ScopedFailure>(glimmora::os::Call::Rmdir, 1, EBUSY, 0);
    const int result = RunUninstaller(program);
    failure.reset();
    std::ofstream(report) << seen;
    return result;
}
GLIMMORA_CHILD_ROLE(uninstall_as_person, UninstallAsPerson);

// ---- the trees ------------------------------------------------------------------------------

// Files up to this size are compared whole; larger ones (the product's programs and
// libraries) by their size.
constexpr std::uintmax_t kWholeFileLimit = 1 << 20;

// Every entry below root (links not followed) with what it holds.
std::map<std::string, std::string> ListTree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string relative = fs::relative(path, root).string();
        if (it->is_symlink())
            tree[relative] = "link to " + fs::read_symlink(path).string();
        else if (it->is_directory())
            tree[relative] = "<folder>";
        else if (it->file_size(error) > kWholeFileLimit) // the product's programs
            tree[relative] = "file of " + std::to_string(it->file_size(error)) + " bytes";
        else
            tree[relative] = ReadFileBytes(path.string());
    }
    return tree;
}

bool IsMimeCache(const std::string& relative)
{
    return relative.rfind("home/.local/share/mime/", 0) == 0
        && relative.rfind("home/.local/share/mime/packages", 0) != 0;
}

// The test's home, runtime folder and install folder, with other programs' files in each
// shared folder; the environment the programs see points there.
class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = HomePath("machine");
        m_home = m_root + "/home";
        m_prefix = m_root + "/prefix/bin";
        const std::string data = m_home + "/.local/share";
        const std::string config = m_home + "/.config";
        fs::create_directories(data + "/applications");
        fs::create_directories(data + "/mime/packages");
        fs::create_directories(config + "/autostart");
        fs::create_directories(config + "/other-app");
        fs::create_directories(m_root + "/run");
        chmod((m_root + "/run").c_str(), 0700);
        fs::create_directories(m_prefix);
        WriteFileBytes(data + "/applications/other-viewer.desktop",
            "[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=other-viewer %f\n"
            "MimeType=image/png;\n");
        WriteFileBytes(data + "/applications/mimeapps.list",
            "[Default Applications]\nimage/png=other-viewer.desktop;\n");
        WriteFileBytes(data + "/mime/packages/other.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info "
            "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-other\">\n    <comment>Other</comment>\n"
            "    <glob pattern=\"*.other\"/>\n  </mime-type>\n</mime-info>\n");
        WriteFileBytes(data + "/notes.txt", "a user's own file beside the data folder");
        WriteFileBytes(config + "/autostart/other.desktop",
            "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
        WriteFileBytes(config + "/other-app/settings.ini", "[General]\nkept=1\n");
        WriteFileBytes(m_prefix + "/other-tool", "another program in the same folder");
        WriteFileBytes(m_root + "/prefix/readme.txt", "beside the install folder");
        if (glimmora::test::HaveTool("update-mime-database"))
            glimmora::test::RunTool({ "update-mime-database", data + "/mime" });

        m_savedHome = getenv("GLIMMORA_HOME") ? getenv("GLIMMORA_HOME") : "";
        unsetenv("GLIMMORA_HOME");
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        unsetenv("XDG_DATA_DIRS");
    }
    void TearDown() override
    {
        setenv("GLIMMORA_HOME", m_savedHome.c_str(), 1);
        for (const char* name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR" })
            unsetenv(name);
    }

    // The product's files as an installation puts them side by side; the uninstaller is a
    // copy of its own (it removes its file), the others are links to the built files.
    void InstallProductFiles()
    {
        for (const std::string& name : ProductFileNames()) {
            const std::string built = kBuildBin + "/" + name;
            if (!fs::exists(built))
                continue;
            if (name == "KDUNINST") {
                fs::copy_file(built, m_prefix + "/" + name);
                continue;
            }
            std::error_code error;
            fs::create_hard_link(built, m_prefix + "/" + name, error);
            if (error)
                fs::copy_file(built, m_prefix + "/" + name);
        }
    }

    // The product's own steps, as its setup and its programs take them.
    void RunInstallSteps()
    {
        using glimmora::test::StartChildRole;
        using glimmora::test::WaitForChild;
        ASSERT_EQ(WaitForChild(StartChildRole("register_file_types", m_prefix)), 0);
        // The player says what it registered (its exit code is that of a run without a show).
        glimmora::test::RunTool({ m_prefix + "/kdplayer", "/install" });
        ASSERT_EQ(WaitForChild(StartChildRole("run_at_startup_and_make_data", "")), 0);
    }

    std::string Uninstaller() const { return m_prefix + "/KDUNINST"; }

    // The product's files as `cmake --install` (or the package) lays them out below a prefix:
    // programs in bin/, helpers in libexec/glimmora/, libraries in lib/glimmora/, the help in
    // share/glimmora/help/; links to the built files. The prefix's bin/ is then the folder the
    // tests install from and run the uninstaller in.
    void InstallPackageFiles()
    {
        const std::string usr = m_root + "/usr";
        const std::pair<const char*, std::vector<std::string>> folders[] = {
            { "bin", { "corva", "kdplayer", "kdplayss", "CorvaScr", "Corvarun", "KDUNINST" } },
            { "libexec/glimmora", { "KdFLoad", "Corvachg" } },
            { "lib/glimmora",
                { "libCorvan.so", "libKdStg.so", "libCorvaCnv.so", "libCorvace.so" } },
        };
        for (const auto& [folder, names] : folders) {
            fs::create_directories(usr + "/" + folder);
            for (const std::string& name : names) {
                std::error_code error;
                fs::create_hard_link(
                    kBuildBin + "/" + name, usr + "/" + folder + "/" + name, error);
                if (error)
                    fs::copy_file(kBuildBin + "/" + name, usr + "/" + folder + "/" + name);
            }
        }
        fs::create_directories(usr + "/share/glimmora/help");
        WriteFileBytes(usr + "/share/glimmora/help/index.htm", "<html></html>");
        m_prefix = usr + "/bin";
    }

    // Runs the uninstaller with a person who agrees; what the person saw.
    std::string UninstallAsPerson(const std::string& fault = "")
    {
        const std::string report = m_root + "/../uninstall-report.txt";
        const int child = glimmora::test::StartChildRole(
            "uninstall_as_person", Uninstaller() + "\n" + report + "\n" + fault);
        EXPECT_EQ(glimmora::test::WaitForChild(child), 0);
        return ReadFileBytes(report);
    }

    void ExpectSameTreeAs(const std::map<std::string, std::string>& before)
    {
        const auto after = ListTree(m_root);
        for (const auto& [path, content] : after) {
            if (IsMimeCache(path)) {
                EXPECT_EQ(content.find("glimmora"), std::string::npos) << path << " names it";
                continue;
            }
            const auto was = before.find(path);
            if (was == before.end())
                ADD_FAILURE() << "left behind: " << path;
            else
                EXPECT_EQ(content, was->second) << "changed: " << path;
        }
        for (const auto& [path, content] : before)
            if (!IsMimeCache(path))
                EXPECT_TRUE(after.count(path)) << "removed although not the product's: " << path;
    }

    std::string m_root, m_home, m_prefix, m_savedHome;
};

} // namespace

TEST_F(UninstallTest, RemovesEveryPartTheInstallMadeAndNothingElse)
{
    ASSERT_TRUE(fs::exists(kBuildBin + "/KDUNINST"));
    ASSERT_TRUE(fs::exists(kBuildBin + "/libCorvan.so"));
    const auto before = ListTree(m_root);
    InstallProductFiles();
    RunInstallSteps();
    const std::string data = m_home + "/.local/share";
    for (const std::string& made :
        { data + "/applications/glimmora.desktop", data + "/applications/glimmora-album.desktop",
            data + "/mime/packages/glimmora-album.xml",
            data + "/applications/glimmora-player.desktop",
            data + "/mime/packages/glimmora-slideshow.xml",
            m_home + "/.config/autostart/glimmora-quickaccess.desktop",
            m_home + "/.config/autostart/glimmora-changer.desktop",
            data + "/glimmora/Albums/holiday.kda", m_home + "/.config/glimmora/registry.db",
            m_root + "/run/glimmora" })
        EXPECT_TRUE(fs::exists(made)) << "the install did not make " << made;
    EXPECT_NE(
        ReadFileBytes(data + "/applications/mimeapps.list").find("glimmora"), std::string::npos);

    const std::string seen = UninstallAsPerson();
    // What it removes was shown first.
    for (const std::string& listed : { "part: Program file: " + m_prefix + "/corva",
             "part: Program file: " + m_prefix + "/libCorvan.so",
             "part: Desktop registration: " + data + "/applications/glimmora.desktop",
             "part: Glimmora's lines in: " + data + "/applications/mimeapps.list",
             "part: Data folder with your albums, backups and output: " + data + "/glimmora",
             "part: This uninstaller: " + Uninstaller() })
        EXPECT_NE(seen.find(listed), std::string::npos) << listed << " not listed in:\n" << seen;
    EXPECT_NE(seen.find("status: Uninstall successfully completed."), std::string::npos) << seen;
    EXPECT_NE(seen.find("button: Close"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("message:"), std::string::npos) << seen;

    // The second copy removes the settings, the runtime folder and the uninstaller once the
    // first has ended.
    EXPECT_TRUE(glimmora::test::WaitUntil([&] { return !fs::exists(Uninstaller()); }))
        << "the uninstaller is still there";
    EXPECT_TRUE(glimmora::test::WaitUntil([&] { return !fs::exists(m_root + "/run/glimmora"); }));
    ExpectSameTreeAs(before);
}

TEST_F(UninstallTest, AnInstalledCopyRemovesThePersonsPartsAndLeavesItsFilesToThePackage)
{
    InstallPackageFiles();
    const auto before = ListTree(m_root);
    // The main library registers the file types from its own folder, as the album program
    // does; the entries it writes start the installed host.
    using glimmora::test::StartChildRole;
    using glimmora::test::WaitForChild;
    ASSERT_EQ(WaitForChild(StartChildRole("register_file_types", m_root + "/usr/lib/glimmora")), 0);
    glimmora::test::RunTool({ m_prefix + "/kdplayer", "/install" });
    ASSERT_EQ(WaitForChild(StartChildRole("run_at_startup_and_make_data", "")), 0);
    const std::string data = m_home + "/.local/share";
    const std::string entry = ReadFileBytes(data + "/applications/glimmora.desktop");
    EXPECT_NE(entry.find("Exec=" + m_root + "/usr/bin/corva "), std::string::npos) << entry;
    EXPECT_NE(entry.find("TryExec=" + m_root + "/usr/bin/corva\n"), std::string::npos) << entry;

    const std::string seen = UninstallAsPerson();
    EXPECT_NE(seen.find("part: Desktop registration: " + data + "/applications/glimmora.desktop"),
        std::string::npos)
        << seen;
    // The programs and libraries are the package's: neither listed nor removed.
    EXPECT_EQ(seen.find("part: Program file:"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("part: This uninstaller:"), std::string::npos) << seen;
    EXPECT_NE(seen.find("status: Uninstall successfully completed."), std::string::npos) << seen;
    // The second copy still removes the settings and runtime folders.
    EXPECT_TRUE(glimmora::test::WaitUntil([&] { return !fs::exists(m_root + "/run/glimmora"); }));
    EXPECT_TRUE(
        glimmora::test::WaitUntil([&] { return !fs::exists(m_home + "/.config/glimmora"); }));
    ExpectSameTreeAs(before);
}

TEST_F(UninstallTest, WithoutAPersonNothingIsRemovedAndTheFinishingSwitchRefusesAnInstall)
{
    InstallProductFiles();
    RunInstallSteps();
    const auto installed = ListTree(m_root);
    // Headless, nobody presses "Uninstall Glimmora": the dialog ends with Cancel.
    std::string output;
    EXPECT_EQ(glimmora::test::RunTool({ Uninstaller() }, &output), 0) << output;
    // The second copy's switch on an installed copy, and switches it does not know.
    EXPECT_EQ(glimmora::test::RunTool({ Uninstaller(), "/finish", "1" }, &output), 1);
    EXPECT_NE(output.find("Nothing was removed"), std::string::npos) << output;
    EXPECT_EQ(glimmora::test::RunTool({ Uninstaller(), "/finish", "1; rm -rf /" }, &output), 2);
    EXPECT_EQ(glimmora::test::RunTool({ Uninstaller(), "/uninstall" }, &output), 2);
    const auto after = ListTree(m_root);
    for (const auto& [path, content] : installed)
        if (path.find("/run/") == std::string::npos
            && path.find("registry.db") == std::string::npos)
            EXPECT_TRUE(after.count(path)) << "removed without a person: " << path;
}

TEST_F(UninstallTest, NoToTheRunningAlbumProgramQuestionKeepsEverything)
{
    InstallProductFiles();
    RunInstallSteps();
    const auto installed = ListTree(m_root);
    const std::string seen = UninstallAsPerson("album-program-running");
    EXPECT_NE(seen.find("message: Glimmora is running. It is recommended to exit it before "
                        "uninstalling."),
        std::string::npos)
        << seen;
    const auto after = ListTree(m_root);
    for (const auto& [path, content] : installed)
        if (path.find("/run/") == std::string::npos
            && path.find("registry.db") == std::string::npos)
            EXPECT_TRUE(after.count(path)) << "removed after No: " << path;
    EXPECT_TRUE(fs::exists(Uninstaller()));
}

TEST_F(UninstallTest, AFolderThatCannotBeRemovedIsSaidAndNothingOutsideIsTouched)
{
    const auto before = ListTree(m_root);
    InstallProductFiles();
    RunInstallSteps();
    const std::string data = m_home + "/.local/share/glimmora";

    // No folder can be removed: the data folder's files go, its folders stay.
    const std::string seen = UninstallAsPerson("fail-rmdir");
    EXPECT_NE(seen.find("message: These parts of Glimmora could not be removed"), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("The data folder " + data + " could not be removed completely"),
        std::string::npos)
        << seen;
    EXPECT_NE(seen.find("status: Uninstall completed; some parts could not be removed."),
        std::string::npos)
        << seen;
    EXPECT_TRUE(fs::exists(data));
    EXPECT_FALSE(fs::exists(data + "/Albums/holiday.kda"));
    EXPECT_TRUE(glimmora::test::WaitUntil([&] { return !fs::exists(Uninstaller()); }));

    // Everything else of the product went; everything of others stayed as it was.
    std::error_code error;
    fs::remove_all(data, error);
    ExpectSameTreeAs(before);
}

TEST(Uninstaller, ACopyWithoutTheProductBesideItSaysItIsNotInstalled)
{
    std::string folder;
    EXPECT_FALSE(DetectInstallation(HomePath("empty/KDUNINST"), folder));
    EXPECT_EQ(folder, "");
    fs::create_directories(HomePath("opt/bin"));
    WriteFileBytes(HomePath("opt/bin/libCorvan.so"), "");
    EXPECT_TRUE(DetectInstallation(HomePath("opt/bin/KDUNINST"), folder));
    EXPECT_EQ(folder, HomePath("opt/bin"));

    automation::MessageBoxRecord box {};
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& shown) {
        box = shown;
        return IDOK;
    });
    EXPECT_EQ(RunUninstaller(HomePath("empty/KDUNINST")), 0);
    EXPECT_EQ(box.text, "Glimmora is not installed.");
    EXPECT_EQ(box.caption, "Uninstall Glimmora");
}
