#include <QAccessible>
#include <QAccessibleInterface>
#include <QTimer>

#include <cstdlib>
#include <map>
#include <vector>

#include "engine/score.hpp"
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

QString accessible_text(QWidget* widget, QAccessible::Text kind)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(kind);
}

QString accessible_name(QWidget* widget)
{
    return accessible_text(widget, QAccessible::Name);
}

// What a screen reader says after the window's name when the screen opens.
QString spoken_summary(QWidget* window)
{
    return accessible_text(window, QAccessible::Description);
}

// Captions spread out with spaces on screen; they are spoken without the spaces.
const std::map<QString, QString> spread_captions{
    {QStringLiteral("再  挑  戦"), QStringLiteral("再挑戦")},
    {QStringLiteral("正　　　　解："), QStringLiteral("正解：")},
    {QStringLiteral("読　　　　み："), QStringLiteral("読み：")},
    {QStringLiteral("新←　　得点記録　　→古"), QStringLiteral("新←得点記録→古")},
};

// Every control a pupil can see or use is named for a screen reader: by its caption or
// text where it has one, without the spaces of a spread caption.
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
            const auto spread = spread_captions.find(caption);
            EXPECT_EQ(name, spread == spread_captions.end() ? caption : spread->second);
        }
    }
}

class AccessibilityTest : public ScreenTest {};

TEST_F(AccessibilityTest, SplashIsNamedAndSaysItsNotice)
{
    QTimer::singleShot(0, [this] {
        ScreenWindow* splash = window(ScreenKind::frmSplash);
        expect_every_control_named(splash);
        EXPECT_EQ(accessible_name(label(ScreenKind::frmSplash, "lblVersion")), QStringLiteral("Ver.1.0.11"));
        // The frameless window has no title to speak.
        EXPECT_TRUE(splash->windowTitle().isEmpty());
        EXPECT_EQ(accessible_name(splash), qstr(s().catalogue.product_info.title));
        EXPECT_EQ(spoken_summary(splash), qstr(s().catalogue.product_info.subtitle) +
                                              QStringLiteral(" クリックするか、何かキーを押すと始まります。"));
        click(splash);
    });
    drill->start_up();
    settle();
}

TEST_F(AccessibilityTest, EachScreenSaysWhatItShowsAsItOpens)
{
    start_program();
    expect_every_control_named(window(ScreenKind::Menu2));

    start_lesson(8, 0, true);  // five words: buttons 6 to 10 are empty
    expect_every_control_named(window(ScreenKind::Form1));
    // The title is drawn with its bullet and padding, and said as words.
    EXPECT_EQ(window(ScreenKind::Form1)->windowTitle(), QStringLiteral("・ 8.　Let's Talk2"));
    // The drill window speaks for the page it shows; the page itself adds nothing to say.
    EXPECT_EQ(accessible_name(window(ScreenKind::Form1)->window()), QStringLiteral("8 Let's Talk2"));
    EXPECT_EQ(spoken_summary(window(ScreenKind::Form1)->window()),
              QStringLiteral("問題1:") + qstr(s().words.prompt_list[0]));
    EXPECT_EQ(accessible_name(window(ScreenKind::Form1)), QString());
    EXPECT_EQ(spoken_summary(window(ScreenKind::Form1)), QString());
    EXPECT_EQ(accessible_name(button(ScreenKind::Form1, "Command10")), QStringLiteral("空欄"));
    const QString first_choice = button(ScreenKind::Form1, "Command1")->text();
    EXPECT_EQ(accessible_name(button(ScreenKind::Form1, "Command1")), first_choice);
    // The place among the ten and the key are heard, not seen; the caption stays the choice alone.
    EXPECT_EQ(accessible_text(button(ScreenKind::Form1, "Command1"), QAccessible::Description),
              QStringLiteral("10個中1番目、数字キー1"));
    EXPECT_EQ(accessible_text(button(ScreenKind::Form1, "Command10"), QAccessible::Description),
              QStringLiteral("10個中10番目、数字キー0"));

    const std::u16string right = s().words.answer_list[0];
    answer(false);
    const QString chosen = qstr(s().chosen_answer);
    expect_every_control_named(window(ScreenKind::Form3));
    EXPECT_EQ(accessible_name(label(ScreenKind::Form3, "Label5")), QStringLiteral("不正解です！"));
    EXPECT_EQ(accessible_name(window(ScreenKind::Form3)->window()), QStringLiteral("解答"));
    const QString summary = spoken_summary(window(ScreenKind::Form3)->window());
    EXPECT_TRUE(summary.startsWith(QStringLiteral("不正解です！ 正解：") + qstr(right))) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral(" あなたの答え：") +
                                 (chosen.isEmpty() ? QStringLiteral("空欄") : chosen)))
        << summary.toStdString();
    const QString reading = label(ScreenKind::Form3, "Label4")->text();
    EXPECT_EQ(summary.contains(QStringLiteral(" 読み：") + reading), !reading.isEmpty()) << summary.toStdString();

    click(button(ScreenKind::Form3, "Command1"));
    settle();
    // The next question's summary is its own, not the first one's.
    EXPECT_EQ(spoken_summary(window(ScreenKind::Form1)->window()),
              QStringLiteral("問題2:") + qstr(s().words.prompt_list[1]));
    click(button(ScreenKind::Form1, "Command11"));
    settle();

    expect_every_control_named(window(ScreenKind::frmSeiseki));
    EXPECT_EQ(accessible_name(label(ScreenKind::frmSeiseki, "Label5")), QStringLiteral("不合格です！"));
    EXPECT_EQ(accessible_name(label(ScreenKind::frmSeiseki, "Label3")), QStringLiteral("得点：　0 点"));
    EXPECT_EQ(spoken_summary(window(ScreenKind::frmSeiseki)->window()), QStringLiteral("得点：0点 不合格です！"));
    EXPECT_EQ(window(ScreenKind::frmSeiseki)->window()->windowTitle(), QStringLiteral("成績 : ・ 8.　Let's Talk2"));
    EXPECT_EQ(accessible_name(window(ScreenKind::frmSeiseki)->window()), QStringLiteral("成績 : 8 Let's Talk2"));
}

