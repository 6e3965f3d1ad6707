#pragma once

#include <cstddef>

namespace soramina {

// Bytes one character takes in code page 932: ASCII and half-width katakana 1,
// everything else 2.
constexpr std::size_t cp932_char_width(char16_t c)
{
    return (c <= 0x7F || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
}

}  // namespace soramina
