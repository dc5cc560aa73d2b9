// tests/platform/spool/cups_test.cpp
//
// The spooler over a CUPS server of the test's own (tests/support/cups_test_server.h) with one
// queue that writes what it receives to a file. The queue is listed with its capabilities, receives
// a PDF job, and a queue removed between listing and printing fails the job cleanly. Skipped,
// saying why, where cupsd is not installed or will not start.
#include "platform/spool/spool.h"

#include "tests/support/cups_test_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

using glimmora::test::RunTool;

namespace {

// The queue is created, listed, printed to and removed under this one name. OpenPrinterA() takes a
// non-const LPSTR, hence the casts at its calls.
const char* const kQueue = "GlimmoraTest";

// A failed stat() for whatever reason reads as "not there", not only a missing file.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// googletest builds a fresh fixture for each test, so each one starts and stops a server of its
// own and a queue removed by one test is back for the next.
class Cups : public ::testing::Test {
protected:
    // GTEST_SKIP() returns from here and the test body is then not run, but TearDown() still is,
    // even when Start() failed.
    void SetUp() override
    {
        std::string why;
        if (!m_server.Start(&why))
            GTEST_SKIP() << why;
        m_dir = m_server.Folder();
        m_socket = m_server.Socket();
        m_lpadmin = m_server.Lpadmin();
        std::string said;
        if (!m_server.AddFileQueue(kQueue, "job.pdf", &said))
            GTEST_SKIP() << "cupsd did not take a queue: " << said;
        // Set before the refresh, because the CUPS library finds its server through this variable:
        // the printer list has to be read from the test's server.
        setenv("CUPS_SERVER", m_socket.c_str(), 1);
        glimmora::spool::RefreshPrinters();
    }

    void TearDown() override
    {
        // Unset before the refresh, so that the list read for later tests no longer comes from
        // this server, which is stopped last.
        unsetenv("CUPS_SERVER");
        glimmora::spool::RefreshPrinters();
        m_server.Stop();
    }

    // Waits for cupsd to write the job's file and end the job; the file's path, or empty.
    std::string WaitForOutput() { return m_server.WaitForOutput(kQueue, "job.pdf"); }

    glimmora::test::CupsTestServer m_server;
    // Path of the lpadmin tool, with which a test removes the queue behind the spooler's back.
    std::string m_lpadmin;
    // The server's folder; the tests read out/ for the printed file and log/ for cupsd's messages.
    std::string m_dir;
    std::string m_socket;
};

} // namespace

TEST_F(Cups, TheQueueIsListedWithItsCapabilities)
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kQueue), &printer, nullptr));
    DWORD needed = 0;
    // The first call has no buffer and only reports the bytes needed; the second fills it. The
    // strings of PRINTER_INFO_2A lie in the same buffer, so info is good only as long as buffer
    // is.
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_NE(std::string(info->pPortName).find("/out/job.pdf"), std::string::npos);
    EXPECT_STREQ(info->pDriverName, "Glimmora Test PDF");
    ClosePrinter(printer);

    // Without an output buffer DeviceCapabilitiesA() returns the number of entries. Checking it
    // first keeps an error of -1 from becoming a vector size, and makes ids[1] valid.
    const int papers = DeviceCapabilitiesA(kQueue, nullptr, DC_PAPERS, nullptr, nullptr);
    ASSERT_EQ(papers, 2);
    std::vector<WORD> ids(papers);
    DeviceCapabilitiesA(kQueue, nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), nullptr);
    EXPECT_EQ(ids[0], DMPAPER_A4) << "the queue's default paper comes first";
    EXPECT_EQ(ids[1], DMPAPER_LETTER);

    const int resolutions
        = DeviceCapabilitiesA(kQueue, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr);
    std::vector<LONG> pairs(resolutions * 2);
    DeviceCapabilitiesA(
        kQueue, nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(pairs.data()), nullptr);
    ASSERT_EQ(resolutions, 2);
    // Each resolution is a pair of LONGs, horizontal then vertical, so index 0 is the first one's
    // horizontal value and index 2 the second one's.
    EXPECT_EQ(pairs[0], 300);
    EXPECT_EQ(pairs[2], 600);

    const int bins = DeviceCapabilitiesA(kQueue, nullptr, DC_BINS, nullptr, nullptr);
    std::vector<WORD> binIds(bins);
    DeviceCapabilitiesA(kQueue, nullptr, DC_BINS, reinterpret_cast<LPSTR>(binIds.data()), nullptr);
    EXPECT_NE(std::find(binIds.begin(), binIds.end(), WORD(DMBIN_AUTO)), binIds.end());
    EXPECT_NE(std::find(binIds.begin(), binIds.end(), WORD(DMBIN_MANUAL)), binIds.end());

    // The margins of the description: 1/4 inch at the sides, 1/2 inch at top and bottom.
    HDC ic = CreateICA(nullptr, kQueue, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    // At 300 dots per inch 1/4 inch is 75 pixels and 1/2 inch 150. The printable width lacks both
    // side margins, 2 x 75 = 150. The tolerances leave room for rounding.
    EXPECT_NEAR(GetDeviceCaps(ic, PHYSICALOFFSETX), 75, 2);
    EXPECT_NEAR(GetDeviceCaps(ic, PHYSICALOFFSETY), 150, 2);
    EXPECT_NEAR(GetDeviceCaps(ic, HORZRES), GetDeviceCaps(ic, PHYSICALWIDTH) - 150, 3);
    DeleteDC(ic);
}

