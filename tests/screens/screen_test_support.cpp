/*
 * Drives the drill through its real windows, for fixtures derived from ScreenTest. The constructor
 * wires host and drill to each other, and start_program brings the pair up to the menu. From there
 * start_lesson or choose_lesson_on_menu opens a question, and play repeats answer, whose clicks
 * travel through click to the widgets. Window changes finish in the event loop, so settle has to
 * run before a test looks at the next screen.
 */
#include "screen_test_support.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "app/app_icon.hpp"

namespace soramina::testing {

ScreenTest::ScreenTest()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_dir.path());
    host = std::make_unique<QtScreenHost>(WindowArt(app_icon(), app_logo()));
    drill = std::make_unique<Drill>(*host, store, random);
    host->attach(*drill);
    host->set_end_program_handler([this] { program_ended = true; });
    held_keys = std::make_unique<HeldKeyFilter>();
}

ScreenTest::~ScreenTest()
{
    // The host goes while the drill attached to it still exists, since members are destroyed only
    // after this body. The last settle runs deletions the host left queued.
    held_keys.reset();
    host.reset();
    settle();
}

void ScreenTest::start_program()
{
    // Queued before start_up, which does not return while the splash is open; the timer fires from
    // the event loop running inside it.
    QTimer::singleShot(0, [this] {
        if (ScreenWindow* splash = window(ScreenKind::frmSplash)) {
            click(splash);
        }
    });
    drill->start_up();
    settle();
}

std::vector<ScreenKind> ScreenTest::open_screens() const
{
    std::vector<ScreenKind> kinds;
    // The result follows this fixed order, not the order of opening, so tests can compare whole
    // vectors.
    for (ScreenKind kind :
         {ScreenKind::frmSplash, ScreenKind::Menu2, ScreenKind::Form1, ScreenKind::Form3, ScreenKind::frmSeiseki}) {
        if (window(kind) != nullptr) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

void ScreenTest::click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    // QTest stamps each click a fixed step after the last one; a display stamps it with
    // the time. The host drops a click stamped before the screen change it follows, so on
    // a busy machine, where a change can take longer than that step, QTest's clock alone
    // would make the next click look older than the change. It moves on with the wall
    // clock too.
    static QElapsedTimer wall;
    // The first click only starts the clock. Later ones add the time since the previous click:
    // after a 700 ms gap the stamp moves on 700, besides QTest's own step.
    if (wall.isValid()) {
        QTest::lastMouseTimestamp += static_cast<int>(wall.restart());
    } else {
        wall.start();
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void ScreenTest::key(QWidget* widget, Qt::Key key, const QString& text)
{
    ASSERT_NE(widget, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void ScreenTest::settle()
{
    // processEvents leaves deferred deletes alone, so they are sent explicitly; further rounds
    // catch what the earlier ones queued.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void ScreenTest::start_lesson(int lesson, int direction, bool check_each)
{
    s().direction = static_cast<std::int16_t>(direction);
    s().check_each = check_each ? -1 : 0;
    s().lesson_no = static_cast<std::int16_t>(lesson);
    host->close_screen(ScreenKind::Menu2);
    drill->start_drill();
    settle();
}

void ScreenTest::choose_lesson_on_menu(int row)
{
    auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
    click(button(ScreenKind::Menu2, "Command1"));
    settle();
}

void ScreenTest::answer(bool right)
{
    ASSERT_NE(window(ScreenKind::Form1), nullptr) << "no question on screen";
    // Questions count from 1 and the list from 0: question 1 reads index 0.
    const std::u16string& right_answer = s().words.answer_list.at(static_cast<std::size_t>(s().question_no - 1));
    for (int k = 1; k <= 10; ++k) {
        QPushButton* choice = button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str());
        // The caption shows "&" doubled, as Qt draws it without a mnemonic.
        if ((choice->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == qstr(right_answer)) == right) {
            // Returns straight after the first match, because the click may replace the screen
            // holding these buttons. For a wrong answer that is the first caption differing from
            // the right one.
            click(choice);
            settle();
            return;
        }
    }
    FAIL() << "no button to answer " << (right ? "right" : "wrong");
}

void ScreenTest::play(const std::string& pattern)
{
    for (char c : pattern) {
        // Any character but 'R' counts as wrong.
        answer(c == 'R');
        if (window(ScreenKind::Form3) != nullptr) {
            click(button(ScreenKind::Form3, "Command1"));
            settle();
        }
    }
}

std::u16string ScreenTest::stored(std::u16string_view section, std::u16string_view key)
{
    return store.get_setting(u"kavora_vexotazu", section, key);
}

QColor text_colour(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// Anything neither label nor button, null included, yields an empty string.
QString text_of(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return {};
}

}  // namespace soramina::testing
