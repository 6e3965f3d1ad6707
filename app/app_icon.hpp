#pragma once

#include <QIcon>

namespace soramina {

// The program's icon at 16, 32 and 256 pixels, from the built-in resources.
QIcon app_icon();

}  // namespace soramina
