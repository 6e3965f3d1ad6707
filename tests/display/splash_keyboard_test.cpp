// The keyboard after the splash, on a real X display whose window manager grants no
// program's request for the keyboard (as one that guards against focus stealing may
// refuse a program's second window while its first has it), and where a compositor is
// announced, so that the closed splash stays shown under the drill window for a while:
// the program itself must move the keyboard to the drill window, before the splash goes.
//
// The test is that window manager: it announces one (_NET_SUPPORTING_WM_CHECK and
// _NET_SUPPORTED, with _NET_ACTIVE_WINDOW, so that Qt asks for the keyboard rather than
// taking it), and a compositor (_NET_WM_CM_S0), gives the splash the keyboard as a window
// manager gives it to a program's first window, and grants nothing after. Run by
// run_with_window_manager.sh with SORAMINA_DISPLAY_WM=none.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "app/program.hpp"
#include "display_test.hpp"
#include "screens/screen_window.hpp"
#include "x_observer.hpp"

namespace soramina::display {
namespace {

// A bound for a display that never answers, not a time that is checked.
constexpr int answer_timeout_ms = 30000;

template <typename Done>
bool wait_for(Done done)
{
    return display::wait_for(done, answer_timeout_ms);
}

xcb_window_t id_of(QWidget* window)
{
    return static_cast<xcb_window_t>(window->winId());
}

// Made before the application, which learns what the window manager supports as it starts.
XObserver& window_manager()
{
    static XObserver observer;
    return observer;
}

TEST(SplashKeyboard, TheDrillWindowHasTheKeyboardBeforeTheClosedSplashGoes)
{
    XObserver& x = window_manager();
    ASSERT_TRUE(x.connected());
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    auto program = std::make_unique<Program>();
    program->host.set_end_program_handler([] {});

    xcb_window_t splash_id = XCB_WINDOW_NONE;
    bool splash_had_keyboard = false;
    QTimer::singleShot(0, [&] {
        ScreenWindow* splash = program->host.window(ScreenKind::frmSplash);
        ASSERT_NE(splash, nullptr);
        splash_id = id_of(splash);
        ASSERT_TRUE(wait_for([&] { return x.viewable(splash_id) && splash->windowHandle()->isExposed(); }));
        // The keyboard on the splash, as the desktop gives it to a program's first window.
        x.give_focus(splash_id);
        splash_had_keyboard =
            wait_for([&] { return x.focus() == splash_id && QApplication::activeWindow() == splash; });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(splash, &press);
    });
    program->drill.start_up();
    ASSERT_TRUE(splash_had_keyboard) << "the splash never had the keyboard";

    auto* list = program->host.window(ScreenKind::Menu2)->findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_NE(list, nullptr);
    const xcb_window_t drill_id = id_of(list->window());
    // Until the splash is gone from the display: where the keyboard was while it was shown.
    bool keyboard_while_shown = false;
    ASSERT_TRUE(wait_for([&] {
        if (!x.viewable(splash_id)) {
            return true;
        }
        keyboard_while_shown = keyboard_while_shown || x.focus() == drill_id;
        return false;
    }));
    EXPECT_TRUE(keyboard_while_shown) << "the keyboard reached the drill window only once the splash had gone";
    EXPECT_TRUE(wait_for([&] { return x.focus() == drill_id && list->hasFocus(); }))
        << "the keyboard is on window " << x.focus() << ", not the drill window " << drill_id;

    program.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace soramina::display

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!soramina::display::window_manager().connected()) {
        std::fprintf(stderr, "splash keyboard test: no X display\n");
        return 1;
    }
    soramina::display::window_manager().announce_window_manager_and_compositor();
    QApplication app(argc, argv);
    if (!soramina::display::on_xcb_platform("splash keyboard test")) {
        return 1;
    }
    soramina::prepare_application(app);
    return RUN_ALL_TESTS();
}
