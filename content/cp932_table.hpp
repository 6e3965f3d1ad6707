#pragma once

#include <cstdint>

namespace soramina {

// Code page 932's double-byte characters: lead bytes 0x81..0x9F then 0xE0..0xFC (60),
// trail bytes 0x40..0xFC (189). 0 marks a pair that is no character.
inline constexpr int cp932_lead_count = 60;
inline constexpr int cp932_trail_count = 189;
extern const std::uint16_t cp932_double_byte[cp932_lead_count][cp932_trail_count];

}  // namespace soramina
