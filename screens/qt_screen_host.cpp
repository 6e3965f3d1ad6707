#include "screens/qt_screen_host.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "screens/form1.hpp"
#include "screens/form3.hpp"
#include "screens/frm_seiseki.hpp"
#include "screens/frm_splash.hpp"
#include "screens/menu2.hpp"
#include "screens/x11_hints.hpp"

namespace soramina {
namespace {

QRect available_area()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The splash has no frame: its client area is what the pupil sees.
void centre_on_screen(QWidget* window)
{
    window->move(centred_frame_position(window->size(), available_area()));
}

bool is_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// Input that acts: a release alone does nothing on a page that did not see the press.
bool is_acting_input(QEvent::Type type)
{
    return is_input(type) && type != QEvent::MouseButtonRelease && type != QEvent::KeyRelease;
}

// The drill window speaks for its current page: its name and summary are the page's, so
// a screen reader says at a page change what it said when each screen was a window.
class DrillWindowAccessible final : public QAccessibleWidget {
public:
    explicit DrillWindowAccessible(DrillWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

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
        if (drill_window()->announcing_change()) {
            state.active = false;
        }
        return state;
    }

private:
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
    return nullptr;
}

void install_accessibility_once()
{
    static const bool installed = [] {
        QAccessible::installFactory(screens_accessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

QtScreenHost::QtScreenHost(QIcon window_icon, QPixmap logo)
    : window_icon_(std::move(window_icon)), logo_(std::move(logo))
{
    leaving_limit_.setSingleShot(true);
    leaving_limit_.setInterval(leaving_limit_ms);
    connect(&leaving_limit_, &QTimer::timeout, this, [this] { hide_leaving(); });
    qApp->installEventFilter(this);
    install_accessibility_once();
    clock_.start();
}

QtScreenHost::QtScreenHost(std::function<QIcon()> load_icon, std::function<QPixmap()> load_logo)
    : load_icon_(std::move(load_icon)), load_logo_(std::move(load_logo))
{
    leaving_limit_.setSingleShot(true);
    leaving_limit_.setInterval(leaving_limit_ms);
    connect(&leaving_limit_, &QTimer::timeout, this, [this] { hide_leaving(); });
    qApp->installEventFilter(this);
    install_accessibility_once();
    clock_.start();
}

QtScreenHost::~QtScreenHost()
{
    run_deferred_work();
    qApp->removeEventFilter(this);
    for (auto* windows : {&open_, &spare_}) {
        for (QPointer<ScreenWindow>& window : *windows) {
            delete window.data();
        }
    }
    for (auto* windows : {&leaving_, &cooling_}) {
        for (QPointer<ScreenWindow>& window : *windows) {
            delete window.data();
        }
    }
    delete drill_window_.data();
}

const QIcon& QtScreenHost::window_icon()
{
    if (load_icon_) {
        window_icon_ = load_icon_();
        load_icon_ = nullptr;
    }
    return window_icon_;
}

const QPixmap& QtScreenHost::logo()
{
    if (load_logo_) {
        logo_ = load_logo_();
        load_logo_ = nullptr;
    }
    return logo_;
}

ScreenWindow* QtScreenHost::create(ScreenKind kind)
{
    switch (kind) {
    case ScreenKind::frmSplash: return new frmSplash(*drill_, *this);
    case ScreenKind::Menu2: return new Menu2(*drill_, *this);
    case ScreenKind::Form1: return new Form1(*drill_, *this);
    case ScreenKind::Form3: return new Form3(*drill_, *this);
    case ScreenKind::frmSeiseki: return new frmSeiseki(*drill_, *this);
    }
    return nullptr;
}

// A kept window is hidden and was closed before the event loop last ran, so no input
// meant for its previous opening can still be on its way to it.
ScreenWindow* QtScreenHost::take_window(ScreenKind kind)
{
    ScreenWindow* window = spare_[slot(kind)];
    spare_[slot(kind)] = nullptr;
    if (window == nullptr) {
        window = create(kind);
        window->set_kind(kind);
    } else if (window->parentWidget() != nullptr) {
        // A page loads off the display: what it sets (texts, focus) must not reach the
        // window the pupil is using, nor a screen reader, before it is the current page.
        window->setParent(nullptr);
    }
    return window;
}

void QtScreenHost::open_screen(ScreenKind kind, bool modal)
{
    ScreenWindow* window = take_window(kind);
    open_[slot(kind)] = window;
    window->reopen();
    window->form_load();
    if (window->is_page()) {
        show_page(window);
        hide_leaving_if_replaced();
        return;
    }
    centre_on_screen(window);
    if (modal) {
        window->setWindowModality(Qt::ApplicationModal);
    }
    // The icon is decoded once the first screen is on its way to the display.
    const bool icon_ready = !load_icon_;
    if (icon_ready) {
        window->setWindowIcon(window_icon());
    }
    keep_out_of_task_bar(window, false);
    window->show();
    if (!icon_ready) {
        window->setWindowIcon(window_icon());
    }
    keep_out_of_task_bar(window, true);
    window->raise();
    window->activateWindow();
    hide_leaving_if_replaced();
    if (kind == ScreenKind::frmSplash) {
        prepare_after_splash_shows_ = true;
    }
    if (modal && open_[slot(kind)] == window) {
        QEventLoop loop;
        modal_loop_ = &loop;
        modal_kind_ = kind;
        loop.exec();
        modal_loop_ = nullptr;
    }
}

void QtScreenHost::close_screen(ScreenKind kind)
{
    ScreenWindow* window = open_[slot(kind)];
    if (window == nullptr) {
        return;
    }
    run_deferred_work();
    open_[slot(kind)] = nullptr;
    window->close_for_good();
    if (window->is_page()) {
        // The current page stays on the display, deaf, until the next page replaces it.
        if (drill_window_ == nullptr || drill_window_->page() != window) {
            window->hide();
            cool_down(window);
        }
    } else {
        // Still on the display for a moment, but no longer holding the others: the drill
        // window that replaces it must be able to take the keyboard. Made modeless, a shown
        // window Qt has counted as modal still holds every other (Qt Widgets takes modeless
        // as application-modal there) until it hides: Qt would hand each focus the window
        // manager gives the drill window back to it, and once it hides the drill window is
        // active, dropped and active again, which a screen reader announces twice. Modal
        // to its own window alone (it has no parent), it holds none.
        if (window->isModal()) {
            window->setWindowModality(Qt::NonModal);
            if (QWindow* handle = window->windowHandle()) {
                handle->setModality(Qt::WindowModal);
            }
            released_modal_ = window;
        }
        leaving_.emplace_back(window);
        leaving_limit_.start();
        hide_leaving_if_replaced();
    }
    if (modal_loop_ != nullptr && modal_kind_ == kind) {
        modal_loop_->quit();
    }
}

ScreenWindow* QtScreenHost::window(ScreenKind kind) const
{
    return open_[slot(kind)];
}

int QtScreenHost::leaving_count() const
{
    int count = 0;
    for (const QPointer<ScreenWindow>& window : leaving_) {
        count += window != nullptr;
    }
    return count;
}

ScreenWindow* QtScreenHost::open_window_of(const QWindow* handle) const
{
    for (const QPointer<ScreenWindow>& window : open_) {
        if (window != nullptr && window->isVisible() && window->window()->windowHandle() == handle) {
            return window;
        }
    }
    return nullptr;
}

// The leaving windows go once an open screen is on the display: mapped, and (when this
// is called from its exposure) painted.
void QtScreenHost::hide_leaving_if_replaced()
{
    if (leaving_.empty()) {
        return;
    }
    for (const QPointer<ScreenWindow>& window : open_) {
        if (window != nullptr && window->isVisible() && window->window()->windowHandle() != nullptr &&
            window->window()->windowHandle()->isExposed()) {
            queue_hide_leaving();
            return;
        }
    }
}

// The splash stays mapped, under the drill window that replaced it, for a while after that
// window has been painted, when a compositor draws the screen: a compositor may show a new window only some hundred
// milliseconds later (GNOME's mutter fades and zooms it in), and the desktop must not
// show through meanwhile. The drill window covers it, and it takes no input.
void QtScreenHost::queue_hide_leaving()
{
    if (hide_queued_) {
        return;
    }
    hide_queued_ = true;
    leaving_limit_.stop();
    // Without a compositor the X server shows the painted window at once.
    QTimer::singleShot(compositor_running() ? splash_linger_ms : 0, this, [this] {
        if (hide_queued_) {
            hide_leaving();
        }
    });
}

void QtScreenHost::hide_leaving()
{
    hide_queued_ = false;
    leaving_limit_.stop();
    std::vector<QPointer<ScreenWindow>> leaving;
    leaving.swap(leaving_);
    bool hid_active = false;
    for (QPointer<ScreenWindow>& window : leaving) {
        if (window != nullptr) {
            hid_active = hid_active || window->isActiveWindow();
            if (window == released_modal_) {
                // Qt forgets a modal window only as it hides while still modal.
                window->setWindowModality(Qt::ApplicationModal);
            }
            window->hide();
            keep_or_delete(window);
        }
    }
    // The activation asked for at opening may have gone to the closed screen still shown
    // (a modal one blocks the others while shown); the open screen takes the keys now.
    if (hid_active || QApplication::activeWindow() == nullptr) {
        for (const QPointer<ScreenWindow>& window : open_) {
            if (window != nullptr && window->isVisible()) {
                window->activateWindow();
            }
        }
    }
}

void QtScreenHost::keep_or_delete(ScreenWindow* window)
{
    const ScreenKind kind = window->kind();
    // The splash shows once; of the others one hidden window per kind is enough.
    if (kind != ScreenKind::frmSplash && spare_[slot(kind)] == nullptr) {
        spare_[slot(kind)] = window;
    } else {
        window->deleteLater();
    }
}

// Timed from the splash's first showing on the display, not from its opening: on a
// slow or busy computer, work done before that only delays the splash.
void QtScreenHost::prepare_drill_window()
{
    // The drill window is made while the splash shows, and the window manager is asked
    // for its frame: the menu then opens centred as a whole, title bar included.
    QTimer::singleShot(prepare_delay_ms, this, [this] { drill_window(); });
    // The question, answer and results pages are built while the pupil looks at the
    // splash, one at a time: their first opening is then as quick as any other. (The
    // menu is built when the splash has gone.)
    int delay = prepare_delay_ms;
    for (ScreenKind page : {ScreenKind::Form1, ScreenKind::Form3, ScreenKind::frmSeiseki}) {
        delay += prepare_delay_ms;
        QTimer::singleShot(delay, this, [this, page] { build_ahead(page); });
    }
}

DrillWindow* QtScreenHost::drill_window()
{
    if (drill_window_ == nullptr) {
        drill_window_ = new DrillWindow();
        drill_window_->setWindowIcon(window_icon());
        // The menu comes first, with a fixed border: the frame asked for is the one it will get.
        drill_window_->setFixedSize(twips_size(7410, 6180));
        // Made now, so the window manager can say what frame it will give it.
        drill_window_->winId();
        frame_sync_ = new FrameSync(drill_window_);
        frame_sync_->setParent(drill_window_);
        request_frame_extents(drill_window_);
        set_background_colour(drill_window_, drill_window_->palette().color(QPalette::Window).rgb());
    }
    return drill_window_;
}

void QtScreenHost::spoken_text_changed(ScreenWindow* page)
{
    if (drill_window_ == nullptr || drill_window_->page() != page) {
        return;
    }
    drill_window_->setWindowTitle(page->windowTitle());
    if (QAccessible::isActive()) {
        QAccessibleEvent name(drill_window_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleEvent description(drill_window_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

// A screen reader hears a page change as the window being left and entered again, which
// is what it heard when every screen was a window of its own: the window's name and
// summary, then the control with the focus.
void QtScreenHost::announce_window(bool active)
{
    if (!QAccessible::isActive()) {
        return;
    }
    drill_window_->set_announcing_change(!active);
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent event(drill_window_, changed);
    QAccessible::updateAccessibility(&event);
}

void QtScreenHost::show_page(ScreenWindow* page)
{
    DrillWindow* window = drill_window();
    ScreenWindow* previous = window->page();
    const bool shown = window->isVisible();
    const bool active = shown && window->isActiveWindow();
    // Input made up to now was meant for what the pupil saw before this change.
    for (std::size_t device = 0; device < input_clocks_.size(); ++device) {
        const InputClock& clock = input_clocks_[device];
        change_times_[device] = clock.last_time == 0
                                    ? 0
                                    : clock.last_time + static_cast<quint64>(clock_.elapsed() - clock.seen_ms);
    }
    // The control the page chose while it loaded (setParent forgets it).
    QPointer<QWidget> focus = page->focusWidget();
    if (active) {
        announce_window(false);
    }
    page->setParent(window);
    page->move(0, 0);
    window->set_page(page);
    window->setWindowTitle(page->windowTitle());
    place_drill_window(page);
    page->show();
    // Every page chooses its control while it loads; the page itself never takes the focus.
    Q_ASSERT(focus != nullptr && page->isAncestorOf(focus));
    if (focus != nullptr) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    if (active && QAccessible::isActive()) {
        // Entered again once the leaving has been told, with the focus inside, as a window
        // manager's activation would: then the focus again, for the screen reader to follow.
        QMetaObject::invokeMethod(
            this,
            [this, current = QPointer<ScreenWindow>(page)] {
                if (current == nullptr || drill_window_ == nullptr || drill_window_->page() != current) {
                    return;
                }
                announce_window(true);
                if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && current->isAncestorOf(focused)) {
                    QAccessibleEvent event(focused, QAccessible::Focus);
                    QAccessible::updateAccessibility(&event);
                }
            },
            Qt::QueuedConnection);
    }
    // Only now: had the old page still held the focus, hiding it would have moved the focus
    // through other controls first.
    if (previous != nullptr && previous != page) {
        previous->hide();
        if (previous->is_closed()) {
            cool_down(previous);
        }
    }
    if (!shown) {
        window->show();
        window->raise();
        window->activateWindow();
    } else if (active) {
        // The window stays active, so no activation comes: the page is activated as it
        // becomes current, from the event loop as an activation would be.
        QMetaObject::invokeMethod(
            this,
            [this, current = QPointer<ScreenWindow>(page)] {
                if (current != nullptr && !current->is_closed() && drill_window_ != nullptr &&
                    drill_window_->page() == current && drill_window_->isActiveWindow()) {
                    QEvent activate(QEvent::WindowActivate);
                    QCoreApplication::sendEvent(current, &activate);
                }
            },
            Qt::QueuedConnection);
    }
}

// The page's client size and border, and the whole frame centred on the available area:
// one move-and-resize, then the border's limits (which do not resize it again).
void QtScreenHost::place_drill_window(ScreenWindow* page)
{
    DrillWindow* window = drill_window_;
    const QSize client = page->designed_size();
    // The window manager's frame differs between a fixed and a sizable border (a grip, a
    // thicker edge): the one it gave this border before, else the one it gives now.
    const std::size_t border = page->sizable() ? 1 : 0;
    const QMargins frame = known_frames_[border].value_or(frame_extents(window).value_or(QMargins()));
    placed_frame_ = frame;
    placed_border_ = border;
    const QSize frame_size(client.width() + frame.left() + frame.right(), client.height() + frame.top() + frame.bottom());
    const QPoint frame_at = centred_frame_position(frame_size, available_area());
    const QRect client_rect(frame_at + QPoint(frame.left(), frame.top()), client);
    // Each page opens as its screen was designed: not maximised, at its own size.
    if (window->windowState() != Qt::WindowNoState) {
        window->setWindowState(Qt::WindowNoState);
    }
    const QSize least = page->sizable() ? QSize(0, 0) : client;
    const QSize most = page->sizable() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : client;
    if (window->minimumSize() != QSize(0, 0) || window->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) {
        if (window->minimumSize() != least || window->maximumSize() != most) {
            window->setMinimumSize(0, 0);
            window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    if (window->geometry() != client_rect) {
        // On the display the new place and size are shown with the new page painted in
        // them, not one frame before.
        if (window->isVisible() && frame_sync_ != nullptr) {
            frame_sync_->hold();
        }
        window->setGeometry(client_rect);
    }
    if (page->size() != client) {
        page->resize(client);
    }
    if (window->minimumSize() != least) {
        window->setMinimumSize(least);
    }
    if (window->maximumSize() != most) {
        window->setMaximumSize(most);
    }
}

void QtScreenHost::build_ahead(ScreenKind kind)
{
    // Only before the drill has begun: later, pages are made and kept as screens close.
    if (drill_ == nullptr || (drill_window_ != nullptr && drill_window_->page() != nullptr) ||
        spare_[slot(kind)] != nullptr || open_[slot(kind)] != nullptr) {
        return;
    }
    ScreenWindow* page = create(kind);
    page->set_kind(kind);
    // Styled now too, which a page otherwise is as it is first shown.
    page->ensurePolished();
    page->close_for_good();
    spare_[slot(kind)] = page;
}

// Placed with a frame the window manager then did not give (the first time of a border,
// or before it had said): placed again with the one it gave, which is kept for that border.
void QtScreenHost::check_frame()
{
    const std::optional<QMargins> frame = frame_extents(drill_window_);
    if (!frame.has_value()) {
        return;
    }
    known_frames_[placed_border_] = frame;
    if (*frame != placed_frame_) {
        place_drill_window(drill_window_->page());
    }
}

// A closed page is kept once the event loop has run: input still on its way to it then
// finds it hidden and disabled, and the next screen of its kind uses another page.
void QtScreenHost::cool_down(ScreenWindow* page)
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

// Keys and the pointer are timed apart: X gives both the server's time, but test tools
// and other platforms may count each on its own.
std::size_t QtScreenHost::device_of(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ? 0 : 1;
}

void QtScreenHost::note_input_time(const QEvent* event)
{
    const auto* input = static_cast<const QInputEvent*>(event);
    if (input->timestamp() != 0) {
        InputClock& clock = input_clocks_[device_of(event)];
        clock.last_time = input->timestamp();
        clock.seen_ms = clock_.elapsed();
    }
}

quint64 QtScreenHost::last_change_time(bool keys) const
{
    return change_times_[keys ? 0 : 1];
}

bool QtScreenHost::made_before_change(QObject* watched, const QEvent* event) const
{
    const quint64 change_time = change_times_[device_of(event)];
    if (change_time == 0 || drill_window_ == nullptr) {
        return false;
    }
    const quint64 made = static_cast<const QInputEvent*>(event)->timestamp();
    if (made == 0 || made > change_time) {
        return false;
    }
    if (watched == drill_window_->windowHandle()) {
        return true;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && widget->window() == drill_window_;
}

void QtScreenHost::before_next_input(std::function<void()> work)
{
    run_deferred_work();
    deferred_work_ = std::move(work);
}

void QtScreenHost::run_deferred_work()
{
    if (deferred_work_) {
        const std::function<void()> work = std::move(deferred_work_);
        deferred_work_ = nullptr;
        work();
    }
}

void QtScreenHost::end_program()
{
    if (end_program_) {
        end_program_();
    } else {
        // exit(), not quit(): quit() first asks every window to close, and screens refuse
        // close requests, so the program would never end.
        QCoreApplication::exit(0);
    }
}

bool QtScreenHost::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick && qobject_cast<QAbstractButton*>(watched) != nullptr) {
        return true;
    }
    if (is_input(type)) {
        if (is_acting_input(type) && made_before_change(watched, event)) {
            return true;
        }
        note_input_time(event);
    }
    if (deferred_work_ && is_input(type)) {
        run_deferred_work();
    }
    if (type == QEvent::Expose && watched->isWindowType()) {
        const auto* handle = static_cast<const QWindow*>(watched);
        if (prepare_after_splash_shows_ && handle->isExposed() && open_[slot(ScreenKind::frmSplash)] != nullptr &&
            open_window_of(handle) == open_[slot(ScreenKind::frmSplash)]) {
            prepare_after_splash_shows_ = false;
            prepare_drill_window();
        }
        if (handle->isExposed() && open_window_of(handle) != nullptr) {
            // Queued, so it runs after this exposure's paint has reached the display.
            if (deferred_work_) {
                QMetaObject::invokeMethod(this, [this] { run_deferred_work(); }, Qt::QueuedConnection);
            }
            if (!leaving_.empty()) {
                queue_hide_leaving();
            }
            if (drill_window_ != nullptr && handle == drill_window_->windowHandle() && drill_window_->page() != nullptr) {
                check_frame();
                // The splash still shown under it has the keyboard: the drill window takes it over.
                if (!leaving_.empty() && !focus_passed_) {
                    focus_passed_ = true;
                    pass_keyboard_focus(drill_window_);
                    // A window manager that keeps the keyboard on the splash while it is shown
                    // (KDE's) gets it out of the way soon: the keyboard matters more.
                    QTimer::singleShot(focus_wait_ms, this, [this] {
                        if (!leaving_.empty() && drill_window_ != nullptr &&
                            QGuiApplication::focusWindow() != drill_window_->windowHandle()) {
                            hide_leaving();
                        }
                    });
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace soramina
