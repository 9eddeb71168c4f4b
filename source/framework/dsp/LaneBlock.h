#pragma once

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

} // namespace OVL::DSP
