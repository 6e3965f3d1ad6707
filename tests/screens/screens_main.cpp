/*
 * Sets up Qt once for the whole test binary, then runs the tests inside that single application.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>

#include "screens/geometry.hpp"

namespace {

QtMessageHandler previous_handler = nullptr;

// The offscreen platform cannot raise windows; say nothing about it.
void quiet_offscreen_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support raise()"))) {
        return;
    }
    if (previous_handler != nullptr) {
        previous_handler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // Screen tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to happen before QApplication is built, which is when Qt chooses its platform; a
        // value set outside wins.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    previous_handler = qInstallMessageHandler(quiet_offscreen_messages);
    QApplication app(argc, argv);
    // Closing the last window between two screens must not make Qt quit.
    app.setQuitOnLastWindowClosed(false);
    soramina::register_font_substitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
