#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/screen_host.hpp"

class QPixmap;

namespace soramina {

class ScreenWindow;
class Speaker;

// The menu's remembered row and history snapshot outlive its window.
struct MenuMemory {
    bool initialized = false;
    std::int16_t cursor_index = 0;
    std::vector<std::u16string> score_history;
};

// What a screen may ask of the host that shows it. Screens see only this, never the host.
class ScreenServices {
public:
    virtual void close_screen(ScreenKind kind) = 0;
    // "終了": ends the program.
    virtual void end_program() = 0;

    // Work that must be done before the pupil's next input is handled, but need not hold
    // up the paint of the screen that asked for it: it runs once that screen has been
    // painted, or at the first input, or when the screen closes, whichever comes first.
    virtual void before_next_input(std::function<void()> work) = 0;

    // A page's caption or spoken texts changed.
    virtual void spoken_text_changed(ScreenWindow* page) = 0;

    virtual MenuMemory& menu_memory() = 0;
    // The speaker the answer screen says English words with; nullptr while there is none.
    virtual Speaker* speaker() const = 0;
    virtual const QPixmap& logo() = 0;

protected:
    ~ScreenServices() = default;
};

}  // namespace soramina
