/*
 * Checks the block-partitioned FFT convolver against a direct convolution and against itself. Each
 * test builds a fresh convolver, calls init with a block size and a response, then feeds input
 * through processInChunks, processBlockStep or processBlockSpectrum and compares the output with a
 * reference. The cases cover response lengths, input chunk sizes, block-size rounding, rejected
 * set-ups, reinitialisation, the silent tail, in-place buffers, and handing block spectra from one
 * convolver to another. A shared table of chunk sizes makes sure partial blocks and block
 * boundaries are crossed in many different ways.
 */
#include "fftconvolver/FFTConvolver.h"

#include "convolution_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using fftconvolver::FFTConvolver;
using namespace convolutiontest;

namespace
{
// All tests use 64 unless they check rounding or a large block. The chunkings below are sized
// against this value, so one chunk can fall short of a block, match one exactly, or span several.
constexpr size_t blockSize = 64;

// The vector is static, so it is built once, and randomChunking is called only the first time.
// Every later call hands back the same sizes, so every case sees the same random split.
const std::vector<NamedChunking>& chunkings()
{
    static const std::vector<NamedChunking> all = {
        { "1 sample", { 1 } },
        { "7 samples", { 7 } },
        { "one block", { blockSize } },
        { "3 blocks + 5", { 3 * blockSize + 5 } },
        { "random 1..300", randomChunking (300, 5) },
    };
    return all;
}
} // namespace

TEST (FFTConvolver, MatchesDirectConvolutionForAnyResponseLengthAndChunking)
{
    struct Case
    {
        const char* name;
        size_t irLength;
        // This equals the response length divided by the block size, rounded up. For example, 3 *
        // 64 + 1 = 193 gives 4 segments, and 1000 / 64 = 15.6 gives 16.
        size_t expectedSegments;
    };
    const Case cases[] = {
        { "single sample", 1, 1 },
        { "exactly one block", blockSize, 1 },
        { "exactly three blocks", 3 * blockSize, 3 },
        { "three blocks and one sample", 3 * blockSize + 1, 4 },
        { "many blocks", 1000, 16 },
    };

    for (const Case& c : cases)
    {
        // Seeding with the length gives each case a different response.
        const std::vector<float> ir = decayingNoise (c.irLength, uint32_t (c.irLength));
        // The input runs more than three blocks plus 100 samples past the response length. This
        // lets the compared output include sums over every partition, not only the first ones.
        const std::vector<float> input = noise (c.irLength + 3 * blockSize + 100, 99);
        const std::vector<double> reference = directConvolution (input, ir);
        for (const NamedChunking& chunking : chunkings())
        {
            SCOPED_TRACE (testing::Message() << c.name << ", chunks of " << chunking.name);
            FFTConvolver convolver;
            // A new convolver is made for each chunking, so no history from an earlier pass leaks
            // into this one.
            ASSERT_TRUE (convolver.init (blockSize, ir.data(), ir.size()));
            EXPECT_EQ (convolver.getSegmentCount(), c.expectedSegments);
            const Deviation d = largestDeviation (processInChunks (convolver, input, chunking.sizes), reference);
            EXPECT_LE (d.error, roundingTolerance (reference)) << "at sample " << d.index;
        }
    }
}

TEST (FFTConvolver, BlockSizeIsRoundedUpToAPowerOfTwo)
{
    struct Case
    {
        size_t requested, expected;
    };
    const std::vector<float> ir = decayingNoise (300, 3);
    const std::vector<float> input = noise (700, 4);
    const std::vector<double> reference = directConvolution (input, ir);
    // Non-powers round up: 100 becomes 128 and 129 becomes 256. Sizes 1, 2 and 128 stay as they
    // are.
    for (const Case c : { Case { 1, 1 }, Case { 2, 2 }, Case { 100, 128 }, Case { 128, 128 }, Case { 129, 256 } })
    {
        SCOPED_TRACE (c.requested);
        FFTConvolver convolver;
        ASSERT_TRUE (convolver.init (c.requested, ir.data(), ir.size()));
        EXPECT_EQ (convolver.getBlockSize(), c.expected);
        // The segment count is the length rounded up to whole blocks. For example, 300 samples at
        // 128 give 3 segments, and at block size 1 they give 300.
        EXPECT_EQ (convolver.getSegmentCount(), (ir.size() + c.expected - 1) / c.expected);
        const Deviation d = largestDeviation (processInChunks (convolver, input, randomChunking (200, 8)), reference);
        EXPECT_LE (d.error, roundingTolerance (reference)) << "at sample " << d.index;
    }
}

