/*
 * Speaks to the X server over the connection Qt already holds: looks up atoms, reads a property of
 * the root window and sends messages there. x11_connection() comes first, and its result, once
 * checked for nullptr, is passed to the other functions. Atom lookups share one cache, which
 * intern_together can fill ahead so that later atom() calls return without waiting.
 */
#include "screens/x11/atoms.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace soramina {
namespace {

std::map<std::string, xcb_atom_t>& atom_cache()
{
    // The keys are copies, so a caller's name need not outlive the call.
    static std::map<std::string, xcb_atom_t> known;
    return known;
}

}  // namespace

xcb_connection_t* x11_connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // Asked once each: a page change reads the frame extents, and a round trip less counts.
    std::map<std::string, xcb_atom_t>& known = atom_cache();
    if (const auto found = known.find(name); found != known.end()) {
        return found->second;
    }
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE here means the
    // request failed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    // A failure is not remembered, so the next call asks again.
    if (found != XCB_ATOM_NONE) {
        known.emplace(name, found);
    }
    return found;
}

// Several atoms in one round trip: before the splash is mapped, each round trip counts.
void intern_together(xcb_connection_t* connection, std::initializer_list<const char*> names)
{
    std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names) {
        // This only queues the request. Waiting starts in the second loop, so five names cost
        // about one round trip, not five.
        asked.emplace_back(name, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    for (const auto& [name, cookie] : asked) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (reply != nullptr && reply->atom != XCB_ATOM_NONE) {
            // A name already in the cache keeps its entry.
            atom_cache().emplace(name, reply->atom);
        }
        std::free(reply);
    }
}

xcb_window_t root_of(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

void send_to_root(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::uint32_t d0,
                  std::uint32_t d1, std::uint32_t d2)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = 1;  // from an application
    // Both masks direct the event to clients that selected either on the root, as a window manager
    // does. It is only queued here and leaves with the next flush or wait for a reply.
    xcb_send_event(connection, 0, root_of(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

bool window_manager_supports(xcb_connection_t* connection, xcb_atom_t feature)
{
    // The length counts 32-bit units, so at most 4096 atoms are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
                                                             xcb_get_property(connection, 0, root_of(connection),
                                                                              atom(connection, "_NET_SUPPORTED"),
                                                                              XCB_ATOM_ATOM, 0, 4096),
                                                             nullptr);
    bool found = false;
    // A missing property comes back with format 0 and counts as not supported.
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 40 bytes hold 10 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, feature) != atoms + count;
    }
    // The atoms lie inside the reply, so it is freed only after the search.
    std::free(reply);
    return found;
}

}  // namespace soramina
