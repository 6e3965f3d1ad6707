#include "screens/held_key_filter.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

#include "engine/held_keys.hpp"

namespace soramina {
namespace {

HeldKey held_key(int key)
{
    switch (key) {
    case Qt::Key_Up: return HeldKey::up;
    case Qt::Key_Down: return HeldKey::down;
    case Qt::Key_Left: return HeldKey::left;
    case Qt::Key_Right: return HeldKey::right;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return HeldKey::tab;
    case Qt::Key_PageUp: return HeldKey::page_up;
    case Qt::Key_PageDown: return HeldKey::page_down;
    case Qt::Key_Home: return HeldKey::home;
    case Qt::Key_End: return HeldKey::end;
    default: return HeldKey::other;
    }
}

}  // namespace

HeldKeyFilter::HeldKeyFilter()
{
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeyFilter::~HeldKeyFilter()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool HeldKeyFilter::judge_press(const QKeyEvent& press)
{
    const int key = press.key();
    const quint64 time = press.timestamp();
    if (last_press_.valid && last_press_.key == key && last_press_.timestamp == time &&
        last_press_.auto_repeat == press.isAutoRepeat()) {
        return last_press_.swallow;
    }
    // Synthetic events carry no time stamp: only Qt's own mark tells a repeat there.
    const bool x_repeat = time != 0 && key == last_release_key_ && time == last_release_time_;
    const bool repeat = press.isAutoRepeat() || x_repeat;
    last_press_ = Verdict{key, time, press.isAutoRepeat(), repeat && !repeats_when_held(held_key(key)), true};
    return last_press_.swallow;
}

void HeldKeyFilter::note_release(const QKeyEvent& release)
{
    if (release.isAutoRepeat()) {
        return;  // part of a repeat: the key is still down
    }
    // Maybe the key was let go, maybe X is repeating it: the next press says which.
    last_release_key_ = release.key();
    last_release_time_ = release.timestamp();
}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    bool swallow = false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: swallow = judge_press(*static_cast<QKeyEvent*>(event)); break;
    case QEvent::KeyRelease: note_release(*static_cast<QKeyEvent*>(event)); break;
    default: break;
    }
    if (swallow) {
        // Accepted: a swallowed shortcut check also keeps the shortcut from firing.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace soramina
