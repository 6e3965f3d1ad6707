#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace soramina {

class ScreenWindow;

// The splash's way off the display. Closed, it takes no input, but stays shown under the
// drill window that replaces it until that window is on the display, so the desktop never
// shows through between the two; then it hides and is deleted.
class SplashExit final : public QObject {
public:
    // Runs once the splash has hidden, if it had the keyboard or nobody has it now: the
    // open screen is to take the keys.
    explicit SplashExit(std::function<void()> give_keys_back);
    ~SplashExit() override;
    SplashExit(const SplashExit&) = delete;
    SplashExit& operator=(const SplashExit&) = delete;

    // The splash has closed.
    void leave(ScreenWindow* splash);
    // 1 while the closed splash is still on the display, else 0.
    int count() const;

    // An open screen is on the display (mapped, and painted when told from its exposure).
    void replaced();
    // The drill window has been painted with a page while the splash may still be shown.
    void drill_window_painted(QWidget* drill_window);

    // A closed splash that the display has not yet replaced stays visible at most this long.
    static constexpr int leaving_limit_ms = 1000;
    // How long the splash stays under the drill window once that has been painted.
    static constexpr int linger_ms = 1000;
    // ... unless the drill window has not had the keyboard this long after its first paint.
    static constexpr int focus_wait_ms = 150;

private:
    void hide_now();

    std::function<void()> give_keys_back_;
    QPointer<ScreenWindow> splash_;
    QTimer limit_;
    bool hide_queued_ = false;
    bool focus_passed_ = false;
};

}  // namespace soramina
