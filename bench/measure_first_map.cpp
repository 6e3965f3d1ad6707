// measure_first_map PROGRAM [ARGS...]
// Runs the program on $DISPLAY and prints "<ns>": the wall time from just before the
// spawn to the moment the X server reported the program's first window mapped
// (a MapNotify on the root window; under a window manager, its frame). The program is
// then stopped. Windows mapped before the spawn are not counted.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "x_map_watcher.hpp"

extern char** environ;

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure_first_map PROGRAM [ARGS...]\n");
        return 2;
    }
    soramina::display::XMapWatcher watcher;
    if (!watcher.connected()) {
        std::fprintf(stderr, "measure_first_map: %s\n", watcher.error().c_str());
        return 2;
    }
    watcher.sync();
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ);
    if (spawned != 0) {
        std::fprintf(stderr, "measure_first_map: cannot start %s: %s\n", argv[1], std::strerror(spawned));
        return 2;
    }
    int status = 0;
    bool exited = false;
    while (!watcher.first_map()) {
        // Blocks for the next X event; a program that exits without a window ends the wait too.
        watcher.pump(false);
        if (watcher.first_map()) {
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        timespec pause{0, 200'000};
        nanosleep(&pause, nullptr);
    }
    if (!exited) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!watcher.first_map()) {
        std::fprintf(stderr, "measure_first_map: %s exited without mapping a window\n", argv[1]);
        return 1;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*watcher.first_map() - start).count();
    std::printf("%lld\n", static_cast<long long>(ns));
    return 0;
}
