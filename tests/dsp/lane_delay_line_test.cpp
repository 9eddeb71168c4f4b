#include "framework/dsp/CircularBuffer.h"
#include "framework/dsp/LaneDelayLine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using OVL::DSP::CircularBuffer;
using OVL::DSP::LaneDelayLine;

TEST (LaneDelayLine, StartsEmptyAndReallocZeroes)
{
    LaneDelayLine line;
    EXPECT_EQ (line.getNumLanes(), 0);
    EXPECT_EQ (line.getLength(), 0);

    line.realloc (3, 5);
    EXPECT_EQ (line.getNumLanes(), 3);
    EXPECT_EQ (line.getLength(), 5);
    const double x[3] { 1.0, 2.0, 3.0 };
    line.push (x);
    for (int lane = 0; lane < 3; ++lane)
    {
        EXPECT_EQ (line.readFractional (lane, 0.0), x[lane]);
        for (int d = 1; d < 5; ++d)
            EXPECT_EQ (line.readFractional (lane, d), 0.0);
    }
}

TEST (LaneDelayLine, ReadsAsACircularBufferPerLane)
{
    // The same random pushes into both, read at random delays (whole, fractional, at and
    // beyond the oldest sample) through several wraps, lane by lane, all lanes at once and
    // four lanes at a time (each at its own delay, lanes past the last reading 0).
    constexpr int lanes = 5, length = 23;
    LaneDelayLine line;
    line.realloc (lanes, length);
    CircularBuffer reference;
    reference.realloc (lanes, length);

    std::mt19937 rng (3);
    std::uniform_real_distribution<double> sample (-1.0, 1.0), delay (0.0, length + 3.0);
    for (int n = 0; n < 200; ++n)
    {
        double x[lanes], all[lanes];
        for (int lane = 0; lane < lanes; ++lane)
        {
            x[lane] = sample (rng);
            reference.push (lane, x[lane]);
        }
        line.push<lanes> (x);

        for (int lane = 0; lane < lanes; ++lane)
        {
            const double d = n % 7 == 0 ? (double) (n % length) : delay (rng);
            ASSERT_EQ (line.readFractional (lane, d), reference.readFractional (lane, d)) << n << " " << lane << " " << d;
            ASSERT_EQ (line.readFractional<lanes> (lane, d), reference.readFractional (lane, d));
        }
        const double d = delay (rng);
        line.readFractional (d, all);
        for (int lane = 0; lane < lanes; ++lane)
            ASSERT_EQ (all[lane], reference.readFractional (lane, d)) << n << " " << lane << " " << d;

        for (int first = 0; first < lanes; first += OVL::DSP::blockLanes)
        {
            const OVL::DSP::LaneBlock delays { delay (rng), delay (rng), delay (rng), delay (rng) };
            const OVL::DSP::LaneBlock block = line.readFractional (first, delays);
            for (int k = 0; k < OVL::DSP::blockLanes; ++k)
                ASSERT_EQ (block[k], first + k < lanes ? reference.readFractional (first + k, delays[k]) : 0.0) << n << " " << first + k;
        }
    }
}

TEST (LaneDelayLine, ClearAndReallocStartFromSilence)
{
    LaneDelayLine line;
    line.realloc (2, 4);
    const double x[2] { 0.5, -0.5 };
    line.push (x);
    line.clear();
    line.push (x);
    EXPECT_EQ (line.readFractional (1, 0.0), -0.5);
    EXPECT_EQ (line.readFractional (1, 1.0), 0.0);

    line.realloc (2, 8);
    line.push (x);
    EXPECT_EQ (line.readFractional (0, 0.0), 0.5);
    EXPECT_EQ (line.readFractional (0, 7.0), 0.0);
}
