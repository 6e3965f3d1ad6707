/*
 * Drives the lesson menu through simulated clicks and keys and compares what the widgets show with
 * the drill state behind them. Tests that read the selected row call activate_menu() first,
 * because the expected starting selection is row 0 of an activated menu. After input that changes
 * screens, settle() comes before the open screens or the next screen's buttons are used. Rows
 * count from 0 but lessons from 1, so row 6 is lesson 7.
 */
#include <QTest>

#include "engine/score.hpp"
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

class MenuTest : public MenuScreenTest {
protected:
    // Reads the selection, not the list's current row: Qt keeps the two apart, and a list can have
    // a current row with nothing selected. Returns -1 when nothing is selected.
    int selected_row() const
    {
        const QList<QListWidgetItem*> items = list()->selectedItems();
        return items.isEmpty() ? -1 : list()->row(items.front());
    }
};

TEST_F(MenuTest, FirstOpeningShowsDefaultsAndAllSixteenLessons)
{
    ScreenWindow* menu = window(ScreenKind::Menu2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("メニュー : ソラミナ"));
    EXPECT_EQ(label(ScreenKind::Menu2, "Label1")->text(), QStringLiteral("教科書「Corvane」１年 上"));
    EXPECT_EQ(label(ScreenKind::Menu2, "Label4")->text(), QStringLiteral("新←　　得点記録　　→古"));
    EXPECT_EQ(button(ScreenKind::Menu2, "Command1")->text(), QStringLiteral("選択"));
    EXPECT_EQ(button(ScreenKind::Menu2, "Command11")->text(), QStringLiteral("終了"));
    EXPECT_TRUE(option("Option1")->isChecked());
    EXPECT_FALSE(option("Option2")->isChecked());
    EXPECT_EQ(option("Option1")->text(), QStringLiteral("日本語→英語"));
    EXPECT_EQ(option("Option2")->text(), QStringLiteral("英語→日本語"));
    EXPECT_FALSE(check()->isChecked());
    EXPECT_EQ(check()->text(), QStringLiteral("１問ずつ答え合わせ"));
    ASSERT_EQ(list()->count(), 16);
    for (int row = 0; row < 16; ++row) {
        // An empty history gives the line expected for a lesson with no stored score.
        EXPECT_EQ(list()->item(row)->text(),
                  qstr(format_list_line(s().catalogue.lesson_titles[static_cast<std::size_t>(row)], u"")));
    }
    activate_menu();
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(s().lesson_no, 1);
    // Shown in the drill window, which takes its caption and size: fixed, no close button.
    QWidget* shown_in = menu->window();
    ASSERT_NE(shown_in, menu);
    EXPECT_EQ(shown_in->windowTitle(), QStringLiteral("メニュー : ソラミナ"));
    EXPECT_EQ(shown_in->minimumSize(), shown_in->maximumSize());
    EXPECT_EQ(shown_in->size(), QSize(494, 412));
    EXPECT_EQ(menu->size(), QSize(494, 412));
    EXPECT_FALSE(shown_in->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(shown_in->windowFlags().testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(MenuTest, ListShowsTheStoredScoresOfTheChosenDirection)
{
    // Both scores go to lesson 3, which is row 2, under different direction keys, so a list
    // reading the wrong direction would show the other number. A score of 85 appears as " 85:",
    // padded to three places and closed by a colon.
    save_score(store, s().catalogue.product_info, 3, u"je", 85);
    save_score(store, s().catalogue.product_info, 3, u"ej", 40);
    activate_menu();
    EXPECT_EQ(list()->item(2)->text(), qstr(format_list_line(s().catalogue.lesson_titles[2], u" 85:")));
    click(option("Option2"));
    EXPECT_EQ(s().direction, 1);
    EXPECT_EQ(list()->item(2)->text(), qstr(format_list_line(s().catalogue.lesson_titles[2], u" 40:")));
    // A change of direction leaves no row selected, so "選択" does nothing.
    EXPECT_EQ(selected_row(), -1);
    click(button(ScreenKind::Menu2, "Command1"));
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    click(option("Option1"));
    EXPECT_EQ(s().direction, 0);
    EXPECT_EQ(list()->item(2)->text(), qstr(format_list_line(s().catalogue.lesson_titles[2], u" 85:")));
}

TEST_F(MenuTest, EnterWithoutASelectionSelectsTheRememberedRowAndStartsNothing)
{
    activate_menu();
    list()->setCurrentRow(6);
    click(option("Option2"));  // clears the selection, remembers row 6
    ASSERT_EQ(selected_row(), -1);
    list()->setFocus();
    // The first Return only brings row 6 back, leaving the menu open. The second finds a selection
    // and starts lesson 7 in the direction chosen above, so the first prompt is an English word.
    key(list(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    EXPECT_EQ(selected_row(), 6);
    key(list(), Qt::Key_Return, QStringLiteral("\r"));
    settle();
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
    EXPECT_EQ(s().lesson_no, 7);
    EXPECT_EQ(s().direction, 1);
    EXPECT_EQ(s().words.prompt_list[0], u"fifteen");
}

TEST_F(MenuTest, EscInTheListEndsTheProgram)
{
    key(list(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(program_ended);
}

TEST_F(MenuTest, QuitButtonEndsTheProgram)
{
    click(button(ScreenKind::Menu2, "Command11"));
    EXPECT_TRUE(program_ended);
}

TEST_F(MenuTest, AnyKeyOnAButtonMovesTheFocusToTheList)
{
    activate_menu();
    QPushButton* select = button(ScreenKind::Menu2, "Command1");
    select->setFocus();
    // The key must both move the focus and act on the list: the selection goes from row 0 to 1
    // here, then to 2 from the check box.
    key(select, Qt::Key_Down);
    EXPECT_EQ(window(ScreenKind::Menu2)->focusWidget(), list());
    EXPECT_EQ(selected_row(), 1);  // the arrow went on to the list
    check()->setFocus();
    key(check(), Qt::Key_Down);
    EXPECT_EQ(window(ScreenKind::Menu2)->focusWidget(), list());
    EXPECT_EQ(selected_row(), 2);
    EXPECT_FALSE(check()->isChecked());
}

TEST_F(MenuTest, WindowManagerCannotCloseIt)
{
    ScreenWindow* menu = window(ScreenKind::Menu2);
    // QWidget::close() returns false when the widget refuses the close event. Settling afterwards
    // lets pending events run before the menu is checked again.
    EXPECT_FALSE(menu->close());
    settle();
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(program_ended);
}

TEST_F(MenuTest, CheckBoxSetsAnswerChecking)
{
    click(check());
    EXPECT_TRUE(check()->isChecked());
    // The checked state is stored as -1, not 1, so a comparison with 1 would fail.
    EXPECT_EQ(s().check_each, -1);
    click(check());
    EXPECT_EQ(s().check_each, 0);
}

TEST_F(MenuTest, RemembersTheChosenRowAcrossARun)
{
    activate_menu();
    // Takes a row, so 4 starts lesson 5. The run is then ended from the question screen without an
    // answer, and the results screen's button leads back to the menu.
    choose_lesson_on_menu(4);
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
    EXPECT_EQ(s().lesson_no, 5);
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    click(button(ScreenKind::frmSeiseki, "Command1"));
    settle();
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Menu2});
    // The reopened menu is activated again before its selection is read; row 4 rather than the
    // initial row 0 shows that the choice outlived the run.
    activate_menu();
    EXPECT_EQ(selected_row(), 4);
    EXPECT_TRUE(option("Option1")->isChecked());
}

}  // namespace
}  // namespace soramina::testing
