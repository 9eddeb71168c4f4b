#include "framework/dsp/SineLfo.h"
#include "framework/dsp/Taper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OVL::DSP;

TEST (SineLfo, EachChannelKeepsItsOwnClockAndWrapsAtThePeriod)
{
    SineLfo lfo;
    lfo.timeStep = 0.25;
    lfo.period = 1.0;
    lfo.frequency = 1.0;

    const double expected[] = { 0.0, 1.0, 0.0, -1.0, 0.0, 1.0 }; // sin(2 pi t), t = 0, .25, .5, .75, 0, .25
    for (double e : expected)
        EXPECT_NEAR (lfo.tick (0), e, 1e-15);
    EXPECT_EQ (lfo.time[0], 0.5);
    EXPECT_EQ (lfo.time[1], 0.0); // untouched
    EXPECT_NEAR (lfo.tick (1), 0.0, 1e-15);

    lfo.resetClocks();
    EXPECT_EQ (lfo.time[0], 0.0);
}

TEST (SineLfo, PhaseOffsetShiftsTheSine)
{
    SineLfo lfo;
    lfo.timeStep = 1.0 / 1000.0;
    lfo.frequency = 4.0;
    lfo.period = 0.25;
    lfo.phaseOffset = 0.5 * 3.141592653589793;
    for (int n = 0; n < 600; ++n)
        ASSERT_NEAR (lfo.tick (2), std::cos (2.0 * 3.141592653589793 * 4.0 * std::fmod (n / 1000.0, 0.25)), 1e-9) << n;
}

TEST (Taper, ThreePointTableEndsAndMiddle)
{
    const std::array<double, 3> table { -60.0, 0.0, 12.0 };
    EXPECT_EQ (taperLookup (table, 0.0), -60.0);
    EXPECT_EQ (taperLookup (table, 0.5), 0.0);
    EXPECT_EQ (taperLookup (table, 1.0), 12.0);
    EXPECT_EQ (taperLookup (table, 2.0), 12.0);
    EXPECT_EQ (taperLookup (table, -1.0), -60.0);
    EXPECT_DOUBLE_EQ (taperLookup (table, 0.25), -30.0);
    EXPECT_DOUBLE_EQ (taperLookup (table, 0.75), 6.0);
}

TEST (Taper, ElevenPointTableInterpolatesBetweenItsPoints)
{
    const std::array<double, 11> table { 0, 0.015, 0.041, 0.077, 0.113, 0.149, 0.288, 0.51, 0.75, 0.91, 1.0 };
    EXPECT_NEAR (taperLookup (table, 0.7), 0.51, 1e-15);
    EXPECT_NEAR (taperLookup (table, 0.65), (0.288 + 0.51) / 2.0, 1e-15);
    EXPECT_EQ (taperLookup (table, 1.0), 1.0);
    EXPECT_EQ (taperLookup (table, std::nan ("")), 0.0);
}
