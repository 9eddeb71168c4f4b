#pragma once

#include "framework/dsp/simd/Lanes.h"

#include <algorithm>
#include <array>

namespace OVL::DSP
{
// erf(x) / x sampled on 0..16, so that the soft clipper 3.077 * H * erf(u / H) costs a
// table lookup instead of an erf per sample.
class SaturationTable
{
public:
    static constexpr int size = 2048;
    static constexpr double gain = 3.077;

    // values[k] = erf(x_k) / x_k with x_0 = 2^-52 and x_(k+1) = x_k + 16 / 2047,
    // accumulated by repeated addition.
    void fill() noexcept;

    // erf(xi) / xi for xi >= 0, linearly interpolated; arguments beyond the range read
    // the last value.
    double lookup (double xi) const noexcept
    {
        const double q = xi * inverseRange;
        return interpolate (q > 1.0 ? double (size - 1) : double (size - 1) * std::max (0.0, q));
    }

    // S_H(u) ~ 3.077 * H * erf(u / H): odd, slope 3.077 * 2 / sqrt(pi) at rest, settling
    // at +-3.077 * H, for one value or a simd::Lanes of values with one headroom (> 0).
    // u / H is taken as u times 1 / H, computed once (and exact for H = 0.5).
    // Branch-free, so the arithmetic runs lane by lane. The table position is lookup()'s:
    // |u| / H is never negative, and the minimum picks the last position exactly when the
    // scaled value exceeds 1. The range is a power of two, so scaling 1 / H by its inverse
    // first gives the same product with one multiply fewer per value. Lanes from liveLanes
    // on read the table where a live lane does, which spares their reads: fed 0, they
    // still give 0.
    template <typename V>
    OVL_LANE_INLINE V saturate (V u, double headroom, int liveLanes = simd::lanesOf<V>) const noexcept
    {
        const double limit = 16.0 * headroom;
        const double inverse = 1.0 / headroom, inverseOfRange = inverse * inverseRange;
        const V upper = simd::broadcast<V> (limit), lower = -upper, last = simd::broadcast<V> (double (size - 1));
        // The limits as a minimum and a maximum (u itself where u is NaN).
        const V belowUpper = upper < u ? upper : u;
        const V clamped = belowUpper < lower ? lower : belowUpper;
        const V magnitude = simd::abs (u);
        const V scaled = double (size - 1) * (magnitude * inverseOfRange);
        const V pos = last < scaled ? last : scaled;
        const auto i = simd::truncate (pos);
        const auto [a, d] = simd::pairsAt<V> (entries.data(), i, liveLanes);
        return gain * clamped * (a + d * (pos - simd::toDouble (i)));
    }

    double range = 16.0;
    double inverseRange = 0.0625;
    std::array<double, size> values {};

private:
    // Pairs of values[k] and its step to the next, values[k + 1] - values[k] (0 for the
    // last): an interpolation's two numbers side by side, read together.
    std::array<double, 2 * size> entries {};

    // The table read at a position 0..size - 1, linearly interpolated.
    double interpolate (double pos) const noexcept
    {
        const int i = (int) pos;
        const auto [a, d] = simd::pairsAt<double> (entries.data(), i);
        return a + d * (pos - i);
    }
};

} // namespace OVL::DSP
