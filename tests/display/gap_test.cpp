// The real program's windows on a real X display with a window manager, watched from a
// second connection: in no screen change of a drill may the display be left without
// a window of the program. Run by run_with_window_manager.sh (a private Xvfb and openbox).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "app/program.hpp"
#include "display_test.hpp"
#include "screens/screen_window.hpp"
#include "x_map_watcher.hpp"

namespace soramina::display {
namespace {

// Only a bound for a display or window manager that never answers: what is checked is
// the gaps, not the time. A sanitized build on a busy machine, with a window manager
// still reading its settings, has been seen to take over 5 s for the first window.
constexpr int steady_timeout_ms = 30000;

constexpr ScreenKind all_kinds[] = {ScreenKind::frmSplash, ScreenKind::Menu2, ScreenKind::Form1, ScreenKind::Form3,
                                    ScreenKind::frmSeiseki};

const char* kind_name(ScreenKind kind)
{
    switch (kind) {
    case ScreenKind::frmSplash: return "splash";
    case ScreenKind::Menu2: return "menu";
    case ScreenKind::Form1: return "question";
    case ScreenKind::Form3: return "answer";
    case ScreenKind::frmSeiseki: return "results";
    }
    return "?";
}

class GapTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        {
            XMapWatcher probe;
            ASSERT_TRUE(probe.connected()) << probe.error();
            QElapsedTimer waited;
            waited.start();
            while (!probe.window_manager_running() && waited.elapsed() < steady_timeout_ms) {
                QThread_sleep_ms(20);
            }
            ASSERT_TRUE(probe.window_manager_running()) << "no window manager on the display";
        }
        // Whatever the window manager shows of its own is mapped by now and not counted.
        QThread_sleep_ms(100);
        watcher_ = std::make_unique<XMapWatcher>();
        ASSERT_TRUE(watcher_->connected()) << watcher_->error();
        ASSERT_TRUE(config_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        program_ = std::make_unique<Program>();
        program_->host.set_end_program_handler([] {});
    }

    void TearDown() override
    {
        program_.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    static void QThread_sleep_ms(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
        }
    }

    DrillState& s() { return program_->drill.state(); }

    ScreenWindow* open_window(ScreenKind* kind_out = nullptr) const
    {
        ScreenWindow* found = nullptr;
        for (ScreenKind kind : all_kinds) {
            if (ScreenWindow* w = program_->host.window(kind)) {
                found = w;
                if (kind_out != nullptr) {
                    *kind_out = kind;
                }
            }
        }
        return found;
    }

    // Until the open screen is shown and painted, the closed one has left the display, and
    // the watcher has seen the window manager finish with both; then the open screen must
    // have the keyboard.
    void wait_until_steady(const std::string& after)
    {
        QElapsedTimer waited;
        waited.start();
        auto expose_state = [](ScreenWindow* open) {
            return open == nullptr ? "none" : open->window()->windowHandle()->isExposed() ? "exposed" : "not exposed";
        };
        for (;;) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            watcher_->sync();
            ScreenWindow* open = open_window();
            if (open != nullptr && open->window()->windowHandle() != nullptr &&
                open->window()->windowHandle()->isExposed() && program_->host.leaving_count() == 0 &&
                watcher_->mapped() == 1) {
                break;
            }
            if (waited.elapsed() > steady_timeout_ms) {
                ADD_FAILURE() << "not steady " << steady_timeout_ms << " ms after " << after << ": "
                              << watcher_->mapped() << " windows mapped, " << program_->host.leaving_count()
                              << " closed screens still shown, open screen " << expose_state(open);
                return;
            }
        }
        while (QApplication::activeWindow() != open_window()->window() && waited.elapsed() < steady_timeout_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        EXPECT_EQ(QApplication::activeWindow(), open_window()->window())
            << "the open screen is not active after " << after;
    }

