/*
 * Converts between the engine's UTF-16 and the UTF-8 that the page and the score file use, and
 * writes text as JSON string literals. Malformed input does not stop a conversion: the part that
 * cannot be read becomes U+FFFD and the rest goes on. json_string relies on to_utf8 for ordinary
 * characters and escapes the others itself.
 */
#include "web/utf.hpp"

#include <cstdint>

namespace soramina::web {

std::string to_utf8(std::u16string_view text)
{
    std::string out;
    // Three bytes per unit is the most that can be needed, as a surrogate pair takes four bytes
    // for two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate cannot be written in UTF-8
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string from_utf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t c = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xF5) {
            length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (i + length <= text.size()) {
                // Keeps the payload bits of the lead byte: a length of 3 gives the mask 0xFF >> 4
                // = 0x0F.
                c = lead & (0xFF >> (length + 1));
                for (std::size_t k = 1; k < length; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        // Only the bytes before the bad one are used up, so that byte is read
                        // again as a possible start of the next character.
                        length = k;
                        break;
                    }
                    c = (c << 6) | (next & 0x3F);
                }
            } else {
                // A sequence cut off by the end of the text becomes a single U+FFFD.
                length = text.size() - i;
            }
        }
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
        }
        i += length;
    }
    return out;
}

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
            // Surrogates are escaped one unit at a time, because to_utf8 would turn a single half
            // into U+FFFD. JSON.parse joins the two escapes into the character again.
            if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    out += hex[(c >> shift) & 0xF];
                }
            } else {
                out += to_utf8(std::u16string_view(&c, 1));
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace soramina::web
