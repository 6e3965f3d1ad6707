/*
 * Checks the frmSeiseki results screen: score line, verdict, log, focus, window size and the
 * history string kept for each lesson. Tests reach it by playing a whole lesson or aborting one,
 * then leave it by retry, review or the menu to see what carries over. A finished first run or
 * retry adds its score to the history, while an aborted run or an empty review adds nothing. The
 * parameterised suites vary the score and the first action after the last answer, because the
 * score must be in the store before that action takes effect.
 */
#include <QKeyEvent>
#include <QTest>

#include "engine/judging.hpp"
#include "engine/score.hpp"
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

class ResultsTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }

    QString log_text() const { return control<QPlainTextEdit>(ScreenKind::frmSeiseki, "Text1")->toPlainText(); }
    QCheckBox* check() const { return control<QCheckBox>(ScreenKind::frmSeiseki, "Check1"); }
};

// One run and what it must show. The pattern has one letter per question, R for right and W for
// wrong, so its length must equal the lesson's question count. The stored text is the score padded
// to three places plus a colon, as in " 80:" or "100:".
struct VerdictCase {
    const char* name;
    int lesson;
    const char* pattern;
    const char* score_line;
    const char* verdict;
    QColor colour;
    const char16_t* stored;
};

class ResultsVerdict : public ResultsTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ResultsVerdict, ShowsScoreVerdictLogAndStoresIt)
{
    const VerdictCase c = GetParam();
    start_lesson(c.lesson);
    play(c.pattern);
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    // The expected texts are narrow strings and are decoded as UTF-8 before comparing.
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label3")->text(), QString::fromUtf8(c.score_line));
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label5")->text(), QString::fromUtf8(c.verdict));
    EXPECT_EQ(text_colour(label(ScreenKind::frmSeiseki, "Label5")), c.colour);
    // The header line, then one line per question.
    EXPECT_EQ(log_text().count(QLatin1Char('\n')), static_cast<qsizetype>(std::string(c.pattern).size() + 1));
    EXPECT_EQ(stored(u"rec_je", settings_key(static_cast<std::int16_t>(c.lesson))), std::u16string(c.stored));
}

// Scores are percentages of right answers: 4 of 5 gives 80 and passes, 3 of 5 gives 60 and fails.
// These cases therefore place the pass mark above 60 and no higher than 80, without fixing it
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Runs, ResultsVerdict,
    ::testing::Values(VerdictCase{"Pass", 8, "RRRRW", "得点：　80 点", "合格です！", QColor(0, 128, 0), u" 80:"},
                      VerdictCase{"Fail", 12, "RRRWW", "得点：　60 点", "不合格です！", QColor(255, 0, 0), u" 60:"},
                      VerdictCase{"Perfect", 16, "RRRRRRRR", "得点：　100 点", "合格です！", QColor(0, 128, 0),
                                  u"100:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, CaptionHeadingAndLogFollowTheLessonAndDirection)
{
    start_lesson(1, 1);
    play("W");
    // Which wrong word gets clicked is not fixed here, so it is saved to build the expected log
    // line.
    const std::u16string chosen = s().chosen_answer;
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    ScreenWindow* results = window(ScreenKind::frmSeiseki);
    EXPECT_EQ(results->windowTitle(), QStringLiteral("成績 : ・ 1.　Let's Start (1)"));
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label2")->text(),
              QStringLiteral("教科書「Corvane」１年 上　　・ 1.　Let's Start (1)"));
    // The text widget returns plain "\n" line ends, so any "\r\n" in the expected text is reduced
    // to match.
    EXPECT_EQ(log_text(), qstr(results_header(1) + u"\n" + result_line_ej(1, u"bag", u"かばん", chosen, u"×"))
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(button(ScreenKind::frmSeiseki, "Command2")->text(), QStringLiteral("再  挑  戦"));
    EXPECT_EQ(button(ScreenKind::frmSeiseki, "Command3")->text(), QStringLiteral("間違いのみ"));
    EXPECT_EQ(results->size(), QSize(697, 567));
    // Aborted: shown, not stored.
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label3")->text(), QStringLiteral("得点：　0 点"));
    EXPECT_EQ(stored(u"rec_ej", u"pr01"), u"");
}

TEST_F(ResultsTest, ReviewWithNothingToAskSaysEverythingIsRight)
{
    start_lesson(8);
    play("RRRRR");
    // No answer was wrong, so the review has no question to ask and the results screen appears
    // again straight away.
    click(button(ScreenKind::frmSeiseki, "Command3"));
    settle();
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label5")->text(), QStringLiteral("すべて正解しています。"));
    EXPECT_EQ(text_colour(label(ScreenKind::frmSeiseki, "Label5")), QColor(0, 128, 0));
    // With nothing asked there is no score, and the label ends after its heading.
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label3")->text(), QStringLiteral("得点：　"));
    EXPECT_EQ(log_text(), qstr(results_header(0)) + QLatin1Char('\n'));
    // Still the first run's single entry; the empty review must not append another.
    EXPECT_EQ(stored(u"rec_je", u"pr08"), u"100:");
}

TEST_F(ResultsTest, LogNeverKeepsTheFocus)
{
    start_lesson(8);
    play("RRRRR");
    auto* text = control<QPlainTextEdit>(ScreenKind::frmSeiseki, "Text1");
    // Focus is requested for the log on purpose; the screen has to hand it to Command1.
    text->setFocus();
    EXPECT_EQ(window(ScreenKind::frmSeiseki)->focusWidget(), button(ScreenKind::frmSeiseki, "Command1"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ResultsTest, CheckBoxCarriesIntoTheNextRunAndTheMenu)
{
    start_lesson(8);
    play("RRRRR");
    EXPECT_FALSE(check()->isChecked());
    click(check());
    click(button(ScreenKind::frmSeiseki, "Command2"));
    settle();
    // A ticked box is held as -1 and a cleared one as 0, so compare with these values and not with
    // 1.
    EXPECT_EQ(s().check_each, -1);
    EXPECT_EQ(s().drill_mode, 2);
    // With the box ticked, Form3 comes up after the answer, and its Command1 leads on. This is the
    // first of five questions, and the four in play below complete the run.
    answer(true);
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form3});
    click(button(ScreenKind::Form3, "Command1"));
    settle();
    play("RRRR");
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    EXPECT_TRUE(check()->isChecked());
    EXPECT_EQ(stored(u"rec_je", u"pr08"), u"100:100:");  // the retry is stored like a first run
    // Clearing the box here must reach the menu's own box, and going to the menu also empties the
    // log.
    click(check());
    click(button(ScreenKind::frmSeiseki, "Command1"));
    settle();
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    EXPECT_EQ(s().check_each, 0);
    EXPECT_FALSE(control<QCheckBox>(ScreenKind::Menu2, "Check1")->isChecked());
    EXPECT_EQ(s().result_log, u"");
}

}  // namespace
}  // namespace soramina::testing

