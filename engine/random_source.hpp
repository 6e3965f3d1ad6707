#pragma once

#include <cstdint>
#include <random>

namespace soramina {

// Uniform single-precision values in [0, 1), reseedable from the clock.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed_from_clock() = 0;
    virtual float next_unit() = 0;
};

class ClockSeededRandom final : public RandomSource {
public:
    void reseed_from_clock() override;
    // 24 random bits scaled by 2^-24: exact in a float and never 1.0.
    float next_unit() override;

private:
    std::mt19937 generator_{};
};

}  // namespace soramina
