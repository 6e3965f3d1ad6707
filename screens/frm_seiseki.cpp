#include "screens/frm_seiseki.hpp"

#include <QAccessible>
#include <QEvent>

#include "engine/screen_views.hpp"

namespace soramina {

frmSeiseki::frmSeiseki(Drill& drill, ScreenServices& host) : ScreenWindow(drill, host)
{
    set_client_size(10455, 8505, false);
    setWindowTitle(QStringLiteral("成績"));
    setFont(screen_font(FontFace::pgothic, 9, false));

    label2_ = add_label(this, "Label2", twips_rect(120, 120, 10095, 375), screen_font(FontFace::gothic, 14.25, true),
                        Qt::AlignHCenter | Qt::AlignTop);
    label3_ = add_label(this, "Label3", twips_rect(120, 720, 3015, 375), screen_font(FontFace::gothic, 12, true));
    label5_ = add_label(this, "Label5", twips_rect(6240, 720, 3375, 375), screen_font(FontFace::gothic, 12, true),
                        Qt::AlignRight | Qt::AlignTop);
    set_text_colour(label5_, QColor(255, 0, 0));

    const QFont button_font = screen_font(FontFace::gothic, 9.75, true);
    command1_ = add_button(this, "Command1", QStringLiteral("メニューへ"), twips_rect(120, 1320, 1455, 495),
                           button_font);
    command2_ = add_button(this, "Command2", QStringLiteral("再  挑  戦"), twips_rect(6600, 1320, 1455, 495),
                           button_font);
    command3_ = add_button(this, "Command3", QStringLiteral("間違いのみ"), twips_rect(8400, 1320, 1455, 495),
                           button_font);
    command2_->setAccessibleName(qstr(without_layout_spaces(command2_->text().toStdU16String())));

    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setAccessibleName(QStringLiteral("成績の記録"));
    text1_->setGeometry(twips_rect(120, 1920, 10215, 6255));
    text1_->setFont(screen_font(FontFace::gothic, 10.5, false));
    text1_->setReadOnly(true);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Out of the Tab chain: on the way through, a screen reader read out its first line,
    // the header spread with layout spaces, character by character. A click still hands
    // the focus on, and the scroll bar still works.
    text1_->setFocusPolicy(Qt::ClickFocus);
    text1_->installEventFilter(this);

    // Free space between "メニューへ" and "再  挑  戦"; shown only when a save fails.
    lbl_not_saved_ = add_label(this, "lblNotSaved", twips_rect(1755, 1320, 4665, 495),
                               screen_font(FontFace::pgothic, 9, true), Qt::AlignLeft | Qt::AlignVCenter,
                               qstr(score_not_saved_text));
    lbl_not_saved_->setWordWrap(true);
    lbl_not_saved_->hide();

    check1_ = new QCheckBox(QStringLiteral("１問ずつ答え合わせ"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    // Its given height is less than its box: it grows so the box is drawn whole.
    check1_->setGeometry(grown_to_fit(twips_rect(360, 8280, 2055, 180), check1_->sizeHint(), rect()));

    // Each button reads the check box at the moment of the click, before the engine closes this screen.
    connect(command1_, &QPushButton::clicked, this, [this] {
        if (!is_closed()) {
            drill_.return_to_menu(ticked());
        }
    });
    connect(command2_, &QPushButton::clicked, this, [this] {
        if (!is_closed()) {
            drill_.start_retry(ticked());
        }
    });
    connect(command3_, &QPushButton::clicked, this, [this] {
        if (!is_closed()) {
            drill_.start_review(ticked());
        }
    });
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
    command1_->setText(QStringLiteral("メニューへ"));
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
