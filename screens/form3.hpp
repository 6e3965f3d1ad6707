#pragma once

#include "screens/screen_window.hpp"

class QTimer;

namespace soramina {

// The answer screen: the question, the right answer with its reading, the pupil's
// answer and a coloured verdict; "次へ" moves on. "発音を聞く" says the English word.
class Form3 final : public ScreenWindow {
public:
    Form3(Drill& drill, ScreenServices& host);

    void form_load() override;
    void form_unload() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void command1_click();
    void command_speak_click();
    void update_speak_button();

    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    QLabel* label5_;
    QPushButton* command1_;
    QPushButton* command_speak_;
    QTimer* speaker_check_;
};

}  // namespace soramina
