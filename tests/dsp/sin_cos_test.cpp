#include "framework/dsp/SinCos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace OVL::DSP;

namespace
{
// Distance in units in the last place between two doubles of the same sign.
std::int64_t ulpsApart (double a, double b)
{
    std::int64_t ia = 0, ib = 0;
    std::memcpy (&ia, &a, sizeof a);
    std::memcpy (&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

// Within one unit in the last place of the C library's value, or within 2^-53 where the
// value is near 0 and its ulps are tiny.
void expectClose (double actual, double expected, double x)
{
    if (std::abs (expected) < 0.5)
        EXPECT_NEAR (actual, expected, 0x1p-53) << "x = " << x;
    else
        EXPECT_LE (ulpsApart (actual, expected), 1) << "x = " << x << ": " << actual << " vs " << expected;
}
} // namespace

TEST (SinCos, WithinOneUlpOverTheOscillatorsRange)
{
    // Four turns, densely and at every multiple of pi / 4 with its neighbours, where the
    // reduction changes quadrant.
    for (int n = 0; n <= 400000; ++n)
    {
        const double x = n * (8.0 * 3.141592653589793 / 400000.0);
        double s = 0.0, c = 0.0;
        sinCos (x, s, c);
        expectClose (s, std::sin (x), x);
        expectClose (c, std::cos (x), x);
        if (HasFailure())
            return;
    }
    for (int k = 0; k <= 32; ++k)
        for (double x : { std::nextafter (k * 0.7853981633974483, 0.0), k * 0.7853981633974483, std::nextafter (k * 0.7853981633974483, 100.0) })
        {
            double s = 0.0, c = 0.0;
            sinCos (x, s, c);
            expectClose (s, std::sin (x), x);
            expectClose (c, std::cos (x), x);
        }
}

TEST (SinCos, ExactAtZeroAndSignsByQuadrant)
{
    double s = 1.0, c = 0.0;
    sinCos (0.0, s, c);
    EXPECT_EQ (s, 0.0);
    EXPECT_EQ (c, 1.0);

    const double quarter = 0.5 * 3.141592653589793;
    const double expected[4][2] = { { 0.5, 0.8660254037844386 }, { 0.8660254037844386, -0.5 }, { -0.5, -0.8660254037844386 }, { -0.8660254037844386, 0.5 } };
    for (int q = 0; q < 4; ++q)
    {
        sinCos (q * quarter + quarter / 3.0, s, c); // 30 degrees into each quadrant
        EXPECT_NEAR (s, expected[q][0], 1e-15) << q;
        EXPECT_NEAR (c, expected[q][1], 1e-15) << q;
    }
}
