#pragma once

#include <QObject>

namespace soramina {

class DrillWindow;
class ScreenWindow;

// What a screen reader hears of the drill window: the window speaks for its current page
// (the page's name and summary are the window's), and a page change is heard as the window
// being left and entered again, which is what it heard when every screen was a window of
// its own: the window's name and summary, then the control with the focus.
class PageAnnouncer final : public QObject {
public:
    PageAnnouncer();

    // Before an active window changes its page: the window is heard as left.
    void leaving(DrillWindow* window);
    // After the change: entered again from the event loop, once the leaving has been told,
    // with the focus inside, as a window manager's activation would; then the focus again,
    // for the screen reader to follow.
    void entering_later(DrillWindow* window, ScreenWindow* page);

    // The current page's caption or spoken texts changed: the window follows.
    static void spoken_text_changed(DrillWindow* window);

private:
    static void announce(DrillWindow* window, bool active);
};

}  // namespace soramina
