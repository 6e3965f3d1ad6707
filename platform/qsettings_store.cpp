#include "platform/qsettings_store.hpp"

#include <sys/stat.h>

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <chrono>
#include <thread>

namespace soramina {
namespace {

QString to_qstring(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// The application name is the organization and there is no application part,
// so each application gets one file: <config folder>/<application>.ini.
QSettings open_settings(std::u16string_view application)
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, to_qstring(application));
}

QString entry_path(std::u16string_view section, std::u16string_view key)
{
    return to_qstring(section) + u'/' + to_qstring(key);
}

// Gives the file a modification time later than after, as the file system
// records it, and returns that time; an invalid time where that cannot be
// done. Steps of whole and even seconds serve file systems whose clocks tick
// that coarsely.
QDateTime modified_after(const QString& file_name, const QDateTime& after)
{
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const qint64 step_ms : {0, 1, 1000, 2000}) {
        if (step_ms > 0 && !file.setFileTime(after.addMSecs(step_ms), QFileDevice::FileModificationTime)) {
            return {};
        }
        const QDateTime modified = QFileInfo(file_name).lastModified();
        if (modified > after) {
            return modified;
        }
    }
    return {};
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
        if (const LockFileIdentity now = identify(path); !(now == seen)) {
            seen = now;
            stuck.setRemainingTime(QSettingsStore::lock_wait_ms);
        } else if (stuck.hasExpired()) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace

std::u16string QSettingsStore::get_setting(std::u16string_view application, std::u16string_view section,
                                           std::u16string_view key)
{
    QSettings settings = open_settings(application);
    const QVariant value = settings.value(entry_path(section, key));
    // An unquoted value with commas in it, as a hand-edited file may hold, comes
    // back as a list, which toString() would turn into "". Keep it as text.
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(u", ").toStdU16String();
    }
    return value.toString().toStdU16String();
}

bool QSettingsStore::save_setting(std::u16string_view application, std::u16string_view section,
                                  std::u16string_view key, std::u16string_view value)
{
    // QSettings rereads the file before writing it only when the file's size or
    // modification time (to the millisecond) differs from those of the copy it
    // holds. Another program's save can match both: within one tick of the
    // file system's clock, or when it lands between QSettings reading the file
    // and asking for its size and time. Writing the stale copy would drop that
    // save. So saves take turns, and each marks the file with a time that no
    // copy can hold, which makes QSettings read it afresh, and leaves it with
    // a later time still, for the next save to do the same.
    const QString file_name = open_settings(application).fileName();
    QLockFile turn(file_name + QStringLiteral(".turn"));
    // A program killed between creating a lock file and writing its process id
    // into it leaves the file empty, and QLockFile takes such a file for a
    // live lock until it is this old. A lock that a live program holds is safe
    // from the takeover however old it is, since QLockFile also holds a
    // kernel lock on it.
    constexpr int abandoned_after_ms = 2000;
    turn.setStaleLockTime(abandoned_after_ms);
    // Where no lock can be made at all (no config folder yet, a read-only
    // one), the file cannot be written either, or QSettings creates the
    // folder; QSettings reports which below. Only a lock held elsewhere stops
    // the save here: it fails as any failed write does, the new value lost,
    // the file keeping everything it held, and the program going on.
    if (!lock_unless_stuck(turn) && turn.error() == QLockFile::LockFailedError) {
        return false;
    }
    // Every save takes its turn first, so a lock file of QSettings' own found
    // now was left by a program that died in the middle of a save, and an
    // empty one would hold QSettings up for half a minute. The removal still
    // spares a lock that a live program holds.
    QLockFile settings_lock(file_name + QStringLiteral(".lock"));
    settings_lock.removeStaleLockFile();
    // QSettings waits on its lock without end. What the removal left is held
    // by a live program that does not take turns, or cannot be removed (a
    // folder): wait for it here, and let it go again just before QSettings
    // takes it.
    settings_lock.setStaleLockTime(abandoned_after_ms);
    if (lock_unless_stuck(settings_lock)) {
        settings_lock.unlock();
    } else if (settings_lock.error() == QLockFile::LockFailedError) {
        return false;
    }

    QDateTime marked;
    if (const QDateTime found = QFileInfo(file_name).lastModified(); found.isValid()) {
        marked = modified_after(file_name, found);
    }

    QSettings settings = open_settings(application);
    const QString path = entry_path(section, key);
    const bool existed = settings.contains(path);
    const QVariant previous = settings.value(path);

    settings.setValue(path, to_qstring(value));
    settings.sync();

    // FormatError only reports lines of the old file that could not be parsed;
    // the file has still been rewritten with everything that could. Only
    // AccessError means the new file was not written.
    if (settings.status() != QSettings::AccessError) {
        if (marked.isValid()) {
            modified_after(file_name, marked);
        }
        return true;
    }
    // QSettings keeps an unwritten change pending in its per-process cache of
    // the file, so later reads would show a value that is not on disk. Put
    // back what the store held before.
    if (existed) {
        settings.setValue(path, previous);
    } else {
        settings.remove(path);
    }
    return false;
}

}  // namespace soramina
