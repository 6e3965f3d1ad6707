/*
 * Builds a screen's widgets from the engine's form table, so that a constructor names a control
 * and gets it back placed and styled. The object name set here links the functions: form_child
 * looks controls up by it, both to find the frame a control belongs in and to chain the Tab order.
 * A frame therefore has to be made before the controls inside it.
 */
#include "screens/form_controls.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "screens/geometry.hpp"
#include "screens/screen_window.hpp"

namespace soramina {
namespace {

QString latin1(std::string_view name)
{
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

Qt::Alignment alignment_of(const FormControl& row)
{
    const Qt::Alignment across = row.align == Align::centre  ? Qt::AlignHCenter
                                 : row.align == Align::right ? Qt::AlignRight
                                                             : Qt::AlignLeft;
    return across | (row.middle ? Qt::AlignVCenter : Qt::AlignTop);
}

}  // namespace

template <class Widget>
Widget* make_control(QWidget* screen, ScreenKind kind, std::string_view name)
{
    const FormControl& row = form_control(kind, name);
    // A control in a frame has its place given inside the frame.
    QWidget* parent = row.container.empty() ? screen : form_child(screen, row.container);
    auto* widget = new Widget(parent);
    widget->setObjectName(latin1(row.name));
    widget->setGeometry(twips_rect(row.rect));
    widget->setFont(screen_font(row.face, row.points, row.bold));
    if (!row.spoken.empty()) {
        widget->setAccessibleName(qstr(row.spoken));
    }
    if (row.colour != no_colour) {
        set_text_colour(widget, QColor::fromRgb(static_cast<QRgb>(row.colour)));
    }
    if constexpr (std::is_same_v<Widget, QLabel>) {
        widget->setText(qstr(row.text));
        widget->setAlignment(alignment_of(row));
        widget->setTextFormat(Qt::PlainText);
        widget->setWordWrap(row.wrap);
        // Measured last, since the size depends on the font, text and wrapping set above. A label
        // with no static text keeps the table's rectangle.
        if (row.rect.sized_to_text() && !row.text.empty()) {
            widget->adjustSize();
        }
    } else if constexpr (std::is_same_v<Widget, QPushButton>) {
        widget->setText(qstr(row.text));
        // Enter presses the focused button, as the pupil expects on every screen.
        widget->setAutoDefault(true);
    } else if constexpr (std::is_same_v<Widget, QCheckBox> || std::is_same_v<Widget, QRadioButton>) {
        widget->setText(qstr(row.text));
        // The size hint depends on the font and text set above, and the parent's rectangle is the
        // limit, so the parent needs its own size by now.
        if constexpr (std::is_same_v<Widget, QCheckBox>) {
            // Its given height is less than its box: it grows so the box is drawn whole.
            widget->setGeometry(grown_to_fit(widget->geometry(), widget->sizeHint(), parent->rect()));
        }
    }
    return widget;
}

// The template's body is in this file alone, so each widget type needs a line here: another type
// would compile in a screen and then fail to link.
template QLabel* make_control<QLabel>(QWidget*, ScreenKind, std::string_view);
template QPushButton* make_control<QPushButton>(QWidget*, ScreenKind, std::string_view);
template QCheckBox* make_control<QCheckBox>(QWidget*, ScreenKind, std::string_view);
template QRadioButton* make_control<QRadioButton>(QWidget*, ScreenKind, std::string_view);
template QListWidget* make_control<QListWidget>(QWidget*, ScreenKind, std::string_view);
template QPlainTextEdit* make_control<QPlainTextEdit>(QWidget*, ScreenKind, std::string_view);
template QComboBox* make_control<QComboBox>(QWidget*, ScreenKind, std::string_view);
template QFrame* make_control<QFrame>(QWidget*, ScreenKind, std::string_view);

void set_form_font(QWidget* screen, ScreenKind kind)
{
    const ScreenForm& form = screen_form(kind);
    if (form.points > 0) {
        screen->setFont(screen_font(form.face, form.points, form.bold));
    }
}

QWidget* form_child(QWidget* screen, std::string_view name)
{
    // Only direct children are searched: a control inside a frame is not found from the screen,
    // and gives null.
    return screen->findChild<QWidget*>(latin1(name), Qt::FindDirectChildrenOnly);
}

void set_tab_order(QWidget* screen, ScreenKind kind)
{
    const std::vector<std::string_view> order = tab_order(kind);
    // Links neighbours in pairs: A, B, C gives A to B, then B to C. With fewer than two names the
    // loop does nothing.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(form_child(screen, order[i - 1]), form_child(screen, order[i]));
    }
}

}  // namespace soramina
