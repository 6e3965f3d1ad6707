// Stores scores through the real store from a process of its own, so that tests
// can race two of them, kill one in the middle of a save, or save behind one's
// back while it reads.
//
//   store_writer [options] race <config> <suffix> <lesson> <first> <count> <go-file>
//     Prints "ready", waits until <go-file> exists, then stores scores number
//     first .. first+count-1. Before each save it reads the record back and
//     checks that it is what its own previous save produced; exits 1 and names
//     the first save that found its score gone.
//
//   store_writer [options] loop <config> <suffix> <lesson> <first> <count>
//     Stores the same scores as fast as it can and prints "saved" after the
//     first one, for a test that kills it.
//
//   store_writer [options] once <config> <suffix> <lesson> <first>
//     Reads the record, then stores score number first; prints "saved" or
//     "not saved".
//
//   store_writer [options] set <config> <section> <key> <value>
//     Saves value at section/key through the store's save_setting and prints
//     "saved" or "not saved".
//
//   store_writer [options] read <config> <section> <key>
//     Prints the value the store reads at section/key, in brackets.
//
//   store_writer where
//     Prints the file the store uses, from the environment alone.
//
//   store_writer hold <lock-file>
//     Takes the lock file as the store's saves take theirs, prints "held" and
//     keeps it until killed, for a test that stops it while it holds the lock.
//
//   store_writer hand-over <lock-file> <milliseconds>
//     Holds the lock file as hold does, prints "held", and every 250 ms puts a new
//     holding in its place (a new lock file, locked, renamed over the old one), as
//     programs that take turns at it would, only without a moment in which it is
//     free; after the milliseconds it gives the lock back and prints "given back".
//
// Score number i is the one score_sequence.hpp gives.
//
// Options:
//   --whole-second-clock
//     The process sees file modification times in whole seconds, as on a file
//     system whose clock ticks that coarsely.
//   --pause-after-first-read <go-file>
//     In once mode, after the save has read the record and before it stores
//     the new one, prints "paused" and waits for <go-file>, so that another
//     program's save can land in between.
//   --file-size-limit <bytes>
//     Files this process writes cannot grow beyond bytes (RLIMIT_FSIZE, with
//     SIGXFSZ ignored): a write that would cross it is cut short, as on a
//     full disk.
//   --as-user <name>
//     When started as root, runs as that account instead (its user and group),
//     so that permission bits hold.
//   --stop-after-creating <suffix>
//     Once the process has created a file whose name ends in suffix, it prints
//     "stopped" and does nothing more, for a test that kills it right there:
//     with a lock file made and nothing written into it yet.

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLockFile>
#include <QSettings>
#include <QString>
#include <QSysInfo>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "content/lesson_catalogue.hpp"
#include "engine/score.hpp"
#include "platform/qsettings_store.hpp"
#include "score_sequence.hpp"
#include "tests/support/stop_after_creating.hpp"

namespace stop = soramina::testing::stop_after_creating;

