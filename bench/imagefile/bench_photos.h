// bench/imagefile/bench_photos.h
//
// What the thumbnail benchmarks share: the photo-like pictures they encode as large JPEGs (a
// folder of them made on every core), and running other tools as child processes (no shell)
// with their output thrown away, one at a time or many in a parallel loop.
#pragma once

#include "platform/imaging/kit.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_photos {

// Smooth colour fields, edges and fine texture, different per seed.
inline void Paint(KitBitmap* bitmap, int seed)
{
    const LONG width = bitmap->Width;
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    unsigned noise = 12345u + static_cast<unsigned>(seed) * 7919u;
    for (LONG y = 0; y < bitmap->Height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            const double u = x / 600.0 + seed, v = y / 500.0;
            const int r = 128 + static_cast<int>(90 * std::sin(u) * std::cos(v * 0.7)) + grain;
            const int g = 110 + static_cast<int>(70 * std::cos(u * 0.5 + v))
                + ((x / 300 + y / 300) % 2) * 30 + grain;
            const int b = 90 + static_cast<int>(60 * std::sin(v * 1.3 - u * 0.2)) + grain;
            BYTE* p = &row[static_cast<size_t>(x) * 3];
            p[0] = static_cast<BYTE>(std::clamp(b, 0, 255));
            p[1] = static_cast<BYTE>(std::clamp(g, 0, 255));
            p[2] = static_cast<BYTE>(std::clamp(r, 0, 255));
        }
        KitPutBitmapRow(bitmap, row.data(), y, row.size());
    }
}

// Starts args[0] (looked up in PATH) with extra environment entries and its standard output
// and error sent to /dev/null; the child's id, or -1.
inline pid_t SpawnQuiet(
    const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Makes files JPEGs of width x height named name(i) in folder on every core, a new scene
// every four files; false when one could not be made.
inline bool MakeFolder(const std::string& folder, int files, LONG width, LONG height,
    const std::function<std::string(int)>& name)
{
    const int scenes = (files + 3) / 4;
    const int threads = static_cast<int>(std::min<unsigned>(
        std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(scenes)));
    std::vector<std::thread> workers;
    std::vector<int> failed(static_cast<size_t>(threads), 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            KitScopedBitmap picture;
            if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                    nullptr, KIT_VIEW_TOP_LEFT)
                != KIT_SUCCESS) {
                failed[t] = 1;
                return;
            }
            for (int scene = t; scene < scenes; scene += threads) {
                Paint(&picture, scene);
                for (int i = scene * 4; i < std::min(files, scene * 4 + 4); ++i) {
                    if (KitSaveFile((folder + "/" + name(i)).c_str(), &picture, KIT_FMT_JFIF, 24, 0,
                            KIT_SAVE_OVERWRITE, nullptr)
                        != KIT_SUCCESS)
                        failed[t] = 1;
                }
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    return std::count(failed.begin(), failed.end(), 1) == 0;
}

// Waits for a child; true when it ended with 0.
inline bool Wait(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Runs one command per entry with at most `parallel` at a time; the number that succeeded.
inline int ParallelLoop(const std::vector<std::vector<std::string>>& commands, int parallel,
    const std::vector<std::string>& env)
{
    std::vector<pid_t> running;
    int ok = 0;
    for (const auto& command : commands) {
        if (static_cast<int>(running.size()) == parallel) {
            int status = 0;
            const pid_t done = wait(&status);
            ok += WIFEXITED(status) && WEXITSTATUS(status) == 0;
            running.erase(std::find(running.begin(), running.end(), done));
        }
        const pid_t pid = SpawnQuiet(command, env);
        if (pid > 0)
            running.push_back(pid);
    }
    for (pid_t pid : running)
        ok += Wait(pid);
    return ok;
}

} // namespace bench_photos
