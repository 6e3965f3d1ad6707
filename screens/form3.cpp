#include "screens/form3.hpp"

#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>

#include "content/pronunciation.hpp"
#include "engine/screen_views.hpp"
#include "engine/speaker.hpp"
#include "screens/form_controls.hpp"

namespace soramina {

Form3::Form3(Drill& drill, ScreenServices& host) : ScreenWindow(drill, host)
{
    const ScreenForm& form = screen_form(ScreenKind::Form3);
    set_client_size(form.width, form.height, !form.sizable);
    setWindowTitle(qstr(form.caption));

    label1_ = make_control<QLabel>(this, ScreenKind::Form3, "Label1");
    label3_ = make_control<QLabel>(this, ScreenKind::Form3, "Label3");
    make_control<QLabel>(this, ScreenKind::Form3, "Label6");
    label4_ = make_control<QLabel>(this, ScreenKind::Form3, "Label4");
    make_control<QLabel>(this, ScreenKind::Form3, "Label8");
    label2_ = make_control<QLabel>(this, ScreenKind::Form3, "Label2");
    make_control<QLabel>(this, ScreenKind::Form3, "Label7");
    label5_ = make_control<QLabel>(this, ScreenKind::Form3, "Label5");

    command1_ = make_control<QPushButton>(this, ScreenKind::Form3, "Command1");
    connect(command1_, &QPushButton::clicked, this, [this] { command1_click(); });

    // Never a default button, and a mouse click leaves the focus on "次へ", so Enter always moves on.
    command_speak_ = make_control<QPushButton>(this, ScreenKind::Form3, "CommandSpeak");
    command_speak_->setAutoDefault(false);
    command_speak_->setFocusPolicy(Qt::TabFocus);
    set_tab_order(this, ScreenKind::Form3);
    connect(command_speak_, &QPushButton::clicked, this, [this] { command_speak_click(); });
    // Its own key speaks at once (a button's shortcut would wait for a click animation).
    auto* speak_key = new QShortcut(QKeySequence(Qt::Key_S), this);
    connect(speak_key, &QShortcut::activated, this, [this] { command_speak_click(); });
    // While the engines load, the button looks again now and then.
    speaker_check_ = new QTimer(this);
    speaker_check_->setSingleShot(true);
    speaker_check_->setInterval(250);
    connect(speaker_check_, &QTimer::timeout, this, [this] { update_speak_button(); });
}

void Form3::form_load()
{
    const AnswerView view = drill_.answer_view();
    label1_->setText(qstr(view.question_line));
    label2_->setText(qstr(view.chosen_answer));
    label3_->setText(qstr(view.right_answer));
    label4_->setText(qstr(view.reading));
    label5_->setText(qstr(view.verdict));
    set_text_colour(label5_, verdict_colour(view.verdict_colour));
    set_spoken_summary(qstr(answer_summary(view)));
    update_speak_button();
    command1_->setFocus();
}

void Form3::form_unload()
{
    speaker_check_->stop();
    // "次へ" cuts the word off: the next question starts in silence.
    if (host_.speaker() != nullptr) {
        host_.speaker()->stop();
    }
}

void Form3::update_speak_button()
{
    const std::u16string reason = host_.speaker() != nullptr ? host_.speaker()->unavailable_reason()
                                                             : u"音声エンジンがありません。";
    const QString hint = qstr(speak_hint(reason));
    command_speak_->setEnabled(reason.empty());
    command_speak_->setToolTip(hint);
    command_speak_->setAccessibleDescription(hint);
    if (host_.speaker() != nullptr && host_.speaker()->loading() && !is_closed()) {
        speaker_check_->start();
    }
}

void Form3::command_speak_click()
{
    if (is_closed() || host_.speaker() == nullptr || !command_speak_->isEnabled()) {
        return;
    }
    // The English side of the question: the answer in je, the prompt in ej.
    const WordList& words = state_.words;
    const auto index = static_cast<std::size_t>(state_.question_no - 1);
    const std::vector<std::u16string>& english = state_.direction == 0 ? words.answer_list : words.prompt_list;
    if (index < english.size()) {
        host_.speaker()->speak(spoken_text(english[index]));
    }
}

void Form3::keyPressEvent(QKeyEvent* event)
{
    // Enter on the speak button, which does not take it, still means "次へ".
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        command1_click();
        return;
    }
    ScreenWindow::keyPressEvent(event);
}

void Form3::command1_click()
{
    if (is_closed()) {
        return;
    }
    // The next screen opens before this one goes away.
    drill_.next_question();
    host_.close_screen(ScreenKind::Form3);
}

}  // namespace soramina
