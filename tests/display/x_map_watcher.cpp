/*
 * Follows the root window's children over a private xcb connection, keeping the set of those now
 * mapped and the length of each stretch in which that set was empty. The constructor finds the
 * root, selects its events and notes the windows to ignore. After that the state changes only when
 * pump(), called directly or through sync(), hands events to handle(), so the getters show what
 * was last read, not what the server holds now. A failed connection leaves connection_ null, which
 * pump(), sync() and window_manager_running() test first.
 */
#include "x_map_watcher.hpp"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace soramina::display {
namespace {

// xcb hands out replies as malloc'ed blocks that the caller frees, hence std::free as the deleter.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> owned(T* reply)
{
    return Reply<T>(reply, &std::free);
}

}  // namespace

XMapWatcher::XMapWatcher()
{
    int screen_number = 0;
    connection_ = xcb_connect(nullptr, &screen_number);
    // xcb_connect reports failure through a connection in an error state, not a null one, and that
    // object still has to be disconnected. Clearing the pointer makes connected() false and keeps
    // the destructor from disconnecting again.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        error_ = "cannot connect to the X display (is DISPLAY set?)";
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps to the screen DISPLAY names: for ":0.1" screen_number is 1, so one step is taken.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;

    // Selected before the tree is read, so no change between the two is lost.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (tree == nullptr) {
        error_ = "cannot read the root window's children";
        return;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = owned(xcb_get_window_attributes_reply(connection_,
                                                                xcb_get_window_attributes(connection_, children[i]),
                                                                nullptr));
        // The reply is null if the child was destroyed after the tree was read; it is then passed
        // over. An ignored window stays ignored for the watcher's life, even if it is unmapped and
        // mapped again.
        if (attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
            ignored_.insert(children[i]);
        }
    }
    pump();
}

XMapWatcher::~XMapWatcher()
{
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

void XMapWatcher::pump(bool wait)
{
    if (connection_ == nullptr) {
        return;
    }
    // Only this first read may block; the loop then polls until the queue is empty.
    xcb_generic_event_t* event = wait ? xcb_wait_for_event(connection_) : xcb_poll_for_event(connection_);
    while (event != nullptr) {
        // The top bit marks an event sent by another client; without the mask such an event would
        // match no case.
        handle(event->response_type & 0x7f, event);
        std::free(event);
        event = xcb_poll_for_event(connection_);
    }
}

void XMapWatcher::sync()
{
    if (connection_ == nullptr) {
        return;
    }
    // The focus itself is of no interest. The server sends events ahead of a later reply, so once
    // this one arrives they are already queued for pump().
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    pump();
}

bool XMapWatcher::window_manager_running()
{
    if (connection_ == nullptr) {
        return false;
    }
    static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
    // The 1 means "only if it exists": asking does not create the atom, and a name nobody has used
    // gives XCB_ATOM_NONE.
    auto atom =
        owned(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, sizeof name - 1, name), nullptr));
    if (atom == nullptr || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    auto property = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // One window id is 4 bytes; an absent property, or one of another type, gives a length of 0.
    return property != nullptr && xcb_get_property_value_length(property.get()) == 4;
}

void XMapWatcher::handle(std::uint8_t type, const void* event)
{
    const auto now = std::chrono::steady_clock::now();
    switch (type) {
    case XCB_MAP_NOTIFY: {
        const auto* map = static_cast<const xcb_map_notify_event_t*>(event);
        if (map->event != root_ || ignored_.count(map->window) != 0) {
            return;
        }
        ++maps_;
        mapped_.insert(map->window);
        if (!first_map_) {
            first_map_ = now;
        }
        // Both ends are timed when the events are handled: an unmap handled at 100 ms and the next
        // map at 130 ms record a gap of 30.
        if (gap_start_) {
            gaps_.push_back({std::chrono::duration<double, std::milli>(now - *gap_start_).count()});
            gap_start_.reset();
        }
        return;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto* unmap = static_cast<const xcb_unmap_notify_event_t*>(event);
        if (unmap->event == root_) {
            unmapped(unmap->window);
        }
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroy->event == root_) {
            unmapped(destroy->window);
        }
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        // A window taken into a window manager's frame is no longer a top-level one.
        const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(event);
        if (reparent->event == root_ && reparent->parent != root_) {
            unmapped(reparent->window);
        }
        return;
    }
    default: return;
    }
}

void XMapWatcher::unmapped(std::uint32_t window)
{
    // A window that is unmapped and then destroyed arrives here twice; only the first erase finds
    // it, so it is counted once and the gap's start does not move. Ignored windows, never in
    // mapped_, stop here too.
    if (mapped_.erase(window) == 0) {
        return;
    }
    ++unmaps_;
    if (mapped_.empty()) {
        gap_start_ = std::chrono::steady_clock::now();
    }
}

}  // namespace soramina::display
