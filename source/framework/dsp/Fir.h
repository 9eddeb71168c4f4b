#pragma once

#include <Eigen/Core>

namespace OVL::DSP
{
// FIR sums over a delay line's contiguous history (oldest sample first), with the
// coefficients stored in the same order, evaluated with Eigen's vectorised kernels.

// Sum of a[k] * b[k] for k = 0..n - 1.
inline double dotProduct (const double* a, const double* b, int n) noexcept
{
    using Vector = Eigen::Map<const Eigen::VectorXd>;
    return Vector (a, n).dot (Vector (b, n));
}

// Lanes FIRs of N taps over the same N samples at once: out[p] = sum of
// x[k] * table[k * Lanes + p] over k = 0..N - 1 (polyphase interpolation: one lane per
// phase).
template <int N, int Lanes>
void multiDotProduct (const double* x, const double* table, double* out) noexcept
{
    const Eigen::Map<const Eigen::Matrix<double, 1, N>> samples (x);
    const Eigen::Map<const Eigen::Matrix<double, N, Lanes, Eigen::RowMajor>> coefficients (table);
    Eigen::Map<Eigen::Matrix<double, 1, Lanes>> (out).noalias() = samples.lazyProduct (coefficients);
}

} // namespace OVL::DSP
