#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "app/program.hpp"
#include "screens/screen_window.hpp"

namespace soramina::bench {

// Resident set size of this process in KiB (VmRSS of /proc/self/status).
long resident_kib();

// Bytes the allocator has handed out and not taken back: unlike the resident set,
// it does not keep pages that were freed.
std::size_t heap_in_use_bytes();

// Screens (pages of the drill window and the splash), open or closed but not yet deleted.
int screen_window_count();
// Of those, the ones shown.
int visible_screen_window_count();

// Median and the p-th percentile (nearest rank) of a list of nanosecond figures, in ms.
double median_ms(std::vector<std::int64_t> ns);
double percentile_ms(std::vector<std::int64_t> ns, double p);

// One transition: the click handler's synchronous work, and the time until the
// screen it opened had its first paint, both from the moment of the click.
struct Transition {
    ScreenKind opened = ScreenKind::Menu2;
    std::int64_t handled_ns = 0;
    std::int64_t painted_ns = 0;
};

// The whole program as main() wires it, scores in a temporary folder, driven
// through its real widgets on whatever display Qt was given.
class Session : public QObject {
public:
    explicit Session(QApplication& app);
    ~Session() override;

    Program& program() { return *program_; }
    DrillState& state() { return program_->drill.state(); }
    ScreenWindow* window(ScreenKind kind) const { return program_->host.window(kind); }
    // The one open screen; the program shows exactly one between transitions.
    ScreenKind current() const;

    template <class T>
    T* find(ScreenKind kind, const char* name) const
    {
        ScreenWindow* w = window(kind);
        T* found = w != nullptr ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (found == nullptr) {
            fail(std::string("no control ") + name);
        }
        return found;
    }
    QAbstractButton* button(ScreenKind kind, const char* name) const { return find<QAbstractButton>(kind, name); }

    // The choice button showing the right answer, or one that does not.
    QAbstractButton* answer_button(bool right) const;

    // Selects a row of the menu list; "選択" is then the button to click.
    void select_menu_row(int row);

    // Clicks the button and waits until the screen that opened has been painted.
    Transition click(QAbstractButton* button);

    // Lets everything the display has sent and every deferred delete run, as the
    // event loop does while the pupil is reading the screen.
    void settle();

    [[noreturn]] static void fail(const std::string& why);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wait_for_paint(QWidget* window);

    QTemporaryDir config_;
    std::unique_ptr<Program> program_;
    QTimer wake_;
    std::vector<const QObject*> painted_;  // screens painted since the last click
};

}  // namespace soramina::bench
