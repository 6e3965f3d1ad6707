#include "platform/qsettings_store.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QString>
#include <QStringView>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "content/ini_text.hpp"
#include "platform/lock_files.hpp"

namespace soramina {
namespace {

QString to_qstring(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// The file's bytes as the INI codec takes them, and back.
std::string_view bytes_of(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}
QByteArray to_qbytearray(std::string_view bytes)
{
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// What tells one holding of a lock file from the next: every holder creates
// the file afresh. All zero while there is no file.
struct LockFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};

    bool operator==(const LockFileIdentity& other) const
    {
        return device == other.device && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

LockFileIdentity identify(const QByteArray& path)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0) {
        return {};
    }
    return {status.st_dev, status.st_ino, status.st_ctim};
}

// Takes lock, waiting while other programs take and give it back in turn,
// however long that goes on. Gives up once one and the same lock file has
// stood for QSettingsStore::lock_wait_ms: a program stopped while it holds
// it, or a folder in its place. Returns whether the lock is taken; where not,
// lock.error() tells why.
bool lock_unless_stuck(QLockFile& lock)
{
    // Short polls: a program that saves again and again gives the lock back
    // only for moments, and a waiter that sleeps long would never see them.
    constexpr auto poll = std::chrono::milliseconds(2);
    const QByteArray path = QFile::encodeName(lock.fileName());
    LockFileIdentity seen = identify(path);
    QDeadlineTimer stuck(QSettingsStore::lock_wait_ms);
    for (;;) {
        if (lock.tryLock(std::chrono::milliseconds(0))) {
            return true;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            return false;
        }
        remove_abandoned_takeover_lock(lock);
        if (const LockFileIdentity now = identify(path); !(now == seen)) {
            seen = now;
            stuck.setRemainingTime(QSettingsStore::lock_wait_ms);
        } else if (stuck.hasExpired()) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
}

// Why a save failed, for the line a teacher reads.
struct Failure {
    std::string reason;
};

Failure system_failure(int error)
{
    return {std::strerror(error)};
}

// Reads a whole file through its descriptor; false with errno set when it cannot.
bool read_all(int fd, QByteArray& bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.append(buffer, got);
    }
}

bool write_all(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, at, static_cast<size_t>(left));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        at += put;
        left -= put;
    }
    return true;
}

// The folder and every missing folder above it, as QSettings made them.
std::optional<Failure> make_folders(const QString& folder)
{
    const QByteArray path = encoded(folder);
    struct stat status {};
    if (::stat(path.constData(), &status) == 0) {
        return S_ISDIR(status.st_mode) ? std::nullopt : std::optional<Failure>(system_failure(ENOTDIR));
    }
    if (errno != ENOENT) {
        return system_failure(errno);
    }
    const QString parent = QFileInfo(folder).path();
    if (parent != folder) {
        if (auto failure = make_folders(parent)) {
            return failure;
        }
    }
    if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST) {
        return system_failure(errno);
    }
    return std::nullopt;
}

qint64 milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Whether a group is the user's alone, as a login makes it for a user whose
// umask leaves folders open to their group: named after the user, the user's
// own number as its number and as the user's group, and no one else listed in it.
bool private_group(gid_t group)
{
    const passwd* account = ::getpwuid(::geteuid());
    if (account == nullptr || account->pw_gid != group || account->pw_uid != group) {
        return false;
    }
    const std::string user = account->pw_name;
    const ::group* entry = ::getgrgid(group);
    if (entry == nullptr || user != entry->gr_name) {
        return false;
    }
    for (char** member = entry->gr_mem; *member != nullptr; ++member) {
        if (user != *member) {
            return false;
        }
    }
    return true;
}

// What the settings file is opened for. A read takes what a save would write,
// except that root may read any user's records: a read changes no one's file.
enum class Use { read, save };

