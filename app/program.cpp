#include "app/program.hpp"

#include "app/app_icon.hpp"
#include "screens/geometry.hpp"

namespace soramina {

void prepare_application(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    register_font_substitutions();
    QApplication::setWindowIcon(app_icon());
}

Program::Program() : host(QApplication::windowIcon(), app_logo()), drill(host, store, random)
{
    host.attach(drill);
}

}  // namespace soramina
