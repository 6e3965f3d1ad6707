#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/judging.hpp"
#include "engine/score.hpp"
#include "engine/text.hpp"
#include "screen_test_support.hpp"
#include "screens/drill_window.hpp"
#include "support/recording_host.hpp"

namespace soramina::testing {
namespace {

// Random input on the real windows, with the drill's invariants checked after every step.
// SORAMINA_MONKEY_SEED and SORAMINA_MONKEY_STEPS replay or lengthen a run.
constexpr std::uint32_t default_seed = 20240611;
constexpr long default_steps = 5000;
constexpr std::size_t trail_length = 16;

constexpr std::array<ScreenKind, 5> all_kinds{ScreenKind::frmSplash, ScreenKind::Menu2, ScreenKind::Form1,
                                              ScreenKind::Form3, ScreenKind::frmSeiseki};

std::string utf8(const QString& text)
{
    return text.toStdString();
}
std::string utf8(std::u16string_view text)
{
    return utf8(qstr(text));
}

long env_number(const char* name, long fallback)
{
    bool ok = false;
    const long value = qEnvironmentVariable(name).toLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// Choices drawn from the monkey's seed instead of the clock, so that a seed replays the same questions.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint32_t seed) : generator_(seed) {}
    void reseed_from_clock() override {}
    float next_unit() override { return static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f); }

private:
    std::mt19937 generator_;
};

// Warnings QTest gives when a click or key reaches a widget that ignores it are expected
// noise here, since many clicks land on labels and on screens that have just closed; any
// other warning is reported as a fault.
QtMessageHandler previous_message_handler = nullptr;
std::vector<std::string>* unexpected_messages = nullptr;

void monkey_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("not accepted by receiving widget"))) {
        return;
    }
    // The offscreen platform has no window manager to tell a window's size limits.
    if (message.contains(QLatin1String("does not support raise()")) ||
        message.contains(QLatin1String("does not support propagateSizeHints()"))) {
        return;  // the offscreen platform's, for every screen that opens
    }
    if (type != QtDebugMsg && type != QtInfoMsg && unexpected_messages != nullptr && unexpected_messages->size() < 8) {
        unexpected_messages->push_back(utf8(message));
    }
    if (previous_message_handler != nullptr) {
        previous_message_handler(type, context, message);
    }
}

// "  5:" for 5: the four characters one score takes in a history record.
std::u16string history_entry(int score)
{
    std::u16string digits = u"  " + to_decimal(score);
    return digits.substr(digits.size() - 3) + u":";
}

// Empty when record is a valid score history, else what is wrong with it.
std::string history_problem(std::u16string_view record)
{
    if (record.size() % 4 != 0 || record.size() > 20) {
        return "length " + std::to_string(record.size());
    }
    for (std::size_t at = 0; at < record.size(); at += 4) {
        const std::u16string_view entry = record.substr(at, 4);
        int value = 0;
        bool digits = false;
        for (char16_t c : entry.substr(0, 3)) {
            if (c >= u'0' && c <= u'9') {
                value = value * 10 + (c - u'0');
                digits = true;
            }
        }
        if (!digits || value > 100 || history_entry(value) != entry) {
            return "bad entry at " + std::to_string(at);
        }
    }
    return {};
}

// Passes the engine's screen requests on to the real host, counting the openings.
class OpeningCounter final : public ScreenHost {
public:
    explicit OpeningCounter(ScreenHost& host) : host_(host) {}
    void open_screen(ScreenKind kind, bool modal) override
    {
        ++opened;
        ++openings[static_cast<std::size_t>(kind)];
        host_.open_screen(kind, modal);
    }
    void close_screen(ScreenKind kind) override { host_.close_screen(kind); }

    long opened = 0;
    std::array<long, 5> openings{};  // by kind

private:
    ScreenHost& host_;
};

// Counts the presses that reach the program, whatever widget or window they are for.
class PressCounter final : public QObject {
public:
    long presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        presses += event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
        return QObject::eventFilter(watched, event);
    }
};

struct Target {
    QPointer<QWidget> widget;
    QRect area;  // in the widget's coordinates
    std::string name;
    int weight = 1;
};

// How many times the walk got somewhere; the run must reach every screen and kind of run.
struct Reached {
    long menus = 0;
    long questions = 0;
    long ej_questions = 0;
    long answer_screens = 0;
    long results = 0;
    long aborted_results = 0;
    long stored_scores = 0;
    long retry_questions = 0;
    long review_questions = 0;
    long empty_reviews = 0;
    long program_ends = 0;
    long double_clicks = 0;
    long double_clicks_across = 0;  // second half on the screen the first half opened
    long second_inputs_on_closed = 0;
    long settles = 0;
    long inputless_presses = 0;
    long inputless_presses_after_empty_reviews = 0;
};

class MonkeyTest : public ScreenTest {
protected:
    MonkeyTest()
        : seed_(static_cast<std::uint32_t>(env_number("SORAMINA_MONKEY_SEED", default_seed))),
          steps_(env_number("SORAMINA_MONKEY_STEPS", default_steps)),
          monkey_(seed_),
          choices_random_(seed_),
          host_probe_(*host)
    {
        // The same program, drawing its choices from the seed, its screen openings counted.
        drill = std::make_unique<Drill>(host_probe_, store, choices_random_);
        host->attach(*drill);
    }

    ~MonkeyTest() override
    {
        host.reset();
        drill.reset();
    }

