#include "app/single_instance.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace soramina {
namespace {

const QByteArray front_message = QByteArrayLiteral("front\n");

void raise_window(QWidget* window)
{
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->raise();
    window->activateWindow();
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

void SingleInstance::listen(std::function<void()> bring_to_front)
{
    if (!lock_.isLocked()) {
        return;
    }
    // Holding the lock, any socket file left here belongs to a program that
    // has died.
    QLocalServer::removeServer(socket_path_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket_path_)) {
        return;  // later starts will not reach this one, but it still runs alone
    }
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this, bring_to_front] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, bring_to_front] {
                if (socket->canReadLine() && socket->readLine(64) == front_message) {
                    bring_to_front();
                    socket->disconnectFromServer();
                }
            });
        }
    });
}

bool SingleInstance::ask_first_to_front(int wait_ms)
{
    // The first start may hold the lock but not listen yet: it takes the lock
    // before its application object exists. Try again until the deadline.
    const QDeadlineTimer deadline(wait_ms);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socket_path_);
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) {
            break;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    socket.write(front_message);
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) {
        return false;
    }
    // The first program closes the connection once it has acted on the
    // message; a stopped or hung one never does.
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)));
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
