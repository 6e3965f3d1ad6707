#include "screens/splash_exit.hpp"

#include <QApplication>

#include "screens/screen_window.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina {

SplashExit::SplashExit(std::function<void()> give_keys_back) : give_keys_back_(std::move(give_keys_back))
{
    limit_.setSingleShot(true);
    limit_.setInterval(leaving_limit_ms);
    connect(&limit_, &QTimer::timeout, this, [this] { hide_now(); });
}

SplashExit::~SplashExit()
{
    delete splash_.data();
}

int SplashExit::count() const
{
    return splash_ != nullptr ? 1 : 0;
}

void SplashExit::leave(ScreenWindow* splash)
{
    splash_ = splash;
    limit_.start();
}

// The splash stays mapped, under the drill window that replaced it, for a while after that
// window has been painted, when a compositor draws the screen: a compositor may show a new
// window only some hundred milliseconds later (GNOME's mutter fades and zooms it in), and
// the desktop must not show through meanwhile. The drill window covers it, and it takes
// no input.
void SplashExit::replaced()
{
    if (splash_ == nullptr || hide_queued_) {
        return;
    }
    hide_queued_ = true;
    limit_.stop();
    // Without a compositor the X server shows the painted window at once.
    QTimer::singleShot(compositor_running() ? linger_ms : 0, this, [this] {
        if (hide_queued_) {
            hide_now();
        }
    });
}

void SplashExit::drill_window_painted(QWidget* drill_window)
{
    if (splash_ == nullptr || focus_passed_) {
        return;
    }
    // The splash still shown under it has the keyboard: the drill window takes it over.
    focus_passed_ = true;
    pass_keyboard_focus(drill_window);
    // A window manager that keeps the keyboard on the splash while it is shown (KDE's)
    // gets it out of the way soon: the keyboard matters more.
    QTimer::singleShot(focus_wait_ms, this, [this, window = QPointer<QWidget>(drill_window)] {
        if (splash_ != nullptr && window != nullptr && QGuiApplication::focusWindow() != window->windowHandle()) {
            hide_now();
        }
    });
}

void SplashExit::hide_now()
{
    hide_queued_ = false;
    limit_.stop();
    ScreenWindow* splash = splash_;
    splash_ = nullptr;
    if (splash == nullptr) {
        return;
    }
    const bool had_keys = splash->isActiveWindow();
    splash->hide();
    splash->deleteLater();
    // The activation asked for at opening may have gone to the closed splash still shown;
    // the open screen takes the keys now.
    if (had_keys || QApplication::activeWindow() == nullptr) {
        give_keys_back_();
    }
}

}  // namespace soramina
