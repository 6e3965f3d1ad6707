// The one-program lock and its request socket, in one process: the first holder
// listens, later starts reach it or give up in time, and nothing but the request
// itself brings the program to the front.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/single_instance.hpp"

namespace soramina {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Runs the event loop until work, on a thread of its own, is done.
    template <typename Result>
    Result serve_while(std::future<Result> work)
    {
        while (work.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return work.get();
    }

    // Sends the parts from a plain client, a moment apart, and waits for the program
    // to hang up (a close with our bytes unread arrives as a reset).
    bool hung_up_after_sending(const QList<QByteArray>& parts)
    {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(folder_.path() + QStringLiteral("/soramina.socket"));
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            return false;
        }
        auto reply = std::async(std::launch::async, [client, parts] {
            for (const QByteArray& part : parts) {
                ::send(client, part.constData(), static_cast<std::size_t>(part.size()), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            timeval limit{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char byte = 0;
            const ssize_t count = ::recv(client, &byte, 1, 0);
            return count == 0 || (count < 0 && errno == ECONNRESET);
        });
        const bool hung_up = serve_while(std::move(reply));
        ::close(client);
        return hung_up;
    }

    QTemporaryDir folder_;
    int brought_to_front_ = 0;
};

TEST_F(SingleInstanceTest, LaterStartReachesTheFirstWhichComesToTheFrontOncePerRequest)
{
    ASSERT_TRUE(folder_.isValid());
    SingleInstance first(folder_.path());
    ASSERT_TRUE(first.first());
    first.listen([this] { ++brought_to_front_; });

    for (int start = 1; start <= 2; ++start) {
        SingleInstance later(folder_.path());
        EXPECT_FALSE(later.first());
        const bool answered =
            serve_while(std::async(std::launch::async, [&later] { return later.ask_first_to_front(3000); }));
        EXPECT_TRUE(answered);
        EXPECT_EQ(brought_to_front_, start);
    }
}

TEST_F(SingleInstanceTest, FirstThatDoesNotListenLetsTheLaterStartGiveUpInTime)
{
    ASSERT_TRUE(folder_.isValid());
    SingleInstance first(folder_.path());  // holds the lock, never listens (or is stopped)
    SingleInstance later(folder_.path());
    ASSERT_FALSE(later.first());

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(later.ask_first_to_front(300));
    EXPECT_GE(clock.elapsed(), 300);
}

TEST_F(SingleInstanceTest, ListenerThatNeverAnswersLetsTheLaterStartGiveUpInTime)
{
    ASSERT_TRUE(folder_.isValid());
    SingleInstance first(folder_.path());
    first.listen([this] { ++brought_to_front_; });
    SingleInstance later(folder_.path());
    // No event loop runs for the first, as for a program that is stopped.
    EXPECT_FALSE(later.ask_first_to_front(300));
    EXPECT_EQ(brought_to_front_, 0);
}

TEST_F(SingleInstanceTest, AnythingButTheRequestIsRefusedWithoutComingToTheFront)
{
    ASSERT_TRUE(folder_.isValid());
    SingleInstance first(folder_.path());
    first.listen([this] { ++brought_to_front_; });

    const QByteArray others[] = {QByteArrayLiteral("hello\n"), QByteArrayLiteral("frontfront\n"),
                                 QByteArrayLiteral("FRONT\n"), QByteArray(4096, 'x')};
    for (const QByteArray& message : others) {
        EXPECT_TRUE(hung_up_after_sending({message})) << message.left(16).toStdString();
    }
    EXPECT_EQ(brought_to_front_, 0);
    // A request split over several writes still counts once whole.
    EXPECT_TRUE(hung_up_after_sending({QByteArrayLiteral("fr"), QByteArrayLiteral("ont\n")}));
    EXPECT_EQ(brought_to_front_, 1);
}

TEST_F(SingleInstanceTest, LeftoverSocketFileIsReplacedAndTheSocketGoesWithTheProgram)
{
    ASSERT_TRUE(folder_.isValid());
    const QString socket_path = folder_.path() + QStringLiteral("/soramina.socket");
    {
        QFile leftover(socket_path);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    {
        SingleInstance first(folder_.path());
        first.listen([this] { ++brought_to_front_; });
        SingleInstance later(folder_.path());
        EXPECT_TRUE(serve_while(std::async(std::launch::async, [&later] { return later.ask_first_to_front(3000); })));
        EXPECT_EQ(brought_to_front_, 1);
    }
    EXPECT_FALSE(QFile::exists(socket_path));
    SingleInstance next(folder_.path());
    EXPECT_TRUE(next.first());
}

// A runtime folder that others may enter (XDG_RUNTIME_DIR pointed at a shared folder,
// as some set-ups do), and a umask that lets group and others write: the socket stays
// the user's own, so no one else can reach the program through it.
TEST_F(SingleInstanceTest, TheSocketIsTheUsersOwnInAFolderOthersMayEnter)
{
    ASSERT_TRUE(folder_.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 01777), 0);
    const QByteArray socket_path = QFile::encodeName(folder_.path() + QStringLiteral("/soramina.socket"));
    for (const mode_t mask : {mode_t{000}, mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const mode_t before = ::umask(mask);
        {
            SingleInstance first(folder_.path());
            ASSERT_TRUE(first.first());
            EXPECT_EQ(first.listen([] {}), QString());
            struct stat status {};
            ASSERT_EQ(::stat(socket_path.constData(), &status), 0);
            EXPECT_TRUE(S_ISSOCK(status.st_mode));
            EXPECT_EQ(status.st_mode & 077, 0u) << "socket mode " << std::oct << (status.st_mode & 07777);
            EXPECT_EQ(::umask(mask), mask) << "the program's umask changed";
        }
        ::umask(before);
    }
}

// Runtime folders that cannot hold the lock or the socket: every start of the user goes
// to the same private folder instead, so one program per user still holds.
TEST_F(SingleInstanceTest, FolderThatCannotHoldTheLockFallsBackToAPrivateFolder)
{
    ASSERT_TRUE(folder_.isValid());
    const QString base = folder_.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(base));
    const QString fallback = base + QStringLiteral("/soramina-") + QString::number(::getuid());
    const QString deep = folder_.path() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString file = folder_.path() + QStringLiteral("/a-file");
    {
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString folder;
        QString said;  // what the problem names
    };
    std::vector<Case> cases{
        {"too long for a socket address", deep, deep},
        {"no file can be made in it", QStringLiteral("/proc"), QStringLiteral("/proc")},
        {"a path through a plain file", file + QStringLiteral("/runtime"), file + QStringLiteral("/runtime")},
        {"missing", folder_.path() + QStringLiteral("/missing"), folder_.path() + QStringLiteral("/missing")},
        {"not set", QString(), QStringLiteral("XDG_RUNTIME_DIR")},
    };
    const QString read_only = folder_.path() + QStringLiteral("/read-only");
    if (::getuid() != 0) {  // the owner's own read-only folder binds everyone but root
        ASSERT_TRUE(QDir().mkpath(read_only));
        ASSERT_EQ(::chmod(QFile::encodeName(read_only).constData(), 0500), 0);
        cases.push_back({"read-only", read_only, read_only});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brought_to_front_ = 0;
        SingleInstance first(c.folder, base);
        ASSERT_TRUE(first.first());
        EXPECT_EQ(first.folder(), fallback);
        EXPECT_TRUE(first.problem().contains(c.said)) << first.problem().toStdString();
        EXPECT_EQ(first.listen([this] { ++brought_to_front_; }), QString());
        SingleInstance later(c.folder, base);
        EXPECT_FALSE(later.first());
        EXPECT_TRUE(serve_while(std::async(std::launch::async, [&later] { return later.ask_first_to_front(3000); })))
            << later.failure().toStdString();
        EXPECT_EQ(brought_to_front_, 1);
    }
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The private folder is used only when it is what this program made: a real folder of
// this user that no one else may use. Anything else, and the program runs unguarded and
// says why, rather than put its lock where another user could reach it.
TEST_F(SingleInstanceTest, PrivateFolderThatIsNotOursIsNotUsed)
{
    ASSERT_TRUE(folder_.isValid());
    const QString deep = folder_.path() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString elsewhere = folder_.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        const char* said;
    };
    std::vector<Case> cases{
        {"a symbolic link to a folder of ours", [&](const QString& path) { return QFile::link(elsewhere, path); },
         "フォルダではありません"},
        {"a plain file",
         [](const QString& path) {
             QFile plain(path);
             return plain.open(QIODevice::WriteOnly);
         },
         "フォルダではありません"},
        {"a folder others may enter",
         [](const QString& path) {
             return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
         },
         "ほかのユーザーも使えます"},
    };
    if (::getuid() == 0) {  // only root can give a folder away
        cases.push_back({"a folder of another user",
                         [](const QString& path) {
                             return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0700) == 0 &&
                                    ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
                         },
                         "別のユーザーのもの"});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = folder_.path() + QStringLiteral("/base") + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(base));
        const QString fallback = base + QStringLiteral("/soramina-") + QString::number(::getuid());
        ASSERT_TRUE(c.make(fallback));
        SingleInstance first(deep, base);
        EXPECT_TRUE(first.first());
        EXPECT_TRUE(first.folder().isEmpty());
        EXPECT_TRUE(first.problem().contains(fallback)) << first.problem().toStdString();
        EXPECT_TRUE(first.problem().contains(QString::fromUtf8(c.said))) << first.problem().toStdString();
        EXPECT_EQ(first.listen([] {}), QString());
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/soramina.lock")));
    }
}

// A relative XDG_RUNTIME_DIR counts as unset: the lock goes nowhere near a folder
// of that name under the current folder, even one fit to hold it.
TEST_F(SingleInstanceTest, RelativeRuntimeFolderIsNotUsed)
{
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("rel/run")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.filePath(QStringLiteral("rel/run"))).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.filePath(QStringLiteral("rel"))).constData(), 0700), 0);
    const QString was_current = QDir::currentPath();
    const QByteArray was_set = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    qputenv("XDG_RUNTIME_DIR", "rel/run");
    const QString chosen = SingleInstance::runtime_folder();
    QDir::setCurrent(was_current);
    if (had) {
        qputenv("XDG_RUNTIME_DIR", was_set);
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
}

}  // namespace
}  // namespace soramina

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