// A response that is a single 1.0 at sample d delays the input by exactly d samples,
// whichever partition the 1.0 falls in.
TEST (FFTConvolver, SingleUnitSampleDelaysTheInputExactly)
{
    const std::vector<float> input = noise (2000, 17);
    // 63 and 64 put the 1.0 on each side of the first partition boundary. 5 * 64 + 3 = 323 puts it
    // three samples into the sixth partition.
    for (size_t delay : { size_t (0), size_t (1), blockSize - 1, blockSize, 5 * blockSize + 3 })
    {
        std::vector<float> ir (delay + 1, 0.0f);
        ir[delay] = 1.0f;
        for (const NamedChunking& chunking : chunkings())
        {
            SCOPED_TRACE (testing::Message() << "delay " << delay << ", chunks of " << chunking.name);
            FFTConvolver convolver;
            ASSERT_TRUE (convolver.init (blockSize, ir.data(), ir.size()));
            const std::vector<float> output = processInChunks (convolver, input, chunking.sizes);
            for (size_t n = 0; n < output.size(); ++n)
                ASSERT_NEAR (output[n], n >= delay ? input[n - delay] : 0.0f, 1e-6f) << "at sample " << n;
        }
    }
}

TEST (FFTConvolver, InvalidOrEmptySetUpOutputsSilence)
{
    const std::vector<float> ir = decayingNoise (100, 1);
    struct Case
    {
        const char* name;
        size_t blockSize;
        const float* ir;
        size_t irLength;
        bool accepted;
    };
    const Case cases[] = {
        { "zero block size", 0, ir.data(), ir.size(), false },
        { "block size beyond any memory", ~size_t (0), ir.data(), ir.size(), false },
        { "zero response length", blockSize, ir.data(), 0, true },
        { "missing response", blockSize, nullptr, ir.size(), false },
    };
    const std::vector<float> input = noise (500, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        FFTConvolver convolver;
        // The first init must succeed, so the second call has an earlier response it must discard
        // whether that call fails or succeeds.
        ASSERT_TRUE (convolver.init (blockSize, ir.data(), ir.size())); // something to forget
        // Only the zero-length response is accepted. Even so, it leaves zero segments, just like
        // the three rejected set-ups.
        EXPECT_EQ (convolver.init (c.blockSize, c.ir, c.irLength), c.accepted);
        EXPECT_EQ (convolver.getSegmentCount(), 0u);
        // The output starts filled with 1.0, so all zeros afterwards proves that process wrote
        // every sample.
        std::vector<float> output (input.size(), 1.0f);
        convolver.process (input.data(), output.data(), output.size());
        EXPECT_EQ (output, std::vector<float> (input.size(), 0.0f));
    }

    // A convolver that was never given a response must also write zeros.
    FFTConvolver neverInitialised;
    std::vector<float> output (input.size(), 1.0f);
    neverInitialised.process (input.data(), output.data(), output.size());
    EXPECT_EQ (output, std::vector<float> (input.size(), 0.0f));
}

TEST (FFTConvolver, ReinitialisingForgetsThePreviousResponseAndHistory)
{
    const std::vector<float> first = decayingNoise (500, 1);
    const std::vector<float> second = decayingNoise (300, 2);
    const std::vector<float> input = noise (1000, 3);

    FFTConvolver convolver;
    ASSERT_TRUE (convolver.init (blockSize, first.data(), first.size()));
    std::vector<float> scratch (777);
    // 777 = 12 * 64 + 9, which leaves nine samples of an unfinished block, plus input history, for
    // the second init to clear.
    convolver.process (input.data(), scratch.data(), scratch.size()); // leaves a partial block and history behind

    ASSERT_TRUE (convolver.init (blockSize, second.data(), second.size()));
    const std::vector<double> reference = directConvolution (input, second);
    const Deviation d = largestDeviation (processInChunks (convolver, input, { 37 }), reference);
    EXPECT_LE (d.error, roundingTolerance (reference)) << "at sample " << d.index;

    // The test requires that after reset the convolver outputs exact zeros for nonzero input. So
    // reset drops the response as well as the history.
    convolver.reset();
    std::vector<float> output (input.size(), 1.0f);
    convolver.process (input.data(), output.data(), output.size());
    EXPECT_EQ (output, std::vector<float> (input.size(), 0.0f));
}

