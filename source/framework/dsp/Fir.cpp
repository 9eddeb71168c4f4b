#include "framework/dsp/Fir.h"

#include "framework/dsp/simd/Lanes.h"
#include "framework/dsp/simd/TargetClones.h"


namespace OVL::DSP
{
namespace
{
constexpr int partialSums = 8;

// The dot products of Windows windows with the same coefficients b, as V (partialSums /
// lanesOf<V> values of partial sums per window).
template <typename V, std::size_t Windows>
OVL_LANE_INLINE void dotProductsOver (const double* const* windows, const double* b, int n, double* out) noexcept
{
    constexpr int perValue = simd::lanesOf<V>, values = partialSums / perValue;
    V partial[Windows][(std::size_t) values];
    for (auto& sums : partial)
        for (V& sum : sums)
            sum = simd::broadcast<V> (0.0);
    int k = 0;
    OVL_UNROLL (4)
    for (; k + partialSums <= n; k += partialSums)
        for (int v = 0; v < values; ++v)
        {
            const V c = simd::load<V> (b + k + perValue * v);
            for (std::size_t w = 0; w < Windows; ++w)
                partial[w][v] += simd::load<V> (windows[w] + k + perValue * v) * c;
        }
    for (std::size_t w = 0; w < Windows; ++w)
    {
        auto p = [&partial, w] (int i) { return simd::lane (partial[w][i / perValue], i % perValue); };
        double rest = 0.0;
        for (int j = k; j < n; ++j)
            rest += windows[w][j] * b[j];
        out[w] = ((p (0) + p (1)) + (p (2) + p (3))) + ((p (4) + p (5)) + (p (6) + p (7))) + rest;
    }
}
} // namespace

OVL_AVX2_CLONES double dotProduct (const double* a, const double* b, int n) noexcept
{
    double sum;
    dotProductsOver<simd::Lanes, 1> (&a, b, n, &sum);
    return sum;
}

OVL_AVX2_CLONES void dotProducts (const double* const* windows, int count, const double* b, int n, double* out) noexcept
{
    int w = 0;
    for (; w + 2 <= count; w += 2)
        dotProductsOver<simd::Lanes, 2> (windows + w, b, n, out + w);
    if (w < count)
        dotProductsOver<simd::Lanes, 1> (windows + w, b, n, out + w);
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
