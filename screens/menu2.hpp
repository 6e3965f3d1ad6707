#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include "screens/screen_window.hpp"

namespace soramina {

struct MenuMemory;

// The home screen: lessons with their last five scores, the direction, answer
// checking; "選択" starts a drill, "終了" (or Esc in the list) ends the program.
class Menu2 final : public ScreenWindow {
public:
    Menu2(Drill& drill, ScreenServices& host);

    void form_load() override;

protected:
    void form_activate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void move_focus(bool forward);
    void show_volume();
    void choose_volume(int index);
    void set_list();
    void sync_selection();
    void announce_current_row();
    void command1_click();
    void command11_click();
    void list1_key_press(int character);
    int selected_row() const;

    MenuMemory& memory_;
    QLabel* label1_;
    QComboBox* combo1_ = nullptr;  // the choice of book, in Label1's place, when books are installed
    QPushButton* command1_;
    QPushButton* command11_;
    QRadioButton* option1_;
    QRadioButton* option2_;
    QListWidget* list1_;
    QCheckBox* check1_;
};

}  // namespace soramina
