#include "framework/dsp/CircularBuffer.h"
#include "framework/dsp/LaneDelayLine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using OVL::DSP::CircularBuffer;
using OVL::DSP::LaneDelayLine;

// Lines that store doubles and lines that store floats (the tape loops): both read as a
// CircularBuffer of the stored values would.
template <typename Stored>
class LaneDelayLineTest : public ::testing::Test
{
};
using StoredTypes = ::testing::Types<double, float>;
TYPED_TEST_SUITE (LaneDelayLineTest, StoredTypes);

TYPED_TEST (LaneDelayLineTest, StartsEmptyAndReallocZeroes)
{
    LaneDelayLine<TypeParam> line;
    EXPECT_EQ (line.getNumLanes(), 0);
    EXPECT_EQ (line.getLength(), 0);

    ASSERT_TRUE (line.realloc (3, 5));
    EXPECT_EQ (line.getNumLanes(), 3);
    EXPECT_EQ (line.getLength(), 5);
    const double x[3] { 1.0, 2.0, 3.0 };
    line.push (x);
    for (int lane = 0; lane < 3; ++lane)
    {
        EXPECT_EQ (line.read (lane, 0.0), x[lane]);
        for (int d = 1; d < 5; ++d)
            EXPECT_EQ (line.read (lane, (double) d), 0.0);
    }
}

TYPED_TEST (LaneDelayLineTest, ReadsAsACircularBufferPerLane)
{
    // The same random pushes into both, read at random delays (whole, fractional, at and
    // beyond the oldest sample) through several wraps, lane by lane, all lanes at once and
    // a vector of lanes at a time (simd::Lanes or simd::WideLanes); two lanes as a pair.
    constexpr int lanes = 5, length = 23;
    LaneDelayLine<TypeParam> line, stereo; // stereo holds the first two lanes (read as a pair)
    ASSERT_TRUE (line.realloc (lanes, length));
    ASSERT_TRUE (stereo.realloc (2, length));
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
            reference.push (lane, (double) (TypeParam) x[lane]);
        }
        line.template push<lanes> (x);
        stereo.template push<2> (x);

        for (int lane = 0; lane < lanes; ++lane)
        {
            const double d = n % 7 == 0 ? (double) (n % length) : delay (rng);
            ASSERT_EQ (line.read (lane, d), reference.readFractional (lane, d)) << n << " " << lane << " " << d;
            ASSERT_EQ (line.template read<lanes> (lane, d), reference.readFractional (lane, d));
        }
        const double d = delay (rng);
        line.read (d, all);
        for (int lane = 0; lane < lanes; ++lane)
            ASSERT_EQ (all[lane], reference.readFractional (lane, d)) << n << " " << lane << " " << d;
        stereo.template read<2> (d, all);
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_EQ (all[lane], reference.readFractional (lane, d)) << n << " " << lane << " " << d;

        // Each lane at its own delay, and neighbouring lanes in pairs that share a delay
        // (read row by row); lanes past the last read 0.
        const auto checkLaneReads = [&] (auto laneType) {
            using V = decltype (laneType);
            constexpr int width = OVL::DSP::simd::lanesOf<V>;
            for (int first = 0; first < lanes; first += width)
            {
                const V delays = OVL::DSP::simd::make<V> ([&] (int) { return delay (rng); });
                const V pairDelays = OVL::DSP::simd::make<V> ([&] (int k) { return OVL::DSP::simd::lane (delays, k - k % 2); });
                const V block = line.read (first, delays);
                const V pairs = line.template read<0, 2> (first, pairDelays);
                for (int k = 0; k < width; ++k)
                {
                    const auto expected = [&] (const V& laneDelays) {
                        return first + k < lanes ? reference.readFractional (first + k, OVL::DSP::simd::lane (laneDelays, k)) : 0.0;
                    };
                    ASSERT_EQ (OVL::DSP::simd::lane (block, k), expected (delays)) << n << " " << first + k;
                    ASSERT_EQ (OVL::DSP::simd::lane (pairs, k), expected (pairDelays)) << n << " " << first + k;
                }
            }
        };
        checkLaneReads (OVL::DSP::simd::Lanes {});
        checkLaneReads (OVL::DSP::simd::WideLanes {});
    }
}

TYPED_TEST (LaneDelayLineTest, ClearAndReallocStartFromSilence)
{
    LaneDelayLine<TypeParam> line;
    ASSERT_TRUE (line.realloc (2, 4));
    const double x[2] { 0.5, -0.5 };
    line.push (x);
    line.clear();
    line.push (x);
    EXPECT_EQ (line.read (1, 0.0), -0.5);
    EXPECT_EQ (line.read (1, 1.0), 0.0);

    ASSERT_TRUE (line.realloc (2, 8));
    line.push (x);
    EXPECT_EQ (line.read (0, 0.0), 0.5);
    EXPECT_EQ (line.read (0, 7.0), 0.0);
}

TYPED_TEST (LaneDelayLineTest, EmptyOrImpossibleSizesLeaveNoLanes)
{
    LaneDelayLine<TypeParam> line;
    for (const auto& [lanes, length] : { std::pair { 0, 10 }, std::pair { 3, 0 }, std::pair { 1 << 30, 1 << 30 } })
    {
        EXPECT_FALSE (line.realloc (lanes, length)) << lanes << " x " << length;
        EXPECT_EQ (line.getNumLanes(), 0);
        EXPECT_EQ (line.getLength(), 0);
    }
}

TYPED_TEST (LaneDelayLineTest, TapsTakenOnceReadAsTheDelaysThroughPushes)
{
    // A group's delays taken apart once read what the delays themselves read after every
    // push, through wraps: fractional, whole, at and beyond the oldest sample.
    namespace simd = OVL::DSP::simd;
    using V = simd::Lanes;
    constexpr int lanes = 5, length = 9;
    LaneDelayLine<TypeParam> line;
    ASSERT_TRUE (line.realloc (lanes, length));
    const V near = simd::make<V> ([] (int k) { return 0.25 + 1.5 * k; });
    const V far = simd::make<V> ([] (int k) { return k == 1 ? length - 1.0 : 2.0 * k + 0.5; });
    const auto nearTaps = line.taps (near), farTaps = line.taps (far);
    EXPECT_FALSE (nearTaps.beyond);
    EXPECT_TRUE (farTaps.beyond);
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> sample (-1.0, 1.0);
    for (int n = 0; n < 3 * length; ++n)
    {
        double x[lanes];
        for (double& v : x)
            v = sample (rng);
        line.template push<lanes> (x);
        for (const auto& [delays, taps] : { std::pair { near, nearTaps }, std::pair { far, farTaps } })
            for (int first = 0; first < lanes; first += simd::width)
            {
                const V viaTaps = line.template read<lanes> (first, taps), direct = line.template read<lanes> (first, delays);
                for (int k = 0; k < simd::width; ++k)
                    ASSERT_EQ (simd::lane (viaTaps, k), simd::lane (direct, k)) << n << " lane " << first + k;
            }
    }
}
