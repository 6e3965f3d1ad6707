#pragma once

#include <optional>

#include <QColor>
#include <QMargins>

class QWidget;

namespace soramina {

// On a Wayland desktop the program runs through XWayland, unless the user chose a platform
// (QT_QPA_PLATFORM): a Wayland client may not place its windows, so there a screen could
// not be centred, nor stay where the previous one was. Call before the application is made.
void prefer_x11_under_wayland();

// Pictures go to the X server through the connection, not through shared memory (unless
// QT_XCB_NO_MITSHM is set already): the drill window changes size at most page changes,
// and Qt makes a new shared-memory segment for each, which cost more than the copy.
// Call before the application is made.
void prefer_plain_image_transfer();

// What the X11 window manager is asked directly; each does nothing on other platforms.

// Asks the window manager to keep the window out of the task bar and the pager: before it
// is mapped on the window itself, once mapped as a request to the window manager.
void keep_out_of_task_bar(QWidget* window, bool mapped);

// The colour the X server fills the window with wherever the program has not drawn yet
// (as a compositor shows a window the moment it is moved and resized): the window's own,
// not what lay beneath it.
void set_background_colour(QWidget* window, QRgb colour);

// Moves the keyboard focus to a mapped window of the program while another of its windows
// has it, as a client may: window managers that guard against focus stealing may refuse
// an application's request to activate its second window while its first is active.
void pass_keyboard_focus(QWidget* window);

// Whether a compositing manager draws the screen (it then shows a new window only once it
// has composited it, which may take some hundred milliseconds).
bool compositor_running();

// Asks the window manager for the frame it will put around the window, before it is
// mapped: the answer comes as the window's frame extents.
void request_frame_extents(QWidget* window);

// The frame the window manager puts (or will put) around the window, in the window's
// logical pixels; nothing while it has not said.
std::optional<QMargins> frame_extents(QWidget* window);

}  // namespace soramina