// Opens the folder that holds the settings file, and keeps it open: every
// later step names the file relative to it, so a folder swapped for another
// by name meanwhile is not the one used. The folder must be this user's or
// root's, and no one else may put a name into it; a sticky folder, in which
// others may add names but never take away or replace this user's, is
// accepted (shared then says so), since the file in it is then opened without
// following a link and taken only if it is this user's own.
std::optional<Failure> open_folder(const QString& folder, Use use, Descriptor& out, bool& shared)
{
    out.reset(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (out.get() < 0 || ::fstat(out.get(), &status) != 0) {
        return system_failure(errno);
    }
    const bool reading_as_root = use == Use::read && ::geteuid() == 0;
    if (status.st_uid != ::geteuid() && status.st_uid != 0 && !reading_as_root) {
        return Failure{"フォルダ " + std::string(encoded(folder).constData()) + " がほかのユーザーのものです"};
    }
    const bool others_write = (status.st_mode & S_IWOTH) != 0 ||
                              ((status.st_mode & S_IWGRP) != 0 && !private_group(status.st_gid));
    if (others_write && (status.st_mode & S_ISVTX) == 0) {
        return Failure{"フォルダ " + std::string(encoded(folder).constData()) + " にはほかのユーザーも書き込めます"};
    }
    shared = others_write;
    return std::nullopt;
}

// The settings file, opened as open_settings_file takes it.
struct SettingsFile {
    Descriptor folder;  // the folder that holds it, open
    QByteArray name;    // its name in that folder
    Descriptor file;    // the file itself, open for reading; none while there is no file
    struct stat status {};
};

// Opens the file a read or a save uses, and the folder that holds it, under one
// set of rules: the folder as open_folder takes it; a symbolic link in the
// file's place followed only if this user made it (a teacher's dotfiles, say),
// to a folder that passes the same checks; one another user put there is left
// alone, and so is its target. The file must be a regular one of this user's
// own (for a save, so that its owner stays); root may read another's, except in
// a folder others may add names to.
// No file at all is no failure: out.file is then not open.
std::optional<Failure> open_settings_file(const QString& file_name, Use use, SettingsFile& out)
{
    QString path = file_name;
    bool shared = false;
    if (auto failure = open_folder(QFileInfo(path).path(), use, out.folder, shared)) {
        return failure;
    }
    out.name = encoded(QFileInfo(path).fileName());
    struct stat link {};
    if (::fstatat(out.folder.get(), out.name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
        if (link.st_uid != ::geteuid()) {
            return Failure{"ほかのユーザーが作ったリンクです"};
        }
        if (char* target = ::realpath(encoded(path).constData(), nullptr); target != nullptr) {
            path = QFile::decodeName(target);
            std::free(target);
            if (auto failure = open_folder(QFileInfo(path).path(), use, out.folder, shared)) {
                return failure;
            }
            out.name = encoded(QFileInfo(path).fileName());
        }
    }
    // Not following a link (O_NOFOLLOW), nor waiting on a pipe (O_NONBLOCK).
    out.file.reset(::openat(out.folder.get(), out.name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (out.file.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        if (errno == ELOOP) {
            return Failure{use == Use::save ? "リンクの先へは書き込みません" : "リンクの先は読みません"};
        }
        return system_failure(errno);
    }
    if (::fstat(out.file.get(), &out.status) != 0) {
        return system_failure(errno);
    }
    if (S_ISDIR(out.status.st_mode)) {
        return system_failure(EISDIR);
    }
    if (!S_ISREG(out.status.st_mode)) {
        return Failure{"通常のファイルではありません"};
    }
    // A new file would be this user's: a file of another's keeps its owner by
    // being left alone. Root reads one only where no third user could have put it.
    const bool reading_as_root = use == Use::read && ::geteuid() == 0 && !shared;
    if (out.status.st_uid != ::geteuid() && !reading_as_root) {
        return Failure{"ほかのユーザーのファイルです"};
    }
    return std::nullopt;
}

// Puts bytes in the place of the file name in folder: written to a new file in
// the same folder, synced, read back and compared, then renamed over the old one,
// and the folder synced. Until the rename nothing of the old file has changed; the
// new file carries the old one's permissions, and a modification time later than
// the old one's by at least a millisecond, so that a QSettings that has the old
// contents in its cache sees that the file has changed.
std::optional<Failure> replace_file(int folder, const QByteArray& name, const QByteArray& bytes, const struct stat* old)
{
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = name + ".new" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(folder, temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      old != nullptr ? (old->st_mode & 07777) : 0666);
        if (fd < 0 && errno != EEXIST) {
            return system_failure(errno);
        }
    }
    if (fd < 0) {
        return system_failure(EEXIST);
    }
    Descriptor out(fd);
    const auto give_up = [&](int error) {
        out.close();
        ::unlinkat(folder, temporary.constData(), 0);
        return system_failure(error);
    };

    if (old != nullptr && ::fchmod(out.get(), old->st_mode & 07777) != 0) {
        return give_up(errno);
    }
    if (!write_all(out.get(), bytes)) {
        return give_up(errno);
    }
    struct stat written {};
    if (::fstat(out.get(), &written) != 0) {
        return give_up(errno);
    }
    if (old != nullptr && milliseconds(written.st_mtim) <= milliseconds(old->st_mtim)) {
        const qint64 later = milliseconds(old->st_mtim) + 1;
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(later / 1000), static_cast<long>(later % 1000) * 1000000}};
        if (::futimens(out.get(), times) != 0) {
            return give_up(errno);
        }
    }
    if (::fsync(out.get()) != 0) {
        return give_up(errno);
    }
    if (::lseek(out.get(), 0, SEEK_SET) != 0) {
        return give_up(errno);
    }
    QByteArray read_back;
    if (!read_all(out.get(), read_back)) {
        return give_up(errno);
    }
    if (read_back != bytes) {
        return give_up(EIO);
    }
    if (!out.close()) {
        const int error = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        return system_failure(error);
    }
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        return system_failure(error);
    }
    // The rename itself survives a power cut only once the folder is synced. Some
    // file systems cannot sync a folder at all; that is no failure of the save.
    if (::fsync(folder) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
        return system_failure(errno);
    }
    return std::nullopt;
}

