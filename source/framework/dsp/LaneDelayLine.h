#pragma once

#include "framework/dsp/PageBuffer.h"
#include "framework/dsp/simd/Lanes.h"

#include <algorithm>
#include <type_traits>

namespace OVL::DSP
{
// A delay line of several lanes that are always pushed together, one sample per lane at
// a time, so one write position serves them all. The lanes of one moment sit side by side
// in a row; rows 1 .. length hold the moments in turn, and row 0 repeats row `length`, so
// the two rows an interpolated read needs are always neighbours in memory. Samples are
// stored as Stored (float for the long tape loops: half the memory, about -140 dB from
// the double they were) and read back as doubles. Reads interpolate linearly, as
// CircularBuffer::readFractional does.
template <typename Stored>
class LaneDelayLine
{
public:
    LaneDelayLine() = default; // no lanes, length 0
    LaneDelayLine (const LaneDelayLine&) = delete;
    LaneDelayLine& operator= (const LaneDelayLine&) = delete;

    // numLanes zeroed lanes of `length` samples each, replacing (and first freeing) the
    // old ones; false, and no lanes, when either is 0 or there is no memory for them.
    bool realloc (int newNumLanes, int newLength)
    {
        numLanes = std::max (0, newNumLanes);
        length = std::max (0, newLength);
        const bool allocated = numLanes > 0 && length > 0 && storage.allocate ((std::size_t) numLanes * ((std::size_t) length + 1));
        if (! allocated)
        {
            storage.release();
            numLanes = length = 0;
        }
        clear();
        return allocated;
    }

    // All samples 0, as if the last push had written row `length`.
    void clear() noexcept
    {
        storage.clear();
        newest = length;
        next = 1;
    }

    int getNumLanes() const noexcept { return numLanes; }
    int getLength() const noexcept { return length; }

    // The reads and writes take the number of lanes as Lanes when the caller knows it at
    // compile time (it must equal getNumLanes()), else 0.

    // Stores x[0 .. numLanes - 1], one sample per lane.
    template <int Lanes = 0>
    void push (const double* x) noexcept
    {
        const int lanes = laneCount<Lanes>();
        Stored* const row = storage.data() + (std::size_t) next * (std::size_t) lanes;
        for (int lane = 0; lane < lanes; ++lane)
            row[lane] = (Stored) x[lane];
        // A loop rather than std::copy: the memmove call that becomes would make callers
        // reload around every push what they keep in registers.
        if (next == length)
            for (int lane = 0; lane < lanes; ++lane)
                storage.data()[lane] = row[lane];
        newest = next;
        next = next == length ? 1 : next + 1;
    }

    // A read's delays taken apart once, for reading at them after any number of pushes:
    // the whole pushes back, the fraction between the two samples read, and whether a
    // lane reaches the oldest sample (then the lanes are read one by one).
    template <typename V>
    struct Taps
    {
        V delays;
        decltype (simd::truncate (V {})) whole;
        V fraction;
        bool beyond;
    };

    template <typename V>
    OVL_LANE_INLINE Taps<V> taps (V delays) const noexcept
    {
        const auto whole = simd::truncate (delays);
        return { delays, whole, delays - simd::toDouble (whole), simd::any (whole >= length - 1) };
    }

    // Lanes firstLane .. firstLane + lanesOf<V> - 1, each at its own delay (V a double,
    // or lanes side by side; 0 for lanes past the last): linear interpolation between the lane's
    // samples pushed trunc(delay) and trunc(delay) + 1 pushes before the last one (delay
    // 0 is the last one). Delays must be >= 0; at or beyond length - 1 they read the
    // oldest sample. LanesPerDelay > 1 says that the lanes come in runs of that many
    // neighbours with one delay (firstLane and the vector's width multiples of it): each
    // run's samples are then read from one row, side by side.
    template <int Lanes = 0, int LanesPerDelay = 1, typename V>
    OVL_LANE_INLINE V read (int firstLane, V delays) const noexcept
    {
        return read<Lanes, LanesPerDelay> (firstLane, taps (delays));
    }

