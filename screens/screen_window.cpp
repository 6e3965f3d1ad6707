#include "screens/screen_window.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QPalette>

namespace soramina {

// A page is made without a parent: it loads (sets its texts and its focus) off the
// display, and the host puts it into the drill window when it becomes the current page.
ScreenWindow::ScreenWindow(Drill& drill, ScreenServices& host, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), drill_(drill), state_(drill.state()), host_(host), page_(!flags.testFlag(Qt::Window))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QString ScreenWindow::spoken_name() const
{
    return accessibleName().isEmpty() ? windowTitle() : accessibleName();
}

void ScreenWindow::close_for_good()
{
    if (closed_) {
        return;
    }
    form_unload();
    closed_ = true;
    setEnabled(false);
}

void ScreenWindow::reopen()
{
    closed_ = false;
    setEnabled(true);
    // A kept screen opens as a new one would: at its designed size, not minimised or maximised.
    if (!page_) {
        setWindowState(Qt::WindowNoState);
    }
    if (size() != designed_size_) {
        resize(designed_size_);
    }
}

bool ScreenWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !closed_) {
        const bool handled = QWidget::event(event);
        form_activate();
        return handled;
    }
    if (event->type() == QEvent::WindowTitleChange && page_) {
        host_.spoken_text_changed(this);
    }
    return QWidget::event(event);
}

void ScreenWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void ScreenWindow::set_client_size(int width_twips, int height_twips, bool fixed)
{
    const QSize size = twips_size(width_twips, height_twips);
    designed_size_ = size;
    sizable_ = !fixed;
    if (page_) {
        resize(size);  // the drill window takes the border
    } else if (fixed) {
        setFixedSize(size);
    } else {
        resize(size);
    }
}

void ScreenWindow::set_spoken_summary(const QString& summary)
{
    setAccessibleDescription(summary);
    host_.spoken_text_changed(this);
}

void set_text_colour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QColor verdict_colour(VerdictColour colour)
{
    return colour == VerdictColour::green ? QColor(0, 128, 0) : QColor(255, 0, 0);
}

}  // namespace soramina