// The save itself, once the locks are taken. It writes only a file that
// open_settings_file takes for a save; anything else fails the save and is left
// as it is.
std::optional<Failure> save_into(const QString& file_name, std::u16string_view section, std::u16string_view key,
                                 std::u16string_view value)
{
    if (const QString folder = QFileInfo(file_name).path(); !QFileInfo::exists(folder)) {
        if (auto failure = make_folders(folder)) {
            return failure;
        }
    }
    SettingsFile settings;
    if (auto failure = open_settings_file(file_name, Use::save, settings)) {
        return failure;
    }
    const bool existed = settings.file.get() >= 0;
    QByteArray contents;
    if (existed) {
        // A file its owner made read-only stays unwritten, as any program leaves it.
        if (::faccessat(settings.folder.get(), settings.name.constData(), W_OK, 0) != 0) {
            return system_failure(errno);
        }
        if (!read_all(settings.file.get(), contents)) {
            return system_failure(errno);
        }
    }

    const std::optional<std::string> edited = ini::with_value(bytes_of(contents), section, key, value);
    if (!edited) {
        return Failure{"ファイルの書き方を読み取れないため、書き換えませんでした"};
    }
    return replace_file(settings.folder.get(), settings.name, to_qbytearray(*edited),
                        existed ? &settings.status : nullptr);
}

}  // namespace

QString QSettingsStore::file_name(std::u16string_view application)
{
    // The application name is the organization and there is no application part,
    // so each application gets one file: <config folder>/<application>.ini. The
    // folder is asked of a QSettings for a name that has no file, since a QSettings
    // reads its file as soon as it is made.
    const QString probe =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("soramina-folder-probe")).fileName();
    const QString folder = QFileInfo(probe).path();
    const QString name = folder + u'/' + to_qstring(application) + QStringLiteral(".ini");
    // A relative XDG_CONFIG_HOME counts as unset, as the base-directory rules
    // say; Qt takes it relative to the current folder.
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    const bool relative_config_home = !config_home.isEmpty() && !QDir::isAbsolutePath(config_home);
    const bool from_relative = relative_config_home &&
                               QDir::cleanPath(folder) ==
                                   QDir::cleanPath(QDir::current().absoluteFilePath(config_home));
    // Without HOME Qt takes "/" for the home folder, which a pupil cannot write.
    const bool without_home = qEnvironmentVariableIsEmpty("HOME") && (config_home.isEmpty() || relative_config_home) &&
                              QDir::cleanPath(folder) == QStringLiteral("/.config");
    if (!from_relative && !without_home) {
        return name;
    }
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        const passwd* account = ::getpwuid(::getuid());
        if (account == nullptr || account->pw_dir == nullptr || account->pw_dir[0] != '/') {
            return name;
        }
        home = QFile::decodeName(account->pw_dir);
    }
    return QDir::cleanPath(home + QStringLiteral("/.config/")) + u'/' + QFileInfo(name).fileName();
}

