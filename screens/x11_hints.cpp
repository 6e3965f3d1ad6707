/*
 * Sends X11 requests through the toolkit's own xcb connection for what Qt widgets do not offer:
 * task bar hints, background, keyboard focus, border sizes and control over when a new picture is
 * shown. The functions that need the connection do nothing, or give an empty result, on other
 * platforms. FrameSync covers a change of size: hold() makes a counter odd, the window manager's
 * configure event or a time limit leads to a full repaint, and release() makes the counter even
 * again. The two prefer_ functions only set environment variables, so they must run before the Qt
 * application object is made.
 */
#include "screens/x11_hints.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <initializer_list>

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

namespace soramina {
namespace {

// Null unless Qt runs on its xcb platform, so callers must test it. The connection stays Qt's: it
// is used here but not closed.
xcb_connection_t* x11_connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

std::map<std::string, xcb_atom_t>& atom_cache()
{
    static std::map<std::string, xcb_atom_t> known;
    return known;
}

// A failed reply gives XCB_ATOM_NONE and is not remembered, so the next call asks the server
// again.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // Asked once each: a page change reads the frame extents, and a round trip less counts.
    std::map<std::string, xcb_atom_t>& known = atom_cache();
    if (const auto found = known.find(name); found != known.end()) {
        return found->second;
    }
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    if (found != XCB_ATOM_NONE) {
        known.emplace(name, found);
    }
    return found;
}

// Several atoms in one round trip: before the splash is mapped, each round trip counts.
void intern_together(xcb_connection_t* connection, std::initializer_list<const char*> names)
{
    // All requests go out before the first reply is awaited; asking and waiting name by name would
    // cost one round trip each. The replies land in the cache that atom() reads.
    std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names) {
        asked.emplace_back(name, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    for (const auto& [name, cookie] : asked) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (reply != nullptr && reply->atom != XCB_ATOM_NONE) {
            atom_cache().emplace(name, reply->atom);
        }
        std::free(reply);
    }
}

xcb_window_t root_of(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The window manager listens on the root window with these event masks, so the message goes there,
// while its window field names the window it is about. It is only queued: the caller has to flush.
void send_to_root(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                  std::uint32_t d0, std::uint32_t d1, std::uint32_t d2)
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
    xcb_send_event(connection, 0, root_of(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

// Chooses X11 only where both displays are offered and no platform was picked. An empty variable
// counts as unset, which is why setenv must be allowed to overwrite it.
void prefer_x11_under_wayland()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if ((chosen == nullptr || *chosen == '\0') && wayland != nullptr && *wayland != '\0' && x11 != nullptr &&
        *x11 != '\0') {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

void prefer_plain_image_transfer()
{
    // The final 0 keeps a value that the environment already has.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

void keep_out_of_task_bar(QWidget* window, bool mapped)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    // winId() makes the native window if there is none yet, so the hint can be set before the
    // first showing.
    const auto id = static_cast<xcb_window_t>(window->winId());
    intern_together(connection, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // By the window manager convention, a program writes the state property itself only before the
    // window is mapped. Afterwards the window manager looks after it, and changes have to be
    // requested by a message.
    if (mapped) {
        constexpr std::uint32_t add = 1;
        send_to_root(connection, id, state, add, skip[0], skip[1]);
    } else {
        // Appending leaves states already in the property alone; 2 counts atoms, not bytes.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, skip);
    }
    xcb_flush(connection);
}

// The server fills newly exposed parts of the window with this colour by itself, before the
// program has painted them.
void set_background_colour(QWidget* window, QRgb colour)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    // Drops the alpha byte: 0xFFF0F0F0 becomes 0x00F0F0F0.
    const std::uint32_t pixel = colour & 0xFFFFFFu;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(connection);
}

void pass_keyboard_focus(QWidget* window)
{
    xcb_connection_t* connection = x11_connection();
    // Without the test, winId() would create a native window just to give it the focus.
    if (connection == nullptr || !window->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// A compositor announces itself by owning a selection named after its screen number, so an owner
// means that one is running.
bool compositor_running()
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return false;
    }
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // Takes the screen number after the last dot: ":0.1" gives 1 and ":0" gives 0. In "a.b:0"
        // a colon follows the dot, so the dot belongs to the host name and the screen stays 0.
        if (const char* dot = std::strrchr(display, '.'); dot != nullptr && std::strchr(dot, ':') == nullptr) {
            screen = std::atoi(dot + 1);
        }
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(connection, name.c_str())), nullptr);
    const bool running = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return running;
}

// Asks the window manager to state the border it would give the window, which works before
// mapping. The answer comes later, as the property that frame_extents() reads, so reading straight
// after this call may find nothing.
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

// Empty while the native window does not exist or the property is not there yet, so a caller can
// tell "not known" from a border of zero.
std::optional<QMargins> frame_extents(QWidget* window)
{
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr || !window->testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<QMargins> margins;
    // Four 32-bit values make 16 bytes; a missing property has format 0 and fails here.
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // left, right, top, bottom in device pixels
        const qreal ratio = window->devicePixelRatioF();
        // At a ratio of 1.5, 37 device pixels become 24.67 and round to 25.
        auto logical = [ratio](std::uint32_t px) { return static_cast<int>(std::lround(px / ratio)); };
        // QMargins takes left, top, right, bottom, hence the order 0, 2, 1, 3.
        margins = QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
    }
    std::free(reply);
    return margins;
}

namespace {

// Searches the list of features that the window manager publishes on the root window. The length
// is counted in 32-bit units, so up to 4096 atoms are read; with no list the answer is false.
bool window_manager_supports(xcb_connection_t* connection, xcb_atom_t feature)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root_of(connection), atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0,
                         4096),
        nullptr);
    bool found = false;
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, feature) != atoms + count;
    }
    std::free(reply);
    return found;
}

