#include "screens/qt_screen_host.hpp"

#include <QAbstractButton>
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

namespace soramina {
namespace {

void centre_on_screen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->geometry())
                     .topLeft());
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

}  // namespace

QtScreenHost::QtScreenHost(QIcon window_icon, QPixmap logo)
    : window_icon_(std::move(window_icon)), logo_(std::move(logo))
{
    leaving_limit_.setSingleShot(true);
    leaving_limit_.setInterval(leaving_limit_ms);
    connect(&leaving_limit_, &QTimer::timeout, this, [this] { hide_leaving(); });
    qApp->installEventFilter(this);
}

QtScreenHost::QtScreenHost(std::function<QIcon()> load_icon, std::function<QPixmap()> load_logo)
    : load_icon_(std::move(load_icon)), load_logo_(std::move(load_logo))
{
    leaving_limit_.setSingleShot(true);
    leaving_limit_.setInterval(leaving_limit_ms);
    connect(&leaving_limit_, &QTimer::timeout, this, [this] { hide_leaving(); });
    qApp->installEventFilter(this);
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
    for (QPointer<ScreenWindow>& window : leaving_) {
        delete window.data();
    }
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
    }
    return window;
}

void QtScreenHost::open_screen(ScreenKind kind, bool modal)
{
    ScreenWindow* window = take_window(kind);
    open_[slot(kind)] = window;
    window->reopen();
    window->form_load();
    centre_on_screen(window);
    if (modal) {
        window->setWindowModality(Qt::ApplicationModal);
    }
    // The icon is decoded once the first screen is on its way to the display.
    const bool icon_ready = !load_icon_;
    if (icon_ready) {
        window->setWindowIcon(window_icon());
    }
    window->show();
    if (!icon_ready) {
        window->setWindowIcon(window_icon());
    }
    window->raise();
    window->activateWindow();
    hide_leaving_if_replaced();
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
    leaving_.emplace_back(window);
    leaving_limit_.start();
    hide_leaving_if_replaced();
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
        if (window != nullptr && window->windowHandle() == handle) {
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
        if (window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
            window->windowHandle()->isExposed()) {
            queue_hide_leaving();
            return;
        }
    }
}

// From the event loop: the exposure that triggers it has by then been painted and flushed.
void QtScreenHost::queue_hide_leaving()
{
    if (hide_queued_) {
        return;
    }
    hide_queued_ = true;
    QMetaObject::invokeMethod(this, [this] { hide_leaving(); }, Qt::QueuedConnection);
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

bool QtScreenHost::is_key_repeat(const QKeyEvent& press) const
{
    return press.isAutoRepeat()
           || (press.key() == last_released_key_ && press.timestamp() == last_release_time_ && press.timestamp() != 0);
}

bool QtScreenHost::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyRelease) {
        // Every window sees the same keyboard: a held key's repeats go on to the next screen.
        const auto* release = static_cast<const QKeyEvent*>(event);
        last_released_key_ = release->key();
        last_release_time_ = release->timestamp();
    }
    if (type == QEvent::MouseButtonDblClick && qobject_cast<QAbstractButton*>(watched) != nullptr) {
        return true;
    }
    if (deferred_work_ && is_input(type)) {
        run_deferred_work();
    }
    if (type == QEvent::Expose && watched->isWindowType()) {
        const auto* handle = static_cast<const QWindow*>(watched);
        if (handle->isExposed() && open_window_of(handle) != nullptr) {
            // Queued, so it runs after this exposure's paint has reached the display.
            if (deferred_work_) {
                QMetaObject::invokeMethod(this, [this] { run_deferred_work(); }, Qt::QueuedConnection);
            }
            if (!leaving_.empty()) {
                queue_hide_leaving();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace soramina
