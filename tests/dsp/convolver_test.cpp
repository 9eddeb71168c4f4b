// The behaviour both convolvers share, as one typed suite: each convolver brings its own
// tables of set-ups, chunkings and delays (ConvolverKind below); then the tests of what
// only one of them does.

#include "fftconvolver/FFTConvolver.h"
#include "fftconvolver/TwoStageFFTConvolver.h"

#include "convolution_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using fftconvolver::FFTConvolver;
using fftconvolver::TwoStageFFTConvolver;
using namespace convolutiontest;

namespace
{
// The block sizes a convolver is set up with: { B } or { head, tail }.
using BlockSizes = std::vector<size_t>;

// A set-up and the sizes the convolver reports for it: { B, segments } or { head, tail }.
struct Layout
{
    const char* name;
    BlockSizes requested;
    size_t irLength;
    BlockSizes expected;
};

// A set-up that is refused, or accepted and empty; either way the convolver reports
// sizes of 0 and outputs silence.
struct UnusableSetUp
{
    const char* name;
    BlockSizes requested;
    bool responseMissing; // a null pointer for the response
    size_t irLength;
    bool accepted;
};

struct Delays
{
    BlockSizes sizes;
    std::vector<size_t> delays;
    std::vector<NamedChunking> chunkings; // none: every chunking of the convolver's table
};

template <typename Convolver>
struct ConvolverKind;

template <>
struct ConvolverKind<FFTConvolver>
{
    static constexpr const char* name = "FFTConvolver";
    static constexpr size_t block = 64;

    static bool init (FFTConvolver& c, const BlockSizes& sizes, const float* ir, size_t irLength)
    {
        return c.init (sizes[0], ir, irLength);
    }
    static BlockSizes sizesOf (const FFTConvolver& c) { return { c.getBlockSize(), c.getSegmentCount() }; }

    static const BlockSizes& usualSizes()
    {
        static const BlockSizes sizes { block };
        return sizes;
    }

    // Samples after which the input has left every stage's history.
    static constexpr size_t historyLength = 2 * block;

    static const std::vector<Layout>& layouts()
    {
        static const std::vector<Layout> all = {
            { "single sample", { block }, 1, { block, 1 } },
            { "exactly one block", { block }, block, { block, 1 } },
            { "exactly three blocks", { block }, 3 * block, { block, 3 } },
            { "three blocks and one sample", { block }, 3 * block + 1, { block, 4 } },
            { "many blocks", { block }, 1000, { block, 16 } },
            { "block of one sample", { 1 }, 37, { 1, 37 } },
            { "block of two samples", { 2 }, 37, { 2, 19 } },
            { "block of 100, rounded up", { 100 }, 300, { 128, 3 } },
            { "block of 129, rounded up", { 129 }, 300, { 256, 2 } },
        };
        return all;
    }

    static const std::vector<NamedChunking>& chunkings()
    {
        static const std::vector<NamedChunking> all = {
            { "1 sample", { 1 } },
            { "7 samples", { 7 } },
            { "one block", { block } },
            { "3 blocks + 5", { 3 * block + 5 } },
            { "random 1..300", randomChunking (300, 5) },
        };
        return all;
    }

    static const std::vector<Delays>& delays()
    {
        static const std::vector<Delays> all = { { { block }, { 0, 1, block - 1, block, 5 * block + 3 }, {} } };
        return all;
    }

    static const std::vector<UnusableSetUp>& unusableSetUps()
    {
        static const std::vector<UnusableSetUp> all = {
            { "zero block size", { 0 }, false, 100, false },
            { "block size beyond any memory", { ~size_t (0) }, false, 100, false },
            { "missing response", { block }, true, 100, false },
            { "zero response length", { block }, false, 0, true },
        };
        return all;
    }
};

template <>
struct ConvolverKind<TwoStageFFTConvolver>
{
    static constexpr const char* name = "TwoStageFFTConvolver";
    // Small blocks keep the direct reference cheap.
    static constexpr size_t head = 16, tail = 128;

