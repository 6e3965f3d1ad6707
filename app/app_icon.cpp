#include "app/app_icon.hpp"

#include <QImageReader>

namespace soramina {
namespace {

QImage load_png_image(const char* size)
{
    // The format is known: detecting it would load every image plugin, which
    // costs a visible part of the start-up.
    QImageReader reader(QStringLiteral(":/icons/soramina-%1.png").arg(QLatin1String(size)), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap load_png(const char* size)
{
    return QPixmap::fromImage(load_png_image(size));
}

}  // namespace

QIcon app_icon()
{
    QIcon icon;
    icon.addPixmap(load_png("16"));
    icon.addPixmap(load_png("32"));
    return icon;
}

QPixmap app_logo()
{
    return load_png("256");
}

QImage app_logo_image(QSize device_size)
{
    // The same steps as a label with scaled contents takes at its first paint: the
    // pixmap's premultiplied format, then a smooth scale to the label's device size.
    return load_png_image("256")
        .convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace soramina
