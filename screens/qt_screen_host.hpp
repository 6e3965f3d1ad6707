#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include "engine/drill.hpp"
#include "engine/screen_host.hpp"

class QEventLoop;
class QKeyEvent;

namespace soramina {

class ScreenWindow;

// The menu's remembered row and history snapshot outlive its window.
struct MenuMemory {
    bool initialized = false;
    std::int16_t cursor_index = 0;
    std::vector<std::u16string> score_history;
};

// ScreenHost on Qt Widgets: one top-level window per open screen.
class QtScreenHost final : public QObject, public ScreenHost {
public:
    explicit QtScreenHost(QIcon window_icon = {}, QPixmap logo = {});
    ~QtScreenHost() override;

    void attach(Drill& drill) { drill_ = &drill; }

    void open_screen(ScreenKind kind, bool modal) override;
    void close_screen(ScreenKind kind) override;

    // The open window of that kind, or nullptr.
    ScreenWindow* window(ScreenKind kind) const;

    MenuMemory& menu_memory() { return menu_memory_; }
    const QIcon& window_icon() const { return window_icon_; }
    const QPixmap& logo() const { return logo_; }

    // "終了": ends the program. Quits the event loop unless a test installed its own handler.
    void end_program();
    void set_end_program_handler(std::function<void()> handler) { end_program_ = std::move(handler); }

    // True for a key press the keyboard repeats while the key is held. X delivers a repeat
    // as a release and a press with the same time stamp, and Qt does not always mark it.
    bool is_key_repeat(const QKeyEvent& press) const;

protected:
    // Drops double-click events on buttons: the second click of a double click
    // must not answer the question on the screen that the first click opened.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenWindow* create(ScreenKind kind);
    static std::size_t slot(ScreenKind kind) { return static_cast<std::size_t>(kind); }

    Drill* drill_ = nullptr;
    QIcon window_icon_;
    QPixmap logo_;
    MenuMemory menu_memory_;
    std::array<QPointer<ScreenWindow>, 5> open_{};
    QEventLoop* modal_loop_ = nullptr;
    ScreenKind modal_kind_ = ScreenKind::frmSplash;
    std::function<void()> end_program_;
    int last_released_key_ = 0;
    quint64 last_release_time_ = 0;
};

}  // namespace soramina