    static bool init (TwoStageFFTConvolver& c, const BlockSizes& sizes, const float* ir, size_t irLength)
    {
        return c.init (sizes[0], sizes[1], ir, irLength);
    }
    static BlockSizes sizesOf (const TwoStageFFTConvolver& c) { return { c.getHeadBlockSize(), c.getTailBlockSize() }; }

    static const BlockSizes& usualSizes()
    {
        static const BlockSizes sizes { head, tail };
        return sizes;
    }

    static constexpr size_t historyLength = 4 * tail;

    // Head only up to one first-tail block (Bf = 16 at these sizes), then the first tail
    // up to two tail blocks, then all three stages.
    static const std::vector<Layout>& layouts()
    {
        static const std::vector<Layout> all = {
            { "single sample", { head, tail }, 1, { head, tail } },
            { "head only", { head, tail }, 10, { head, tail } },
            { "head only, exactly one first-tail block", { head, tail }, 16, { head, tail } },
            { "first tail starts", { head, tail }, 17, { head, tail } },
            { "head and first tail", { head, tail }, 200, { head, tail } },
            { "head and first tail, exactly two tail blocks", { head, tail }, 2 * tail, { head, tail } },
            { "tail starts", { head, tail }, 2 * tail + 1, { head, tail } },
            { "all three stages", { head, tail }, 1000, { head, tail } },
            { "all three stages, block sizes reversed", { tail, head }, 1000, { head, tail } },
            { "all three stages, head block = tail block", { 64, 64 }, 1000, { 64, 64 } },
            { "blocks of 10 and 100, rounded up", { 10, 100 }, 1000, { 16, 128 } },
            { "all three stages, first tail on coarser blocks than the head", { 4, tail }, 1000, { 4, tail } },
        };
        return all;
    }

    static const std::vector<NamedChunking>& chunkings()
    {
        static const std::vector<NamedChunking> all = {
            { "1 sample", { 1 } },
            { "7 samples", { 7 } },
            { "one head block", { head } },
            { "3 head blocks + 5", { 3 * head + 5 } },
            { "more than a tail block", { tail + 37 } },
            { "random 1..3 tail blocks", randomChunking (3 * tail, 5) },
        };
        return all;
    }

    // Every stage at the test's sizes, the stage boundaries at the engine's.
    static const std::vector<Delays>& delays()
    {
        static const std::vector<Delays> all = {
            { { head, tail }, { 0, head + 1, tail - 1, tail, tail + 3, 2 * tail - 1, 2 * tail + 3, 3 * tail + 5 }, {} },
            { { 4, tail }, { 3, 4, 15, 16, 17, 2 * tail - 1, 2 * tail }, {} },
            { { 512, 8192 }, { 1024 + 3, 8192 + 3, 2 * 8192 + 3 }, { { "random 1..1536", randomChunking (3 * 512, 4) } } },
        };
        return all;
    }

    static const std::vector<UnusableSetUp>& unusableSetUps()
    {
        static const std::vector<UnusableSetUp> all = {
            { "zero head block size", { 0, tail }, false, 1000, false },
            { "zero tail block size", { head, 0 }, false, 1000, false },
            { "tail block size beyond any memory", { head, ~size_t (0) }, false, 1000, false },
            { "missing response", { head, tail }, true, 1000, false },
            { "zero response length", { head, tail }, false, 0, true },
        };
        return all;
    }
};

template <typename T>
class Convolver : public testing::Test
{
protected:
    // Feeds the input in the chunking and compares the output with the direct convolution.
    static void expectMatchesDirectConvolution (T& convolver, const std::vector<float>& ir, const std::vector<float>& input,
                                                const Chunking& chunking, Buffers buffers = Buffers::separate)
    {
        const std::vector<double> reference = directConvolution (input, ir);
        const Deviation d = largestDeviation (processInChunks (convolver, input, chunking, buffers), reference);
        EXPECT_LE (d.error, roundingTolerance (reference)) << "at sample " << d.index;
    }
};

struct ConvolverNames
{
    template <typename T>
    static std::string GetName (int) { return ConvolverKind<T>::name; }
};

using ConvolverTypes = testing::Types<FFTConvolver, TwoStageFFTConvolver>;
TYPED_TEST_SUITE (Convolver, ConvolverTypes, ConvolverNames);
} // namespace

