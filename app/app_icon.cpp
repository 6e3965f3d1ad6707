#include "app/app_icon.hpp"

namespace soramina {

QIcon app_icon()
{
    QIcon icon;
    for (const char* size : {"16", "32", "256"}) {
        icon.addFile(QStringLiteral(":/icons/soramina-%1.png").arg(QLatin1String(size)));
    }
    return icon;
}

}  // namespace soramina
