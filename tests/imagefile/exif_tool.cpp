// tests/imagefile/exif_tool.cpp
//
// Runs exiftool and the other independent tools with an argument vector (no shell) and reads
// their output.
#include "tests/imagefile/exif_tool.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <regex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glimmora::test {

namespace {

constexpr const char* kTool = "/usr/bin/exiftool";

// stdout of the program, with its exit status in *status.
std::string Run(const std::vector<std::string>& args, int* status, const char* program = kTool)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program, argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// One exiftool for the whole test program, answering read after read (-stay_open): the tool
// is a Perl program whose start costs far more than reading a small file, and the metadata
// tests ask it hundreds of times.
class ExifToolServer {
public:
    ~ExifToolServer() { Stop(); }

    // The tool's standard output for these arguments, as a run of its own would give it.
    std::string Ask(const std::vector<std::string>& args)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!Running()) {
            Stop(); // a tool that went away: its pipes
            if (!Start())
                return Run(args, nullptr);
        }
        std::string request;
        for (const std::string& a : args)
            request += a + "\n";
        request += "-execute" + std::to_string(++m_number) + "\n";
        const std::string ready = "{ready" + std::to_string(m_number) + "}\n";
        if (!WriteAll(request))
            return Restarted(args);
        std::string out;
        char buffer[65536];
        while (out.size() < ready.size()
            || out.compare(out.size() - ready.size(), ready.size(), ready) != 0) {
            const ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return Restarted(args);
            out.append(buffer, static_cast<size_t>(n));
        }
        out.resize(out.size() - ready.size());
        return out;
    }

private:
    bool Running() const
    {
        return m_pid > 0 && getpid() == m_owner && waitpid(m_pid, nullptr, WNOHANG) == 0;
    }

    bool Start()
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // A test program that dies leaves no tool behind waiting for its next question.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            dup2(in[0], 0);
            dup2(out[1], 1);
            execl(kTool, kTool, "-stay_open", "True", "-@", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (pid < 0) {
            close(in[1]);
            close(out[0]);
            return false;
        }
        m_pid = pid;
        m_owner = parent;
        m_in = in[1];
        m_out = out[0];
        return true;
    }

    void Stop()
    {
        // A forked child of the test program that exits through here leaves the tool alone.
        if (m_pid <= 0 || getpid() != m_owner)
            return;
        WriteAll("-stay_open\nFalse\n");
        close(m_in);
        close(m_out);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // After the tool went away mid-question: a run of its own answers; the next question
    // starts a new tool.
    std::string Restarted(const std::vector<std::string>& args)
    {
        kill(m_pid, SIGKILL);
        Stop();
        return Run(args, nullptr);
    }

    bool WriteAll(const std::string& text)
    {
        if (!Running())
            return false;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(m_in, text.data() + done, text.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::mutex m_lock;
    pid_t m_pid = -1;
    pid_t m_owner = -1;
    int m_in = -1;
    int m_out = -1;
    unsigned m_number = 0;
};

std::string AskExifTool(const std::vector<std::string>& args)
{
    static ExifToolServer server;
    return server.Ask(args);
}

} // namespace

bool HaveExifTool()
{
    return access(kTool, X_OK) == 0;
}

std::string RunProgram(
    const std::string& program, const std::vector<std::string>& args, int* status)
{
    return Run(args, status, program.c_str());
}

bool RunConvert(const std::vector<std::string>& args)
{
    int status = -1;
    Run(args, &status, "convert");
    return status == 0;
}

std::vector<ToolTag> RunExifTool(const std::string& path, bool numeric)
{
    std::vector<std::string> args = { "-D", "-G1", "-S", "-a", "-u", "-charset", "exif=utf8" };
    if (numeric)
        args.push_back("-n");
    args.push_back(path);
    std::string out = AskExifTool(args);
    std::vector<ToolTag> tags;
    static const std::regex line(R"(^\[([^\]]+)\]\s+(-|\d+)\s+([A-Za-z0-9_-]+): ?(.*)$)");
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string text = out.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        if (std::regex_match(text, m, line))
            tags.push_back({ m[1], m[2] == "-" ? -1 : std::atoi(m[2].str().c_str()), m[3], m[4] });
    }
    return tags;
}

bool RunExifToolWrite(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<std::string> all = { "-q", "-overwrite_original" };
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(path);
    int status = -1;
    Run(all, &status);
    return status == 0;
}

std::string ExifToolBinary(const std::string& path, const std::string& tag)
{
    return AskExifTool({ "-b", "-" + tag, path });
}

std::vector<std::string> ExifToolProblems(const std::string& path)
{
    std::string out = AskExifTool({ "-validate", "-warning", "-error", "-a", "-S", path });
    std::vector<std::string> problems;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string text = out.substr(start, end - start);
        start = end + 1;
        if (text.rfind("Warning:", 0) == 0 || text.rfind("Error:", 0) == 0)
            problems.push_back(text);
    }
    std::sort(problems.begin(), problems.end());
    return problems;
}

} // namespace glimmora::test
