#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/screen_host.hpp"

// What each screen is made of before any opening fills it: the window's client size and
// fixed caption, and every control's place, font, alignment, static text and spoken name.
// The desktop's screens and the browser's page both build their controls from this table.
namespace soramina {

enum class FontFace { gothic, pgothic };  // fixed pitch, proportional

enum class ControlKind { label, button, check, option, list, text, combo, frame, image };

enum class Align { left, centre, right };

// A rectangle in twips (1440 per inch). A label with no width and no height takes the size of its text.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr bool sized_to_text() const { return width == 0 && height == 0; }
};

inline constexpr int no_colour = -1;

struct FormControl {
    std::string_view name;  // the object name, "Command1"
    ControlKind kind = ControlKind::label;
    TwipsRect rect;
    FontFace face = FontFace::pgothic;
    double points = 9;
    bool bold = false;
    Align align = Align::left;
    bool middle = false;         // centred from top to bottom rather than at the top
    bool wrap = false;           // long text breaks into lines
    std::u16string_view text;    // shown from the start; empty when an opening fills it
    std::u16string_view spoken;  // what a screen reader calls it, where that is not its text
    int colour = no_colour;      // the text's colour as 0xRRGGBB
    std::string_view container;  // the control it lies in (its rect is inside that one's); empty: the window
};

struct ScreenForm {
    ScreenKind kind = ScreenKind::frmSplash;
    std::string_view name;  // "Menu2"
    int width = 0;          // the client area, in twips
    int height = 0;
    bool sizable = false;
    std::u16string_view caption;  // the window's caption where it is fixed; empty where an opening makes it
    // The window's own font, for what draws with no font of its own; points 0: the system's.
    FontFace face = FontFace::pgothic;
    double points = 0;
    bool bold = false;
    std::span<const FormControl> controls;  // in the order they are made (later ones lie on top)
    std::span<const std::string_view> tab_order;
};

inline constexpr ScreenKind all_screen_kinds[] = {ScreenKind::frmSplash, ScreenKind::Menu2, ScreenKind::Form1,
                                                  ScreenKind::Form3, ScreenKind::frmSeiseki};

const ScreenForm& screen_form(ScreenKind kind);

// The control of that name on the screen; a name the form does not have is a programming fault.
const FormControl& form_control(ScreenKind kind, std::string_view name);

// The menu's caption as an opening makes it: "メニュー : " and the program's title.
std::u16string menu_caption(std::u16string_view product_title);

// The menu's choice of word book, in Label1's place when there is a choice of books.
inline constexpr std::string_view book_choice_name = "Combo1";

// The controls the Tab key goes through, in order. On the menu the choice of book, when
// there is one, comes first; every direction option is a stop of its own.
std::vector<std::string_view> tab_order(ScreenKind kind, bool book_choice = false);

}  // namespace soramina
