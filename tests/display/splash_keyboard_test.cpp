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
#include "screens/screen_window.hpp"

namespace soramina::display {
namespace {

// A bound for a display that never answers, not a time that is checked.
constexpr int answer_timeout_ms = 30000;

// The test's own connection: what the X server holds, as any other client sees it; and
// the compositor's selection, so that the program takes one to be running.
class Observer {
public:
    Observer() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Observer() { xcb_disconnect(connection_); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // A window manager and a compositor, as far as the program can tell.
    void announce_window_manager_and_compositor()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_window_t owner = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        for (const xcb_window_t window : {root, owner}) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_SUPPORTING_WM_CHECK"),
                                XCB_ATOM_WINDOW, 32, 1, &owner);
        }
        const xcb_atom_t supported[] = {atom("_NET_SUPPORTED"), atom("_NET_SUPPORTING_WM_CHECK"),
                                        atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_STATE")};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(std::size(supported)), supported);
        xcb_set_selection_owner(connection_, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        round_trip();
    }

    // As a window manager gives a window the keyboard.
    void give_focus(xcb_window_t window)
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        round_trip();
    }

    xcb_window_t focus()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                                                       nullptr);
        const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return window;
    }

    bool viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool shown = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    void round_trip() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
};

template <typename Done>
bool wait_for(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < answer_timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

xcb_window_t id_of(QWidget* window)
{
    return static_cast<xcb_window_t>(window->winId());
}

// Made before the application, which learns what the window manager supports as it starts.
Observer& window_manager()
{
    static Observer observer;
    return observer;
}

TEST(SplashKeyboard, TheDrillWindowHasTheKeyboardBeforeTheClosedSplashGoes)
{
    Observer& x = window_manager();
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
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "splash keyboard test: needs the xcb platform on an X display, got %s\n",
                     qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    soramina::prepare_application(app);
    return RUN_ALL_TESTS();
}
