#include <QApplication>

#include "app/program.hpp"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    soramina::prepare_application(app);
    soramina::Program program;
    program.drill.start_up();
    return QApplication::exec();
}
