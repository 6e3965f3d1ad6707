// Controls drive the state whatever changed them, and the keyboard alone runs a drill.
#include <QTest>
#include <QTimer>

#include "engine/score.hpp"
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

class ControlStateTest : public MenuScreenTest {};

// toggle() is what an assistive technology's Toggle action runs: it emits no clicked().
TEST_F(ControlStateTest, DirectionToggledWithoutAClickDrillsThatDirection)
{
    save_score(store, s().catalogue.product_info, 2, u"ej", 40);
    activate_menu();
    option("Option2")->toggle();
    EXPECT_EQ(s().direction, 1);
    EXPECT_EQ(list()->item(1)->text(), qstr(format_list_line(s().catalogue.lesson_titles[1], u" 40:")));
    list()->setCurrentRow(1);
    click(button(ScreenKind::Menu2, "Command1"));
    settle();
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
    EXPECT_EQ(s().lesson_no, 2);
    // English prompts in the English-to-Japanese direction.
    EXPECT_EQ(s().words.prompt_list[0], u"bike");
}

TEST_F(ControlStateTest, AnswerCheckingTickedWithoutAClickShowsTheAnswerScreen)
{
    check()->toggle();
    EXPECT_EQ(s().check_each, -1);
    choose_lesson_on_menu(0);
    answer(true);
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form3});
}

TEST_F(ControlStateTest, ResultsCheckBoxToggledWithoutAClickCarriesIntoTheRetry)
{
    start_lesson(8);
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    auto* results_check = control<QCheckBox>(ScreenKind::frmSeiseki, "Check1");
    ASSERT_FALSE(results_check->isChecked());
    results_check->toggle();
    click(button(ScreenKind::frmSeiseki, "Command2"));
    settle();
    EXPECT_EQ(s().check_each, -1);
    answer(false);
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form3});
}

// Space on a focused control acts on it; the other keys still go to the list.
TEST_F(ControlStateTest, SpaceActsOnTheFocusedMenuControl)
{
    activate_menu();
    check()->setFocus();
    QTest::keyClick(check(), Qt::Key_Space);
    EXPECT_TRUE(check()->isChecked());
    EXPECT_EQ(s().check_each, -1);

    option("Option2")->setFocus();
    QTest::keyClick(option("Option2"), Qt::Key_Space);
    EXPECT_TRUE(option("Option2")->isChecked());
    EXPECT_EQ(s().direction, 1);

    QPushButton* quit = button(ScreenKind::Menu2, "Command11");
    quit->setFocus();
    QTest::keyClick(quit, Qt::Key_Space);
    EXPECT_TRUE(program_ended);
}

TEST_F(ControlStateTest, TabReachesBothDirectionsAndTheyStayExclusive)
{
    activate_menu();
    option("Option1")->setFocus();
    QTest::keyClick(option("Option1"), Qt::Key_Tab);
    ASSERT_EQ(window(ScreenKind::Menu2)->focusWidget(), option("Option2"));
    QTest::keyClick(option("Option2"), Qt::Key_Space);
    EXPECT_TRUE(option("Option2")->isChecked());
    EXPECT_FALSE(option("Option1")->isChecked());
    EXPECT_EQ(s().direction, 1);
    // A click on the chosen direction keeps it chosen.
    click(option("Option2"));
    EXPECT_TRUE(option("Option2")->isChecked());
    EXPECT_FALSE(option("Option1")->isChecked());
    EXPECT_EQ(s().direction, 1);
    click(option("Option1"));
    EXPECT_TRUE(option("Option1")->isChecked());
    EXPECT_FALSE(option("Option2")->isChecked());
    EXPECT_EQ(s().direction, 0);
}

// Shift+Tab (which X gives as Backtab) walks the same order backwards: a keyboard-only
// pupil can step back to a control just passed.
TEST_F(ControlStateTest, ShiftTabStepsBackThroughEveryMenuControl)
{
    activate_menu();
    check()->setFocus();
    QStringList visited;
    for (int i = 0; i < 6; ++i) {
        // The Backtab key alone: the Shift press before it sends the focus to the list first.
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::sendEvent(window(ScreenKind::Menu2)->focusWidget(), &back);
        visited << window(ScreenKind::Menu2)->focusWidget()->objectName();
    }
    EXPECT_EQ(visited,
              (QStringList{QStringLiteral("List1"), QStringLiteral("Option2"), QStringLiteral("Option1"),
                           QStringLiteral("Command11"), QStringLiteral("Command1"), QStringLiteral("Check1")}));
}

// Tab on the results screen passes over the log (a screen reader would read its spaced
// header on the way) and reaches the check box, then comes round to "メニューへ".
TEST_F(ControlStateTest, TabOnTheResultsScreenPassesOverTheLog)
{
    start_lesson(8);
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    ScreenWindow* results = window(ScreenKind::frmSeiseki);
    ASSERT_NE(results, nullptr);
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(results->focusWidget(), Qt::Key_Tab);
        visited << results->focusWidget()->objectName();
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("Command2"), QStringLiteral("Command3"), QStringLiteral("Check1"),
                                    QStringLiteral("Command1")}));
}

TEST_F(ControlStateTest, SpaceOnTheSelectButtonStartsTheSelectedLesson)
{
    activate_menu();
    list()->setCurrentRow(3);
    QPushButton* select = button(ScreenKind::Menu2, "Command1");
    select->setFocus();
    QTest::keyClick(select, Qt::Key_Space);
    settle();
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
    EXPECT_EQ(s().lesson_no, 4);
}

class NumberKeyTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }

    QPushButton* choice(int k) const { return button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str()); }
    // Sends the key to the focused choice button, as the keyboard does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool auto_repeat = false)
    {
        QWidget* target = window(ScreenKind::Form1)->focusWidget();
        ASSERT_NE(target, nullptr);
        const QString text = QString(QChar(key));
        QKeyEvent press_event(QEvent::KeyPress, key, modifiers, text, auto_repeat);
        QApplication::sendEvent(target, &press_event);
        QKeyEvent release_event(QEvent::KeyRelease, key, modifiers, text, auto_repeat);
        QApplication::sendEvent(target, &release_event);
    }
};

TEST_F(NumberKeyTest, EachNumberKeyAnswersWithItsButton)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int button;
    };
    const Case cases[] = {
        {Qt::Key_1, Qt::NoModifier, 1},  {Qt::Key_2, Qt::NoModifier, 2},      {Qt::Key_3, Qt::KeypadModifier, 3},
        {Qt::Key_4, Qt::NoModifier, 4},  {Qt::Key_5, Qt::KeypadModifier, 5},  {Qt::Key_6, Qt::NoModifier, 6},
        {Qt::Key_7, Qt::NoModifier, 7},  {Qt::Key_8, Qt::KeypadModifier, 8},  {Qt::Key_9, Qt::NoModifier, 9},
        {Qt::Key_0, Qt::NoModifier, 10}, {Qt::Key_0, Qt::KeypadModifier, 10},
    };
    start_lesson(5);  // 24 words: every button has a choice
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(window(ScreenKind::Form1), nullptr);
        const int question = s().question_no;
        const QString caption = choice(c.button)->text();
        press(c.key, c.modifiers);
        settle();
        EXPECT_EQ(qstr(s().chosen_answer), caption);
        EXPECT_EQ(s().question_no, question + 1);
    }
    EXPECT_EQ(s().correct_count + s().wrong_count, 11);
}

TEST_F(NumberKeyTest, KeysThatAreNotAnswersAnswerNothing)
{
    start_lesson(5);
    press(Qt::Key_1, Qt::ControlModifier);
    press(Qt::Key_A);
    press(Qt::Key_Exclam, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(s().question_no, 1);
    EXPECT_EQ(s().correct_count + s().wrong_count, 0);
}

TEST_F(NumberKeyTest, EmptyButtonsKeyIsJudgedWrong)
{
    start_lesson(12);  // five words: buttons 6 to 10 are empty
    press(Qt::Key_0);
    settle();
    EXPECT_EQ(s().chosen_answer, u"");
    EXPECT_EQ(s().marks, u"×");
}

TEST_F(NumberKeyTest, AHeldKeyAnswersOneQuestionOnly)
{
    start_lesson(5);
    press(Qt::Key_3);
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_3, Qt::NoModifier, true);
    }
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
    EXPECT_EQ(s().question_no, 2);
}

// On X a held key repeats as a release and a press with one time stamp, not always marked as
// a repeat, and they reach whichever screen has the keyboard by then.
TEST_F(NumberKeyTest, XStyleRepeatsOfAHeldKeyAnswerOneQuestionOnly)
{
    start_lesson(5);
    const auto send = [this](QEvent::Type type, quint64 time) {
        QKeyEvent event(type, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        event.setTimestamp(time);
        QApplication::sendEvent(window(ScreenKind::Form1)->focusWidget(), &event);
        settle();
    };
    send(QEvent::KeyPress, 1000);
    for (quint64 time = 1500; time <= 1700; time += 40) {
        send(QEvent::KeyRelease, time);
        send(QEvent::KeyPress, time);
    }
    send(QEvent::KeyRelease, 1750);
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
    // Pressed again: the next question is answered.
    send(QEvent::KeyPress, 2300);
    EXPECT_EQ(s().correct_count + s().wrong_count, 2);
}

TEST_F(NumberKeyTest, AKeyForAClosedScreenReachesNothing)
{
    start_lesson(5);
    QPointer<ScreenWindow> first = window(ScreenKind::Form1);
    QPushButton* first_choice = choice(2);
    press(Qt::Key_1);
    ASSERT_FALSE(first.isNull());  // not deleted before the event loop runs
    ASSERT_TRUE(first->is_closed());
    QKeyEvent late(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(first_choice, &late);
    settle();
    EXPECT_EQ(s().correct_count + s().wrong_count, 1);
}

TEST_F(NumberKeyTest, EachChoiceButtonDescribesItsKey)
{
    start_lesson(5);
    for (int k = 1; k <= 10; ++k) {
        // The description also gives the button's place among the ten; the key closes it.
        EXPECT_TRUE(choice(k)->accessibleDescription().endsWith(QStringLiteral("、数字キー%1").arg(k % 10)))
            << k << ' ' << choice(k)->accessibleDescription().toStdString();
    }
}

// The real end of the program: no test handler, the application's own event loop.
TEST(ProgramEndTest, QuitButtonEndsTheEventLoopWithStatusZero)
{
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Esc" : "終了");
        class RealEnd : public ScreenTest {
        public:
            void TestBody() override {}
            using ScreenTest::host;
            using ScreenTest::start_program;
        } program;
        program.start_program();
        program.host->set_end_program_handler(nullptr);
        ScreenWindow* menu = program.host->window(ScreenKind::Menu2);
        ASSERT_NE(menu, nullptr);
        QTimer::singleShot(0, menu, [menu, by_escape] {
            if (by_escape) {
                QTest::keyClick(menu->findChild<QListWidget*>(QStringLiteral("List1")), Qt::Key_Escape);
            } else {
                QTest::mouseClick(menu->findChild<QPushButton*>(QStringLiteral("Command11")), Qt::LeftButton);
            }
        });
        // A program that does not end is stopped here with a status that fails the check.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
    }
}

}  // namespace
}  // namespace soramina::testing
