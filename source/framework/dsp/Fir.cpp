#include "framework/dsp/Fir.h"

#include "framework/dsp/LaneBlock.h"
#include "framework/dsp/TargetClones.h"

#include <cstring>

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
template <std::size_t Histories>
OVL_LANE_INLINE void firBank4Over (const double* const* newest, const double* coefficients, int taps, double* out) noexcept
{
    static_assert (blockLanes == 4);
    LaneBlock sums[Histories] {};
#pragma GCC unroll 8
    for (int j = 0; j < taps; ++j)
    {
        LaneBlock c;
        std::memcpy (&c, coefficients + blockLanes * j, sizeof c);
        for (std::size_t h = 0; h < Histories; ++h)
            sums[h] += c * newest[h][-j];
    }
    std::memcpy (out, sums, sizeof sums);
}
} // namespace

OVL_AVX2_CLONES void firBank4 (const double* const* newest, int histories, const double* coefficients, int taps, double* out) noexcept
{
    int h = 0;
    for (; h + 2 <= histories; h += 2)
        firBank4Over<2> (newest + h, coefficients, taps, out + blockLanes * h);
    if (h < histories)
        firBank4Over<1> (newest + h, coefficients, taps, out + blockLanes * h);
}

} // namespace OVL::DSP
