// The one-program lock and its request socket, in one process: the first holder
// listens, later starts reach it or give up in time, and nothing but the request
// itself brings the program to the front.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

TEST_F(SingleInstanceTest, FolderTooLongForASocketStillRunsAlone)
{
    ASSERT_TRUE(folder_.isValid());
    const QString deep = folder_.path() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    SingleInstance first(deep);
    EXPECT_TRUE(first.first());
    first.listen([this] { ++brought_to_front_; });
    SingleInstance later(deep);
    EXPECT_FALSE(later.first());
    EXPECT_FALSE(later.ask_first_to_front(200));
}

}  // namespace
}  // namespace soramina

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
