// A key held down acts once: on every screen, for every key that acts, however the
// platform reports the repeats; and the repeats never act on the screen that follows.
#include <algorithm>
#include <cstdlib>

#include <QKeyEvent>
#include <QTimer>

#include <ostream>
#include <utility>
#include <vector>

#include "engine/speaker.hpp"
#include "screen_test_support.hpp"

QT_BEGIN_NAMESPACE
// What QTest uses to give a key to the shortcuts before the widgets, as the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace soramina::testing {
namespace {

class CountingSpeaker final : public Speaker {
public:
    std::u16string unavailable_reason() override { return {}; }
    void speak(std::u16string_view) override { ++spoken; }
    void stop() override {}
    int spoken = 0;
};

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};

const Key keys[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, "\r"},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r"},
    {"Space", Qt::Key_Space, Qt::NoModifier, " "},
    {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b"},
    {"1", Qt::Key_1, Qt::NoModifier, "1"},
    {"2", Qt::Key_2, Qt::NoModifier, "2"},
    {"3", Qt::Key_3, Qt::NoModifier, "3"},
    {"4", Qt::Key_4, Qt::NoModifier, "4"},
    {"5", Qt::Key_5, Qt::NoModifier, "5"},
    {"6", Qt::Key_6, Qt::NoModifier, "6"},
    {"7", Qt::Key_7, Qt::NoModifier, "7"},
    {"8", Qt::Key_8, Qt::NoModifier, "8"},
    {"9", Qt::Key_9, Qt::NoModifier, "9"},
    {"0", Qt::Key_0, Qt::NoModifier, "0"},
    {"S (speech)", Qt::Key_S, Qt::NoModifier, "s"},
};

// How the platform reports a key held down after its first press.
enum class Repeats {
    none,       // a tap: pressed and let go at once
    qt_marked,  // Qt's own flag on each repeated release and press (no time stamps)
    x_pairs,    // X: a release and a press with one time stamp, unmarked
};

const char* name(Repeats repeats)
{
    switch (repeats) {
    case Repeats::none: return "tap";
    case Repeats::qt_marked: return "Qt-marked repeats";
    case Repeats::x_pairs: return "X release-press pairs";
    }
    return "";
}

// What the pupil and the score file could tell apart after a key.
struct Outcome {
    std::vector<ScreenKind> open;
    int question_no = 0;
    int answered = 0;
    int ended = 0;
    int spoken = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "{screens";
    for (ScreenKind kind : o.open) {
        out << ' ' << static_cast<int>(kind);
    }
    return out << ", question " << o.question_no << ", answered " << o.answered << ", program ended " << o.ended
               << "x, spoken " << o.spoken << "x}";
}

// One fresh program, brought to a screen, then given one key.
class FreshProgram : public ScreenTest {
public:
    void TestBody() override {}

    // The outcome after the key; before, when given, gets the one just before it.
    Outcome key_on(ScreenKind screen, const Key& key, Repeats repeats, Outcome* before = nullptr)
    {
        host->set_speaker(&speaker_);
        host->set_end_program_handler([this] { ++ended_; });
        if (screen == ScreenKind::frmSplash) {
            // The splash waits modally: its first press goes in from its own event loop.
            QTimer::singleShot(0, [this, &key, repeats, before] {
                if (before != nullptr) {
                    *before = outcome();
                }
                first_press(key, repeats);
            });
            drill->start_up();
            settle();
        } else {
            start_program();
            if (screen != ScreenKind::Menu2) {
                // The answer screen follows each question, so that one answer is one step.
                start_lesson(5, 0, screen != ScreenKind::frmSeiseki);
            }
            if (screen == ScreenKind::Form3) {
                answer(true);
            } else if (screen == ScreenKind::frmSeiseki) {
                click(button(ScreenKind::Form1, "Command11"));
                settle();
            }
            EXPECT_EQ(open_screens(), std::vector<ScreenKind>{screen});
            if (before != nullptr) {
                *before = outcome();
            }
            first_press(key, repeats);
        }
        hold_and_let_go(key, repeats);
        host->set_speaker(nullptr);
        return outcome();
    }

    // The menu's list row after key, held from row `from` as repeats says.
    int list_row_after_holding(const Key& key, Repeats repeats, int from)
    {
        start_program();
        auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
        list->setFocus();
        list->setCurrentRow(from);
        settle();
        first_press(key, repeats);
        hold_and_let_go(key, repeats);
        return list->currentRow();
    }

    // The answer screen, given presses (true) and releases (false) of keys without time
    // stamps, as on-screen keyboards and assistive tools send them: what they did.
    Outcome without_time_stamps(const std::vector<std::pair<bool, const Key*>>& events)
    {
        host->set_speaker(&speaker_);
        start_program();
        start_lesson(5, 0, true);
        answer(true);
        for (const auto& [press, key] : events) {
            send(press ? QEvent::KeyPress : QEvent::KeyRelease, *key, false, 0);
        }
        host->set_speaker(nullptr);
        return outcome();
    }

private:
    Outcome outcome()
    {
        return Outcome{open_screens(), s().question_no, s().correct_count + s().wrong_count, ended_, speaker_.spoken};
    }

