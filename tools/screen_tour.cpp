// Walks through every screen of the real program and saves a picture of each, for
// checking the look by eye: run it under a display (scripts/screen-tour does that
// with Xvfb and a window manager). Scores go to a temporary settings folder.
#include <cstdio>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/app_icon.hpp"
#include "engine/score.hpp"
#include "platform/qsettings_store.hpp"
#include "screens/geometry.hpp"
#include "screens/qt_screen_host.hpp"
#include "screens/screen_window.hpp"

namespace soramina {
namespace {

// Clicks the real widgets, found by object name, and lets the event loop run between clicks. The
// steps of run build on each other: each needs the screen that the step before it left open.
class Tour {
public:
    Tour(QString out_dir)
        : out_dir_(std::move(out_dir)), host_(WindowArt(app_icon(), app_logo())), drill_(host_, store_, random_)
    {
        host_.attach(drill_);
        // A request to end the program does nothing here, so the tour goes on to its last picture.
        host_.set_end_program_handler([] {});
    }

    void run()
    {
        // The modal splash is closed again before the call that opens it returns, so the timer
        // that takes its picture and closes it must be set before start_up.
        QTimer::singleShot(700, [this] {
            shoot("01-splash", ScreenKind::frmSplash);
            host_.close_screen(ScreenKind::frmSplash);
        });
        drill_.start_up();
        seed_scores();
        wait(300);
        menu_list()->setCurrentRow(0);
        wait(200);
        shoot("02-menu-je", ScreenKind::Menu2);
        find<QRadioButton>(ScreenKind::Menu2, "Option2")->click();
        wait(200);
        shoot("03-menu-ej", ScreenKind::Menu2);
        find<QRadioButton>(ScreenKind::Menu2, "Option1")->click();
        find<QCheckBox>(ScreenKind::Menu2, "Check1")->click();

        choose(4);  // lesson 5, 24 words
        shoot("04-question-long", ScreenKind::Form1);
        answer(true);
        shoot("05-answer-right", ScreenKind::Form3);
        next();
        answer(false);
        shoot("06-answer-wrong", ScreenKind::Form3);
        next();
        // An answer screen follows each question here and takes the place of Form1, so next must
        // run before the condition is tested again. After the last question it leads to the
        // results, which ends the loop.
        while (host_.window(ScreenKind::Form1) != nullptr) {
            answer(true);
            next();
        }
        shoot("07-results-pass", ScreenKind::frmSeiseki);

        find<QCheckBox>(ScreenKind::frmSeiseki, "Check1")->click();
        find<QPushButton>(ScreenKind::frmSeiseki, "Command2")->click();
        wait(200);
        // No answer screen comes between these questions, so Form1 stays open until the run is
        // over and next is not needed. Answers 0, 3, 6 and so on are right, about a third of them,
        // which is few enough to fail.
        for (int i = 0; host_.window(ScreenKind::Form1) != nullptr; ++i) {
            answer(i % 3 == 0);
        }
        shoot("08-results-fail", ScreenKind::frmSeiseki);
        find<QPushButton>(ScreenKind::frmSeiseki, "Command1")->click();
        wait(300);

        choose(7);  // lesson 8, five words
        shoot("09-question-short", ScreenKind::Form1);
        while (host_.window(ScreenKind::Form1) != nullptr) {
            answer(true);
        }
        shoot("10-results-perfect", ScreenKind::frmSeiseki);
        // With no wrong answer in the run, Command3 leads to no question, and frmSeiseki is the
        // screen to be shot again.
        find<QPushButton>(ScreenKind::frmSeiseki, "Command3")->click();
        wait(300);
        shoot("11-results-all-correct", ScreenKind::frmSeiseki);
        find<QPushButton>(ScreenKind::frmSeiseki, "Command1")->click();
        wait(300);

        find<QRadioButton>(ScreenKind::Menu2, "Option2")->click();
        menu_list()->setCurrentRow(3);
        // A click flips the box and does not set it, so its new state depends on the one it had.
        // The loop below works with or without answer screens, as next does nothing when there is
        // none.
        find<QCheckBox>(ScreenKind::Menu2, "Check1")->click();
        choose(3);  // lesson 4 in ej
        for (int i = 0; host_.window(ScreenKind::Form1) != nullptr; ++i) {
            if (i == 2) {
                shoot("12-question-ej", ScreenKind::Form1);
            }
            // Answers 1, 5, 9 and so on are wrong, the rest right.
            answer(i % 4 != 1);
            next();
        }
        shoot("13-results-ej", ScreenKind::frmSeiseki);
        find<QPushButton>(ScreenKind::frmSeiseki, "Command1")->click();
        wait(300);
        // The lesson just drilled is selected again, so that the menu is shot with its new score.
        menu_list()->setCurrentRow(3);
        wait(200);
        shoot("14-menu-ej-after", ScreenKind::Menu2);
    }

private:
    template <class T>
    T* find(ScreenKind kind, const char* name)
    {
        // The screen must be open, as window gives null for one that is not. The type must fit as
        // well as the name, or findChild gives null.
        return host_.window(kind)->findChild<T*>(QString::fromLatin1(name));
    }
    QListWidget* menu_list() { return find<QListWidget>(ScreenKind::Menu2, "List1"); }

