#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QFileInfo>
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

// Leaving while the engines are still loading waits for them and nothing more.
TEST(ProgramSpeaker, ClosesWhileLoading)
{
    QtSpeaker speaker({QStringLiteral("flite")});
    speaker.prepare();
    speaker.stop();
}

}  // namespace
}  // namespace soramina

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
