// measure_process PROGRAM [ARGS...]
// Runs the program once and prints "<wall ns> <peak RSS KiB> <CPU ns> <exit status>":
// the wall time from just before the spawn to the moment the parent has reaped the
// child, and the child's peak resident set and user+system time from wait4. A shell with `date` around each
// run would add two process starts to every figure.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

long long now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure_process PROGRAM [ARGS...]\n");
        return 2;
    }
    const long long start = now_ns();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ);
    if (spawned != 0) {
        std::fprintf(stderr, "measure_process: cannot start %s: %s\n", argv[1], std::strerror(spawned));
        return 2;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("measure_process: wait4");
            return 2;
        }
    }
    const long long elapsed = now_ns() - start;
    const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const long long cpu = (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1'000'000'000LL +
                          (static_cast<long long>(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
    std::printf("%lld %ld %lld %d\n", elapsed, usage.ru_maxrss, cpu, exit_status);
    return 0;
}
