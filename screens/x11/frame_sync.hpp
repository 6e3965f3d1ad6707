#pragma once

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace soramina {

// The extended frame-sync protocol of compositing window managers, for one window: while
// the program moves, resizes and repaints it, the compositor keeps showing the window as it
// was, then shows its new place, size and picture together. Without it mutter shows a
// frame of the window at its new size without its shadow now and then.
// Set up only where the window manager announces _NET_WM_FRAME_DRAWN (it then reads the
// second counter; the toolkit's own stays first); does nothing elsewhere and off X11.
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
