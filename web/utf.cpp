/*
 * Turns UTF-16 text into a quoted JSON literal one code unit at a time, giving UTF-8 output with
 * escapes where JSON needs them.
 */
#include "web/utf.hpp"

#include <cstdint>

#include "content/utf8.hpp"

namespace soramina::web {

std::string json_string(std::u16string_view text)
{
    std::string out = "\"";
    for (char16_t c : text) {
        switch (c) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    out += hex[(c >> shift) & 0xF];
                }
            } else {
                out += utf8::encode(std::u16string_view(&c, 1));
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace soramina::web
