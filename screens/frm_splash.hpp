#pragma once

#include <QFrame>
#include <QTimer>

#include "screens/geometry.hpp"
#include "screens/screen_window.hpp"

namespace soramina {

// The title screen shown once at start-up; it closes on a click, a key that yields
// a character, or by itself after six seconds.
class frmSplash final : public ScreenWindow {
public:
    frmSplash(Drill& drill, ScreenServices& host);

    void form_load() override;

    static constexpr int timer_interval_ms = 6000;
    // The logo's place on the screen, in logical pixels: the picture is made to fit it.
    static QSize logo_size() { return twips_rect(form_control(ScreenKind::frmSplash, "imgLogo").rect).size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void timer1_timer();

    QFrame* frame1_;
    QLabel* lbl_product_name_;
    QLabel* label1_;
    QLabel* lbl_version_;
    QLabel* lbl_company_;
    QTimer* timer1_;
};

}  // namespace soramina