    void SetUp() override
    {
        unexpected_messages = &messages_;
        previous_message_handler = qInstallMessageHandler(monkey_message_handler);
        qApp->installEventFilter(&presses_);
    }

    void TearDown() override
    {
        qApp->removeEventFilter(&presses_);
        qInstallMessageHandler(previous_message_handler);
        unexpected_messages = nullptr;
        // Later tests' QTest clicks must not pair with ours into double clicks.
        QTest::lastMouseTimestamp = clock_ms_ + 10000;
    }

    // --- randomness ---------------------------------------------------------------------------

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(monkey_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(monkey_); }

    // --- what can be clicked -----------------------------------------------------------------

    int weight_of(ScreenKind kind, const QWidget* widget)
    {
        const QString name = widget->objectName();
        if (qobject_cast<const QAbstractButton*>(widget) == nullptr) {
            return 1;
        }
        switch (kind) {
        case ScreenKind::Menu2:
            return name == QLatin1String("Command1") ? 10 : name == QLatin1String("Command11") ? 1 : 2;
        case ScreenKind::Form1:
            if (name == QLatin1String("Command11")) {
                return 1;
            }
            // A pupil who mostly knows the word, and knows it better in a review: runs pass,
            // reviews shrink and some end up with nothing left to ask.
            if (static_cast<const QAbstractButton*>(widget)->text() !=
                qstr(s().words.answer_list[static_cast<std::size_t>(s().question_no - 1)])) {
                return 3;
            }
            return s().drill_mode == 1 ? 400 : 100;
        case ScreenKind::Form3: return 6;
        case ScreenKind::frmSeiseki: return 3;
        case ScreenKind::frmSplash: return 1;
        }
        return 1;
    }

    // Every visible, enabled control of the open screens, each list row on its own, and the windows.
    std::vector<Target> targets()
    {
        std::vector<Target> found;
        for (ScreenKind kind : all_kinds) {
            ScreenWindow* w = window(kind);
            if (w == nullptr) {
                continue;
            }
            const std::string prefix = std::string(screen_name(kind)) + "/";
            found.push_back({w, w->rect(), prefix + "window", 2});
            for (QWidget* child : w->findChildren<QWidget*>()) {
                if (!child->isVisible() || !child->isEnabled() || child->width() <= 0 || child->height() <= 0) {
                    continue;
                }
                if (auto* list = qobject_cast<QListWidget*>(child)) {
                    for (int row = 0; row < list->count(); ++row) {
                        const QRect rect = list->visualItemRect(list->item(row)) & list->viewport()->rect();
                        if (!rect.isEmpty()) {
                            found.push_back({list->viewport(), rect, prefix + "List1 row " + std::to_string(row), 1});
                        }
                    }
                    continue;
                }
                const QString name = child->objectName().isEmpty()
                                         ? QString::fromLatin1(child->metaObject()->className())
                                         : child->objectName();
                found.push_back({child, child->rect(), prefix + utf8(name), weight_of(kind, child)});
            }
        }
        return found;
    }

    const Target* pick(const std::vector<Target>& from)
    {
        int total = 0;
        for (const Target& t : from) {
            total += t.weight;
        }
        if (total == 0) {
            return nullptr;
        }
        int r = uniform(0, total - 1);
        for (const Target& t : from) {
            if (r < t.weight) {
                return &t;
            }
            r -= t.weight;
        }
        return nullptr;
    }

    QPoint point_in(const QRect& area)
    {
        return {uniform(area.left(), area.right()), uniform(area.top(), area.bottom())};
    }

    // --- input --------------------------------------------------------------------------------

    // Timestamps of window-system input: mostly far apart, sometimes close enough for a double click.
    int next_time()
    {
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        clock_ms_ += chance(0.2) ? uniform(20, interval - 50) : uniform(interval + 50, 3 * interval);
        return clock_ms_;
    }

    // Press and release through the window system: double-click detection and delivery to
    // whatever widget lies under the pointer are Qt's own. No event processing afterwards.
    void system_press_release(QWindow* handle, QPoint spot, int timestamp)
    {
        QPointer<QWindow> guard(handle);
        const QPointF global = handle->mapToGlobal(spot);
        qt_handleMouseEvent(handle, spot, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, timestamp);
        if (guard.isNull()) {
            return;
        }
        last_release_ms_ = timestamp + uniform(10, 120);
        qt_handleMouseEvent(handle, spot, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, last_release_ms_);
    }

