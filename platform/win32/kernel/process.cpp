// platform/win32/kernel/process.cpp
//
// Child processes: posix_spawn of an argv we built (no shell ever sees a command line), one
// small reaper thread per child that waits for it and publishes its exit status to the
// process object, and the Windows command-line splitting rules.
#include "platform/win32/kernel/process.h"

#include "platform/win32/kernel/install_layout.h"
#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Turns Win32 process calls into POSIX ones. Both creation calls end in Spawn, which resolves the
// program with FindProgram, starts it, hands a shared ProcessObject to a detached Reap thread and
// puts two handles on it in the handle table. Reap alone writes the final exit code and m_exited,
// under the kernel state lock, and GetExitCodeProcess and TerminateProcess take the same lock to
// read them. A child must therefore be collected nowhere else once its reaper runs.
extern char** environ;

namespace glimmora {

namespace {

// Shared by the handle table, the thread object and the reaper. m_exited goes from false to true
// once and never back, so an ended process stays signalled for every later wait.
class ProcessObject final : public KernelObject {
public:
    explicit ProcessObject(pid_t pid)
        : m_pid(pid)
    {
    }

    const char* KindName() const override { return "process"; }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) override { return m_exited; }

    // Const, so Reap and GetProcessId can read it without the state lock.
    const pid_t m_pid;

    // Guarded by the state lock.
    bool m_exited = false;
    DWORD m_exitCode = STILL_ACTIVE;
    // Only a request: Reap decides whether m_terminateCode becomes the exit code.
    bool m_terminated = false; // TerminateProcess asked for m_terminateCode
    DWORD m_terminateCode = 0;
};

// Stands for the child's main thread in PROCESS_INFORMATION::hThread.
class ProcessThreadObject final : public KernelObject {
public:
    explicit ProcessThreadObject(std::shared_ptr<ProcessObject> process)
        : m_process(std::move(process))
    {
    }
    const char* KindName() const override { return "process thread"; }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD threadId) override { return m_process->IsSignalledFor(threadId); }

private:
    // Shared ownership keeps the process state alive for this handle even after the process handle
    // is closed.
    const std::shared_ptr<ProcessObject> m_process;
};

