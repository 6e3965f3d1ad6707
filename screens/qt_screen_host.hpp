#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QIcon>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include "engine/drill.hpp"
#include "engine/screen_host.hpp"
#include "screens/screen_window.hpp"
#include "screens/x11_hints.hpp"

class QEventLoop;
class QKeyEvent;
class QWindow;

namespace soramina {

class Speaker;

class ScreenWindow;
class DrillWindow;

// The menu's remembered row and history snapshot outlive its window.
struct MenuMemory {
    bool initialized = false;
    std::int16_t cursor_index = 0;
    std::vector<std::u16string> score_history;
};

// ScreenHost on Qt Widgets. The menu, question, answer and results screens are pages
// of one top-level window, the DrillWindow, which stays mapped from the menu's first
// showing to the end; the splash is a frameless window of its own before it.
//
// A page change happens inside one pass of the event loop: the new page, loaded off
// the display, goes into the window, the window takes its caption, client size and
// border and is re-centred in one move-and-resize, and the old page leaves; the next
// paint shows the new page whole, so the display never shows less of the program.
// A closed page takes no input from the moment it closes, and input made before a
// change (by its time stamp) never reaches the page that the change brought.
// A closed page is kept for the next opening of its kind (one per kind), which then
// only reruns its opening work: two screens of the same kind in a row still use two
// different pages. The splash leaves the display only once the drill window has been
// mapped and painted.
class QtScreenHost final : public QObject, public ScreenHost {
public:
    explicit QtScreenHost(QIcon window_icon = {}, QPixmap logo = {});
    // Icon and logo decoded on first use: the icon only once the first screen has been
    // sent to the display.
    QtScreenHost(std::function<QIcon()> load_icon, std::function<QPixmap()> load_logo);
    ~QtScreenHost() override;

    void attach(Drill& drill) { drill_ = &drill; }

    void open_screen(ScreenKind kind, bool modal) override;
    void close_screen(ScreenKind kind) override;

    // The open window of that kind, or nullptr.
    ScreenWindow* window(ScreenKind kind) const;

    // The window that shows the pages; made while the splash shows, or at the first page.
    DrillWindow* drill_window();

    // A page's caption or spoken texts changed: the drill window follows if it is the current one.
    void spoken_text_changed(ScreenWindow* page);

    // The time of the last page change, in the time base of the keys' (or the pointer's)
    // time stamps; 0 before the first change, or while no input has told that time base.
    quint64 last_change_time(bool keys) const;

    // Closed windows still on the display, waiting for the next screen to be painted.
    int leaving_count() const;

    MenuMemory& menu_memory() { return menu_memory_; }
    // The speaker the answer screen says English words with (a fake in tests); while there
    // is none, its button stays disabled.
    void set_speaker(Speaker* speaker) { speaker_ = speaker; }
    Speaker* speaker() const { return speaker_; }
    const QIcon& window_icon();
    const QPixmap& logo();

    // "終了": ends the program. Quits the event loop unless a test installed its own handler.
    void end_program();
    void set_end_program_handler(std::function<void()> handler) { end_program_ = std::move(handler); }

    // Work that must be done before the pupil's next input is handled, but need not hold
    // up the paint of the screen that asked for it: it runs once that screen has been
    // painted, or at the first input, or when the screen closes, whichever comes first.
    void before_next_input(std::function<void()> work);

    // A closed screen that the display has not yet replaced stays visible at most this long.
    static constexpr int leaving_limit_ms = 1000;
    // How long the splash stays under the drill window once that has been painted.
    static constexpr int splash_linger_ms = 1000;
    // ... unless the drill window has not had the keyboard this long after its first paint.
    static constexpr int focus_wait_ms = 150;
    // How long after the splash has reached the display the drill window is made.
    static constexpr int prepare_delay_ms = 150;

protected:
    // Drops double-click events on buttons: the second click of a double click
    // must not answer the question on the screen that the first click opened.
    // Also sees the open screens' exposure, and input before deferred work.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenWindow* create(ScreenKind kind);
    ScreenWindow* take_window(ScreenKind kind);
    ScreenWindow* open_window_of(const QWindow* handle) const;
    void show_page(ScreenWindow* page);
    void place_drill_window(ScreenWindow* page);
    void check_frame();
    void prepare_drill_window();
    void build_ahead(ScreenKind kind);
    void announce_window(bool active);
    static std::size_t device_of(const QEvent* event);
    void note_input_time(const QEvent* event);
    bool made_before_change(QObject* watched, const QEvent* event) const;
    void cool_down(ScreenWindow* page);
    void hide_leaving_if_replaced();
    void hide_leaving();
    void queue_hide_leaving();
    void keep_or_delete(ScreenWindow* window);
    void run_deferred_work();
    static std::size_t slot(ScreenKind kind) { return static_cast<std::size_t>(kind); }

    Drill* drill_ = nullptr;
    QIcon window_icon_;
    QPixmap logo_;
    std::function<QIcon()> load_icon_;
    std::function<QPixmap()> load_logo_;
    MenuMemory menu_memory_;
    Speaker* speaker_ = nullptr;
    std::array<QPointer<ScreenWindow>, 5> open_{};
    std::array<QPointer<ScreenWindow>, 5> spare_{};
    std::vector<QPointer<ScreenWindow>> leaving_;
    std::vector<QPointer<ScreenWindow>> cooling_;
    QPointer<ScreenWindow> released_modal_;
    bool focus_passed_ = false;
    bool prepare_after_splash_shows_ = false;
    QPointer<DrillWindow> drill_window_;
    QPointer<FrameSync> frame_sync_;  // the drill window's, made with it
    std::array<std::optional<QMargins>, 2> known_frames_{};  // fixed, sizable border
    QMargins placed_frame_;
    std::size_t placed_border_ = 0;
    struct InputClock {
        quint64 last_time = 0;  // the time stamp of the last input
        qint64 seen_ms = 0;     // when it was seen, on clock_
    };
    std::array<InputClock, 2> input_clocks_{};  // keys, pointer
    std::array<quint64, 2> change_times_{};
    QElapsedTimer clock_;
    QTimer leaving_limit_;
    bool hide_queued_ = false;
    std::function<void()> deferred_work_;
    QEventLoop* modal_loop_ = nullptr;
    ScreenKind modal_kind_ = ScreenKind::frmSplash;
    std::function<void()> end_program_;
};

}  // namespace soramina