    // One click on a target; false when it has gone. A timestamp of 0 means a fresh moment.
    bool click_target(const Target& target, std::string& how, int timestamp = 0)
    {
        QWidget* widget = target.widget.data();
        if (widget == nullptr) {
            how += " (gone)";
            return false;
        }
        const QPoint spot = point_in(target.area);
        QWidget* top = widget->window();
        if (chance(0.75) && top->windowHandle() != nullptr) {
            how += " click " + target.name;
            if (timestamp != 0) {
                clock_ms_ = std::max(clock_ms_, timestamp);
            }
            system_press_release(top->windowHandle(), widget->mapTo(top, spot),
                                 timestamp != 0 ? timestamp : next_time());
        } else {
            how += " direct-click " + target.name;
            // On the same clock as the clicks through the window system: the pupil has one mouse.
            const int at = timestamp != 0 ? timestamp : next_time();
            QTest::lastMouseTimestamp = static_cast<ulong>(at);
            QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, spot);
            // QTest moves its clock on by the double-click time after a release.
            last_release_ms_ = at;
            clock_ms_ = std::max(clock_ms_, static_cast<int>(QTest::lastMouseTimestamp));
        }
        return true;
    }

    // The visible screen window under a point of the desktop, as the window system finds it.
    static QWindow* window_under(QPoint global)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const bool program_window = dynamic_cast<ScreenWindow*>(top) != nullptr ||
                                        dynamic_cast<DrillWindow*>(top) != nullptr;
            if (program_window && top->isVisible() && top->geometry().contains(global)) {
                return top->windowHandle();
            }
        }
        return nullptr;
    }

    // Two clicks within the double-click time. The second lands on whatever window is under the
    // pointer by then (the next screen, when the first click opened one in the same place), or,
    // as when the window system queued it before the first was handled, on the first window.
    void double_click_target(const Target& target, std::string& how)
    {
        QWidget* widget = target.widget.data();
        QWidget* top = widget == nullptr ? nullptr : widget->window();
        if (top == nullptr || top->windowHandle() == nullptr) {
            return;
        }
        ++reached_.double_clicks;
        const ScreenWindow* first_screen = screen_of(widget);
        const QPoint spot = widget->mapTo(top, point_in(target.area));
        const QPoint global = top->mapToGlobal(spot);
        QPointer<QWindow> first(top->windowHandle());
        const int t = next_time();
        system_press_release(first, spot, t);
        const bool queued = chance(0.3);
        how += std::string(" double-click") + (queued ? " (queued)" : "") + " " + target.name;
        QWindow* second = queued ? first.data() : window_under(global);
        // Across screens: the second half lands on another screen than the first, a window of
        // its own or the page that the first half brought into the same window.
        const ScreenWindow* second_screen = nullptr;
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (second != nullptr && other->windowHandle() == second) {
                second_screen = screen_of(other);
            }
        }
        reached_.double_clicks_across += second_screen != nullptr && second_screen != first_screen;
        if (second != nullptr) {
            system_press_release(second, second->mapFromGlobal(global), t + uniform(60, 250));
        }
    }

    struct Key {
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        std::string name;
    };

    Key random_key()
    {
        struct Choice {
            Qt::Key key;
            const char* text;
            const char* name;
        };
        static constexpr std::array<Choice, 14> keys{{
            {Qt::Key_Return, "\r", "Return"},
            {Qt::Key_Enter, "\r", "Enter"},
            {Qt::Key_Escape, "\x1b", "Esc"},
            {Qt::Key_Space, " ", "Space"},
            {Qt::Key_Up, "", "Up"},
            {Qt::Key_Down, "", "Down"},
            {Qt::Key_Left, "", "Left"},
            {Qt::Key_Right, "", "Right"},
            {Qt::Key_Tab, "\t", "Tab"},
            {Qt::Key_Backtab, "", "Shift+Tab"},
            {Qt::Key_Shift, "", "Shift"},
            {Qt::Key_Home, "", "Home"},
            {Qt::Key_End, "", "End"},
            {Qt::Key_A, "a", "letter"},
        }};
        // Return, Enter and Esc move the drill; give them a larger share.
        const int roll = uniform(0, static_cast<int>(keys.size()) + 5);
        const Choice& choice = keys[static_cast<std::size_t>(roll < static_cast<int>(keys.size()) ? roll : roll % 3)];
        Key key{choice.key, QString::fromLatin1(choice.text), Qt::NoModifier, choice.name};
        if (choice.key == Qt::Key_Enter) {
            key.modifiers = Qt::KeypadModifier;
        } else if (choice.key == Qt::Key_Backtab || choice.key == Qt::Key_Shift) {
            key.modifiers = Qt::ShiftModifier;
        } else if (choice.key == Qt::Key_A) {
            const int letter = uniform(0, 25);
            const bool shifted = chance(0.3);
            key.key = static_cast<Qt::Key>(Qt::Key_A + letter);
            key.text = QChar(static_cast<char16_t>((shifted ? u'A' : u'a') + letter));
            key.modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
            key.name = "'" + utf8(key.text) + "'";
        }
        return key;
    }

    // Through the window system to the focused widget of that window.
    void key_to_window(QWindow* handle, const Key& key)
    {
        QPointer<QWindow> guard(handle);
        qt_handleKeyEvent(handle, QEvent::KeyPress, key.key, key.modifiers, key.text);
        if (!guard.isNull()) {
            qt_handleKeyEvent(handle, QEvent::KeyRelease, key.key, key.modifiers, key.text);
        }
    }

    QWindow* open_window_handle() const
    {
        const std::vector<ScreenKind> open = open_screens();
        return open.empty() ? nullptr : window(open.front())->window()->windowHandle();
    }

    // One key; returns how many screens it may open: none when it went to a closed screen.
    long press_key(std::string& how)
    {
        const Key key = random_key();
        if (chance(0.7)) {
            // To the open screen's window mostly, or to whichever window the platform has focused:
            // until the event loop has run, that may still be a screen that has just closed.
            QWindow* handle = QGuiApplication::focusWindow();
            if (handle == nullptr || chance(0.7)) {
                handle = open_window_handle();
            }
            if (handle == nullptr) {
                return 0;
            }
            const bool closed = is_closed_screen(handle);
            how += " key " + key.name + (closed ? " to a closed window" : " to window");
            key_to_window(handle, key);
            return closed ? 0 : 1;
        }
        // Straight to a widget: the focused one, or the open screen's focus widget or window.
        QWidget* receiver = QApplication::focusWidget();
        if (receiver == nullptr || chance(0.3)) {
            const std::vector<ScreenKind> open = open_screens();
            if (open.empty()) {
                return 0;
            }
            ScreenWindow* w = window(open.front());
            receiver = w->focusWidget() != nullptr && chance(0.7) ? w->focusWidget() : w;
        }
        const bool closed = is_closed_screen(receiver);
        how += " key " + key.name + " to " + (closed ? "closed " : "") +
               utf8(receiver->objectName().isEmpty() ? QString::fromLatin1(receiver->metaObject()->className())
                                                     : receiver->objectName());
        QPointer<QWidget> guard(receiver);
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QApplication::sendEvent(receiver, &press);
        if (!guard.isNull()) {
            QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
            QApplication::sendEvent(receiver, &release);
        }
        return closed ? 0 : 1;
    }

    // The screen a widget belongs to: its page, or the drill window's current page.
    static const ScreenWindow* screen_of(QWidget* widget)
    {
        if (const auto* drill_window = dynamic_cast<const DrillWindow*>(widget)) {
            return drill_window->page();
        }
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (const auto* screen = dynamic_cast<const ScreenWindow*>(w)) {
                return screen;
            }
        }
        return nullptr;
    }

    static bool is_closed_screen(QWidget* widget)
    {
        const ScreenWindow* screen = screen_of(widget);
        return screen != nullptr && screen->is_closed();
    }

    static bool is_closed_screen(QWindow* handle)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == handle) {
                return is_closed_screen(top);
            }
        }
        return false;
    }

    // One random step. One click, one double click or one key moves the drill at most one
    // screen on; checks run after each of them.
    void act(std::string& how)
    {
        const int roll = uniform(0, 99);
        std::vector<Target> candidates = targets();
        const Target* target = pick(candidates);
        if (target == nullptr) {
            how += " nothing to click";
            return;
        }
        // A walk that has not turned to 英語→日本語 after ten menus is turned there once, so
        // that both directions are drilled whatever the timing made of the seed.
        if (reached_.ej_questions == 0 && reached_.menus >= 10 && window(ScreenKind::Menu2) != nullptr &&
            s().direction == 0) {
            for (const Target& t : candidates) {
                if (t.name.ends_with("Option2")) {
                    click_target(t, how);
                    input_checked(1);
                    return;
                }
            }
        }
        // The first empty review's results always get a press with no input: the case in
        // which the stored record once changed is then reached whatever the timing.
        const DrillState& st = s();
        const bool empty_review_results = window(ScreenKind::frmSeiseki) != nullptr && st.drill_mode == 1 &&
                                          st.review_asked == 0;
        if (roll < 8 || (empty_review_results && reached_.inputless_presses_after_empty_reviews == 0)) {
            input_checked(press_without_input(candidates, how));
        } else if (roll < 50) {
            click_target(*target, how);
            input_checked(1);
        } else if (roll < 58) {
            double_click_target(*target, how);
            input_checked(1);
        } else if (roll < 80) {
            input_checked(press_key(how));
        } else {
            second_input_before_the_event_loop(candidates, *target, how);
        }
    }

    // A button pressed with no input event before its work: what a screen reader's or a
    // switch's Press action ends in. Nothing the program does on input runs first.
    long press_without_input(const std::vector<Target>& candidates, std::string& how)
    {
        std::vector<Target> buttons;
        for (const Target& t : candidates) {
            if (qobject_cast<QAbstractButton*>(t.widget.data()) != nullptr && !is_closed_screen(t.widget.data())) {
                buttons.push_back(t);
            }
        }
        const Target* target = pick(buttons);
        if (target == nullptr) {
            how += " no button to press";
            return 0;
        }
        how += " press (no input) " + target->name;
        ++reached_.inputless_presses;
        const DrillState& st = s();
        reached_.inputless_presses_after_empty_reviews += window(ScreenKind::frmSeiseki) != nullptr &&
                                                          st.drill_mode == 1 && st.review_asked == 0;
        static_cast<QAbstractButton*>(target->widget.data())->click();
        return 1;
    }

    // Two inputs in a row with no event processing between them, as when the pupil clicks
    // or presses Enter twice quickly: the second was meant for, and often lands on, the screen
    // the first has just closed, and must then do nothing at all.
    void second_input_before_the_event_loop(const std::vector<Target>& candidates, const Target& target,
                                            std::string& how)
    {
        QPointer<QWindow> first_window = open_window_handle();
        if (chance(0.7)) {
            click_target(target, how);
        } else if (first_window != nullptr) {
            const Key key = random_key();
            how += " key " + key.name + " to window";
            key_to_window(first_window, key);
        }
        if (!input_checked(1)) {
            return;
        }
        how += " then";
        if (chance(0.3)) {
            if (first_window.isNull()) {
                return;
            }
            const bool closed = is_closed_screen(first_window.data());
            reached_.second_inputs_on_closed += closed;
            const Key key = random_key();
            how += " key " + key.name + " to the same window";
            key_to_window(first_window, key);
            input_checked(closed ? 0 : 1);
            return;
        }
        std::vector<const Target*> stale;
        for (const Target& t : candidates) {
            if (!t.widget.isNull() && is_closed_screen(t.widget.data())) {
                stale.push_back(&t);
            }
        }
        const Target* second = !stale.empty() && chance(0.8)
                                   ? stale[static_cast<std::size_t>(uniform(0, static_cast<int>(stale.size()) - 1))]
                                   : pick(candidates);
        if (second == nullptr || second->widget.isNull()) {
            return;
        }
        // A click on a screen that has closed was made before the change its first click
        // caused: the window system stamps it no later than that click's release. It lands on
        // whatever the window shows now, and must do nothing there.
        const bool closed = is_closed_screen(second->widget.data());
        reached_.second_inputs_on_closed += closed;
        click_target(*second, how, closed ? last_release_ms_ : clock_ms_ + uniform(20, 150));
        input_checked(closed ? 0 : 1);
    }

    // --- bookkeeping of the screens reached ---------------------------------------------------

    // Screens opened since the last look, counted by opening: a kept window opens again as the same object.
    void note_new_screens()
    {
        for (ScreenKind kind : all_kinds) {
            ScreenWindow* w = window(kind);
            long& last = last_seen_[static_cast<std::size_t>(kind)];
            const long openings = host_probe_.openings[static_cast<std::size_t>(kind)];
            if (w == nullptr || openings == last) {
                continue;
            }
            last = openings;
            const DrillState& st = s();
            switch (kind) {
            case ScreenKind::Menu2: ++reached_.menus; break;
            case ScreenKind::Form1:
                ++reached_.questions;
                reached_.ej_questions += st.direction == 1;
                reached_.retry_questions += st.drill_mode == 2;
                reached_.review_questions += st.drill_mode == 1;
                break;
            case ScreenKind::Form3: ++reached_.answer_screens; break;
            case ScreenKind::frmSeiseki:
                note_results();
                results_opened_ = true;
                break;
            case ScreenKind::frmSplash: break;
            }
        }
    }

    // A results screen just opened: a finished first run or retry has added its score,
    // exactly as the screen shows it, to the front of the lesson's record.
    void note_results()
    {
        const DrillState& st = s();
        ++reached_.results;
        reached_.aborted_results += st.run_complete == 0;
        reached_.empty_reviews += st.drill_mode == 1 && st.review_asked == 0;
        if (st.drill_mode == 1 || st.run_complete != -1) {
            return;
        }
        const QString line = label(ScreenKind::frmSeiseki, "Label3")->text();
        QString digits;
        for (QChar c : line) {
            if (c.isDigit()) {
                digits += c;
            }
        }
        std::u16string& record = expected_records_[record_index(st.direction, st.lesson_no)];
        record = (history_entry(digits.toInt()) + record).substr(0, 20);
        ++reached_.stored_scores;
    }

    static std::size_t record_index(int direction, int lesson_no)
    {
        return static_cast<std::size_t>((direction == 0 ? 0 : 16) + lesson_no - 1);
    }

    // --- invariants ---------------------------------------------------------------------------

    // Empty when the state is sound, else the first thing found wrong.
    std::string check_always()
    {
        std::ostringstream problem;
        const std::vector<ScreenKind> open = open_screens();
        if (open.size() != 1) {
            problem << open.size() << " screens open:";
            for (ScreenKind kind : open) {
                problem << ' ' << screen_name(kind);
            }
            return problem.str();
        }
        const ScreenKind kind = open.front();
        ScreenWindow* const current = window(kind);
        if (kind == ScreenKind::frmSplash) {
            return "the splash is open again";
        }
        if (current->is_closed() || !current->isVisible()) {
            return std::string("the open ") + screen_name(kind) + " is closed or hidden";
        }
        // Closed screens may still be shown until the next screen is on the display, but take no input.
        for (QWidget* top : QApplication::allWidgets()) {
            auto* screen = dynamic_cast<ScreenWindow*>(top);
            if (screen != nullptr && top->isVisible() && top != current && (!screen->is_closed() || top->isEnabled())) {
                return std::string("another open window is visible besides ") + screen_name(kind) + ": " +
                       utf8(top->windowTitle());
            }
        }
        if (program_ended_seen_ && kind != ScreenKind::Menu2) {
            return std::string("the program ended from ") + screen_name(kind);
        }

        const DrillState& st = s();
        const int word_count = st.words.word_count;
        for (char16_t c : st.marks) {
            if (c != mark_right.front() && c != mark_wrong.front()) {
                return "marks hold a foreign character: " + utf8(st.marks);
            }
        }
        if (static_cast<int>(st.marks.size()) > word_count) {
            return "marks longer than the lesson: " + utf8(st.marks) + " for " + std::to_string(word_count) + " words";
        }
        if (st.question_no < 0 || st.question_no > word_count + 1 || (word_count > 0 && st.question_no < 1)) {
            return "question_no " + std::to_string(st.question_no) + " outside 1.." + std::to_string(word_count + 1);
        }

        switch (kind) {
        case ScreenKind::Menu2: return check_menu();
        case ScreenKind::Form1: return check_question();
        case ScreenKind::Form3: return check_answer();
        case ScreenKind::frmSeiseki: return check_results();
        case ScreenKind::frmSplash: break;
        }
        return {};
    }

    std::string check_menu()
    {
        const DrillState& st = s();
        if (st.drill_mode != 0 || !st.result_log.empty()) {
            return "menu open with drill_mode " + std::to_string(st.drill_mode) + " and a log of " +
                   std::to_string(st.result_log.size()) + " characters";
        }
        if (control<QRadioButton>(ScreenKind::Menu2, "Option2")->isChecked() != (st.direction == 1) ||
            control<QRadioButton>(ScreenKind::Menu2, "Option1")->isChecked() != (st.direction == 0)) {
            return "menu option buttons disagree with direction " + std::to_string(st.direction);
        }
        if (control<QCheckBox>(ScreenKind::Menu2, "Check1")->isChecked() != (st.check_each == -1)) {
            return "menu check box disagrees with check_each " + std::to_string(st.check_each);
        }
        auto* list = control<QListWidget>(ScreenKind::Menu2, "List1");
        if (list->count() != 16) {
            return "menu list has " + std::to_string(list->count()) + " rows";
        }
        for (int row = 0; row < 16; ++row) {
            const std::u16string expected = format_list_line(st.catalogue.lesson_titles[static_cast<std::size_t>(row)],
                                                             expected_records_[record_index(st.direction, row + 1)]);
            if (list->item(row)->text() != qstr(expected)) {
                return "menu row " + std::to_string(row) + " shows '" + utf8(list->item(row)->text()) +
                       "', expected '" + utf8(expected) + "'";
            }
        }
        return {};
    }

    // The log of the run so far: one line per answered question, in ascending question order,
    // each with the latest mark of its question; the counts match it.
    std::string check_log(int& last_no)
    {
        const DrillState& st = s();
        const std::u16string_view log = st.result_log;
        int lines = 0;
        int right = 0;
        last_no = 0;
        std::size_t start = 0;
        while (start < log.size()) {
            const std::size_t end = log.find(u"\r\n", start);
            if (end == std::u16string_view::npos) {
                return "log does not end in CR LF";
            }
            const std::u16string_view line = log.substr(start, end - start);
            start = end + 2;
            ++lines;
            const int no = QString(qstr(line.substr(0, 2))).trimmed().toInt();
            const std::u16string_view mark = line.empty() ? std::u16string_view{} : line.substr(line.size() - 1);
            if (no <= last_no || (st.drill_mode != 1 && no != last_no + 1)) {
                return "log line " + std::to_string(lines) + " is for question " + std::to_string(no) +
                       " after question " + std::to_string(last_no);
            }
            last_no = no;
            if (mark != mark_right && mark != mark_wrong) {
                return "log line " + std::to_string(lines) + " ends without a mark";
            }
            if (mark != mark_at(st.marks, static_cast<std::int16_t>(no))) {
                return "log line for question " + std::to_string(no) + " has " + utf8(mark) + ", marks hold " +
                       utf8(st.marks);
            }
            right += mark == mark_right;
        }
        if (lines != st.correct_count + st.wrong_count || right != st.correct_count) {
            return "log has " + std::to_string(lines) + " lines, " + std::to_string(right) + " right; counts are " +
                   std::to_string(st.correct_count) + " right, " + std::to_string(st.wrong_count) + " wrong";
        }
        return {};
    }

    std::string check_question()
    {
        const DrillState& st = s();
        const int q = st.question_no;
        if (q < 1 || q > st.words.word_count) {
            return "question screen for question " + std::to_string(q);
        }
        if (static_cast<int>(st.marks.size()) < q - 1) {
            return "question " + std::to_string(q) + " asked with a gap in marks " + utf8(st.marks);
        }
        if (st.drill_mode == 1 &&
            (mark_at(st.marks, static_cast<std::int16_t>(q)) == mark_right || st.review_asked != -1)) {
            return "review asks question " + std::to_string(q) + " with marks " + utf8(st.marks);
        }
        const std::size_t i = static_cast<std::size_t>(q - 1);
        if (std::string problem = check_question_line(ScreenKind::Form1, "question screen"); !problem.empty()) {
            return problem;
        }
        if (window(ScreenKind::Form1)->windowTitle() !=
            qstr(st.catalogue.lesson_titles[static_cast<std::size_t>(st.lesson_no - 1)])) {
            return "question screen titled '" + utf8(window(ScreenKind::Form1)->windowTitle()) + "'";
        }
        bool offered = false;
        for (int k = 1; k <= 10; ++k) {
            offered = offered || button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str())->text() ==
                                     qstr(st.words.answer_list[i]);
        }
        if (!offered) {
            return "the right answer is not among the choices of question " + std::to_string(q);
        }
        int last_logged = 0;
        std::string problem = check_log(last_logged);
        if (problem.empty() && last_logged >= q) {
            problem = "question " + std::to_string(q) + " asked after the log reached question " +
                      std::to_string(last_logged);
        }
        return problem;
    }

    // The question and answer screens both head with 問題n:prompt for the current question.
    std::string check_question_line(ScreenKind kind, const char* screen)
    {
        const DrillState& st = s();
        const QString shown = label(kind, "Label1")->text();
        const std::size_t i = static_cast<std::size_t>(st.question_no - 1);
        if (shown != qstr(question_line(st.question_no, st.words.prompt_list[i]))) {
            return std::string(screen) + " shows '" + utf8(shown) + "' for question " + std::to_string(st.question_no);
        }
        return {};
    }

    std::string check_answer()
    {
        const DrillState& st = s();
        const int q = st.question_no;
        if (st.check_each != -1) {
            return "answer screen open with check_each " + std::to_string(st.check_each);
        }
        if (q < 1 || q > st.words.word_count) {
            return "answer screen for question " + std::to_string(q);
        }
        if (mark_at(st.marks, static_cast<std::int16_t>(q)) != st.last_mark) {
            return "answer screen for question " + std::to_string(q) + " but marks hold " + utf8(st.marks);
        }
        if (std::string problem = check_question_line(ScreenKind::Form3, "answer screen"); !problem.empty()) {
            return problem;
        }
        const QString verdict = st.last_mark == mark_right ? QStringLiteral("正解です！")
                                                           : QStringLiteral("不正解です！");
        if (label(ScreenKind::Form3, "Label5")->text() != verdict) {
            return "answer screen says '" + utf8(label(ScreenKind::Form3, "Label5")->text()) + "' for a " +
                   utf8(st.last_mark);
        }
        int last_logged = 0;
        std::string problem = check_log(last_logged);
        if (problem.empty() && last_logged != q) {
            problem = "answer screen for question " + std::to_string(q) + " after the log reached question " +
                      std::to_string(last_logged);
        }
        return problem;
    }

    std::string check_results()
    {
        const DrillState& st = s();
        if (st.run_complete == -1 ? st.question_no != st.words.word_count + 1 : st.question_no > st.words.word_count) {
            return "results screen with question_no " + std::to_string(st.question_no) + " and run_complete " +
                   std::to_string(st.run_complete);
        }
        const QString shown = control<QPlainTextEdit>(ScreenKind::frmSeiseki, "Text1")->toPlainText();
        const QString expected = qstr(results_header(st.direction) + u"\r\n" + st.result_log)
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (shown != expected) {
            return "results log shows\n" + utf8(shown) + "\nbut the run logged\n" + utf8(expected);
        }
        const int shown_lines = static_cast<int>(shown.count(QLatin1Char('\n'))) - 1;
        if (shown_lines != st.correct_count + st.wrong_count) {
            return "results log shows " + std::to_string(shown_lines) + " lines for " +
                   std::to_string(st.correct_count + st.wrong_count) + " answers";
        }
        if (st.drill_mode != 1 || st.review_asked != 0) {
            const QString score_line =
                QStringLiteral("得点：　%1 点").arg(compute_score(st.correct_count, st.wrong_count));
            if (label(ScreenKind::frmSeiseki, "Label3")->text() != score_line) {
                return "results screen shows '" + utf8(label(ScreenKind::frmSeiseki, "Label3")->text()) + "' for " +
                       std::to_string(st.correct_count) + " right and " + std::to_string(st.wrong_count) + " wrong";
            }
        }
        int last_logged = 0;
        return check_log(last_logged);
    }

    // Every record in the store is a valid history and holds exactly the scores shown on
    // the results screens of finished first runs and retries.
    std::string check_store()
    {
        for (int direction = 0; direction < 2; ++direction) {
            for (std::int16_t lesson = 1; lesson <= 16; ++lesson) {
                const std::u16string key = settings_key(lesson);
                const std::u16string record = stored(direction == 0 ? u"rec_je" : u"rec_ej", key);
                const std::string problem = history_problem(record);
                const std::string where = (direction == 0 ? "rec_je/" : "rec_ej/") + utf8(key);
                if (!problem.empty()) {
                    return "stored " + where + " '" + utf8(record) + "' is no history: " + problem;
                }
                const std::u16string& expected = expected_records_[record_index(direction, lesson)];
                if (record != expected) {
                    return "stored " + where + " is '" + utf8(record) + "', the results screens showed '" +
                           utf8(expected) + "'";
                }
            }
        }
        return {};
    }

    // Once the event loop has run, only the open screen is shown; of the closed windows at
    // most one per kind is kept (hidden) for the next opening, the rest are gone.
    std::string check_settled()
    {
        std::array<int, 5> kept{};
        for (QWidget* top : QApplication::allWidgets()) {
            auto* screen = dynamic_cast<ScreenWindow*>(top);
            if (screen == nullptr || screen == window(open_screens().front())) {
                continue;
            }
            if (top->isVisible()) {
                return std::string("a closed ") + screen_name(screen->kind()) +
                       " is still shown after the event loop ran";
            }
            if (!screen->is_closed() || ++kept[static_cast<std::size_t>(screen->kind())] > 1) {
                return std::string("one ") + screen_name(screen->kind()) + " window too many after the event loop ran";
            }
        }
        // Keys must reach the screen on show, not a window that has gone.
        if (QApplication::activeWindow() != window(open_screens().front())->window()) {
            return "the open screen is not the active window";
        }
        return check_store();
    }

    // After one input: it opened at most max_opened screens, and the state is sound. False
    // once a fault has been reported.
    bool input_checked(long max_opened)
    {
        const long opened = host_probe_.opened - opened_mark_;
        opened_mark_ = host_probe_.opened;
        if (opened > max_opened) {
            return report(std::to_string(opened) + " screen(s) opened by one input, at most " +
                          std::to_string(max_opened) + " allowed");
        }
        return after_input();
    }

    bool after_input()
    {
        if (program_ended) {
            // The menu would have closed the program; here the menu stays and the walk goes on.
            program_ended = false;
            program_ended_seen_ = true;
            ++reached_.program_ends;
        }
        note_new_screens();
        std::string problem = check_always();
        // A score is written once its results screen is painted, and in any case before the next
        // input is handled or the next screen opens: the store is read after the input or the
        // opening that follows, and after each settle.
        if (problem.empty() && store_due_ &&
            (presses_.presses > presses_at_results_ || host_probe_.opened > opened_at_results_)) {
            problem = check_store();
            store_due_ = false;
        }
        if (results_opened_) {
            store_due_ = true;
            presses_at_results_ = presses_.presses;
            opened_at_results_ = host_probe_.opened;
        }
        results_opened_ = false;
        program_ended_seen_ = false;
        return report(problem);
    }

    bool report(const std::string& problem)
    {
        if (problem.empty() && messages_.empty()) {
            return true;
        }
        std::ostringstream out;
        out << "seed " << seed_ << ", step " << step_ << " (replay: SORAMINA_MONKEY_SEED=" << seed_
            << " SORAMINA_MONKEY_STEPS=" << step_ << ")\n";
        if (!problem.empty()) {
            out << problem << '\n';
        }
        for (const std::string& message : messages_) {
            out << "Qt said: " << message << '\n';
        }
        out << "last steps:\n";
        for (std::size_t k = 0; k < trail_length; ++k) {
            const std::string& line = trail_[(trail_next_ + k) % trail_length];
            if (!line.empty()) {
                out << "  " << line << '\n';
            }
        }
        if (!current_.empty()) {
            out << "  " << current_ << '\n';
        }
        ADD_FAILURE() << out.str();
        failed_ = true;
        return false;
    }

    void remember(const std::string& how)
    {
        trail_[trail_next_] = how;  // reuses the slot's buffer: a long run keeps its memory flat
        trail_next_ = (trail_next_ + 1) % trail_length;
    }

    void run_monkey()
    {
        std::printf("monkey: seed %u, %ld steps\n", seed_, steps_);
        std::fflush(stdout);
        RecordProperty("seed", std::to_string(seed_));
        RecordProperty("steps", std::to_string(steps_));
        clock_ms_ = static_cast<int>(QTest::lastMouseTimestamp) + 10000;
        start_program();
        opened_mark_ = host_probe_.opened;
        if (!after_input()) {
            return;
        }
        std::string& how = current_;
        for (step_ = 1; step_ <= steps_; ++step_) {
            how = std::to_string(step_) + " on " + screen_name(open_screens().front()) + ":";
            act(how);
            if (failed_) {
                return;
            }
            const bool settled = chance(0.3);
            if (settled) {
                how += ", settle";
                ++reached_.settles;
                settle();
            }
            if (!input_checked(0) || (settled && !report(check_settled()))) {
                return;
            }
            remember(how);
        }
        current_.clear();
        step_ = steps_;
        settle();
        report(check_settled());
    }

    const std::uint32_t seed_;
    const long steps_;
    std::mt19937 monkey_;
    SeededRandom choices_random_;
    OpeningCounter host_probe_;
    long opened_mark_ = 0;
    long step_ = 0;
    int clock_ms_ = 0;
    int last_release_ms_ = 0;
    bool failed_ = false;
    bool program_ended_seen_ = false;
    bool results_opened_ = false;
    bool store_due_ = false;
    long presses_at_results_ = 0;
    long opened_at_results_ = 0;
    PressCounter presses_;
    std::array<std::u16string, 32> expected_records_{};
    std::array<long, 5> last_seen_{};  // openings of each kind already noted
    std::array<std::string, trail_length> trail_{};
    std::size_t trail_next_ = 0;
    std::string current_;  // the step under way
    std::vector<std::string> messages_;
    Reached reached_;
};

