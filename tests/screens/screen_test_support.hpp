#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "engine/drill.hpp"
#include "platform/qsettings_store.hpp"
#include "screens/held_key_filter.hpp"
#include "screens/qt_screen_host.hpp"
#include "screens/screen_window.hpp"

namespace soramina::testing {

// The real program on the offscreen platform: real windows, a real QSettings store
// in a temporary config folder, the clock-seeded generator.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest();
    ~ScreenTest() override;

    DrillState& s() { return drill->state(); }

    // start_up with the splash closed by a click as soon as it shows.
    void start_program();

    ScreenWindow* window(ScreenKind kind) const { return host->window(kind); }
    std::vector<ScreenKind> open_screens() const;

    template <class T>
    T* control(ScreenKind kind, const char* name) const
    {
        ScreenWindow* w = window(kind);
        if (w == nullptr) {
            ADD_FAILURE() << "screen not open: " << static_cast<int>(kind);
            return nullptr;
        }
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            ADD_FAILURE() << "no control " << name;
        }
        return found;
    }

    QPushButton* button(ScreenKind kind, const char* name) const { return control<QPushButton>(kind, name); }
    QLabel* label(ScreenKind kind, const char* name) const { return control<QLabel>(kind, name); }

public:
    // A left click in the middle of a widget, as the pupil's mouse gives it.
    static void click(QWidget* widget);
    static void key(QWidget* widget, Qt::Key key, const QString& text = {});

protected:
    // Lets queued events (activation, deferred deletes) run.
    static void settle();

    // What the menu's "選択" does, without the menu: set up the drill, close the menu, start.
    void start_lesson(int lesson, int direction = 0, bool check_each = false);
    // On the menu: click row `row` of the list, then "選択".
    void choose_lesson_on_menu(int row);
    // On the question screen: click the button showing the right answer, or one that does not.
    void answer(bool right);
    // Answers with the given pattern ('R' right, 'W' wrong), clicking "次へ" where it shows.
    void play(const std::string& pattern);

    std::u16string stored(std::u16string_view section, std::u16string_view key);

    QTemporaryDir config_dir;
    std::unique_ptr<QtScreenHost> host;
    QSettingsStore store;
    ClockSeededRandom random;
    std::unique_ptr<Drill> drill;
    std::unique_ptr<HeldKeyFilter> held_keys;  // as the program has it
    bool program_ended = false;
};

// The program started, on its menu, with the menu's controls at hand.
class MenuScreenTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }

    QListWidget* list() const { return control<QListWidget>(ScreenKind::Menu2, "List1"); }
    QRadioButton* option(const char* name) const { return control<QRadioButton>(ScreenKind::Menu2, name); }
    QCheckBox* check() const { return control<QCheckBox>(ScreenKind::Menu2, "Check1"); }
    void activate_menu()
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window(ScreenKind::Menu2), &activate);
    }
};

QColor text_colour(const QWidget* widget);
QString text_of(const QWidget* widget);

}  // namespace soramina::testing
