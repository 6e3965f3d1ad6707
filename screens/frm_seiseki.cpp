#include "screens/frm_seiseki.hpp"

#include <QAccessible>
#include <QEvent>

#include "engine/screen_views.hpp"
#include "screens/form_controls.hpp"

namespace soramina {

frmSeiseki::frmSeiseki(Drill& drill, ScreenServices& host) : ScreenWindow(drill, host)
{
    const ScreenForm& form = screen_form(ScreenKind::frmSeiseki);
    set_client_size(form.width, form.height, !form.sizable);
    setWindowTitle(qstr(form.caption));
    set_form_font(this, ScreenKind::frmSeiseki);

    label2_ = make_control<QLabel>(this, ScreenKind::frmSeiseki, "Label2");
    label3_ = make_control<QLabel>(this, ScreenKind::frmSeiseki, "Label3");
    label5_ = make_control<QLabel>(this, ScreenKind::frmSeiseki, "Label5");
    command1_ = make_control<QPushButton>(this, ScreenKind::frmSeiseki, "Command1");
    command2_ = make_control<QPushButton>(this, ScreenKind::frmSeiseki, "Command2");
    command3_ = make_control<QPushButton>(this, ScreenKind::frmSeiseki, "Command3");

    text1_ = make_control<QPlainTextEdit>(this, ScreenKind::frmSeiseki, "Text1");
    text1_->setReadOnly(true);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Out of the Tab chain: on the way through, a screen reader read out its first line,
    // the header spread with layout spaces, character by character. A click still hands
    // the focus on, and the scroll bar still works.
    text1_->setFocusPolicy(Qt::ClickFocus);
    text1_->installEventFilter(this);

    // Shown only when a save fails.
    lbl_not_saved_ = make_control<QLabel>(this, ScreenKind::frmSeiseki, "lblNotSaved");
    lbl_not_saved_->hide();

    check1_ = make_control<QCheckBox>(this, ScreenKind::frmSeiseki, "Check1");
    set_tab_order(this, ScreenKind::frmSeiseki);

    connect(command1_, &QPushButton::clicked, this, [this] { command1_click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { command2_click(); });
    connect(command3_, &QPushButton::clicked, this, [this] { command3_click(); });
}

// Each button reads the check box at the moment of the click, before the engine closes this screen.
void frmSeiseki::command1_click()
{
    if (!is_closed()) {
        drill_.return_to_menu(ticked());
    }
}

void frmSeiseki::command2_click()
{
    if (!is_closed()) {
        drill_.start_retry(ticked());
    }
}

void frmSeiseki::command3_click()
{
    if (!is_closed()) {
        drill_.start_review(ticked());
    }
}

void frmSeiseki::form_load()
{
    const ResultsView view = drill_.results_view();
    setWindowTitle(qstr(view.caption));
    check1_->setChecked(view.check_ticked);
    label2_->setText(qstr(view.heading));
    label3_->setText(qstr(view.score_line));
    label5_->setText(qstr(view.verdict));
    set_text_colour(label5_, verdict_colour(view.verdict_colour));
    const std::u16string& title = state_.catalogue.lesson_titles[static_cast<std::size_t>(state_.lesson_no - 1)];
    setAccessibleName(qstr(results_spoken_caption(title)));
    set_spoken_summary(qstr(results_summary(view, true)));
    text1_->setPlainText(qstr(view.log_text));
    command1_->setText(qstr(form_control(ScreenKind::frmSeiseki, "Command1").text));
    command1_->setFocus();
    lbl_not_saved_->hide();
    // The engine decided as the screen opened whether and where this run's score goes;
    // it is written once the screen is painted, or before the pupil's next input.
    host_.before_next_input([this, told = results_summary(view, false)] {
        if (drill_.save_held_score() == Drill::HeldScore::not_saved && !is_closed()) {
            show_save_failed(told);
        }
    });
}

void frmSeiseki::show_save_failed(const std::u16string& summary)
{
    lbl_not_saved_->show();
    // The screen may have been announced already: say it again with the message.
    set_spoken_summary(qstr(summary));
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(lbl_not_saved_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool frmSeiseki::eventFilter(QObject* watched, QEvent* event)
{
    // The log never keeps the focus; its scroll bar still works.
    if (watched == text1_ && event->type() == QEvent::FocusIn) {
        command1_->setFocus();
    }
    return ScreenWindow::eventFilter(watched, event);
}

}  // namespace soramina
