#include "app/program.hpp"

#include <future>
#include <QTimer>

#include "app/app_icon.hpp"
#include "screens/frm_splash.hpp"
#include "screens/geometry.hpp"

namespace soramina {
namespace {

// The logo is decoded and scaled to its place on a second thread while the splash
// lays out its texts, the longest part of the start-up; the splash takes it when it
// places the logo, and its first paint has nothing left to scale.
std::function<QPixmap()> logo_decoded_meanwhile()
{
    const qreal ratio = qApp->devicePixelRatio();
    const QSize device_size = frmSplash::logo_size() * ratio;
    std::shared_future<QImage> image =
        std::async(std::launch::async, [device_size] { return app_logo_image(device_size); }).share();
    return [image, ratio] {
        QPixmap logo = QPixmap::fromImage(image.get());
        logo.setDevicePixelRatio(ratio);
        return logo;
    };
}

constexpr int speaker_load_delay_ms = 500;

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
    host.set_speaker(&speaker);
    // The speech engines load in the background; starting after the splash has painted
    // keeps their work out of the program's first paint.
    QTimer::singleShot(speaker_load_delay_ms, &host, [this] { speaker.prepare(); });
}

Program::~Program()
{
    host.set_speaker(nullptr);
}

}  // namespace soramina
