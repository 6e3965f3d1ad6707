#include "app/program.hpp"

#include <future>

#include "app/app_icon.hpp"
#include "screens/geometry.hpp"

namespace soramina {
namespace {

// The logo is decoded on a second thread while the splash lays out its texts, the
// longest part of the start-up; the splash takes it when it places the logo.
std::function<QPixmap()> logo_decoded_meanwhile()
{
    std::shared_future<QImage> image = std::async(std::launch::async, [] { return app_logo_image(); }).share();
    return [image] { return QPixmap::fromImage(image.get()); };
}

}  // namespace

void prepare_application(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    register_font_substitutions();
}

// The icon is decoded after the splash has been sent to the display.
Program::Program()
    : host(
          [] {
              QIcon icon = app_icon();
              QApplication::setWindowIcon(icon);
              return icon;
          },
          logo_decoded_meanwhile()),
      drill(host, store, random)
{
    host.attach(drill);
}

}  // namespace soramina
