#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace soramina {

// The windows' icon, at 16 and 32 pixels. Every window sends its icon to the
// display server when it opens, so it carries only the sizes title bars use.
QIcon app_icon();

// The same picture at 256 pixels, for the splash screen's logo.
QPixmap app_logo();
// The logo as a label scaling it to device_size draws it (premultiplied, smoothly
// scaled), made ahead: decoding and scaling it are safe on any thread.
QImage app_logo_image(QSize device_size);

}  // namespace soramina
