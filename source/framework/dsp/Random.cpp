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
    for (int k = 0; k < jumpedRuns; ++k)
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
        heads[r] = r < jumpedRuns ? jumps[(size_t) r - 1](start) : jumps[jumpedRuns - 1](heads[r - jumpedRuns]);

    // A run's sum of ten states needs 36 bits: it is kept as the words' sum modulo 2^32
    // and the sum of their upper halves, which give the sum of their lower halves.
    using W = simd::Words;
    constexpr int chains = runs / simd::wordWidth;
    W state[chains], sum[chains], upperSum[chains];
    for (int c = 0; c < chains; ++c)
    {
        state[c] = simd::loadWords (heads + c * simd::wordWidth);
        sum[c] = upperSum[c] = W {};
    }
    for (int t = 0; t < runLength; ++t)
        for (int c = 0; c < chains; ++c)
        {
            state[c] = xorshiftStep (state[c]);
            sum[c] += state[c];
            upperSum[c] += state[c] >> 16;
        }
    for (int c = 0; c < chains; ++c)
    {
        const W lowerSum = sum[c] - (upperSum[c] << 16);
        simd::storeWords (ends.data() + c * simd::wordWidth, state[c]);
        simd::storeDoubles (sums.data() + c * simd::wordWidth, simd::toDoubles (upperSum[c]) * 65536.0 + simd::toDoubles (lowerSum));
    }
}

void XorshiftStream::moveRunsOn() noexcept
{
    // The sums are integers far below 2^53, so the double arithmetic is exact.
    std::uint32_t previousEnd = state();
    for (int r = next; r < made; ++r)
    {
        const std::uint32_t first = xorshiftStep (previousEnd), after = xorshiftStep (ends[(size_t) r]);
        previousEnd = ends[(size_t) r];
        sums[(size_t) (r - next)] = sums[(size_t) r] - (double) first + (double) after;
        ends[(size_t) (r - next)] = after;
    }
    made -= next;
    next = 0;
}

} // namespace OVL::DSP
