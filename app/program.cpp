#include "app/program.hpp"

#include <QTimer>

#include "app/app_icon.hpp"
#include "screens/form3.hpp"
#include "screens/geometry.hpp"

namespace soramina {
namespace {

constexpr int speaker_load_delay_ms = 500;

}  // namespace

void prepare_application(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    register_font_substitutions();
    QApplication::setWindowIcon(app_icon());
}

Program::Program() : host(QApplication::windowIcon(), app_logo()), drill(host, store, random)
{
    host.attach(drill);
    Form3::set_speaker(&speaker);
    // The speech engines load in the background; starting after the splash has painted
    // keeps their work out of the program's first paint.
    QTimer::singleShot(speaker_load_delay_ms, &host, [this] { speaker.prepare(); });
}

Program::~Program()
{
    Form3::set_speaker(nullptr);
}

}  // namespace soramina
