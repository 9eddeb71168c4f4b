#pragma once

#include "framework/dsp/LaneBlock.h"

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
    // at +-3.077 * H, for four values with one headroom (> 0). u / H is taken as u times
    // 1 / H, computed once (and exact for H = 0.5). Branch-free, so the arithmetic runs
    // four lanes at a time; only the table reads go one by one. The table position is
    // lookup()'s: |u| / H is never negative, and the minimum picks the last position
    // exactly when the scaled value exceeds 1.
    OVL_LANE_INLINE LaneBlock saturate (LaneBlock u, double headroom) const noexcept
    {
        using IndexBlock = int __attribute__ ((vector_size (blockLanes * sizeof (int))));
        const double limit = 16.0 * headroom;
        const double inverse = 1.0 / headroom;
        const LaneBlock upper = LaneBlock {} + limit, lower = -upper, last = LaneBlock {} + double (size - 1);
        const LaneBlock clamped = u < lower ? lower : (upper < u ? upper : u);
        const LaneBlock magnitude = u < 0.0 ? -u : u;
        const LaneBlock scaled = double (size - 1) * (magnitude * inverse * inverseRange);
        const LaneBlock pos = last < scaled ? last : scaled;
        const IndexBlock i = __builtin_convertvector (pos, IndexBlock);
        const LaneBlock a { values[(size_t) i[0]], values[(size_t) i[1]], values[(size_t) i[2]], values[(size_t) i[3]] };
        const LaneBlock d { steps[(size_t) i[0]], steps[(size_t) i[1]], steps[(size_t) i[2]], steps[(size_t) i[3]] };
        return gain * clamped * (a + d * (pos - __builtin_convertvector (i, LaneBlock)));
    }

    // The same for one value.
    double saturate (double u, double headroom) const noexcept { return saturate (LaneBlock {} + u, headroom)[0]; }

    double range = 16.0;
    double inverseRange = 0.0625;
    std::array<double, size> values {};

private:
    // steps[k] = values[k + 1] - values[k], and 0 for the last entry: the interpolation's
    // difference, computed once.
    std::array<double, size> steps {};

    // The table read at a position 0..size - 1, linearly interpolated.
    double interpolate (double pos) const noexcept
    {
        const int i = (int) pos;
        return values[(size_t) i] + steps[(size_t) i] * (pos - i);
    }
};

} // namespace OVL::DSP