    template <int Lanes = 0, int LanesPerDelay = 1, typename V>
    OVL_LANE_INLINE V read (int firstLane, const Taps<V>& at) const noexcept
    {
        const int lanes = laneCount<Lanes>();
        if (at.beyond)
        {
            if constexpr (std::is_same_v<V, double>)
                return sample (rowBack (length - 1), firstLane, lanes);
            else
                return simd::make<V> ([&] (int k) { return simd::lane (read<Lanes> (firstLane + k, simd::lane (at.delays, k)), 0); });
        }
        // Row of the sample trunc(delay) pushes back, and the one before it.
        auto row = newest - at.whole;
        row = row < 1 ? row + length : row;
        const auto rowOf = [&row] (int k) { return simd::lane (row, k - k % LanesPerDelay); };
        if constexpr (LanesPerDelay == 2 && simd::lanesOf<V> >= 4 && std::is_same_v<Stored, float>)
        {
            // Two pairs' four floats converted at once.
            const auto rowsBack = [&] (int rowBefore) {
                return simd::fromPieces<V, 4> ([&] (int q) {
                    return samplePairs (rowOf (4 * q) - rowBefore, rowOf (4 * q + 2) - rowBefore, firstLane + 4 * q, lanes);
                });
            };
            const V a = rowsBack (0), b = rowsBack (1);
            return a + (b - a) * at.fraction;
        }
        const V a = simd::make<V> ([&] (int k) { return sample (rowOf (k), firstLane + k, lanes); });
        const V b = simd::make<V> ([&] (int k) { return sample (rowOf (k) - 1, firstLane + k, lanes); });
        return a + (b - a) * at.fraction;
    }

    // read() of every lane at one delay, into out[0 .. numLanes - 1].
    template <int Lanes = 0>
    void read (double delay, double* out) const noexcept
    {
        const int lanes = laneCount<Lanes>();
        const int whole = (int) delay;
        if (whole >= length - 1)
        {
            const int oldest = rowBack (length - 1);
            for (int lane = 0; lane < lanes; ++lane)
                out[lane] = sample (oldest, lane, lanes);
            return;
        }
        const int row = rowBack (whole);
        const double f = delay - whole;
        using Pair = simd::LanesOf<2>;
        if constexpr (Lanes == 2 && std::is_same_v<Stored, double> && simd::lanesOf<Pair> == 2)
        {
            // Both lanes of a row in one vector.
            const Pair a = simd::load<Pair> (storage.data() + 2 * (std::size_t) row), b = simd::load<Pair> (storage.data() + 2 * (std::size_t) (row - 1));
            simd::store (out, a + (b - a) * f);
            return;
        }
        for (int lane = 0; lane < lanes; ++lane)
        {
            const double a = sample (row, lane, lanes), b = sample (row - 1, lane, lanes);
            out[lane] = a + (b - a) * f;
        }
    }

private:
    int numLanes = 0;
    int length = 0;
    int newest = 0; // the row of the last push, 1 .. length
    int next = 1;   // the row the next push writes
    PageBuffer<Stored> storage; // rows 0 .. length of numLanes samples

    template <int Lanes>
    int laneCount() const noexcept { return Lanes > 0 ? Lanes : numLanes; }

    // The row of the sample pushed `back` pushes before the last one (back < length).
    int rowBack (int back) const noexcept
    {
        const int row = newest - back;
        return row < 1 ? row + length : row;
    }

    // A lane's sample in a row, 0 past the last lane.
    double sample (int row, int lane, int lanes) const noexcept
    {
        return lane < lanes ? (double) storage.data()[(std::size_t) row * (std::size_t) lanes + (std::size_t) lane] : 0.0;
    }

    // The samples of a lane and the next in a row, side by side; 0 past the last lane.
    OVL_LANE_INLINE auto samplePair (int row, int lane, int lanes) const noexcept
    {
        if (lane + 1 < lanes)
            return simd::floatPair (storage.data() + (std::size_t) row * (std::size_t) lanes + (std::size_t) lane);
        return simd::make<simd::LanesOf<2>> ([&] (int k) { return sample (row, lane + k, lanes); });
    }

    // Lanes lane and lane + 1 of row `first` and lanes lane + 2 and lane + 3 of row
    // `second`, side by side; 0 past the last lane.
    OVL_LANE_INLINE auto samplePairs (int first, int second, int lane, int lanes) const noexcept
    {
        if (lane + 3 < lanes)
            return simd::floatPairs (storage.data() + (std::size_t) first * (std::size_t) lanes + (std::size_t) lane,
                                     storage.data() + (std::size_t) second * (std::size_t) lanes + (std::size_t) lane + 2);
        return simd::fromPieces<simd::LanesOf<4>, 2> ([&] (int p) { return samplePair (p == 0 ? first : second, lane + 2 * p, lanes); });
    }
};

} // namespace OVL::DSP
