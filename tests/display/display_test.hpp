#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>

namespace soramina::display {

// Whether Qt runs on an X display, which every display test watches; says why not on stderr.
inline bool on_xcb_platform(const char* test)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return true;
    }
    std::fprintf(stderr, "%s: needs the xcb platform on an X display, got %s\n", test,
                 qPrintable(QGuiApplication::platformName()));
    return false;
}

// Runs the event loop until done() holds, for at most timeout_ms: a bound for a display that
// never answers, not a time that is checked. Whether done() holds at the end.
template <typename Done>
bool wait_for(Done done, int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace soramina::display
