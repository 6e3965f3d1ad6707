// Preloaded into a program that saves, it stands between the program and the disk in
// one folder (SORAMINA_DISK_FOLDER):
//
// - SORAMINA_DISK_LOG=<file>: every write, sync and rename there is written to <file>,
//   one line each, in the order the program made them:
//     write <inode>          data written to a regular file
//     sync <inode>           fsync or fdatasync of a regular file
//     sync-folder <path>     fsync of a folder
//     sync-all               sync or syncfs
//     rename <inode> <path>  the file <inode> renamed to <path>
//   so that a test can tell what a power cut at any moment would leave: on the common
//   file systems a rename reaches the disk before the data of the renamed file unless
//   that file was synced first.
// - SORAMINA_DISK_DAMAGE=<text>: a write whose data holds <text> reaches the file with
//   the first byte of <text> changed, and reports success: a disk or driver that damages
//   what it is given.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Write = ssize_t (*)(int, const void*, size_t);
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Writev = ssize_t (*)(int, const iovec*, int);
using Sync = int (*)(int);
using Rename = int (*)(const char*, const char*);
using Renameat = int (*)(int, const char*, int, const char*);
using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);

std::string_view folder()
{
    const char* value = std::getenv("SORAMINA_DISK_FOLDER");
    return value != nullptr ? value : "";
}

bool inside(std::string_view path)
{
    const std::string_view root = folder();
    return !root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root &&
           path[root.size()] == '/';
}

std::string path_of(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// The path a *at call names, made absolute.
std::string path_at(int dirfd, const char* path)
{
    if (path[0] == '/') {
        return path;
    }
    if (dirfd == AT_FDCWD) {
        char here[4096];
        return ::getcwd(here, sizeof here) != nullptr ? std::string(here) + '/' + path : std::string(path);
    }
    return path_of(dirfd) + '/' + path;
}

void log_line(const std::string& line)
{
    const char* log = std::getenv("SORAMINA_DISK_LOG");
    if (log == nullptr) {
        return;
    }
    const int saved_errno = errno;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string text = line + '\n';
        real<Write>("write")(fd, text.data(), text.size());
        ::close(fd);
    }
    errno = saved_errno;
}

// A regular file inside the folder: its inode; 0 otherwise.
ino_t watched_file(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !inside(path_of(fd))) {
        return 0;
    }
    return status.st_ino;
}

void note_write(int fd)
{
    if (const ino_t inode = watched_file(fd)) {
        log_line("write " + std::to_string(inode));
    }
}

void note_sync(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return;
    }
    const std::string path = path_of(fd);
    if (S_ISDIR(status.st_mode) && (path == folder() || inside(path))) {
        log_line("sync-folder " + path);
    } else if (S_ISREG(status.st_mode) && inside(path)) {
        log_line("sync " + std::to_string(status.st_ino));
    }
}

// The damaged copy of data, when the data holds the text.
bool damaged(const void* data, size_t size, std::string& copy)
{
    const char* text = std::getenv("SORAMINA_DISK_DAMAGE");
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    const std::string_view bytes(static_cast<const char*>(data), size);
    const size_t at = bytes.find(text);
    if (at == std::string_view::npos) {
        return false;
    }
    copy.assign(bytes);
    copy[at] = static_cast<char>(copy[at] ^ 0x20);
    return true;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    std::string copy;
    const bool damage = watched_file(fd) != 0 && damaged(data, size, copy);
    const ssize_t put = real<Write>("write")(fd, damage ? copy.data() : data, size);
    if (put > 0) {
        note_write(fd);
    }
    return put;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    std::string copy;
    const bool damage = watched_file(fd) != 0 && damaged(data, size, copy);
    const ssize_t put = real<Pwrite>("pwrite")(fd, damage ? copy.data() : data, size, offset);
    if (put > 0) {
        note_write(fd);
    }
    return put;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    return pwrite(fd, data, size, offset);
}

ssize_t writev(int fd, const iovec* parts, int count)
{
    const ssize_t put = real<Writev>("writev")(fd, parts, count);
    if (put > 0) {
        note_write(fd);
    }
    return put;
}

int fsync(int fd)
{
    const int result = real<Sync>("fsync")(fd);
    if (result == 0) {
        note_sync(fd);
    }
    return result;
}

int fdatasync(int fd)
{
    const int result = real<Sync>("fdatasync")(fd);
    if (result == 0) {
        note_sync(fd);
    }
    return result;
}

void sync()
{
    real<void (*)()>("sync")();
    log_line("sync-all");
}

int syncfs(int fd)
{
    const int result = real<Sync>("syncfs")(fd);
    if (result == 0) {
        log_line("sync-all");
    }
    return result;
}

int rename(const char* from, const char* to)
{
    const std::string source = path_at(AT_FDCWD, from);
    const std::string target = path_at(AT_FDCWD, to);
    struct stat status {};
    const bool known = ::lstat(source.c_str(), &status) == 0;
    const int result = real<Rename>("rename")(from, to);
    if (result == 0 && known && inside(target)) {
        log_line("rename " + std::to_string(status.st_ino) + " " + target);
    }
    return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    const std::string source = path_at(from_dir, from);
    const std::string target = path_at(to_dir, to);
    struct stat status {};
    const bool known = ::lstat(source.c_str(), &status) == 0;
    const int result = real<Renameat>("renameat")(from_dir, from, to_dir, to);
    if (result == 0 && known && inside(target)) {
        log_line("rename " + std::to_string(status.st_ino) + " " + target);
    }
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    const std::string source = path_at(from_dir, from);
    const std::string target = path_at(to_dir, to);
    struct stat status {};
    const bool known = ::lstat(source.c_str(), &status) == 0;
    const int result = real<Renameat2>("renameat2")(from_dir, from, to_dir, to, flags);
    if (result == 0 && known && inside(target)) {
        log_line("rename " + std::to_string(status.st_ino) + " " + target);
    }
    return result;
}

}  // extern "C"
