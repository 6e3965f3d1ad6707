#include <QPointer>

#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

// Records, for every screen window shown, whether the given answer screen was still on
// screen at that moment.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QWidget* answer_screen) : answer_screen_(answer_screen) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

    struct Shown {
        QString title;
        bool answer_screen_visible;
    };
    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = dynamic_cast<ScreenWindow*>(watched);
        if (event->type() == QEvent::Show && window != nullptr && window != answer_screen_) {
            shown.push_back({window->windowTitle(), !answer_screen_.isNull() && answer_screen_->isVisible()});
        }
        return false;
    }

private:
    QPointer<QWidget> answer_screen_;
};

class ScreenOrderTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }
};

// "次へ" clicked on the real button: the next screen (question or results) must already be
// showing when the answer screen goes, so that the desktop never shows the program without
// a window between the two.
TEST_F(ScreenOrderTest, NextShowsTheFollowingScreenBeforeTheAnswerScreenGoes)
{
    struct Case {
        const char* answers_before;
        ScreenKind following;
    };
    for (const Case& c : {Case{"", ScreenKind::Form1}, Case{"RRRR", ScreenKind::frmSeiseki}}) {
        SCOPED_TRACE(c.answers_before);
        start_lesson(8, 0, true);
        play(c.answers_before);
        answer(true);
        ScreenWindow* answer_screen = window(ScreenKind::Form3);
        ASSERT_NE(answer_screen, nullptr);
        ShowWatcher watcher(answer_screen);
        click(button(ScreenKind::Form3, "Command1"));
        settle();
        ASSERT_NE(window(c.following), nullptr);
        ASSERT_EQ(watcher.shown.size(), 1U);
        EXPECT_EQ(watcher.shown.front().title, window(c.following)->windowTitle());
        EXPECT_TRUE(watcher.shown.front().answer_screen_visible) << "the answer screen went first";
        EXPECT_EQ(window(ScreenKind::Form3), nullptr);
        if (c.following == ScreenKind::frmSeiseki) {
            click(button(ScreenKind::frmSeiseki, "Command1"));
            settle();
        } else {
            click(button(ScreenKind::Form1, "Command11"));
            settle();
            click(button(ScreenKind::frmSeiseki, "Command1"));
            settle();
        }
    }
}

}  // namespace
}  // namespace soramina::testing
