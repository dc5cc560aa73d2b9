// Loading through the file loader program: a clean load and the in-process list that follows
// it, a damaged file ending the loader with its error code while this process goes on, a
// loader that crashes, and a hung loader killed after the time-out.
#include "imagefile/out_of_process_loading.h"

#include "core/compound_file.h"
#include "imagefile/kit_page.h"
#include "imagefile/loader_request.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace glimmora::test;

// The tests that want a real decode pass this path; the others pass a shell script or a path that
// does not exist, so the result tells which route the load took.
const std::string kLoader = glimmora::test::BuiltFile("KdFLoad");

// Writes a white 64 x 20 picture at 24 bits with ink on the even columns of row 5, so (5, 0) is
// ink and (5, 1) is white for the checks that follow. A second call with the same name replaces
// the file. The checks are EXPECT because an ASSERT cannot be used in a function that returns a
// value.
std::string SaveFax(const std::string& name, COLORREF ink)
{
    KitBitmap bitmap {};
    EXPECT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 64, 20, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, RGB(255, 255, 255));
    for (LONG x = 0; x < 64; x += 2)
        KitPutPixelColor(&bitmap, 5, x, ink);
    const std::string path = HomePath(name);
    EXPECT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_BMP, 1, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
    return path;
}

// A record sized as the file information gives it.
struct Target {
    KitBitmap bitmap {};
    Target() { KitInitBitmap(&bitmap, 64, 20, 1); }
    // Frees the record even when a failed ASSERT leaves the test early.
    ~Target() { KitFreeBitmap(&bitmap); }
};