    // One screen change by a click, then (unless rapid) a wait for the display to settle.
    void change(QAbstractButton* button, const std::string& what, bool rapid = false)
    {
        ASSERT_NE(button, nullptr) << what;
        ScreenKind before = ScreenKind::frmSplash;
        open_window(&before);
        button->click();
        ScreenKind after = ScreenKind::frmSplash;
        ASSERT_NE(open_window(&after), nullptr) << what;
        paths_ += std::string(kind_name(before)) + ">" + kind_name(after) + " ";
        ++changes_;
        if (!rapid) {
            wait_until_steady(what);
        }
    }

    QAbstractButton* button(ScreenKind kind, const char* name)
    {
        ScreenWindow* w = program_->host.window(kind);
        return w == nullptr ? nullptr : w->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    QAbstractButton* answer_button(bool right)
    {
        const QString right_answer = qstr(s().words.answer_list.at(static_cast<std::size_t>(s().question_no - 1)));
        for (int k = 1; k <= 10; ++k) {
            QAbstractButton* choice = button(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str());
            if (choice != nullptr && (choice->text() == right_answer) == right) {
                return choice;
            }
        }
        return nullptr;
    }

    // The splash shows, a key closes it, the menu follows. Its first paint already has
    // every text measured and the logo (decoded on another thread) in place.
    void start_program()
    {
        FirstPaintCheck first_paint;
        qApp->installEventFilter(&first_paint);
        QTimer::singleShot(0, [this] {
            wait_until_steady("the start");
            ScreenWindow* splash = program_->host.window(ScreenKind::frmSplash);
            ASSERT_NE(splash, nullptr);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(splash, &press);
            paths_ += "splash>menu ";
            ++changes_;
        });
        program_->drill.start_up();
        qApp->removeEventFilter(&first_paint);
        wait_until_steady("the splash");
        EXPECT_TRUE(first_paint.seen);
        EXPECT_TRUE(first_paint.problems.empty()) << first_paint.problems;
    }

    class FirstPaintCheck final : public QObject {
    public:
        bool seen = false;
        std::string problems;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* splash = dynamic_cast<ScreenWindow*>(watched);
            if (seen || event->type() != QEvent::Paint || splash == nullptr) {
                return false;
            }
            seen = true;
            for (const char* name : {"lblCompanyProduct", "lblProductName", "Label1", "lblVersion", "lblPlatform"}) {
                auto* label = splash->findChild<QLabel*>(QString::fromLatin1(name));
                if (label == nullptr || label->width() < label->sizeHint().width() || label->width() == 0) {
                    problems += std::string(name) + " not fitted to its text; ";
                }
            }
            auto* logo = splash->findChild<QLabel*>(QStringLiteral("imgLogo"));
            if (logo == nullptr || logo->pixmap().isNull()) {
                problems += "no logo; ";
            }
            return false;
        }
    };

    // Answers a run by a pattern of right ('R') and wrong ('W'), pressing "次へ" where it shows.
    void answer_run(const std::string& pattern, bool rapid = false)
    {
        for (char c : pattern) {
            ASSERT_NE(program_->host.window(ScreenKind::Form1), nullptr) << "no question for " << pattern;
            change(answer_button(c == 'R'), "an answer", rapid);
            if (program_->host.window(ScreenKind::Form3) != nullptr) {
                change(button(ScreenKind::Form3, "Command1"), "次へ", rapid);
            }
        }
    }

    void expect_no_gap(const char* mode)
    {
        watcher_->sync();
        std::printf("gaps: %s: %zu in %d screen changes (%d maps, %d unmaps)\n", mode, watcher_->gaps().size(),
                    changes_, watcher_->maps(), watcher_->unmaps());
        std::fflush(stdout);
        EXPECT_TRUE(watcher_->gaps().empty()) << watcher_->gaps().size() << " moments without a window, the first "
                                              << watcher_->gaps().front().ms << " ms; changes: " << paths_;
        EXPECT_FALSE(watcher_->in_gap());
        // One window for the splash, one for everything after it: a page change maps and
        // unmaps nothing, so a compositor has no window to animate, place or refuse focus to.
        EXPECT_EQ(watcher_->maps(), 2) << "changes: " << paths_;
        EXPECT_EQ(watcher_->unmaps(), 1) << "changes: " << paths_;
    }

