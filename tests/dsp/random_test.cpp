/*
 * Checks the xorshift helpers by replaying them step by step. frand advances a 32-bit state
 * through one shift-xor step and returns the new state scaled into [0, 2). nrand is a scaled sum
 * of ten frands, and seedFrom makes a seed usable as a state. XorshiftJump must land where
 * repeated single steps land, and XorshiftStream must hand out exactly the values, and leave
 * exactly the state, that the free functions give from the same seed. Each test leans on the state
 * being passed by reference and moved on by every draw.
 */
#include "framework/dsp/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace OVL::DSP;

TEST (Random, FirstStepFromStateOneMatchesHandComputedXorshift)
{
    // 1 ^ (1 << 13) = 8193; 8193 ^ (8193 >> 7) = 8257; 8257 ^ (8257 << 17) = 1082269761.
    std::uint32_t seed = 1;
    // The result is the new state over 2^31, not the old one, so a state just under 2^32 gives a
    // value just under 2.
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
    // Three distinct values show that the state really moves from the first call on.
    EXPECT_EQ (firstThree.size(), 3u);
}

TEST (Random, SeedFromForcesTheLowestBit)
{
    // An odd seed is never zero, and a xorshift state of zero would stay zero forever.
    EXPECT_EQ (seedFrom (0u), 1u);
    EXPECT_EQ (seedFrom (1234u), 1235u);
    EXPECT_EQ (seedFrom (1235u), 1235u);
}

TEST (Random, NrandIsScaledSumOfTenFrands)
{
    // b is a copy of a, so the check at the end shows that nrand consumes exactly ten steps.
    std::uint32_t a = seedFrom (987654u), b = a;
    for (int n = 0; n < 1000; ++n)
    {
        double sum = 0.0;
        for (int k = 0; k < 10; ++k)
            sum += frand (a);
        // Exact equality holds only if nrand adds the ten frands in this order and applies SCALE
        // once at the end.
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
    // A frand is uniform on [0, 2), with mean 1 and variance 1/3, so ten of them have mean 10 and
    // variance 10/3. Unit variance then needs SCALE² = 0.3, which puts the mean at 10·√0.3 ≈
    // 5.477.
    EXPECT_NEAR (mean, 10.0 * std::sqrt (0.3), 0.01);
    EXPECT_NEAR (variance, 1.0, 0.02);
}

TEST (Random, JumpsLandWhereThatManyStepsDo)
{
    for (int steps : { 1, 11, 22, 88 })
    {
        XorshiftJump jump;
        // prepare is given the step count once, before any state is jumped.
        jump.prepare (steps);
        std::uint32_t state = seedFrom (7u);
        for (int n = 0; n < 50; ++n)
        {
            std::uint32_t stepped = state;
            for (int k = 0; k < steps; ++k)
                stepped = xorshiftStep (stepped);
            ASSERT_EQ (jump (state), stepped) << steps;
            // Moving the state on lets the same prepared jump be checked from 50 different states.
            frand (state);
        }
    }
}

TEST (Random, StreamDrawsTheValuesOfTheFreeFunctionsInTheSameOrder)
{
    // Draw patterns ('n' nrand, 'f' frand): the stream's runs exhausted and made again
    // (XorshiftStream::runs nrands each), a frand first, right after a whole set of runs,
    // in the middle of one, several in a row, and the mix the dropouts make (a frand now
    // and then).
    std::string dropoutMix;
    for (int k = 0; k < 200; ++k)
        dropoutMix += (k * 7) % 23 == 0 ? "nf" : "n";
    // The first pattern refills the made-ahead runs three times and stops four draws into a fourth
    // set. The seventh puts a frand right after one whole set.
    const std::string patterns[] = { std::string (3 * XorshiftStream::runs + 4, 'n'), "fnnnnnnnnn", "nnnnnnnnfnnnnnnnnnn", "nnnfnnnnnnnnnnnnf",
                                     "nffffnnfnfn", std::string (20, 'f') + "nn", std::string (XorshiftStream::runs, 'n') + "f" + std::string (40, 'n'), dropoutMix };
    for (const auto& pattern : patterns)
        for (std::uint32_t seed : { 1u, seedFrom (31u), 0xfffffff1u })
        {
            XorshiftStream stream;
            stream.restart (seed);
            std::uint32_t reference = seed;
            for (size_t k = 0; k < pattern.size(); ++k)
            {
                if (pattern[k] == 'n')
                    ASSERT_EQ (stream.nrand(), nrand (reference)) << pattern << " at " << k;
                else
                    ASSERT_EQ (stream.frand(), frand (reference)) << pattern << " at " << k;
                // The state must match after every draw, so state() gives the position of the next
                // draw, not how far the stream has computed ahead.
                ASSERT_EQ (stream.state(), reference) << pattern << " at " << k;
            }
        }
}

TEST (Random, StreamRestartDropsTheRunsMadeAhead)
{
    XorshiftStream stream;
    stream.restart (seedFrom (5u));
    // This draw makes runs ahead from the first seed; restart must throw them away.
    stream.nrand(); // runs made ahead from the first seed
    std::uint32_t reference = seedFrom (77u);
    stream.restart (reference);
    EXPECT_EQ (stream.state(), reference);
    for (int k = 0; k < 12; ++k)
        ASSERT_EQ (stream.nrand(), nrand (reference)) << k;
}
