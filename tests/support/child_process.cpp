// tests/support/child_process.cpp
//
// Children started as roles of the test program itself.
#include "tests/support/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The running binary is started again with a role name and argument in two environment variables.
// In the new process RunRequestedChildRole looks that name up in the table the static
// registrations filled, and WaitForChild turns the way the process ended into one number.
extern char** environ;

namespace glimmora::test {

namespace {

constexpr const char* kRoleVariable = "GLIMMORA_CHILD_ROLE";
constexpr const char* kArgVariable = "GLIMMORA_CHILD_ARG";

std::map<std::string, ChildRole>& Roles()
{
    // Built on first use, since registrations run during static initialisation in no fixed order
    // across units.
    static auto* roles = new std::map<std::string, ChildRole>;
    return *roles;
}

} // namespace

ChildRoleRegistration::ChildRoleRegistration(const char* name, ChildRole role)
{
    Roles()[name] = role;
}

int StartChildRole(const std::string& role, const std::string& arg)
{
    return StartChildRoleUnder({}, role, arg);
}

int StartChildRoleUnder(
    const std::vector<std::string>& launcher, const std::string& role, const std::string& arg)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // A role may start children itself; its own role and argument must not come before the new
        // ones.
        if (std::strncmp(*e, "GLIMMORA_CHILD_", 15) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string(kRoleVariable) + "=" + role);
    env.push_back(std::string(kArgVariable) + "=" + arg);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, as growth could move the strings.
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char self[4096] = {};
    // readlink adds no terminator; the zeroed spare byte provides it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    std::vector<char*> argv;
    for (const auto& word : launcher)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(self);
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return static_cast<int>(pid);
}

int WaitForChild(int pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool RunRequestedChildRole(int* code)
{
    const char* role = std::getenv(kRoleVariable);
    if (!role)
        return false;
    auto it = Roles().find(role);
    if (it == Roles().end()) {
        std::fprintf(stderr, "unknown child role %s\n", role);
        *code = 98;
        // True even for an unknown role, so main() does not run the tests in the child.
        return true;
    }
    const char* arg = std::getenv(kArgVariable);
    *code = it->second(arg ? arg : "");
    return true;
}

} // namespace glimmora::test
