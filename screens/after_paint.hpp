#pragma once

#include <functional>

#include <QObject>

namespace soramina {

// One piece of work to run after the next paint: once the screen that asked for it has
// been painted, or earlier when something must not wait for it (the pupil's next input,
// the screen closing). Work given while earlier work waits runs that earlier work first.
class AfterPaint final : public QObject {
public:
    void run_after_next_paint(std::function<void()> work);

    bool pending() const { return static_cast<bool>(work_); }

    // A screen has been exposed: the work runs from the event loop, after this exposure's
    // paint has reached the display.
    void painted();

    // Runs the waiting work now, if there is any.
    void run_now();

private:
    std::function<void()> work_;
};

}  // namespace soramina
