#pragma once

#include <functional>

#include <QIcon>
#include <QPixmap>

namespace soramina {

// The program's window icon and the splash's logo, each decoded on first use: decoding
// them before the first screen is on its way to the display would only delay it.
class WindowArt {
public:
    WindowArt(std::function<QIcon()> load_icon, std::function<QPixmap()> load_logo);
    WindowArt(const QIcon& icon, const QPixmap& logo);

    const QIcon& icon();
    const QPixmap& logo();
    // Whether the icon has been decoded already.
    bool icon_ready() const { return !load_icon_; }

private:
    std::function<QIcon()> load_icon_;
    std::function<QPixmap()> load_logo_;
    QIcon icon_;
    QPixmap logo_;
};

}  // namespace soramina
