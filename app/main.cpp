#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

#include "app/command_line.hpp"
#include "app/program.hpp"
#include "app/single_instance.hpp"

int main(int argc, char* argv[])
{
    if (const auto status = soramina::handle_command_line(argc, argv, stdout, stderr)) {
        return *status;
    }

    // One program per user: a second start brings the first to the front and
    // ends without opening a window or a connection to the display.
    soramina::SingleInstance instance(soramina::SingleInstance::runtime_folder());
    if (!instance.first()) {
        QCoreApplication core(argc, argv);
        constexpr int wait_ms = 3000;
        if (!instance.ask_first_to_front(wait_ms)) {
            std::fputs("soramina: すでに起動しているソラミナが応答しません。\n", stderr);
        }
        return 0;
    }

    QApplication app(argc, argv);
    soramina::prepare_application(app);
    instance.listen(soramina::bring_windows_to_front);
    soramina::Program program;
    program.drill.start_up();
    return QApplication::exec();
}
