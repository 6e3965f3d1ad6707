#include "screens/qt_screen_host.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include "screens/drill_window.hpp"
#include "screens/form1.hpp"
#include "screens/form3.hpp"
#include "screens/frm_seiseki.hpp"
#include "screens/frm_splash.hpp"
#include "screens/menu2.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina {

QtScreenHost::QtScreenHost(std::function<QIcon()> load_icon, std::function<QPixmap()> load_logo)
    : load_icon_(std::move(load_icon)),
      load_logo_(std::move(load_logo)),
      pool_([this](ScreenKind kind) { return create(kind); }),
      splash_exit_([this] { pool_.activate_open(); })
{
    qApp->installEventFilter(this);
}

QtScreenHost::QtScreenHost(const QIcon& window_icon, const QPixmap& logo)
    : QtScreenHost(std::function<QIcon()>{}, std::function<QPixmap()>{})
{
    window_icon_ = window_icon;
    logo_ = logo;
}

QtScreenHost::~QtScreenHost()
{
    after_paint_.run_now();
    qApp->removeEventFilter(this);
    // The pages first, while the window that holds the current one still stands.
    pool_.clear();
    delete drill_window_.data();
}

const QIcon& QtScreenHost::window_icon()
{
    if (load_icon_) {
        window_icon_ = load_icon_();
        load_icon_ = nullptr;
    }
    return window_icon_;
}

const QPixmap& QtScreenHost::logo()
{
    if (load_logo_) {
        logo_ = load_logo_();
        load_logo_ = nullptr;
    }
    return logo_;
}

ScreenWindow* QtScreenHost::create(ScreenKind kind)
{
    switch (kind) {
    case ScreenKind::frmSplash: return new frmSplash(*drill_, *this);
    case ScreenKind::Menu2: return new Menu2(*drill_, *this);
    case ScreenKind::Form1: return new Form1(*drill_, *this);
    case ScreenKind::Form3: return new Form3(*drill_, *this);
    case ScreenKind::frmSeiseki: return new frmSeiseki(*drill_, *this);
    }
    return nullptr;
}

void QtScreenHost::open_screen(ScreenKind kind, bool modal)
{
    ScreenWindow* window = pool_.take(kind);
    window->reopen();
    window->form_load();
    if (window->is_page()) {
        show_page(window);
        if (pool_.open_one_exposed()) {
            splash_exit_.replaced();
        }
        return;
    }
    show_window(window, modal);
    if (pool_.open_one_exposed()) {
        splash_exit_.replaced();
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

// A window of its own (the splash): frameless, centred, out of the task bar.
void QtScreenHost::show_window(ScreenWindow* window, bool modal)
{
    window->move(centred_frame_position(window->size(), available_area()));
    // Modal to its own window alone (it has no parent), it holds no other: the call waits
    // in its own event loop anyway. Application-modal, it would hold the drill window that
    // replaces it for as long as it is still shown, closed, under that window.
    if (modal) {
        window->setWindowModality(Qt::WindowModal);
    }
    // The icon is decoded once the first screen is on its way to the display.
    const bool icon_ready = !load_icon_;
    if (icon_ready) {
        window->setWindowIcon(window_icon());
    }
    keep_out_of_task_bar(window, false);
    window->show();
    if (!icon_ready) {
        window->setWindowIcon(window_icon());
    }
    keep_out_of_task_bar(window, true);
    window->raise();
    window->activateWindow();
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
        drill_window_ = new DrillWindow(window_icon());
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
