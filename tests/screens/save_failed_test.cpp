// A score that cannot be saved: the results screen says so in free space, a screen
// reader hears it with the score, a teacher finds the file and the reason on stderr,
// and the drill goes on.

#include <unistd.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "screen_test_support.hpp"

namespace soramina::testing {
namespace {

const QString not_saved = QStringLiteral("点数を保存できませんでした。先生に知らせてください。");

// What the process writes to stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

class SaveFailedTest : public ScreenTest {
protected:
    void SetUp() override { start_program(); }

    QString ini_path() const { return config_dir.filePath(QStringLiteral("kavora_vexotazu.ini")); }

    // Every control of the results screen but the message, by name.
    std::map<QString, QRect> layout() const
    {
        std::map<QString, QRect> rects;
        for (QWidget* control : window(ScreenKind::frmSeiseki)->findChildren<QWidget*>()) {
            if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_")) &&
                control->objectName() != QLatin1String("lblNotSaved")) {
                rects[control->objectName()] = control->geometry();
            }
        }
        return rects;
    }

    QLabel* message() const { return label(ScreenKind::frmSeiseki, "lblNotSaved"); }
};

TEST_F(SaveFailedTest, ResultsSayTheScoreWasNotSavedAndTheDrillGoesOn)
{
    start_lesson(8);
    play("RRRRW");
    settle();
    ASSERT_EQ(stored(u"rec_je", u"pr08"), u" 80:");
    EXPECT_FALSE(message()->isVisible()) << "a saved score needs no message";
    const std::map<QString, QRect> designed = layout();

    // A folder where the score file should be: the save of the retry fails.
    ASSERT_TRUE(QFile::rename(ini_path(), config_dir.filePath(QStringLiteral("kept.ini"))));
    ASSERT_TRUE(QDir().mkpath(ini_path()));
    StderrCapture captured;
    click(button(ScreenKind::frmSeiseki, "Command2"));
    settle();
    play("RRRRR");
    settle();

    ScreenWindow* results = window(ScreenKind::frmSeiseki);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label5")->text(), QStringLiteral("合格です！"));
    ASSERT_TRUE(message()->isVisible());
    EXPECT_EQ(message()->text(), not_saved);
    // In free space, inside the window, with every other control where it was.
    EXPECT_EQ(layout(), designed);
    EXPECT_TRUE(results->rect().contains(message()->geometry()));
    for (const auto& [name, rect] : designed) {
        if (results->findChild<QWidget*>(name)->isVisible()) {
            EXPECT_FALSE(rect.intersects(message()->geometry())) << name.toStdString();
        }
    }
    EXPECT_GE(message()->width(), message()->sizeHint().width() / 2) << "two lines at most";
    EXPECT_LE(message()->heightForWidth(message()->width()), message()->height()) << "the text is cut off";
    // Heard with the score, whenever the screen reader asks.
    EXPECT_EQ(results->accessibleDescription(), QStringLiteral("得点：100点 合格です！ ") + not_saved);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(message())->text(QAccessible::Name), not_saved);

    // A line for a teacher: the file and the reason.
    const QString said = captured.text();
    EXPECT_TRUE(said.contains(QStringLiteral("点数を保存できませんでした: ") + ini_path() + QStringLiteral(": ") +
                              QString::fromLocal8Bit(std::strerror(EISDIR))))
        << said.toStdString();

    // The drill goes on; once the folder is gone again, the next save works and the
    // message is gone with it.
    QDir(ini_path()).removeRecursively();
    ASSERT_TRUE(QFile::rename(config_dir.filePath(QStringLiteral("kept.ini")), ini_path()));
    click(button(ScreenKind::frmSeiseki, "Command2"));
    settle();
    play("RRRWW");
    settle();
    EXPECT_FALSE(message()->isVisible());
    EXPECT_EQ(window(ScreenKind::frmSeiseki)->accessibleDescription(), QStringLiteral("得点：60点 不合格です！"));
    EXPECT_EQ(stored(u"rec_je", u"pr08"), u" 60: 80:");
    click(button(ScreenKind::frmSeiseki, "Command1"));
    settle();
    ASSERT_NE(window(ScreenKind::Menu2), nullptr);
    EXPECT_TRUE(window(ScreenKind::Menu2)
                    ->findChild<QListWidget*>(QStringLiteral("List1"))
                    ->item(7)
                    ->text()
                    .contains(QStringLiteral(" 60: 80:")));
}

}  // namespace
}  // namespace soramina::testing
