#pragma once

#include "framework/dsp/simd/Lanes.h"

namespace OVL::DSP
{
namespace detail
{
constexpr double factorial (int n) { return n <= 1 ? 1.0 : n * factorial (n - 1); }

// The Taylor coefficient of r^n in sin r (n odd) or cos r (n even): (-1)^(n / 2) / n!.
constexpr double taylor (int n) { return ((n / 2) % 2 == 0 ? 1.0 : -1.0) / factorial (n); }
} // namespace detail

// sin x and cos x for 0 <= x < 2^20, within one unit in the last place of the exact
// values (as close as the C library's), for one value or a simd::Lanes of values (each
// lane the scalar result bit for bit). Branch-free.
//
// x is reduced by the nearest multiple k of pi / 2, in two parts (the high part has 20
// trailing zero bits, so k times it is exact), to |r| <= pi / 4, where the Taylor series
// up to r^17 and r^16 are accurate to 1e-19; the quadrant k mod 4 then picks and signs
// them.
template <typename V>
OVL_LANE_INLINE void sinCos (V x, V& sine, V& cosine) noexcept
{
    using detail::taylor;
    constexpr double twoOverPi = 0.6366197723675814;
    constexpr double halfPiHigh = 0x1.921fb544p+0;
    constexpr double halfPiLow = 0x1.0b4611a626331p-34;
    constexpr double roundingShift = 0x1.8p52; // adding and subtracting it rounds to an integer

    const V k = (x * twoOverPi + roundingShift) - roundingShift;
    const V r = (x - k * halfPiHigh) - k * halfPiLow;
    const V r2 = r * r;
    const V s = r + r * r2 * (taylor (3) + r2 * (taylor (5) + r2 * (taylor (7) + r2 * (taylor (9) + r2 * (taylor (11) + r2 * (taylor (13) + r2 * (taylor (15) + r2 * taylor (17))))))));
    const V c = 1.0 + r2 * (taylor (2) + r2 * (taylor (4) + r2 * (taylor (6) + r2 * (taylor (8) + r2 * (taylor (10) + r2 * (taylor (12) + r2 * (taylor (14) + r2 * taylor (16))))))));

    // Bit b of the quadrant k (a whole number, 0 <= k < 2^20): whether k / 2^b, truncated, is odd.
    auto bit = [] (V n, double weight) {
        const V half = simd::toDouble (simd::truncate (n * (0.5 / weight)));
        return simd::toDouble (simd::truncate (n * (1.0 / weight))) - 2.0 * half;
    };
    const V odd = bit (k, 1.0), second = bit (k, 2.0), secondAfterNext = bit (k + 1.0, 2.0);
    const V a = odd != 0.0 ? c : s;
    const V b = odd != 0.0 ? s : c;
    sine = second != 0.0 ? -a : a;
    cosine = secondAfterNext != 0.0 ? -b : b;
}
} // namespace OVL::DSP
