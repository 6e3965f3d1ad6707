#pragma once

// The scores that store_writer stores, shared with the tests that check what
// survived it.

#include <cstdint>
#include <string>

namespace soramina::score_sequence {

// Score number i. Any five in a row differ, so a record tells which saves
// made it.
inline std::int16_t score(long i)
{
    return static_cast<std::int16_t>(i % 101);
}

// The record that saves first .. last leave when they start from before.
inline std::u16string record_after(long first, long last, std::u16string before)
{
    for (long i = first; i <= last; ++i) {
        const std::string digits = std::to_string(score(i));
        std::u16string entry(3 - digits.size(), u' ');
        entry.append(digits.begin(), digits.end());
        before = (entry + u':' + before).substr(0, 20);
    }
    return before;
}

}  // namespace soramina::score_sequence
