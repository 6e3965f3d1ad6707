#include "app/program.hpp"

#include "app/app_icon.hpp"
#include "screens/geometry.hpp"

namespace soramina {

void prepare_application(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    register_font_substitutions();
}

// The icon is decoded after the splash has been sent to the display, the logo when the splash is built.
Program::Program()
    : host(
          [] {
              QIcon icon = app_icon();
              QApplication::setWindowIcon(icon);
              return icon;
          },
          [] { return app_logo(); }),
      drill(host, store, random)
{
    host.attach(drill);
}

}  // namespace soramina
