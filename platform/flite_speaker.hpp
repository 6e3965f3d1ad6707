#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/speaker.hpp"

struct cst_voice_struct;

namespace soramina {

struct VoiceLibrary;
struct SoundLibrary;

// Speech as the offline flite engine renders it: mono 16-bit samples.
struct Waveform {
    std::vector<std::int16_t> samples;
    int sample_rate = 0;
};

// The offline flite engine with its American English voice "slt", played through the
// desktop's sound server (PulseAudio, or PipeWire in its place). Synthesis and playback
// run on a thread of their own, so speak() and stop() return at once.
class FliteSpeaker final : public Speaker {
public:
    // Loads the voice and checks that the sound server takes a playback stream.
    FliteSpeaker();
    ~FliteSpeaker() override;
    FliteSpeaker(const FliteSpeaker&) = delete;
    FliteSpeaker& operator=(const FliteSpeaker&) = delete;

    std::u16string unavailable_reason() override;
    void speak(std::u16string_view text) override;
    void stop() override;

    // The voice's rendering of text; empty if the voice could not be loaded.
    Waveform synthesize(std::u16string_view text) const;

private:
    void run();
    void play(const std::u16string& text);

    const VoiceLibrary* voice_library_;  // null: no voice
    const SoundLibrary* sound_library_;  // null: no sound server client
    cst_voice_struct* voice_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::u16string reason_;
    std::optional<std::u16string> pending_;
    bool cut_ = false;
    bool quit_ = false;
    std::thread worker_;
};

}  // namespace soramina