    std::unique_ptr<XMapWatcher> watcher_;
    QTemporaryDir config_;
    std::unique_ptr<Program> program_;
    int changes_ = 0;
    std::string paths_;
};

// Every kind of change a drill has, waiting for the display after each: the first run
// with wrong answers, a review, an empty review, a retry aborted, back to the menu.
TEST_P(GapTest, WholeDrillNeverLeavesTheDisplayEmpty)
{
    const bool answer_screen = GetParam();
    start_program();
    auto* check = program_->host.window(ScreenKind::Menu2)->findChild<QCheckBox*>(QStringLiteral("Check1"));
    ASSERT_NE(check, nullptr);
    if (check->isChecked() != answer_screen) {
        check->click();
    }
    auto* list = program_->host.window(ScreenKind::Menu2)->findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(7);  // five words
    change(button(ScreenKind::Menu2, "Command1"), "選択");
    ASSERT_EQ(s().words.word_count, 5);
    answer_run("RWRWR");
    ASSERT_NE(program_->host.window(ScreenKind::frmSeiseki), nullptr);

    change(button(ScreenKind::frmSeiseki, "Command3"), "間違いのみ");
    answer_run("RR");
    ASSERT_NE(program_->host.window(ScreenKind::frmSeiseki), nullptr);
    // Nothing left to review: the results screen follows the results screen.
    change(button(ScreenKind::frmSeiseki, "Command3"), "間違いのみ (empty)");
    ASSERT_NE(program_->host.window(ScreenKind::frmSeiseki), nullptr);

    change(button(ScreenKind::frmSeiseki, "Command2"), "再挑戦");
    answer_run("W");
    change(button(ScreenKind::Form1, "Command11"), "中止");
    ASSERT_NE(program_->host.window(ScreenKind::frmSeiseki), nullptr);
    change(button(ScreenKind::frmSeiseki, "Command1"), "メニューへ");
    ASSERT_NE(program_->host.window(ScreenKind::Menu2), nullptr);

    // A second lesson, so that every screen is opened again from a kept window.
    list->setCurrentRow(7);
    change(button(ScreenKind::Menu2, "Command1"), "選択 again");
    answer_run("WRRRW");
    change(button(ScreenKind::frmSeiseki, "Command1"), "メニューへ again");
    expect_no_gap(answer_screen ? "whole drill, answer screen on" : "whole drill, answer screen off");
}

// Clicks faster than the display: the next input arrives before the previous screen has
// been shown. Several closed screens then wait together for the one that stays.
TEST_P(GapTest, ChangesFasterThanTheDisplayLeaveNoGap)
{
    const bool answer_screen = GetParam();
    start_program();
    program_->drill.state().check_each = answer_screen ? -1 : 0;
    auto* list = program_->host.window(ScreenKind::Menu2)->findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(4);  // 24 words
    change(button(ScreenKind::Menu2, "Command1"), "選択", true);
    answer_run(std::string(12, 'R'), true);
    wait_until_steady("twelve quick answers");
    answer_run(std::string(12, 'W'), true);
    change(button(ScreenKind::frmSeiseki, "Command2"), "再挑戦", true);
    wait_until_steady("the quick run");
    expect_no_gap(answer_screen ? "quick clicks, answer screen on" : "quick clicks, answer screen off");
}

INSTANTIATE_TEST_SUITE_P(AnswerScreen, GapTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "On" : "Off"); });

}  // namespace
}  // namespace soramina::display

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!soramina::display::on_xcb_platform("gap test")) {
        return 1;
    }
    soramina::prepare_application(app);
    return RUN_ALL_TESTS();
}
