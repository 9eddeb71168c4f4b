#pragma once

#include <Eigen/Core>

namespace OVL::DSP
{
// FIR sums over a delay line's contiguous history (oldest sample first), with the
// coefficients stored in the same order.

// Sum of a[k] * b[k] for k = 0..n - 1, as eight partial sums (over k mod 8, the last
// n mod 8 terms in a ninth) added pairwise at the end: the same order for every
// instruction set, so the AVX2 clone gives the baseline's result bit for bit.
double dotProduct (const double* a, const double* b, int n) noexcept;

// The same for a length known at compile time, fully unrolled by Eigen.
template <int N>
double dotProduct (const double* a, const double* b) noexcept
{
    using Vector = Eigen::Map<const Eigen::Matrix<double, N, 1>>;
    return Vector (a).dot (Vector (b));
}

} // namespace OVL::DSP
