#pragma once

#include <xcb/xcb.h>

#include <vector>

namespace soramina::display {

// The test's own connection to the X display: what the X server holds, as any other client
// sees it, and what a window manager or a pager would ask of it.
class XObserver {
public:
    // Connects to $DISPLAY.
    XObserver();
    ~XObserver();
    XObserver(const XObserver&) = delete;
    XObserver& operator=(const XObserver&) = delete;

    bool connected() const;

    xcb_atom_t atom(const char* name);
    // A window's property of type ATOM, and its setting.
    std::vector<xcb_atom_t> atoms(xcb_window_t window, const char* property);
    void set_atoms(xcb_window_t window, const char* property, const std::vector<xcb_atom_t>& values);

    // The window that has the keyboard.
    xcb_window_t focus();
    // As a window manager gives a window the keyboard.
    void give_focus(xcb_window_t window);
    // Has the window manager give the window the keyboard, as a pager or task bar asks.
    void activate(xcb_window_t window);

    bool viewable(xcb_window_t window);

    // A window manager and a compositor, as far as a program can tell: the announcement on
    // the root window (with _NET_ACTIVE_WINDOW, so that Qt asks for the keyboard rather than
    // taking it) and the compositor's selection.
    void announce_window_manager_and_compositor();

    // A round trip: every request made before it has reached the server.
    void round_trip();

private:
    xcb_window_t root();

    xcb_connection_t* connection_;
};

}  // namespace soramina::display
