#include "screens/form1.hpp"

#include <QKeyEvent>

#include "engine/judging.hpp"
#include "engine/screen_views.hpp"
#include "screens/form_controls.hpp"

namespace soramina {
namespace {

// The choice button a key answers with: 1..9 for keys 1 to 9, 10 for key 0; 0 for any other key.
int choice_for_key(const QKeyEvent& event)
{
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return 0;
    }
    if (event.key() == Qt::Key_0) {
        return 10;
    }
    if (event.key() >= Qt::Key_1 && event.key() <= Qt::Key_9) {
        return event.key() - Qt::Key_1 + 1;
    }
    return 0;
}

}  // namespace

Form1::Form1(Drill& drill, ScreenServices& host) : ScreenWindow(drill, host)
{
    const ScreenForm& form = screen_form(ScreenKind::Form1);
    set_client_size(form.width, form.height, !form.sizable);
    set_form_font(this, ScreenKind::Form1);

    label1_ = make_control<QLabel>(this, ScreenKind::Form1, "Label1");
    for (int k = 1; k <= choice_button_count; ++k) {
        const QByteArray name = "Command" + QByteArray::number(k);
        auto* button = make_control<QPushButton>(this, ScreenKind::Form1, name.constData());
        connect(button, &QPushButton::clicked, this, [this, k] { command_click(k); });
        // The caption is the choice alone; the description tells a screen-reader user
        // the choice's place among the ten, which a sighted pupil sees, and its key.
        button->setAccessibleDescription(qstr(choice_hint(k)));
        choice_buttons_[static_cast<std::size_t>(k)] = button;
    }
    command11_ = make_control<QPushButton>(this, ScreenKind::Form1, "Command11");
    connect(command11_, &QPushButton::clicked, this, [this] { command11_click(); });

    choice_buttons_[5]->setDefault(true);
    set_tab_order(this, ScreenKind::Form1);
}

void Form1::form_load()
{
    const std::u16string& title = state_.catalogue.lesson_titles[static_cast<std::size_t>(state_.lesson_no - 1)];
    setWindowTitle(qstr(title));
    choices_ = drill_.make_choices();
    label1_->setText(qstr(question_line(state_.question_no, choices_.question_text)));
    for (int k = 1; k <= choice_button_count; ++k) {
        // Empty captions stay visible and clickable; they are judged wrong. A screen
        // reader still names them, so that the pupil knows a button is there.
        QPushButton* button = choice_buttons_[static_cast<std::size_t>(k)];
        const QString caption = qstr(choices_.choice_texts[static_cast<std::size_t>(k)]);
        // A word is shown as it is written: "&" is no mnemonic marker here.
        button->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setAccessibleName(caption.isEmpty() ? qstr(blank_spoken) : QString());
    }
    setAccessibleName(qstr(spoken_lesson_title(title)));
    set_spoken_summary(label1_->text());
    choice_buttons_[5]->setFocus();
}

void Form1::form_activate()
{
    choice_buttons_[5]->setFocus();
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    const int k = choice_for_key(*event);
    if (k == 0) {
        ScreenWindow::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key's repeats never get here (HeldKeyFilter swallows them). A closed screen's
    // buttons are disabled, so click() does nothing there.
    choice_buttons_[static_cast<std::size_t>(k)]->click();
}

void Form1::command_click(int k)
{
    if (is_closed()) {
        return;
    }
    state_.chosen_answer = choices_.choice_texts[static_cast<std::size_t>(k)];
    drill_.judge_answer();
}

void Form1::command11_click()
{
    if (is_closed()) {
        return;
    }
    drill_.abort_run();
}

}  // namespace soramina
