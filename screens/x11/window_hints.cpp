/*
 * Two functions here set environment variables that Qt reads at start-up; the others send X11
 * requests over the connection from x11_connection() and return early when it is null. Requests
 * that expect no answer are only queued by xcb, so those functions end with a flush. The two
 * queries block for a reply, which they must free themselves. Frame extents take two steps:
 * request_frame_extents() asks the window manager, and frame_extents() later reads the property it
 * sets.
 */
#include "screens/x11/window_hints.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QWidget>

#include "screens/x11/atoms.hpp"

namespace soramina {

void prefer_x11_under_wayland()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    // An empty variable counts as unset. Both displays must be present: a plain X11 session needs
    // no change, and without DISPLAY the xcb platform would have nothing to connect to.
    if ((chosen == nullptr || *chosen == '\0') && wayland != nullptr && *wayland != '\0' && x11 != nullptr &&
        *x11 != '\0') {
        // Overwriting is needed because the variable may exist with an empty value.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

void prefer_plain_image_transfer()
{
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

void keep_out_of_task_bar(QWidget* window, bool mapped)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    // winId() creates the native window if the widget has none yet, so this also works before the
    // first show.
    const auto id = static_cast<xcb_window_t>(window->winId());
    intern_together(connection, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (mapped) {
        constexpr std::uint32_t add = 1;
        send_to_root(connection, id, state, add, skip[0], skip[1]);
    } else {
        // Appending keeps any states already in the property; replacing would drop them.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, skip);
    }
    xcb_flush(connection);
}

void set_background_colour(QWidget* window, QRgb colour)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    // QRgb carries alpha in its top byte, which is masked off: 0xFF102030 becomes pixel 0x102030.
    const std::uint32_t pixel = colour & 0xFFFFFFu;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(connection);
}

void pass_keyboard_focus(QWidget* window)
{
    xcb_connection_t* connection = x11_connection();
    // Checked before winId(), which would otherwise create the window as a side effect.
    if (connection == nullptr || !window->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection);
}

bool compositor_running()
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return false;
    }
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // The screen number follows the last dot, unless a colon comes after that dot: ":0.1"
        // gives 1, while ":0" and "my.host:0" stay at 0.
        if (const char* dot = std::strrchr(display, '.'); dot != nullptr && std::strchr(dot, ':') == nullptr) {
            screen = std::atoi(dot + 1);
        }
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(connection, name.c_str())),
                                      nullptr);
    const bool running = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return running;
}

void request_frame_extents(QWidget* window)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    send_to_root(connection, static_cast<xcb_window_t>(window->winId()), atom(connection, "_NET_REQUEST_FRAME_EXTENTS"),
                 0, 0, 0);
    xcb_flush(connection);
}

std::optional<QMargins> frame_extents(QWidget* window)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr || !window->testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> margins;
    // A property that is not set comes back with format 0, so the result stays empty. A full
    // answer is four 32-bit values, 16 bytes.
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // left, right, top, bottom in device pixels
        const qreal ratio = window->devicePixelRatioF();
        auto logical = [ratio](std::uint32_t px) { return static_cast<int>(std::lround(px / ratio)); };
        // QMargins takes left, top, right, bottom, hence the swapped middle indices. At ratio 1.5
        // a top of 45 device pixels becomes 30.
        margins = QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
    }
    std::free(reply);
    return margins;
}

}  // namespace soramina
