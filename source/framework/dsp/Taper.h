#pragma once

#include <algorithm>
#include <array>

namespace OVL::DSP
{
// Piecewise-linear lookup of a control value v in 0..1 over a table of N points spread
// evenly across the control's travel. v = 0 gives the first point, v = 1 the last; values
// outside 0..1 are clamped to the ends.
template <std::size_t N>
double taperLookup (const std::array<double, N>& table, double v) noexcept
{
    static_assert (N >= 2);
    constexpr int n = int (N) - 1;
    const double pos = v > 1.0 ? double (n) : double (n) * std::max (0.0, v);
    const int i = (int) pos;
    const int j = std::min (i, n - 1);
    return table[(size_t) i] + (table[(size_t) j + 1] - table[(size_t) i]) * (pos - i);
}

} // namespace OVL::DSP
