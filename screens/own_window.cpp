#include "screens/own_window.hpp"

#include "screens/geometry.hpp"
#include "screens/screen_window.hpp"
#include "screens/window_art.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina {

void show_own_window(ScreenWindow* window, bool modal, WindowArt& art)
{
    window->move(centred_frame_position(window->size(), available_area()));
    // Modal to its own window alone (it has no parent), it holds no other: the call waits
    // in its own event loop anyway. Application-modal, it would hold the drill window that
    // replaces it for as long as it is still shown, closed, under that window.
    if (modal) {
        window->setWindowModality(Qt::WindowModal);
    }
    // The icon is decoded once the first screen is on its way to the display.
    const bool icon_ready = art.icon_ready();
    if (icon_ready) {
        window->setWindowIcon(art.icon());
    }
    keep_out_of_task_bar(window, false);
    window->show();
    if (!icon_ready) {
        window->setWindowIcon(art.icon());
    }
    keep_out_of_task_bar(window, true);
    window->raise();
    window->activateWindow();
}

}  // namespace soramina
