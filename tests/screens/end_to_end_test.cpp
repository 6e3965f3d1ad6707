/*
 * Drives complete drills through the open windows: pick a lesson on the menu, answer its
 * questions, read the results, then return to the menu. Each test follows a score through three
 * places: the results label, the stored record and the menu row. Clicks that change screens are
 * followed by settle() before the next screen is read, and the menu is sent an activation before
 * its rows are compared.
 */
#include "engine/score.hpp"
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

// Whole runs through the real widgets, from the menu back to the menu.
class EndToEnd : public ScreenTest {
protected:
    void SetUp() override
    {
        start_program();
        activate(ScreenKind::Menu2);
    }
    void activate(ScreenKind kind)
    {
        // sendEvent delivers before it returns and does not take the event over, so a local one
        // will do.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window(kind), &activate);
    }
    // Rows count from 0, so row 11 is lesson 12. The row must exist, since item() gives null for
    // one out of range.
    QString menu_row(int row) const { return control<QListWidget>(ScreenKind::Menu2, "List1")->item(row)->text(); }
    QString score_line() const { return label(ScreenKind::frmSeiseki, "Label3")->text(); }
};

TEST_F(EndToEnd, JeRunIsScoredStoredAndShownOnTheMenu)
{
    choose_lesson_on_menu(0);  // lesson 1, 14 words
    play("RRRWRRRRRWRRRR");    // 12 of 14: 85.71 → 86
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    EXPECT_EQ(score_line(), QStringLiteral("得点：　86 点"));
    EXPECT_EQ(stored(u"rec_je", u"pr01"), u" 86:");
    click(button(ScreenKind::frmSeiseki, "Command1"));
    settle();
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    activate(ScreenKind::Menu2);
    EXPECT_EQ(menu_row(0), qstr(format_list_line(s().catalogue.lesson_titles[0], u" 86:")));
}

TEST_F(EndToEnd, EjRunWithAnswerCheckingShowsEveryAnswer)
{
    click(control<QRadioButton>(ScreenKind::Menu2, "Option2"));
    click(control<QCheckBox>(ScreenKind::Menu2, "Check1"));
    choose_lesson_on_menu(11);  // lesson 12, five words
    int answer_screens = 0;
    // Three right of five give the 60 points expected below.
    for (char c : std::string("RWRWR")) {
        answer(c == 'R');
        ASSERT_NE(window(ScreenKind::Form3), nullptr);
        ++answer_screens;
        EXPECT_EQ(label(ScreenKind::Form3, "Label5")->text(),
                  c == 'R' ? QStringLiteral("正解です！") : QStringLiteral("不正解です！"));
        click(button(ScreenKind::Form3, "Command1"));
        settle();
    }
    EXPECT_EQ(answer_screens, 5);
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    EXPECT_EQ(score_line(), QStringLiteral("得点：　60 点"));
    EXPECT_EQ(stored(u"rec_ej", u"pr12"), u" 60:");
    // The two directions keep separate records: a run in one leaves the other's empty.
    EXPECT_EQ(stored(u"rec_je", u"pr12"), u"");
    click(button(ScreenKind::frmSeiseki, "Command1"));
    settle();
    activate(ScreenKind::Menu2);
    EXPECT_TRUE(control<QRadioButton>(ScreenKind::Menu2, "Option2")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(ScreenKind::Menu2, "Check1")->isChecked());
    EXPECT_EQ(menu_row(11), qstr(format_list_line(s().catalogue.lesson_titles[11], u" 60:")));
}

TEST_F(EndToEnd, ReviewThenRetry)
{
    choose_lesson_on_menu(9);  // lesson 10, nine words
    // Wrong at 1, 4 and 9: six of nine is 66.67, shown as 67.
    play("WRRWRRRRW");
    EXPECT_EQ(score_line(), QStringLiteral("得点：　67 点"));
    click(button(ScreenKind::frmSeiseki, "Command3"));
    settle();
    std::vector<std::int16_t> asked;
    while (window(ScreenKind::Form1) != nullptr) {
        // Read before answering, since the answer moves the drill on. The review keeps the
        // lesson's own numbers, so 1, 4, 9 and not 1, 2, 3.
        asked.push_back(s().question_no);
        answer(true);
    }
    EXPECT_EQ(asked, (std::vector<std::int16_t>{1, 4, 9}));
    EXPECT_EQ(score_line(), QStringLiteral("得点：　100 点"));
    EXPECT_EQ(stored(u"rec_je", u"pr10"), u" 67:");  // a review is never stored
    click(button(ScreenKind::frmSeiseki, "Command2"));
    settle();
    play("RRRRRRRRR");
    // The newest score goes in front, each padded to three places before its colon.
    EXPECT_EQ(stored(u"rec_je", u"pr10"), u"100: 67:");
    click(button(ScreenKind::frmSeiseki, "Command1"));
    settle();
    activate(ScreenKind::Menu2);
    EXPECT_EQ(menu_row(9), qstr(format_list_line(s().catalogue.lesson_titles[9], u"100: 67:")));
    EXPECT_EQ(control<QListWidget>(ScreenKind::Menu2, "List1")->currentRow(), 9);
}

}  // namespace
}  // namespace soramina::testing
