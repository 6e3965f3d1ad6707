// The floor for start-up: the smallest Qt Widgets program that shows one window with
// one Japanese label (so it loads the CJK fonts too) and exits right after that
// window's first paint.
#include <QApplication>
#include <QLabel>

#include "first_paint_exit.hpp"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("ソラミナ"));
    soramina::bench::ExitAfterFirstPaint exit_after_paint([&label](QObject* watched) { return watched == &label; });
    app.installEventFilter(&exit_after_paint);
    label.show();
    return QApplication::exec();
}
