#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/random_source.hpp"

namespace soramina::testing {

// Yields the given values in order, then a fixed pseudo-random stream of 24-bit
// values, so that tests can force duplicate draws and the right answer's slot.
class SequenceRandom final : public RandomSource {
public:
    explicit SequenceRandom(std::vector<float> values = {}) : values_(std::move(values)) {}

    void reseed_from_clock() override { ++reseed_count; }

    float next_unit() override
    {
        ++draw_count;
        if (next_ < values_.size()) {
            return values_[next_++];
        }
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>(static_cast<std::uint32_t>(state_ >> 40)) * (1.0f / 16777216.0f);
    }

    int reseed_count = 0;
    int draw_count = 0;

private:
    std::vector<float> values_;
    std::size_t next_ = 0;
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace soramina::testing
