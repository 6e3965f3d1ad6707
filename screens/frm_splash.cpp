#include "screens/frm_splash.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

#include "engine/screen_views.hpp"
#include "engine/text.hpp"
#include "engine/version.hpp"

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
    set_client_size(7380, 4245, true);
    setFont(screen_font(FontFace::pgothic, 9.75, true));

    frame1_ = new QFrame(this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setAccessibleName(QStringLiteral("ソラミナ"));
    frame1_->setGeometry(twips_rect(120, 60, 7080, 4050));
    frame1_->setFrameShape(QFrame::Box);
    frame1_->setFrameShadow(QFrame::Sunken);
    frame1_->setFont(screen_font(FontFace::pgothic, 9, false));

    auto* company_product = add_label(frame1_, "lblCompanyProduct", twips_rect(2040, 480, 0, 0),
                                      screen_font(FontFace::pgothic, 18, true), Qt::AlignLeft | Qt::AlignTop,
                                      QStringLiteral("KAVORA  SOFT"));
    set_text_colour(company_product, QColor(0, 0, 192));
    fit_to_text(company_product);

    auto* logo = new QLabel(frame1_);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setAccessibleName(QStringLiteral("ソラミナのアイコン"));
    logo->setGeometry(QRect(twips_rect(360, 795, 0, 0).topLeft(), logo_size()));
    logo->setScaledContents(true);
    logo->setPixmap(host.logo());

    lbl_product_name_ = add_label(frame1_, "lblProductName", twips_rect(2400, 960, 0, 0),
                                  screen_font(FontFace::pgothic, 20.25, true));
    label1_ = add_label(frame1_, "Label1", twips_rect(2640, 1560, 0, 0), screen_font(FontFace::pgothic, 15.75, true));
    lbl_version_ = add_label(frame1_, "lblVersion", twips_rect(5880, 2040, 0, 0),
                             screen_font(FontFace::pgothic, 12, true), Qt::AlignRight | Qt::AlignTop);
    auto* platform = add_label(frame1_, "lblPlatform", twips_rect(360, 2880, 0, 0),
                               screen_font(FontFace::pgothic, 15.75, true), Qt::AlignRight | Qt::AlignTop,
                               QStringLiteral("for Windows"));
    fit_to_text(platform);
    lbl_company_ = add_label(frame1_, "lblCompany", twips_rect(5040, 3600, 1935, 255),
                             screen_font(FontFace::pgothic, 9, false), Qt::AlignRight | Qt::AlignTop);
    add_label(frame1_, "lblWarning", twips_rect(150, 3660, 6855, 195), screen_font(FontFace::pgothic, 9, false),
              Qt::AlignLeft | Qt::AlignTop, qstr(splash_notice_text));
    // The data version is drawn over the notice's right end, as the two share the bottom strip.
    lbl_company_->raise();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(timer_interval_ms);
    connect(timer1_, &QTimer::timeout, this, [this] { close_splash(); });

    // Key preview and a click anywhere: every child reports to the window.
    for (QWidget* child : findChildren<QWidget*>()) {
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

void frmSplash::close_splash()
{
    if (!is_closed()) {
        timer1_->stop();
        host_.close_screen(ScreenKind::frmSplash);
    }
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        close_splash();
        return true;
    }
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
        close_splash();
        return true;
    }
    return ScreenWindow::eventFilter(watched, event);
}

void frmSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close_splash();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) {
        event->accept();
        close_splash();
        return;
    }
    ScreenWindow::keyPressEvent(event);
}

}  // namespace soramina
