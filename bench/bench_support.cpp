#include "bench_support.hpp"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSettings>

namespace soramina::bench {
namespace {

constexpr ScreenKind all_kinds[] = {ScreenKind::frmSplash, ScreenKind::Menu2, ScreenKind::Form1, ScreenKind::Form3,
                                    ScreenKind::frmSeiseki};

// A screen that never paints means something is wrong with the display, not a slow program.
constexpr int paint_timeout_ms = 10000;

}  // namespace

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

std::size_t heap_in_use_bytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Screens are pages of the drill window or, the splash, windows of their own: all
// widgets are looked at, not only the top-level ones.
int screen_window_count()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (dynamic_cast<ScreenWindow*>(widget) != nullptr) {
            ++count;
        }
    }
    return count;
}

int visible_screen_window_count()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (dynamic_cast<ScreenWindow*>(widget) != nullptr && widget->isVisible()) {
            ++count;
        }
    }
    return count;
}

double median_ms(std::vector<std::int64_t> ns)
{
    if (ns.empty()) {
        return 0.0;
    }
    std::sort(ns.begin(), ns.end());
    const std::size_t n = ns.size();
    const double middle = n % 2 == 1 ? static_cast<double>(ns[n / 2])
                                     : (static_cast<double>(ns[n / 2 - 1]) + static_cast<double>(ns[n / 2])) / 2.0;
    return middle / 1e6;
}

double percentile_ms(std::vector<std::int64_t> ns, double p)
{
    if (ns.empty()) {
        return 0.0;
    }
    std::sort(ns.begin(), ns.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(ns.size())));
    return static_cast<double>(ns[std::clamp<std::size_t>(rank, 1, ns.size()) - 1]) / 1e6;
}

Session::Session(QApplication& app)
{
    if (!config_.isValid()) {
        fail("cannot make a temporary settings folder");
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    prepare_application(app);
    program_ = std::make_unique<Program>();
    program_->host.set_end_program_handler([] {});
    app.installEventFilter(this);

    // Waiting for a paint blocks in the event loop; this wakes it now and then so a
    // paint that never comes ends in a clear failure rather than a hang.
    wake_.setInterval(50);
    wake_.start();

    // The pupil presses a key once the splash is up.
    QTimer::singleShot(0, this, [this] {
        ScreenWindow* splash = window(ScreenKind::frmSplash);
        if (splash == nullptr) {
            fail("the splash screen did not open");
        }
        wait_for_paint(splash);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(splash, &press);
    });
    program_->drill.start_up();
    if (window(ScreenKind::Menu2) == nullptr) {
        fail("the menu did not open after the splash");
    }
    wait_for_paint(window(ScreenKind::Menu2));
    settle();
}

Session::~Session()
{
    QApplication::instance()->removeEventFilter(this);
    program_.reset();
    settle();
}

ScreenKind Session::current() const
{
    ScreenKind found = ScreenKind::Menu2;
    int open = 0;
    for (ScreenKind kind : all_kinds) {
        if (window(kind) != nullptr) {
            found = kind;
            ++open;
        }
    }
    if (open != 1) {
        fail("expected one open screen, found " + std::to_string(open));
    }
    return found;
}

QAbstractButton* Session::answer_button(bool right) const
{
    const DrillState& s = program_->drill.state();
    const QString right_answer = qstr(s.words.answer_list.at(static_cast<std::size_t>(s.question_no - 1)));
    for (int k = 1; k <= choice_button_count; ++k) {
        QAbstractButton* choice = button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str());
        if ((choice->text() == right_answer) == right) {
            return choice;
        }
    }
    fail(right ? "no button shows the right answer" : "every button shows the right answer");
}

void Session::select_menu_row(int row)
{
    find<QListWidget>(ScreenKind::Menu2, "List1")->setCurrentRow(row);
}

Transition Session::click(QAbstractButton* button)
{
    painted_.clear();
    QElapsedTimer timer;
    timer.start();
    button->click();
    Transition t;
    t.handled_ns = timer.nsecsElapsed();
    t.opened = current();
    wait_for_paint(window(t.opened));
    t.painted_ns = timer.nsecsElapsed();
    return t;
}

void Session::wait_for_paint(QWidget* window)
{
    QElapsedTimer timer;
    timer.start();
    while (std::find(painted_.begin(), painted_.end(), window) == painted_.end()) {
        // The event loop deletes closed screens as soon as the handler that closed them returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (timer.elapsed() > paint_timeout_ms) {
            fail("a screen was not painted within " + std::to_string(paint_timeout_ms) + " ms");
        }
    }
}

void Session::settle()
{
    // A round trip to the display server first, so that its replies are all here.
    QGuiApplication::sync();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

bool Session::eventFilter(QObject* watched, QEvent* event)
{
    // A paint that reaches a screen window itself (not one of its controls) is the
    // start of that window's paint pass; the rest of the pass, and the flush to the
    // display, are done by the time control is back in the event loop.
    if (event->type() == QEvent::Paint && dynamic_cast<ScreenWindow*>(watched) != nullptr) {
        painted_.push_back(watched);
    }
    return QObject::eventFilter(watched, event);
}

void Session::fail(const std::string& why)
{
    std::fprintf(stderr, "FAILED: %s\n", why.c_str());
    std::fflush(nullptr);
    std::_Exit(2);
}

}  // namespace soramina::bench
