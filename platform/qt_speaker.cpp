#include "platform/qt_speaker.hpp"

#include <algorithm>

#include <QLocale>
#include <QTextToSpeech>

namespace soramina {
namespace {

const std::u16string no_engine = u"音声エンジンがありません。";
const std::u16string engine_broken = u"音声エンジンが動きません。";
const std::u16string no_english_voice = u"英語の音声がありません。";
const std::u16string no_audio_device = u"音を出す装置が見つかりません。";

const QString flite = QStringLiteral("flite");

bool speaks_english(const QVoice& voice)
{
    return voice.locale().language() == QLocale::English;
}

bool american(const QLocale& locale)
{
    return locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates;
}

// Picks an English locale and voice on the engine; false if it has none.
bool choose_english_voice(QTextToSpeech& speech)
{
    QList<QLocale> locales = speech.availableLocales();
    locales.removeIf([](const QLocale& locale) { return locale.language() != QLocale::English; });
    std::stable_partition(locales.begin(), locales.end(), american);
    // Some engines list only the current locale's voices.
    for (const QLocale& locale : locales) {
        if (speech.locale() != locale) {
            speech.setLocale(locale);
        }
        if (std::optional<QVoice> voice = english_voice(speech.availableVoices())) {
            speech.setVoice(*voice);
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<QVoice> english_voice(const QList<QVoice>& voices)
{
    const auto first = [&voices](auto&& wanted) -> std::optional<QVoice> {
        const auto found = std::find_if(voices.begin(), voices.end(), wanted);
        return found == voices.end() ? std::nullopt : std::optional<QVoice>(*found);
    };
    if (auto slt = first([](const QVoice& v) { return speaks_english(v) && v.name() == QLatin1String("slt"); })) {
        return slt;
    }
    if (auto us = first([](const QVoice& v) { return american(v.locale()); })) {
        return us;
    }
    return first(speaks_english);
}

QtSpeaker::QtSpeaker(QStringList engines) : engines_(std::move(engines)) {}

QtSpeaker::~QtSpeaker()
{
    stop();
}

void QtSpeaker::prepare()
{
    if (prepared_) {
        return;
    }
    prepared_ = true;
    reason_ = no_engine;
    const QStringList installed = QTextToSpeech::availableEngines();
    for (const QString& name : engines_) {
        if (!installed.contains(name)) {
            continue;
        }
        auto speech = std::make_unique<QTextToSpeech>(name);
        if (speech->state() == QTextToSpeech::Error) {
            reason_ = engine_broken;  // e.g. the desktop's speech service is not running
            continue;
        }
        if (!choose_english_voice(*speech)) {
            reason_ = no_english_voice;
            continue;
        }
        // The engine finds out at start whether there is anywhere to play to.
        if (speech->errorReason() == QTextToSpeech::ErrorReason::Playback) {
            reason_ = no_audio_device;
            continue;
        }
        if (name == flite) {
            // flite plays silence until a volume is set, whatever volume() reports.
            speech->setVolume(1.0);
        }
        // A failure while speaking disables the button from the next answer screen on.
        QObject::connect(speech.get(), &QTextToSpeech::errorOccurred, speech.get(),
                         [this](QTextToSpeech::ErrorReason error, const QString&) {
                             reason_ = error == QTextToSpeech::ErrorReason::Playback ? no_audio_device : engine_broken;
                         });
        speech_ = std::move(speech);
        reason_.clear();
        return;
    }
}

std::u16string QtSpeaker::unavailable_reason()
{
    prepare();
    return reason_;
}

void QtSpeaker::speak(std::u16string_view text)
{
    prepare();
    if (speech_ == nullptr || !reason_.empty()) {
        return;
    }
    speech_->stop(QTextToSpeech::BoundaryHint::Immediate);
    speech_->say(QString::fromStdU16String(std::u16string(text)));
}

void QtSpeaker::stop()
{
    if (speech_ != nullptr) {
        speech_->stop(QTextToSpeech::BoundaryHint::Immediate);
    }
}

QString QtSpeaker::engine_name() const
{
    return speech_ == nullptr ? QString() : speech_->engine();
}

QString QtSpeaker::voice_name() const
{
    return speech_ == nullptr ? QString() : speech_->voice().name();
}

}  // namespace soramina
