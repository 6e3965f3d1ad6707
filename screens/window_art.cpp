/*
 * Runs each loader at the first request for its picture and keeps the result for later calls.
 */
#include "screens/window_art.hpp"

namespace soramina {

WindowArt::WindowArt(std::function<QIcon()> load_icon, std::function<QPixmap()> load_logo)
    : load_icon_(std::move(load_icon)), load_logo_(std::move(load_logo))
{
}

WindowArt::WindowArt(const QIcon& icon, const QPixmap& logo) : icon_(icon), logo_(logo) {}

const QIcon& WindowArt::icon()
{
    if (load_icon_) {
        icon_ = load_icon_();
        // An empty loader marks the icon as loaded, which is what icon_ready() tests.
        load_icon_ = nullptr;
    }
    return icon_;
}

const QPixmap& WindowArt::logo()
{
    if (load_logo_) {
        logo_ = load_logo_();
        load_logo_ = nullptr;
    }
    return logo_;
}

}  // namespace soramina
