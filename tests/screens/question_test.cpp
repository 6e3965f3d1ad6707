/*
 * Drives the Form1 question screen of a started program and checks both its widgets and the state
 * behind it. Each test opens a lesson with start_lesson, answers through button clicks, a key
 * press or play, and then compares captions, counters or the open screens. An answer is followed
 * by settle before the next question is examined, except where a test wants to catch the old
 * screen still present. The double-click tests feed the window itself, so timing and pointer
 * position decide what is hit.
 */
#include <QTest>

#include <set>

#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

class QuestionTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }

    // Builds the control name from k, so choice(5) finds "Command5". Answers use 1 to 10;
    // "Command11" is the abort button and is looked up by its own name.
    QPushButton* choice(int k) const { return button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str()); }
};

TEST_F(QuestionTest, ShowsCaptionPromptAndTenChoices)
{
    start_lesson(10);
    ScreenWindow* form = window(ScreenKind::Form1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("・10.　Rhythm Corner2"));
    EXPECT_EQ(label(ScreenKind::Form1, "Label1")->text(), QStringLiteral("問題1:家族"));
    std::set<QString> shown;
    // A set drops duplicates, so nine inserts leave nine entries just when all nine captions
    // differ.
    for (int k = 1; k <= 9; ++k) {
        shown.insert(choice(k)->text());
    }
    EXPECT_EQ(shown.size(), 9u);
    EXPECT_TRUE(shown.count(QStringLiteral("family")));
    EXPECT_EQ(choice(10)->text(), QString());
    EXPECT_TRUE(choice(10)->isVisible());
    EXPECT_TRUE(choice(10)->isEnabled());
    EXPECT_EQ(button(ScreenKind::Form1, "Command11")->text(), QStringLiteral("中止"));
    EXPECT_TRUE(choice(5)->isDefault());
    EXPECT_EQ(form->size(), QSize(418, 415));
    // window() returns the top-level widget around the form, whose title, size and flags are what
    // the pupil sees.
    QWidget* shown_in = form->window();
    EXPECT_EQ(shown_in->windowTitle(), QStringLiteral("・10.　Rhythm Corner2"));
    EXPECT_EQ(shown_in->size(), QSize(418, 415));
    EXPECT_EQ(shown_in->minimumSize(), shown_in->maximumSize());
    EXPECT_FALSE(shown_in->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(QuestionTest, TwoDigitQuestionNumbersAndEnglishPromptsInEj)
{
    start_lesson(3, 1);
    // Eleven answers lead to question 12, which gives the number two digits.
    play("RRRRRRRRRRR");
    EXPECT_EQ(label(ScreenKind::Form1, "Label1")->text(), QStringLiteral("問題12:computer"));
}

TEST_F(QuestionTest, EmptyButtonIsClickableAndJudgedWrong)
{
    start_lesson(12);  // five words
    // With five words there is none for button 8, so its click records an empty answer and counts
    // as wrong.
    click(choice(8));
    settle();
    EXPECT_EQ(s().chosen_answer, u"");
    EXPECT_EQ(s().wrong_count, 1);
    EXPECT_EQ(s().marks, u"×");
    // Four characters cover the number and colon, leaving the prompt word out of the comparison.
    EXPECT_EQ(label(ScreenKind::Form1, "Label1")->text().left(4), QStringLiteral("問題2:"));
}

TEST_F(QuestionTest, FocusIsOnChoiceFiveAndEnterAnswersIt)
{
    start_lesson(8);
    ScreenWindow* form = window(ScreenKind::Form1);
    // Sent by hand so the focus check does not depend on the desktop activating the window.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form, &activate);
    EXPECT_EQ(form->focusWidget(), choice(5));
    // Read before the key press, because answering replaces the question.
    const QString fifth = choice(5)->text();
    key(choice(5), Qt::Key_Return, QStringLiteral("\r"));
    settle();
    EXPECT_EQ(qstr(s().chosen_answer), fifth);
    EXPECT_EQ(s().question_no, 2);
}

// Clicks go through the window system's path (double-click detection, delivery to the
// widget under the pointer), as a pupil's mouse does.
TEST_F(QuestionTest, DoubleClickOnAChoiceAnswersOneQuestionOnly)
{
    start_lesson(1);
    ScreenWindow* first = window(ScreenKind::Form1);
    // geometry() is relative to the button's parent, so this centre works as a window position
    // while that parent starts at the window's top left corner.
    const QPoint spot = choice(3)->geometry().center();
    QTest::mouseDClick(first->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, spot);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
    EXPECT_EQ(s().question_no, 2);
}

// One press and release, fed to the window system's input path with a chosen timestamp.
void system_click(QWindow* window, QPoint spot, int timestamp_ms)
{
    const QPointF global = window->mapToGlobal(spot);
    // The fourth argument is the buttons held after the event: left on the press, none on the
    // release.
    qt_handleMouseEvent(window, spot, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        timestamp_ms);
    qt_handleMouseEvent(window, spot, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        timestamp_ms + 40);
    QCoreApplication::processEvents();
}

TEST_F(QuestionTest, SecondClickOfADoubleClickOnTheNextScreenAnswersNothingThere)
{
    start_lesson(1);
    const QPoint spot = choice(3)->geometry().center();
    // Starting 10 seconds after the last simulated mouse event keeps the first click from pairing
    // with an earlier one.
    const int t = QTest::lastMouseTimestamp + 10000;
    system_click(window(ScreenKind::Form1)->window()->windowHandle(), spot, t);
    ASSERT_EQ(s().question_no, 2);
    // The new question screen sits in the same place; the double click's second half lands on it.
    system_click(window(ScreenKind::Form1)->window()->windowHandle(), spot, t + 100);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
    EXPECT_EQ(s().question_no, 2);
    // A deliberate click a second later does answer it.
    system_click(window(ScreenKind::Form1)->window()->windowHandle(), spot, t + 1100);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 2);
    EXPECT_EQ(s().question_no, 3);
    // Moves the shared clock past the times used here, the last being t + 1140, so later simulated
    // clicks do not go back in time.
    QTest::lastMouseTimestamp = t + 10000;
}

TEST_F(QuestionTest, ClickOnAClosedScreenReachesNothing)
{
    start_lesson(1);
    // QPointer becomes null if the button is deleted, so the final check can accept either a
    // deleted or a hidden button.
    QPointer<QPushButton> old_button = choice(2);
    click(choice(1));
    ASSERT_FALSE(old_button.isNull());  // still on the display until the next question has been shown
    click(old_button);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
    EXPECT_TRUE(old_button.isNull() || !old_button->isVisible());
}

TEST_F(QuestionTest, AbortWorksFromTheFirstQuestionInEveryMode)
{
    start_lesson(8);
    // Abort is pressed on the first run, then on the run opened by Command2, and after the loop on
    // the one opened by Command3.
    for (const char* retry_or_review : {"Command2", "Command3"}) {
        click(button(ScreenKind::Form1, "Command11"));
        settle();
        ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
        EXPECT_EQ(s().run_complete, 0);
        click(button(ScreenKind::frmSeiseki, retry_or_review));
        settle();
        ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
    }
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    EXPECT_EQ(s().drill_mode, 1);
}

}  // namespace
}  // namespace soramina::testing
