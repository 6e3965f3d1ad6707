#pragma once

#include <memory>
#include <mutex>

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QThread>

#include "engine/speaker.hpp"

class QTextToSpeech;

namespace soramina {

class FliteSpeaker;

// A voice the desktop's speech service offers: its name and its language and country.
struct OfferedVoice {
    QString name;
    QLocale locale;
};

// The voice to say the textbook's English words with: the first American English voice,
// else the first English one of any country; -1 when none speaks English.
qsizetype english_voice(const QList<OfferedVoice>& voices);

// The program's speaker: the desktop's speech service (through Qt's text-to-speech)
// when it runs and has an English voice, else the offline flite voice. Engines are
// loaded on a thread of their own, since the speech service can take seconds to answer;
// until then the speaker says it is getting ready.
class QtSpeaker final : public Speaker {
public:
    // The engines to try, best first: "speechd" is the desktop's service, "flite" the
    // offline voice.
    explicit QtSpeaker(QStringList engines = {QStringLiteral("speechd"), QStringLiteral("flite")});
    ~QtSpeaker() override;
    QtSpeaker(const QtSpeaker&) = delete;
    QtSpeaker& operator=(const QtSpeaker&) = delete;

    // Starts loading the engines, once, and returns at once.
    void prepare();
    // True once an engine was chosen or none could be.
    bool ready() const;
    bool loading() override { return started_ && !ready(); }

    std::u16string unavailable_reason() override;
    void speak(std::u16string_view text) override;
    void stop() override;

    // What was chosen; empty when nothing can speak or before ready().
    QString engine_name() const;

private:
    void choose_engine();  // on the engines' thread
    bool start_service(const QString& name, std::u16string& reason);

    QStringList engines_;
    QThread thread_;
    QObject* home_ = nullptr;  // lives on thread_: runs work there
    bool started_ = false;

    mutable std::mutex mutex_;
    bool ready_ = false;
    std::u16string reason_;
    QString chosen_;
    QTextToSpeech* service_ = nullptr;  // lives on thread_
    std::unique_ptr<FliteSpeaker> offline_;
};

}  // namespace soramina
