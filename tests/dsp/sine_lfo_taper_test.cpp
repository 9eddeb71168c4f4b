/*
 * Tests the LFO clock helpers and the taper lookup. advanceClock(t, step, period) moves a clock on
 * by one step and wraps it into [0, period), and sineArgument(frequency, t) gives the phase whose
 * sine is taken. The lane test runs four clocks through simd::Lanes, simd::width at a time, and
 * requires results bit-equal to the scalar overloads. taperLookup maps a position in [0, 1] onto
 * evenly spaced table points by linear interpolation and clamps outside that range.
 */
#include "framework/dsp/SineLfo.h"
#include "framework/dsp/Taper.h"
#include "framework/dsp/simd/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OVL::DSP;

TEST (SineLfo, ClockWrapsAtThePeriod)
{
    const double expected[] = { 0.0, 1.0, 0.0, -1.0, 0.0, 1.0 }; // sin(2 pi t), t = 0, .25, .5, .75, 0, .25
    double t = 0.0;
    for (double e : expected)
    {
        EXPECT_NEAR (std::sin (sineArgument (1.0, t)), e, 1e-15);
        // With step 0.25 and period 1, six steps reach 1.5, which wraps once to the 0.5 checked
        // below.
        t = advanceClock (t, 0.25, 1.0);
    }
    EXPECT_EQ (t, 0.5);
}

TEST (SineLfo, ClocksSideBySideEachFollowTheirOwnStepAndPeriod)
{
    namespace simd = OVL::DSP::simd;
    using V = simd::Lanes;
    // The fourth clock has step 0 and frequency 0 and must stay at 0. The second steps one sample
    // at 44.1 kHz against a 60 Hz period.
    const double steps[] { 1.0 / 1000.0, 1.0 / 44100.0, 0.3, 0.0 }, periods[] { 0.25, 1.0 / 60.0, 1.0, 1.0 };
    const double frequencies[] { 4.0, 60.0, 1.0, 0.0 };
    double scalarClocks[4] {}, laneClocks[4] {};
    for (int n = 0; n < 2000; ++n)
    {
        for (int first = 0; first < 4; first += simd::width)
        {
            const V t = simd::load<V> (laneClocks + first);
            const V argument = sineArgument (simd::load<V> (frequencies + first), t);
            simd::store (laneClocks + first, advanceClock (t, simd::load<V> (steps + first), simd::load<V> (periods + first)));
            // Lane arguments are compared with scalar ones taken from clocks not yet advanced, so
            // both sides use the same t.
            for (int lane = 0; lane < simd::width; ++lane)
                ASSERT_EQ (simd::lane (argument, lane), sineArgument (frequencies[first + lane], scalarClocks[first + lane]));
        }
        for (int o = 0; o < 4; ++o)
        {
            scalarClocks[o] = advanceClock (scalarClocks[o], steps[o], periods[o]);
            ASSERT_EQ (laneClocks[o], scalarClocks[o]) << o;
            ASSERT_GE (scalarClocks[o], 0.0);
            // Every clock must stay inside [0, period) after each step.
            ASSERT_LT (scalarClocks[o], periods[o]);
        }
    }
    // Two seconds of the 4 Hz clock: whole periods, so its sine is back at 0.
    EXPECT_NEAR (std::sin (sineArgument (4.0, scalarClocks[0])), 0.0, 1e-9);
}

TEST (Taper, ThreePointTableEndsAndMiddle)
{
    const std::array<double, 3> table { -60.0, 0.0, 12.0 };
    EXPECT_EQ (taperLookup (table, 0.0), -60.0);
    EXPECT_EQ (taperLookup (table, 0.5), 0.0);
    EXPECT_EQ (taperLookup (table, 1.0), 12.0);
    EXPECT_EQ (taperLookup (table, 2.0), 12.0);
    EXPECT_EQ (taperLookup (table, -1.0), -60.0);
    // The three points sit at 0, 0.5 and 1, so 0.25 lies halfway between -60 and 0, and 0.75
    // halfway between 0 and 12.
    EXPECT_DOUBLE_EQ (taperLookup (table, 0.25), -30.0);
    EXPECT_DOUBLE_EQ (taperLookup (table, 0.75), 6.0);
}

TEST (Taper, ElevenPointTableInterpolatesBetweenItsPoints)
{
    const std::array<double, 11> table { 0, 0.015, 0.041, 0.077, 0.113, 0.149, 0.288, 0.51, 0.75, 0.91, 1.0 };
    // The eleven points sit every 0.1, so 0.7 lands on the eighth point and 0.65 lies halfway
    // between the seventh and the eighth.
    EXPECT_NEAR (taperLookup (table, 0.7), 0.51, 1e-15);
    EXPECT_NEAR (taperLookup (table, 0.65), (0.288 + 0.51) / 2.0, 1e-15);
    EXPECT_EQ (taperLookup (table, 1.0), 1.0);
    // A NaN position yields the first entry.
    EXPECT_EQ (taperLookup (table, std::nan ("")), 0.0);
}
