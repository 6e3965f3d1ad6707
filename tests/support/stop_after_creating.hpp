#pragma once

// For a program that stands in for the C library's open and open64 (a test program, or a
// shim preloaded into the real one): once the process has created a file whose name ends in
// the suffix asked for, it writes "stopped" and does nothing more, for a test that kills it
// right there, with the file made and nothing written into it yet.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <string_view>

namespace soramina::testing::stop_after_creating {

using Open = int (*)(const char*, int, ...);

// The C library's function of that name.
inline Open real(const char* name)
{
    return reinterpret_cast<Open>(dlsym(RTLD_NEXT, name));
}

// Opens with real; arguments are open's own after flags. Told "stopped" on out.
inline int open(Open real, const char* path, int flags, va_list arguments, std::string_view suffix, int out)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    const int fd = real(path, flags, mode);
    const std::string_view name(path);
    if (fd >= 0 && (flags & O_CREAT) != 0 && !suffix.empty() && name.size() >= suffix.size() &&
        name.substr(name.size() - suffix.size()) == suffix) {
        constexpr char line[] = "stopped\n";
        (void)!::write(out, line, sizeof line - 1);
        for (;;) {
            ::pause();
        }
    }
    return fd;
}

}  // namespace soramina::testing::stop_after_creating
