#pragma once

namespace OVL::DSP
{
// Converts n Chebyshev amplitudes h[0..n-1] (of T0..T(n-1)) into the n coefficients of
// the same polynomial in powers of x. inputScale scales the argument: the result is the
// polynomial p(inputScale * x), so 1 gives the plain conversion.
void chebyWaveshaper (int n, double* coefficients, const double* harmonics, double inputScale);

// Input limits of the cubic c0 + c1 x + c2 x^2 + c3 x^3 that keep it monotonic: the
// real extrema nearest to 0 on either side (found as eigenvalues of the companion matrix
// of its derivative). A side without an extremum is unlimited (+-infinity).
struct ShaperLimits
{
    double lower;
    double upper;
};
ShaperLimits findShaperLimits (const double* cubicCoefficients);

} // namespace OVL::DSP
