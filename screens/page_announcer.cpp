/*
 * Makes the drill window answer accessibility queries with its current page's texts, and reports
 * page changes as the window turning inactive and then active. The constructor installs a factory
 * that supplies the two interface classes below. For a change, leaving() comes first and sets a
 * flag on the window that state() reads; entering_later() queues the second half, which clears the
 * flag and repeats the focus. The announcements are skipped while accessibility is inactive.
 */
#include "screens/page_announcer.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

#include "screens/drill_window.hpp"
#include "screens/screen_window.hpp"

namespace soramina {
namespace {

class DrillWindowAccessible final : public QAccessibleWidget {
public:
    explicit DrillWindowAccessible(DrillWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    // The page is looked up at each query, so nothing here needs updating when it changes. Without
    // a page, Qt's own answer is used.
    QString text(QAccessible::Text t) const override
    {
        const ScreenWindow* page = drill_window()->page();
        if (page != nullptr && t == QAccessible::Name) {
            return page->spoken_name();
        }
        if (page != nullptr && t == QAccessible::Description) {
            return page->spoken_description();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The window usually keeps the real activation during a page change, so Qt would still
        // report it as active, contradicting the event just sent. The flag hides that until the
        // page is entered.
        if (drill_window()->announcing_change()) {
            state.active = false;
        }
        return state;
    }

private:
    // The cast holds because the constructor accepts nothing but a DrillWindow.
    DrillWindow* drill_window() const { return static_cast<DrillWindow*>(widget()); }
};

// A page is only a holder of controls: its name and summary are spoken as the window's.
class PageAccessible final : public QAccessibleWidget {
public:
    explicit PageAccessible(ScreenWindow* page) : QAccessibleWidget(page, QAccessible::Client) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Description) {
            return {};
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* screens_accessible(const QString& /*class_name*/, QObject* object)
{
    if (auto* window = dynamic_cast<DrillWindow*>(object)) {
        return new DrillWindowAccessible(window);
    }
    if (auto* page = dynamic_cast<ScreenWindow*>(object); page != nullptr && page->is_page()) {
        return new PageAccessible(page);
    }
    // Null leaves the object to Qt's other factories and defaults; this includes a ScreenWindow
    // that is not a page.
    return nullptr;
}

}  // namespace

PageAnnouncer::PageAnnouncer()
{
    // A static local, so the factory is installed once per process however many announcers are
    // made.
    static const bool installed = [] {
        QAccessible::installFactory(screens_accessible);
        return true;
    }();
    (void)installed;
}

void PageAnnouncer::announce(DrillWindow* window, bool active)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // Set before the event goes out, because whoever handles the event may ask for state() at
    // once.
    window->set_announcing_change(!active);
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true for leaving and entering alike;
    // the value itself comes from state().
    changed.active = true;
    QAccessibleStateChangeEvent event(window, changed);
    QAccessible::updateAccessibility(&event);
}

void PageAnnouncer::leaving(DrillWindow* window)
{
    announce(window, false);
}

void PageAnnouncer::entering_later(DrillWindow* window, ScreenWindow* page)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // Either object may be deleted, or another page shown, before the queued call runs. The
    // QPointers and the comparison with page() then make it do nothing, so of several quick
    // changes the outdated ones stay silent. With this as context, the call is also dropped if the
    // announcer is destroyed.
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<DrillWindow>(window), current = QPointer<ScreenWindow>(page)] {
            if (current == nullptr || window == nullptr || window->page() != current) {
                return;
            }
            announce(window, true);
            // Focus outside the page, or none at all, is not repeated.
            if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && current->isAncestorOf(focused)) {
                QAccessibleEvent event(focused, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        },
        Qt::QueuedConnection);
}

void PageAnnouncer::spoken_text_changed(DrillWindow* window)
{
    // Done whether or not accessibility is active; the two events after it are for assistive
    // technology alone.
    window->take_page_caption();
    if (QAccessible::isActive()) {
        QAccessibleEvent name(window, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleEvent description(window, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

}  // namespace soramina
