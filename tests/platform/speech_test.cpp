#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/flite_speaker.hpp"
#include "platform/qt_speaker.hpp"

namespace soramina {
namespace {

int peak(const Waveform& wave)
{
    int peak = 0;
    for (std::int16_t sample : wave.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// The offline voice is a dependency of the program: its absence is a failure, not a skip.
TEST(OfflineVoice, SaysAWordAsAudibleSpeech)
{
    FliteSpeaker voice;
    const Waveform hello = voice.synthesize(u"hello");
    ASSERT_EQ(hello.sample_rate, 16000);
    const double seconds = static_cast<double>(hello.samples.size()) / hello.sample_rate;
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 2.0);
    EXPECT_GT(peak(hello), 3000);  // speech, not silence
    // A longer word takes longer: the text reached the voice.
    EXPECT_GT(voice.synthesize(u"grandmother").samples.size(), voice.synthesize(u"bag").samples.size());
}

// These tests run with the sound server pointed nowhere, as on a machine without audio.
TEST(OfflineVoice, NoSoundServerIsReportedAndSpeakingIsHarmless)
{
    FliteSpeaker voice;
    EXPECT_EQ(voice.unavailable_reason(), u"音を出す装置が見つかりません。");
    voice.speak(u"hello");
    voice.stop();
    EXPECT_EQ(voice.unavailable_reason(), u"音を出す装置が見つかりません。");
}

// Engines load on a thread of their own; until then the speaker is getting ready.
TEST(ProgramSpeaker, ReasonComesFromTheLastEngineTried)
{
    QtSpeaker offline({QStringLiteral("no-such-engine"), QStringLiteral("flite")});
    offline.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return offline.ready(); }, 10000));
    EXPECT_EQ(offline.unavailable_reason(), u"音を出す装置が見つかりません。");
    EXPECT_TRUE(offline.engine_name().isEmpty());
    offline.speak(u"hello");
    offline.stop();

    QtSpeaker none({QStringLiteral("no-such-engine")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return none.unavailable_reason() != u"発音の準備をしています。"; }, 10000));
    EXPECT_EQ(none.unavailable_reason(), u"音声エンジンがありません。");
    none.speak(u"hello");  // nothing to say it with: no effect
    none.stop();
}

// A speech service that is not running is passed over, never started.
TEST(ProgramSpeaker, ServiceThatIsNotRunningFallsBackToTheOfflineVoice)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qunsetenv("SPEECHD_ADDRESS");
    QtSpeaker speaker;
    speaker.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return speaker.ready(); }, 10000));
    EXPECT_EQ(speaker.unavailable_reason(), u"音を出す装置が見つかりません。");
    EXPECT_FALSE(QFileInfo::exists(runtime.path() + QStringLiteral("/speech-dispatcher")));
}

// A relative XDG_RUNTIME_DIR counts as unset: the speaker does not go looking for
// the speech service under the current folder, where a socket may be anyone's.
TEST(ProgramSpeaker, RelativeRuntimeFolderIsNotWhereTheServiceIsLookedFor)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("rel/speech-dispatcher")));
    // A socket there that takes every connection and hangs up at once.
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("rel/speech-dispatcher/speechd.sock")));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 8), 0);
    std::atomic<int> connections = 0;
    std::atomic<bool> done = false;
    std::thread answering([&] {
        while (!done) {
            pollfd waiting{server, POLLIN, 0};
            if (::poll(&waiting, 1, 20) > 0) {
                const int connection = ::accept(server, nullptr, nullptr);
                if (connection >= 0) {
                    ++connections;
                    ::close(connection);
                }
            }
        }
    });

    const QString was_current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    qputenv("XDG_RUNTIME_DIR", "rel");
    qunsetenv("SPEECHD_ADDRESS");
    {
        QtSpeaker speaker;
        speaker.prepare();
        EXPECT_TRUE(QTest::qWaitFor([&] { return speaker.ready(); }, 10000));
    }
    QDir::setCurrent(was_current);
    qunsetenv("XDG_RUNTIME_DIR");
    done = true;
    answering.join();
    ::close(server);
    EXPECT_EQ(connections, 0);
}

// Leaving while the engines are still loading waits for them and nothing more.
TEST(ProgramSpeaker, ClosesWhileLoading)
{
    QtSpeaker speaker({QStringLiteral("flite")});
    speaker.prepare();
    speaker.stop();
}

