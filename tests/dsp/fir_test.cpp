#include "framework/dsp/Fir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OVL::DSP;

TEST (Fir, DotProductMatchesPlainSumForEveryLength)
{
    for (int n : { 0, 1, 3, 4, 5, 33, 65, 129 })
    {
        std::vector<double> a ((size_t) n), b ((size_t) n);
        double expected = 0.0;
        for (int k = 0; k < n; ++k)
        {
            a[(size_t) k] = 0.5 + 0.25 * k;
            b[(size_t) k] = (k % 3) - 1.0 / (k + 1);
            expected += a[(size_t) k] * b[(size_t) k];
        }
        EXPECT_NEAR (dotProduct (a.data(), b.data(), n), expected, 1e-12 * (1 + n * n)) << n;
    }
}

TEST (Fir, BankOfFourSumsEachFilterInTapOrderNewestFirst)
{
    const std::vector<double> history { 1.0, 2.0, 3.0, 4.0, 5.0 }; // oldest first
    const std::vector<double> coefficients { 1.0, 0.0, 0.1, 0.0, // tap 0 (newest)
                                             0.0, 1.0, 0.2, 0.0, //
                                             0.0, 0.0, 0.3, 0.0, //
                                             0.0, 0.0, 0.4, 0.0, //
                                             0.0, 0.0, 0.5, 1.0 };
    double out[4] {};
    firBank4 (history.data() + 4, coefficients.data(), 5, out);
    EXPECT_EQ (out[0], 5.0); // the newest sample
    EXPECT_EQ (out[1], 4.0); // one sample back
    double expected = 0.0;
    for (int j = 0; j < 5; ++j)
        expected += coefficients[(size_t) (4 * j + 2)] * history[(size_t) (4 - j)];
    EXPECT_EQ (out[2], expected); // the same order, so the same rounding
    EXPECT_EQ (out[3], 1.0);      // the oldest sample
}
