/*
 * Drives the answer screen through real lessons: each test starts a lesson with that screen
 * switched on, answers, then reads the labels, colours and open windows. The first two tests cover
 * a right and a wrong answer in the two directions; the last follows the button from the final
 * answer to the results.
 */
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

class AnswerTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }
};

TEST_F(AnswerTest, RightAnswerInGreenWithTheReading)
{
    start_lesson(1, 0, true);
    answer(true);
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form3});
    ScreenWindow* form = window(ScreenKind::Form3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("解答"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label1")->text(), QStringLiteral("問題1:かばん"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label3")->text(), QStringLiteral("bag"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label4")->text(), QStringLiteral("バッグ"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label2")->text(), QStringLiteral("bag"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label5")->text(), QStringLiteral("正解です！"));
    EXPECT_EQ(text_colour(label(ScreenKind::Form3, "Label5")), QColor(0, 128, 0));
    EXPECT_EQ(label(ScreenKind::Form3, "Label6")->text(), QStringLiteral("正　　　　解："));
    EXPECT_EQ(label(ScreenKind::Form3, "Label8")->text(), QStringLiteral("読　　　　み："));
    EXPECT_EQ(label(ScreenKind::Form3, "Label7")->text(), QStringLiteral("あなたの答え："));
    EXPECT_EQ(button(ScreenKind::Form3, "Command1")->text(), QStringLiteral("次へ"));
    EXPECT_EQ(form->focusWidget(), button(ScreenKind::Form3, "Command1"));
    EXPECT_EQ(form->size(), QSize(406, 269));
}

TEST_F(AnswerTest, WrongAnswerInRedAndEjSidesSwapped)
{
    // With direction 1 the English word is the prompt and the Japanese one the answer; the reading
    // stays the same either way.
    start_lesson(1, 1, true);
    answer(false);
    EXPECT_EQ(label(ScreenKind::Form3, "Label1")->text(), QStringLiteral("問題1:bag"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label3")->text(), QStringLiteral("かばん"));
    EXPECT_EQ(label(ScreenKind::Form3, "Label4")->text(), QStringLiteral("バッグ"));
    // Compared with the session's own record, so the test does not depend on which wrong choice
    // was picked.
    EXPECT_EQ(label(ScreenKind::Form3, "Label2")->text(), qstr(s().chosen_answer));
    EXPECT_EQ(label(ScreenKind::Form3, "Label5")->text(), QStringLiteral("不正解です！"));
    EXPECT_EQ(text_colour(label(ScreenKind::Form3, "Label5")), QColor(255, 0, 0));
}

TEST_F(AnswerTest, NextOpensTheFollowingScreenThenCloses)
{
    start_lesson(8, 0, true);
    // Lesson 8 has five words, so four right answers leave one, and the fifth makes 5 of 5, or 100
    // points.
    play("RRRR");
    answer(true);
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form3});
    // Taken before the click, because window() stops returning this screen once it closes.
    // QPointer turns null if the widget is deleted.
    QPointer<ScreenWindow> answer_screen = window(ScreenKind::Form3);
    click(button(ScreenKind::Form3, "Command1"));
    // Before the event loop runs, the results are open and the answer screen is already gone for
    // input; it stays on the display until the results have been shown.
    EXPECT_NE(window(ScreenKind::frmSeiseki), nullptr);
    EXPECT_EQ(window(ScreenKind::Form3), nullptr);
    ASSERT_FALSE(answer_screen.isNull());
    EXPECT_TRUE(answer_screen->is_closed());
    EXPECT_FALSE(answer_screen->isEnabled());
    settle();
    // Deleted or merely hidden both pass; the null test comes first so a deleted widget is never
    // dereferenced.
    EXPECT_TRUE(answer_screen.isNull() || !answer_screen->isVisible());
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label3")->text(), QStringLiteral("得点：　100 点"));
}

}  // namespace
}  // namespace soramina::testing
