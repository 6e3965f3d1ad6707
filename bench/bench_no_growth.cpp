// Memory over a long session of the real program: resident set after 100 answered
// questions and after 10,000, with the pupil going round every path in turn (runs
// of all lessons both ways, answer checking on and off, aborts, full retries,
// reviews of the wrong answers, back to the menu). Also checks, at every quiet
// moment, that exactly one screen is shown and that, besides it, at most one hidden
// page per kind is kept for the next opening once deferred deletes have run.
//
// bench_no_growth [ANSWERS]   (default 10000)
// Exits 1 when screens pile up; a missed memory goal is only reported.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QCheckBox>

#include "bench_support.hpp"

namespace soramina::bench {
namespace {

constexpr long early_mark = 100;
constexpr long goal_kib = 1024;
// The open screen and one kept page for each of the four kinds that open again.
constexpr int max_windows = 5;

struct Sample {
    long answered;
    long rss_kib;
    std::size_t heap_bytes;
};

class Soak {
public:
    Soak(Session& session, long target) : s_(session), target_(target) {}

    void run()
    {
        for (long cycle = 0; !done(); ++cycle) {
            one_cycle(cycle);
        }
    }

    void report() const
    {
        const Sample& early = samples_.front();
        const Sample& late = samples_.back();
        const long diff = late.rss_kib - early.rss_kib;
        std::printf("No growth, real windows on %s: %ld answers in %ld runs (%ld retries, %ld reviews, %ld aborted, "
                    "%ld with answer checking)\n",
                    qPrintable(QGuiApplication::platformName()), answered_, runs_, retries_, reviews_, aborts_,
                    checked_runs_);
        std::printf("  resident after %6ld answers: %7ld KiB\n", early.answered, early.rss_kib);
        std::printf("  resident after %6ld answers: %7ld KiB\n", late.answered, late.rss_kib);
        std::printf("  difference:                    %+7ld KiB   goal < %ld KiB: %s", diff, goal_kib,
                    diff < goal_kib ? "met" : "MISSED");
        if (diff >= goal_kib) {
            std::printf(" (by %ld KiB)", diff - goal_kib + 1);
        }
        std::printf("\n  heap in use:  %.1f KiB -> %.1f KiB (%+.1f KiB)\n", early.heap_bytes / 1024.0,
                    late.heap_bytes / 1024.0,
                    (static_cast<double>(late.heap_bytes) - static_cast<double>(early.heap_bytes)) / 1024.0);
        std::printf("  by answers (resident KiB / heap KiB):");
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            std::printf("%s%ld: %ld/%.0f", i % 6 == 0 ? "\n   " : "  ", samples_[i].answered, samples_[i].rss_kib,
                        samples_[i].heap_bytes / 1024.0);
        }
        std::printf("\n");
        std::printf("  screens after deferred deletes: %d now, peak %d (at most %d) over %ld quiet moments, "
                    "%ld moments not showing exactly one; %s\n",
                    screen_window_count(), peak_windows_, max_windows, quiet_moments_, odd_moments_,
                    leaked() ? "LEAK" : "ok");
    }

    bool leaked() const { return peak_windows_ > max_windows || odd_moments_ != 0; }

private:
    bool done() const { return answered_ >= target_; }

    void one_cycle(long cycle)
    {
        // On the menu: direction, answer checking and lesson change from cycle to cycle.
        s_.button(ScreenKind::Menu2, cycle % 2 == 0 ? "Option1" : "Option2")->click();
        set_ticked(ScreenKind::Menu2, cycle % 3 == 1);
        quiet();
        s_.select_menu_row(static_cast<int>((cycle * 5) % 16));
        step(s_.button(ScreenKind::Menu2, "Command1"));
        count_run();

        if (cycle % 7 == 3) {
            for (int i = 0; i < 2 && s_.current() == ScreenKind::Form1; ++i) {
                answer(cycle);
            }
            if (s_.current() == ScreenKind::Form1) {
                step(s_.button(ScreenKind::Form1, "Command11"));  // 中止
                ++aborts_;
            }
        }
        play(cycle);
        if (done()) {
            return;
        }

        set_ticked(ScreenKind::frmSeiseki, cycle % 4 == 2);
        step(s_.button(ScreenKind::frmSeiseki, "Command2"));  // 再  挑  戦
        ++retries_;
        count_run();
        play(cycle + 1);
        if (done()) {
            return;
        }

        set_ticked(ScreenKind::frmSeiseki, cycle % 5 == 0);
        step(s_.button(ScreenKind::frmSeiseki, "Command3"));  // 間違いのみ
        ++reviews_;
        count_run();
        play(cycle + 2);
        if (done()) {
            return;
        }
        step(s_.button(ScreenKind::frmSeiseki, "Command1"));  // メニューへ
    }

    void count_run()
    {
        ++runs_;
        if (s_.state().check_each == -1) {
            ++checked_runs_;
        }
    }

    // Answers until the results screen shows, about one answer in four wrong.
    void play(long cycle)
    {
        while (!done() && s_.current() != ScreenKind::frmSeiseki) {
            answer(cycle);
        }
    }

    void answer(long cycle)
    {
        const bool right = (answered_ * 7 + cycle) % 4 != 0;
        step(s_.answer_button(right));
        ++answered_;
        if (s_.current() == ScreenKind::Form3) {
            step(s_.button(ScreenKind::Form3, "Command1"));  // 次へ
        }
        if (answered_ == early_mark || answered_ % 1000 == 0 || answered_ == target_) {
            samples_.push_back({answered_, resident_kib(), heap_in_use_bytes()});
        }
    }

    void set_ticked(ScreenKind kind, bool ticked)
    {
        auto* box = s_.find<QCheckBox>(kind, "Check1");
        if (box->isChecked() != ticked) {
            box->click();
        }
    }

    void step(QAbstractButton* button)
    {
        s_.click(button);
        quiet();
    }

    void quiet()
    {
        s_.settle();
        const int windows = screen_window_count();
        peak_windows_ = std::max(peak_windows_, windows);
        if (visible_screen_window_count() != 1) {
            ++odd_moments_;
        }
        ++quiet_moments_;
    }

    Session& s_;
    long target_;
    long answered_ = 0;
    long runs_ = 0;
    long retries_ = 0;
    long reviews_ = 0;
    long aborts_ = 0;
    long checked_runs_ = 0;
    long quiet_moments_ = 0;
    long odd_moments_ = 0;
    int peak_windows_ = 0;
    std::vector<Sample> samples_;
};

}  // namespace
}  // namespace soramina::bench

namespace {

QtMessageHandler default_handler = nullptr;

// The offscreen platform warns at every raise(), which the host does at every opening.
void drop_raise_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support raise()")) {
        return;
    }
    default_handler(type, context, message);
}

}  // namespace

int main(int argc, char* argv[])
{
    default_handler = qInstallMessageHandler(drop_raise_warnings);
    QApplication app(argc, argv);
    const long target = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 10000L;

    soramina::bench::Session session(app);
    soramina::bench::Soak soak(session, target);
    soak.run();
    soak.report();
    std::fflush(stdout);
    return soak.leaked() ? 1 : 0;
}
