#include "platform/qt_speaker.hpp"

#include <QLocale>
#include <QTextToSpeech>

#include "platform/flite_speaker.hpp"

namespace soramina {
namespace {

const std::u16string no_engine = u"音声エンジンがありません。";
const std::u16string engine_broken = u"音声エンジンが動きません。";
const std::u16string no_english_voice = u"英語の音声がありません。";

const QString flite = QStringLiteral("flite");

}  // namespace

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
    for (const QString& name : engines_) {
        if (name == flite) {
            auto offline = std::make_unique<FliteSpeaker>();
            reason_ = offline->unavailable_reason();
            if (reason_.empty()) {
                offline_ = std::move(offline);
                return;
            }
        } else if (prepare_service(name)) {
            reason_.clear();
            return;
        }
    }
}

// A speech service through Qt: usable when it runs and offers an English voice.
bool QtSpeaker::prepare_service(const QString& name)
{
    if (!QTextToSpeech::availableEngines().contains(name)) {
        return false;
    }
    auto speech = std::make_unique<QTextToSpeech>(name);
    if (speech->state() == QTextToSpeech::Error) {
        reason_ = engine_broken;  // e.g. the service is installed but not running
        return false;
    }
    QList<QLocale> english = speech->availableLocales();
    english.removeIf([](const QLocale& locale) { return locale.language() != QLocale::English; });
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    if (english.contains(american)) {
        english = {american};
    }
    for (const QLocale& locale : english) {
        speech->setLocale(locale);
        if (!speech->availableVoices().isEmpty()) {
            // A failure while speaking disables the button from the next answer screen on.
            QObject::connect(speech.get(), &QTextToSpeech::errorOccurred, speech.get(),
                             [this](QTextToSpeech::ErrorReason, const QString&) { reason_ = engine_broken; });
            service_ = std::move(speech);
            return true;
        }
    }
    reason_ = no_english_voice;
    return false;
}

std::u16string QtSpeaker::unavailable_reason()
{
    prepare();
    if (offline_ != nullptr) {
        return offline_->unavailable_reason();
    }
    return reason_;
}

void QtSpeaker::speak(std::u16string_view text)
{
    prepare();
    if (offline_ != nullptr) {
        offline_->speak(text);
    } else if (service_ != nullptr && reason_.empty()) {
        service_->stop(QTextToSpeech::BoundaryHint::Immediate);
        service_->say(QString::fromStdU16String(std::u16string(text)));
    }
}

void QtSpeaker::stop()
{
    if (offline_ != nullptr) {
        offline_->stop();
    } else if (service_ != nullptr) {
        service_->stop(QTextToSpeech::BoundaryHint::Immediate);
    }
}

QString QtSpeaker::engine_name() const
{
    if (offline_ != nullptr) {
        return flite;
    }
    return service_ == nullptr ? QString() : service_->engine();
}

}  // namespace soramina
