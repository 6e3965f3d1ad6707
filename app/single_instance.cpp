#include "app/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QWidget>

#include "platform/lock_files.hpp"

namespace soramina {
namespace {

constexpr char front_message[] = "front\n";
constexpr std::size_t front_length = sizeof front_message - 1;

void raise_window(QWidget* window)
{
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->raise();
    window->activateWindow();
}

// False when the path does not fit a socket address.
bool socket_address(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}

void close_descriptor(int descriptor)
{
    // Linux closes the descriptor even when close() is interrupted: never retry.
    ::close(descriptor);
}

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The user's own folder for the lock under base, made if missing and opened into
// handle; empty, with the reason in problem, unless it is a real folder of this
// user that no one else may use. What is checked is the open folder, and it is
// kept open, so that a folder put in its place by name afterwards is not used.
QString private_folder(const QString& base, QString& problem, int& handle)
{
    if (base.isEmpty()) {
        problem = QStringLiteral("一時フォルダがありません");
        return {};
    }
    const QString path = base + QStringLiteral("/soramina-") + QString::number(::getuid());
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        problem = QStringLiteral("%1 を作れません（%2）").arg(path, system_error(errno));
        return {};
    }
    const int opened = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        problem = errno == ELOOP || errno == ENOTDIR
                      ? QStringLiteral("%1 がフォルダではありません").arg(path)
                      : QStringLiteral("%1 を調べられません（%2）").arg(path, system_error(errno));
        return {};
    }
    struct stat info {};
    if (::fstat(opened, &info) != 0) {
        problem = QStringLiteral("%1 を調べられません（%2）").arg(path, system_error(errno));
    } else if (!S_ISDIR(info.st_mode)) {
        problem = QStringLiteral("%1 がフォルダではありません").arg(path);
    } else if (info.st_uid != ::getuid()) {
        problem = QStringLiteral("%1 が別のユーザーのものです").arg(path);
    } else if ((info.st_mode & 077) != 0) {
        problem = QStringLiteral("%1 をほかのユーザーも使えます").arg(path);
    } else {
        handle = opened;
        return path;
    }
    close_descriptor(opened);
    return {};
}

// Why no lock file can be made in folder, reached through way_in.
QString lock_problem(const QString& folder, const QString& way_in, const QLockFile& lock)
{
    if (::access(QFile::encodeName(way_in).constData(), W_OK | X_OK) != 0) {
        return QStringLiteral("%1 に書き込めません（%2）").arg(folder, system_error(errno));
    }
    return lock.error() == QLockFile::PermissionError
               ? QStringLiteral("%1 にロックファイルを作る権限がありません").arg(folder)
               : QStringLiteral("%1 にロックファイルを作れません").arg(folder);
}

// Reads one request from a connected later start; acts on it and hangs up once the
// message is whole, or hangs up on anything else.
void serve_request(int connection, QObject* parent, const std::function<void()>& bring_to_front)
{
    auto* notifier = new QSocketNotifier(connection, QSocketNotifier::Read, parent);
    auto received = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [=] {
        char buffer[16];
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        bool done = count <= 0;
        if (count > 0) {
            received->append(buffer, static_cast<qsizetype>(count));
            if (*received == QByteArray(front_message)) {
                bring_to_front();
                done = true;
            } else if (!QByteArray(front_message).startsWith(*received)) {
                done = true;  // not ours: ignore it
            }
        }
        if (done) {
            notifier->setEnabled(false);
            close_descriptor(connection);
            notifier->deleteLater();
        }
    });
}

}  // namespace

