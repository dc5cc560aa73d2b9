// tests/support/cups_test_server.h
//
// A CUPS server of the test's own: cupsd started with a private configuration in a temporary
// folder (outside the test's home: cupsd runs its filters as another user where it can, who
// must reach the output folder), listening only on a socket there, with queues that write
// what they receive to files of its "out" folder. Needs no privileges. What a job asked for
// (copies, ...) is read from the job's control file in the server's spool.
#pragma once

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace glimmora::test {

// A printer description that takes PDF as it is (CUPS's own pass-through filter), with A4 and
// Letter, two resolutions, two sources and margins of 1/4 inch at the sides and 1/2 inch at
// top and bottom.
inline const char* const kCupsPdfPpd = R"PPD(*PPD-Adobe: "4.3"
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

class CupsTestServer {
public:
    CupsTestServer() = default;
    CupsTestServer(const CupsTestServer&) = delete;
    CupsTestServer& operator=(const CupsTestServer&) = delete;
    ~CupsTestServer() { Stop(); }

    // Starts cupsd; false with the reason (for the test's skip) when it is not installed or
    // will not start.
    bool Start(std::string* why)
    {
        m_cupsd = FindTool("cupsd");
        m_lpadmin = FindTool("lpadmin");
        if (m_cupsd.empty() || m_lpadmin.empty())
            return Fail(why, "CUPS (cupsd, lpadmin) is not installed");
        char pattern[] = "/tmp/glimmora-cups-XXXXXX";
        if (!mkdtemp(pattern))
            return Fail(why, "no temporary folder for cupsd");
        m_dir = pattern;
        chmod(m_dir.c_str(), 0755);
        for (const char* sub : { "state", "cache", "spool", "tmp", "log", "out" })
            mkdir((m_dir + "/" + sub).c_str(), 0755);
        chmod((m_dir + "/out").c_str(), 0777);
        chmod((m_dir + "/tmp").c_str(), 01777);
        m_socket = m_dir + "/cups.sock";
        // Each job's record is written at once and kept, so a test can read what it asked.
        WriteFileBytes(m_dir + "/cupsd.conf",
            "Listen " + m_socket
                + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                  "DirtyCleanInterval 0\nPreserveJobFiles Yes\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                  "</Policy>\n");
        WriteFileBytes(m_dir + "/cups-files.conf",
            "ServerRoot " + m_dir + "\nStateDir " + m_dir + "/state\nCacheDir " + m_dir
                + "/cache\nRequestRoot " + m_dir + "/spool\nTempDir " + m_dir + "/tmp\nAccessLog "
                + m_dir + "/log/access_log\nErrorLog " + m_dir + "/log/error_log\nPageLog " + m_dir
                + "/log/page_log\nPrintcap " + m_dir + "/printcap\nFileDevice Yes\n");
        const std::string conf = m_dir + "/cupsd.conf";
        const std::string files = m_dir + "/cups-files.conf";
        std::vector<const char*> argv { m_cupsd.c_str(), "-f", "-c", conf.c_str(), "-s",
            files.c_str(), nullptr };
        if (posix_spawn(
                &m_pid, m_cupsd.c_str(), nullptr, nullptr, const_cast<char**>(argv.data()), environ)
            != 0) {
            m_pid = -1;
            return Fail(why, "cupsd could not be started");
        }
        if (!WaitUntil([&] {
                struct stat st;
                return stat(m_socket.c_str(), &st) == 0;
            }))
            return Fail(why, "cupsd did not start (see " + m_dir + "/log/error_log)");
        return true;
    }

    // Adds a queue that writes each job to out/<file> through the PDF description; false with
    // what lpadmin said.
    bool AddFileQueue(const std::string& queue, const std::string& file, std::string* said)
    {
        const std::string ppd = m_dir + "/" + queue + ".ppd";
        WriteFileBytes(ppd, kCupsPdfPpd);
        return RunTool({ m_lpadmin, "-h", m_socket, "-p", queue, "-E", "-v",
                           "file://" + m_dir + "/out/" + file, "-P", ppd },
                   said)
            == 0;
    }

    // The queue keeps its place but refuses new jobs.
    bool RejectJobs(const std::string& queue)
    {
        const std::string reject = FindTool("cupsreject");
        return !reject.empty() && RunTool({ reject, "-h", m_socket, queue }) == 0;
    }

    bool RemoveQueue(const std::string& queue)
    {
        return RunTool({ m_lpadmin, "-h", m_socket, "-x", queue }) == 0;
    }

    // Waits for cupsd to write out/<file> and end the queue's jobs; the file's path, or
    // empty when it did not within the limit (cupsd runs a job through filter programs).
    std::string WaitForOutput(const std::string& queue, const std::string& file,
        std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const std::string out = m_dir + "/out/" + file;
        const bool written = WaitUntil(
            [&] {
                struct stat st;
                if (stat(out.c_str(), &st) != 0 || st.st_size == 0)
                    return false;
                std::string lines;
                RunTool({ "lpstat", "-h", m_socket, "-o", queue }, &lines);
                return lines.empty();
            },
            limit, [](std::chrono::milliseconds slice) { std::this_thread::sleep_for(slice); });
        return written ? out : "";
    }

    // An integer attribute of job n (from 1) as the server recorded it (its control file
    // holds the job's request: tag 0x21, the name's and the value's lengths, the value big
    // end first); -1 when it has none.
    long JobInteger(int job, const std::string& name) const
    {
        char control[32];
        std::snprintf(control, sizeof control, "/spool/c%05d", job);
        const std::string bytes = ReadFileBytes(m_dir + control);
        std::string key("\x21", 1);
        key += static_cast<char>(name.size() >> 8);
        key += static_cast<char>(name.size() & 0xFF);
        key += name;
        key += std::string("\x00\x04", 2);
        const size_t at = bytes.find(key);
        if (at == std::string::npos || at + key.size() + 4 > bytes.size())
            return -1;
        std::uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + key.size() + i]);
        return static_cast<long>(value);
    }

    const std::string& Socket() const { return m_socket; }
    const std::string& Folder() const { return m_dir; }
    const std::string& Lpadmin() const { return m_lpadmin; }
    std::string ErrorLog() const { return ReadFileBytes(m_dir + "/log/error_log"); }

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (!m_dir.empty())
            RunTool({ "rm", "-rf", m_dir });
        m_dir.clear();
    }

private:
    static bool Fail(std::string* why, const std::string& text)
    {
        if (why)
            *why = text;
        return false;
    }

    std::string m_cupsd;
    std::string m_lpadmin;
    std::string m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

} // namespace glimmora::test
