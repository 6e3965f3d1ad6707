#pragma once

#include <cstdint>
#include <optional>

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QTimer>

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

// The extended frame-sync protocol of compositing window managers, for one window: while
// the program moves, resizes and repaints it, the compositor keeps showing the window as it
// was, then shows its new place, size and picture together. Without it mutter shows a
// frame of the window at its new size without its shadow now and then. Set up only where the window manager announces _NET_WM_FRAME_DRAWN
// (it then reads the second counter; the toolkit's own stays first); does nothing elsewhere
// and off X11.
class FrameSync final : public QObject, public QAbstractNativeEventFilter {
public:
    // Once the window exists (winId) and before it is mapped.
    explicit FrameSync(QWidget* window);
    ~FrameSync() override;
    FrameSync(const FrameSync&) = delete;
    FrameSync& operator=(const FrameSync&) = delete;

    // Just before the window is moved or resized while it is on the display: the compositor
    // holds its picture until the window manager has configured it and it is painted anew,
    // or for `limit_ms` at most.
    void hold(int limit_ms = 250);
    bool holding() const { return holding_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void set_counter(std::int64_t value);
    void release();
    void paint_then_release();

    QPointer<QWidget> window_;
    void* connection_ = nullptr;
    std::uint32_t id_ = 0;
    std::uint32_t counter_ = 0;
    std::uint32_t sync_request_ = 0;
    std::uint32_t protocols_ = 0;
    std::uint32_t frame_drawn_ = 0;
    std::uint32_t frame_timings_ = 0;
    std::int64_t value_ = 0;
    std::int64_t requested_ = 0;  // the last value the window manager asked for
    bool holding_ = false;
    bool release_queued_ = false;
    bool own_change_ = false;  // the program's own move or resize: released at the size it asked for
    QTimer limit_;
};

}  // namespace soramina
