#pragma once

namespace OVL::DSP
{
namespace detail
{
constexpr double factorial (int n) { return n <= 1 ? 1.0 : n * factorial (n - 1); }

// The Taylor coefficient of r^n in sin r (n odd) or cos r (n even): (-1)^(n / 2) / n!.
constexpr double taylor (int n) { return ((n / 2) % 2 == 0 ? 1.0 : -1.0) / factorial (n); }
} // namespace detail

// sin x and cos x for 0 <= x < 2^20, within one unit in the last place of the exact
// values (as close as the C library's). Branch-free, so a loop over it vectorises: the
// oscillators evaluate a base sample's worth of phases at once.
//
// x is reduced by the nearest multiple k of pi / 2, in two parts (the high part has 20
// trailing zero bits, so k times it is exact), to |r| <= pi / 4, where the Taylor series
// up to r^17 and r^16 are accurate to 1e-19; the quadrant k mod 4 then picks and signs
// them.
inline void sinCos (double x, double& sine, double& cosine) noexcept
{
    using detail::taylor;
    constexpr double twoOverPi = 0.6366197723675814;
    constexpr double halfPiHigh = 0x1.921fb544p+0;
    constexpr double halfPiLow = 0x1.0b4611a626331p-34;
    constexpr double roundingShift = 0x1.8p52; // adding and subtracting it rounds to an integer

    const double k = (x * twoOverPi + roundingShift) - roundingShift;
    const double r = (x - k * halfPiHigh) - k * halfPiLow;
    const double r2 = r * r;
    const double s = r + r * r2 * (taylor (3) + r2 * (taylor (5) + r2 * (taylor (7) + r2 * (taylor (9) + r2 * (taylor (11) + r2 * (taylor (13) + r2 * (taylor (15) + r2 * taylor (17))))))));
    const double c = 1.0 + r2 * (taylor (2) + r2 * (taylor (4) + r2 * (taylor (6) + r2 * (taylor (8) + r2 * (taylor (10) + r2 * (taylor (12) + r2 * (taylor (14) + r2 * taylor (16))))))));

    const int quadrant = (int) k;
    const double a = (quadrant & 1) != 0 ? c : s;
    const double b = (quadrant & 1) != 0 ? s : c;
    sine = (quadrant & 2) != 0 ? -a : a;
    cosine = ((quadrant + 1) & 2) != 0 ? -b : b;
}

} // namespace OVL::DSP
