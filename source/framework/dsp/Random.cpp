#include "framework/dsp/Random.h"

#include "framework/dsp/simd/TargetClones.h"
#include "framework/dsp/simd/Words.h"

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

XorshiftStream::XorshiftStream()
{
    for (int k = 0; k < runs - 1; ++k)
        jumps[(size_t) k].prepare ((k + 1) * runLength);
}

OVL_AVX2_CLONES void XorshiftStream::makeRuns() noexcept
{
    start = state();
    made = runs;
    next = 0;
    std::uint32_t heads[runs];
    heads[0] = start;
    for (int r = 1; r < runs; ++r)
        heads[r] = jumps[(size_t) r - 1](start);

    // A run's sum of ten states needs 36 bits: it is kept as the words' sum modulo 2^32
    // and the sum of their upper halves, which give the sum of their lower halves.
    using W = simd::Words;
    for (int first = 0; first < runs; first += simd::wordWidth)
    {
        W state = simd::loadWords (heads + first), sum {}, upperSum {};
        for (int t = 0; t < runLength; ++t)
        {
            state = xorshiftStep (state);
            sum += state;
            upperSum += state >> 16;
        }
        const W lowerSum = sum - (upperSum << 16);
        simd::storeWords (ends.data() + first, state);
        simd::storeDoubles (values.data() + first, scaledSumOfTen (simd::toDoubles (upperSum) * 65536.0 + simd::toDoubles (lowerSum)));
    }
}

} // namespace OVL::DSP
