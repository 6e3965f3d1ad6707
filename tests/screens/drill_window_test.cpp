#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "screen_test_support.hpp"
#include "screens/geometry.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina::testing {
namespace {

// Where a frame goes: centred on the available area, or with its title bar and top-left
// on it when it does not fit (the results screen on a small or magnified screen).
TEST(FramePlacement, CentredOnTheAvailableAreaAndNeverAboveOrLeftOfIt)
{
    const struct {
        const char* what;
        QSize frame;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"menu on 1024x768", {498, 435}, {0, 0, 1024, 768}, {263, 166}},
        {"a panel at the top", {498, 435}, {0, 30, 1024, 738}, {263, 181}},
        {"a panel at the left", {498, 435}, {48, 0, 976, 768}, {287, 166}},
        {"results on 640x480", {701, 590}, {0, 0, 640, 480}, {0, 0}},
        {"results on 640x480 under a top panel", {701, 590}, {0, 24, 640, 456}, {0, 24}},
        {"taller than the screen only", {600, 590}, {0, 0, 800, 600 - 28}, {100, 0}},
        {"exactly the available size", {800, 572}, {0, 28, 800, 572}, {0, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(centred_frame_position(c.frame, c.available), c.expected);
    }
}

class DrillWindowTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }

    // The program's top-level windows on the display.
    static std::vector<QWidget*> shown_windows()
    {
        std::vector<QWidget*> shown;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) {
                shown.push_back(top);
            }
        }
        return shown;
    }
};

// Every screen after the splash is a page of one window, which stays on the display and
// takes each page's caption, size and border.
TEST_F(DrillWindowTest, EveryScreenIsAPageOfTheOneWindowThatStaysShown)
{
    QPointer<QWidget> drill_window = window(ScreenKind::Menu2)->window();
    ASSERT_NE(drill_window.data(), window(ScreenKind::Menu2));
    const struct {
        ScreenKind kind;
        QSize size;
        bool fixed;
    } designed[] = {
        {ScreenKind::Menu2, {494, 412}, true},
        {ScreenKind::Form1, {418, 415}, true},
        {ScreenKind::Form3, {406, 269}, false},
        {ScreenKind::frmSeiseki, {697, 567}, false},
    };
    auto expect_page = [&](ScreenKind kind) {
        settle();
        ScreenWindow* page = window(kind);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->window(), drill_window.data());
        EXPECT_EQ(shown_windows(), std::vector<QWidget*>{drill_window.data()});
        EXPECT_EQ(drill_window->windowTitle(), page->windowTitle());
        for (const auto& d : designed) {
            if (d.kind == kind) {
                EXPECT_EQ(drill_window->size(), d.size);
                EXPECT_EQ(drill_window->minimumSize() == drill_window->maximumSize(), d.fixed);
            }
        }
        // One page shown at a time.
        int visible_pages = 0;
        for (QObject* child : drill_window->children()) {
            auto* other = dynamic_cast<ScreenWindow*>(child);
            visible_pages += other != nullptr && other->isVisible();
        }
        EXPECT_EQ(visible_pages, 1);
    };
    expect_page(ScreenKind::Menu2);
    click(control<QCheckBox>(ScreenKind::Menu2, "Check1"));
    choose_lesson_on_menu(7);  // lesson 8: five words
    expect_page(ScreenKind::Form1);
    answer(true);
    expect_page(ScreenKind::Form3);
    click(button(ScreenKind::Form3, "Command1"));
    expect_page(ScreenKind::Form1);
    click(button(ScreenKind::Form1, "Command11"));
    expect_page(ScreenKind::frmSeiseki);
    click(button(ScreenKind::frmSeiseki, "Command1"));
    expect_page(ScreenKind::Menu2);
    ASSERT_FALSE(drill_window.isNull());
}

// A key the pupil pressed before a change (queued while the screen changed) carries an
// older time stamp than the change: it never acts on the page the change brought.
TEST_F(DrillWindowTest, AKeyMadeBeforeAChangeNeverReachesTheNewPage)
{
    start_lesson(5);
    const auto press = [this](quint64 time) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        event.setTimestamp(time);
        QApplication::sendEvent(window(ScreenKind::Form1)->window()->focusWidget(), &event);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        release.setTimestamp(time + 30);
        QApplication::sendEvent(window(ScreenKind::Form1)->window()->focusWidget(), &release);
    };
    press(50000);
    ASSERT_EQ(s().question_no, 2);
    // Made in the same millisecond as the first (two keys struck together), handled after
    // the change: the window system had queued it before the new page was there.
    QKeyEvent queued(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    queued.setTimestamp(50000);
    QApplication::sendEvent(window(ScreenKind::Form1)->window()->focusWidget(), &queued);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
    EXPECT_EQ(s().question_no, 2);
    // Pressed once the new page is there: it answers.
    press(51000);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 2);
    EXPECT_EQ(s().question_no, 3);
}

// A page loads off the display: its focus and texts reach the window only as it becomes
// the current page, and the window's focus is then on the control the page chose.
TEST_F(DrillWindowTest, TheNewPageHasTheFocusAsSoonAsItIsShown)
{
    start_lesson(5, 0, true);
    ASSERT_EQ(QApplication::focusWidget(), button(ScreenKind::Form1, "Command5"));
    answer(false);
    EXPECT_EQ(QApplication::focusWidget(), button(ScreenKind::Form3, "Command1"));
    click(button(ScreenKind::Form3, "Command1"));
    EXPECT_EQ(QApplication::focusWidget(), button(ScreenKind::Form1, "Command5"));
    click(button(ScreenKind::Form1, "Command11"));
    EXPECT_EQ(QApplication::focusWidget(), button(ScreenKind::frmSeiseki, "Command1"));
}

}  // namespace
}  // namespace soramina::testing

namespace soramina::testing {
namespace {

// On a Wayland desktop the program goes through XWayland, where it can centre itself;
// a platform the user chose is left alone, and so is a plain X11 or a plain Wayland session.
TEST(DisplayPlatform, XWaylandUnlessTheUserChose)
{
    const struct {
        const char* chosen;
        const char* wayland;
        const char* x11;
        const char* expected;
    } cases[] = {
        {nullptr, "wayland-0", ":0", "xcb"},       {"", "wayland-0", ":0", "xcb"},
        {"wayland", "wayland-0", ":0", "wayland"}, {"offscreen", "wayland-0", ":0", "offscreen"},
        {nullptr, nullptr, ":0", nullptr},         {nullptr, "wayland-0", nullptr, nullptr},
    };
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
    const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
    for (const auto& c : cases) {
        const char* values[] = {c.chosen, c.wayland, c.x11};
        for (int i = 0; i < 3; ++i) {
            values[i] == nullptr ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
        }
        prefer_x11_under_wayland();
        SCOPED_TRACE(std::string(c.chosen ? c.chosen : "(unset)") + " " + (c.wayland ? c.wayland : "-") + " " +
                     (c.x11 ? c.x11 : "-"));
        if (c.expected == nullptr) {
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        } else {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected));
        }
    }
    for (int i = 0; i < 3; ++i) {
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    }
}

}  // namespace
}  // namespace soramina::testing