TEST_F(MonkeyTest, RandomInputKeepsTheDrillConsistent)
{
    run_monkey();
    const Reached& r = reached_;
    std::printf("monkey: %ld menus, %ld questions (%ld ej), %ld answer screens, %ld results (%ld aborted, %ld stored), "
                "%ld retry and %ld review questions, %ld empty reviews, %ld program ends, %ld double clicks "
                "(%ld across screens), %ld second inputs on closed screens, %ld settles, %ld presses without input "
                "(%ld after empty reviews)\n",
                r.menus, r.questions, r.ej_questions, r.answer_screens, r.results, r.aborted_results, r.stored_scores,
                r.retry_questions, r.review_questions, r.empty_reviews, r.program_ends, r.double_clicks,
                r.double_clicks_across, r.second_inputs_on_closed, r.settles, r.inputless_presses,
                r.inputless_presses_after_empty_reviews);
    // Shorter runs, as when replaying a fault, need not reach everything.
    if (failed_ || steps_ < default_steps) {
        return;
    }
    // A walk that stays on the menu proves nothing.
    EXPECT_GT(r.questions, 0);
    EXPECT_GT(r.ej_questions, 0);
    EXPECT_GT(r.answer_screens, 0);
    EXPECT_GT(r.results, 0);
    EXPECT_GT(r.aborted_results, 0);
    EXPECT_GT(r.stored_scores, 0);
    EXPECT_GT(r.retry_questions, 0);
    EXPECT_GT(r.review_questions, 0);
    EXPECT_GT(r.empty_reviews, 0);
    EXPECT_GT(r.program_ends, 0);
    EXPECT_GT(r.double_clicks_across, 0);
    EXPECT_GT(r.second_inputs_on_closed, 0);
    EXPECT_GT(r.inputless_presses_after_empty_reviews, 0);
}

}  // namespace
}  // namespace soramina::testing
