// Preloaded into the real program: once the process has created a file whose
// name ends in SORAMINA_STOP_AFTER_CREATING, it prints "stopped" on stderr and
// does nothing more, for a test that kills it right there, with a lock file
// made and nothing written into it yet.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <string_view>

namespace {

using Open = int (*)(const char*, int, ...);

int open_then_maybe_stop(Open real, const char* path, int flags, mode_t mode)
{
    const int fd = real(path, flags, mode);
    const char* wanted = std::getenv("SORAMINA_STOP_AFTER_CREATING");
    const std::string_view suffix = wanted != nullptr ? wanted : "";
    const std::string_view name(path);
    if (fd >= 0 && (flags & O_CREAT) != 0 && !suffix.empty() && name.size() >= suffix.size() &&
        name.substr(name.size() - suffix.size()) == suffix) {
        constexpr char line[] = "stopped\n";
        (void)!::write(STDERR_FILENO, line, sizeof line - 1);
        for (;;) {
            ::pause();
        }
    }
    return fd;
}

mode_t mode_argument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// Qt makes its lock files through open (open64 on most builds).
extern "C" int open(const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_then_maybe_stop(real, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_then_maybe_stop(real, path, flags, mode);
}