QString SingleInstance::runtime_folder()
{
    // A relative XDG_RUNTIME_DIR counts as unset, as the base-directory rules
    // say; Qt would take it relative to the current folder.
    if (const QString set = qEnvironmentVariable("XDG_RUNTIME_DIR"); !set.isEmpty() && !QDir::isAbsolutePath(set)) {
        return {};
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::temporary_folder()
{
    const QString set = qEnvironmentVariable("TMPDIR");
    if (QDir::isAbsolutePath(set) && QFileInfo(set).isDir()) {
        return QDir::cleanPath(set);
    }
    return QStringLiteral("/tmp");
}

SingleInstance::SingleInstance(const QString& folder, const QString& fallback_base)
{
    QString why;
    if (folder.isEmpty()) {
        why = QStringLiteral("実行時フォルダ（XDG_RUNTIME_DIR）がありません");
    } else if (try_folder(folder, why)) {
        return;
    }
    problem_ = why;
    QString fallback_why;
    int handle = -1;
    const QString fallback = private_folder(fallback_base, fallback_why, handle);
    if (!fallback.isEmpty()) {
        // The lock and the socket go into the folder through its handle: the
        // folder that was checked, whatever its name leads to by now.
        folder_handle_ = handle;
        if (try_folder(fallback, fallback_why, QStringLiteral("/proc/self/fd/%1").arg(handle))) {
            return;
        }
        close_descriptor(folder_handle_);
        folder_handle_ = -1;
    }
    problem_ += QStringLiteral("。代わりの場所も使えません：") + fallback_why;
    // Nowhere to hold a lock: the program runs anyway, without the guard.
    first_ = true;
}

// True when the lock in folder decides: taken (this is the first program), or held
// by a program of this user. False, with the reason in why, when folder cannot hold it.
// The lock and the socket are reached through way_in, the folder by default.
bool SingleInstance::try_folder(const QString& folder, QString& why, const QString& way_in)
{
    const QString through = way_in.isEmpty() ? folder : way_in;
    const QString socket_path = folder + QStringLiteral("/soramina.socket");
    const QString socket_name = through + QStringLiteral("/soramina.socket");
    sockaddr_un address{};
    if (!socket_address(socket_path, address) || !socket_address(socket_name, address)) {
        why = QStringLiteral("%1 はソケットの名前には長すぎます").arg(socket_path);
        return false;
    }
    auto lock = std::make_unique<QLockFile>(through + QStringLiteral("/soramina.lock"));
    // A program killed between creating the lock file and writing its process
    // id leaves it empty; QLockFile takes such a file for live until it is this
    // old. A live program's lock is never taken over, whatever its age: it
    // also holds a kernel lock on the file.
    constexpr int stale_after_ms = 2000;
    lock->setStaleLockTime(stale_after_ms);
    bool locked = lock->tryLock(0);
    // A start killed while it took over a dead program's lock leaves the
    // takeover's own lock file behind, and Qt would refuse every takeover for
    // 30 s: each start meanwhile would ask the dead program to come forward.
    // Such a file is waited out for the lock's own stale time, then removed.
    const QDeadlineTimer takeover_wait(stale_after_ms + 500);
    while (!locked && lock->error() == QLockFile::LockFailedError && !takeover_wait.hasExpired()) {
        const bool takeover_left = remove_abandoned_takeover_lock(*lock);
        locked = lock->tryLock(0);
        if (!takeover_left) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!locked && lock->error() != QLockFile::LockFailedError) {
        why = lock_problem(folder, through, *lock);
        return false;
    }
    first_ = locked;
    folder_ = folder;
    socket_path_ = socket_path;
    socket_name_ = socket_name;
    lock_ = std::move(lock);
    return true;
}

SingleInstance::~SingleInstance()
{
    if (server_ >= 0) {
        server_notifier_.reset();
        ::unlink(QFile::encodeName(socket_name_).constData());
        close_descriptor(server_);
    }
    // The lock goes before the folder it is reached through.
    lock_.reset();
    if (folder_handle_ >= 0) {
        close_descriptor(folder_handle_);
    }
}

QString SingleInstance::listen(std::function<void()> bring_to_front)
{
    sockaddr_un address{};
    if (lock_ == nullptr || !lock_->isLocked() || server_ >= 0 || !socket_address(socket_name_, address)) {
        return {};
    }
    // Holding the lock, any socket file left here belongs to a program that
    // has died.
    ::unlink(address.sun_path);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) {
        // Later starts will not reach this one, but it still runs alone.
        return QStringLiteral("ソケットを作れません（%1）").arg(system_error(errno));
    }
    // Only this user may connect: the folder is the user's own, and the socket too.
    const mode_t old_mask = ::umask(077);
    const bool bound = ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(old_mask);
    if (!bound || ::listen(server, 8) != 0) {
        const int error = errno;
        close_descriptor(server);
        return QStringLiteral("%1 で待てません（%2）").arg(socket_path_, system_error(error));
    }
    server_ = server;
    bring_to_front_ = std::move(bring_to_front);
    server_notifier_ = std::make_unique<QSocketNotifier>(server_, QSocketNotifier::Read);
    QObject::connect(server_notifier_.get(), &QSocketNotifier::activated, server_notifier_.get(),
                     [this] { accept_requests(); });
    return {};
}

void SingleInstance::accept_requests()
{
    for (;;) {
        const int connection = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            return;  // none left waiting (or a connection already gone)
        }
        serve_request(connection, server_notifier_.get(), bring_to_front_);
    }
}

