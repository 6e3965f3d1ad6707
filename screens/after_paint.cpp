/*
 * Keeps one callable in a slot and runs it once.
 */
#include "screens/after_paint.hpp"

namespace soramina {

void AfterPaint::run_after_next_paint(std::function<void()> work)
{
    run_now();
    work_ = std::move(work);
}

void AfterPaint::painted()
{
    if (work_) {
        QMetaObject::invokeMethod(
            this, [this] { run_now(); }, Qt::QueuedConnection);
    }
}

void AfterPaint::run_now()
{
    if (work_) {
        // The slot is emptied before the call, so work may itself schedule new work.
        const std::function<void()> work = std::move(work_);
        work_ = nullptr;
        work();
    }
}

}  // namespace soramina
