#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace soramina::bench {

// An application event filter that ends the process once a chosen top-level window
// has been painted for the first time and the picture has reached the display.
// Both start-up programs use it, so they stop at the same point.
class ExitAfterFirstPaint final : public QObject {
public:
    explicit ExitAfterFirstPaint(std::function<bool(QObject*)> is_target) : is_target_(std::move(is_target)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!pending_ && event->type() == QEvent::Paint && is_target_(watched)) {
            pending_ = true;
            window_ = static_cast<QWidget*>(watched);
            // The window's paint, its children's and the flush of the backing store
            // all happen in the pass that delivers this event; a zero timer runs
            // only after that pass has returned to the event loop.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish()
    {
        const QWindow* handle = window_ != nullptr ? window_->windowHandle() : nullptr;
        if (handle == nullptr || !handle->isExposed()) {
            // Painted into the backing store only; wait for a paint that shows.
            pending_ = false;
            return;
        }
        // A round trip to the display server: everything sent so far has been drawn.
        QGuiApplication::sync();
        std::fflush(nullptr);
        std::_Exit(0);
    }

    std::function<bool(QObject*)> is_target_;
    QPointer<QWidget> window_;
    bool pending_ = false;
};

}  // namespace soramina::bench
