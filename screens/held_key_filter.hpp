#pragma once

#include <QObject>

class QKeyEvent;

namespace soramina {

// A key held down acts once, whatever screen has the keyboard while it repeats.
//
// Installed on the application, it swallows every repeated press of a key before any
// window, button or shortcut sees it, until the key is really let go. A repeat is told
// two ways:
// - Qt marks it (QKeyEvent::isAutoRepeat());
// - X sends a repeat as a release and a press of the same key with the same time
//   stamp, which Qt marks only when both had arrived by the time it looked.
// Which keys keep repeating is the engine's rule (engine/held_keys.hpp).
//
// It judges by key and time stamp alone, so it needs to know nothing about the screens.
class HeldKeyFilter final : public QObject {
public:
    // Installs itself on the application; removed again when destroyed.
    HeldKeyFilter();
    ~HeldKeyFilter() override;
    HeldKeyFilter(const HeldKeyFilter&) = delete;
    HeldKeyFilter& operator=(const HeldKeyFilter&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Verdict {
        int key = 0;
        quint64 timestamp = 0;
        bool auto_repeat = false;
        bool swallow = false;
        bool valid = false;
    };

    bool judge_press(const QKeyEvent& press);
    void note_release(const QKeyEvent& release);

    int last_release_key_ = 0;
    quint64 last_release_time_ = 0;
    // One press reaches the filter several times: as the shortcut check, then once for
    // each widget it goes on to; every time it gets the verdict of its first sight.
    Verdict last_press_;
};

}  // namespace soramina
