// Run at build time under Node.js: prints the engine's table of the forms as JSON, for the
// page to be written from (web/bake.mjs).
#include <cstdio>
#include <string>

#include "engine/screen_forms.hpp"
#include "web/utf.hpp"

namespace {

using namespace soramina;

// %g keeps six significant digits and drops trailing zeros, so 9.0 prints as 9 and 9.75 as 9.75.
// The result is valid JSON only for finite values.
std::string number(double value)
{
    char out[32];
    std::snprintf(out, sizeof out, "%g", value);
    return out;
}

// Adds quotes but escapes nothing, so the text must hold no quotes, backslashes or control
// characters; displayed text goes through web::json_string instead.
std::string name(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

const char* kind_name(ControlKind kind)
{
    switch (kind) {
    case ControlKind::label: return "label";
    case ControlKind::button: return "button";
    case ControlKind::check: return "check";
    case ControlKind::option: return "option";
    case ControlKind::list: return "list";
    case ControlKind::text: return "text";
    case ControlKind::combo: return "combo";
    case ControlKind::frame: return "frame";
    case ControlKind::image: return "image";
    }
    return "";
}

// Returns bare members without braces: control_json splices them among a control's own members,
// while form_json wraps them in a "font" object.
std::string font(FontFace face, double points, bool bold)
{
    return std::string("\"face\":\"") + (face == FontFace::gothic ? "gothic" : "pgothic") +
           "\",\"pt\":" + number(points) + ",\"bold\":" + (bold ? "true" : "false");
}

std::string control_json(const FormControl& c)
{
    const char* align = c.align == Align::centre ? "center" : c.align == Align::right ? "right" : "left";
    std::string out = name(c.name) + ":{\"kind\":\"" + kind_name(c.kind) + "\",\"tw\":[" + std::to_string(c.rect.left) +
                      "," + std::to_string(c.rect.top);
    // A control sized to its text gives only left and top, so "tw" then has two numbers instead of
    // four.
    if (!c.rect.sized_to_text()) {
        out += "," + std::to_string(c.rect.width) + "," + std::to_string(c.rect.height);
    }
    out += "]," + font(c.face, c.points, c.bold) + ",\"align\":\"" + align +
           "\",\"middle\":" + (c.middle ? "true" : "false") + ",\"wrap\":" + (c.wrap ? "true" : "false") +
           ",\"text\":" + web::json_string(c.text) + ",\"spoken\":" + web::json_string(c.spoken);
    // Splits the packed colour high byte first: 0x336699 becomes [51,102,153]. With no_colour the
    // member is left out.
    if (c.colour != no_colour) {
        out += ",\"colour\":[" + std::to_string((c.colour >> 16) & 0xff) + "," +
               std::to_string((c.colour >> 8) & 0xff) + "," + std::to_string(c.colour & 0xff) + "]";
    }
    return out + "}";
}

std::string form_json(const ScreenForm& form)
{
    std::string out = name(form.name) + ":{\"size\":[" + std::to_string(form.width) + "," +
                      std::to_string(form.height) + "],\"caption\":" + web::json_string(form.caption);
    if (form.points > 0) {
        out += ",\"font\":{" + font(form.face, form.points, form.bold) + "}";
    }
    out += ",\"tabOrder\":[";
    const char* comma = "";
    for (std::string_view stop : tab_order(form.kind)) {
        out += comma + name(stop);
        comma = ",";
    }
    out += "],\"controls\":{";
    // Reset for the second list: a comma left over from tabOrder would come before the first
    // control and break the JSON.
    comma = "";
    for (const FormControl& control : form.controls) {
        out += comma + control_json(control);
        comma = ",";
    }
    return out + "}}";
}

}  // namespace

int main()
{
    std::string out = "{";
    const char* comma = "";
    for (ScreenKind kind : all_screen_kinds) {
        out += comma + form_json(screen_form(kind));
        comma = ",";
    }
    std::puts((out + "}").c_str());
    return 0;
}
