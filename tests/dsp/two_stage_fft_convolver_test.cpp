/*
 * Checks TwoStageFFTConvolver against a direct convolution from the shared test support.
 * init(head, tail, ir, length) sets up the stages, processInChunks feeds the input through in
 * chunks of given sizes, and the output must match the reference within a rounding tolerance
 * derived from it. The cases vary the response length around the stage boundaries, the chunk
 * sizes, block-size order and rounding, and in-place buffers. Others cover reinitialisation and
 * reset, rejected set-ups, NaN recovery and exact silence after the response. A subclass runs the
 * tail stage on a worker thread through the two background hooks.
 */
#include "fftconvolver/TwoStageFFTConvolver.h"

#include "convolution_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

using fftconvolver::TwoStageFFTConvolver;
using namespace convolutiontest;

namespace
{
// Small blocks keep the direct reference cheap: head 16, tail 128.
constexpr size_t headBlock = 16;
constexpr size_t tailBlock = 128;

const std::vector<NamedChunking>& chunkings()
{
    // The chunk sizes run from one sample to more than a tail block, plus random sizes up to three
    // tail blocks, so results must not depend on calls lining up with either block size. The list
    // is built once, as a static.
    static const std::vector<NamedChunking> all = {
        { "1 sample", { 1 } },
        { "7 samples", { 7 } },
        { "one head block", { headBlock } },
        { "3 head blocks + 5", { 3 * headBlock + 5 } },
        { "more than a tail block", { tailBlock + 37 } },
        { "random 1..3 tail blocks", randomChunking (3 * tailBlock, 5) },
    };
    return all;
}

void expectMatchesDirectConvolution (TwoStageFFTConvolver& convolver, const std::vector<float>& ir,
                                     const std::vector<float>& input, const Chunking& chunking,
                                     Buffers buffers = Buffers::separate)
{
    // The reference is computed in double. The tolerance scales with its magnitude, and a failure
    // reports the sample with the largest deviation.
    const std::vector<double> reference = directConvolution (input, ir);
    const Deviation d = largestDeviation (processInChunks (convolver, input, chunking, buffers), reference);
    EXPECT_LE (d.error, roundingTolerance (reference)) << "at sample " << d.index;
}
} // namespace

TEST (TwoStageFFTConvolver, MatchesDirectConvolutionForEveryStageLayoutAndChunking)
{
    struct Case
    {
        const char* name;
        size_t head, tail, irLength;
    };
    // Response lengths sit on either side of tailBlock and 2 · tailBlock (128 or 129, 256 or 257),
    // where further stages begin to take part. The last three cases swap the block sizes or make
    // them equal.
    const Case cases[] = {
        { "single sample", headBlock, tailBlock, 1 },
        { "head only", headBlock, tailBlock, 100 },
        { "head only, exactly one tail block", headBlock, tailBlock, tailBlock },
        { "first tail starts", headBlock, tailBlock, tailBlock + 1 },
        { "head and first tail", headBlock, tailBlock, 200 },
        { "head and first tail, exactly two tail blocks", headBlock, tailBlock, 2 * tailBlock },
        { "tail starts", headBlock, tailBlock, 2 * tailBlock + 1 },
        { "all three stages", headBlock, tailBlock, 1000 },
        { "all three stages, block sizes reversed", tailBlock, headBlock, 1000 },
        { "all three stages, head block = tail block", 64, 64, 1000 },
    };

    for (const Case& c : cases)
    {
        // The response length doubles as its seed, so each case gets a different response.
        const std::vector<float> ir = decayingNoise (c.irLength, uint32_t (c.irLength));
        // Several tail blocks beyond the response, so every stage cycles a few times.
        const std::vector<float> input = noise (c.irLength + 4 * tailBlock + 50, 99);
        for (const NamedChunking& chunking : chunkings())
        {
            SCOPED_TRACE (testing::Message() << c.name << ", chunks of " << chunking.name);
            // A fresh convolver for each chunking, so no history carries over between runs.
            TwoStageFFTConvolver convolver;
            ASSERT_TRUE (convolver.init (c.head, c.tail, ir.data(), ir.size()));
            expectMatchesDirectConvolution (convolver, ir, input, chunking.sizes);
        }
    }
}

