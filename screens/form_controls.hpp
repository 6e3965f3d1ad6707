#pragma once

#include <string_view>

#include <QWidget>

#include "engine/screen_forms.hpp"

namespace soramina {

// Makes a screen's control as the engine's table of the forms describes it, in the screen or
// in the frame the table puts it in: its object name, place, font, alignment, static text,
// colour and spoken name. Widget is QLabel, QPushButton, QCheckBox, QRadioButton,
// QListWidget, QPlainTextEdit, QComboBox or QFrame.
template <class Widget>
Widget* make_control(QWidget* screen, ScreenKind kind, std::string_view name);

// The window's own font, as the table gives it, for what draws with no font of its own.
void set_form_font(QWidget* screen, ScreenKind kind);

// Qt's Tab chain in the table's order, for a screen that leaves the Tab key to Qt.
void set_tab_order(QWidget* screen, ScreenKind kind);

// The control named in the table among the screen's children.
QWidget* form_child(QWidget* screen, std::string_view name);

}  // namespace soramina
