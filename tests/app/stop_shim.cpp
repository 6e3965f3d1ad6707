// Preloaded into the real program: once the process has created a file whose
// name ends in SORAMINA_STOP_AFTER_CREATING, it prints "stopped" on stderr and
// does nothing more, for a test that kills it right there, with a lock file
// made and nothing written into it yet.
#include <cstdarg>
#include <cstdlib>

#include "tests/support/stop_after_creating.hpp"

namespace stop = soramina::testing::stop_after_creating;

namespace {

const char* wanted_suffix()
{
    const char* wanted = std::getenv("SORAMINA_STOP_AFTER_CREATING");
    return wanted != nullptr ? wanted : "";
}

}  // namespace

// Qt makes its lock files through open (open64 on most builds).
extern "C" int open(const char* path, int flags, ...)
{
    static const stop::Open real = stop::real("open");
    va_list arguments;
    va_start(arguments, flags);
    const int fd = stop::open(real, path, flags, arguments, wanted_suffix(), STDERR_FILENO);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    static const stop::Open real = stop::real("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int fd = stop::open(real, path, flags, arguments, wanted_suffix(), STDERR_FILENO);
    va_end(arguments);
    return fd;
}