TYPED_TEST (Convolver, MatchesDirectConvolutionForEveryLayoutAndChunking)
{
    using Kind = ConvolverKind<TypeParam>;
    for (const Layout& layout : Kind::layouts())
    {
        const std::vector<float> ir = decayingNoise (layout.irLength, uint32_t (layout.irLength));
        // Several of the largest blocks beyond the response, so every stage cycles a few times.
        const size_t largestBlock = *std::max_element (layout.requested.begin(), layout.requested.end());
        const std::vector<float> input = noise (layout.irLength + 4 * largestBlock + 50, 99);
        for (const NamedChunking& chunking : Kind::chunkings())
        {
            SCOPED_TRACE (testing::Message() << layout.name << ", chunks of " << chunking.name);
            TypeParam convolver;
            ASSERT_TRUE (Kind::init (convolver, layout.requested, ir.data(), ir.size()));
            EXPECT_EQ (Kind::sizesOf (convolver), layout.expected);
            TestFixture::expectMatchesDirectConvolution (convolver, ir, input, chunking.sizes);
        }
    }
}

TYPED_TEST (Convolver, InputAndOutputMayBeTheSameArray)
{
    using Kind = ConvolverKind<TypeParam>;
    const std::vector<float> ir = decayingNoise (1000, 7);
    const std::vector<float> input = noise (1500, 8);
    for (const NamedChunking& chunking : Kind::chunkings())
    {
        SCOPED_TRACE (chunking.name);
        TypeParam convolver;
        ASSERT_TRUE (Kind::init (convolver, Kind::usualSizes(), ir.data(), ir.size()));
        TestFixture::expectMatchesDirectConvolution (convolver, ir, input, chunking.sizes, Buffers::inPlace);
    }
}

// A response that is a single 1.0 at sample d delays the input by exactly d samples,
// whichever partition or stage the 1.0 falls in.
TYPED_TEST (Convolver, SingleUnitSampleDelaysTheInputExactly)
{
    using Kind = ConvolverKind<TypeParam>;
    for (const Delays& set : Kind::delays())
        for (size_t delay : set.delays)
        {
            std::vector<float> ir (delay + 1, 0.0f);
            ir[delay] = 1.0f;
            const std::vector<float> input = noise (delay + 3 * set.sizes.back() + 100, uint32_t (delay));
            for (const NamedChunking& chunking : set.chunkings.empty() ? Kind::chunkings() : set.chunkings)
            {
                SCOPED_TRACE (testing::Message() << "blocks " << set.sizes.front() << "/" << set.sizes.back() << ", delay "
                                                 << delay << ", chunks of " << chunking.name);
                TypeParam convolver;
                ASSERT_TRUE (Kind::init (convolver, set.sizes, ir.data(), ir.size()));
                const std::vector<float> output = processInChunks (convolver, input, chunking.sizes);
                for (size_t n = 0; n < output.size(); ++n)
                    ASSERT_NEAR (output[n], n >= delay ? input[n - delay] : 0.0f, 1e-6f) << "at sample " << n;
            }
        }
}

TYPED_TEST (Convolver, UnusableOrEmptySetUpOutputsSilence)
{
    using Kind = ConvolverKind<TypeParam>;
    const std::vector<float> ir = decayingNoise (1000, 1);
    const std::vector<float> input = noise (1000, 2);
    const std::vector<float> silence (input.size(), 0.0f);

    for (const UnusableSetUp& setUp : Kind::unusableSetUps())
    {
        SCOPED_TRACE (setUp.name);
        TypeParam convolver;
        ASSERT_TRUE (Kind::init (convolver, Kind::usualSizes(), ir.data(), ir.size())); // something to forget
        processInChunks (convolver, input, { 100 });
        EXPECT_EQ (Kind::init (convolver, setUp.requested, setUp.responseMissing ? nullptr : ir.data(), setUp.irLength), setUp.accepted);
        EXPECT_EQ (Kind::sizesOf (convolver), (BlockSizes { 0, 0 }));
        EXPECT_EQ (processInChunks (convolver, input, { 100 }), silence);
    }

    TypeParam neverInitialised;
    EXPECT_EQ (processInChunks (neverInitialised, input, { 100 }), silence);
}

