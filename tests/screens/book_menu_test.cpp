#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QWindow>

#include "content/word_book.hpp"
#include "engine/score.hpp"
#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

// The program with two teachers' books installed, on its menu.
class BookMenuTest : public ScreenTest {
protected:
    void SetUp() override
    {
        std::vector<WordBook> books;
        books.push_back(
            read_word_book("課,英語,日本語\nU1,dog,犬\nU1,cat,猫\nU2,R&B,リズム・アンド・ブルース\nU2,sun,太陽\n",
                           u"<b>夏</b>の単語"));
        books.push_back(read_word_book("dog,いぬ\n", u"other"));
        drill->offer_books(std::move(books));
        start_program();
    }

    QComboBox* combo() const { return control<QComboBox>(ScreenKind::Menu2, "Combo1"); }
    QListWidget* list() const { return control<QListWidget>(ScreenKind::Menu2, "List1"); }
    QString ini(const QString& application) const { return config_dir.filePath(application + QStringLiteral(".ini")); }
};

TEST_F(BookMenuTest, TheChoiceOfBookStandsWhereTheSubtitleStands)
{
    QComboBox* books = combo();
    ASSERT_NE(books, nullptr);
    QLabel* label1 = label(ScreenKind::Menu2, "Label1");
    EXPECT_TRUE(books->isVisible());
    EXPECT_FALSE(label1->isVisible());
    EXPECT_EQ(books->geometry(), label1->geometry());
    EXPECT_EQ(books->accessibleName(), QStringLiteral("単語帳"));
    EXPECT_EQ(books->accessibleDescription(), QStringLiteral("単語帳"));
    ASSERT_EQ(books->count(), 3);
    EXPECT_EQ(books->itemText(0), QStringLiteral("教科書「Corvane」１年 上"));
    EXPECT_EQ(books->itemText(1), QStringLiteral("<b>夏</b>の単語"));  // as written, never as markup
    EXPECT_EQ(books->currentIndex(), 0);
    EXPECT_EQ(list()->count(), 16);
    EXPECT_EQ(window(ScreenKind::Menu2)->spoken_description(),
              QStringLiteral("教科書「Corvane」１年 上 得点は新しい順"));
}

TEST_F(BookMenuTest, TheKeyboardChoosesABookWhoseLessonsAreDrilledAndRemembered)
{
    QComboBox* books = combo();
    ASSERT_NE(books, nullptr);
    // Tab from the list goes round to the choice of book, first in the order.
    list()->setFocus();
    key(list(), Qt::Key_Tab);
    key(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), books);
    // Down opens the list of books; Down again and Enter choose the first book.
    key(books, Qt::Key_Down);
    settle();
    ASSERT_TRUE(books->view()->isVisible());
    EXPECT_EQ(drill->chosen_volume(), 0u);
    key(books->view(), Qt::Key_Down);
    key(books->view(), Qt::Key_Return, QStringLiteral("\r"));
    settle();
    EXPECT_FALSE(books->view()->isVisible());
    EXPECT_EQ(drill->chosen_volume(), 1u);
    EXPECT_EQ(books->currentIndex(), 1);
    EXPECT_EQ(label(ScreenKind::Menu2, "Label1")->text(), QStringLiteral("<b>夏</b>の単語"));
    EXPECT_EQ(window(ScreenKind::Menu2)->spoken_description(), QStringLiteral("<b>夏</b>の単語 得点は新しい順"));
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->item(1)->text(), qstr(format_list_line(u"・ 2.　U2", u"")));
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->row(list()->selectedItems().front()), 0);
    // Kept in a file of its own; the built-in volume's file is not made.
    EXPECT_EQ(store.get_setting(chosen_volume_application(), chosen_volume_section, chosen_volume_key),
              word_book_edition_code(u"<b>夏</b>の単語"));
    EXPECT_TRUE(QFile::exists(ini(QStringLiteral("kavora_vexotazu-choice"))));
    EXPECT_FALSE(QFile::exists(ini(QStringLiteral("kavora_vexotazu"))));

    // Other keys still belong to the list: Enter starts the lesson selected there.
    list()->setCurrentRow(1);
    key(books, Qt::Key_Return, QStringLiteral("\r"));
    settle();
    ASSERT_NE(window(ScreenKind::Form1), nullptr);
    EXPECT_EQ(window(ScreenKind::Form1)->windowTitle(), QStringLiteral("・ 2.　U2"));
    // A word's "&" is shown as written, not taken for a mnemonic.
    bool shown = false;
    for (QPushButton* choice : window(ScreenKind::Form1)->findChildren<QPushButton*>()) {
        if (choice->text() == QStringLiteral("R&&B")) {
            shown = true;
            EXPECT_EQ(choice->accessibleName().isEmpty() ? QStringLiteral("R&B") : choice->accessibleName(),
                      QStringLiteral("R&B"));
        }
    }
    EXPECT_TRUE(shown);
    play("RR");
    ASSERT_NE(window(ScreenKind::frmSeiseki), nullptr);
    EXPECT_EQ(store.get_setting(u"kavora_vexo" + word_book_edition_code(u"<b>夏</b>の単語"), u"rec_je", u"pr02"),
              u"100:");
    EXPECT_FALSE(QFile::exists(ini(QStringLiteral("kavora_vexotazu"))));
}

// With no book installed the menu is as it always was.
class PlainMenuTest : public MenuScreenTest {};

TEST_F(PlainMenuTest, HasNoChoiceOfBook)
{
    ASSERT_NE(window(ScreenKind::Menu2), nullptr);
    EXPECT_EQ(window(ScreenKind::Menu2)->findChild<QComboBox*>(), nullptr);
    EXPECT_TRUE(label(ScreenKind::Menu2, "Label1")->isVisible());
    EXPECT_EQ(window(ScreenKind::Menu2)->spoken_description(), QStringLiteral("得点は新しい順"));
}

// A teacher's "[*]" in a lesson's name is text: Qt would take it for its mark of unsaved
// changes in a window's caption and drop it.
class BookCaptionTest : public ScreenTest {
protected:
    void SetUp() override
    {
        std::vector<WordBook> books;
        books.push_back(read_word_book("課,英語,日本語\nUnit [*] 1,dog,犬\nUnit [*] 1,cat,猫\n", u"book"));
        drill->offer_books(std::move(books));
        start_program();
        ASSERT_TRUE(drill->choose_volume(1));
    }

    // The caption the window system is given for the drill window holding that screen.
    QString shown_caption(ScreenKind kind) const { return window(kind)->window()->windowHandle()->title(); }
};

TEST_F(BookCaptionTest, ALessonNamedWithTheQtMarkShowsItInTheCaption)
{
    start_lesson(1);
    EXPECT_EQ(shown_caption(ScreenKind::Form1), QStringLiteral("・ 1.　Unit [*] 1"));
    click(button(ScreenKind::Form1, "Command11"));
    settle();
    EXPECT_EQ(shown_caption(ScreenKind::frmSeiseki), QStringLiteral("成績 : ・ 1.　Unit [*] 1"));
}

}  // namespace
}  // namespace soramina::testing
