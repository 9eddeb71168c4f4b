#pragma once

#include "framework/dsp/simd/Lanes.h"

#include <cstdint>
#include <cstring>

// 32-bit words side by side, for integer kernels (the noise generator's runs), in the
// manner of Lanes.h: a kernel is written once over its word type W, std::uint32_t for one
// word or Words for `wordWidth` of them, with the usual operators (shifts, xor, +) lane by
// lane. With GNU vector extensions Words is eight words (one AVX2 register, or two SSE2
// registers); without them it is std::uint32_t itself, the readable reference.
namespace OVL::DSP::simd
{
#if defined(__GNUC__)
using Words = std::uint32_t __attribute__ ((vector_size (8 * sizeof (std::uint32_t))));
inline constexpr int wordWidth = 8;
#else
using Words = std::uint32_t;
inline constexpr int wordWidth = 1;
#endif
// The same number of doubles, for the words converted.
using WordDoubles = LanesOf<wordWidth>;

// Words first .. first + wordWidth - 1 of an array, and back.
OVL_LANE_INLINE Words loadWords (const std::uint32_t* words) noexcept
{
    Words w;
    std::memcpy (&w, words, sizeof w);
    return w;
}

OVL_LANE_INLINE void storeWords (std::uint32_t* words, Words w) noexcept
{
    std::memcpy (words, &w, sizeof w);
}

// Each word as a double; exact for words below 2^31 (converted as signed, which both
// instruction sets do in one step).
OVL_LANE_INLINE double toDoubles (std::uint32_t w) noexcept { return (double) (std::int32_t) w; }
#if defined(__GNUC__)
OVL_LANE_INLINE WordDoubles toDoubles (Words w) noexcept
{
    using SignedWords = std::int32_t __attribute__ ((vector_size (sizeof (Words))));
    return __builtin_convertvector ((SignedWords) w, WordDoubles);
}
#endif

// Doubles first .. first + wordWidth - 1 of an array, from converted words.
OVL_LANE_INLINE void storeDoubles (double* values, WordDoubles d) noexcept
{
    std::memcpy (values, &d, sizeof d);
}

} // namespace OVL::DSP::simd
