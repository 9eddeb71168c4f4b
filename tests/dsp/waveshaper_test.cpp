/*
 * Checks that chebyWaveshaper turns Chebyshev harmonic weights into power-series coefficients, and
 * that findShaperLimits reports the turning points of the resulting cubic. Each side without a
 * turning point must come back as an infinity of that sign.
 */
#include "framework/dsp/Waveshaper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OVL::DSP;

namespace
{
constexpr double harmonics[4] = { 0.0, 1.0, 0.0006839116472814292, -1.0115794542598961e-5 };

// Sums h[k] T_k(x) using T_k(x) = cos(k acos x), which holds only for x in [-1, 1].
double chebyshevSum (const double* h, int n, double x) // |x| <= 1
{
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += h[k] * std::cos (k * std::acos (x));
    return sum;
}

// Horner form of c0 + c1 x + c2 x^2 + c3 x^3.
double cubic (const double* c, double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }
} // namespace

TEST (Waveshaper, ConvertsTheProductHarmonicsToPowerCoefficients)
{
    double c[4];
    chebyWaveshaper (4, c, harmonics, 1.0);
    // With T2 = 2x^2 - 1 and T3 = 4x^3 - 3x, the expected values are c0 = h0 - h2, c1 = h1 - 3 h3,
    // c2 = 2 h2 and c3 = 4 h3.
    EXPECT_DOUBLE_EQ (c[0], -0.0006839116472814292);
    EXPECT_DOUBLE_EQ (c[1], 1.0000303473836278);
    EXPECT_DOUBLE_EQ (c[2], 0.0013678232945628585);
    EXPECT_DOUBLE_EQ (c[3], -4.0463178170395845e-5);
}

TEST (Waveshaper, PowerFormMatchesChebyshevSumForHigherOrders)
{
    const double h[6] = { 0.2, -0.5, 0.3, 0.125, -0.07, 0.02 };
    for (double scale : { 1.0, 0.5 })
    {
        double c[6];
        // The power form must equal the Chebyshev sum taken at scale * x, so the scale ends up
        // inside the coefficients.
        chebyWaveshaper (6, c, h, scale);
        for (double x = -1.0; x <= 1.0; x += 0.05)
        {
            double power = 0.0;
            for (int j = 5; j >= 0; --j)
                power = power * x + c[j];
            EXPECT_NEAR (power, chebyshevSum (h, 6, scale * x), 1e-12) << "x " << x << " scale " << scale;
        }
    }
}

TEST (Waveshaper, LimitsAreTheExtremaNearestZero)
{
    double c[4];
    chebyWaveshaper (4, c, harmonics, 1.0);
    const ShaperLimits limits = findShaperLimits (c);
    EXPECT_NEAR (limits.lower, -80.1932, 1e-4);
    EXPECT_NEAR (limits.upper, 102.7293, 1e-4);

    // Quadratic formula on p'(x) = c1 + 2 c2 x + 3 c3 x^2.
    const double a = 3.0 * c[3], b = 2.0 * c[2], d = std::sqrt (b * b - 4.0 * a * c[1]);
    const double r1 = (-b + d) / (2.0 * a), r2 = (-b - d) / (2.0 * a);
    EXPECT_NEAR (limits.lower, std::min (r1, r2), 1e-9);
    EXPECT_NEAR (limits.upper, std::max (r1, r2), 1e-9);

    // Monotonic between the limits.
    double previous = cubic (c, limits.lower);
    for (double x = limits.lower + 0.5; x <= limits.upper; x += 0.5)
    {
        const double y = cubic (c, x);
        ASSERT_GT (y, previous) << "x " << x;
        previous = y;
    }
}

TEST (Waveshaper, SideWithoutExtremumIsUnlimited)
{
    const double noExtrema[4] = { 0.0, 1.0, 0.0, 0.1 };   // p' > 0 everywhere
    const double bothPositive[4] = { 0.0, 2.0, -1.5, 0.25 }; // p' = 2 - 3x + 0.75x^2: roots ~0.85 and ~3.15
    const double linear[4] = { 0.0, 1.0, 0.0, 0.0 };

    auto limits = findShaperLimits (noExtrema);
    EXPECT_TRUE (std::isinf (limits.lower) && limits.lower < 0);
    EXPECT_TRUE (std::isinf (limits.upper) && limits.upper > 0);

    limits = findShaperLimits (bothPositive);
    EXPECT_TRUE (std::isinf (limits.lower) && limits.lower < 0);
    // p' = 0.75x^2 - 3x + 2 has the roots 2 ± sqrt(4/3), about 0.85 and 3.15. Both lie above zero,
    // so only the upper side is limited, at the smaller root.
    EXPECT_NEAR (limits.upper, 2.0 - std::sqrt (4.0 / 3.0), 1e-12);

    limits = findShaperLimits (linear);
    // With c2 = c3 = 0 the derivative is the constant 1, so it has no root on either side.
    EXPECT_TRUE (std::isinf (limits.lower) && std::isinf (limits.upper));
}
