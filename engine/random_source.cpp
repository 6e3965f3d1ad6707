/*
 * Seeds a Mersenne Twister from the wall clock and scales its output to floats below one.
 */
#include "engine/random_source.hpp"

#include <chrono>

namespace soramina {

void ClockSeededRandom::reseed_from_clock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // Folds the high half in, as the seed keeps 32 bits.
    generator_.seed(static_cast<std::mt19937::result_type>(nanoseconds ^ (nanoseconds >> 32)));
}

float ClockSeededRandom::next_unit()
{
    const std::uint32_t bits = generator_() >> 8;  // 24 bits
    return static_cast<float>(bits) * (1.0f / 16777216.0f);
}

}  // namespace soramina
