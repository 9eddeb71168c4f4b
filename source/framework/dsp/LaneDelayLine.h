#pragma once

#include "framework/dsp/LaneBlock.h"

#include <cstddef>
#include <vector>

namespace OVL::DSP
{
// A delay line of several lanes that are always pushed together, one sample per lane at
// a time, so one write position serves them all. The lanes of one moment sit side by
// side, and every moment is stored twice (at p and at p + length) so that reads need no
// wrap-around test. Reads follow the fractional read of CircularBuffer, lane by lane or
// for all lanes at one delay.
//
// realloc() keeps the storage it replaces until the next realloc, so a pointer taken
// just before a preparation stays valid while the engine rebuilds.
class LaneDelayLine
{
public:
    LaneDelayLine() = default; // no lanes, length 0
    LaneDelayLine (const LaneDelayLine&) = delete;
    LaneDelayLine& operator= (const LaneDelayLine&) = delete;

    // numLanes zeroed lanes of `length` samples each.
    void realloc (int numLanes, int length);

    // All samples 0, the write position 0.
    void clear();

    int getNumLanes() const noexcept { return numLanes; }
    int getLength() const noexcept { return length; }

    // The reads and writes take the number of lanes as Lanes when the caller knows it at
    // compile time (it must equal getNumLanes()), else 0.

    // Stores x[0..numLanes - 1], one sample per lane.
    template <int Lanes = 0>
    void push (const double* x) noexcept
    {
        const int lanes = laneCount<Lanes>();
        double* const row = storage.data() + (size_t) position * (size_t) lanes;
        double* const mirror = row + (size_t) length * (size_t) lanes;
        for (int lane = 0; lane < lanes; ++lane)
            row[lane] = mirror[lane] = x[lane];
        newest = mirror;
        if (++position == length)
            position = 0;
    }

    // After a push: linear interpolation between the lane's samples pushed trunc(delay)
    // and trunc(delay) + 1 pushes before the last one (delay 0 is the last one). delay
    // must be >= 0; delays at or beyond length - 1 read the oldest sample.
    template <int Lanes = 0>
    double readFractional (int lane, double delay) const noexcept
    {
        const int lanes = laneCount<Lanes>();
        const int i = (int) delay;
        if (i >= length - 1)
            return newest[(1 - length) * lanes + lane];
        const double* const a = newest - i * lanes + lane;
        return *a + (a[-lanes] - *a) * (delay - i);
    }

    // readFractional of lanes firstLane .. firstLane + 3, each at its own delay, as one
    // block (0 for lanes past the last): the arithmetic four lanes at a time.
    template <int Lanes = 0>
    OVL_LANE_INLINE LaneBlock readFractional (int firstLane, LaneBlock delays) const noexcept
    {
        using IndexBlock = int __attribute__ ((vector_size (blockLanes * sizeof (int))));
        const int lanes = laneCount<Lanes>();
        const IndexBlock i = __builtin_convertvector (delays, IndexBlock);
        const IndexBlock beyond = i >= length - 1;
        if ((beyond[0] | beyond[1] | beyond[2] | beyond[3]) != 0)
            return gatherLanes (0, lanes - firstLane, [&] (int k) { return readFractional<Lanes> (firstLane + k, delays[k]); });

        // The samples trunc(delay) and trunc(delay) + 1 pushes before the last one.
        auto sample = [&] (int k, int back) { return firstLane + k < lanes ? newest[(firstLane + k) - (i[k] + back) * lanes] : 0.0; };
        const LaneBlock a { sample (0, 0), sample (1, 0), sample (2, 0), sample (3, 0) };
        const LaneBlock b { sample (0, 1), sample (1, 1), sample (2, 1), sample (3, 1) };
        return a + (b - a) * (delays - __builtin_convertvector (i, LaneBlock));
    }

    // readFractional of every lane at one delay, into out[0..numLanes - 1].
    template <int Lanes = 0>
    void readFractional (double delay, double* out) const noexcept
    {
        const int lanes = laneCount<Lanes>();
        const int i = (int) delay;
        if (i >= length - 1)
        {
            for (int lane = 0; lane < lanes; ++lane)
                out[lane] = newest[(1 - length) * lanes + lane];
            return;
        }
        const double* const a = newest - i * lanes;
        const double* const b = a - lanes;
        const double f = delay - i;
        for (int lane = 0; lane < lanes; ++lane)
            out[lane] = a[lane] + (b[lane] - a[lane]) * f;
    }

private:
    int numLanes = 0;
    int length = 0;
    int position = 0;             // the row the next push writes, 0..length - 1
    std::vector<double> storage;  // 2 * length rows of numLanes samples
    const double* newest = nullptr; // the mirrored row of the last push
    std::vector<double> previous; // the storage the last realloc replaced

    template <int Lanes>
    int laneCount() const noexcept { return Lanes > 0 ? Lanes : numLanes; }
};

} // namespace OVL::DSP
