#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace OVL::DSP
{
// Fast xorshift noise. Each engine owns one state word and passes it in; the state is
// never shared between threads and never 0 (xorshift keeps a non-zero state non-zero).

constexpr double NORM = 4.656612873077393e-10;   // 2^-31
constexpr double SCALE = 0.5477225575051661;     // sqrt(0.3)

// A valid state from any 32-bit value (the engine uses the millisecond counter).
constexpr std::uint32_t seedFrom (std::uint32_t value) noexcept { return value | 1u; }

// The xorshift triple (13, 7, 17): the state after `state` (one state, or simd::Words of
// states side by side).
template <typename State>
constexpr State xorshiftStep (State state) noexcept
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Advances the state by one step; returns the new state scaled into [0, 2).
inline double frand (std::uint32_t& seed) noexcept
{
    seed = xorshiftStep (seed);
    return (double) seed * NORM;
}

// The states one nrand sums.
constexpr int statesPerNrand = 10;

// SCALE times a sum of ten states, each scaled by NORM. Every frand value is a multiple
// of 2^-31 below 2, so the sum of ten is exact in a double in any order; summing the
// integers first gives the identical result. `sum` is that integer sum as a double (or
// doubles side by side).
template <typename Sum>
Sum scaledSumOfTen (Sum sum) noexcept
{
    return SCALE * (sum * NORM);
}

// SCALE times the sum of ten frand values: variance 1, mean 10 * sqrt(0.3).
inline double nrand (std::uint32_t& seed) noexcept
{
    std::uint64_t sum = 0;
    for (int k = 0; k < statesPerNrand; ++k)
    {
        seed = xorshiftStep (seed);
        sum += seed;
    }
    return scaledSumOfTen ((double) sum);
}

// The state a fixed number of steps on. A step is linear over the 32 state bits, so
// many steps are one fixed bit matrix, applied as four table lookups, one per byte.
class XorshiftJump
{
public:
    void prepare (int steps) noexcept;

    std::uint32_t operator() (std::uint32_t state) const noexcept
    {
        return tables[0][state & 255u] ^ tables[1][(state >> 8) & 255u] ^ tables[2][(state >> 16) & 255u] ^ tables[3][state >> 24];
    }

private:
    std::array<std::array<std::uint32_t, 256>, 4> tables {};
};

// The generator's sequence made ahead as nrand values: runs of ten states, each started
// by a jump and summed as it is made, so that no long chain of dependent steps holds up
// the draws. nrand and frand take the sequence in order and give exactly the values of
// the free functions; a frand, which takes one state, moves each run not yet drawn on by
// one state, its sum losing the run's first state and gaining the one after its last.
class XorshiftStream
{
public:
    // Runs made at once: four base samples' hiss of a stereo stream, as independent
    // chains of simd::wordWidth runs stepped side by side, so that the steps of one chain
    // fill the waits of the others.
    static constexpr int runs = 32;
    static constexpr int runLength = statesPerNrand;
    // The first runs start by jumps from the seed, each later one this many runs on from
    // an earlier one, so one more jump table serves them all.
    static constexpr int jumpedRuns = 8;

    XorshiftStream();

    // Draws from here on are the states after `seed`.
    void restart (std::uint32_t seed) noexcept
    {
        start = seed;
        made = next = 0;
    }

    double nrand() noexcept
    {
        if (next == made)
            makeRuns();
        return scaledSumOfTen (sums[(size_t) next++]);
    }

    double frand() noexcept
    {
        const std::uint32_t drawn = xorshiftStep (state());
        moveRunsOn();
        start = drawn;
        return (double) drawn * NORM;
    }

    // The generator's state after the draws so far: the last state drawn.
    std::uint32_t state() const noexcept { return next > 0 ? ends[(size_t) next - 1] : start; }

private:
    std::array<XorshiftJump, jumpedRuns> jumps; // by 1 .. jumpedRuns run lengths
    std::array<double, runs> sums {};           // each run's sum of states (exact integers)
    std::array<std::uint32_t, runs> ends {};    // each run's last state
    std::uint32_t start = 1;                    // the state before the first run
    int made = 0, next = 0;                     // runs made, runs drawn

    // The runs after state(), ready to be drawn.
    void makeRuns() noexcept;
    // The runs not yet drawn, each one state on, moved to the front.
    void moveRunsOn() noexcept;
};

} // namespace OVL::DSP
