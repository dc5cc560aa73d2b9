// bench/imagefile/bench_tools.h
//
// What the image-file benchmarks share: a clock in milliseconds and seconds, the numbered
// names of a folder's photos and the items the grid hands the thumbnail maker for them,
// running another program with its output thrown away, and asking whether a program is
// installed.
#pragma once

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace glimmora::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The i-th name of a folder's photos: pattern holds one integer conversion ("IMG_%04d.heic").
inline std::string NumberedName(const char* pattern, int i)
{
    char name[64];
    std::snprintf(name, sizeof(name), pattern, i);
    return name;
}

// The items of a folder's photos as the grid hands them to the thumbnail maker: one new Item a
// file, its path name(i) (relative to the folder), listed in items (an array of pointers) and
// kept alive by held (owning references, Held::Adopt) while the maker runs. Templates, so that
// the benchmarks that make no thumbnails need none of the album's headers.
template <class Item, class Held, class List, class Name>
void ListPhotoItems(int files, const Name& name, std::vector<Held>& held, List& items)
{
    for (int i = 0; i < files; ++i) {
        Held item = Held::Adopt(new Item);
        item->m_path = name(i).c_str();
        items.Add(item.Get());
        held.push_back(std::move(item));
    }
}

// Runs the program found on PATH with its standard output and error sent to /dev/null; true
// when it ended with 0.
inline bool RunQuiet(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool Installed(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= folders.size()) {
        const size_t end = folders.find(':', at);
        const std::string folder
            = folders.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

} // namespace glimmora::bench