TYPED_TEST (Convolver, ReinitialisingForgetsThePreviousResponseAndHistory)
{
    using Kind = ConvolverKind<TypeParam>;
    const std::vector<float> first = decayingNoise (900, 1);
    const std::vector<float> second = decayingNoise (700, 2);
    const std::vector<float> input = noise (1500, 3);

    TypeParam convolver;
    ASSERT_TRUE (Kind::init (convolver, Kind::usualSizes(), first.data(), first.size()));
    processInChunks (convolver, noise (Kind::historyLength + 77, 4), { 33 }); // history in every stage, blocks part-filled

    ASSERT_TRUE (Kind::init (convolver, Kind::usualSizes(), second.data(), second.size()));
    TestFixture::expectMatchesDirectConvolution (convolver, second, input, { 29 });

    convolver.reset();
    EXPECT_EQ (Kind::sizesOf (convolver), (BlockSizes { 0, 0 }));
    EXPECT_EQ (processInChunks (convolver, input, { 100 }), std::vector<float> (input.size(), 0.0f));
}

TYPED_TEST (Convolver, OutputFadesToExactSilenceAfterTheResponse)
{
    using Kind = ConvolverKind<TypeParam>;
    const size_t signalLength = 700;
    const std::vector<float> ir = decayingNoise (1000, 5);
    std::vector<float> input = noise (signalLength, 6);
    input.resize (signalLength + ir.size() + 2 * Kind::historyLength, 0.0f);

    TypeParam convolver;
    ASSERT_TRUE (Kind::init (convolver, Kind::usualSizes(), ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, { 50 });
    const std::vector<double> reference = directConvolution (input, ir);

    const size_t convolutionEnd = signalLength + ir.size() - 1;
    const size_t silentFrom = signalLength + ir.size() + Kind::historyLength;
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
TYPED_TEST (Convolver, RecoversFromNaNInputAfterTheResponse)
{
    using Kind = ConvolverKind<TypeParam>;
    const std::vector<float> ir = decayingNoise (1000, 11);
    std::vector<float> input = noise (ir.size() + 3 * Kind::historyLength, 12);
    const size_t spoiled = 100;
    input[spoiled] = std::numeric_limits<float>::quiet_NaN();

    TypeParam convolver;
    ASSERT_TRUE (Kind::init (convolver, Kind::usualSizes(), ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, randomChunking (100, 13));
    ASSERT_TRUE (std::isnan (output[spoiled + ir.size() - 1])); // it did get through

    input[spoiled] = 0.0f;
    const std::vector<double> reference = directConvolution (input, ir);
    for (size_t n = spoiled + ir.size() + Kind::historyLength; n < output.size(); ++n)
        ASSERT_NEAR (output[n], reference[n], roundingTolerance (reference)) << "at sample " << n;
}

// Whole blocks convolved step by step (as the two-stage convolver's tail runs) give
// exactly what process gives for the same blocks; at the engine's tail block size the
// transforms and products come in several parts each.
TEST (FFTConvolver, WholeBlocksInStepsMatchProcess)
{
    for (size_t block : { size_t (64), size_t (8192) })
    {
        SCOPED_TRACE (block);
        const std::vector<float> ir = decayingNoise (4 * block + 3, 10);
        const std::vector<float> input = noise (7 * block, 11);
        FFTConvolver whole, stepped;
        ASSERT_TRUE (whole.init (block, ir.data(), ir.size()));
        ASSERT_TRUE (stepped.init (block, ir.data(), ir.size()));

        const std::vector<float> expected = processInChunks (whole, input, { block });
        std::vector<float> output (input.size());
        for (size_t start = 0; start < input.size(); start += block)
            for (size_t step = 0; step < stepped.getBlockStepCount(); ++step)
                stepped.processBlockStep (step, input.data() + start, output.data() + start);
        EXPECT_EQ (output, expected);
    }
}

// Block sizes too large for the direct reference: rounded up and ordered, and the
// engine's for host blocks of 512, 4096, 8192 and 0 (head = the host block rounded up,
// tail = the larger of 8192 and twice the head); the first tail's blocks are the larger
// of the head's and an eighth of the tail's.
TEST (TwoStageFFTConvolver, RoundsAndOrdersLargeBlockSizes)
{
    struct Case
    {
        size_t first, second, expectedHead, expectedTail, expectedFirstTail;
    };
    const Case cases[] = {
        { 100, 5000, 128, 8192, 1024 },    { 5000, 100, 128, 8192, 1024 },      { 512, 8192, 512, 8192, 1024 },
        { 4096, 8192, 4096, 8192, 4096 }, { 8192, 16384, 8192, 16384, 8192 }, { 1, 8192, 1, 8192, 1024 },
    };
    const std::vector<float> ir = decayingNoise (20000, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.first << ", " << c.second);
        TwoStageFFTConvolver convolver;
        ASSERT_TRUE (convolver.init (c.first, c.second, ir.data(), ir.size()));
        EXPECT_EQ (convolver.getHeadBlockSize(), c.expectedHead);
        EXPECT_EQ (convolver.getTailBlockSize(), c.expectedTail);
        EXPECT_EQ (convolver.getFirstTailBlockSize(), c.expectedFirstTail);
    }
}

// The engine's set-up: a spring-length response, head 512 and tail 8192, fed in host
// blocks of 512. Output samples around the first tail's and the tail's block boundaries,
// where the stages hand over, are compared with the direct convolution.
TEST (TwoStageFFTConvolver, MatchesDirectConvolutionAtEngineSizes)
{
    const std::vector<float> ir = decayingNoise (218453, 48000);
    const std::vector<float> input = noise (3 * 8192 + 777, 7);
    TwoStageFFTConvolver convolver;
    ASSERT_TRUE (convolver.init (512, 8192, ir.data(), ir.size()));
    const std::vector<float> output = processInChunks (convolver, input, { 512 });

    std::vector<size_t> positions = { 0, 1, 511, 512, 1023, 1024, 2047, 2048, 4000 };
    for (size_t boundary : { size_t (8192), size_t (16384), size_t (24576) })
        for (size_t offset : { size_t (0), size_t (1), size_t (2), size_t (511), size_t (512) })
            positions.insert (positions.end(), { boundary - offset - 1, boundary + offset });
    positions.push_back (input.size() - 1);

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

namespace
{
// Runs the tail stage on a worker thread through the two hooks.
class WorkerThreadConvolver : public TwoStageFFTConvolver
{
public:
    ~WorkerThreadConvolver() override { waitForBackgroundProcessing(); }

    int tailBlocksStarted = 0;

protected:
    void startBackgroundProcessing() override
    {
        ++tailBlocksStarted;
        worker = std::thread ([this] { doBackgroundProcessing(); });
    }

    void waitForBackgroundProcessing() override
    {
        if (worker.joinable())
            worker.join();
    }

private:
    std::thread worker;
};
} // namespace

TEST (TwoStageFFTConvolver, TailStageOnAWorkerThreadGivesTheSameOutput)
{
    constexpr size_t head = 16, tail = 128;
    const std::vector<float> ir = decayingNoise (1000, 9);
    const std::vector<float> input = noise (2000, 10);
    const Chunking chunks = randomChunking (100, 11);

    TwoStageFFTConvolver synchronous;
    WorkerThreadConvolver threaded;
    ASSERT_TRUE (synchronous.init (head, tail, ir.data(), ir.size()));
    ASSERT_TRUE (threaded.init (head, tail, ir.data(), ir.size()));
    EXPECT_EQ (processInChunks (threaded, input, chunks), processInChunks (synchronous, input, chunks));
    EXPECT_EQ (threaded.tailBlocksStarted, int (input.size() / tail));

    // A new set-up while the worker may still run waits for it first.
    ASSERT_TRUE (threaded.init (head, tail, ir.data(), ir.size()));
    const std::vector<double> reference = directConvolution (input, ir);
    const Deviation d = largestDeviation (processInChunks (threaded, input, chunks), reference);
    EXPECT_LE (d.error, roundingTolerance (reference)) << "at sample " << d.index;
}
