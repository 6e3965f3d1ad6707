#pragma once

#include <functional>

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include "engine/drill.hpp"
#include "engine/screen_host.hpp"
#include "screens/after_paint.hpp"
#include "screens/input_gate.hpp"
#include "screens/page_announcer.hpp"
#include "screens/page_pool.hpp"
#include "screens/screen_services.hpp"
#include "screens/splash_exit.hpp"
#include "screens/window_art.hpp"

class QEventLoop;

namespace soramina {

class DrillWindow;
class ScreenWindow;
class Speaker;

// ScreenHost on Qt Widgets. The menu, question, answer and results screens are pages
// of one top-level window, the DrillWindow, which stays mapped from the menu's first
// showing to the end; the splash is a frameless window of its own before it.
//
// A page change happens inside one pass of the event loop: the new page, loaded off
// the display, goes into the window, and the old page leaves; the next paint shows the
// new page whole, so the display never shows less of the program. A closed page takes
// no input from the moment it closes, and input made before a change (by its time
// stamp) never reaches the page that the change brought. The splash leaves the display
// only once the drill window has been mapped and painted.
//
// The host only wires its parts together: the page pool, the drill window, the input
// gate, the page announcer, the splash's exit and the after-paint work.
class QtScreenHost final : public QObject, public ScreenHost, public ScreenServices {
public:
    // The icon is set on the first screen once that has been sent to the display.
    explicit QtScreenHost(WindowArt art);
    ~QtScreenHost() override;

    void attach(Drill& drill) { drill_ = &drill; }

    void open_screen(ScreenKind kind, bool modal) override;
    void close_screen(ScreenKind kind) override;

    // The open window of that kind, or nullptr.
    ScreenWindow* window(ScreenKind kind) const { return pool_.open(kind); }

    // Closed windows still on the display, waiting for the next screen to be painted.
    int leaving_count() const { return splash_exit_.count(); }

    // The speaker the answer screen says English words with (a fake in tests); while there
    // is none, its button stays disabled.
    void set_speaker(Speaker* speaker) { speaker_ = speaker; }

    // Quits the event loop unless a test installed its own handler.
    void end_program() override;
    void set_end_program_handler(std::function<void()> handler) { end_program_ = std::move(handler); }

    void before_next_input(std::function<void()> work) override { after_paint_.run_after_next_paint(std::move(work)); }
    void spoken_text_changed(ScreenWindow* page) override;
    MenuMemory& menu_memory() override { return menu_memory_; }
    Speaker* speaker() const override { return speaker_; }
    const QPixmap& logo() override { return art_.logo(); }

    // How long after the splash has reached the display the drill window is made.
    static constexpr int prepare_delay_ms = 150;

protected:
    // Input through the gate and before waiting work; the open screens' exposure.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DrillWindow* drill_window();
    void show_page(ScreenWindow* page);
    void prepare_drill_window();
    void build_ahead(ScreenKind kind);
    void exposed(const QWindow* handle);

    Drill* drill_ = nullptr;
    WindowArt art_;
    MenuMemory menu_memory_;
    Speaker* speaker_ = nullptr;
    QPointer<DrillWindow> drill_window_;
    PagePool pool_;
    SplashExit splash_exit_;
    InputGate gate_;
    PageAnnouncer announcer_;
    AfterPaint after_paint_;
    bool prepare_after_splash_shows_ = false;
    QEventLoop* modal_loop_ = nullptr;
    ScreenKind modal_kind_ = ScreenKind::frmSplash;
    std::function<void()> end_program_;
};

}  // namespace soramina