// The shebang line and the execute permission let the script be started in the loader's place like
// a program.
std::string Script(const std::string& name, const std::string& body)
{
    const std::string path = HomePath(name);
    WriteFileBytes(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

TEST(OutOfProcessLoading, CleanLoadThenInProcess)
{
    // The list is static and outlives a test. An entry left over for the same path could send this
    // load in process, past the loader.
    InProcessLoadList::Clear();
    const std::string fax = SaveFax("page.bmp", RGB(0, 0, 0));
    Target first;
    int exit = 99;
    ASSERT_EQ(LoadThroughFileLoader(kLoader.c_str(), fax.c_str(), &first.bitmap, 20000, &exit), 1);
    EXPECT_EQ(exit, kLoaderDone);
    EXPECT_EQ(KitGetPixelColor(&first.bitmap, 5, 0), RGB(0, 0, 0));
    EXPECT_EQ(KitGetPixelColor(&first.bitmap, 5, 1), RGB(255, 255, 255));
    EXPECT_TRUE(InProcessLoadList::Contains(fax.c_str()));

    // Listed and unchanged: no loader is needed.
    Target second;
    // The loader path does not exist, so the 1 can only come from loading in this process.
    ASSERT_EQ(
        LoadThroughFileLoader("/nonexistent/KdFLoad", fax.c_str(), &second.bitmap, 1000, nullptr),
        1);
    EXPECT_EQ(KitGetPixelColor(&second.bitmap, 5, 0), RGB(0, 0, 0));

    // A changed file goes out of process again.
    SaveFax("page.bmp", RGB(0, 0, 0));
    WriteFileBytes(fax, ReadFileBytes(fax) + "tail");
    EXPECT_FALSE(InProcessLoadList::Contains(fax.c_str()));
    Target third;
    // With no loader to start, 0 shows that the listing made before the change is no longer used.
    EXPECT_EQ(
        LoadThroughFileLoader("/nonexistent/KdFLoad", fax.c_str(), &third.bitmap, 1000, nullptr),
        0);
}

TEST(OutOfProcessLoading, DamagedFileEndsTheLoaderOnly)
{
    InProcessLoadList::Clear();
    // The two signature bytes are right and the 60 bytes after them are all 0xFF, so the file
    // looks like a BMP but no header field holds a usable value.
    WriteFileBytes(HomePath("damaged.bmp"), std::string("BM") + std::string(60, '\xFF'));
    Target target;
    int exit = 0;
    EXPECT_EQ(LoadThroughFileLoader(
                  kLoader.c_str(), HomePath("damaged.bmp").c_str(), &target.bitmap, 20000, &exit),
        0);
    EXPECT_EQ(exit, kLoaderNoInformation);
    EXPECT_FALSE(InProcessLoadList::Contains(HomePath("damaged.bmp").c_str()));

    // A loader that dies from a signal leaves this process running, too.
    const std::string crashing = Script("crash.sh", "kill -SEGV $$\n");
    const std::string fax = SaveFax("page.bmp", RGB(0, 0, 0));
    // In the script, $$ is its own process id, so it ends by SIGSEGV and not with an exit code.
    // The fax itself is good: the 0 is due to the loader's death alone, and the path must stay off
    // the list or the next load would run in this process.
    EXPECT_EQ(
        LoadThroughFileLoader(crashing.c_str(), fax.c_str(), &target.bitmap, 20000, nullptr), 0);
    EXPECT_FALSE(InProcessLoadList::Contains(fax.c_str()));

    // Refused before anything runs.
    EXPECT_EQ(LoadThroughFileLoader(kLoader.c_str(), "", &target.bitmap, 1000, nullptr), -13);
    EXPECT_EQ(LoadThroughFileLoader(kLoader.c_str(), fax.c_str(), nullptr, 1000, nullptr), -13);
    // One slash and 300 letters make 301 characters, which gives the same -13 as the empty path
    // and the null bitmap.
    const std::string longPath = "/" + std::string(300, 'p');
    EXPECT_EQ(
        LoadThroughFileLoader(kLoader.c_str(), longPath.c_str(), &target.bitmap, 1000, nullptr),
        -13);
}

TEST(OutOfProcessLoading, HungLoaderIsKilledAfterTheTimeOut)
{
    InProcessLoadList::Clear();
    const std::string pidFile = HomePath("loader.pid");
    // The shell writes its own process id and exec then turns that same process into sleep.
    // Without exec, sleep would be a child with another id, and the check below would look at the
    // wrong process.
    const std::string hung = Script("hung.sh", "echo $$ > " + pidFile + "\nexec sleep 600\n");
    const std::string fax = SaveFax("page.bmp", RGB(0, 0, 0));
    Target target;
    EXPECT_EQ(LoadThroughFileLoader(hung.c_str(), fax.c_str(), &target.bitmap, 300, nullptr), 0);
    // std::stol stops at the newline that echo adds. It throws when the file is empty, so the
    // script must have got as far as its echo before the time-out.
    const pid_t pid = pid_t(std::stol(ReadFileBytes(pidFile)));
    // For 0 or a negative id, kill addresses process groups, so the probe below would say nothing
    // about the loader.
    ASSERT_GT(pid, 0);
    errno = 0;
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that has not
    // been waited for still exists, so ESRCH needs the loader to be both killed and reaped by the
    // time the load returns.
    EXPECT_EQ(kill(pid, 0), -1); // the loader is gone
    EXPECT_EQ(errno, ESRCH);
}

TEST(OutOfProcessLoading, PageReachesTheLoader)
{
    // The loader reads the page of the thread's kit page; page 2 of a one-page file fails
    // there and nothing is listed.
    InProcessLoadList::Clear();
    const std::string fax = SaveFax("one.bmp", RGB(0, 0, 0));
    // The object has a name so that it lives through the load below; an unnamed temporary would be
    // destroyed at the end of this line.
    KitPageScope page(2);
    Target target;
    int exit = 0;
    EXPECT_EQ(LoadThroughFileLoader(kLoader.c_str(), fax.c_str(), &target.bitmap, 20000, &exit), 0);
    EXPECT_NE(exit, kLoaderDone);
}

// An AWD-shaped compound file: the display order's names and the document storages.
std::string WriteAwd(
    const std::string& name, const std::string& order, const std::vector<std::string>& documents)
{
    // The order goes into the stream "Display Order" under Persistent Information and Global
    // Information, and each document becomes an empty storage under Documents, since only the
    // names matter here.
    const std::string path = HomePath(name);
    IStorage* root = CreateStorageFile(path.c_str());
    EXPECT_NE(root, nullptr);
    IStorage* persistent = CreateSubStorage(root, "Persistent Information");
    IStorage* global = CreateSubStorage(persistent, "Global Information");
    IStream* stream = CreateStorageStream(global, "Display Order");
    WriteStorageStream(stream, order.data(), DWORD(order.size()));
    IStorage* docs = CreateSubStorage(root, "Documents");
    for (const std::string& document : documents)
        ReleaseStorageObject(CreateSubStorage(docs, document.c_str()));
    // The children are released before the root is committed, and the root goes last, so the file
    // is finished when its path is handed back.
    for (IUnknown* object : std::initializer_list<IUnknown*> { stream, global, persistent, docs })
        ReleaseStorageObject(object);
    CommitStorage(root);
    ReleaseStorageObject(root);
    return path;
}

TEST(OutOfProcessLoading, DisplayPagesMapToTheFilesOrder)
{
    using namespace std::string_literals;
    // Each name ends with a zero and one more zero closes the list; the s suffix keeps those zeros
    // in the string. Display page 1 is 1F, the third of the three documents, so it maps to 3, and
    // display page 2 is 0A, the first, so it maps to 1. Page 0 is taken as page 1.
    const std::string awd
        = WriteAwd("fax.awd", "1F.doc\0"s + "0A.doc\0"s + "\0"s, { "0A", "10", "1F" });
    EXPECT_EQ(MapAwdDisplayPage(awd.c_str(), 1), 3);
    EXPECT_EQ(MapAwdDisplayPage(awd.c_str(), 0), 3);
    EXPECT_EQ(MapAwdDisplayPage(awd.c_str(), 2), 1);
    EXPECT_EQ(MapAwdDisplayPage(awd.c_str(), 5), 5); // no such name
    struct Case {
        const char* what;
        std::string order;
        std::vector<std::string> documents;
    };
    // Each case must give page 1 back unchanged. In the third, 1F stands behind 0A and would map
    // to a later page, but the one name without a number, "zz", is enough to drop the mapping.
    const Case kKept[] = {
        { "no number in the name", "page.doc\0\0"s, { "0A" } },
        { "no equal document", "1E.doc\0\0"s, { "0A", "1F" } },
        { "a document without a number", "1F.doc\0\0"s, { "0A", "zz", "1F" } },
        { "order not closed by two zeros", "1F.doc\0"s, { "1F" } },
    };
    for (const Case& c : kKept)
        EXPECT_EQ(MapAwdDisplayPage(WriteAwd("kept.awd", c.order, c.documents).c_str(), 1), 1)
            << c.what;
    // A file that is no compound file, and one that does not exist, leave the page number as it
    // is.
    EXPECT_EQ(MapAwdDisplayPage(SaveFax("plain.bmp", RGB(0, 0, 0)).c_str(), 2), 2);
    EXPECT_EQ(MapAwdDisplayPage(HomePath("missing.awd").c_str(), 4), 4);
}

} // namespace
