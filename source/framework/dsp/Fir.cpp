#include "framework/dsp/Fir.h"

#include "framework/dsp/simd/Lanes.h"
#include "framework/dsp/simd/TargetClones.h"


namespace OVL::DSP
{
OVL_AVX2_CLONES double dotProduct (const double* a, const double* b, int n) noexcept
{
    constexpr int lanes = 8;
    double partial[lanes] {};
    int k = 0;
    for (; k + lanes <= n; k += lanes)
        for (int l = 0; l < lanes; ++l)
            partial[l] += a[k + l] * b[k + l];
    double rest = 0.0;
    for (; k < n; ++k)
        rest += a[k] * b[k];
    return ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7])) + rest;
}

namespace
{
// The four filters' sums for each of Histories histories, as V (four filters side by side
// as one simd::Lanes, or one filter at a time as a double).
template <typename V, std::size_t Histories>
OVL_LANE_INLINE void firBank4Over (const double* const* newest, const double* coefficients, int taps, double* out) noexcept
{
    constexpr int filters = 4, perValue = simd::lanesOf<V>;
    for (int first = 0; first < filters; first += perValue)
    {
        V sums[Histories] {};
        OVL_UNROLL (8)
        for (int j = 0; j < taps; ++j)
        {
            const V c = simd::load<V> (coefficients + filters * j + first);
            for (std::size_t h = 0; h < Histories; ++h)
                sums[h] += c * newest[h][-j];
        }
        for (std::size_t h = 0; h < Histories; ++h)
            simd::store (out + filters * h + first, sums[h]);
    }
}
} // namespace

OVL_AVX2_CLONES void firBank4 (const double* const* newest, int histories, const double* coefficients, int taps, double* out) noexcept
{
    int h = 0;
    for (; h + 2 <= histories; h += 2)
        firBank4Over<simd::Lanes, 2> (newest + h, coefficients, taps, out + 4 * h);
    if (h < histories)
        firBank4Over<simd::Lanes, 1> (newest + h, coefficients, taps, out + 4 * h);
}

} // namespace OVL::DSP
