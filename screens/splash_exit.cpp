#include "screens/splash_exit.hpp"

#include <QTimer>

#include "screens/screen_window.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina {

SplashExit::SplashExit()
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

void SplashExit::hide_now()
{
    hide_queued_ = false;
    limit_.stop();
    ScreenWindow* splash = splash_;
    splash_ = nullptr;
    if (splash == nullptr) {
        return;
    }
    splash->hide();
    splash->deleteLater();
}

}  // namespace soramina
