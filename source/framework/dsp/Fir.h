#pragma once

#include "framework/dsp/simd/Lanes.h"

#include <cstddef>

namespace OVL::DSP
{
// FIR sums over a delay line's contiguous history (oldest sample first), with the
// coefficients stored in the same order.

// Sum of a[k] * b[k] for k = 0..n - 1, as eight partial sums (over k mod 8, the last
// n mod 8 terms in a ninth) added pairwise at the end: the same order for every
// instruction set, so the AVX2 clone gives the baseline's result bit for bit.
double dotProduct (const double* a, const double* b, int n) noexcept;

// out[w] = dotProduct (windows[w], b, n) for w = 0..Windows - 1, bit for bit, for the
// caller to inline into its own AVX2 clone (TargetClones.h), with V the lane type: the
// windows side by side load each coefficient once for all.
template <typename V, std::size_t Windows>
OVL_LANE_INLINE void dotProducts (const double* const* windows, const double* b, int n, double* out) noexcept
{
    constexpr int partialSums = 8, perValue = simd::lanesOf<V>, values = partialSums / perValue;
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

// A bank of four FIRs over each of Histories windows of `taps` samples, for the caller to
// inline into its own AVX2 clone (TargetClones.h): for f = 0..3, out[4 h + f] = the sum
// over i = 0..taps - 1 of coefficients[4 i + f] * x[h][i], summed from the newest sample
// (i = taps - 1) to the oldest. Each tap is one multiply-add across the four filters; with
// two histories side by side their sums' chains of additions overlap. Each history sample
// is stored firBankSampleCopies times in a row, filling a simd::Lanes, so that the
// multiply-add reads it straight from memory: x[h][i] starts at windows[h] +
// firBankSampleCopies * i.
inline constexpr int firBankSampleCopies = simd::width;

template <typename V, std::size_t Histories>
OVL_LANE_INLINE void firBank4 (const double* const* windows, const double* coefficients, int taps, double* out) noexcept
{
    // The four filters side by side as one simd::Lanes, or one filter at a time as a double.
    constexpr int filters = 4, perValue = simd::lanesOf<V>;
    for (int first = 0; first < filters; first += perValue)
    {
        V sums[Histories] {};
        OVL_UNROLL (8)
        for (int i = taps - 1; i >= 0; --i)
        {
            const V c = simd::load<V> (coefficients + filters * i + first);
            for (std::size_t h = 0; h < Histories; ++h)
                sums[h] += c * simd::load<V> (windows[h] + firBankSampleCopies * i);
        }
        for (std::size_t h = 0; h < Histories; ++h)
            simd::store (out + filters * h + first, sums[h]);
    }
}

} // namespace OVL::DSP
