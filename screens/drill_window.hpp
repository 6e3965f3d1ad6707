#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include "screens/screen_window.hpp"

class QIcon;

namespace soramina {

class FrameSync;

// The one top-level window that shows the drill's pages, one at a time. It stays on
// the display from the menu's first showing to the end: compositors animate, place and
// focus every new top-level window by their own rules, and a page change is none.
//
// At a change the window takes the page's caption, client size and border and is
// re-centred in one move-and-resize; the next paint shows the new page whole.
class DrillWindow final : public QWidget {
public:
    // Made while the splash shows: the window manager is asked now for the frame it will
    // give, so the menu opens centred as a whole, title bar included.
    explicit DrillWindow(const QIcon& icon);

    ScreenWindow* page() const { return page_; }

    // Makes the page, loaded off the display, the current one: placed, shown and given
    // the focus it chose while it loaded. Returns the page it replaced, still shown: it
    // is hidden only once the new page has the focus, or hiding it would move the focus
    // through its controls first.
    ScreenWindow* put_page(ScreenWindow* page);

    // After a change: maps the window the first time; a window that stayed active gets
    // no activation from the window manager, so its new page is activated from the event
    // loop, as an activation would be.
    void bring_up(bool was_shown, bool was_active);
    // Takes the current page's caption as the window's own.
    void take_page_caption();

    // Once the window has been painted: placed with a frame the window manager then did
    // not give (the first time of a border, or before it had said), it is placed again
    // with the one it gave, which is kept for that border.
    void check_frame();

    // While true, a screen reader is told the window is not active: the page change is
    // announced as the window being left and entered again, as a new window would be.
    bool announcing_change() const { return announcing_change_; }
    void set_announcing_change(bool on) { announcing_change_ = on; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(ScreenWindow* page);

    QPointer<ScreenWindow> page_;
    bool announcing_change_ = false;
    FrameSync* frame_sync_;                                  // a child
    std::array<std::optional<QMargins>, 2> known_frames_{};  // fixed, sizable border
    QMargins placed_frame_;
    std::size_t placed_border_ = 0;
};

}  // namespace soramina
