#include "screens/form3.hpp"

#include <QStringList>

#include "screens/qt_screen_host.hpp"

namespace soramina {
namespace {

// Everything the screen shows, in the order a pupil reads it: verdict first.
QString spoken_summary(const AnswerView& view)
{
    QStringList parts{qstr(view.verdict), QStringLiteral("正解：") + qstr(view.right_answer)};
    if (!view.reading.empty()) {
        parts << QStringLiteral("読み：") + qstr(view.reading);
    }
    parts << QStringLiteral("あなたの答え：") +
                 (view.chosen_answer.empty() ? QStringLiteral("空欄") : qstr(view.chosen_answer));
    return parts.join(QLatin1Char(' '));
}

}  // namespace

Form3::Form3(Drill& drill, QtScreenHost& host)
    : ScreenWindow(drill, host, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    set_client_size(6090, 4035, false);
    setWindowTitle(QStringLiteral("解答"));

    const QFont value_font = screen_font(FontFace::gothic, 14.25, true);
    const QFont caption_font = screen_font(FontFace::pgothic, 9, true);
    auto wrapping = [](QLabel* label) {
        label->setWordWrap(true);
        return label;
    };
    label1_ = wrapping(add_label(this, "Label1", twips_rect(360, 240, 5175, 615), value_font));
    label3_ = wrapping(add_label(this, "Label3", twips_rect(1680, 1080, 4095, 495), value_font));
    add_label(this, "Label6", twips_rect(360, 1200, 1095, 255), caption_font, Qt::AlignLeft | Qt::AlignTop,
              QStringLiteral("正　　　　解："));
    label4_ = wrapping(add_label(this, "Label4", twips_rect(1680, 1680, 4095, 615), value_font));
    add_label(this, "Label8", twips_rect(360, 1800, 1215, 255), caption_font, Qt::AlignLeft | Qt::AlignTop,
              QStringLiteral("読　　　　み："));
    label2_ = wrapping(add_label(this, "Label2", twips_rect(1680, 2400, 4095, 615), value_font));
    add_label(this, "Label7", twips_rect(360, 2520, 1215, 255), caption_font, Qt::AlignLeft | Qt::AlignTop,
              QStringLiteral("あなたの答え："));
    label5_ = wrapping(add_label(this, "Label5", twips_rect(360, 3240, 2895, 495), value_font));

    command1_ = add_button(this, "Command1", QStringLiteral("次へ"), twips_rect(3960, 3360, 1455, 495),
                           screen_font(FontFace::gothic, 12, true));
    connect(command1_, &QPushButton::clicked, this, [this] { next_click(); });

    for (QLabel* caption : {findChild<QLabel*>(QStringLiteral("Label6")), findChild<QLabel*>(QStringLiteral("Label8"))}) {
        caption->setAccessibleName(without_layout_spaces(caption->text()));
    }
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
    set_spoken_summary(spoken_summary(view));
    command1_->setFocus();
}

void Form3::next_click()
{
    if (is_closed()) {
        return;
    }
    // The next screen opens before this one goes away.
    drill_.next_question();
    host_.close_screen(ScreenKind::Form3);
}

}  // namespace soramina
