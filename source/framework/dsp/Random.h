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

// The xorshift triple (13, 7, 17): the state after `state`.
constexpr std::uint32_t xorshiftStep (std::uint32_t state) noexcept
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

// SCALE times a sum of ten states, each scaled by NORM. Every frand value is a multiple
// of 2^-31 below 2, so the sum of ten is exact in a double in any order; summing the
// integers first gives the identical result.
inline double scaledSumOfTen (std::uint64_t sum) noexcept { return SCALE * ((double) sum * NORM); }

// SCALE times the sum of ten frand values: variance 1, mean 10 * sqrt(0.3).
inline double nrand (std::uint32_t& seed) noexcept
{
    std::uint64_t sum = 0;
    for (int k = 0; k < 10; ++k)
    {
        seed = xorshiftStep (seed);
        sum += seed;
    }
    return scaledSumOfTen (sum);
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

// The generator's next states, made as eight consecutive runs at once (each run started
// by a jump), so that no long chain of dependent steps holds up the draws; frand and
// nrand then take them in order and give exactly the values of the free functions.
class XorshiftStream
{
public:
    static constexpr int runs = 8;
    static constexpr int capacity = 352; // the most states one fill can hold

    // Fills make runs * runLength states; runLength at most capacity / runs.
    void prepare (int runLength) noexcept;

    // The states after `seed`, ready to be drawn.
    void fill (std::uint32_t seed) noexcept;

    double frand() noexcept { return (double) draw() * NORM; }

    double nrand() noexcept
    {
        // The position moves once: kept in a register, not stored after every draw.
        const auto* positions = order.data() + next;
        next += 10;
        std::uint64_t sum = 0;
        for (int k = 0; k < 10; ++k)
            sum += states[positions[k]];
        return scaledSumOfTen (sum);
    }

    // The generator's state after the draws so far: the last state drawn.
    std::uint32_t state() const noexcept { return next > 0 ? states[order[(size_t) next - 1]] : start; }

private:
    int runLength = 0;
    std::array<XorshiftJump, runs - 1> jumps; // by 1 .. 7 run lengths
    // The runs side by side as they are made: step t of run r at t * runs + r.
    std::array<std::uint32_t, capacity> states {};
    // Where the n-th state of the sequence stands in states.
    std::array<std::uint16_t, capacity> order {};
    std::uint32_t start = 0;
    int next = 0;

    std::uint32_t draw() noexcept { return states[order[(size_t) next++]]; }
};

} // namespace OVL::DSP
