// tests/player/windows/player_program_test.cpp
//
// The player program: its command line word by word, and kdplayer itself run headless as a
// child over shows written by the slideshow export: a show lists every item, a player copy
// plays its own show whatever it is told, and hostile packages and damaged copies are
// refused with their reason and without a crash.
#include "player/windows/player_master.h"

#include "player/engine/player_settings.h"
#include "player/engine/transition_manager.h"

#include "show/show_password.h"
#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package.h"

#include "tests/player/windows/test_shows.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Held as an int so the tests can compare it directly with ChildRun::code.
constexpr int kRefused = static_cast<int>(kExitRefused);

// What one finished run left behind. The code stays -1 when the child could not be started or
// waited for, which matches none of the exit codes the tests expect.
struct ChildRun {
    int code = -1; // exit code, or 128 + signal
    std::string out;
    std::string err;
};

// Runs program with args headless, its output in files of the test's home.
ChildRun RunProgram(const std::string& program, const std::vector<std::string>& args)
{
    // Each run truncates and reuses the same two files, so runs must not overlap; RunProgram waits
    // for the child and reads both files before it returns.
    const std::string outPath = HomePath("run.out");
    const std::string errPath = HomePath("run.err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Files take output of any length, so the parent can wait for the exit first and read
        // afterwards. With pipes, a child that filled one would block while the parent sat in
        // waitpid.
        dup2(out, 1);
        dup2(err, 2);
        // Set after the fork, so only the child's environment changes and the test process keeps
        // its own.
        setenv("GLIMMORA_DISPLAY", "headless", 1);
        // A player that hangs is ended, and the test sees the signal instead of hanging too.
        alarm(120);
        // An installation goes into the test's home, never the user's desktop.
        setenv("XDG_DATA_HOME", HomePath("xdg").c_str(), 1);
        // The pointers refer into program and args, which stay alive until execv replaces the
        // process. The const_cast is there only for execv's signature.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The pending alarm survives execv, so the time limit also covers the program that now
        // takes over.
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output that the
        // child copied from the test process, which exit would run and write a second time.
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    // A failed fork gives -1, which must not reach waitpid, where it would mean any child. A
    // normal exit with 0 gives 0; a run ended by SIGALRM (signal 14) gives 128 + 14 = 142.
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

ChildRun Player(const std::vector<std::string>& args)
{
    return RunProgram(glimmora::test::BuiltFile("kdplayer"), args);
}

// What a test wants different from the plain package that WritePackage builds. With the defaults
// it holds four slides and has no password block.
struct PackageRecipe {
    DWORD mode = kStoreInPackage;
    int slides = 4;
    // Not owned: the block must stay alive until WritePackage has returned.
    const BYTE* password = nullptr;
    // Changes the finished general settings just before they are written, so a test can store
    // bytes that the builder itself would not produce.
    std::function<void(std::vector<BYTE>&)> general;
    // Called with the zero-based slide number after the defaults are filled in and before the
    // slide is added, so it can override any of them.
    std::function<void(int, ShowPackageSlide&)> slide;
};

// Writes the package in the writer's order: create, streams, begin slides, each slide, close.
// Failures are recorded with EXPECT, so the path comes back even then and the player's run shows
// what followed.
std::string WritePackage(const std::string& name, const PackageRecipe& recipe = {})
{
    const std::string path = HomePath(name);
    ShowPackageSettings settings;
    settings.storageMode = recipe.mode;
    settings.titleText = "Harbour";
    settings.authorText = "Ann";
    // The test that saves show options for the player gives them this same created time; keep the
    // two values alike.
    settings.createdTime = 0x01C7648B00000000ull;
    CSlideShowProfile profile(FALSE);
    std::vector<BYTE> general = BuildShowGeneral(profile, settings, recipe.password);
    if (recipe.general)
        recipe.general(general);
    CShowPackageWriter writer;
    EXPECT_EQ(writer.Create(path.c_str()), 0u);
    EXPECT_EQ(writer.WriteStreams(general, nullptr, BuildShowTransitions(profile)), S_OK);
    EXPECT_EQ(writer.BeginSlides(settings), S_OK);
    for (int n = 0; n < recipe.slides; ++n) {
        ShowPackageSlide s;
        s.path.Format("boat%d.jpg", n);
        s.hasCaption = TRUE;
        // The line break is deliberate: ListsEveryItemOfAShow checks that the player prints "Boat
        // 0 at dawn" on the item's own line.
        s.caption.Format("Boat %d\nat dawn", n);
        s.size = 1000u + static_cast<DWORD>(n);
        s.format = 10;
        s.width = 800;
        s.height = 600;
        s.bitsPerPixel = 24;
        // These 64 equal bytes are no picture. Listing works all the same and reports the recorded
        // 800 x 600, while playing fails on every slide, which the broken.kds run relies on.
        s.image = std::vector<BYTE>(64, static_cast<BYTE>(n));
        if (recipe.slide)
            recipe.slide(n, s);
        EXPECT_EQ(writer.AddSlide(s), S_OK);
    }
    writer.Close();
    return path;
}

// The lines of out that keep says to keep.
std::vector<std::string> Lines(const std::string& out, bool (*keep)(const std::string&))
{
    std::vector<std::string> lines;
    size_t from = 0;
    // A final newline adds no empty line, and a last line without one is still taken. For "a\nb",
    // the first pass takes "a" and moves to 2; the second finds no newline, takes "b" up to 3,
    // moves to 4 and stops.
    while (from < out.size()) {
        size_t end = out.find('\n', from);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(from, end - from);
        if (keep(line))
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// The lines of out that list an item ("  n/N  ...").
std::vector<std::string> ItemLines(const std::string& out)
{
    // Lines takes a plain function pointer, so this lambda must not capture anything.
    return Lines(out, [](const std::string& line) {
        // rfind with position 0 looks only at the start of the line, so it works as a prefix test.
        // Music lines share the indent and would pass as items if they held a slash, hence the
        // separate exclusion.
        return line.rfind("  ", 0) == 0 && line.find('/') != std::string::npos
            && line.rfind("  music", 0) != 0;
    });
}

// A copy of the real player carrying package, made by the export's own copier.
std::string PlayerCopy(const std::string& package, const std::string& name)
{
    const std::string copy = HomePath(name);
    EXPECT_TRUE(MakePlayerCopy(
        glimmora::test::BuiltFile("kdplayer").c_str(), package.c_str(), copy.c_str(), 77));
    // Without the execute bit execv would fail and the run would end with 127. The write bit is
    // needed too, because DamagedCopiesAreRefused changes the copy in place.
    chmod(copy.c_str(), 0700);
    return copy;
}

TEST(PlayerCommandLine, SwitchesAreWholeWords)
{
    struct Case {
        std::vector<std::string> words;
        const char* path;
        bool install, uninstall, silent, screensaver;
    };
    // Only an exact, case-sensitive word counts as a switch: a path that starts with or contains
    // one stays a path, and so does "/INSTALL". Surrounding quotes are removed as a pair, so a
    // lone quote is kept. Switches can be combined.
    const Case cases[] = {
        { { "/shows/a.kds" }, "/shows/a.kds", false, false, false, false },
        { { "\"/shows/a b.kds\"" }, "/shows/a b.kds", false, false, false, false },
        { { "\"" }, "\"", false, false, false, false },
        { { "/silent/uninstall/x.kds" }, "/silent/uninstall/x.kds", false, false, false, false },
        { { "/shows/install.kds" }, "/shows/install.kds", false, false, false, false },
        { { "/install", "/uninstall" }, "", true, true, false, false },
        { { "/uninstall", "/silent" }, "", false, true, true, false },
        { { "/screensaver" }, "", false, false, false, true },
        { { "/INSTALL" }, "/INSTALL", false, false, false, false },
    };
    for (const Case& c : cases) {
        const PlayerCommandLine line = ParsePlayerCommandLine(c.words);
        EXPECT_EQ(line.showPath, CString(c.path)) << c.words[0];
        EXPECT_EQ(line.install != FALSE, c.install) << c.words[0];
        EXPECT_EQ(line.uninstall != FALSE, c.uninstall) << c.words[0];
        EXPECT_EQ(line.silent != FALSE, c.silent) << c.words[0];
        EXPECT_EQ(line.screensaver != FALSE, c.screensaver) << c.words[0];
        EXPECT_TRUE(line.error.empty()) << c.words[0];
    }
    // A command line names at most one show; a second path is reported as an error and does not
    // replace the first.
    EXPECT_FALSE(ParsePlayerCommandLine({ "a.kds", "b.kds" }).error.empty());
}

TEST(PlayerProgram, ListsEveryItemOfAShow)
{
    const std::string path = WritePackage("harbour.kds");
    const ChildRun run = Player({ path });
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Harbour by Ann"), std::string::npos) << run.out;
    const std::vector<std::string> items = ItemLines(run.out);
    ASSERT_EQ(items.size(), 4u) << run.out;
    for (size_t i = 0; i < items.size(); ++i) {
        // Items count from 1 while the file names count from 0, so the first line must begin with
        // "  1/4  boat0.jpg  800 x 600".
        EXPECT_EQ(items[i].rfind("  " + std::to_string(i + 1) + "/4  boat" + std::to_string(i)
                          + ".jpg  800 x 600",
                      0),
            0u)
            << items[i];
        EXPECT_NE(items[i].find("Boat " + std::to_string(i) + " at dawn"), std::string::npos)
            << "a caption's line break stays on the item's line: " << items[i];
    }

    // Beside-the-show files that are not there are named as missing.
    PackageRecipe folders;
    // WritePackage writes no picture files beside the package, so every picture of this show is
    // absent. The player must still list the show and end with 0.
    folders.mode = kStoreInSubfolders;
    const ChildRun beside = Player({ WritePackage("beside.kds", folders) });
    EXPECT_EQ(beside.code, 0) << beside.err;
    EXPECT_NE(beside.out.find("(missing: "), std::string::npos) << beside.out;
}

bool IsShownLine(const std::string& line)
{
    return line.rfind("shown ", 0) == 0;
}

bool IsFailedLine(const std::string& line)
{
    return line.rfind("failed ", 0) == 0;
}

TEST(PlayerProgram, PlaysAShowFromItsFirstSlideToItsLast)
{
    PackageRecipe recipe;
    recipe.slides = 3;
    recipe.slide = [](int n, ShowPackageSlide& s) {
        // Real JPEGs this time, 32, 40 and 48 pixels wide, so that a slide shown with another's
        // picture would give itself away by its size.
        s.image = SolidJpeg(32 + 8 * n, 24, 0x010101u * static_cast<DWORD>(60 * n));
        s.width = static_cast<DWORD>(32 + 8 * n);
        s.height = 24;
    };
    const std::string path = WritePackage("played.kds", recipe);
    // The show's remembered options: every change a fade.
    ShowSettings options;
    options.Reset();
    options.created = 0x01C7648B00000000ull;
    options.options.show |= kShowTransitions;
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ASSERT_FALSE(list.empty());
    // With the chosen order and a single chosen entry, list[0] is the one transition left to use,
    // so its name can be expected on every shown line.
    options.options.transforms.words[1] = kOrderChosen;
    SetChosenTransition(options.options.transforms, TransitionEntry { 0, list[0].clsid, 0, 8 });
    // The options reach the player through what is saved here, as it runs in a process of its own;
    // the save must therefore come before the run.
    SavePlayerSettings(options, FALSE);

    const ChildRun run = Player({ path });
    EXPECT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> shown = Lines(run.out, IsShownLine);
    ASSERT_EQ(shown.size(), 3u) << run.out << run.err;
    for (size_t i = 0; i < shown.size(); ++i) {
        // For i = 1 the line must begin with "shown 2 of 3: boat1.jpg, 40 x 24".
        const std::string expected = "shown " + std::to_string(i + 1) + " of 3: boat"
            + std::to_string(i) + ".jpg, " + std::to_string(32 + 8 * i) + " x 24";
        EXPECT_EQ(shown[i].rfind(expected, 0), 0u) << shown[i];
        EXPECT_NE(shown[i].find("[" + std::string(list[0].name) + "]"), std::string::npos)
            << shown[i];
    }
    EXPECT_NE(run.out.find("played 3 of 3 slides"), std::string::npos) << run.out;

    // Pictures that cannot be decoded are named, and the show goes on to its end.
    const ChildRun broken = Player({ WritePackage("broken.kds") });
    EXPECT_EQ(broken.code, 0) << broken.err;
    EXPECT_EQ(Lines(broken.out, IsFailedLine).size(), 4u) << broken.out;
    EXPECT_NE(broken.out.find("played 0 of 4 slides"), std::string::npos) << broken.out;
}

TEST(PlayerProgram, APlayerCopyPlaysItsOwnShowWhateverItIsTold)
{
    // The copier fills in the record behind the first marker of the program: the player's
    // record must be the only one.
    const std::string program = ReadFileBytes(glimmora::test::BuiltFile("kdplayer"));
    const std::string marker = "\xC7\x92\xE5\xB5\xED\x07\x1A\xF3";
    const size_t first = program.find(marker);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(program.find(marker, first + 1), std::string::npos);

    const std::string copy = PlayerCopy(WritePackage("harbour.kds"), "harbour-player");
    // Run once without arguments and once with the path of a show that does not exist. A copy that
    // obeyed the path could not list the four items of its own show.
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { {}, { HomePath("elsewhere.kds") } }) {
        const ChildRun run = RunProgram(copy, args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(ItemLines(run.out).size(), 4u) << run.out << run.err;
    }
}

// Writes data into the file at path at offset at, and gives the file size bytes.
void WriteAt(const std::string& path, size_t at, const std::string& data, size_t size)
{
    // Opened without O_CREAT or O_TRUNC, so the bytes around the change and the copy's permissions
    // stay as they are.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, data.data(), data.size(), static_cast<off_t>(at)),
        static_cast<ssize_t>(data.size()));
    // Done after the write, so one call serves both ways: it cuts the file when size is smaller,
    // and leaves it alone when the write has already brought it to its full length.
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    // The copy must be closed before it is run, since Linux refuses to execute a file that is open
    // for writing.
    close(fd);
}

TEST(PlayerProgram, DamagedCopiesAreRefused)
{
    const std::string copy = PlayerCopy(WritePackage("harbour.kds"), "harbour-player");
    // The undamaged copy in memory, from which each case is mended.
    const std::string bytes = ReadFileBytes(copy);
    const size_t marker = bytes.find("\xC7\x92\xE5\xB5\xED\x07\x1A\xF3");
    ASSERT_NE(marker, std::string::npos);

    // Each case damages the copy in place (bytes written at a place, or the copy cut short
    // there) and the copy is mended after its run: a whole damaged copy of the program
    // written for each case cost more processor time than the runs themselves.
    struct Case {
        const char* what;
        size_t at;
        std::string damage; // written at at; none: the copy ends at at
        int code;
        const char* message;
    };
    // A place 4096 bytes behind the marker, still among the program's own bytes and not at the
    // attached show.
    const DWORD onProgram = static_cast<DWORD>(marker + 4096);
    // The strings are built with an explicit length because some hold zero bytes, at which a plain
    // C string would end.
    const Case cases[] = {
        { "offset past the end", marker + 12, std::string("\xF0\xFF\xFF\x7F", 4), kRefused,
            "cannot play the show attached" },
        { "offset into the program", marker + 12, std::string("\x10\0\0\0", 4), kRefused,
            "cannot play the show attached" },
        { "offset on program bytes", marker + 12,
            std::string(reinterpret_cast<const char*>(&onProgram), 4), kRefused, "cannot play" },
        { "a damaged marker", marker + 2,
            std::string(1, static_cast<char>(bytes[marker + 2] ^ 0x40)), kRefused,
            "record that says where the attached show begins is damaged" },
        { "the attached show cut short", bytes.size() - 3000, "", kRefused, "cannot play" },
    };
    for (const Case& c : cases) {
        // Empty damage writes nothing and only cuts: the file then ends at c.at, here losing its
        // last 3000 bytes. In the other cases the size stays the same.
        WriteAt(copy, c.at, c.damage, c.damage.empty() ? c.at : bytes.size());
        const ChildRun run = RunProgram(copy, {});
        // The checks must be EXPECT, not ASSERT: the mending below has to happen even after a
        // failure, or the next case would start from a damaged copy.
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_TRUE(ItemLines(run.out).empty()) << c.what;
        // One damaged byte needs one byte back; after a cut, npos makes substr return the whole
        // lost tail.
        const size_t damaged = c.damage.empty() ? std::string::npos : c.damage.size();
        WriteAt(copy, c.at, bytes.substr(c.at, damaged), bytes.size());
    }
}

TEST(PlayerProgram, HostileShowsAreRefusedWithTheirReason)
{
    BYTE psw[128];
    ASSERT_TRUE(BuildShowPasswordBlock("secret", DefaultShowPasswordParameters(), psw));
    struct Case {
        const char* what;
        PackageRecipe recipe;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({ "settings past their data", {}, "general settings are damaged" });
    // Overwrites four bytes in place and keeps the stream's length, so the value inside is wrong
    // and not the amount of data.
    cases.back().recipe.general = [](std::vector<BYTE>& g) {
        g[16] = 0xF0;
        g[17] = 0xFF;
        g[18] = 0xFF;
        g[19] = 0x7F;
    };
    cases.push_back({ "a slide climbing out", {}, "outside the show" });
    cases.back().recipe.slide = [](int n, ShowPackageSlide& s) {
        // Only the last of the four slides is bad. As no item line may appear at all, the player
        // has to check the whole show before it lists the first item.
        if (n == 3)
            s.path = "..\\..\\..\\etc\\passwd";
    };
    cases.push_back({ "a locked show", {}, "locked with a password" });
    // The recipe keeps only this pointer; psw belongs to the test and outlives the runs below.
    cases.back().recipe.password = psw;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ChildRun run
            = Player({ WritePackage("hostile" + std::to_string(i) + ".kds", c.recipe) });
        EXPECT_EQ(run.code, kRefused) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_TRUE(ItemLines(run.out).empty()) << c.what;
    }

    const std::string garbage = HomePath("garbage.kds");
    WriteFileBytes(garbage, std::string(10000, '\x5A'));
    // The first file exists but is no package, the second was never written; both must end with
    // the same code and message.
    for (const std::string& path : { garbage, HomePath("none.kds") }) {
        const ChildRun run = Player({ path });
        EXPECT_EQ(run.code, kRefused) << "a script tells a refused show from a played one\n"
                                      << run.err;
        EXPECT_NE(run.err.find("cannot play"), std::string::npos) << run.err;
    }
}

TEST(PlayerProgram, ExitCodesOfTheCommandLine)
{
    EXPECT_EQ(Player({}).code, 1) << "no show, and no chooser to ask";
    const ChildRun install = Player({ "/install" });
    // The code 1 does not mean that installing failed: the files it wrote are checked next.
    EXPECT_EQ(install.code, 1) << install.err;
    // The desktop entry runs this very program on a show.
    const std::string entry = ReadFileBytes(HomePath("xdg/applications/glimmora-player.desktop"));
    // The path is quoted so that one with spaces stays a single word; %f is where the desktop puts
    // the file being opened.
    EXPECT_NE(
        entry.find(std::string("Exec=\"") + glimmora::test::BuiltFile("kdplayer") + "\" %f\n"),
        std::string::npos)
        << entry;
    EXPECT_NE(ReadFileBytes(HomePath("xdg/mime/packages/glimmora-slideshow.xml")).find("*.kds"),
        std::string::npos);
    const ChildRun uninstall = Player({ "/uninstall", "/silent" });
    EXPECT_EQ(uninstall.code, 1);
    EXPECT_TRUE(uninstall.out.empty()) << uninstall.out; // silent
    // access returns 0 for a file that exists, so any other result means the uninstall removed the
    // entry that the install above had written.
    EXPECT_NE(access(HomePath("xdg/applications/glimmora-player.desktop").c_str(), F_OK), 0);
    EXPECT_EQ(Player({ "a.kds", "b.kds" }).code, 1);
    const ChildRun help = Player({ "--help" });
    EXPECT_EQ(help.code, 1);
    EXPECT_NE(help.out.find("usage: kdplayer"), std::string::npos);

    // One player at a time: a second ends at once with ERROR_ALREADY_EXISTS's code.
    HANDLE running = CreateMutex(nullptr, FALSE, "GlimmoraPlayer");
    ASSERT_TRUE(running);
    const ChildRun second = Player({ WritePackage("harbour.kds") });
    // A parent process sees only the low eight bits of an exit code, so the expected value is cut
    // down in the same way.
    EXPECT_EQ(second.code, static_cast<int>(kExitAlreadyRunning & 0xFF));
    EXPECT_NE(second.err.find("another player is running"), std::string::npos);
    EXPECT_TRUE(ItemLines(second.out).empty());
    // The last run plays the same package once the mutex is gone, which shows that the mutex alone
    // had stopped the second player.
    CloseHandle(running);
    EXPECT_EQ(Player({ HomePath("harbour.kds") }).code, 0);
}

TEST(PlayerProgram, ASlideThatIsNotARegularFileIsSkipped)
{
    // Pictures beside the show, the second a named pipe nobody writes to: opening it for
    // reading would wait for a writer for ever.
    TestShow show;
    show.slides = 3;
    show.onDisk = true;
    const std::string path = WriteTestShow(HomePath("pipes.kds"), show);
    const std::string pipe = HomePath("images/boat1.jpg");
    // mkfifo fails if the name is taken, so the picture has to go first.
    ASSERT_EQ(unlink(pipe.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    const ChildRun run = Player({ path });
    // A player that waited on the pipe would be ended by RunProgram's alarm and give 142 here.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Lines(run.out, IsShownLine).size(), 2u) << run.out << run.err;
    const std::vector<std::string> failed = Lines(run.out, IsFailedLine);
    ASSERT_EQ(failed.size(), 1u) << run.out;
    // boat1.jpg is the second slide, as names count from 0 and slides from 1; the slides before
    // and after it are the two shown.
    EXPECT_EQ(failed[0].rfind("failed 2 of 3: boat1.jpg", 0), 0u) << failed[0];
}

} // namespace