std::u16string QSettingsStore::get_setting(std::u16string_view application, std::u16string_view section,
                                           std::u16string_view key)
{
    // Read afresh each time: another program may have saved since. Only a file
    // a save would write is read, so that records another user planted (a link
    // in a shared folder, say) are never shown; a refused file reads as empty.
    const QString file = file_name(application);
    SettingsFile settings;
    std::optional<Failure> failure;
    if (QFileInfo::exists(QFileInfo(file).path())) {
        failure = open_settings_file(file, Use::read, settings);
    }
    QByteArray contents;
    if (!failure && settings.file.get() >= 0 && !read_all(settings.file.get(), contents)) {
        failure = system_failure(errno);
    }
    if (failure) {
        // Once for as long as the reason stays the same: the menu reads every record.
        if (const std::string line = std::string(encoded(file).constData()) + ": " + failure->reason;
            line != read_refusal_ && report_ != nullptr) {
            std::fprintf(report_, "soramina: 得点記録を読みませんでした: %s\n", line.c_str());
            std::fflush(report_);
            read_refusal_ = line;
        }
        return {};
    }
    read_refusal_.clear();
    return ini::read(bytes_of(contents), section, key).value_or(std::u16string());
}

bool QSettingsStore::save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                                  std::u16string_view value)
{
    const QString file = file_name(application);
    const auto fail = [&](const std::string& reason) {
        if (report_ != nullptr) {
            std::fprintf(report_, "soramina: 点数を保存できませんでした: %s: %s\n", encoded(file).constData(),
                         reason.c_str());
            std::fflush(report_);
        }
        return false;
    };

    // Nothing is made in a folder that the save would refuse, not even a lock.
    if (const QString folder = QFileInfo(file).path(); QFileInfo::exists(folder)) {
        Descriptor checked;
        bool shared = false;
        if (const std::optional<Failure> failure = open_folder(folder, Use::save, checked, shared)) {
            return fail(failure->reason);
        }
    }

    // Saves take turns, so that one never starts from a file that another is
    // about to replace.
    QLockFile turn(file + QStringLiteral(".turn"));
    // A program killed between creating a lock file and writing its process id
    // into it leaves the file empty, and QLockFile takes such a file for a
    // live lock until it is this old. A lock that a live program holds is safe
    // from the takeover however old it is, since QLockFile also holds a
    // kernel lock on it.
    constexpr int abandoned_after_ms = 2000;
    turn.setStaleLockTime(abandoned_after_ms);
    // Where no lock can be made at all (no config folder yet, a read-only
    // one), the save finds out why for itself below. Only a lock held
    // elsewhere stops it here.
    if (!lock_unless_stuck(turn) && turn.error() == QLockFile::LockFailedError) {
        return fail("ロック " + std::string(encoded(turn.fileName()).constData()) + " が " +
                    std::to_string(lock_wait_ms / 1000) + " 秒待っても空きません");
    }
    // QSettings' own lock, for any program that writes the file through QSettings
    // (earlier versions of this one). Every save takes its turn first, so a lock
    // file of QSettings' found now was left by a program that died in the middle
    // of a save; the removal still spares a lock that a live program holds.
    QLockFile settings_lock(file + QStringLiteral(".lock"));
    settings_lock.removeStaleLockFile();
    settings_lock.setStaleLockTime(abandoned_after_ms);
    if (!lock_unless_stuck(settings_lock) && settings_lock.error() == QLockFile::LockFailedError) {
        return fail("ロック " + std::string(encoded(settings_lock.fileName()).constData()) + " が " +
                    std::to_string(lock_wait_ms / 1000) + " 秒待っても空きません");
    }

    if (const std::optional<Failure> failure = save_into(file, section, key, value)) {
        return fail(failure->reason);
    }
    return true;
}

}  // namespace soramina
