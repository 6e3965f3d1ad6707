/*
 * Turns the raw bytes of a text into UTF-16 and reports which encoding they were in. decode_text
 * picks a decoder by the byte-order mark or, without one, tries strict UTF-8 and then code page
 * 932. Each decoder clears its output first and gives up at the first thing it cannot accept, so a
 * failed one can leave half a text behind, which decode_text clears before it returns. One rule,
 * is_refused, decides on control characters for all three decoders.
 */
#include "content/text_decode.hpp"

#include <cstdint>

#include "content/cp932_table.hpp"
#include "content/utf8.hpp"

namespace soramina {
namespace {

bool is_allowed_control(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// NUL is among the refused, and that is what catches UTF-16 without its mark: the letter "A" is
// then the bytes 41 00, which would otherwise pass as two ASCII characters.
bool is_refused(char32_t c)
{
    return (c < 0x20 && !is_allowed_control(c)) || c == 0x7F || c == 0xFFFE || c == 0xFFFF;
}

// A zero-width no-break space (a stray byte-order mark) is dropped: it shows nothing.
void append_shown(std::u16string& out, char32_t c)
{
    if (c != 0xFEFF) {
        utf8::append_code_point(out, c);
    }
}

// Strict UTF-8: a byte that starts no valid sequence, or a text cut inside one, is no
// UTF-8 text at all.
bool decode_utf8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        char32_t c = 0;
        const int taken = utf8::read_code_point(at, end, c);
        if (taken < 0 || is_refused(c)) {
            return false;
        }
        append_shown(out, c);
        at += taken;
    }
    return true;
}

// UTF-16 after its mark; unpaired surrogates are refused.
bool decode_utf16(std::string_view bytes, bool little_endian, std::u16string& out)
{
    out.clear();
    if (bytes.size() % 2 != 0) {
        return false;
    }
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i + (little_endian ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (little_endian ? 1 : 0)]);
        const auto unit = static_cast<char16_t>(hi << 8 | lo);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // The last unit in out serves as the memory of the previous step. A low half needs a high
        // half right before it, and after a high half nothing but a low half will do: D83D DE00
        // passes, while DE00 alone or D83D 0041 is refused.
        if (low && (out.empty() || out.back() < 0xD800 || out.back() > 0xDBFF)) {
            return false;
        }
        if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF && !low) {
            return false;
        }
        if (!high && !low && is_refused(unit)) {
            return false;
        }
        if (unit != 0xFEFF) {
            out.push_back(unit);
        }
    }
    // A high half at the very end has no next unit that could expose it in the loop, so it is
    // caught here.
    return out.empty() || out.back() < 0xD800 || out.back() > 0xDBFF;
}

// Row of the double-byte table for a lead byte, or -1 when the byte leads nothing. The two lead
// ranges are closed up into one: 81 to 9F give 0 to 30, and E0 to FC go on from 31 (0x1F, the
// length of the first range) to 59.
int cp932_lead_index(unsigned char b)
{
    if (b >= 0x81 && b <= 0x9F) {
        return b - 0x81;
    }
    if (b >= 0xE0 && b <= 0xFC) {
        return b - 0xE0 + 0x1F;
    }
    return -1;
}

bool decode_cp932(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            if (is_refused(b0)) {
                return false;
            }
            out.push_back(static_cast<char16_t>(b0));
            ++i;
        } else if (b0 >= 0xA1 && b0 <= 0xDF) {
            // Half-width katakana keep their order in Unicode, so an offset is enough: B1 becomes
            // FF61 + 10 (hex) = U+FF71.
            out.push_back(static_cast<char16_t>(0xFF61 + (b0 - 0xA1)));
            ++i;
        } else {
            const int lead = cp932_lead_index(b0);
            if (lead < 0 || i + 1 >= bytes.size()) {
                return false;
            }
            const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            // Must come before the table is read: it keeps the column b1 - 0x40 between 0 and
            // 0xBC.
            if (b1 < 0x40 || b1 > 0xFC) {
                return false;
            }
            const std::uint16_t unit = cp932_double_byte[lead][b1 - 0x40];
            if (unit == 0) {
                return false;
            }
            out.push_back(static_cast<char16_t>(unit));
            i += 2;
        }
    }
    return true;
}

}  // namespace

// A mark decides alone: bytes that carry one but fail its decoder are not tried as anything else.
// Without a mark UTF-8 has to go first, because plain ASCII passes both tests; such a text, and an
// empty one, is reported as utf8.
DecodedText decode_text(std::string_view bytes)
{
    DecodedText decoded;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        if (decode_utf8(bytes.substr(3), decoded.text)) {
            decoded.encoding = TextEncoding::utf8_bom;
        }
    } else if (bytes.starts_with("\xFF\xFE")) {
        if (decode_utf16(bytes.substr(2), true, decoded.text)) {
            decoded.encoding = TextEncoding::utf16le;
        }
    } else if (bytes.starts_with("\xFE\xFF")) {
        if (decode_utf16(bytes.substr(2), false, decoded.text)) {
            decoded.encoding = TextEncoding::utf16be;
        }
    } else if (decode_utf8(bytes, decoded.text)) {
        decoded.encoding = TextEncoding::utf8;
    } else if (decode_cp932(bytes, decoded.text)) {
        decoded.encoding = TextEncoding::cp932;
    }
    if (decoded.encoding == TextEncoding::none) {
        decoded.text.clear();
    }
    return decoded;
}

std::u16string_view encoding_name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8:
    case TextEncoding::utf8_bom: return u"UTF-8";
    case TextEncoding::utf16le:
    case TextEncoding::utf16be: return u"UTF-16";
    case TextEncoding::cp932: return u"Shift_JIS";
    case TextEncoding::none: break;
    }
    return u"";
}

}  // namespace soramina
