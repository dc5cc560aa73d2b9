// tests/support/run_tool.cpp
//
// RunTool: posix_spawnp with stdout (and stderr, or /dev/null) on one pipe, read to the end,
// then waited for. posix_spawn, not fork: forking a test program built with the sanitizers
// copies the page tables of its whole shadow memory, which costs more than the tool's run.
#include "tests/support/run_tool.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Tests start outside programs here and pick values out of what they print. The two public run
// functions share one helper and differ only in where stderr goes. FindTool does its own search of
// the folders, so a test can ask for a tool without starting it, and ToolField works on text a run
// has captured. Nothing is kept between calls.
extern char** environ;

namespace glimmora::test {

namespace {

int RunToolInto(const std::vector<std::string>& argv, std::string* output, bool withErrors)
{
    if (argv.empty())
        return -1;
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the loop below: read reports the end only once every
    // write end is closed, so keeping this one would hang the test.
    close(fds[1]);
    std::string text;
    char buffer[65536];
    // Reading comes before waitpid because a tool that fills the pipe blocks until someone drains
    // it, and would never exit.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // posix_spawnp returns an error number, not -1. On this path *output stays untouched.
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (output)
        *output = text;
    // Exit code 3 gives 3; death by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int RunTool(const std::vector<std::string>& argv, std::string* output)
{
    return RunToolInto(argv, output, true);
}

int RunToolForData(const std::vector<std::string>& argv, std::string* output)
{
    return RunToolInto(argv, output, false);
}

std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    // Added last, so a program found on PATH wins.
    paths += ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        const std::string candidate = paths.substr(start, end - start) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && (st.st_mode & S_IXUSR))
            return candidate;
        start = end + 1;
    }
    return "";
}

bool HaveTool(const std::string& name)
{
    return !FindTool(name).empty();
}

} // namespace glimmora::test

namespace glimmora::test {

std::string ToolField(const std::string& output, const std::string& key)
{
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(at, end - at);
        // The colon is part of the match: key "Page" does not take the line "Pages: 12".
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            std::string value = line.substr(key.size() + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            // For a blank value npos + 1 wraps to 0 and everything is erased, so it reads the same
            // as an absent key.
            value.erase(value.find_last_not_of(" \t\r") + 1);
            return value;
        }
        at = end + 1;
    }
    return "";
}

} // namespace glimmora::test
