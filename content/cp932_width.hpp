#pragma once

#include <cstddef>
#include <string_view>

namespace soramina {

// Bytes one character takes in code page 932: ASCII and half-width katakana 1,
// everything else 2.
constexpr std::size_t cp932_char_width(char16_t c)
{
    return (c <= 0x7F || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
}

// The text's length in code page 932 bytes.
constexpr std::size_t cp932_byte_length(std::u16string_view text)
{
    std::size_t bytes = 0;
    for (const char16_t c : text) {
        bytes += cp932_char_width(c);
    }
    return bytes;
}

// The longest prefix of text whose code-page-932 length is at most max_bytes.
constexpr std::u16string_view cp932_prefix(std::u16string_view text, std::size_t max_bytes)
{
    std::size_t bytes = 0;
    std::size_t n = 0;
    while (n < text.size() && bytes + cp932_char_width(text[n]) <= max_bytes) {
        bytes += cp932_char_width(text[n]);
        ++n;
    }
    return text.substr(0, n);
}

}  // namespace soramina
