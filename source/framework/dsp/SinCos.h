#pragma once

#include "framework/dsp/LaneBlock.h"

#include <cstring>

namespace OVL::DSP
{
namespace detail
{
constexpr double factorial (int n) { return n <= 1 ? 1.0 : n * factorial (n - 1); }

// The Taylor coefficient of r^n in sin r (n odd) or cos r (n even): (-1)^(n / 2) / n!.
constexpr double taylor (int n) { return ((n / 2) % 2 == 0 ? 1.0 : -1.0) / factorial (n); }

constexpr double roundingShift = 0x1.8p52; // adding and subtracting it rounds to an integer

// The reduction and both series of sinCos below, for a double or four lanes: k is the
// nearest multiple of pi / 2 to x, s and c the sine and cosine of x - k pi / 2.
template <typename Value>
OVL_LANE_INLINE void reducedSinCos (Value x, Value& k, Value& s, Value& c) noexcept
{
    constexpr double twoOverPi = 0.6366197723675814;
    constexpr double halfPiHigh = 0x1.921fb544p+0;
    constexpr double halfPiLow = 0x1.0b4611a626331p-34;

    k = (x * twoOverPi + roundingShift) - roundingShift;
    const Value r = (x - k * halfPiHigh) - k * halfPiLow;
    const Value r2 = r * r;
    s = r + r * r2 * (taylor (3) + r2 * (taylor (5) + r2 * (taylor (7) + r2 * (taylor (9) + r2 * (taylor (11) + r2 * (taylor (13) + r2 * (taylor (15) + r2 * taylor (17))))))));
    c = 1.0 + r2 * (taylor (2) + r2 * (taylor (4) + r2 * (taylor (6) + r2 * (taylor (8) + r2 * (taylor (10) + r2 * (taylor (12) + r2 * (taylor (14) + r2 * taylor (16))))))));
}
} // namespace detail

// sin x and cos x for 0 <= x < 2^20, within one unit in the last place of the exact
// values (as close as the C library's). Branch-free.
//
// x is reduced by the nearest multiple k of pi / 2, in two parts (the high part has 20
// trailing zero bits, so k times it is exact), to |r| <= pi / 4, where the Taylor series
// up to r^17 and r^16 are accurate to 1e-19; the quadrant k mod 4 then picks and signs
// them.
inline void sinCos (double x, double& sine, double& cosine) noexcept
{
    double k, s, c;
    detail::reducedSinCos (x, k, s, c);
    const int quadrant = (int) k;
    const double a = (quadrant & 1) != 0 ? c : s;
    const double b = (quadrant & 1) != 0 ? s : c;
    sine = (quadrant & 2) != 0 ? -a : a;
    cosine = ((quadrant + 1) & 2) != 0 ? -b : b;
}

// The same for four values at once, lane by lane the same operations. The quadrant is
// read from the low bits of k + 1.5 * 2^52, where the sum holds k as an integer.
OVL_LANE_INLINE void sinCos (LaneBlock x, LaneBlock& sine, LaneBlock& cosine) noexcept
{
    using Bits = long long __attribute__ ((vector_size (sizeof (LaneBlock))));
    LaneBlock k, s, c;
    detail::reducedSinCos (x, k, s, c);
    const LaneBlock shifted = k + detail::roundingShift;
    Bits quadrant;
    std::memcpy (&quadrant, &shifted, sizeof quadrant);
    const Bits odd = (quadrant & 1) != 0;
    const LaneBlock a = odd ? c : s;
    const LaneBlock b = odd ? s : c;
    sine = (quadrant & 2) != 0 ? -a : a;
    cosine = ((quadrant + 1) & 2) != 0 ? -b : b;
}

} // namespace OVL::DSP
