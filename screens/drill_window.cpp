#include "screens/drill_window.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPalette>

#include "screens/geometry.hpp"
#include "screens/screen_window.hpp"
#include "screens/x11/frame_sync.hpp"
#include "screens/x11/window_hints.hpp"

namespace soramina {

DrillWindow::DrillWindow(const QIcon& icon)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("DrillWindow"));
    setWindowIcon(icon);
    // The menu comes first, with a fixed border: the frame asked for is the one it will get.
    setFixedSize(twips_size(7410, 6180));
    // Made now, so the window manager can say what frame it will give it.
    winId();
    frame_sync_ = new FrameSync(this);
    frame_sync_->setParent(this);
    request_frame_extents(this);
    set_background_colour(this, palette().color(QPalette::Window).rgb());
}

void DrillWindow::take_page_caption()
{
    // Qt takes "[*]" in a caption for its mark of unsaved changes and shows nothing there;
    // a lesson's name from a teacher's book may hold it as text, doubled it shows as written.
    QString caption = page_->windowTitle();
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(caption);
}

ScreenWindow* DrillWindow::put_page(ScreenWindow* page)
{
    ScreenWindow* previous = page_;
    // The control the page chose while it loaded (setParent forgets it).
    QPointer<QWidget> focus = page->focusWidget();
    page->setParent(this);
    page->move(0, 0);
    page_ = page;
    take_page_caption();
    place(page);
    page->show();
    // Every page chooses its control while it loads; the page itself never takes the focus.
    Q_ASSERT(focus != nullptr && page->isAncestorOf(focus));
    if (focus != nullptr) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

void DrillWindow::bring_up(bool was_shown, bool was_active)
{
    if (!was_shown) {
        show();
        raise();
        activateWindow();
    } else if (was_active) {
        QMetaObject::invokeMethod(
            this,
            [this, current = QPointer<ScreenWindow>(page_)] {
                if (current != nullptr && !current->is_closed() && page_ == current && isActiveWindow()) {
                    QEvent activate(QEvent::WindowActivate);
                    QCoreApplication::sendEvent(current, &activate);
                }
            },
            Qt::QueuedConnection);
    }
}

// The page's client size and border, and the whole frame centred on the available area:
// one move-and-resize, then the border's limits (which do not resize it again).
void DrillWindow::place(ScreenWindow* page)
{
    const QSize client = page->designed_size();
    // The window manager's frame differs between a fixed and a sizable border (a grip, a
    // thicker edge): the one it gave this border before, else the one it gives now.
    const std::size_t border = page->sizable() ? 1 : 0;
    const QMargins frame = known_frames_[border].value_or(frame_extents(this).value_or(QMargins()));
    placed_frame_ = frame;
    placed_border_ = border;
    const QSize frame_size(client.width() + frame.left() + frame.right(),
                           client.height() + frame.top() + frame.bottom());
    const QPoint frame_at = centred_frame_position(frame_size, available_area());
    const QRect client_rect(frame_at + QPoint(frame.left(), frame.top()), client);
    // Each page opens as its screen was designed: not maximised, at its own size.
    if (windowState() != Qt::WindowNoState) {
        setWindowState(Qt::WindowNoState);
    }
    const QSize least = page->sizable() ? QSize(0, 0) : client;
    const QSize most = page->sizable() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : client;
    if (minimumSize() != QSize(0, 0) || maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) {
        if (minimumSize() != least || maximumSize() != most) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    if (geometry() != client_rect) {
        // On the display the new place and size are shown with the new page painted in
        // them, not one frame before.
        if (isVisible()) {
            frame_sync_->hold();
        }
        setGeometry(client_rect);
    }
    if (page->size() != client) {
        page->resize(client);
    }
    if (minimumSize() != least) {
        setMinimumSize(least);
    }
    if (maximumSize() != most) {
        setMaximumSize(most);
    }
}

void DrillWindow::check_frame()
{
    const std::optional<QMargins> frame = frame_extents(this);
    if (!frame.has_value()) {
        return;
    }
    known_frames_[placed_border_] = frame;
    if (*frame != placed_frame_ && page_ != nullptr) {
        place(page_);
    }
}

void DrillWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// A sizable page follows the border the pupil drags; its controls stay where they are.
void DrillWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (page_ != nullptr && page_->sizable() && page_->size() != size()) {
        page_->resize(size());
    }
}

}  // namespace soramina
