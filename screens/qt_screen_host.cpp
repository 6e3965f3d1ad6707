#include "screens/qt_screen_host.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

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

}  // namespace

QtScreenHost::QtScreenHost(QIcon window_icon, QPixmap logo)
    : window_icon_(std::move(window_icon)), logo_(std::move(logo))
{
    qApp->installEventFilter(this);
}

QtScreenHost::~QtScreenHost()
{
    qApp->removeEventFilter(this);
    for (QPointer<ScreenWindow>& window : open_) {
        delete window.data();
    }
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

void QtScreenHost::open_screen(ScreenKind kind, bool modal)
{
    ScreenWindow* window = create(kind);
    open_[slot(kind)] = window;
    window->form_load();
    centre_on_screen(window);
    if (modal) {
        window->setWindowModality(Qt::ApplicationModal);
    }
    window->show();
    window->raise();
    window->activateWindow();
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
    open_[slot(kind)] = nullptr;
    window->close_for_good();
    if (modal_loop_ != nullptr && modal_kind_ == kind) {
        modal_loop_->quit();
    }
}

ScreenWindow* QtScreenHost::window(ScreenKind kind) const
{
    return open_[slot(kind)];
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
    if (event->type() == QEvent::KeyRelease) {
        // Every window sees the same keyboard: a held key's repeats go on to the next screen.
        const auto* release = static_cast<const QKeyEvent*>(event);
        last_released_key_ = release->key();
        last_release_time_ = release->timestamp();
    }
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QAbstractButton*>(watched) != nullptr) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace soramina
