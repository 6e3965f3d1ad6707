// Screen transitions of the real program on a real display (run it under Xvfb with
// the xcb platform): from a click to the moment the screen it opened has been
// painted. Answer checking stays off, so every answer but a run's last goes straight
// to the next question screen. Every lesson in both directions, several rounds.
//
// For scale it also times the same change with bare Qt: a new top-level window of
// the question screen's size, with a label and eleven buttons, shown and painted
// while the previous one goes.
//
// bench_transitions [ROUNDS]   (default 8 rounds of 32 runs: 3104 question changes)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "bench_support.hpp"
#include "screens/geometry.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina::bench {
namespace {

// Names the limit a series is held to. print() judges it on the painted times alone, and a miss
// changes only the printed line, not the exit status.
enum class Goal { none, median_2ms, p95_one_frame };

// The two lists run in parallel: index i in both comes from the same transition. add() appends to
// both, so print() can take the count from painted for the whole row.
struct Series {
    const char* name;
    Goal goal;
    std::vector<std::int64_t> handled;
    std::vector<std::int64_t> painted;

    void add(const Transition& t)
    {
        handled.push_back(t.handled_ns);
        painted.push_back(t.painted_ns);
    }
};

constexpr double goal_median_ms = 2.0;
constexpr double goal_p95_ms = 16.7;  // one frame at 60 Hz

void print(const Series& s)
{
    // Each helper takes its list by value and sorts that copy, so the series keeps its samples in
    // the order they were taken.
    std::printf("  %-28s %6zu  %8.3f %8.3f  %8.3f %8.3f", s.name, s.painted.size(), median_ms(s.handled),
                percentile_ms(s.handled, 95), median_ms(s.painted), percentile_ms(s.painted, 95));
    if (s.goal == Goal::median_2ms) {
        const double median = median_ms(s.painted);
        std::printf("   median <= %.0f ms: %s", goal_median_ms, median <= goal_median_ms ? "met" : "MISSED");
        // The factor is median over goal: a median of 3.0 ms prints as x1.50.
        if (median > goal_median_ms) {
            std::printf(" (x%.2f)", median / goal_median_ms);
        }
    } else if (s.goal == Goal::p95_one_frame) {
        const double p95 = percentile_ms(s.painted, 95);
        std::printf("   p95 <= %.1f ms: %s", goal_p95_ms, p95 <= goal_p95_ms ? "met" : "MISSED");
        if (p95 > goal_p95_ms) {
            std::printf(" (x%.2f)", p95 / goal_p95_ms);
        }
    }
    std::printf("\n");
}

// Not a ScreenWindow, so the session's event filter does not record its paints; the window raises
// its own flag instead.
class BareWindow final : public QWidget {
public:
    BareWindow() : QWidget(nullptr, Qt::Window)
    {
        setFixedSize(twips_size(6270, 6225));
        auto* label = new QLabel(QStringLiteral("第１問：　いくつかの"), this);
        label->setGeometry(twips_rect(240, 240, 4980, 765));
        label->setFont(screen_font(FontFace::gothic, 14.25, true));
        for (int k = 0; k < 11; ++k) {
            auto* button = new QPushButton(QStringLiteral("choice %1").arg(k), this);
            button->setGeometry(twips_rect(120, 1200 + k * 480, 6015, 495));
            button->setFont(screen_font(FontFace::gothic, 14.25, true));
        }
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted = true;
        QWidget::paintEvent(event);
    }
};

// Needs a live session for more than settle(): its 50 ms timer also wakes the blocking wait below.
Series bare_qt_floor(int count, Session& session)
{
    Series floor{"bare Qt window, same size", Goal::none, {}, {}};
    BareWindow* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        // Started before the old window is hidden, so the figure covers hiding, building and
        // showing, much as a click covers closing one screen and opening the next.
        timer.start();
        if (previous != nullptr) {
            previous->hide();
            previous->deleteLater();
        }
        auto* window = new BareWindow;
        window->show();
        Transition t;
        t.handled_ns = timer.nsecsElapsed();
        while (!window->painted) {
            // No exec() is running here, so processEvents() alone would leave the previous
            // window's deferred delete waiting. That delete counts towards the painted time but
            // not the handled time.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        t.painted_ns = timer.nsecsElapsed();
        floor.add(t);
        previous = window;
        // Runs after both times are taken, so leftover events fall outside this sample and the
        // next.
        session.settle();
    }
    // The last window was never given to deleteLater(). With a count of zero this deletes a null
    // pointer, which does nothing.
    delete previous;
    return floor;
}

// A transition to another screen would put its time in the wrong series, so the whole run ends
// through fail() with status 2 and prints no table.
void expect(const Transition& t, ScreenKind kind, const char* what)
{
    if (t.opened != kind) {
        Session::fail(std::string("unexpected screen after ") + what);
    }
}

}  // namespace
}  // namespace soramina::bench

