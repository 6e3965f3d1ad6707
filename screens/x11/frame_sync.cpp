#include "screens/x11/frame_sync.hpp"

#include <algorithm>
#include <cstdlib>

#include <xcb/sync.h>

#include <QCoreApplication>
#include <QWidget>

#include "screens/x11/atoms.hpp"

namespace soramina {
namespace {

xcb_sync_int64_t sync_value(std::int64_t value)
{
    return xcb_sync_int64_t{static_cast<std::int32_t>(value >> 32), static_cast<std::uint32_t>(value & 0xFFFFFFFF)};
}

}  // namespace

FrameSync::FrameSync(QWidget* window) : window_(window)
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { paint_then_release(); });
    xcb_connection_t* connection = x11_connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    if (sync == nullptr || !sync->present) {
        return;
    }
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
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id_, property, XCB_ATOM_CARDINAL, 0, 2),
                               nullptr);
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        counters[0] = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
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
    if (!holding_) {
        holding_ = true;
        set_counter(value_ % 2 == 0 ? value_ + 1 : value_ + 2);
    }
    own_change_ = true;
    limit_.start(limit_ms);
}

void FrameSync::release()
{
    release_queued_ = false;
    limit_.stop();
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
    if (window_ != nullptr && window_->isVisible()) {
        window_->repaint();
    }
    release();
}

bool FrameSync::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != QByteArrayLiteral("xcb_generic_event_t") || window_ == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7F;
    if (kind == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        const QSize size = window_->size() * window_->devicePixelRatio();
        // The window manager's answer to the change: painted from the event loop, once the
        // toolkit has taken the new geometry too.
        if (holding_ && !release_queued_ && configure->window == id_ &&
            (!own_change_ || (configure->width == size.width() && configure->height == size.height()))) {
            release_queued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (holding_) {
                        paint_then_release();
                    }
                },
                Qt::QueuedConnection);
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