TEST (TwoStageFFTConvolver, BlockSizesAreRoundedUpAndAcceptedInEitherOrder)
{
    struct Case
    {
        size_t first, second, expectedHead, expectedTail;
    };
    // Sizes are rounded up to powers of two (100 → 128, 5000 → 8192), and the smaller one becomes
    // the head whichever argument it is; 1 stays 1.
    const Case cases[] = {
        { 100, 5000, 128, 8192 },
        { 5000, 100, 128, 8192 },
        { 512, 8192, 512, 8192 },   // the engine at a host block of 512
        { 4096, 8192, 4096, 8192 }, // ... of 4096
        { 8192, 16384, 8192, 16384 }, // ... of 8192
        { 1, 8192, 1, 8192 },       // ... of 0
        { 64, 64, 64, 64 },
    };
    const std::vector<float> ir = decayingNoise (20000, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.first << ", " << c.second);
        TwoStageFFTConvolver convolver;
        ASSERT_TRUE (convolver.init (c.first, c.second, ir.data(), ir.size()));
        EXPECT_EQ (convolver.getHeadBlockSize(), c.expectedHead);
        EXPECT_EQ (convolver.getTailBlockSize(), c.expectedTail);
    }
}

// A single 1.0 at sample d delays the input by exactly d, whichever stage holds it;
// checked at the test's small sizes and at the engine's.
TEST (TwoStageFFTConvolver, SingleUnitSampleDelaysTheInputExactlyInEveryStage)
{
    struct Case
    {
        size_t head, tail;
        std::vector<size_t> delays;
    };
    // The delays sit just before, at and just past the multiples of the tail block size, where the
    // stage holding the single 1.0 changes. At engine sizes, 8195 and 16387 fall just after the
    // first and second tail boundaries.
    const Case cases[] = {
        { headBlock, tailBlock, { 0, headBlock + 1, tailBlock - 1, tailBlock, tailBlock + 3, 2 * tailBlock - 1, 2 * tailBlock + 3, 3 * tailBlock + 5 } },
        { 512, 8192, { 8192 + 3, 2 * 8192 + 3 } },
    };
    for (const Case& c : cases)
    {
        for (size_t delay : c.delays)
        {
            std::vector<float> ir (delay + 1, 0.0f);
            ir[delay] = 1.0f;
            const std::vector<float> input = noise (delay + 3 * c.tail + 100, uint32_t (delay));
            SCOPED_TRACE (testing::Message() << "blocks " << c.head << "/" << c.tail << ", delay " << delay);
            TwoStageFFTConvolver convolver;
            ASSERT_TRUE (convolver.init (c.head, c.tail, ir.data(), ir.size()));
            // Chunks are of random size up to three head blocks. The tolerance is an absolute 1e-6
            // because the expected output is the noise input itself, shifted.
            const std::vector<float> output = processInChunks (convolver, input, randomChunking (c.head * 3, 4));
            for (size_t n = 0; n < output.size(); ++n)
                ASSERT_NEAR (output[n], n >= delay ? input[n - delay] : 0.0f, 1e-6f) << "at sample " << n;
        }
    }
}

