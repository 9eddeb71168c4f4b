/*
 * Tests CircularBuffer, a multichannel delay line set up by realloc(channels, length) and written
 * one sample per channel with push. It is read back by integer or fractional delay, where delay 0
 * is the newest sample. FilledLine pushes seeded random values and keeps a per-channel deque,
 * newest first, so deque index d is the expected read at delay d. The tests cover zeroing, the
 * exact delay of readThenPush, wrapping, interpolation and clamping at the oldest sample, the
 * combined push-and-read, the oldest-first history view, and clear.
 */
#include "framework/dsp/CircularBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <random>
#include <vector>

using OVL::DSP::CircularBuffer;

namespace
{
// A delay line of the given shape whose channels already hold a few wraps of data.
struct FilledLine
{
    CircularBuffer line;
    std::vector<std::deque<double>> pushed; // per channel, newest first

    FilledLine (int channels, int length, int numPushes)
    {
        line.realloc (channels, length);
        pushed.resize ((size_t) channels);
        // The fixed seed gives every FilledLine of the same shape identical contents, which the
        // paired lines below rely on.
        std::mt19937 rng (7);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        for (int n = 0; n < numPushes; ++n)
            for (int ch = 0; ch < channels; ++ch)
            {
                const double x = dist (rng);
                line.push (ch, x);
                pushed[(size_t) ch].push_front (x);
            }
    }
};
} // namespace

TEST (CircularBuffer, StartsEmptyAndReallocZeroes)
{
    CircularBuffer line;
    EXPECT_EQ (line.getNumChannels(), 0);
    EXPECT_EQ (line.getLength(), 0);

    line.realloc (3, 5);
    EXPECT_EQ (line.getNumChannels(), 3);
    EXPECT_EQ (line.getLength(), 5);
    for (int ch = 0; ch < 3; ++ch)
        for (int d = 0; d < 5; ++d)
            EXPECT_EQ (line.read (ch, d), 0.0);
}

TEST (CircularBuffer, ReadThenPushDelaysByExactlyTheLength)
{
    CircularBuffer line;
    line.realloc (1, 32);
    for (int n = 0; n < 100; ++n)
    {
        // The impulse pushed at sample 0 comes out at sample 32 and nowhere else, so each call
        // returns the value pushed length calls earlier.
        const double out = line.readThenPush (0, n == 0 ? 1.0 : 0.0);
        EXPECT_EQ (out, n == 32 ? 1.0 : 0.0) << "at sample " << n;
    }
}

TEST (CircularBuffer, ReadsEveryDelayAcrossWraps)
{
    FilledLine f (2, 7, 23); // 23 pushes: the write position has wrapped three times
    for (int ch = 0; ch < 2; ++ch)
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ (f.line.read (ch, d), f.pushed[(size_t) ch][(size_t) d]) << "channel " << ch << " delay " << d;
}

TEST (CircularBuffer, FractionalReadInterpolatesBetweenNeighbours)
{
    CircularBuffer line;
    line.realloc (1, 8);
    for (double x : { 1.0, 2.0, 3.0, 4.0, 5.0 })
        line.push (0, x);

    // Delay 2 holds 3 and delay 3 holds 2, so 3 + 0.25·(2 − 3) gives 2.75.
    EXPECT_DOUBLE_EQ (line.readFractional (0, 2.25), 2.75); // between 3 (delay 2) and 2 (delay 3)
    EXPECT_EQ (line.readFractional (0, 0.0), 5.0);
    EXPECT_EQ (line.readFractional (0, 4.0), 1.0);
}

TEST (CircularBuffer, FractionalReadAtAndBeyondTheEndStaysInside)
{
    FilledLine f (1, 6, 15);
    const double oldest = f.pushed[0][5];
    // With length 6, delay 5 is the oldest sample, and anything past it reads that same sample.
    EXPECT_EQ (f.line.readFractional (0, 5.0), oldest);
    EXPECT_EQ (f.line.readFractional (0, 5.75), oldest);
    EXPECT_EQ (f.line.readFractional (0, 1.0e9), oldest);
}

TEST (CircularBuffer, PushThenReadFractionalEqualsPushFollowedByRead)
{
    FilledLine separate (2, 9, 20), combined (2, 9, 20);
    const double delays[] = { 0.0, 0.5, 1.25, 3.999, 7.0, 7.5, 8.0, 12.0 };
    for (int n = 0; n < 40; ++n)
        for (int ch = 0; ch < 2; ++ch)
        {
            const double x = 0.01 * n - ch;
            const double delay = delays[(size_t) (n + ch) % std::size (delays)];
            separate.line.push (ch, x);
            // Both lines start with identical contents, so the one-call form must match push then
            // readFractional bit for bit, including delays 8 and 12 at or past the end.
            ASSERT_EQ (combined.line.pushThenReadFractional (ch, x, delay), separate.line.readFractional (ch, delay)) << n;
        }
}

TEST (CircularBuffer, HistoryIsContiguousOldestFirst)
{
    FilledLine f (2, 6, 17);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (f.line.history (ch)[k], f.pushed[(size_t) ch][(size_t) (5 - k)]) << "channel " << ch << " index " << k;
}

TEST (CircularBuffer, ClearZeroesSamplesAndRestartsPositions)
{
    FilledLine f (2, 5, 13);
    f.line.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int d = 0; d < 5; ++d)
            EXPECT_EQ (f.line.read (ch, d), 0.0);

    f.line.push (1, 0.5);
    EXPECT_EQ (f.line.history (1)[4], 0.5); // write position restarted at 0
}
