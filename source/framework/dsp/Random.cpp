#include "framework/dsp/Random.h"

#include "framework/dsp/simd/TargetClones.h"

#include <algorithm>

namespace OVL::DSP
{
void XorshiftJump::prepare (int steps) noexcept
{
    // Where each single bit goes in `steps` steps; a byte's table entry is the sum (xor)
    // of its bits' images.
    std::array<std::uint32_t, 32> images {};
    for (int bit = 0; bit < 32; ++bit)
    {
        std::uint32_t state = 1u << bit;
        for (int n = 0; n < steps; ++n)
            state = xorshiftStep (state);
        images[(size_t) bit] = state;
    }
    for (int byte = 0; byte < 4; ++byte)
        for (std::uint32_t value = 0; value < 256; ++value)
        {
            std::uint32_t image = 0;
            for (int bit = 0; bit < 8; ++bit)
                if ((value >> bit) & 1u)
                    image ^= images[(size_t) (8 * byte + bit)];
            tables[(size_t) byte][value] = image;
        }
}

void XorshiftStream::prepare (int newRunLength) noexcept
{
    runLength = std::clamp (newRunLength, 0, capacity / runs);
    for (int k = 0; k < runs - 1; ++k)
        jumps[(size_t) k].prepare ((k + 1) * runLength);
    for (int r = 0; r < runs; ++r)
        for (int t = 0; t < runLength; ++t)
            order[(size_t) (r * runLength + t)] = (std::uint16_t) (t * runs + r);
    next = 0;
}

OVL_AVX2_CLONES void XorshiftStream::fill (std::uint32_t seed) noexcept
{
    start = seed;
    next = 0;
    // The runs side by side, one vector of eight per step.
    std::uint32_t heads[runs];
    heads[0] = seed;
    for (int r = 1; r < runs; ++r)
        heads[r] = jumps[(size_t) r - 1](seed);
    for (int t = 0; t < runLength; ++t)
        for (int r = 0; r < runs; ++r)
            states[(size_t) (t * runs + r)] = heads[r] = xorshiftStep (heads[r]);
}

} // namespace OVL::DSP
