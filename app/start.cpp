#include "app/start.hpp"

#include <QApplication>

#include <cstdio>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "app/command_line.hpp"
#include "app/program.hpp"
#include "app/single_instance.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina {

int run_soramina(int argc, char* argv[], const std::function<void(QApplication&)>& before_start)
{
    const CommandLine command = handle_command_line(argc, argv, stdout, stderr);
    if (command.exit_status) {
        return *command.exit_status;
    }

    // One program per user: a second start brings the first to the front and
    // ends without opening a window or a connection to the display.
    SingleInstance instance(SingleInstance::runtime_folder());
    const auto say = [](const QString& text) { std::fputs(("soramina: " + text + "\n").toUtf8().constData(), stderr); };
    if (instance.folder().isEmpty()) {
        say(QStringLiteral("二重起動を防げません：%1。").arg(instance.problem()));
    }
    if (!instance.first()) {
        constexpr int wait_ms = 3000;
        if (!instance.ask_first_to_front(wait_ms)) {
            say(instance.failure() + QStringLiteral("。"));
        }
        return 0;
    }

    // Reading the system's font configuration is the largest single step before the
    // splash can be sized. It runs on a second thread while the application connects
    // to the display, and is done before the toolkit asks for a font (fontconfig's
    // set-up is safe to start from any thread).
    std::thread font_configuration([] { FcInit(); });
    prefer_x11_under_wayland();
    prefer_plain_image_transfer();
    QApplication app(argc, argv);
    font_configuration.join();
    prepare_application(app);
    const QString not_listening = instance.listen(bring_windows_to_front);
    if (!not_listening.isEmpty()) {
        say(QStringLiteral("次の起動からこのソラミナを前に出せません：%1。").arg(not_listening));
    }
    if (before_start) {
        before_start(app);
    }
    Program program;
    offer_books(program.drill, command.book_file);
    program.drill.start_up();
    return QApplication::exec();
}

}  // namespace soramina