// The protocol carries a counter value as a signed high half and an unsigned low half: 5 becomes
// {0, 5}, and 2^32 + 2 becomes {1, 2}.
xcb_sync_int64_t sync_value(std::int64_t value)
{
    return xcb_sync_int64_t{static_cast<std::int32_t>(value >> 32), static_cast<std::uint32_t>(value & 0xFFFFFFFF)};
}

}  // namespace

// Each early return leaves connection_ null, which turns hold() into a no-op; the window then
// changes without being held.
FrameSync::FrameSync(QWidget* window) : window_(window)
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { paint_then_release(); });
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    // This reply belongs to xcb's cache and must not be freed, unlike the others here.
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    if (sync == nullptr || !sync->present) {
        return;
    }
    // The extension has to be initialised before its counters are used; the version in the reply
    // is not needed.
    std::free(xcb_sync_initialize_reply(connection, xcb_sync_initialize(connection, 3, 1), nullptr));
    intern_together(connection, {"_NET_WM_SYNC_REQUEST_COUNTER", "_NET_WM_SYNC_REQUEST", "WM_PROTOCOLS",
                                 "_NET_WM_FRAME_DRAWN", "_NET_WM_FRAME_TIMINGS"});
    // Only where the window manager says it draws frames in step with its clients (mutter):
    // elsewhere holding would cost a repaint and change nothing.
    if (!window_manager_supports(connection, atom(connection, "_NET_WM_FRAME_DRAWN"))) {
        return;
    }
    const xcb_atom_t property = atom(connection, "_NET_WM_SYNC_REQUEST_COUNTER");
    id_ = static_cast<xcb_window_t>(window->winId());
    // The toolkit's own counter stays first, for window managers that know one counter.
    std::uint32_t counters[2] = {XCB_NONE, XCB_NONE};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id_, property, XCB_ATOM_CARDINAL, 0, 2), nullptr);
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        counters[0] = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    // With no counter in the property, one is created for the first place, because the window
    // manager tells the two apart by position.
    if (counters[0] == XCB_NONE) {
        counters[0] = xcb_generate_id(connection);
        xcb_sync_create_counter(connection, counters[0], sync_value(0));
    }
    counter_ = xcb_generate_id(connection);
    xcb_sync_create_counter(connection, counter_, sync_value(0));
    counters[1] = counter_;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id_, property, XCB_ATOM_CARDINAL, 32, 2, counters);
    xcb_flush(connection);
    connection_ = connection;
    sync_request_ = atom(connection, "_NET_WM_SYNC_REQUEST");
    protocols_ = atom(connection, "WM_PROTOCOLS");
    frame_drawn_ = atom(connection, "_NET_WM_FRAME_DRAWN");
    frame_timings_ = atom(connection, "_NET_WM_FRAME_TIMINGS");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameSync::~FrameSync()
{
    if (connection_ != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

// value_ remembers the last value sent, from which hold() and release() work out the next. The
// flush makes the change reach the server now rather than with some later request.
void FrameSync::set_counter(std::int64_t value)
{
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    value_ = value;
    xcb_sync_set_counter(connection, counter_, sync_value(value));
    xcb_flush(connection);
}

// An odd value holds the window's picture; the next even value shows it again.
void FrameSync::hold(int limit_ms)
{
    if (connection_ == nullptr || window_ == nullptr) {
        return;
    }
    // From 0 the counter goes to 1. A second call during a hold leaves the counter alone and only
    // restarts the limit, so one release ends both.
    if (!holding_) {
        holding_ = true;
        set_counter(value_ % 2 == 0 ? value_ + 1 : value_ + 2);
    }
    // Only a configure event with the window's own new size may now end the hold early. Should
    // none come, the limit ends it, so the picture cannot stay frozen.
    own_change_ = true;
    limit_.start(limit_ms);
}

void FrameSync::release()
{
    release_queued_ = false;
    limit_.stop();
    // The counter must rise, reach any value the window manager asked for and end even. From 1
    // with nothing asked it goes to 2; from 2 it passes 3 and becomes 4; from 4 with 10 asked it
    // becomes 10. An old request is simply outgrown.
    std::int64_t next = std::max(value_ + 1, requested_);
    if (next % 2 != 0) {
        ++next;
    }
    holding_ = false;
    set_counter(next);
}

// Painted in full at the size the window now has, and sent, before the compositor may show it.
void FrameSync::paint_then_release()
{
    // repaint() paints before it returns, where update() would only queue the paint and let the
    // release overtake it. A hidden window skips the paint but is still released.
    if (window_ != nullptr && window_->isVisible()) {
        window_->repaint();
    }
    release();
}

// Sees each native event before Qt does: false passes it on, true keeps it from Qt.
bool FrameSync::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != QByteArrayLiteral("xcb_generic_event_t") || window_ == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client. Masking it lets configure events that the
    // window manager sends itself count as well.
    const std::uint8_t kind = event->response_type & 0x7F;
    if (kind == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        // Configure events are in device pixels: 800 by 600 at a ratio of 2 is compared as 1600 by
        // 1200.
        const QSize size = window_->size() * window_->devicePixelRatio();
        // The window manager's answer to the change: painted from the event loop, once the
        // toolkit has taken the new geometry too.
        if (holding_ && !release_queued_ && configure->window == id_ &&
            (!own_change_ || (configure->width == size.width() && configure->height == size.height()))) {
            // Further configure events that arrive before the queued call runs must not queue
            // another. The call tests holding_ again, since the limit may have released the window
            // meanwhile.
            release_queued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { if (holding_) { paint_then_release(); } }, Qt::QueuedConnection);
        }
        return false;
    }
    if (kind == XCB_CLIENT_MESSAGE) {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window != id_) {
            return false;
        }
        if (client->type == protocols_ && client->data.data32[0] == sync_request_) {
            // The window manager resizes the window itself (the pupil drags its border) and
            // waits for this value once the window is painted at the new size.
            requested_ = static_cast<std::int64_t>(client->data.data32[2]) |
                         (static_cast<std::int64_t>(static_cast<std::int32_t>(client->data.data32[3])) << 32);
            // If hold() is already in force, its size test and limit stay as they are, and only
            // the requested value is taken over.
            if (!holding_) {
                holding_ = true;
                own_change_ = false;  // released by the configure that follows, whatever its size
                limit_.start(250);
            }
            return false;  // the toolkit answers on its own counter too
        }
        // Told when each frame was shown: nothing to do, and the toolkit would warn.
        return client->type == frame_drawn_ || client->type == frame_timings_;
    }
    return false;
}

}  // namespace soramina