TEST (FFTConvolver, OutputFadesToExactSilenceAfterTheResponse)
{
    const size_t signalLength = 1000;
    const std::vector<float> ir = decayingNoise (700, 5);
    std::vector<float> input = noise (signalLength, 6);
    // Zeros are appended for the response length plus six blocks, so the output is observed well
    // after the input ends.
    input.resize (signalLength + ir.size() + 6 * blockSize, 0.0f);

    FFTConvolver convolver;
    ASSERT_TRUE (convolver.init (blockSize, ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, { 50 });
    const std::vector<double> reference = directConvolution (input, ir);

    // The direct convolution's last nonzero sample is at 1000 + 700 - 1 = 1699. From there on,
    // only rounding residue may remain.
    const size_t convolutionEnd = signalLength + ir.size() - 1;
    // 1000 + 700 + 128 = 1828. From this sample on, the test demands exact 0.0f, not just a small
    // value.
    const size_t silentFrom = signalLength + ir.size() + 2 * blockSize; // the input history has left the ring
    for (size_t n = convolutionEnd; n < output.size(); ++n)
    {
        ASSERT_LE (std::abs (output[n]), 1e-6 * maxAbs (reference)) << "at sample " << n;
        if (n >= silentFrom)
        {
            ASSERT_EQ (output[n], 0.0f) << "at sample " << n;
        }
    }
}

TEST (FFTConvolver, InputAndOutputMayBeTheSameArray)
{
    const std::vector<float> ir = decayingNoise (400, 7);
    const std::vector<float> input = noise (1500, 8);
    FFTConvolver separate, inPlace;
    ASSERT_TRUE (separate.init (blockSize, ir.data(), ir.size()));
    ASSERT_TRUE (inPlace.init (blockSize, ir.data(), ir.size()));

    const Chunking chunks = randomChunking (150, 9);
    // Both convolvers get the same chunk sizes, so in-place processing must match separate buffers
    // bit for bit.
    EXPECT_EQ (processInChunks (inPlace, input, chunks, Buffers::inPlace), processInChunks (separate, input, chunks));
}

// Whole blocks convolved step by step (as the two-stage convolver's tail runs) give
// exactly what process gives for the same blocks; at the engine's tail block size the
// transforms and products come in several parts each.
TEST (FFTConvolver, WholeBlocksInStepsMatchProcess)
{
    // 8192 is the large block that the step test runs at. The header comment above says the steps
    // come in several parts each at that size.
    for (size_t block : { blockSize, size_t (8192) })
    {
        SCOPED_TRACE (block);
        // 4 * block + 3 samples needs five segments, so the last segment holds only three samples.
        const std::vector<float> ir = decayingNoise (4 * block + 3, 10);
        const std::vector<float> input = noise (7 * block, 11);
        FFTConvolver whole, stepped;
        ASSERT_TRUE (whole.init (block, ir.data(), ir.size()));
        ASSERT_TRUE (stepped.init (block, ir.data(), ir.size()));

        const std::vector<float> expected = processInChunks (whole, input, { block });
        std::vector<float> output (input.size());
        // Every step index from 0 to getBlockStepCount() - 1 runs in order on each whole block
        // before the next block starts.
        for (size_t start = 0; start < input.size(); start += block)
            for (size_t step = 0; step < stepped.getBlockStepCount(); ++step)
                stepped.processBlockStep (step, input.data() + start, output.data() + start);
        EXPECT_EQ (output, expected);
    }
}

TEST (FFTConvolver, WholeBlocksGivenAsAnotherConvolversSpectrumMatchProcess)
{
    // A convolver fed in uneven chunks hands over each completed block's spectrum; a
    // second one with another response convolves the blocks from those spectra.
    const std::vector<float> irA = decayingNoise (100, 12), irB = decayingNoise (300, 13);
    const std::vector<float> input = noise (10 * blockSize, 14);
    FFTConvolver source, fromSpectra, reference;
    ASSERT_TRUE (source.init (blockSize, irA.data(), irA.size()));
    ASSERT_TRUE (fromSpectra.init (blockSize, irB.data(), irB.size()));
    ASSERT_TRUE (reference.init (blockSize, irB.data(), irB.size()));

    const std::vector<float> expected = processInChunks (reference, input, { blockSize });
    std::vector<float> scratch (blockSize), output (input.size());
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        // The two calls of 5 and 59 samples complete exactly one block per iteration. The scratch
        // output is thrown away, because only the block's spectrum is needed.
        source.process (input.data() + start, scratch.data(), 5);
        source.process (input.data() + start + 5, scratch.data(), blockSize - 5);
        // The spectrum is read only after the block has been completed, and it is used in place of
        // the input samples for the same block.
        fromSpectra.processBlockSpectrum (source.getLastBlockSpectrum(), output.data() + start);
    }
    EXPECT_EQ (output, expected);
}
