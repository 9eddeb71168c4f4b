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
        if (n == 33)
            EXPECT_NEAR (dotProduct<33> (a.data(), b.data()), expected, 1e-12 * n * n);
    }
}