    void seed_scores()
    {
        const ProductInfo& info = drill_.state().catalogue.product_info;
        // Five scores fill lesson 1's record, which holds no more than five entries, and cover
        // one, two and three digits.
        for (std::int16_t score : {70, 90, 85, 100, 5}) {
            save_score(store_, info, 1, u"je", score);
        }
        save_score(store_, info, 6, u"je", 100);
        save_score(store_, info, 14, u"je", 45);
        save_score(store_, info, 14, u"je", 80);
        save_score(store_, info, 2, u"ej", 60);
        save_score(store_, info, 16, u"ej", 100);
        // A damaged record is shown by the same cut-and-pad rules.
        store_.save_setting(u"kavora_vexotazu", u"rec_je", u"pr16", u"壊れた記録がここに入っています");
    }

    void choose(int row)
    {
        // Rows count from 0, so lesson 5 is row 4. The row has to be current before Command1
        // starts the drill.
        menu_list()->setCurrentRow(row);
        find<QPushButton>(ScreenKind::Menu2, "Command1")->click();
        wait(300);
    }

    void answer(bool right)
    {
        const DrillState& s = drill_.state();
        // question_no counts from 1 and the list from 0: question 1 reads entry 0.
        const QString right_answer = qstr(s.words.answer_list[static_cast<std::size_t>(s.question_no - 1)]);
        for (int k = 1; k <= 10; ++k) {
            auto* button = find<QPushButton>(ScreenKind::Form1, ("Command" + std::to_string(k)).c_str());
            // Takes the first button whose text matches, or for a wrong answer the first that
            // differs: button 1, or a later one when button 1 shows the right answer.
            if ((button->text() == right_answer) == right) {
                button->click();
                wait(150);
                // The click may have closed the question screen, so no further button is looked
                // up.
                return;
            }
        }
    }

    void next()
    {
        // Does nothing without an answer screen, so it can follow any answer.
        if (host_.window(ScreenKind::Form3) != nullptr) {
            find<QPushButton>(ScreenKind::Form3, "Command1")->click();
            wait(150);
        }
    }

    static void wait(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        // Events are handled while the time passes; a plain sleep would hold up painting, timers
        // and the opening of screens.
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    void shoot(const char* name, ScreenKind kind)
    {
        // Gives the window time to be placed and painted before the screen is copied.
        wait(250);
        QWidget* window = host_.window(kind);
        if (window == nullptr) {
            std::fprintf(stderr, "screen %s not open\n", name);
            return;
        }
        // A page sits inside the drill window: the picture is of the window that holds it.
        const QRect frame = window->window()->frameGeometry().adjusted(-12, -12, 12, 12);
        // Copies that part of the display itself, so the window manager's title bar and border are
        // in the picture. With the margin of 12 on each side, a frame of 400 by 300 gives 424 by
        // 324.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                                                          frame.height());
        shot.save(QDir(out_dir_).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    QString out_dir_;
    QtScreenHost host_;
    QSettingsStore store_;
    ClockSeededRandom random_;
    // Declared last: its constructor takes the three members above, which must be built before it
    // and outlive it.
    Drill drill_;
};

}  // namespace
}  // namespace soramina

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Screens open and close throughout the tour, and a moment without windows must not make the
    // application quit.
    app.setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_tour OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir config;
    // Must come before the Tour is made, since a path set here counts only for QSettings objects
    // created later. The folder is declared before the tour and so is removed after it.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    soramina::register_font_substitutions();
    QApplication::setWindowIcon(soramina::app_icon());
    soramina::Tour tour(QString::fromLocal8Bit(argv[1]));
    // There is no app.exec: run handles events itself in wait.
    tour.run();
    return 0;
}
