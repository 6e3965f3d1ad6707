#pragma once

#include <string>
#include <string_view>

namespace soramina {

// Says English words aloud. Speech runs in the background: speak() and stop() return
// at once and never wait for the sound.
class Speaker {
public:
    virtual ~Speaker() = default;

    // Empty when words can be spoken; otherwise why not, in Japanese, for the pupil.
    virtual std::u16string unavailable_reason() = 0;
    // True while the engines are still loading: the reason may soon go away.
    virtual bool loading() { return false; }
    // Starts saying text, cutting off whatever is still being said.
    virtual void speak(std::u16string_view text) = 0;
    // Silence at once; harmless when nothing is being said.
    virtual void stop() = 0;
};

}  // namespace soramina
