/*
 * Filters input by event type and time stamp. An input event that drops() lets through leaves its
 * stamp in input_clocks_, paired with the local clock's reading. page_changed() uses that pair to
 * estimate the present moment on the event clock and keeps it in change_times_. Later presses,
 * wheel turns and touches are compared with that estimate, so page_changed() has to be called at
 * the moment of the change.
 */
#include "screens/input_gate.hpp"

#include <QAbstractButton>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>

namespace soramina {
namespace {

// Input that acts: a release alone does nothing on a page that did not see the press.
bool is_acting_input(QEvent::Type type)
{
    return InputGate::is_input(type) && type != QEvent::MouseButtonRelease && type != QEvent::KeyRelease;
}

}  // namespace

InputGate::InputGate()
{
    clock_.start();
}

bool InputGate::is_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: return true;
    default: return false;
    }
}

bool InputGate::drops(const QObject* watched, const QEvent* event, const QWidget* window)
{
    const QEvent::Type type = event->type();
    // Tested before any time stamp is looked at, so this holds with no page change at all.
    // Elsewhere than on a button, a double click goes through the checks below.
    if (type == QEvent::MouseButtonDblClick && qobject_cast<const QAbstractButton*>(watched) != nullptr) {
        return true;
    }
    if (!is_input(type)) {
        return false;
    }
    // Releases skip this test: they pass even when older than the change, and their stamp is
    // noted.
    if (is_acting_input(type) && made_before_change(watched, event, window)) {
        return true;
    }
    note_time(event);
    return false;
}

void InputGate::page_changed()
{
    for (std::size_t device = 0; device < input_clocks_.size(); ++device) {
        const InputClock& clock = input_clocks_[device];
        // Stamps and clock_ count from different starting points, so the last stamp is moved on by
        // the local time since it was seen. With stamp 5000 seen at 200 ms and a change at 260 ms,
        // the result is 5060: a press stamped 5060 is dropped, one stamped 5061 passes. Zero means
        // no stamped input yet and turns the check off for that device.
        change_times_[device] = clock.last_time == 0
                                    ? 0
                                    : clock.last_time + static_cast<quint64>(clock_.elapsed() - clock.seen_ms);
    }
}

// Keys and the pointer are timed apart: X gives both the server's time, but test tools
// and other platforms may count each on its own.
std::size_t InputGate::device_of(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ? 0 : 1;
}

void InputGate::note_time(const QEvent* event)
{
    // The cast relies on is_input() having accepted the type: each type it lists is carried by a
    // QInputEvent subclass.
    const auto* input = static_cast<const QInputEvent*>(event);
    if (input->timestamp() != 0) {
        InputClock& clock = input_clocks_[device_of(event)];
        clock.last_time = input->timestamp();
        clock.seen_ms = clock_.elapsed();
    }
}

bool InputGate::made_before_change(const QObject* watched, const QEvent* event, const QWidget* window) const
{
    const quint64 change_time = change_times_[device_of(event)];
    if (change_time == 0 || window == nullptr) {
        return false;
    }
    const quint64 made = static_cast<const QInputEvent*>(event)->timestamp();
    if (made == 0 || made > change_time) {
        return false;
    }
    // The same input can be seen at the native window and again at a widget, so both are matched;
    // input to another window passes.
    if (watched == window->windowHandle()) {
        return true;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && widget->window() == window;
}

}  // namespace soramina
