#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVoice>

#include "platform/speaker.hpp"

class QTextToSpeech;

namespace soramina {

// Speaker on Qt's text-to-speech: the desktop's speech service when it runs and has an
// English voice, else the offline flite engine.
class QtSpeaker final : public Speaker {
public:
    // The engines to try, best first.
    explicit QtSpeaker(QStringList engines = {QStringLiteral("speechd"), QStringLiteral("flite")});
    ~QtSpeaker() override;
    QtSpeaker(const QtSpeaker&) = delete;
    QtSpeaker& operator=(const QtSpeaker&) = delete;

    // Loads an engine and picks its voice, once. This takes a few hundred milliseconds,
    // so the program calls it while nobody waits; the other members call it if needed.
    void prepare();

    std::u16string unavailable_reason() override;
    void speak(std::u16string_view text) override;
    void stop() override;

    // What prepare() chose; empty when nothing can speak.
    QString engine_name() const;
    QString voice_name() const;

private:
    QStringList engines_;
    bool prepared_ = false;
    std::unique_ptr<QTextToSpeech> speech_;
    std::u16string reason_;
};

// The voice to use among an engine's voices: "slt" (the clearest American English
// voice for single words), else American English, else any English; none if no
// voice speaks English.
std::optional<QVoice> english_voice(const QList<QVoice>& voices);

}  // namespace soramina
