#include "screens/page_pool.hpp"

#include <QWindow>

#include "screens/screen_window.hpp"

namespace soramina {

PagePool::PagePool(Make make) : make_(std::move(make)) {}

PagePool::~PagePool()
{
    clear();
}

void PagePool::clear()
{
    for (auto* screens : {&open_, &spare_}) {
        for (QPointer<ScreenWindow>& screen : *screens) {
            delete screen.data();
        }
    }
    for (QPointer<ScreenWindow>& screen : cooling_) {
        delete screen.data();
    }
    cooling_.clear();
}

ScreenWindow* PagePool::open(ScreenKind kind) const
{
    return open_[slot(kind)];
}

ScreenWindow* PagePool::make(ScreenKind kind)
{
    ScreenWindow* screen = make_(kind);
    screen->set_kind(kind);
    return screen;
}

// A kept screen is hidden and was closed before the event loop last ran, so no input
// meant for its previous opening can still be on its way to it.
ScreenWindow* PagePool::take(ScreenKind kind)
{
    ScreenWindow* screen = spare_[slot(kind)];
    spare_[slot(kind)] = nullptr;
    if (screen == nullptr) {
        screen = make(kind);
    } else if (screen->parentWidget() != nullptr) {
        // A page loads off the display: what it sets (texts, focus) must not reach the
        // window the pupil is using, nor a screen reader, before it is the current page.
        screen->setParent(nullptr);
    }
    open_[slot(kind)] = screen;
    return screen;
}

ScreenWindow* PagePool::closed(ScreenKind kind)
{
    ScreenWindow* screen = open_[slot(kind)];
    open_[slot(kind)] = nullptr;
    return screen;
}

void PagePool::cool_down(ScreenWindow* page)
{
    cooling_.emplace_back(page);
    if (cooling_.size() == 1) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<QPointer<ScreenWindow>> cooled;
                cooled.swap(cooling_);
                for (QPointer<ScreenWindow>& page : cooled) {
                    if (page != nullptr && page->is_closed()) {
                        keep_or_delete(page);
                    }
                }
            },
            Qt::QueuedConnection);
    }
}

void PagePool::keep_or_delete(ScreenWindow* page)
{
    const ScreenKind kind = page->kind();
    // One hidden page per kind is enough.
    if (spare_[slot(kind)] == nullptr) {
        spare_[slot(kind)] = page;
    } else {
        page->deleteLater();
    }
}

void PagePool::build_ahead(ScreenKind kind)
{
    if (spare_[slot(kind)] != nullptr || open_[slot(kind)] != nullptr) {
        return;
    }
    ScreenWindow* page = make(kind);
    // Styled now too, which a page otherwise is as it is first shown.
    page->ensurePolished();
    page->close_for_good();
    spare_[slot(kind)] = page;
}

ScreenWindow* PagePool::open_in(const QWindow* handle) const
{
    for (const QPointer<ScreenWindow>& screen : open_) {
        if (screen != nullptr && screen->isVisible() && screen->window()->windowHandle() == handle) {
            return screen;
        }
    }
    return nullptr;
}

bool PagePool::open_one_exposed() const
{
    for (const QPointer<ScreenWindow>& screen : open_) {
        if (screen != nullptr && screen->isVisible() && screen->window()->windowHandle() != nullptr &&
            screen->window()->windowHandle()->isExposed()) {
            return true;
        }
    }
    return false;
}

void PagePool::activate_open() const
{
    for (const QPointer<ScreenWindow>& screen : open_) {
        if (screen != nullptr && screen->isVisible()) {
            screen->activateWindow();
        }
    }
}

}  // namespace soramina
