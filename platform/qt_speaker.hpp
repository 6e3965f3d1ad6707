#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/speaker.hpp"

class QTextToSpeech;

namespace soramina {

class FliteSpeaker;

// The program's speaker: the desktop's speech service (through Qt's text-to-speech)
// when it runs and has an English voice, else the offline flite voice.
class QtSpeaker final : public Speaker {
public:
    // The engines to try, best first: "speechd" is the desktop's service, "flite" the
    // offline voice.
    explicit QtSpeaker(QStringList engines = {QStringLiteral("speechd"), QStringLiteral("flite")});
    ~QtSpeaker() override;
    QtSpeaker(const QtSpeaker&) = delete;
    QtSpeaker& operator=(const QtSpeaker&) = delete;

    // Loads an engine and picks its voice, once. This takes a moment, so the program
    // calls it while nobody waits; the other members call it if needed.
    void prepare();

    std::u16string unavailable_reason() override;
    void speak(std::u16string_view text) override;
    void stop() override;

    // What prepare() chose; empty when nothing can speak.
    QString engine_name() const;

private:
    bool prepare_service(const QString& name);

    QStringList engines_;
    bool prepared_ = false;
    std::unique_ptr<QTextToSpeech> service_;
    std::unique_ptr<FliteSpeaker> offline_;
    std::u16string reason_;
};

}  // namespace soramina
