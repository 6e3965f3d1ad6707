#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextToSpeech>

#include "platform/qt_speaker.hpp"

namespace soramina {
namespace {

// The offline engine is a dependency of the program: its absence is a failure.
TEST(SpeechEngine, FliteIsInstalledAndOffersTheAmericanVoice)
{
    ASSERT_TRUE(QTextToSpeech::availableEngines().contains(QStringLiteral("flite")));
    QTextToSpeech flite(QStringLiteral("flite"));
    ASSERT_NE(flite.state(), QTextToSpeech::Error) << flite.errorString().toStdString();
    const std::optional<QVoice> voice = english_voice(flite.availableVoices());
    ASSERT_TRUE(voice.has_value());
    EXPECT_EQ(voice->name(), QStringLiteral("slt"));
    EXPECT_EQ(voice->locale().language(), QLocale::English);
}

// This test runs with no sound server to play to, as on a machine without audio.
TEST(SpeechEngine, NoAudioDeviceIsReportedAndSpeakingIsHarmless)
{
    QtSpeaker speaker({QStringLiteral("flite")});
    EXPECT_EQ(speaker.unavailable_reason(), u"音を出す装置が見つかりません。");
    EXPECT_TRUE(speaker.engine_name().isEmpty());
    speaker.speak(u"hello");
    speaker.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(speaker.unavailable_reason(), u"音を出す装置が見つかりません。");
}

TEST(SpeechEngine, NoEngineGivesAReason)
{
    QtSpeaker speaker({QStringLiteral("no-such-engine")});
    EXPECT_EQ(speaker.unavailable_reason(), u"音声エンジンがありません。");
    speaker.speak(u"hello");  // nothing to say it with: no crash, no effect
}

}  // namespace
}  // namespace soramina

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
