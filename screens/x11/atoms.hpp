#pragma once

#include <cstdint>
#include <initializer_list>

#include <xcb/xcb.h>

namespace soramina {

// The program's connection to the X server; nullptr on any other platform.
xcb_connection_t* x11_connection();

// An atom by its name, asked of the server once and remembered: a page change reads the
// frame extents, and a round trip less counts. XCB_ATOM_NONE if the server has none.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

// Several atoms in one round trip: before the splash is mapped, each round trip counts.
void intern_together(xcb_connection_t* connection, std::initializer_list<const char*> names);

xcb_window_t root_of(xcb_connection_t* connection);

// A client message about the window to the window manager, as an application sends it.
void send_to_root(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::uint32_t d0,
                  std::uint32_t d1, std::uint32_t d2);

// Whether the window manager lists the feature in _NET_SUPPORTED.
bool window_manager_supports(xcb_connection_t* connection, xcb_atom_t feature);

}  // namespace soramina