bool SingleInstance::ask_first_to_front(int wait_ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    const auto remaining_ms = [deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(left > 0 ? left : 0);
    };
    sockaddr_un address{};
    if (!socket_address(socket_name_, address)) {
        failure_ = QStringLiteral("すでに起動しているソラミナに連絡できません：ソケットの場所がありません");
        return false;
    }
    // The first start may hold the lock but not listen yet: it takes the lock
    // before its application object exists. Try again until the deadline.
    int connection = -1;
    for (;;) {
        connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connection < 0) {
            failure_ = QStringLiteral("すでに起動しているソラミナに連絡できません：ソケットを作れません（%1）")
                           .arg(system_error(errno));
            return false;
        }
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        const int error = errno;
        close_descriptor(connection);
        if (remaining_ms() == 0) {
            // Nobody listening (ENOENT, ECONNREFUSED) is a first program stopped or
            // hung before it listened; anything else is a fault of the place.
            failure_ = error == ENOENT || error == ECONNREFUSED
                           ? QStringLiteral("すでに起動しているソラミナが応答しません（%1）").arg(socket_path_)
                           : QStringLiteral("すでに起動しているソラミナに連絡できません：%1 につながりません（%2）")
                                 .arg(socket_path_, system_error(error));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A few bytes always fit an empty socket's buffer.
    const bool sent = ::send(connection, front_message, front_length, MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(front_length);
    // The first program hangs up once it has acted on the message; a stopped or
    // hung one never does.
    bool answered = false;
    while (sent) {
        pollfd wait_for{connection, POLLIN, 0};
        const int ready = ::poll(&wait_for, 1, remaining_ms());
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char byte = 0;
        const ssize_t count = ::recv(connection, &byte, 1, 0);
        if (count == 0 || (count < 0 && errno == ECONNRESET)) {
            answered = true;
            break;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    close_descriptor(connection);
    if (!answered) {
        failure_ = QStringLiteral("すでに起動しているソラミナが応答しません（%1）").arg(socket_path_);
    }
    return answered;
}

void bring_windows_to_front()
{
    // A closed screen may still be on the display for a moment, under the window that
    // replaced it; it takes no input (it is disabled), and it is left where it is.
    QWidgetList visible;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isEnabled()) {
            visible << window;
        }
    }
    if (visible.isEmpty()) {
        return;
    }
    // The window that had the keyboard (the one the pupil was using), else one shown.
    QWidget* front = QApplication::activeWindow();
    if (front == nullptr || !visible.contains(front)) {
        front = visible.constLast();
    }
    for (QWidget* window : visible) {
        if (window != front) {
            raise_window(window);
        }
    }
    raise_window(front);
}

}  // namespace soramina
