// tests/support/private_xvfb.h
//
// A private Xvfb server for one test: started with -displayfd so the server picks a free display
// number itself, ended (and waited for) with the test. Tests that need an X display of their
// own (the root window's wallpaper) use it; without Xvfb installed Running() is false and Why()
// says so, for a skip. ProgramOnDisplay runs one of the product's programs as a child on it.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace glimmora::test {

inline std::string FindXvfb()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// A private X server for one test; the server picks its own free display number.
class PrivateXvfb {
public:
    // width x height, 24 bits deep.
    PrivateXvfb(int width = 320, int height = 200)
    {
        const std::string program = FindXvfb();
        if (program.empty()) {
            m_why = "Xvfb is not installed (scripts/deps.sh installs it)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            m_why = "no pipe";
            return;
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-noreset", "-screen",
                "0", size.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd ready { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            m_why = "Xvfb did not start";
            Stop();
            return;
        }
        m_name = ":" + number;
    }
    ~PrivateXvfb() { Stop(); }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    bool Running() const { return !m_name.empty(); }
    const std::string& Why() const { return m_why; }
    const std::string& Name() const { return m_name; }

private:
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_name;
    std::string m_why;
};

// A program of ours run as a child on a test's X display (never the headless one), its error
// stream in errPath; killed with the test if it is still running then.
class ProgramOnDisplay {
public:
    ProgramOnDisplay(const std::string& program, const std::string& display,
        const std::vector<std::string>& args, const std::string& errPath)
        : m_errPath(errPath)
    {
        m_pid = fork();
        if (m_pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("GLIMMORA_DISPLAY");
            alarm(300); // a program that hangs is ended, and the test sees the signal
            std::vector<char*> argv { const_cast<char*>(program.c_str()) };
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~ProgramOnDisplay()
    {
        if (m_pid > 0 && m_code < 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

    pid_t Pid() const { return m_pid; }
    // True once the program ended (its code in Code()).
    bool Ended()
    {
        if (m_code >= 0)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    int Code() const { return m_code; }
    // What it wrote to its error stream so far.
    std::string Errors() const
    {
        std::string text;
        const int fd = open(m_errPath.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n = 0;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
        return text;
    }

private:
    std::string m_errPath;
    pid_t m_pid = -1;
    int m_code = -1;
};

} // namespace glimmora::test
