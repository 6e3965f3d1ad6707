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
    // Loading the speech engine takes a few hundred milliseconds: do it while the splash
    // is up (it stays for seconds), after it has painted, rather than at the first answer.
    QTimer::singleShot(speaker_load_delay_ms, &host, [this] { speaker.prepare(); });
}

Program::~Program()
{
    Form3::set_speaker(nullptr);
}

}  // namespace soramina