namespace soramina::testing {
namespace {

// The score reaches the store after the results are shown, but before anything the pupil
// does next is handled, whatever that is.
struct StoreBeforeInputCase {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and get the results
    // window as their argument.
    void (*next)(ScreenWindow* results);
};

class ScoreStoredBeforeNextInput : public ResultsTest, public ::testing::WithParamInterface<StoreBeforeInputCase> {};

TEST_P(ScoreStoredBeforeNextInput, WhateverComesFirst)
{
    start_lesson(8);
    play("RRRR");
    // The last answer's click, with no event processing after it.
    const std::u16string& right = s().words.answer_list.at(4);
    for (int k = 1; k <= 10; ++k) {
        QPushButton* choice = button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str());
        if (choice->text() == qstr(right)) {
            click(choice);
            // The click ends the run, so the loop must stop before it looks up another button on
            // Form1.
            break;
        }
    }
    ScreenWindow* results = window(ScreenKind::frmSeiseki);
    ASSERT_NE(results, nullptr);
    // No settle comes before this. The score has to be stored while the action itself is handled,
    // which the next check confirms before other events run.
    GetParam().next(results);
    EXPECT_EQ(stored(u"rec_je", u"pr08"), u"100:");
    settle();
    // A second write would append, giving "100:100:".
    EXPECT_EQ(stored(u"rec_je", u"pr08"), u"100:");  // once only
    if (ScreenWindow* menu = window(ScreenKind::Menu2)) {
        // The menu read the history after the score was in it.
        EXPECT_TRUE(menu->findChild<QListWidget*>(QStringLiteral("List1"))->item(7)->text().contains(u"100"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Next, ScoreStoredBeforeNextInput,
    ::testing::Values(
        StoreBeforeInputCase{"Paint",
                             [](ScreenWindow*) {
                                 // No input at all: two passes of the event loop must be enough to
                                 // get the score stored.
                                 QCoreApplication::processEvents();
                                 QCoreApplication::processEvents();
                             }},
        StoreBeforeInputCase{"KeyOnResults",
                             [](ScreenWindow* results) {
                                 QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                                 // sendEvent delivers the key at once without running the queue,
                                 // so the store cannot rely on a queued event being reached first.
                                 QApplication::sendEvent(results->focusWidget(), &press);
                             }},
        StoreBeforeInputCase{"MenuButton",
                             [](ScreenWindow* results) {
                                 ScreenTest::click(results->findChild<QPushButton*>(QStringLiteral("Command1")));
                             }},
        StoreBeforeInputCase{"RetryButton",
                             [](ScreenWindow* results) {
                                 // Retry begins a new run, so the finished run's score has to be
                                 // written before its state is replaced.
                                 ScreenTest::click(results->findChild<QPushButton*>(QStringLiteral("Command2")));
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace soramina::testing

namespace soramina::testing {
namespace {

// A results window opened again is the one the pupil saw before: it must come back as a
// new one would, at its designed size and not maximised, with the new run's log.
TEST_F(ResultsTest, OpensAgainAtItsDesignedSize)
{
    start_lesson(8);
    play("RRRRW");
    ScreenWindow* results = window(ScreenKind::frmSeiseki);
    ASSERT_NE(results, nullptr);
    // Taken from the first opening, before any resizing, as the measure for the second.
    const QSize designed = results->size();
    // The pupil drags the sizable border, then maximises the window.
    results->window()->resize(designed + QSize(120, 80));
    settle();
    // Confirms that the form followed its outer window, so the later size check starts from a real
    // change.
    EXPECT_EQ(results->size(), designed + QSize(120, 80));
    results->window()->setWindowState(Qt::WindowMaximized);
    settle();
    click(button(ScreenKind::frmSeiseki, "Command2"));
    settle();
    play("RRRRR");
    ASSERT_NE(window(ScreenKind::frmSeiseki), nullptr);
    // Looked up again instead of using the earlier pointer, since the reopened screen may be
    // another object.
    EXPECT_EQ(window(ScreenKind::frmSeiseki)->size(), designed);
    EXPECT_EQ(window(ScreenKind::frmSeiseki)->window()->size(), designed);
    EXPECT_FALSE(window(ScreenKind::frmSeiseki)->window()->windowState().testFlag(Qt::WindowMaximized));
    // The first run scored 80, so 100 shows that the reopened window was filled from the new run.
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label3")->text(), QStringLiteral("得点：　100 点"));
}

}  // namespace
}  // namespace soramina::testing
