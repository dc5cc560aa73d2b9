// tests/platform/spool/cups_test.cpp
//
// The spooler over a CUPS server of the test's own: cupsd started with a private
// configuration, listening only on a socket in a temporary folder, with one queue that writes
// what it receives to a file. The queue is listed with its capabilities, receives a PDF job,
// and a queue removed between listing and printing fails the job cleanly. Skipped, saying
// why, where cupsd is not installed or will not start.
#include "platform/spool/spool.h"

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using glimmora::test::RunTool;

namespace {

const char* const kQueue = "GlimmoraTest";
// Only against a hang: cupsd runs a job through filter programs of its own.
constexpr std::chrono::seconds kJobLimit { 60 };

// A printer description that takes PDF as it is (CUPS's own pass-through filter), with A4 and
// Letter, two resolutions, two sources and margins of 1/4 inch at the sides and 1/2 inch at
// top and bottom.
const char* const kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "GLMPDF.PPD"
*Manufacturer: "Glimmora"
*Product: "(Glimmora Test PDF)"
*ModelName: "Glimmora Test PDF"
*ShortNickName: "Glimmora Test PDF"
*NickName: "Glimmora Test PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 DPI: ""
*Resolution 600dpi/600 DPI: ""
*CloseUI: *Resolution
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 10 AnySetup *InputSlot
*DefaultInputSlot: Auto
*InputSlot Auto/Automatic: ""
*InputSlot Manual/Manual Feed: ""
*CloseUI: *InputSlot
)PPD";

void Write(const std::string& path, const std::string& text)
{
    glimmora::test::WriteFileBytes(path, text);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class Cups : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cupsd = glimmora::test::FindTool("cupsd");
        m_lpadmin = glimmora::test::FindTool("lpadmin");
        if (m_cupsd.empty() || m_lpadmin.empty())
            GTEST_SKIP() << "CUPS (cupsd, lpadmin) is not installed";
        // Outside the test's home: cupsd runs its jobs as another user, who must reach the
        // output folder.
        char pattern[] = "/tmp/glimmora-cups-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        chmod(m_dir.c_str(), 0755);
        for (const char* sub : { "state", "cache", "spool", "tmp", "log", "out" })
            mkdir((m_dir + "/" + sub).c_str(), 0755);
        chmod((m_dir + "/out").c_str(), 0777);
        chmod((m_dir + "/tmp").c_str(), 01777);
        m_socket = m_dir + "/cups.sock";
        Write(m_dir + "/cupsd.conf",
            "Listen " + m_socket
                + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                  "</Policy>\n");
        Write(m_dir + "/cups-files.conf",
            "ServerRoot " + m_dir + "\nStateDir " + m_dir + "/state\nCacheDir " + m_dir
                + "/cache\nRequestRoot " + m_dir + "/spool\nTempDir " + m_dir + "/tmp\nAccessLog "
                + m_dir + "/log/access_log\nErrorLog " + m_dir + "/log/error_log\nPageLog " + m_dir
                + "/log/page_log\nPrintcap " + m_dir + "/printcap\nFileDevice Yes\n");
        Write(m_dir + "/test.ppd", kPpd);

        const std::string conf = m_dir + "/cupsd.conf";
        const std::string files = m_dir + "/cups-files.conf";
        std::vector<const char*> argv { m_cupsd.c_str(), "-f", "-c", conf.c_str(), "-s",
            files.c_str(), nullptr };
        if (posix_spawn(
                &m_pid, m_cupsd.c_str(), nullptr, nullptr, const_cast<char**>(argv.data()), environ)
            != 0) {
            m_pid = -1;
            GTEST_SKIP() << "cupsd could not be started";
        }
        if (!glimmora::test::WaitUntil([&] { return Exists(m_socket); }))
            GTEST_SKIP() << "cupsd did not start (see " << m_dir << "/log/error_log)";
        std::string said;
        if (RunTool({ m_lpadmin, "-h", m_socket, "-p", kQueue, "-E", "-v",
                        "file://" + m_dir + "/out/job.pdf", "-P", m_dir + "/test.ppd" },
                &said)
            != 0)
            GTEST_SKIP() << "cupsd did not take a queue: " << said;
        setenv("CUPS_SERVER", m_socket.c_str(), 1);
        glimmora::spool::RefreshPrinters();
    }

    void TearDown() override
    {
        unsetenv("CUPS_SERVER");
        glimmora::spool::RefreshPrinters();
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty())
            RunTool({ "rm", "-rf", m_dir });
    }

    // Waits for cupsd to write the job's file and end the job; the file's path, or empty.
    std::string WaitForOutput()
    {
        const std::string out = m_dir + "/out/job.pdf";
        const bool written = glimmora::test::WaitUntil(
            [&] {
                struct stat st;
                if (stat(out.c_str(), &st) != 0 || st.st_size == 0)
                    return false;
                std::string lines;
                RunTool({ "lpstat", "-h", m_socket, "-o", kQueue }, &lines);
                return lines.empty();
            },
            kJobLimit, [](std::chrono::milliseconds slice) { std::this_thread::sleep_for(slice); });
        return written ? out : "";
    }

    std::string m_cupsd;
    std::string m_lpadmin;
    std::string m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

} // namespace

TEST_F(Cups, TheQueueIsListedWithItsCapabilities)
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kQueue), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_NE(std::string(info->pPortName).find("/out/job.pdf"), std::string::npos);
    EXPECT_STREQ(info->pDriverName, "Glimmora Test PDF");
    ClosePrinter(printer);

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
    RunTool({ "lpstat", "-h", m_socket, "-W", "all", "-l", "-o" }, &jobs);
    ASSERT_FALSE(out.empty()) << "the queue wrote nothing; its jobs:\n"
                              << jobs << "cupsd said:\n"
                              << glimmora::test::ReadFileBytes(m_dir + "/log/error_log");
    if (!glimmora::test::HaveTool("pdfinfo"))
        return;
    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "2") << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Page size"), "595.276 x 841.89 pts (A4)") << info;
}

TEST_F(Cups, AQueueRemovedAfterListingFailsTheJobCleanly)
{
    HDC before = CreateDCA(nullptr, kQueue, nullptr, nullptr);
    ASSERT_NE(before, nullptr);
    DOCINFOA doc { sizeof(DOCINFOA), "Glimmora", nullptr, nullptr, 0 };
    ASSERT_GT(StartDocA(before, &doc), 0);
    ASSERT_GT(StartPage(before), 0);
    HDC after = CreateDCA(nullptr, kQueue, nullptr, nullptr);
    ASSERT_NE(after, nullptr) << "the list is still the one read before";

    ASSERT_EQ(RunTool({ m_lpadmin, "-h", m_socket, "-x", kQueue }), 0);

    EXPECT_GT(EndPage(before), 0);
    EXPECT_EQ(EndDoc(before), SP_ERROR) << "the finished job has nowhere to go";
    DeleteDC(before);
    SetLastError(0);
    EXPECT_EQ(StartDocA(after, &doc), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    DeleteDC(after);
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>(kQueue), &printer, nullptr));

    // Nothing of either job is left among the spooler's temporary files.
    int leftovers = 0;
    if (DIR* dir = opendir((glimmora::test::TempHome() + "/run").c_str())) {
        while (dirent* e = readdir(dir))
            leftovers += std::strncmp(e->d_name, "print-job-", 10) == 0;
        closedir(dir);
    }
    EXPECT_EQ(leftovers, 0);
    EXPECT_FALSE(Exists(m_dir + "/out/job.pdf"));
}
