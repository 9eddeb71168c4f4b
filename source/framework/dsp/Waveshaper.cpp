/*
 * Turns Chebyshev harmonic amplitudes into power-series coefficients and finds where a cubic stays
 * monotonic. chebyWaveshaper builds each Chebyshev polynomial with the recurrence, adds it to the
 * result weighted by its amplitude, and then multiplies coefficient j by inputScale^j.
 * findShaperLimits takes the real roots of the cubic's derivative as the eigenvalues of a 2 x 2
 * companion matrix, and keeps the nearest root on each side of zero.
 */
#include "framework/dsp/Waveshaper.h"

#include <Eigen/Eigenvalues>

#include <limits>
#include <vector>

namespace OVL::DSP
{
void chebyWaveshaper (int n, double* coefficients, const double* harmonics, double inputScale)
{
    if (n <= 0)
        return;

    // Rows of powers-of-x coefficients of T(k-1), T(k), built by T(k+1) = 2x T(k) - T(k-1).
    std::vector<double> previous ((size_t) n, 0.0), current ((size_t) n, 0.0), next ((size_t) n);
    current[0] = 1.0; // T0

    for (int j = 0; j < n; ++j)
        coefficients[j] = 0.0;

    for (int k = 0; k < n; ++k)
    {
        for (int j = 0; j < n; ++j)
            coefficients[j] += harmonics[k] * current[(size_t) j];

        if (k == 0)
        {
            previous = current;
            std::fill (current.begin(), current.end(), 0.0);
            // With n = 1 only T0 fits, so T1 is never written.
            if (n > 1)
                current[1] = 1.0; // T1
            continue;
        }
        // Shifting by one index multiplies by x. For example, T1 = {0,1} and T0 = {1,0,0} give T2
        // = {-1,0,2}.
        for (int j = 0; j < n; ++j)
            next[(size_t) j] = (j > 0 ? 2.0 * current[(size_t) j - 1] : 0.0) - previous[(size_t) j];
        previous.swap (current);
        current.swap (next);
    }

    double scale = 1.0;
    // With inputScale 2, c0 stays, c1 doubles and c2 quadruples, which makes the result p(2x).
    for (int j = 0; j < n; ++j)
    {
        coefficients[j] *= scale;
        scale *= inputScale;
    }
}

ShaperLimits findShaperLimits (const double* c)
{
    constexpr double unlimited = std::numeric_limits<double>::infinity();
    ShaperLimits limits { -unlimited, unlimited };

    // p'(x) = c1 + 2 c2 x + 3 c3 x^2; its companion matrix has the roots as eigenvalues.
    if (c[3] == 0.0)
        return limits;

    Eigen::MatrixXd companion (2, 2);
    companion << 0.0, -c[1] / (3.0 * c[3]),
                 1.0, -2.0 * c[2] / (3.0 * c[3]);
    const Eigen::EigenSolver<Eigen::MatrixXd> solver (companion, false);
    const auto roots = solver.eigenvalues();

    for (Eigen::Index r = 0; r < roots.size(); ++r)
    {
        // A complex pair of roots means the derivative never reaches zero on that side, so the
        // limit stays infinite.
        if (roots[r].imag() != 0.0)
            continue;
        const double x = roots[r].real();
        if (x < 0.0 && x > limits.lower)
            limits.lower = x;
        else if (x > 0.0 && x < limits.upper)
            limits.upper = x;
    }
    return limits;
}

} // namespace OVL::DSP
