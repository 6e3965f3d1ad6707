#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace soramina {

class ScreenWindow;

// The splash's way off the display. Closed, it takes no input, but stays shown under the
// drill window that replaces it until that window is on the display, so the desktop never
// shows through between the two; then it hides and is deleted.
class SplashExit final : public QObject {
public:
    SplashExit();
    ~SplashExit() override;
    SplashExit(const SplashExit&) = delete;
    SplashExit& operator=(const SplashExit&) = delete;

    // The splash has closed.
    void leave(ScreenWindow* splash);
    // 1 while the closed splash is still on the display, else 0.
    int count() const;

    // An open screen is on the display (mapped, and painted when told from its exposure).
    void replaced();

    // A closed splash that the display has not yet replaced stays visible at most this long.
    static constexpr int leaving_limit_ms = 1000;
    // How long the splash stays under the drill window once that has been painted.
    static constexpr int linger_ms = 1000;

private:
    void hide_now();

    QPointer<ScreenWindow> splash_;
    QTimer limit_;
    bool hide_queued_ = false;
};

}  // namespace soramina
