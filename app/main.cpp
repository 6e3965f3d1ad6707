#include <QApplication>

#include "app/app_icon.hpp"
#include "engine/drill.hpp"
#include "platform/qsettings_store.hpp"
#include "screens/geometry.hpp"
#include "screens/qt_screen_host.hpp"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Screens come and go at every transition; only "終了" ends the program.
    app.setQuitOnLastWindowClosed(false);
    soramina::register_font_substitutions();
    const QIcon icon = soramina::app_icon();
    QApplication::setWindowIcon(icon);

    soramina::QtScreenHost host(icon);
    soramina::QSettingsStore store;
    soramina::ClockSeededRandom random;
    soramina::Drill drill(host, store, random);
    host.attach(drill);

    drill.start_up();
    return QApplication::exec();
}