TEST_F(AccessibilityTest, AnEmptyChoiceIsSpokenAsBlankOnTheAnswerScreen)
{
    start_program();
    start_lesson(8, 0, true);  // five words: buttons 6 to 10 are empty
    click(button(ScreenKind::Form1, "Command10"));
    settle();
    EXPECT_TRUE(spoken_summary(window(ScreenKind::Form3)->window()).endsWith(QStringLiteral(" あなたの答え：空欄")));
}

TEST_F(AccessibilityTest, ListRowsAreSpokenAsWordsWhileDrawnAsBefore)
{
    start_program();
    save_score(store, s().catalogue.product_info, 3, u"je", 80);
    save_score(store, s().catalogue.product_info, 3, u"je", 100);
    save_score(store, s().catalogue.product_info, 3, u"je", 5);
    save_score(store, s().catalogue.product_info, 10, u"je", 93);
    QEvent activate(QEvent::WindowActivate);  // the menu reads the scores again when it becomes active
    QApplication::sendEvent(window(ScreenKind::Menu2), &activate);
    auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
    const struct {
        int row;
        std::u16string_view record;  // as stored, newest first
        QString spoken;
    } rows[] = {
        {0, u"", QStringLiteral("1 Let's Start (1) 得点 なし")},
        {2, u"  5:100: 80:", QStringLiteral("3 Lesson1 得点 5 100 80")},
        {9, u" 93:", QStringLiteral("10 Rhythm Corner2 得点 93")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        // The text a screen reader takes for the row instead of the drawn one.
        EXPECT_EQ(list->item(row.row)->data(Qt::AccessibleTextRole).toString(), row.spoken);
        EXPECT_EQ(list->item(row.row)->text(),
                  qstr(format_list_line(s().catalogue.lesson_titles[static_cast<std::size_t>(row.row)], row.record)));
    }
}

// To a screen reader the direction options are option buttons, with their checked state,
// and the Toggle action an assistive technology sends changes the direction.
TEST_F(AccessibilityTest, DirectionOptionsAreOptionButtons)
{
    start_program();
    QAccessibleInterface* je =
        QAccessible::queryAccessibleInterface(control<QRadioButton>(ScreenKind::Menu2, "Option1"));
    QAccessibleInterface* ej =
        QAccessible::queryAccessibleInterface(control<QRadioButton>(ScreenKind::Menu2, "Option2"));
    ASSERT_NE(je, nullptr);
    ASSERT_NE(ej, nullptr);
    EXPECT_EQ(je->role(), QAccessible::RadioButton);
    EXPECT_EQ(ej->role(), QAccessible::RadioButton);
    EXPECT_TRUE(je->state().checked);
    EXPECT_FALSE(ej->state().checked);

    ASSERT_NE(ej->actionInterface(), nullptr);
    ej->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_EQ(s().direction, 1);
    EXPECT_FALSE(je->state().checked);
    EXPECT_TRUE(ej->state().checked);
}

// A check box given less height than its box needs is grown around its place, inside its window.
void expect_whole_box(QCheckBox* check, const QRect& given)
{
    ASSERT_NE(check, nullptr);
    const QRect drawn = check->geometry();
    EXPECT_GE(drawn.height(), check->sizeHint().height());
    EXPECT_GE(drawn.width(), check->sizeHint().width());
    EXPECT_TRUE(check->window()->rect().contains(drawn));
    EXPECT_EQ(drawn.left(), given.left());
    EXPECT_LE(std::abs(drawn.center().y() - given.center().y()), 1);
}

TEST_F(AccessibilityTest, CheckBoxesShowTheirWholeBox)
{
    start_program();
    {
        SCOPED_TRACE("menu");
        expect_whole_box(control<QCheckBox>(ScreenKind::Menu2, "Check1"), twips_rect(120, 5880, 2055, 180));
    }
    start_lesson(1);
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    SCOPED_TRACE("results");
    expect_whole_box(control<QCheckBox>(ScreenKind::frmSeiseki, "Check1"), twips_rect(360, 8280, 2055, 180));
}

}  // namespace
}  // namespace soramina::testing
