#include "screens/menu2.hpp"

#include <algorithm>
#include <vector>

#include <QAccessible>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>

#include "engine/screen_views.hpp"
#include "screens/form_controls.hpp"

namespace soramina {
namespace {

constexpr int list_row_height = 17;

}  // namespace

Menu2::Menu2(Drill& drill, ScreenServices& host) : ScreenWindow(drill, host), memory_(host.menu_memory())
{
    if (!memory_.initialized) {
        // Once per program run, when the menu is first created.
        memory_.initialized = true;
        state_.lesson_no = 1;
    }

    const ScreenForm& form = screen_form(ScreenKind::Menu2);
    set_client_size(form.width, form.height, !form.sizable);
    setWindowTitle(qstr(form.caption));
    // What the header "新←　　得点記録　　→古" tells a sighted pupil about the rows' scores.
    set_spoken_summary(qstr(menu_summary(u"")));

    label1_ = make_control<QLabel>(this, ScreenKind::Menu2, "Label1");
    command1_ = make_control<QPushButton>(this, ScreenKind::Menu2, "Command1");
    command11_ = make_control<QPushButton>(this, ScreenKind::Menu2, "Command11");
    option1_ = make_control<QRadioButton>(this, ScreenKind::Menu2, "Option1");
    option2_ = make_control<QRadioButton>(this, ScreenKind::Menu2, "Option2");
    auto* direction_group = new QButtonGroup(this);
    direction_group->addButton(option1_);
    direction_group->addButton(option2_);
    option1_->setChecked(true);

    make_control<QLabel>(this, ScreenKind::Menu2, "Label4");

    list1_ = make_control<QListWidget>(this, ScreenKind::Menu2, "List1");
    list1_->setAccessibleName(qstr(lesson_list_name(u"")));
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->setSortingEnabled(false);
    list1_->setUniformItemSizes(true);

    check1_ = make_control<QCheckBox>(this, ScreenKind::Menu2, "Check1");

    connect(command1_, &QPushButton::clicked, this, [this] { command1_click(); });
    connect(command11_, &QPushButton::clicked, this, [this] { command11_click(); });
    // The state follows what the controls show, however they were changed: mouse, keyboard,
    // an assistive technology's Toggle action or code (toggle() and setChecked() emit no clicked).
    connect(check1_, &QCheckBox::toggled, this, [this](bool checked) { state_.check_each = checked ? -1 : 0; });
    connect(option1_, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) {
            state_.direction = 0;
            set_list();
        }
    });
    connect(option2_, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) {
            state_.direction = 1;
            set_list();
        }
    });
    // A cleared list has no selected row; only a real selection moves the remembered row.
    connect(list1_, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = selected_row();
        if (row >= 0) {
            memory_.cursor_index = static_cast<std::int16_t>(row);
        }
    });

    // Key preview: the window sees every key before the focused control.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }

    if (drill_.volume_count() > 1) {
        // Made after the key preview is in place, so that its list, when open, has the keys.
        combo1_ = make_control<QComboBox>(this, ScreenKind::Menu2, book_choice_name);
        // On Linux a combo box is spoken by its current text, the book's title; what the
        // control is for goes in its description.
        combo1_->setAccessibleDescription(combo1_->accessibleName());
        for (const std::u16string& title : drill_.volume_titles()) {
            combo1_->addItem(qstr(title));
        }
        label1_->hide();
        combo1_->installEventFilter(this);
        connect(combo1_, &QComboBox::activated, this, [this](int index) { choose_volume(index); });
    }
}

void Menu2::form_load()
{
    setWindowTitle(qstr(menu_caption(state_.catalogue.product_info.title)));
    show_volume();
    check1_->setChecked(state_.check_each == -1);
    (state_.direction == 0 ? option1_ : option2_)->setChecked(true);
    set_list();
    list1_->setFocus();
}

void Menu2::form_activate()
{
    set_list();
    sync_selection();
}

void Menu2::show_volume()
{
    label1_->setText(qstr(state_.catalogue.product_info.subtitle));
    if (combo1_ != nullptr) {
        combo1_->setCurrentIndex(static_cast<int>(drill_.chosen_volume()));
        // Spoken as the menu opens, as a sighted pupil sees it at the top.
        set_spoken_summary(qstr(menu_summary(state_.catalogue.product_info.subtitle)));
    }
}

