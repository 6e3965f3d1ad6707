#include "screens/qt_screen_host.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include "screens/drill_window.hpp"
#include "screens/own_window.hpp"
#include "screens/screen_kinds.hpp"
#include "screens/screen_window.hpp"

namespace soramina {

QtScreenHost::QtScreenHost(WindowArt art)
    : art_(std::move(art)),
      pool_([this](ScreenKind kind) { return make_screen(kind, *drill_, *this); }),
      splash_exit_([this] { pool_.activate_open(); })
{
    qApp->installEventFilter(this);
}

QtScreenHost::~QtScreenHost()
{
    after_paint_.run_now();
    qApp->removeEventFilter(this);
    // The pages first, while the window that holds the current one still stands.
    pool_.clear();
    delete drill_window_.data();
}

void QtScreenHost::open_screen(ScreenKind kind, bool modal)
{
    ScreenWindow* window = pool_.take(kind);
    window->reopen();
    window->form_load();
    if (window->is_page()) {
        show_page(window);
    } else {
        show_own_window(window, modal, art_);
    }
    if (pool_.open_one_exposed()) {
        splash_exit_.replaced();
    }
    if (window->is_page()) {
        return;
    }
    if (kind == ScreenKind::frmSplash) {
        prepare_after_splash_shows_ = true;
    }
    if (modal && pool_.open(kind) == window) {
        QEventLoop loop;
        modal_loop_ = &loop;
        modal_kind_ = kind;
        loop.exec();
        modal_loop_ = nullptr;
    }
}

void QtScreenHost::close_screen(ScreenKind kind)
{
    ScreenWindow* window = pool_.closed(kind);
    if (window == nullptr) {
        return;
    }
    after_paint_.run_now();
    window->close_for_good();
    if (window->is_page()) {
        // The current page stays on the display, deaf, until the next page replaces it.
        if (drill_window_ == nullptr || drill_window_->page() != window) {
            window->hide();
            pool_.cool_down(window);
        }
    } else {
        splash_exit_.leave(window);
        if (pool_.open_one_exposed()) {
            splash_exit_.replaced();
        }
    }
    if (modal_loop_ != nullptr && modal_kind_ == kind) {
        modal_loop_->quit();
    }
}

// Timed from the splash's first showing on the display, not from its opening: on a
// slow or busy computer, work done before that only delays the splash.
void QtScreenHost::prepare_drill_window()
{
    // The drill window is made while the splash shows, and the window manager is asked
    // for its frame: the menu then opens centred as a whole, title bar included.
    QTimer::singleShot(prepare_delay_ms, this, [this] { drill_window(); });
    // The question, answer and results pages are built while the pupil looks at the
    // splash, one at a time: their first opening is then as quick as any other. (The
    // menu is built when the splash has gone.)
    int delay = prepare_delay_ms;
    for (ScreenKind page : {ScreenKind::Form1, ScreenKind::Form3, ScreenKind::frmSeiseki}) {
        delay += prepare_delay_ms;
        QTimer::singleShot(delay, this, [this, page] { build_ahead(page); });
    }
}

void QtScreenHost::build_ahead(ScreenKind kind)
{
    // Only before the drill has begun: later, pages are made and kept as screens close.
    if (drill_ != nullptr && (drill_window_ == nullptr || drill_window_->page() == nullptr)) {
        pool_.build_ahead(kind);
    }
}

DrillWindow* QtScreenHost::drill_window()
{
    if (drill_window_ == nullptr) {
        drill_window_ = new DrillWindow(art_.icon());
    }
    return drill_window_;
}

void QtScreenHost::spoken_text_changed(ScreenWindow* page)
{
    if (drill_window_ != nullptr && drill_window_->page() == page) {
        PageAnnouncer::spoken_text_changed(drill_window_);
    }
}

void QtScreenHost::show_page(ScreenWindow* page)
{
    DrillWindow* window = drill_window();
    const bool shown = window->isVisible();
    const bool active = shown && window->isActiveWindow();
    gate_.page_changed();
    if (active) {
        announcer_.leaving(window);
    }
    ScreenWindow* previous = window->put_page(page);
    if (active) {
        announcer_.entering_later(window, page);
    }
    if (previous != nullptr && previous != page) {
        previous->hide();
        if (previous->is_closed()) {
            pool_.cool_down(previous);
        }
    }
    window->bring_up(shown, active);
}

void QtScreenHost::end_program()
{
    if (end_program_) {
        end_program_();
    } else {
        // exit(), not quit(): quit() first asks every window to close, and screens refuse
        // close requests, so the program would never end.
        QCoreApplication::exit(0);
    }
}

void QtScreenHost::exposed(const QWindow* handle)
{
    if (prepare_after_splash_shows_ && pool_.open(ScreenKind::frmSplash) != nullptr &&
        pool_.open_in(handle) == pool_.open(ScreenKind::frmSplash)) {
        prepare_after_splash_shows_ = false;
        prepare_drill_window();
    }
    if (pool_.open_in(handle) == nullptr) {
        return;
    }
    after_paint_.painted();
    splash_exit_.replaced();
    if (drill_window_ != nullptr && handle == drill_window_->windowHandle() && drill_window_->page() != nullptr) {
        drill_window_->check_frame();
        splash_exit_.drill_window_painted(drill_window_);
    }
}

bool QtScreenHost::eventFilter(QObject* watched, QEvent* event)
{
    if (gate_.drops(watched, event, drill_window_)) {
        return true;
    }
    if (after_paint_.pending() && InputGate::is_input(event->type())) {
        after_paint_.run_now();
    }
    if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
        exposed(static_cast<QWindow*>(watched));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace soramina