// With several English voices the desktop's service offers, the words are said in the
// American one, as the textbook's recordings are.
TEST(VoiceChoice, AmericanEnglishFirstThenAnyEnglish)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale au(QLocale::English, QLocale::Australia);
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    const QLocale fr(QLocale::French, QLocale::France);
    struct Case {
        const char* what;
        QList<OfferedVoice> voices;
        qsizetype chosen;
    };
    const Case cases[] = {
        {"British before American", {{"english", gb}, {"english-us", us}}, 1},
        {"American first", {{"english-us", us}, {"english", gb}}, 0},
        {"Japanese, Australian, British, American", {{"ja", ja}, {"en-au", au}, {"en-gb", gb}, {"en-us", us}}, 3},
        {"two American voices: the first", {{"en-gb", gb}, {"male1", us}, {"female1", us}}, 1},
        {"no American voice: the first English one", {{"fr", fr}, {"en-au", au}, {"en-gb", gb}}, 1},
        {"no English voice", {{"ja", ja}, {"fr", fr}}, -1},
        {"no voice at all", {}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(english_voice(c.voices), c.chosen) << c.what;
    }
}

// A sound server of the test's own, in a private runtime folder, playing into a null sink:
// the offline voice really plays, and what plays can be asked of the server.
class SoundServer {
public:
    SoundServer()
    {
        socket_ = folder_.path() + QStringLiteral("/native");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        // Should this test process die, the server goes with it.
        server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                       QStringLiteral("--log-level=error"), QStringLiteral("-L"), QStringLiteral("module-null-sink"),
                       QStringLiteral("-L"),
                       QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_)});
        started_ = server_.waitForStarted(5000) &&
                   QTest::qWaitFor([this] { return QFileInfo::exists(socket_); }, 10000);
    }
    ~SoundServer()
    {
        // Ends the one process it started, by its pid.
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    bool started() const { return started_; }
    QByteArray address() const { return QStringLiteral("unix:%1").arg(socket_).toUtf8(); }

    // The streams playing into the null sink now, as the server reports them.
    int playing() const
    {
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(address()));
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) {
            ADD_FAILURE() << "pactl: " << pactl.readAllStandardError().toStdString();
            return -1;
        }
        int streams = 0;
        for (const QByteArray& line : pactl.readAllStandardOutput().split('\n')) {
            streams += line.trimmed().isEmpty() ? 0 : 1;
        }
        return streams;
    }

private:
    QTemporaryDir folder_;
    QString socket_;
    QProcess server_;
    bool started_ = false;
};

class SpeechWithSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.started()) << "the test's own sound server (pulseaudio) did not start";
        previous_ = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server_.address());
    }
    void TearDown() override { qputenv("PULSE_SERVER", previous_); }

    // Two seconds and more of speech, but less than the three the sound buffer takes at once
    // (a longer text holds the speaker in its write until the rest fits).
    static constexpr std::u16string_view long_text = u"one two three four five six seven";

    bool wait_for_playing(int streams, int ms) const
    {
        return QTest::qWaitFor([&] { return server_.playing() == streams; }, ms);
    }

    SoundServer server_;
    QByteArray previous_;
};

// A word plays, and ends by itself.
TEST_F(SpeechWithSound, WordPlaysToItsEnd)
{
    FliteSpeaker voice;
    ASSERT_EQ(voice.unavailable_reason(), u"");
    voice.speak(u"hello");
    EXPECT_TRUE(wait_for_playing(1, 5000)) << "the word never played";
    EXPECT_TRUE(wait_for_playing(0, 5000)) << "the word never ended";
}

// "次へ" stops the speaker: the word in the middle of being said is cut off at once,
// not left to play on over the next question.
TEST_F(SpeechWithSound, StopCutsTheWordOff)
{
    {
        // One voice at a time: flite keeps it in globals.
        const Waveform words = FliteSpeaker().synthesize(long_text);
        ASSERT_GT(words.samples.size(), static_cast<std::size_t>(words.sample_rate) * 2);
        ASSERT_LT(words.samples.size(), static_cast<std::size_t>(words.sample_rate) * 3);
    }
    QtSpeaker speaker({QStringLiteral("flite")});
    speaker.prepare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return speaker.ready(); }, 10000));
    ASSERT_EQ(speaker.unavailable_reason(), u"");
    ASSERT_EQ(speaker.engine_name(), QStringLiteral("flite"));
    speaker.speak(long_text);
    ASSERT_TRUE(wait_for_playing(1, 5000)) << "the words never played";
    QElapsedTimer playing;
    playing.start();
    QTest::qWait(300);
    ASSERT_EQ(server_.playing(), 1) << "the words ended before they could be cut off";
    speaker.stop();
    EXPECT_TRUE(wait_for_playing(0, 500)) << "still playing " << playing.elapsed() << " ms after it began";
}

// A new word cuts off the one before: never two at once.
TEST_F(SpeechWithSound, NextWordReplacesTheOneStillPlaying)
{
    FliteSpeaker voice;
    voice.speak(long_text);
    ASSERT_TRUE(wait_for_playing(1, 5000));
    voice.speak(u"bag");
    for (int i = 0; i < 10; ++i) {
        EXPECT_LE(server_.playing(), 1);
        QTest::qWait(50);
    }
    EXPECT_TRUE(wait_for_playing(0, 3000)) << "the long words played on";
}

}  // namespace
}  // namespace soramina

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