    // To the open screen's focused control, as the window system gives a key to the active
    // window: the shortcuts first, then the widget.
    void send(QEvent::Type type, const Key& key, bool auto_repeat, quint64 time)
    {
        const std::vector<ScreenKind> open = open_screens();
        if (open.empty()) {
            return;
        }
        ScreenWindow* screen = window(open.front());
        QWidget* target = screen->focusWidget() != nullptr ? screen->focusWidget() : screen;
        const QString text = QString::fromLatin1(key.text);
        if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, static_cast<ulong>(time), key.key,
                                                                     key.modifiers, text, auto_repeat, 1)) {
            settle();
            return;
        }
        QKeyEvent event(type, key.key, key.modifiers, text, auto_repeat);
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
        settle();
    }

    quint64 stamp(quint64 time, Repeats repeats) const { return repeats == Repeats::qt_marked ? 0 : time; }

    void first_press(const Key& key, Repeats repeats) { send(QEvent::KeyPress, key, false, stamp(start_, repeats)); }

    // Held for a second and a half: the first repeat after 500 ms, then one every 40 ms.
    void hold_and_let_go(const Key& key, Repeats repeats)
    {
        quint64 time = start_ + 500;
        if (repeats != Repeats::none) {
            for (; time < start_ + 1500; time += 40) {
                send(QEvent::KeyRelease, key, repeats == Repeats::qt_marked, stamp(time, repeats));
                send(QEvent::KeyPress, key, repeats == Repeats::qt_marked, stamp(time, repeats));
            }
        }
        send(QEvent::KeyRelease, key, false, stamp(time + 7, repeats));
    }

    static constexpr quint64 start_ = 100000;
    CountingSpeaker speaker_;
    int ended_ = 0;
};

Outcome key_on(ScreenKind screen, const Key& key, Repeats repeats, Outcome* before = nullptr)
{
    FreshProgram run;
    return run.key_on(screen, key, repeats, before);
}

struct ScreenCase {
    const char* name;
    ScreenKind screen;
    std::vector<Qt::Key> acting;  // keys a tap acts with there
};

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldKeyTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(HeldKeyTest, HeldKeyActsAsOneTap)
{
    const ScreenCase& screen = GetParam();
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        Outcome before;
        const Outcome tap = key_on(screen.screen, key, Repeats::none, &before);
        // The table's acting keys really act with one tap, and the others really do nothing.
        const bool acts = std::find(screen.acting.begin(), screen.acting.end(), key.key) != screen.acting.end();
        EXPECT_EQ(tap != before, acts) << "before " << before << ", after " << tap;
        for (Repeats repeats : {Repeats::qt_marked, Repeats::x_pairs}) {
            SCOPED_TRACE(name(repeats));
            EXPECT_EQ(key_on(screen.screen, key, repeats), tap);
        }
    }
}

// Keys that only move keep repeating where they move: a pupil holds Down to walk
// through the lesson list, however the platform reports the repeats.
TEST(HeldMovingKey, WalksThroughTheLessonList)
{
    struct Case {
        Key key;
        int from;
    };
    const Case cases[] = {
        {{"Down", Qt::Key_Down, Qt::NoModifier, ""}, 0},
        {{"Up", Qt::Key_Up, Qt::NoModifier, ""}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.name);
        const int tap = FreshProgram().list_row_after_holding(c.key, Repeats::none, c.from);
        ASSERT_NE(tap, c.from) << "a tap does not move";
        for (Repeats repeats : {Repeats::qt_marked, Repeats::x_pairs}) {
            SCOPED_TRACE(name(repeats));
            const int held = FreshProgram().list_row_after_holding(c.key, repeats, c.from);
            // Further than a tap, in the same direction.
            EXPECT_GT(std::abs(held - c.from), std::abs(tap - c.from)) << "tap to row " << tap << ", held to " << held;
            EXPECT_EQ(held > c.from, tap > c.from);
        }
    }
}

// Presses without a time stamp are never taken for X's repeats: each tap of S speaks,
// though the release before it carried the same (no) time; also while another key is
// down, as with fast typing or an on-screen keyboard's sticky keys.
TEST(TapsWithoutTimeStamps, EachActs)
{
    const Key s{"S (speech)", Qt::Key_S, Qt::NoModifier, "s"};
    const Key one{"1", Qt::Key_1, Qt::NoModifier, "1"};  // does nothing on the answer screen
    struct Case {
        const char* name;
        std::vector<std::pair<bool, const Key*>> events;
        int spoken;
    };
    const Case cases[] = {
        {"three taps", {{true, &s}, {false, &s}, {true, &s}, {false, &s}, {true, &s}, {false, &s}}, 3},
        {"a tap while another key is down",
         {{true, &s}, {false, &s}, {true, &one}, {true, &s}, {false, &s}, {false, &one}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FreshProgram().without_time_stamps(c.events).spoken, c.spoken);
    }
}

std::vector<Qt::Key> every_key_of_the_table()
{
    std::vector<Qt::Key> all;
    for (const Key& key : keys) {
        all.push_back(key.key);
    }
    return all;
}
const std::vector<Qt::Key> every_key = every_key_of_the_table();

const std::vector<Qt::Key> choice_keys{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_1, Qt::Key_2,
                                       Qt::Key_3,      Qt::Key_4,     Qt::Key_5,     Qt::Key_6, Qt::Key_7,
                                       Qt::Key_8,      Qt::Key_9,     Qt::Key_0};

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, HeldKeyTest,
    ::testing::Values(ScreenCase{"splash", ScreenKind::frmSplash, every_key},
                      ScreenCase{"menu", ScreenKind::Menu2, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}},
                      ScreenCase{"question", ScreenKind::Form1, choice_keys},
                      ScreenCase{
                          "answer", ScreenKind::Form3, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_S}},
                      ScreenCase{"results", ScreenKind::frmSeiseki, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace soramina::testing
