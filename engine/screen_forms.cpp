/*
 * Holds the fixed layout of the program's five screens as compile-time tables and looks entries up
 * by screen and control name. Small builder functions fill in the controls, each screen has an
 * array of them, and the forms table ties that array to the window's size, caption, font and Tab
 * order. Lookups return references into these tables, which last for the whole run and never
 * change. Control names are the link between the tables, so a name changed in a control array must
 * change in the Tab order too.
 */
#include "engine/screen_forms.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/drill.hpp"
#include "engine/screen_views.hpp"

namespace soramina {
namespace {

using K = ControlKind;
using enum FontFace;
using enum Align;

// Sets the fields that controls of every kind share and leaves alignment, wrapping, colour and
// container at their defaults for the helpers below to change. The name and texts are views, so
// they must refer to storage that lasts, such as literals.
constexpr FormControl control(std::string_view name, ControlKind kind, TwipsRect rect, FontFace face, double points,
                              bool bold, std::u16string_view text = {}, std::u16string_view spoken = {})
{
    FormControl made;
    made.name = name;
    made.kind = kind;
    made.rect = rect;
    made.face = face;
    made.points = points;
    made.bold = bold;
    made.text = text;
    made.spoken = spoken;
    return made;
}

// The alignment stands before the text, so a label with a fixed text has to name its alignment
// even when it is left.
constexpr FormControl label(std::string_view name, TwipsRect rect, FontFace face, double points, bool bold,
                            Align align = left, std::u16string_view text = {}, std::u16string_view spoken = {})
{
    FormControl made = control(name, ControlKind::label, rect, face, points, bold, text, spoken);
    made.align = align;
    return made;
}

// Like the three helpers after it, takes a control by value and returns the changed copy, so calls
// can be nested in a table row, as in middle(wrapping(label(...))).
constexpr FormControl wrapping(FormControl control)
{
    control.wrap = true;
    return control;
}

constexpr FormControl coloured(FormControl control, int colour)
{
    control.colour = colour;
    return control;
}

constexpr FormControl middle(FormControl control)
{
    control.middle = true;
    return control;
}

// The container is given by name and must match the frame control in the splash table.
constexpr FormControl in_frame(FormControl control)
{
    control.container = "Frame1";
    return control;
}

// The question's ten choices, one under the other.
constexpr FormControl choice(std::string_view name, int k)
{
    // k counts from 1: the first button's top is at 1200 and the tenth's at 1200 + 9 * 480 = 5520,
    // so the last one ends at 6015, inside the form's height of 6225. The step is 15 less than the
    // button height, so neighbours overlap by that much.
    return control(name, K::button, {120, 1200 + (k - 1) * 480, 6015, 495}, gothic, 14.25, true);
}

// clang-format off
constexpr FormControl splash_controls[] = {
    control("Frame1", K::frame, {120, 60, 7080, 4050}, pgothic, 9, false, {}, u"ソラミナ"),
    in_frame(coloured(label("lblCompanyProduct", {2040, 480}, pgothic, 18, true, left, u"KAVORA  SOFT"), 0x0000c0)),
    in_frame(control("imgLogo", K::image, {360, 795, 1440, 1440}, pgothic, 9, false, {}, u"ソラミナのアイコン")),
    in_frame(label("lblProductName", {2400, 960}, pgothic, 20.25, true)),
    in_frame(label("Label1", {2640, 1560}, pgothic, 15.75, true)),
    in_frame(label("lblVersion", {5880, 2040}, pgothic, 12, true, right)),
    in_frame(label("lblPlatform", {360, 2880}, pgothic, 15.75, true, right, u"for Windows")),
    in_frame(label("lblCompany", {5040, 3600, 1935, 255}, pgothic, 9, false, right)),
    in_frame(label("lblWarning", {150, 3660, 6855, 195}, pgothic, 9, false, left, splash_notice_text)),
};

// The subtitle, and in its place the choice of book when there is one.
constexpr TwipsRect menu_title_rect{150, 240, 7020, 435};

// Label1 and the book choice have the same rectangle, so only one of them can be on show at a
// time. The second text on Label4 is its spoken form, without the wide spaces that only stretch
// the heading on the screen.
constexpr FormControl menu_controls[] = {
    label("Label1", menu_title_rect, gothic, 14.25, true, centre),
    control("Command1", K::button, {120, 840, 735, 495}, pgothic, 9, true, u"選択"),
    control("Command11", K::button, {1080, 840, 735, 495}, pgothic, 9, true, u"終了"),
    control("Option1", K::option, {2040, 825, 1935, 270}, gothic, 12, false, u"日本語→英語"),
    control("Option2", K::option, {4200, 825, 2175, 270}, gothic, 12, false, u"英語→日本語"),
    label("Label4", {4200, 1320, 2895, 255}, gothic, 9.75, false, centre, u"新←　　得点記録　　→古", u"新←得点記録→古"),
    control("List1", K::list, {120, 1560, 7095, 4140}, gothic, 12, false),
    control("Check1", K::check, {120, 5880, 2055, 180}, pgothic, 9, false, u"１問ずつ答え合わせ"),
    control(book_choice_name, K::combo, menu_title_rect, gothic, 14.25, true, {}, u"単語帳"),
};

// The prompt label has no fixed text. It ends at 240 + 4980 = 5220, which leaves the "中止" button
// at 5400 clear however the prompt wraps.
constexpr FormControl question_controls[] = {
    wrapping(label("Label1", {240, 240, 4980, 765}, gothic, 14.25, true, centre)),
    choice("Command1", 1), choice("Command2", 2), choice("Command3", 3), choice("Command4", 4),
    choice("Command5", 5), choice("Command6", 6), choice("Command7", 7), choice("Command8", 8),
    choice("Command9", 9), choice("Command10", 10),
    control("Command11", K::button, {5400, 120, 735, 495}, gothic, 12, true, u"中止"),
};

// The label numbers do not follow the layout: the caption Label6 stands beside Label3 for the
// right answer, Label8 beside Label4 for the reading, and Label7 beside Label2 for the pupil's
// answer. The speak button runs from 2085 to 2430, between the captions that end at 2055 and begin
// at 2520.
constexpr FormControl answer_controls[] = {
    wrapping(label("Label1", {360, 240, 5175, 615}, gothic, 14.25, true)),
    wrapping(label("Label3", {1680, 1080, 4095, 495}, gothic, 14.25, true)),
    label("Label6", {360, 1200, 1095, 255}, pgothic, 9, true, left, u"正　　　　解：", u"正解："),
    wrapping(label("Label4", {1680, 1680, 4095, 615}, gothic, 14.25, true)),
    label("Label8", {360, 1800, 1215, 255}, pgothic, 9, true, left, u"読　　　　み：", u"読み："),
    wrapping(label("Label2", {1680, 2400, 4095, 615}, gothic, 14.25, true)),
    label("Label7", {360, 2520, 1215, 255}, pgothic, 9, true, left, u"あなたの答え："),
    wrapping(label("Label5", {360, 3240, 2895, 495}, gothic, 14.25, true)),
    control("Command1", K::button, {3960, 3360, 1455, 495}, gothic, 12, true, u"次へ"),
    // In the free space under the reading's caption.
    control("CommandSpeak", K::button, {360, 2085, 1215, 345}, pgothic, 9, true, u"発音を聞く", u"発音を聞く"),
};

// lblNotSaved runs from 1755 to 6420, which leaves 180 on either side between the buttons that end
// at 1575 and start at 6600. Moving or widening either button, or lengthening the message, has to
// respect that gap.
constexpr FormControl results_controls[] = {
    label("Label2", {120, 120, 10095, 375}, gothic, 14.25, true, centre),
    label("Label3", {120, 720, 3015, 375}, gothic, 12, true),
    coloured(label("Label5", {6240, 720, 3375, 375}, gothic, 12, true, right), 0xff0000),
    control("Command1", K::button, {120, 1320, 1455, 495}, gothic, 9.75, true, u"メニューへ"),
    control("Command2", K::button, {6600, 1320, 1455, 495}, gothic, 9.75, true, u"再  挑  戦", u"再挑戦"),
    control("Command3", K::button, {8400, 1320, 1455, 495}, gothic, 9.75, true, u"間違いのみ"),
    control("Text1", K::text, {120, 1920, 10215, 6255}, gothic, 10.5, false, {}, u"成績の記録"),
    // Free space between "メニューへ" and "再  挑  戦"; shown only when a save fails.
    middle(wrapping(label("lblNotSaved", {1755, 1320, 4665, 495}, pgothic, 9, true, left, score_not_saved_text))),
    control("Check1", K::check, {360, 8280, 2055, 180}, pgothic, 9, false, u"１問ずつ答え合わせ"),
};

// The menu's order without the choice of book, which comes first when there is one: both
// direction options are stops of their own, though they make one group.
constexpr std::string_view menu_tab_order[] = {"Command1", "Command11", "Option1", "Option2", "List1", "Check1"};
// The ten choices from the top, then "中止".
constexpr std::string_view question_tab_order[] = {"Command1", "Command2", "Command3", "Command4",
                                                   "Command5", "Command6", "Command7", "Command8",
                                                   "Command9", "Command10", "Command11"};
// "次へ" is the first stop, ahead of the speak button that stands higher on the screen.
constexpr std::string_view answer_tab_order[] = {"Command1", "CommandSpeak"};
// The log is no stop: a screen reader passing through would read its header out letter by letter.
constexpr std::string_view results_tab_order[] = {"Command1", "Command2", "Command3", "Check1"};

// The controls and the order are kept as spans, not copies, so they must be arrays that outlive
// the form, as the namespace-scope tables do. The order may be left out, as for the splash screen,
// which then has no stops.
constexpr ScreenForm form(ScreenKind kind, std::string_view name, int width, int height, bool sizable,
                         std::u16string_view caption, std::span<const FormControl> controls,
                         std::span<const std::string_view> order = {})
{
    ScreenForm made;
    made.kind = kind;
    made.name = name;
    made.width = width;
    made.height = height;
    made.sizable = sizable;
    made.caption = caption;
    made.controls = controls;
    made.tab_order = order;
    return made;
}

// Menu2 and Form3 are not passed through here and keep the default font of ScreenForm.
constexpr ScreenForm with_font(ScreenForm made, FontFace face, double points, bool bold)
{
    made.face = face;
    made.points = points;
    made.bold = bold;
    return made;
}

// Each screen kind needs exactly one row: a kind without one aborts in screen_form, and of two
// rows with the same kind only the first would be found.
constexpr ScreenForm forms[] = {
    with_font(form(ScreenKind::frmSplash, "frmSplash", 7380, 4245, false, {}, splash_controls), pgothic, 9.75, true),
    form(ScreenKind::Menu2, "Menu2", 7410, 6180, false, u"メニュー", menu_controls, menu_tab_order),
    with_font(form(ScreenKind::Form1, "Form1", 6270, 6225, false, {}, question_controls, question_tab_order),
              gothic, 14.25, false),
    form(ScreenKind::Form3, "Form3", 6090, 4035, true, u"解答", answer_controls, answer_tab_order),
    with_font(form(ScreenKind::frmSeiseki, "frmSeiseki", 10455, 8505, true, u"成績", results_controls,
                   results_tab_order), pgothic, 9, false),
};
// clang-format on

}  // namespace

const ScreenForm& screen_form(ScreenKind kind)
{
    const auto* found = std::find_if(std::begin(forms), std::end(forms),
                                     [kind](const ScreenForm& form) { return form.kind == kind; });
    // A missing row is a mistake in the tables, not something a caller can handle, and a reference
    // has to refer to something, so the program stops here.
    if (found == std::end(forms)) {
        std::abort();
    }
    return *found;
}

// The screen is part of the lookup because names repeat between screens: Command1 is a different
// button on the menu, question, answer and results screens.
const FormControl& form_control(ScreenKind kind, std::string_view name)
{
    const std::span<const FormControl> controls = screen_form(kind).controls;
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [name](const FormControl& control) { return control.name == name; });
    // A misspelt name ends the program at once; the match is exact and case-sensitive.
    if (found == controls.end()) {
        std::abort();
    }
    return *found;
}

std::u16string menu_caption(std::u16string_view product_title)
{
    // The caption comes from the menu's own table row, so the window title and this longer form
    // cannot drift apart.
    return std::u16string(screen_form(ScreenKind::Menu2).caption) + u" : " + std::u16string(product_title);
}

std::vector<std::string_view> tab_order(ScreenKind kind, bool book_choice)
{
    const std::span<const std::string_view> order = screen_form(kind).tab_order;
    std::vector<std::string_view> stops;
    // book_choice has an effect on the menu alone. There the combo goes in front of the six fixed
    // stops and makes seven; on other screens the flag is ignored.
    if (book_choice && kind == ScreenKind::Menu2) {
        stops.push_back(book_choice_name);
    }
    // The vector is the caller's own, but the names in it still point to the static tables. For
    // the splash screen the result is empty.
    stops.insert(stops.end(), order.begin(), order.end());
    return stops;
}

}  // namespace soramina
