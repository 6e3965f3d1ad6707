#pragma once

#include <array>

#include "engine/choices.hpp"
#include "screens/screen_window.hpp"

namespace soramina {

// The question screen: the prompt, ten choice buttons and "中止". Lives for one question.
class Form1 final : public ScreenWindow {
public:
    Form1(Drill& drill, ScreenServices& host);

    void form_load() override;
    const ChoiceRecord& choices() const { return choices_; }

protected:
    void form_activate() override;
    // Keys 1 to 9 and 0 (main row or keypad) answer with Command1 to Command10.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void command_click(int k);  // Command1 to Command10: k is the button's number
    void command11_click();

    QLabel* label1_;
    std::array<QPushButton*, choice_button_count + 1> choice_buttons_{};  // 1..10
    QPushButton* command11_;
    ChoiceRecord choices_;
};

}  // namespace soramina
