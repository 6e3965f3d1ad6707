#pragma once

#include <string>
#include <string_view>

namespace soramina {

enum class TextEncoding { none, utf8, utf8_bom, utf16le, utf16be, cp932 };

struct DecodedText {
    TextEncoding encoding = TextEncoding::none;  // none: the bytes are no text we read
    std::u16string text;                         // without the byte-order mark
};

// Recognises the encoding by itself: a UTF-8 or UTF-16 byte-order mark, else UTF-8
// when every byte sequence is valid UTF-8, else code page 932 when every one is valid
// there. Text holding control characters other than tab, CR and LF is refused too, so
// UTF-16 without its mark or a binary file never reads as garbled text. Characters
// beyond U+FFFF come through as surrogate pairs for the caller to judge.
DecodedText decode_text(std::string_view bytes);

// How a checker names the encoding: "UTF-8", "UTF-16", "Shift_JIS".
std::u16string_view encoding_name(TextEncoding encoding);

}  // namespace soramina