int main(int argc, char* argv[])
{
    using namespace soramina;
    using namespace soramina::bench;

    soramina::prefer_plain_image_transfer();  // as the program does
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;

    // The constructor goes through the splash and returns with the menu open, which is where the
    // loops below begin.
    Session session(app);
    Series question_to_question{"question -> next question", Goal::median_2ms, {}, {}};
    Series last_to_results{"last answer -> results", Goal::p95_one_frame, {}, {}};
    Series results_to_menu{"results -> menu", Goal::none, {}, {}};
    Series menu_to_question{"menu -> first question", Goal::none, {}, {}};

    long answered = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const char* direction : {"Option1", "Option2"}) {
            // Clicked directly, not through Session::click(), because choosing a direction opens
            // no screen to time.
            session.button(ScreenKind::Menu2, direction)->click();
            session.settle();
            for (int row = 0; row < 16; ++row) {
                session.select_menu_row(row);
                Transition t = session.click(session.button(ScreenKind::Menu2, "Command1"));
                expect(t, ScreenKind::Form1, "選択");
                menu_to_question.add(t);
                session.settle();
                // The lesson's length is not needed: the run ends when the results screen opens.
                for (;;) {
                    // Mostly right, with a wrong answer now and then.
                    t = session.click(session.answer_button(answered % 4 != 2));
                    // Counts on across runs, so the wrong answers (the 3rd, 7th, 11th and so on)
                    // fall on different questions from run to run.
                    ++answered;
                    session.settle();
                    if (t.opened == ScreenKind::frmSeiseki) {
                        last_to_results.add(t);
                        break;
                    }
                    // With answer checking on, Form3 would open here and stop the benchmark.
                    expect(t, ScreenKind::Form1, "an answer");
                    question_to_question.add(t);
                }
                t = session.click(session.button(ScreenKind::frmSeiseki, "Command1"));
                expect(t, ScreenKind::Menu2, "メニューへ");
                results_to_menu.add(t);
                session.settle();
            }
        }
    }

    // A quarter as many samples as question changes: 776 for the default 3104.
    const Series floor = bare_qt_floor(static_cast<int>(question_to_question.painted.size() / 4), session);

    std::printf("Transitions, real windows on %s, %ld answers in %d rounds of every lesson both ways\n",
                qPrintable(QGuiApplication::platformName()), answered, rounds);
    std::printf("  %-28s %6s  %17s  %17s\n", "", "count", "handled (ms)", "painted (ms)");
    std::printf("  %-28s %6s  %8s %8s  %8s %8s\n", "", "", "median", "p95", "median", "p95");
    print(question_to_question);
    print(last_to_results);
    print(results_to_menu);
    print(menu_to_question);
    print(floor);
    std::printf("  handled: the click's handler has returned; painted: the screen it opened has had its first\n"
                "  paint. Both from the click.\n");
    std::fflush(stdout);
    return 0;
}
