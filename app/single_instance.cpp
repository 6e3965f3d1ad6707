#include "app/single_instance.hpp"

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
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QWidget>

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
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(const QString& folder)
    : socket_path_(folder + QStringLiteral("/soramina.socket")), lock_(folder + QStringLiteral("/soramina.lock"))
{
    // A program killed between creating the lock file and writing its process
    // id leaves it empty; QLockFile takes such a file for live until it is this
    // old. A live program's lock is never taken over, whatever its age: it
    // also holds a kernel lock on the file.
    lock_.setStaleLockTime(2000);
    first_ = folder.isEmpty() || lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError;
}

SingleInstance::~SingleInstance()
{
    if (server_ >= 0) {
        server_notifier_.reset();
        ::unlink(QFile::encodeName(socket_path_).constData());
        close_descriptor(server_);
    }
}

void SingleInstance::listen(std::function<void()> bring_to_front)
{
    sockaddr_un address{};
    if (!lock_.isLocked() || server_ >= 0 || !socket_address(socket_path_, address)) {
        return;
    }
    // Holding the lock, any socket file left here belongs to a program that
    // has died.
    ::unlink(address.sun_path);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) {
        return;  // later starts will not reach this one, but it still runs alone
    }
    // Only this user may connect: the folder is the user's own, and the socket too.
    const mode_t old_mask = ::umask(077);
    const bool bound = ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(old_mask);
    if (!bound || ::listen(server, 8) != 0) {
        close_descriptor(server);
        return;
    }
    server_ = server;
    bring_to_front_ = std::move(bring_to_front);
    server_notifier_ = std::make_unique<QSocketNotifier>(server_, QSocketNotifier::Read);
    QObject::connect(server_notifier_.get(), &QSocketNotifier::activated, server_notifier_.get(),
                     [this] { accept_requests(); });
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
    if (!socket_address(socket_path_, address)) {
        return false;
    }
    // The first start may hold the lock but not listen yet: it takes the lock
    // before its application object exists. Try again until the deadline.
    int connection = -1;
    for (;;) {
        connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connection < 0) {
            return false;
        }
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        close_descriptor(connection);
        if (remaining_ms() == 0) {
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
    return answered;
}

void bring_windows_to_front()
{
    QWidgetList visible;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            visible << window;
        }
    }
    if (visible.isEmpty()) {
        return;
    }
    // The modal splash, else the window that had the keyboard, else the
    // newest: the one the pupil was using.
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr || !front->isVisible()) {
        front = QApplication::activeWindow();
    }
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
