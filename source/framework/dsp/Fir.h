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

// The same for a length known at compile time, fully unrolled.
template <int N>
double dotProduct (const double* a, const double* b) noexcept
{
    using Vector = Eigen::Map<const Eigen::Matrix<double, N, 1>>;
    return Vector (a).dot (Vector (b));
}

} // namespace OVL::DSP
