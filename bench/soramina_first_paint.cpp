// The program's start-up exactly as main() runs it (command line, one program per
// user, application, drill), ending the process right after the splash screen's
// first paint. The splash opens modally inside start_up(), so the exit happens from
// the splash's own event loop.
#include <QApplication>

#include "app/start.hpp"
#include "first_paint_exit.hpp"
#include "screens/frm_splash.hpp"

int main(int argc, char* argv[])
{
    soramina::bench::ExitAfterFirstPaint exit_after_paint([](QObject* watched) {
        return dynamic_cast<soramina::frmSplash*>(watched) != nullptr;
    });
    return soramina::run_soramina(argc, argv, [&exit_after_paint](QApplication& app) {
        app.installEventFilter(&exit_after_paint);
    });
}
