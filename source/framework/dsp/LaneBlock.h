#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace OVL::DSP
{
// Four doubles side by side, as a GNU vector: one AVX register, or two SSE2 registers.
// Its arithmetic is lane by lane, the same operations as on each double, so kernels
// written with it give the scalar results bit for bit. Values move in and out through
// std::memcpy.
using LaneBlock = double __attribute__ ((vector_size (4 * sizeof (double))));
constexpr int blockLanes = 4;

// For helpers that take or return blocks: always inlined into the kernel that calls them,
// so a block never crosses a call between code built for different instruction sets
// (whose calling conventions for it differ).
#define OVL_LANE_INLINE [[gnu::always_inline]] inline

// Lanes 4 block .. 4 block + 3 as one block, value (lane) for lanes below `count` and 0
// past them. The block is built in registers: one loaded from values just stored one by
// one would wait for those stores to reach memory.
template <typename LaneValue>
OVL_LANE_INLINE LaneBlock gatherLanes (int block, int count, LaneValue value) noexcept
{
    const int first = blockLanes * block;
    auto at = [&] (int k) { return first + k < count ? value (first + k) : 0.0; };
    return LaneBlock { at (0), at (1), at (2), at (3) };
}

// The first `blocks` blocks of an array of doubles a whole number of blocks long, and back.
template <std::size_t N>
OVL_LANE_INLINE std::array<LaneBlock, N / blockLanes> loadLanes (const std::array<double, N>& values, int blocks) noexcept
{
    static_assert (N % blockLanes == 0);
    std::array<LaneBlock, N / blockLanes> lanes;
    std::memcpy (lanes.data(), values.data(), (std::size_t) blocks * sizeof (LaneBlock));
    return lanes;
}

template <std::size_t N>
OVL_LANE_INLINE void storeLanes (const std::array<LaneBlock, N / blockLanes>& lanes, int blocks, std::array<double, N>& values) noexcept
{
    std::memcpy (values.data(), lanes.data(), (std::size_t) blocks * sizeof (LaneBlock));
}

} // namespace OVL::DSP
