#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "app/app_icon.hpp"
#include "app/single_instance.hpp"
#include "screen_test_support.hpp"
#include "screens/frm_splash.hpp"

namespace soramina::testing {
namespace {

// Opens the splash the way start_up does and runs `act` once it shows; records
// which screens exist at that moment and returns whether the splash closed.
class SplashTest : public ScreenTest {
protected:
    void run_start_up(const std::function<void()>& act)
    {
        QTimer::singleShot(0, [this, act] {
            splash = window(ScreenKind::frmSplash);
            screens_while_splash = open_screens();
            act();
            closed_by_act = window(ScreenKind::frmSplash) == nullptr;
            if (!closed_by_act) {
                click(splash);  // let start_up go on
            }
        });
        drill->start_up();
        settle();
    }

    // Starts the program and clicks the splash away. The menu is open on return, and the
    // closed splash still on the display (it goes only from the event loop).
    void click_the_splash_away()
    {
        QTimer::singleShot(0, [this] {
            splash = window(ScreenKind::frmSplash);
            click(splash);
            since_click.start();
        });
        drill->start_up();
    }

    QPointer<ScreenWindow> splash;
    QElapsedTimer since_click;
    std::vector<ScreenKind> screens_while_splash;
    bool closed_by_act = false;
};

TEST_F(SplashTest, ShowsTheProductTextsAndVersions)
{
    run_start_up([this] {
        EXPECT_EQ(label(ScreenKind::frmSplash, "lblProductName")->text(), QStringLiteral("ソラミナ"));
        EXPECT_EQ(label(ScreenKind::frmSplash, "Label1")->text(), QStringLiteral("教科書「Corvane」１年 上"));
        EXPECT_EQ(label(ScreenKind::frmSplash, "lblVersion")->text(), QStringLiteral("Ver.1.0.11"));
        EXPECT_EQ(label(ScreenKind::frmSplash, "lblCompany")->text(), QStringLiteral("Q Ver.：1.0.01"));
        EXPECT_EQ(label(ScreenKind::frmSplash, "lblCompanyProduct")->text(), QStringLiteral("KAVORA  SOFT"));
        EXPECT_EQ(text_colour(label(ScreenKind::frmSplash, "lblCompanyProduct")), QColor(0, 0, 192));
        EXPECT_EQ(label(ScreenKind::frmSplash, "lblPlatform")->text(), QStringLiteral("for Windows"));
        EXPECT_FALSE(label(ScreenKind::frmSplash, "lblWarning")->text().isEmpty());
        EXPECT_FALSE(label(ScreenKind::frmSplash, "imgLogo")->pixmap().isNull());
        EXPECT_TRUE(splash->isModal());
        EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(splash->size(), QSize(492, 283));
        auto* timer = splash->findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_EQ(timer->interval(), 6000);
    });
    EXPECT_EQ(screens_while_splash, std::vector<ScreenKind>{ScreenKind::frmSplash});
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
}

class SplashClick : public SplashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SplashClick, ClosesItAtOnceAndOpensTheMenu)
{
    const QString part = QString::fromLatin1(GetParam());
    run_start_up([this, part] {
        QWidget* target = part.isEmpty() ? static_cast<QWidget*>(splash.data()) : splash->findChild<QWidget*>(part);
        ASSERT_NE(target, nullptr);
        // The bare window: a corner outside the frame.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                          part.isEmpty() ? QPoint(2, 2) : target->rect().center());
    });
    EXPECT_TRUE(closed_by_act);
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    EXPECT_EQ(s().direction, 0);
    EXPECT_EQ(s().check_each, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, SplashClick,
                         ::testing::Values("imgLogo", "Frame1", "lblProductName", "Label1", "lblVersion", "lblCompany",
                                           "lblWarning", "lblCompanyProduct", ""));

struct SplashKeyCase {
    const char* name;
    Qt::Key key;
    const char* text;
    bool closes;
};

class SplashKey : public SplashTest, public ::testing::WithParamInterface<SplashKeyCase> {};

TEST_P(SplashKey, OnlyKeysThatYieldACharacterCloseIt)
{
    const SplashKeyCase c = GetParam();
    run_start_up([this, c] {
        // Key preview: the key reaches the splash whatever child has the focus.
        key(splash->findChild<QWidget*>(QStringLiteral("lblVersion")), c.key, QString::fromUtf8(c.text));
    });
    EXPECT_EQ(closed_by_act, c.closes);
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
}

INSTANTIATE_TEST_SUITE_P(Keys, SplashKey,
                         ::testing::Values(SplashKeyCase{"Enter", Qt::Key_Return, "\r", true},
                                           SplashKeyCase{"Esc", Qt::Key_Escape, "\x1b", true},
                                           SplashKeyCase{"Letter", Qt::Key_A, "a", true},
                                           SplashKeyCase{"Space", Qt::Key_Space, " ", true},
                                           SplashKeyCase{"Shift", Qt::Key_Shift, "", false},
                                           SplashKeyCase{"Left", Qt::Key_Left, "", false},
                                           SplashKeyCase{"F1", Qt::Key_F1, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closed, the splash stays on the display a little longer, under the drill window (while a
// compositor brings that in), but it holds no other window any more: the menu takes a click.
// Held, the drill window lost such input, the focus the window manager gave it went back to
// the splash, and a screen reader heard the menu announced twice once the splash went.
TEST_F(SplashTest, ClosedButStillShownItHoldsNoOtherWindow)
{
    click_the_splash_away();
    ASSERT_FALSE(splash.isNull());
    ASSERT_TRUE(splash->isVisible());
    auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
    ASSERT_NE(list, nullptr);
    const int row = list->currentRow() + 2;
    // A click on a row, through the window system, where Qt stops input to a window that
    // a modal one holds.
    QWidget* drill_window = list->window();
    const QPoint at = list->viewport()->mapTo(drill_window, list->visualItemRect(list->item(row)).center());
    // Stamped later than the change, however long that took (as the display's clock does).
    QTest::lastMouseTimestamp += static_cast<int>(since_click.elapsed());
    QTest::mouseClick(drill_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(list->currentRow(), row);
    settle();
    EXPECT_TRUE(splash.isNull() || !splash->isVisible());
}

// A second start of the program brings the first to the front: while the closed splash
// is still on the display, that is the drill window which replaced it, not the splash.
TEST_F(SplashTest, SecondStartWhileTheClosedSplashIsStillShownBringsTheDrillWindow)
{
    click_the_splash_away();
    ASSERT_FALSE(splash.isNull());
    ASSERT_TRUE(splash->isVisible());
    auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
    ASSERT_NE(list, nullptr);
    bring_windows_to_front();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), list->window());
    settle();
}

// The window system may leave the program with no active screen while the closed splash
// is still shown (a window manager that keeps the keyboard from the new window, then
// takes it from the splash too): once the splash goes, the drill window takes the
// keyboard itself, or no key would reach the menu.
TEST_F(SplashTest, ClosedSplashThatGoesWithNoWindowActiveLeavesTheKeyboardOnTheDrillWindow)
{
    click_the_splash_away();
    ASSERT_FALSE(splash.isNull());
    ASSERT_TRUE(splash->isVisible());
    auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
    ASSERT_NE(list, nullptr);
    // The keyboard goes to a window that is none of the screens.
    QWindow elsewhere;
    elsewhere.resize(50, 50);
    elsewhere.show();
    elsewhere.requestActivate();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), &elsewhere);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    settle();
    ASSERT_TRUE(splash.isNull() || !splash->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), list->window());
    EXPECT_TRUE(list->hasFocus());
}

TEST_F(SplashTest, TimerClosesItWithoutInput)
{
    bool clicked = false;
    QTimer::singleShot(0, [this] {
        splash = window(ScreenKind::frmSplash);
        // Run the six-second timer's tick now rather than wait for it.
        splash->findChild<QTimer*>(QStringLiteral("Timer1"))->start(1);
    });
    // Should the timer fail, a click ends the wait instead of hanging the test.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [this, &clicked] {
        if (ScreenWindow* still_open = window(ScreenKind::frmSplash)) {
            clicked = true;
            click(still_open);
        }
    });
    safety.start(5000);
    drill->start_up();
    settle();
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
}

// The start-up scales the logo ahead, off the main thread; the splash must still
// draw exactly what a label scaling the full picture itself draws.
TEST(SplashLogo, ScaledAheadDrawsTheSamePixelsAsTheLabelScalingTheFullPicture)
{
    const auto drawn = [](const QPixmap& picture) {
        QLabel label;
        label.setScaledContents(true);
        label.setFixedSize(frmSplash::logo_size());
        label.setPixmap(picture);
        return label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap ahead = QPixmap::fromImage(app_logo_image(frmSplash::logo_size() * ratio));
    ahead.setDevicePixelRatio(ratio);
    EXPECT_EQ(ahead.deviceIndependentSize().toSize(), frmSplash::logo_size());

    const QImage from_full_picture = drawn(app_logo());
    ASSERT_FALSE(from_full_picture.isNull());
    EXPECT_EQ(drawn(ahead), from_full_picture);
}

}  // namespace
}  // namespace soramina::testing
