#pragma once

#include "screens/screen_window.hpp"

namespace soramina {

// The answer screen: the question, the right answer with its reading, the pupil's
// answer and a coloured verdict; "次へ" moves on.
class Form3 final : public ScreenWindow {
public:
    Form3(Drill& drill, QtScreenHost& host);

    void form_load() override;

private:
    void next_click();

    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    QLabel* label5_;
    QPushButton* command1_;
};

}  // namespace soramina