TEST_F(Cups, TheQueueReceivesAJobAsPdf)
{
    HDC dc = CreateDCA(nullptr, kQueue, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc { sizeof(DOCINFOA), "Glimmora", nullptr, nullptr, 0 };
    ASSERT_GT(StartDocA(dc, &doc), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        Rectangle(dc, 100, 100, 400, 400 + page * 100);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string out = WaitForOutput();
    std::string jobs;
    // Asked before the assertion so that its message can show what became of the job; the exit
    // status of lpstat does not matter here.
    RunTool({ "lpstat", "-h", m_socket, "-W", "all", "-l", "-o" }, &jobs);
    ASSERT_FALSE(out.empty()) << "the queue wrote nothing; its jobs:\n"
                              << jobs << "cupsd said:\n"
                              << glimmora::test::ReadFileBytes(m_dir + "/log/error_log");
    // Delivery is already proved at this point, so without pdfinfo the test passes instead of
    // being skipped.
    if (!glimmora::test::HaveTool("pdfinfo"))
        return;
    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "2") << info;
    // A4 in points: 210 / 25.4 x 72 = 595.276 and 297 / 25.4 x 72 = 841.89.
    EXPECT_EQ(glimmora::test::ToolField(info, "Page size"), "595.276 x 841.89 pts (A4)") << info;
}

TEST_F(Cups, AQueueRemovedAfterListingFailsTheJobCleanly)
{
    // Two DCs cover two moments: this one has a page open when the queue disappears, while the
    // other was made in time but starts its document too late.
    HDC before = CreateDCA(nullptr, kQueue, nullptr, nullptr);
    ASSERT_NE(before, nullptr);
    DOCINFOA doc { sizeof(DOCINFOA), "Glimmora", nullptr, nullptr, 0 };
    ASSERT_GT(StartDocA(before, &doc), 0);
    ASSERT_GT(StartPage(before), 0);
    HDC after = CreateDCA(nullptr, kQueue, nullptr, nullptr);
    ASSERT_NE(after, nullptr) << "the list is still the one read before";

    ASSERT_EQ(RunTool({ m_lpadmin, "-h", m_socket, "-x", kQueue }), 0);

    // Ending a page still works without the queue; the loss shows at EndDoc(), when the job is to
    // be handed over.
    EXPECT_GT(EndPage(before), 0);
    EXPECT_EQ(EndDoc(before), SP_ERROR) << "the finished job has nowhere to go";
    DeleteDC(before);
    // Cleared so that the code checked below can only come from this StartDocA().
    SetLastError(0);
    EXPECT_EQ(StartDocA(after, &doc), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    DeleteDC(after);
    HANDLE printer = nullptr;
    // The test itself has not called RefreshPrinters() since the removal, yet the name must no
    // longer open.
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>(kQueue), &printer, nullptr));

    // Nothing of either job is left among the spooler's temporary files.
    int leftovers = 0;
    // A folder that cannot be opened counts as having no leftovers. The 10 is the length of
    // "print-job-".
    if (DIR* dir = opendir((glimmora::test::TempHome() + "/run").c_str())) {
        while (dirent* e = readdir(dir))
            leftovers += std::strncmp(e->d_name, "print-job-", 10) == 0;
        closedir(dir);
    }
    EXPECT_EQ(leftovers, 0);
    EXPECT_FALSE(Exists(m_dir + "/out/job.pdf"));
}
