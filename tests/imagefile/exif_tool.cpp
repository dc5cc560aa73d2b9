// tests/imagefile/exif_tool.cpp
//
// Runs exiftool and the other independent tools with an argument vector (no shell) and reads
// their output.
#include "tests/imagefile/exif_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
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
    std::string out = Run(args, nullptr);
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
    return Run({ "-b", "-" + tag, path }, nullptr);
}

std::vector<std::string> ExifToolProblems(const std::string& path)
{
    std::string out = Run({ "-validate", "-warning", "-error", "-a", "-S", path }, nullptr);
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
