#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>

#include "screens/screen_window.hpp"

namespace soramina {

// The results screen: score, verdict and log of the run just ended; back to the
// menu, a full retry or a review of the wrong answers.
class frmSeiseki final : public ScreenWindow {
public:
    frmSeiseki(Drill& drill, ScreenServices& host);

    void form_load() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void command1_click();
    void command2_click();
    void command3_click();
    bool ticked() const { return check1_->isChecked(); }
    // Tells the pupil, on the screen and to a screen reader (summary: what the screen
    // says with the message), that the score was not saved.
    void show_save_failed(const std::u16string& summary);

    QLabel* label2_;
    QLabel* label3_;
    QLabel* label5_;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    QPlainTextEdit* text1_;
    QCheckBox* check1_;
    QLabel* lbl_not_saved_;
};

}  // namespace soramina
