#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "content/cp932_width.hpp"

namespace soramina {

// Half-width characters to their full-width forms: space to U+3000, U+0021..U+007E
// to U+FF01..U+FF5E, half-width katakana to full-width katakana (a following
// half-width voiced or semi-voiced mark is folded into the kana when a combined
// form exists). Everything else is unchanged.
std::u16string to_full_width(std::u16string_view text);

// text followed by `fill` repeated `count` times, then cut to its first `width` characters.
std::u16string pad_and_cut(std::u16string_view text, char16_t fill, std::size_t count, std::size_t width);

// Decimal digits of value, no sign for non-negative values, no leading zeros.
std::u16string to_decimal(int value);

}  // namespace soramina