// Runs on its own thread for the whole life of one child.
void Reap(std::shared_ptr<ProcessObject> process)
{
    // Wait without collecting, then collect under the state lock: TerminateProcess, which
    // signals under that lock, can then never hit a pid that was already given to another.
    siginfo_t ended;
    // WNOWAIT leaves the child a zombie, which keeps its pid reserved. This long wait happens
    // outside the state lock, as holding it here would block other users of the lock until the
    // child ends.
    while (waitid(P_PID, static_cast<id_t>(process->m_pid), &ended, WEXITED | WNOWAIT) < 0
        && errno == EINTR) { }
    {
        auto lock = KernelStateLock();
        int status = 0;
        // Returns without a real wait, since the child has already ended, so the lock is held only
        // briefly.
        while (waitpid(process->m_pid, &status, 0) < 0 && errno == EINTR) { }
        // A normal exit comes first: a child that exits with 3 just before TerminateProcess
        // signals it still reports 3. The requested code counts only when the child did not exit
        // by itself. Otherwise a death by signal 11 gives 128 + 11 = 139.
        if (WIFEXITED(status))
            process->m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else if (process->m_terminated)
            process->m_exitCode = process->m_terminateCode;
        else if (WIFSIGNALED(status))
            process->m_exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
        else
            process->m_exitCode = 1;
        // Set in the same locked section as the exit code, so whoever sees the process ended under
        // the lock also sees its final code.
        process->m_exited = true;
    }
    KernelStateChanged();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsRunnableFile(const std::string& path)
{
    struct stat st;
    // The regular file test matters because directories usually carry execute permission too. stat
    // follows links, so a link to a program is accepted.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& name)
{
    // Longer than four characters, so that something is left once the ending is cut off.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// The name itself, then the name without ".exe", inside dir ("" = as given).
std::string TryIn(const std::string& dir, const std::string& name)
{
    std::string base = dir.empty() ? name : dir + "/" + name;
    if (IsRunnableFile(base))
        return base;
    if (EndsWithExe(base)) {
        std::string bare = base.substr(0, base.size() - 4);
        if (IsRunnableFile(bare))
            return bare;
    }
    return {};
}

std::string OwnFolder()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the result is empty, and FindProgram skips an empty folder.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

BOOL Spawn(const std::string& program, const std::vector<std::string>& argv,
    const std::vector<std::string>* env, const char* currentDirectory, PROCESS_INFORMATION* info)
{
    std::string path = FindProgram(program);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Checked up front to give ERROR_DIRECTORY; a failed directory change inside the spawn would
    // come back as ENOENT and look like a missing program. Null and "" both keep our directory.
    if (currentDirectory && *currentDirectory) {
        struct stat st;
        if (stat(currentDirectory, &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    // These pointers borrow the strings of argv and env, which must stay unchanged until
    // posix_spawn returns. Both arrays need the closing null.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    // An empty env is not the same as a null one: it gives the child no variables at all, while
    // null passes on environ.
    if (env) {
        for (const std::string& e : *env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (currentDirectory && *currentDirectory)
        posix_spawn_file_actions_addchdir_np(&actions, currentDirectory);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals survive an exec, so the child would inherit whatever the calling
    // thread blocks. It starts with nothing blocked and default handling instead; the two flags
    // below are what make these sets take effect.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The path is already resolved, so no second PATH search takes place. The error is the return
    // value, not errno.
    int rc = posix_spawn(
        &pid, path.c_str(), &actions, &attr, args.data(), env ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND
                : rc == EACCES    ? ERROR_ACCESS_DENIED
                : rc == ENOEXEC   ? ERROR_BAD_EXE_FORMAT
                                  : ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }

    auto process = std::make_shared<ProcessObject>(pid);
    try {
        // The thread gets its own reference, so the child is still collected after the caller has
        // closed both handles.
        std::thread(Reap, process).detach();
    } catch (...) {
        // Without a reaper nobody would collect the child or publish its end, so it is killed and
        // collected here before the call fails.
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    HANDLE hProcess = InsertHandle(process);
    HANDLE hThread = InsertHandle(std::make_shared<ProcessThreadObject>(process));
    if (info) {
        info->hProcess = hProcess;
        info->hThread = hThread;
        info->dwProcessId = static_cast<DWORD>(pid);
        info->dwThreadId = static_cast<DWORD>(pid);
    } else {
        // The caller wants no handles; closing them does not stop the child or its reaper.
        CloseHandle(hProcess);
        CloseHandle(hThread);
    }
    return TRUE;
}

std::shared_ptr<ProcessObject> LookupProcess(HANDLE h)
{
    auto process = LookupHandleAs<ProcessObject>(h);
    if (!process)
        SetLastError(ERROR_INVALID_HANDLE);
    return process;
}

} // namespace

// Null, empty and all-blank input give an empty list. One pass with i as the read position: first
// the program, then each argument under the backslash and quote rules.
std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> argv;
    if (!commandLine)
        return argv;
    const std::string s(commandLine);
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i == n)
        return argv;

    // The program: quotes only delimit, backslashes are path characters.
    std::string program;
    if (s[i] == '"') {
        ++i;
        while (i < n && s[i] != '"')
            program.push_back(s[i++]);
        // Steps over the closing quote; without one the program takes the rest of the line. Text
        // right after the quote starts a new argument: "a"b gives a and b.
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsBlank(s[i]))
            program.push_back(s[i++]);
    }
    argv.push_back(program);

    for (;;) {
        while (i < n && IsBlank(s[i]))
            ++i;
        if (i == n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = s[i];
            if (IsBlank(c) && !quoted)
                break;
            if (c == '\\') {
                // k counts the whole run of backslashes, because its meaning depends on what
                // follows. Three before a quote give one backslash and a literal quote; two give
                // one backslash, and the quote then opens or closes a group.
                size_t k = 0;
                while (i + k < n && s[i + k] == '\\')
                    ++k;
                if (i + k < n && s[i + k] == '"') {
                    arg.append(k / 2, '\\');
                    if (k % 2 == 1) {
                        arg.push_back('"');
                        i += k + 1;
                    } else {
                        i += k; // the quote delimits, next round
                    }
                } else {
                    arg.append(k, '\\');
                    i += k;
                }
                continue;
            }
            if (c == '"') {
                // The group stays open after a doubled quote, so "a""b c" is the single argument
                // a"b c.
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        // Added even when empty, so a bare "" still counts as an argument.
        argv.push_back(arg);
    }
    return argv;
}

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return TryIn("", name);
    // The program's own folder, then the product's programs and helpers as its layout
    // places them (the same folder when built; bin/ and libexec/glimmora/ when installed).
    const glimmora::InstallLayout& layout = glimmora::ProgramInstallLayout();
    for (const std::string& dir : { OwnFolder(), layout.programs, layout.helpers }) {
        // TryIn takes "" to mean the name as given, which would search the current directory.
        if (dir.empty())
            continue;
        std::string found = TryIn(dir, name);
        if (!found.empty())
            return found;
    }
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The bound includes the end so that a trailing ':' yields one last empty entry. Empty entries
    // are skipped: "/a::/b" searches /a and /b only.
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir
            = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            std::string found = TryIn(dir, name);
            if (!found.empty())
                return found;
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return {};
}

BOOL CreateProcessArgv(const std::vector<std::string>& argv, PROCESS_INFORMATION* info)
{
    if (argv.empty() || argv[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Spawn(argv[0], argv, nullptr, nullptr, info);
}

} // namespace glimmora

BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
    LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
    LPCSTR lpCurrentDirectory, LPSTARTUPINFO, LPPROCESS_INFORMATION lpProcessInformation)
{
    if (dwCreationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (lpEnvironment && (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> argv = glimmora::SplitCommandLine(lpCommandLine);
    std::string program;
    // The application name picks the file to run, while argv[0] still comes from the command line:
    // "/bin/tool" with the line "x y" runs /bin/tool with x and y.
    if (lpApplicationName && *lpApplicationName)
        program = lpApplicationName;
    else if (!argv.empty())
        program = argv[0];
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (argv.empty())
        argv.push_back(program);

    std::vector<std::string> env;
    if (lpEnvironment) {
        // Each step passes one string and its zero, and an empty string ends the block:
        // "A=1\0B=2\0\0" gives two entries.
        for (const char* p = static_cast<const char*>(lpEnvironment); *p; p += strlen(p) + 1)
            env.emplace_back(p);
    }
    return glimmora::Spawn(
        program, argv, lpEnvironment ? &env : nullptr, lpCurrentDirectory, lpProcessInformation);
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto process = glimmora::LookupProcess(hProcess);
    if (!process)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = glimmora::KernelStateLock();
    *lpExitCode = process->m_exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto process = glimmora::LookupProcess(hProcess);
    if (!process)
        return FALSE;
    // Held from the m_exited test through kill, so Reap cannot collect the child in between.
    auto lock = glimmora::KernelStateLock();
    if (process->m_exited) {
        SetLastError(ERROR_ACCESS_DENIED); // as for a process that has already ended
        return FALSE;
    }
    // The reaper collects the child only under the state lock, so the pid is still ours (a
    // zombie at worst) when the signal goes out.
    process->m_terminated = true;
    // Not yet visible to GetExitCodeProcess, which reports STILL_ACTIVE until Reap has collected
    // the child. A repeated call before then replaces the code.
    process->m_terminateCode = uExitCode;
    kill(process->m_pid, SIGKILL);
    return TRUE;
}

DWORD GetProcessId(HANDLE Process)
{
    auto process = glimmora::LookupProcess(Process);
    return process ? static_cast<DWORD>(process->m_pid) : 0;
}

DWORD GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize)
{
    const char* value = lpName && *lpName ? std::getenv(lpName) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const size_t length = std::strlen(value);
    // For the value "abc", a size of 4 copies it and returns 3; a size of 3 leaves the buffer
    // untouched and returns 4.
    if (!lpBuffer || nSize < length + 1)
        return static_cast<DWORD>(length + 1);
    std::memcpy(lpBuffer, value, length + 1);
    return static_cast<DWORD>(length);
}
