/*
 * Checks SaturationTable, whose fill() builds a table read through lookup() and saturate().
 * lookup() starts at 2/sqrt(pi) and ends at 1/16, which are the values of erf(x)/x at 0 and at 16.
 * saturate(u, headroom) must follow 3.077 · headroom · erf(u / headroom). The fixture fills a
 * fresh table before each test. The tests cover the table's clamped ends, agreement with erf at
 * four headrooms, oddness and slope at rest, and the value held beyond sixteen headrooms.
 */
#include "framework/dsp/Saturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using OVL::DSP::SaturationTable;

namespace
{
struct SaturationTest : ::testing::Test
{
    SaturationTable table;
    // fill() has to run before any lookup or saturate, so every test starts from a freshly filled
    // table.
    void SetUp() override { table.fill(); }
};
} // namespace

TEST_F (SaturationTest, TableStartsAtTwoOverRootPiAndEndsAtOneSixteenth)
{
    EXPECT_NEAR (table.lookup (0.0), 2.0 / std::sqrt (3.141592653589793), 1e-15);
    EXPECT_NEAR (table.values.back(), 1.0 / 16.0, 1e-12); // erf(16) = 1
    EXPECT_EQ (table.lookup (16.0), table.values.back());
    EXPECT_EQ (table.lookup (1.0e6), table.values.back());
    // Arguments below zero clamp to the first entry, just as 16 and beyond clamp to the last.
    EXPECT_EQ (table.lookup (-3.0), table.values.front());
}

TEST_F (SaturationTest, FollowsScaledErfAcrossTheRange)
{
    for (double headroom : { 0.04, 0.36, 0.5, 1.0 })
        for (double u = -20.0 * headroom; u <= 20.0 * headroom; u += headroom / 37.0)
        {
            // The tolerance scales with headroom because the output itself never exceeds about
            // 3.077 · headroom.
            const double expected = 3.077 * headroom * std::erf (u / headroom);
            ASSERT_NEAR (table.saturate (u, headroom), expected, 3e-5 * headroom) << "u " << u << " H " << headroom;
        }
}

TEST_F (SaturationTest, IsOddWithTheStatedSlopeAtRest)
{
    // Dividing a tiny output by its tiny input gives the slope at zero, 3.077 · 2/sqrt(pi) ≈
    // 3.472, the same for any headroom.
    const double slope = table.saturate (1e-9, 0.5) / 1e-9;
    EXPECT_NEAR (slope, 3.077 * 2.0 / std::sqrt (3.141592653589793), 1e-9);
    for (double u : { 0.01, 0.3, 2.0, 9.0 })
        EXPECT_EQ (table.saturate (-u, 0.36), -table.saturate (u, 0.36));
}

TEST_F (SaturationTest, SettlesAtTheClampBeyondSixteenHeadrooms)
{
    for (double headroom : { 0.04, 0.5 })
    {
        // At u = 16 · headroom the last entry times u gives 3.077 · headroom · erf(16), which is
        // 3.077 · headroom to within 1e-9.
        const double settled = 3.077 * 16.0 * headroom * table.lookup (16.0);
        EXPECT_DOUBLE_EQ (table.saturate (16.0 * headroom, headroom), settled);
        EXPECT_DOUBLE_EQ (table.saturate (1.0e3, headroom), settled);
        EXPECT_DOUBLE_EQ (table.saturate (-1.0e3, headroom), -settled);
        EXPECT_NEAR (settled, 3.077 * headroom, 1e-9);
    }
}
