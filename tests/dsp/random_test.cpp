#include "framework/dsp/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace OVL::DSP;

TEST (Random, FirstStepFromStateOneMatchesHandComputedXorshift)
{
    // 1 ^ (1 << 13) = 8193; 8193 ^ (8193 >> 7) = 8257; 8257 ^ (8257 << 17) = 1082269761.
    std::uint32_t seed = 1;
    EXPECT_EQ (frand (seed), 1082269761.0 / 2147483648.0);
    EXPECT_EQ (seed, 1082269761u);
}

TEST (Random, ValuesStayInRangeAndStateNeverZero)
{
    std::uint32_t seed = 1;
    std::set<double> firstThree;
    for (int n = 0; n < 100000; ++n)
    {
        const double r = frand (seed);
        ASSERT_GE (r, 0.0);
        ASSERT_LT (r, 2.0);
        ASSERT_NE (seed, 0u);
        if (n < 3)
            firstThree.insert (r);
    }
    EXPECT_EQ (firstThree.size(), 3u);
}

TEST (Random, SeedFromForcesTheLowestBit)
{
    EXPECT_EQ (seedFrom (0u), 1u);
    EXPECT_EQ (seedFrom (1234u), 1235u);
    EXPECT_EQ (seedFrom (1235u), 1235u);
}

TEST (Random, NrandIsScaledSumOfTenFrands)
{
    std::uint32_t a = seedFrom (987654u), b = a;
    for (int n = 0; n < 1000; ++n)
    {
        double sum = 0.0;
        for (int k = 0; k < 10; ++k)
            sum += frand (a);
        ASSERT_EQ (nrand (b), SCALE * sum);
    }
    EXPECT_EQ (a, b);
}

TEST (Random, NrandHasUnitVarianceAndTheStatedMean)
{
    std::uint32_t seed = seedFrom (42u);
    const int count = 400000;
    double sum = 0.0, sumSquares = 0.0;
    for (int n = 0; n < count; ++n)
    {
        const double x = nrand (seed);
        sum += x;
        sumSquares += x * x;
    }
    const double mean = sum / count;
    const double variance = sumSquares / count - mean * mean;
    EXPECT_NEAR (mean, 10.0 * std::sqrt (0.3), 0.01);
    EXPECT_NEAR (variance, 1.0, 0.02);
}

TEST (Random, JumpsLandWhereThatManyStepsDo)
{
    for (int steps : { 1, 11, 22, 88 })
    {
        XorshiftJump jump;
        jump.prepare (steps);
        std::uint32_t state = seedFrom (7u);
        for (int n = 0; n < 50; ++n)
        {
            std::uint32_t stepped = state;
            for (int k = 0; k < steps; ++k)
                stepped = xorshiftStep (stepped);
            ASSERT_EQ (jump (state), stepped) << steps;
            frand (state);
        }
    }
}

TEST (Random, StreamDrawsTheValuesOfTheFreeFunctionsInTheSameOrder)
{
    // Runs of several lengths, nrand and frand draws mixed as the dropouts mix them in,
    // over several fills, each from the state the last draws left.
    for (int runLength : { 1, 11, 22, 88 })
    {
        XorshiftStream stream;
        stream.prepare (runLength);
        std::uint32_t reference = seedFrom (31u), seed = reference;
        for (int fill = 0; fill < 20; ++fill)
        {
            stream.fill (seed);
            int drawn = 0;
            for (int k = 0; drawn + 11 <= 4 * runLength; ++k)
            {
                ASSERT_EQ (stream.nrand(), nrand (reference));
                drawn += 10;
                if ((k + fill) % 3 == 0)
                {
                    ASSERT_EQ (stream.frand(), frand (reference));
                    ++drawn;
                }
            }
            seed = stream.state();
            ASSERT_EQ (seed, reference) << runLength << " " << fill;
        }
    }
}
