#include <QAccessible>
#include <QAccessibleInterface>
#include <QTimer>

#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

// Every control a pupil can see or use is named for a screen reader: by its caption or
// text where it has one.
void expect_every_control_named(QWidget* window)
{
    ASSERT_NE(window, nullptr);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_"))) {
            continue;  // parts of a control (scroll bars, viewports), not controls
        }
        SCOPED_TRACE(control->objectName().toStdString());
        const QString name = accessible_name(control);
        EXPECT_FALSE(name.isEmpty());
        const QString caption = text_of(control);
        if (!caption.isEmpty()) {
            EXPECT_EQ(name, caption);
        }
    }
}

class AccessibilityTest : public ScreenTest {
protected:
};

TEST_F(AccessibilityTest, SplashControlsAreNamed)
{
    QTimer::singleShot(0, [this] {
        expect_every_control_named(window(ScreenKind::frmSplash));
        EXPECT_EQ(accessible_name(label(ScreenKind::frmSplash, "lblVersion")), QStringLiteral("Ver.1.0.11"));
        click(window(ScreenKind::frmSplash));
    });
    drill->start_up();
    settle();
}

TEST_F(AccessibilityTest, QuestionAnswerAndResultsReadTheirTexts)
{
    start_program();
    expect_every_control_named(window(ScreenKind::Menu2));

    start_lesson(8, 0, true);  // five words: buttons 6 to 10 are empty
    expect_every_control_named(window(ScreenKind::Form1));
    EXPECT_EQ(accessible_name(label(ScreenKind::Form1, "Label1")), label(ScreenKind::Form1, "Label1")->text());
    EXPECT_EQ(accessible_name(button(ScreenKind::Form1, "Command10")), QStringLiteral("空欄"));
    const QString first_choice = button(ScreenKind::Form1, "Command1")->text();
    EXPECT_EQ(accessible_name(button(ScreenKind::Form1, "Command1")), first_choice);

    answer(false);
    expect_every_control_named(window(ScreenKind::Form3));
    EXPECT_EQ(accessible_name(label(ScreenKind::Form3, "Label5")), QStringLiteral("不正解です！"));
    click(button(ScreenKind::Form3, "Command1"));
    settle();
    click(button(ScreenKind::Form1, "Command11"));
    settle();

    expect_every_control_named(window(ScreenKind::frmSeiseki));
    EXPECT_EQ(accessible_name(label(ScreenKind::frmSeiseki, "Label5")), QStringLiteral("不合格です！"));
    EXPECT_EQ(accessible_name(label(ScreenKind::frmSeiseki, "Label3")), QStringLiteral("得点：　0 点"));
}

}  // namespace
}  // namespace soramina::testing