namespace {

bool whole_second_clock = false;
std::string pause_go_file;
std::string stop_suffix;

bool wait_for(const std::string& path)
{
    // Ten seconds, polled finely so that racing writers start within a
    // fraction of a millisecond of each other.
    for (int i = 0; i < 100000; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

}  // namespace

// Qt learns sizes and modification times through statx; this one stands in for
// the C library's to bend time as the options ask.
extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buffer)
{
    using Statx = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const auto real = reinterpret_cast<Statx>(dlsym(RTLD_NEXT, "statx"));
    const int result = real(dirfd, path, flags, mask, buffer);
    if (result == 0 && whole_second_clock) {
        buffer->stx_mtime.tv_nsec = 0;
    }
    return result;
}

// Qt makes its lock files through open (open64 on most builds); these stand in
// for the C library's to stop where --stop-after-creating asks.
extern "C" int stopping_open(const char* path, int flags, ...) __asm__("open");
extern "C" int stopping_open64(const char* path, int flags, ...) __asm__("open64");

extern "C" int stopping_open(const char* path, int flags, ...)
{
    static const stop::Open real = stop::real("open");
    va_list arguments;
    va_start(arguments, flags);
    const int fd = stop::open(real, path, flags, arguments, stop_suffix, STDOUT_FILENO);
    va_end(arguments);
    return fd;
}

extern "C" int stopping_open64(const char* path, int flags, ...)
{
    static const stop::Open real = stop::real("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int fd = stop::open(real, path, flags, arguments, stop_suffix, STDOUT_FILENO);
    va_end(arguments);
    return fd;
}

namespace {

using namespace soramina;
using score_sequence::record_after;
using score_sequence::score;

std::string utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// The real store, which once armed stops after its next read until the go file
// comes.
class PausingStore final : public soramina::SettingsStore {
public:
    std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                               std::u16string_view key) override
    {
        std::u16string value = store_.get_setting(application, section, key);
        if (armed_) {
            armed_ = false;
            std::puts("paused");
            std::fflush(stdout);
            if (!wait_for(pause_go_file)) {
                std::fprintf(stderr, "the go file never came\n");
                std::_Exit(2);
            }
        }
        return value;
    }
    bool save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) override
    {
        return store_.save_setting(application, section, key, value);
    }
    void arm() { armed_ = true; }

private:
    soramina::QSettingsStore store_;
    bool armed_ = false;
};

// A lock file as QLockFile writes one (process id, program name, host name), locked
// as QLockFile locks it; the descriptor, or -1.
int new_holding(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    const std::string contents = std::to_string(::getpid()) + '\n' +
                                 std::filesystem::read_symlink("/proc/self/exe").filename().string() + '\n' +
                                 QSysInfo::machineHostName().toStdString() + '\n';
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETLK, &whole) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int hand_over(const std::string& lock, std::chrono::milliseconds length)
{
    const auto end = std::chrono::steady_clock::now() + length;
    int held = new_holding(lock);
    if (held < 0) {
        std::perror("hand-over: the first holding");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::string next = lock + ".next";
        const int fd = new_holding(next);
        if (fd < 0 || ::rename(next.c_str(), lock.c_str()) != 0) {
            std::perror("hand-over: the next holding");
            return 1;
        }
        ::close(held);
        held = fd;
    }
    ::unlink(lock.c_str());
    ::close(held);
    std::puts("given back");
    std::fflush(stdout);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: store_writer [--whole-second-clock] [--pause-after-first-read <go-file>]\n"
                         "         [--file-size-limit <bytes>] [--as-user <name>] [--stop-after-creating <suffix>]\n"
                         "         race <config> <suffix> <lesson> <first> <count> <go-file>\n"
                         "       | loop <config> <suffix> <lesson> <first> <count>\n"
                         "       | once <config> <suffix> <lesson> <first>\n"
                         "       | set <config> <section> <key> <value>\n"
                         "       | read <config> <section> <key>\n"
                         "       | where\n"
                         "       | hold <lock-file>\n"
                         "       | hand-over <lock-file> <milliseconds>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        if (std::strcmp(argv[at], "--whole-second-clock") == 0) {
            whole_second_clock = true;
        } else if (std::strcmp(argv[at], "--pause-after-first-read") == 0 && at + 1 < argc) {
            pause_go_file = argv[++at];
        } else if (std::strcmp(argv[at], "--file-size-limit") == 0 && at + 1 < argc) {
            const rlimit limit{static_cast<rlim_t>(std::stoll(argv[++at])), RLIM_INFINITY};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                std::perror("setrlimit");
                return 2;
            }
        } else if (std::strcmp(argv[at], "--stop-after-creating") == 0 && at + 1 < argc) {
            stop_suffix = argv[++at];
        } else if (std::strcmp(argv[at], "--as-user") == 0 && at + 1 < argc) {
            const passwd* account = ::getpwnam(argv[++at]);
            if (account == nullptr) {
                std::fprintf(stderr, "no account %s\n", argv[at]);
                return 2;
            }
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(account->pw_gid) != 0 || ::setuid(account->pw_uid) != 0)) {
                std::perror("dropping to the account");
                return 2;
            }
        } else {
            return usage();
        }
    }
    const int left = argc - at;
    const std::string mode = left > 0 ? argv[at] : "";
    if (mode == "hold" && left == 2) {
        QLockFile lock(QString::fromLocal8Bit(argv[at + 1]));
        if (!lock.lock()) {
            std::fprintf(stderr, "could not take the lock\n");
            return 1;
        }
        std::puts("held");
        std::fflush(stdout);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (mode == "hand-over" && left == 3) {
        return hand_over(argv[at + 1], std::chrono::milliseconds(std::stol(argv[at + 2])));
    }
    if (mode == "where" && left == 1) {
        LessonCatalogue catalogue;
        init_product_info(catalogue);
        std::puts(QSettingsStore::file_name(settings_application(catalogue.product_info)).toLocal8Bit().constData());
        return 0;
    }
    if ((mode == "set" && left == 5) || (mode == "read" && left == 4)) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QDir::cleanPath(QString::fromLocal8Bit(argv[at + 1])));
        LessonCatalogue catalogue;
        init_product_info(catalogue);
        QSettingsStore store;
        const std::u16string application = settings_application(catalogue.product_info);
        const std::u16string section = QString::fromLocal8Bit(argv[at + 2]).toStdU16String();
        const std::u16string key = QString::fromLocal8Bit(argv[at + 3]).toStdU16String();
        if (mode == "read") {
            std::printf("[%s]\n", utf8(store.get_setting(application, section, key)).c_str());
        } else {
            const bool saved = store.save_setting(application, section, key,
                                                  QString::fromLocal8Bit(argv[at + 4]).toStdU16String());
            std::puts(saved ? "saved" : "not saved");
        }
        return 0;
    }
    if (!((mode == "race" && left == 7) || (mode == "loop" && left == 6) || (mode == "once" && left == 5))) {
        return usage();
    }
    const QString config = QDir::cleanPath(QString::fromLocal8Bit(argv[at + 1]));
    const std::u16string suffix = QString::fromLocal8Bit(argv[at + 2]).toStdU16String();
    const auto lesson = static_cast<std::int16_t>(std::stoi(argv[at + 3]));
    const long first = std::stol(argv[at + 4]);
    const long count = mode == "once" ? 1 : std::stol(argv[at + 5]);

    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    const ProductInfo& info = catalogue.product_info;
    PausingStore store;
    const std::u16string application = settings_application(info);
    const std::u16string section = settings_section(suffix);
    const std::u16string key = settings_key(lesson);

    if (mode == "loop") {
        for (long i = first; i < first + count; ++i) {
            save_score(store, info, lesson, suffix, score(i));
            if (i == first) {
                std::puts("saved");
                std::fflush(stdout);
            }
        }
        return 0;
    }

    std::u16string expected = store.get_setting(application, section, key);
    if (mode == "once") {
        if (!pause_go_file.empty()) {
            store.arm();
        }
        std::puts(save_score(store, info, lesson, suffix, score(first)) ? "saved" : "not saved");
        return 0;
    }

    std::puts("ready");
    std::fflush(stdout);
    if (!wait_for(argv[at + 6])) {
        std::fprintf(stderr, "the go file never came\n");
        return 2;
    }
    for (long i = first; i < first + count; ++i) {
        const std::u16string held = store.get_setting(application, section, key);
        if (held != expected) {
            std::fprintf(stderr, "before save %ld the record was \"%s\", not \"%s\"\n", i, utf8(held).c_str(),
                         utf8(expected).c_str());
            return 1;
        }
        save_score(store, info, lesson, suffix, score(i));
        expected = record_after(i, i, expected);
    }
    return 0;
}
