/*
 * Queries and changes windows over a connection separate from the toolkit's. Queries block for the
 * reply and turn a null one into an empty, zero or false result. The methods that change something
 * end in round_trip(), so on return the server has processed the request. For activate() that
 * covers only the sending of the message: a window manager acts on it in its own time, so the
 * caller has to poll focus(). connected() must hold before the other methods are used, since
 * root() reads the connection's setup data.
 */
#include "x_observer.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace soramina::display {

XObserver::XObserver() : connection_(xcb_connect(nullptr, nullptr)) {}

XObserver::~XObserver()
{
    // Needs no null test: xcb_connect returns an object to disconnect even when it fails.
    xcb_disconnect(connection_);
}

bool XObserver::connected() const
{
    return xcb_connection_has_error(connection_) == 0;
}

xcb_window_t XObserver::root()
{
    // The root of the first screen, whatever screen DISPLAY names.
    return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

xcb_atom_t XObserver::atom(const char* name)
{
    // The 0 lets the server create the name if it is new, so XCB_ATOM_NONE comes back only when
    // there is no reply.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

std::vector<xcb_atom_t> XObserver::atoms(xcb_window_t window, const char* property)
{
    std::vector<xcb_atom_t> found;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ATOM, 0, 1024), nullptr);
    // An absent property has format 0 and one of another type carries no values, so both give an
    // empty list. The length is in bytes: 12 bytes are 3 atoms.
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        found.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return found;
}

void XObserver::set_atoms(xcb_window_t window, const char* property, const std::vector<xcb_atom_t>& values)
{
    // Replaces the whole list, so a caller who wants to keep earlier atoms must pass them again.
    // The count is in 32-bit items, not bytes.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    round_trip();
}

xcb_window_t XObserver::focus()
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                                                   nullptr);
    const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return window;
}

void XObserver::give_focus(xcb_window_t window)
{
    // The server refuses a window that is not viewable, and the refusal is not reported here, so
    // viewable() should hold first.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    round_trip();
}

void XObserver::activate(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;  // from a pager: no guard against focus stealing applies
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root, with the target named inside the message: the window manager listens
    // there, and this mask is what delivers the event to it.
    xcb_send_event(connection_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    round_trip();
}

bool XObserver::viewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    // Viewable needs the ancestors mapped too; a window mapped inside an unmapped frame does not
    // count yet.
    const bool shown = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
}

void XObserver::announce_window_manager_and_compositor()
{
    const xcb_window_t owner = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The root points to the check window and that window points to itself, which is how clients
    // tell a live window manager from a property left behind by one that has gone.
    for (const xcb_window_t window : {root(), owner}) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_SUPPORTING_WM_CHECK"),
                            XCB_ATOM_WINDOW, 32, 1, &owner);
    }
    const xcb_atom_t supported[] = {atom("_NET_SUPPORTED"), atom("_NET_SUPPORTING_WM_CHECK"),
                                    atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_STATE")};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(std::size(supported)), supported);
    // The selection and its owner window go when this connection closes, so the observer must
    // outlive the code that is to see a compositor.
    xcb_set_selection_owner(connection_, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    round_trip();
}

void XObserver::round_trip()
{
    // Waiting for a reply flushes xcb's output buffer, and the server takes one connection's
    // requests in order.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace soramina::display
