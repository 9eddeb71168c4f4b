#pragma once

#include "fftconvolver/Buffer.h"
#include "fftconvolver/FFTConvolver.h"

#include <cstddef>

namespace fftconvolver
{
// Zero-latency convolution with a long response, split into three stages:
// - head: response samples 0 .. Bf-1, partitioned with the small head block Bh, run
//   on every call;
// - first tail: samples Bf .. 2Bt-1, partitioned with Bf = max(Bh, Bt / 8) and run on
//   each completed block of Bf input samples; its result for one such block is added
//   to the output during the next one (a delay of Bf). Bh's partitions over this span
//   would cost several times the multiply-accumulates;
// - tail: samples 2Bt to the end, partitioned with Bt; run once per tail block on the
//   whole block, its result is added two tail blocks later (a delay of 2Bt).
// Their sum is the exact convolution with the whole response.
//
// The tail stage runs through startBackgroundProcessing / waitForBackgroundProcessing.
// Here it runs on the calling thread inside process, spread evenly over the tail block
// that follows its input: start only schedules it, at each head block boundary as many
// of its steps run as are due by then (a step is a part of a transform or a product
// over a range of bins, all of similar cost), and wait finishes whatever is left. No
// call then carries more than its share of the tail stage, which at small host blocks
// would take longer than the block lasts. A subclass may instead run
// doBackgroundProcessing, the whole stage at once, on a worker thread; its wait must
// then block until that work has finished, and its destructor must wait too.
//
// process never allocates. One thread at a time per object.
class TwoStageFFTConvolver
{
public:
    TwoStageFFTConvolver();
    virtual ~TwoStageFFTConvolver();

    TwoStageFFTConvolver (const TwoStageFFTConvolver&) = delete;
    TwoStageFFTConvolver& operator= (const TwoStageFFTConvolver&) = delete;

    // Bh = the smallest power of two >= the smaller block size, Bt the same for the
    // larger one (the two may come in either order); the whole response is used.
    // Returns false (and stays empty, outputting silence) when either block size is 0,
    // too large to represent, or the response is missing; a response of length 0 is
    // accepted and gives silence.
    bool init (size_t headBlockSize, size_t tailBlockSize, const float* ir, size_t irLen);

    // Any length; input and output may be the same array.
    void process (const float* input, float* output, size_t len);

    // Back to the empty state, all memory released.
    void reset();

    size_t getHeadBlockSize() const { return headBlockSize; }
    size_t getTailBlockSize() const { return tailBlockSize; }
    // Bf; 0 without a first tail.
    size_t getFirstTailBlockSize() const { return firstTailConvolver.getBlockSize(); }

protected:
    // Starts the tail stage on the completed block in the background input buffer.
    virtual void startBackgroundProcessing();
    // Returns once the tail stage started last has finished.
    virtual void waitForBackgroundProcessing();
    // The tail stage itself, all at once: the background input block through the tail
    // convolver into the tail output buffer.
    void doBackgroundProcessing();

private:
    // Runs up to `count` of the steps the tail stage still has to do.
    void runTailSteps (size_t count);

    size_t headBlockSize = 0; // Bh
    size_t tailBlockSize = 0; // Bt

    FFTConvolver headConvolver;

    FFTConvolver firstTailConvolver;
    Buffer<float> firstTailOutput; // added to the output during this block of Bf samples

    FFTConvolver tailConvolver;
    Buffer<float> tailOutput;
    Buffer<float> tailPrecalculated;

    Buffer<float> tailInput; // the tail block under way
    size_t tailInputFill = 0; // also the place in the precalculated outputs

    Buffer<float> backgroundInput; // the completed tail block handed to the tail stage
    size_t tailStepsPending = 0;   // of the tail stage scheduled by startBackgroundProcessing
};

} // namespace fftconvolver