// The engine's set-up: a spring-length response, head 512 and tail 8192, fed in host
// blocks of 512. Output samples around the tail block boundaries, where the stages
// hand over, are compared with the direct convolution.
TEST (TwoStageFFTConvolver, MatchesDirectConvolutionAtEngineSizes)
{
    // 218453 samples, the length of the 48 kHz spring table, so the tail stages are fully
    // exercised at the engine's block sizes.
    const std::vector<float> ir = decayingNoise (218453, 48000);
    const std::vector<float> input = noise (3 * 8192 + 777, 7);
    TwoStageFFTConvolver convolver;
    ASSERT_TRUE (convolver.init (512, 8192, ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, { 512 });

    // A full direct convolution at this length is costly, so only chosen samples are checked: the
    // first host block, pairs either side of each tail boundary at offsets 0, 1, 2, 511 and 512
    // (for 8192 and offset 0, samples 8191 and 8192), and the last sample.
    std::vector<size_t> positions = { 0, 1, 511, 512, 4000 };
    for (size_t boundary : { size_t (8192), size_t (16384), size_t (24576) })
        for (size_t offset : { size_t (0), size_t (1), size_t (2), size_t (511), size_t (512) })
            positions.insert (positions.end(), { boundary - offset - 1, boundary + offset });
    positions.push_back (input.size() - 1);

    // The tolerance is 1e-5 of the largest expected value among the checked samples.
    double scale = 0.0;
    std::vector<double> expected;
    for (size_t n : positions)
    {
        expected.push_back (directConvolutionAt (input, ir, n));
        scale = std::max (scale, std::abs (expected.back()));
    }
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR (output[positions[i]], expected[i], 1e-5 * scale) << "at sample " << positions[i];
}

TEST (TwoStageFFTConvolver, InvalidOrEmptySetUpOutputsSilence)
{
    const std::vector<float> ir = decayingNoise (1000, 1);
    struct Case
    {
        const char* name;
        size_t head, tail;
        const float* ir;
        size_t irLength;
        bool accepted;
    };
    // Each case starts from a convolver that already holds a response and history. Only a
    // zero-length response is accepted, yet in every case the block sizes must read 0 afterwards
    // and the output must be silence.
    const Case cases[] = {
        { "zero head block size", 0, tailBlock, ir.data(), ir.size(), false },
        { "zero tail block size", headBlock, 0, ir.data(), ir.size(), false },
        { "tail block size beyond any memory", headBlock, ~size_t (0), ir.data(), ir.size(), false },
        { "zero response length", headBlock, tailBlock, ir.data(), 0, true },
        { "missing response", headBlock, tailBlock, nullptr, ir.size(), false },
    };
    const std::vector<float> input = noise (1000, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        TwoStageFFTConvolver convolver;
        ASSERT_TRUE (convolver.init (headBlock, tailBlock, ir.data(), ir.size())); // something to forget
        processInChunks (convolver, input, { 100 });
        EXPECT_EQ (convolver.init (c.head, c.tail, c.ir, c.irLength), c.accepted);
        EXPECT_EQ (convolver.getHeadBlockSize(), 0u);
        EXPECT_EQ (convolver.getTailBlockSize(), 0u);
        EXPECT_EQ (processInChunks (convolver, input, { 100 }), std::vector<float> (input.size(), 0.0f));
    }

    // A default-constructed convolver that never saw init also outputs silence.
    TwoStageFFTConvolver neverInitialised;
    EXPECT_EQ (processInChunks (neverInitialised, input, { 100 }), std::vector<float> (input.size(), 0.0f));
}

TEST (TwoStageFFTConvolver, ReinitialisingForgetsThePreviousResponseAndHistory)
{
    const std::vector<float> first = decayingNoise (900, 1);
    const std::vector<float> second = decayingNoise (700, 2);
    const std::vector<float> input = noise (1500, 3);

    TwoStageFFTConvolver convolver;
    ASSERT_TRUE (convolver.init (headBlock, tailBlock, first.data(), first.size()));
    processInChunks (convolver, noise (3 * tailBlock + 77, 4), { 33 }); // history in every stage, blocks part-filled

    // The second init must drop the first response and every stage's history, so from its first
    // sample the output matches the direct convolution with the second response alone.
    ASSERT_TRUE (convolver.init (headBlock, tailBlock, second.data(), second.size()));
    expectMatchesDirectConvolution (convolver, second, input, { 29 });

    // Silence after reset() shows that reset clears the response as well as the history.
    convolver.reset();
    EXPECT_EQ (processInChunks (convolver, input, { 100 }), std::vector<float> (input.size(), 0.0f));
}

TEST (TwoStageFFTConvolver, OutputFadesToExactSilenceAfterTheResponse)
{
    const size_t signalLength = 700;
    const std::vector<float> ir = decayingNoise (1000, 5);
    std::vector<float> input = noise (signalLength, 6);
    // 700 samples of noise, then zeros long enough to run past the response and eight more tail
    // blocks.
    input.resize (signalLength + ir.size() + 8 * tailBlock, 0.0f);

    TwoStageFFTConvolver convolver;
    ASSERT_TRUE (convolver.init (headBlock, tailBlock, ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, { 50 });
    const std::vector<double> reference = directConvolution (input, ir);

    // From the last sample of the true convolution on, the output must stay below 1e-6 of the
    // reference's peak, and past silentFrom it must be exactly 0.0.
    const size_t convolutionEnd = signalLength + ir.size() - 1;
    const size_t silentFrom = signalLength + ir.size() + 4 * tailBlock; // every stage has flushed its history
    for (size_t n = convolutionEnd; n < output.size(); ++n)
    {
        ASSERT_LE (std::abs (output[n]), 1e-6 * maxAbs (reference)) << "at sample " << n;
        if (n >= silentFrom)
        {
            ASSERT_EQ (output[n], 0.0f) << "at sample " << n;
        }
    }
}

// A NaN in the input spoils the output only as far as the response reaches, plus the
// stages' history; after that the output is the convolution of the clean input again.
TEST (TwoStageFFTConvolver, RecoversFromNaNInputAfterTheResponse)
{
    const std::vector<float> ir = decayingNoise (1000, 11);
    std::vector<float> input = noise (ir.size() + 12 * tailBlock, 12);
    const size_t spoiled = 100;
    // A single NaN at sample 100.
    input[spoiled] = std::numeric_limits<float>::quiet_NaN();

    TwoStageFFTConvolver convolver;
    ASSERT_TRUE (convolver.init (headBlock, tailBlock, ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, randomChunking (100, 13));
    ASSERT_TRUE (std::isnan (output[spoiled + ir.size() - 1])); // it did get through

    // The reference takes the NaN as 0, so from 100 + 1000 + 4 · 128 = 1612 on, the output must
    // match the convolution of the clean input.
    input[spoiled] = 0.0f;
    const std::vector<double> reference = directConvolution (input, ir);
    const size_t recoveredFrom = spoiled + ir.size() + 4 * tailBlock;
    for (size_t n = recoveredFrom; n < output.size(); ++n)
        ASSERT_NEAR (output[n], reference[n], roundingTolerance (reference)) << "at sample " << n;
}

TEST (TwoStageFFTConvolver, InputAndOutputMayBeTheSameArray)
{
    const std::vector<float> ir = decayingNoise (1000, 7);
    const std::vector<float> input = noise (1500, 8);
    for (const NamedChunking& chunking : chunkings())
    {
        SCOPED_TRACE (chunking.name);
        TwoStageFFTConvolver convolver;
        ASSERT_TRUE (convolver.init (headBlock, tailBlock, ir.data(), ir.size()));
        // Buffers::inPlace passes the same array as both input and output.
        expectMatchesDirectConvolution (convolver, ir, input, chunking.sizes, Buffers::inPlace);
    }
}

namespace
{
// Runs the tail stage on a worker thread through the two hooks.
class WorkerThreadConvolver : public TwoStageFFTConvolver
{
public:
    // Joining here keeps the worker from outliving the object whose doBackgroundProcessing it
    // calls.
    ~WorkerThreadConvolver() override { waitForBackgroundProcessing(); }

    // Counts tail blocks started, which the test compares with the number of full tail blocks of
    // input.
    int tailBlocksStarted = 0;

protected:
    // Each call starts a new thread running doBackgroundProcessing. Assigning to worker while it
    // still holds a joinable thread would terminate the program, so the previous worker must have
    // been joined through waitForBackgroundProcessing first.
    void startBackgroundProcessing() override
    {
        ++tailBlocksStarted;
        worker = std::thread ([this] { doBackgroundProcessing(); });
    }

    void waitForBackgroundProcessing() override
    {
        // joinable() is false when no worker was started or it was already joined, and joining
        // then would throw.
        if (worker.joinable())
            worker.join();
    }

private:
    std::thread worker;
};
} // namespace

TEST (TwoStageFFTConvolver, TailStageOnAWorkerThreadGivesTheSameOutput)
{
    const std::vector<float> ir = decayingNoise (1000, 9);
    const std::vector<float> input = noise (2000, 10);
    // Both convolvers get the same chunking so their outputs can be compared exactly.
    const Chunking chunks = randomChunking (100, 11);

    TwoStageFFTConvolver synchronous;
    WorkerThreadConvolver threaded;
    ASSERT_TRUE (synchronous.init (headBlock, tailBlock, ir.data(), ir.size()));
    ASSERT_TRUE (threaded.init (headBlock, tailBlock, ir.data(), ir.size()));
    // Exact equality: moving the tail stage to a thread must change where it runs, not its
    // arithmetic.
    EXPECT_EQ (processInChunks (threaded, input, chunks), processInChunks (synchronous, input, chunks));
    // 2000 / 128 gives 15, one start for each full tail block of input.
    EXPECT_EQ (threaded.tailBlocksStarted, int (input.size() / tailBlock));

    // A new set-up while the worker may still run waits for it first.
    ASSERT_TRUE (threaded.init (headBlock, tailBlock, ir.data(), ir.size()));
    expectMatchesDirectConvolution (threaded, ir, input, chunks);
}
