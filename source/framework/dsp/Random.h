#pragma once

#include <cstdint>

namespace OVL::DSP
{
// Fast xorshift noise. Each engine owns one state word and passes it in; the state is
// never shared between threads and never 0 (xorshift keeps a non-zero state non-zero).

constexpr double NORM = 4.656612873077393e-10;   // 2^-31
constexpr double SCALE = 0.5477225575051661;     // sqrt(0.3)

// A valid state from any 32-bit value (the engine uses the millisecond counter).
constexpr std::uint32_t seedFrom (std::uint32_t value) noexcept { return value | 1u; }

// Advances the state by the xorshift triple (13, 7, 17); returns the new state scaled
// into [0, 2).
inline double frand (std::uint32_t& seed) noexcept
{
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return (double) seed * NORM;
}

// SCALE times the sum of ten frand values: variance 1, mean 10 * sqrt(0.3).
// Every frand value is a multiple of 2^-31 below 2, so the sum of ten is exact in a
// double in any order; summing the integers first gives the identical result.
inline double nrand (std::uint32_t& seed) noexcept
{
    std::uint64_t sum = 0;
    for (int k = 0; k < 10; ++k)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        sum += seed;
    }
    return SCALE * ((double) sum * NORM);
}

} // namespace OVL::DSP