void Menu2::choose_volume(int index)
{
    if (is_closed() || index < 0 || static_cast<std::size_t>(index) == drill_.chosen_volume()) {
        return;
    }
    // A choice that could not be kept for the next start is told by the store; it is
    // made for this run all the same.
    (void)drill_.choose_volume(static_cast<std::size_t>(index));
    memory_.cursor_index = 0;
    show_volume();
    set_list();
    // The first lesson is selected, so Enter starts it, but not made the list's current row:
    // the list would tell the screen reader it had the focus, which stays on the choice.
    list1_->selectionModel()->select(list1_->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void Menu2::move_focus(bool forward)
{
    // Every control in order, both direction options included: Qt's own Tab chain stops only
    // at the checked one of a group, and the arrow keys belong to the list, so the keyboard
    // could not reach the other direction.
    std::vector<QWidget*> order;
    for (std::string_view name : tab_order(ScreenKind::Menu2, combo1_ != nullptr)) {
        order.push_back(form_child(this, name));
    }
    const auto current = std::find(order.begin(), order.end(), focusWidget());
    const std::ptrdiff_t at = current == order.end() ? (forward ? -1 : 0) : current - order.begin();
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t next = (at + (forward ? 1 : count - 1)) % count;
    order[static_cast<std::size_t>(next)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void Menu2::set_list()
{
    list1_->clear();
    memory_.score_history = drill_.read_score_history(state_.direction);
    for (const std::u16string& line : drill_.list_lines(memory_.score_history)) {
        auto* row = new QListWidgetItem(qstr(line), list1_);
        // One text line per row, so that all 16 lessons fit the list without scrolling.
        row->setSizeHint(QSize(0, list_row_height));
        row->setData(Qt::AccessibleTextRole, qstr(spoken_list_line(line)));
    }
}

void Menu2::sync_selection()
{
    const int rows = list1_->count();
    if (memory_.cursor_index < 0) {
        memory_.cursor_index = 0;
    }
    if (memory_.cursor_index > rows - 1) {
        memory_.cursor_index = static_cast<std::int16_t>(rows - 1);
    }
    list1_->setCurrentRow(memory_.cursor_index, QItemSelectionModel::ClearAndSelect);
}

void Menu2::announce_current_row()
{
    // The list announces a row only when the current row changes while it has the focus;
    // on entering the menu the row is set before the focus arrives, and would go unspoken.
    const int row = list1_->currentRow();
    if (is_closed() || row < 0 || !list1_->hasFocus()) {
        return;
    }
    QAccessibleEvent focus(list1_, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
}

int Menu2::selected_row() const
{
    const QList<QListWidgetItem*> selected = list1_->selectedItems();
    return selected.isEmpty() ? -1 : list1_->row(selected.front());
}

void Menu2::command1_click()
{
    if (is_closed()) {
        return;
    }
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    state_.lesson_no = static_cast<std::int16_t>(row + 1);
    host_.close_screen(ScreenKind::Menu2);
    drill_.start_drill();
}

void Menu2::command11_click()
{
    if (!is_closed()) {
        host_.end_program();
    }
}

void Menu2::list1_key_press(int character)
{
    list1_->setFocus();
    if (character == 27) {
        host_.end_program();
    } else if (character == 13) {
        command1_click();
    }
    if (!is_closed()) {
        sync_selection();
    }
}

bool Menu2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == list1_ && !is_closed()) {
        sync_selection();
    }
    if (event->type() == QEvent::FocusIn && watched == list1_) {
        // Queued: the list's own focus notice follows this event, and the row must come after it.
        QMetaObject::invokeMethod(
            this, [this] { announce_current_row(); }, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::KeyPress || is_closed()) {
        return ScreenWindow::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        move_focus(key->key() == Qt::Key_Tab);
        return true;
    }
    // Space acts on the focused check box, option button or button: without it a
    // keyboard-only pupil could not change them.
    if (key->key() == Qt::Key_Space && watched != list1_) {
        return false;
    }
    // The keys that move through the books open the list of books, where each title is
    // said as the pupil moves to it and Enter chooses it: a closed box changing its title
    // in place is not spoken by the screen reader.
    if (watched == combo1_ && combo1_ != nullptr) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_F4: combo1_->showPopup(); return true;
        default: break;
        }
    }
    if (watched != list1_) {
        list1_->setFocus();
        QCoreApplication::sendEvent(list1_, event);
        return true;
    }
    const QString text = key->text();
    if (text.isEmpty()) {
        return false;  // arrows and the like move the selection as usual
    }
    const int character = text.front().unicode();
    if (character == 13 || character == 27) {
        list1_key_press(character);
        return true;
    }
    // Other characters go to the list first (it may jump to a row), then the selection is synced.
    list1_->removeEventFilter(this);
    QCoreApplication::sendEvent(list1_, event);
    list1_->installEventFilter(this);
    list1_key_press(character);
    return true;
}

}  // namespace soramina
