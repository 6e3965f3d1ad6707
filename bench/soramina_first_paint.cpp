// The program's start-up exactly as main() runs it, ending the process right after
// the splash screen's first paint. The splash opens modally inside start_up(), so
// the exit happens from the splash's own event loop.
#include <QApplication>

#include "app/program.hpp"
#include "first_paint_exit.hpp"
#include "screens/frm_splash.hpp"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    soramina::bench::ExitAfterFirstPaint exit_after_paint(
        [](QObject* watched) { return dynamic_cast<soramina::frmSplash*>(watched) != nullptr; });
    app.installEventFilter(&exit_after_paint);

    soramina::prepare_application(app);
    soramina::Program program;
    program.drill.start_up();
    return QApplication::exec();
}
