// platform/win32/user/registered_message.cpp
//
// Registered messages: one file in the runtime folder lists the names in the order they were
// first registered by any process of the user; a name's number is FIRST_REGISTERED_MESSAGE
// plus its line. The file is read and extended under an exclusive lock, and a process keeps
// what it learnt, so every process gives one name one number.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::mutex g_mutex; // guards Known()

// Runtime folder + '\n' + lower-case name -> number. Made on first use: names are registered
// from static initializers of other files.
std::map<std::string, UINT>& Known()
{
    static auto* known = new std::map<std::string, UINT>;
    return *known;
}

std::string LowerName(const char* s)
{
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s >= 'A' && *s <= 'Z' ? *s - 'A' + 'a' : *s));
    return out;
}

constexpr size_t kMaxNames = LAST_REGISTERED_MESSAGE - FIRST_REGISTERED_MESSAGE + 1;

} // namespace

UINT RegisterWindowMessage(LPCSTR lpString)
{
    if (!lpString || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = LowerName(lpString);
    if (name.find('\n') != std::string::npos || name.size() > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = glimmora::RuntimeHome();
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string key = folder + '\n' + name;
    auto it = Known().find(key);
    if (it != Known().end())
        return it->second;
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::string path = folder + "/registered-messages";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) {
        if (fd >= 0)
            close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::string contents;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    UINT number = 0;
    size_t index = 0;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            break; // a line cut short by a writer that died is ignored and written over
        std::string line = contents.substr(start, end - start);
        Known()[folder + '\n' + line] = FIRST_REGISTERED_MESSAGE + static_cast<UINT>(index);
        if (line == name)
            number = FIRST_REGISTERED_MESSAGE + static_cast<UINT>(index);
        ++index;
        start = end + 1;
    }
    if (!number) {
        if (index >= kMaxNames) {
            close(fd);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::string line = name + '\n';
        if (ftruncate(fd, static_cast<off_t>(start)) != 0
            || glimmora::os::PWriteAll(fd, line.data(), line.size(), static_cast<off_t>(start))
                != static_cast<ssize_t>(line.size())) {
            close(fd);
            SetLastError(ERROR_CANTWRITE);
            return 0;
        }
        fsync(fd);
        number = FIRST_REGISTERED_MESSAGE + static_cast<UINT>(index);
        Known()[key] = number;
    }
    close(fd);
    return number;
}
