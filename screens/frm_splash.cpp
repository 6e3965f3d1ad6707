/*
 * Shows the title screen and closes it on whichever comes first: the timer, a mouse press or a key
 * that yields text. The constructor builds the controls and an idle timer; form_load fills in the
 * product texts and starts the countdown. Input on a child arrives through eventFilter, input on
 * the window itself through the two event handlers, and each way ends in timer1_timer.
 */
#include "screens/frm_splash.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

#include "engine/screen_views.hpp"
#include "engine/text.hpp"
#include "engine/version.hpp"
#include "screens/form_controls.hpp"

namespace soramina {
namespace {

// An auto-sized label keeps its top-left corner and takes the size of its text.
void fit_to_text(QLabel* label)
{
    label->adjustSize();
}

}  // namespace

frmSplash::frmSplash(Drill& drill, ScreenServices& host)
    : ScreenWindow(drill, host, Qt::Window | Qt::FramelessWindowHint)
{
    const ScreenForm& form = screen_form(ScreenKind::frmSplash);
    set_client_size(form.width, form.height, !form.sizable);
    set_form_font(this, ScreenKind::frmSplash);

    frame1_ = make_control<QFrame>(this, ScreenKind::frmSplash, "Frame1");
    frame1_->setFrameShape(QFrame::Box);
    frame1_->setFrameShadow(QFrame::Sunken);

    make_control<QLabel>(this, ScreenKind::frmSplash, "lblCompanyProduct");
    auto* logo = make_control<QLabel>(this, ScreenKind::frmSplash, "imgLogo");
    // Stretches the picture to the label's rectangle, whatever the pixmap's own size.
    logo->setScaledContents(true);
    logo->setPixmap(host.logo());

    lbl_product_name_ = make_control<QLabel>(this, ScreenKind::frmSplash, "lblProductName");
    label1_ = make_control<QLabel>(this, ScreenKind::frmSplash, "Label1");
    lbl_version_ = make_control<QLabel>(this, ScreenKind::frmSplash, "lblVersion");
    make_control<QLabel>(this, ScreenKind::frmSplash, "lblPlatform");
    lbl_company_ = make_control<QLabel>(this, ScreenKind::frmSplash, "lblCompany");
    make_control<QLabel>(this, ScreenKind::frmSplash, "lblWarning");
    // The data version is drawn over the notice's right end, as the two share the bottom strip.
    lbl_company_->raise();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(timer_interval_ms);
    connect(timer1_, &QTimer::timeout, this, [this] { timer1_timer(); });

    // Key preview and a click anywhere: every child reports to the window.
    for (QWidget* child : findChildren<QWidget*>()) {
        // findChildren also reaches controls inside the frame. It lists only those that exist now,
        // so a control made after this loop would not report.
        child->installEventFilter(this);
    }
}

void frmSplash::form_load()
{
    const ProductInfo& info = state_.catalogue.product_info;
    lbl_product_name_->setText(qstr(info.title));
    fit_to_text(lbl_product_name_);
    label1_->setText(qstr(info.subtitle));
    fit_to_text(label1_);
    lbl_version_->setText(qstr(splash_version_text()));
    fit_to_text(lbl_version_);
    lbl_company_->setText(qstr(splash_data_version_text(info.data_version)));
    // The frameless window has no title, so it is named for the screen reader.
    setAccessibleName(lbl_product_name_->text());
    set_spoken_summary(qstr(splash_summary(info.subtitle)));
    timer1_->start();
}

// Shared by the timeout and by closing input. Once the screen is closed a further call does
// nothing, so a second click or key is harmless.
void frmSplash::timer1_timer()
{
    if (!is_closed()) {
        timer1_->stop();
        host_.close_screen(ScreenKind::frmSplash);
    }
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        timer1_timer();
        return true;
    }
    // Shift or an arrow key has empty text, so it goes on to the child and leaves the splash up.
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
        timer1_timer();
        return true;
    }
    return ScreenWindow::eventFilter(watched, event);
}

// Reached for a press on the window's bare area; a press on a child already ends in eventFilter.
void frmSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    timer1_timer();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) {
        event->accept();
        timer1_timer();
        return;
    }
    ScreenWindow::keyPressEvent(event);
}

}  // namespace soramina
