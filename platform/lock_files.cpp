/*
 * Judges the second lock file by type and age from its name alone, then opens and locks it, and
 * unlinks it only while the name still leads to the file judged.
 */
#include "platform/lock_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <chrono>

namespace soramina {

bool remove_abandoned_takeover_lock(const QLockFile& lock)
{
    const QByteArray path = QFile::encodeName(lock.fileName()) + ".rmlock";
    const std::chrono::milliseconds stale_after(lock.staleLockTime());
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0) {
        return false;
    }
    if (!S_ISREG(named.st_mode)) {
        return true;
    }
    const auto age = std::chrono::system_clock::now() -
                     std::chrono::system_clock::time_point(std::chrono::seconds(named.st_mtim.tv_sec) +
                                                           std::chrono::nanoseconds(named.st_mtim.tv_nsec));
    // Too far in the future counts as abandoned too, as after a clock set back: at 2000 ms, ages
    // of 3 s and -3 s both go on.
    if (age <= stale_after && age >= -stale_after) {
        return true;
    }
    // The name may have become a link or a pipe since lstat; these flags refuse the one and don't
    // wait on the other.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno != ENOENT;
    }
    struct stat opened {};
    struct stat still {};
    bool removed = false;
    // LOCK_NB fails at once if a live holder has the lock. Device and inode are compared again
    // under the lock, since the file may have been replaced before it was taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && ::lstat(path.constData(), &still) == 0 && still.st_dev == named.st_dev &&
        still.st_ino == named.st_ino) {
        removed = ::unlink(path.constData()) == 0;
    }
    ::close(fd);
    return !removed;
}

}  // namespace soramina
