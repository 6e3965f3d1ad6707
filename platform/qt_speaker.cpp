/*
 * Picks a speech engine on a worker thread and passes text to it from the caller's thread. The
 * first call that needs speech starts the thread, which tries the engine names in order and
 * publishes the result under mutex_; ready_ is set last. Until then text is dropped, not kept.
 * Afterwards calls go straight to the offline voice or, for a Qt engine, are queued to the thread
 * that owns it. Teardown uses that same queue, so it follows loading.
 */
#include "platform/qt_speaker.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTextToSpeech>

#include "platform/flite_speaker.hpp"

namespace soramina {
namespace {

const std::u16string getting_ready = u"発音の準備をしています。";
const std::u16string no_engine = u"音声エンジンがありません。";
const std::u16string engine_broken = u"音声エンジンが動きません。";
const std::u16string no_english_voice = u"英語の音声がありません。";

const QString flite = QStringLiteral("flite");

const QString speech_dispatcher = QStringLiteral("speechd");

// Whether the desktop's speech service is already up. Its library would otherwise start
// one, which takes seconds and leaves a daemon behind on machines that never asked for it.
bool service_running()
{
    const QString address = qEnvironmentVariable("SPEECHD_ADDRESS");
    if (address.startsWith(QLatin1String("unix_socket:"))) {
        // Twelve is the length of "unix_socket:", so "unix_socket:/tmp/s" checks for "/tmp/s".
        return QFileInfo::exists(address.mid(12));
    }
    if (!address.isEmpty()) {
        return true;  // a network address: only connecting tells
    }
    // A relative XDG_RUNTIME_DIR counts as unset, as the base-directory rules say.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(runtime) &&
           QFileInfo::exists(runtime + QStringLiteral("/speech-dispatcher/speechd.sock"));
}

}  // namespace

qsizetype english_voice(const QList<OfferedVoice>& voices)
{
    // With voices de_DE, en_GB, en_US, index 1 is remembered and 2 returned; without the last
    // voice, 1 is returned.
    qsizetype english = -1;
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const QLocale& locale = voices[i].locale;
        if (locale.language() != QLocale::English) {
            continue;
        }
        if (locale.territory() == QLocale::UnitedStates) {
            return i;
        }
        if (english < 0) {
            english = i;
        }
    }
    return english;
}

QtSpeaker::QtSpeaker(QStringList engines) : engines_(std::move(engines))
{
    thread_.setObjectName(QStringLiteral("speech"));
}

QtSpeaker::~QtSpeaker()
{
    // Without prepare() there is no thread to stop and home_ is still null.
    if (!started_) {
        return;
    }
    stop();
    // The service goes on its own thread, after any loading still under way.
    QMetaObject::invokeMethod(home_, [this] {
        delete service_;
        service_ = nullptr;
        thread_.quit();
    });
    thread_.wait();
    // home_ is deleted only after its thread has ended, so no queued call can still be running on
    // it.
    delete home_;
}

void QtSpeaker::prepare()
{
    if (started_) {
        return;
    }
    started_ = true;
    home_ = new QObject;
    home_->moveToThread(&thread_);
    thread_.start();
    // home_ belongs to the other thread, so this call is queued and returns at once; the
    // destructor's later call waits behind it.
    QMetaObject::invokeMethod(home_, [this] { choose_engine(); });
}

bool QtSpeaker::ready() const
{
    std::lock_guard lock(mutex_);
    return ready_;
}

void QtSpeaker::choose_engine()
{
    // An engine that is not installed or not running leaves the reason as it was, a later failure
    // replaces an earlier one, and a success empties it.
    std::u16string reason = no_engine;
    for (const QString& name : engines_) {
        if (name == flite) {
            auto offline = std::make_unique<FliteSpeaker>();
            reason = offline->unavailable_reason();
            if (reason.empty()) {
                std::lock_guard lock(mutex_);
                offline_ = std::move(offline);
                chosen_ = name;
                break;
            }
        } else if (start_service(name, reason)) {
            break;
        }
    }
    // reason_ and ready_ change under one lock, so a caller that sees ready_ also sees the outcome
    // of the search.
    std::lock_guard lock(mutex_);
    reason_ = reason;
    ready_ = true;
}

// A speech service through Qt: usable when it runs and offers an English voice.
bool QtSpeaker::start_service(const QString& name, std::u16string& reason)
{
    if (!QTextToSpeech::availableEngines().contains(name)) {
        return false;
    }
    if (name == speech_dispatcher && !service_running()) {
        return false;
    }
    auto speech = std::make_unique<QTextToSpeech>(name);
    if (speech->state() == QTextToSpeech::Error) {
        reason = engine_broken;  // e.g. installed but not running
        return false;
    }
    // availableVoices() lists voices for the current locale, so the locale is set first.
    speech->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<QVoice> voices = speech->availableVoices();
    QList<OfferedVoice> offered;
    for (const QVoice& voice : voices) {
        offered.append({voice.name(), voice.locale()});
    }
    const qsizetype chosen = english_voice(offered);
    if (chosen < 0) {
        reason = no_english_voice;
        return false;
    }
    // offered was filled in the order of voices, so the index fits both lists.
    speech->setVoice(voices[chosen]);
    // A failure while speaking disables the button from the next answer screen on.
    QObject::connect(speech.get(), &QTextToSpeech::errorOccurred, speech.get(),
                     [this](QTextToSpeech::ErrorReason, const QString&) {
                         std::lock_guard lock(mutex_);
                         reason_ = engine_broken;
                     });
    std::lock_guard lock(mutex_);
    service_ = speech.release();
    chosen_ = name;
    reason.clear();
    return true;
}

std::u16string QtSpeaker::unavailable_reason()
{
    prepare();
    std::lock_guard lock(mutex_);
    if (!ready_) {
        return getting_ready;
    }
    if (offline_ != nullptr) {
        return offline_->unavailable_reason();
    }
    return reason_;
}

void QtSpeaker::speak(std::u16string_view text)
{
    prepare();
    std::lock_guard lock(mutex_);
    if (!ready_ || !reason_.empty()) {
        return;
    }
    if (offline_ != nullptr) {
        offline_->speak(text);
    } else if (service_ != nullptr) {
        // The words are copied because the view may be gone when the queued call runs. Stopping
        // first makes a new word replace the one being said.
        QMetaObject::invokeMethod(service_,
                                  [service = service_, words = QString::fromStdU16String(std::u16string(text))] {
                                      service->stop(QTextToSpeech::BoundaryHint::Immediate);
                                      service->say(words);
                                  });
    }
}

void QtSpeaker::stop()
{
    // Before an engine is published both pointers are null, and nothing happens.
    std::lock_guard lock(mutex_);
    if (offline_ != nullptr) {
        offline_->stop();
    } else if (service_ != nullptr) {
        QMetaObject::invokeMethod(service_,
                                  [service = service_] { service->stop(QTextToSpeech::BoundaryHint::Immediate); });
    }
}

QString QtSpeaker::engine_name() const
{
    std::lock_guard lock(mutex_);
    return chosen_;
}

}  // namespace soramina
