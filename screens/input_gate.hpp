#pragma once

#include <array>
#include <cstddef>

#include <QElapsedTimer>
#include <QEvent>

class QWidget;

namespace soramina {

// Input that must not act: the second click of a double click on a button (it must not
// answer the question on the screen that the first click opened), and input made before
// a page change, by its time stamp, on the window that changed (it was meant for what
// the pupil saw before).
class InputGate {
public:
    InputGate();

    static bool is_input(QEvent::Type type);

    // Whether the event is dropped; input that passes tells the gate its time.
    bool drops(const QObject* watched, const QEvent* event, const QWidget* window);

    // The page of the window changes now: input made up to now was meant for the old one.
    void page_changed();

private:
    bool made_before_change(const QObject* watched, const QEvent* event, const QWidget* window) const;
    void note_time(const QEvent* event);
    static std::size_t device_of(const QEvent* event);

    struct InputClock {
        quint64 last_time = 0;  // the time stamp of the last input
        qint64 seen_ms = 0;     // when it was seen, on clock_
    };
    std::array<InputClock, 2> input_clocks_{};  // keys, pointer
    std::array<quint64, 2> change_times_{};
    QElapsedTimer clock_;
};

}  // namespace soramina
