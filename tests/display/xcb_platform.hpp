#pragma once

#include <QGuiApplication>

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

}  // namespace soramina::display
