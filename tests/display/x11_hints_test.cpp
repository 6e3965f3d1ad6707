// What the program asks of the X server and the window manager directly, read back from
// a second connection on a real X display. Run by run_with_window_manager.sh (a private
// Xvfb and openbox).
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "display_test.hpp"
#include "screens/x11/window_hints.hpp"
#include "x_map_watcher.hpp"
#include "x_observer.hpp"

namespace soramina::display {
namespace {

// A bound for a display that never answers, not a time that is checked.
constexpr int answer_timeout_ms = 10000;

// Waits, letting the program's events run, until done() or the bound.
template <typename Done>
bool wait_for(Done done)
{
    return display::wait_for(done, answer_timeout_ms);
}

xcb_window_t id_of(QWidget& window)
{
    return static_cast<xcb_window_t>(window.winId());
}

// Before the window is mapped the states go on the window itself, with those already
// set there (by the toolkit, or by the program before): a window kept above or modal
// stays so, and is also kept out of the task bar and the pager.
TEST(KeepOutOfTaskBar, BeforeMappingAddsToTheStatesAlreadySet)
{
    XObserver x;
    ASSERT_TRUE(x.connected());
    const std::vector<std::vector<const char*>> before = {
        {},
        {"_NET_WM_STATE_ABOVE"},
        {"_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE"},
    };
    for (const auto& names : before) {
        SCOPED_TRACE(std::to_string(names.size()) + " states set before");
        QWidget window;
        window.resize(200, 100);
        const xcb_window_t id = id_of(window);
        std::vector<xcb_atom_t> states;
        for (const char* name : names) {
            states.push_back(x.atom(name));
        }
        x.set_atoms(id, "_NET_WM_STATE", states);

        keep_out_of_task_bar(&window, false);

        std::vector<xcb_atom_t> wanted = states;
        wanted.push_back(x.atom("_NET_WM_STATE_SKIP_TASKBAR"));
        wanted.push_back(x.atom("_NET_WM_STATE_SKIP_PAGER"));
        ASSERT_TRUE(wait_for([&] { return x.atoms(id, "_NET_WM_STATE").size() >= wanted.size(); }));
        const std::vector<xcb_atom_t> after = x.atoms(id, "_NET_WM_STATE");
        EXPECT_EQ(std::set<xcb_atom_t>(after.begin(), after.end()), std::set<xcb_atom_t>(wanted.begin(), wanted.end()));
    }
}

// While one window of the program has the keyboard, the program moves it to another of
// its windows itself, whatever the window manager would allow.
TEST(PassKeyboardFocus, MovesTheKeyboardToTheWindow)
{
    XObserver x;
    ASSERT_TRUE(x.connected());
    QWidget first, second;
    for (QWidget* window : {&first, &second}) {
        window->resize(300, 200);
        window->show();
    }
    ASSERT_TRUE(wait_for([&] { return x.viewable(id_of(first)) && x.viewable(id_of(second)); }));
    x.activate(id_of(first));
    ASSERT_TRUE(wait_for([&] { return x.focus() == id_of(first); })) << "the keyboard is on window " << x.focus();

    pass_keyboard_focus(&second);
    EXPECT_TRUE(wait_for([&] { return x.focus() == id_of(second); }))
        << "the keyboard is on window " << x.focus() << ", not " << id_of(second);

    // A window not yet made on the display is no place for the keyboard: nothing moves.
    QWidget never_shown;
    pass_keyboard_focus(&never_shown);
    QCoreApplication::processEvents();
    EXPECT_EQ(x.focus(), id_of(second));
    EXPECT_FALSE(never_shown.testAttribute(Qt::WA_WState_Created)) << "asking made the window";
}

}  // namespace
}  // namespace soramina::display

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!soramina::display::on_xcb_platform("x11 hints test")) {
        return 1;
    }
    // The window manager up first: its own start must not move the keyboard mid-test.
    {
        soramina::display::XMapWatcher probe;
        if (!soramina::display::wait_for([&] { return probe.window_manager_running(); },
                                         soramina::display::answer_timeout_ms)) {
            std::fprintf(stderr, "x11 hints test: no window manager on the display\n");
            return 1;
        }
    }
    // Windows made while it is still starting may stay unmanaged and unmapped.
    QThread::msleep(100);
    return RUN_ALL_TESTS();
}
