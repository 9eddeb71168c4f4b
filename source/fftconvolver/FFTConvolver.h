#pragma once

#include "audiofft/AudioFFT.h"
#include "fftconvolver/Buffer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fftconvolver
{
// Convolves a stream with a fixed impulse response without latency: uniformly
// partitioned convolution in the frequency domain with overlap-add.
//
// The response is cut into segments of one block size B and each segment is
// transformed once (size 2B). Every input block is transformed and multiplied with
// all segment spectra against the spectra of the earlier input blocks. A partially
// filled block is transformed again on every call, so each output sample leaves in
// the same call as its input sample.
//
// process never allocates. One thread at a time per object.
class FFTConvolver
{
public:
    FFTConvolver();
    virtual ~FFTConvolver();

    FFTConvolver (const FFTConvolver&) = delete;
    FFTConvolver& operator= (const FFTConvolver&) = delete;

    // Sets up for the response: B = the smallest power of two >= blockSize, all irLen
    // samples used. Returns false (and stays empty, outputting silence) for a block
    // size of 0, one too large to represent, or a missing response; a response of
    // length 0 is accepted and gives silence.
    bool init (size_t blockSize, const float* ir, size_t irLen);

    // Any length; input and output may be the same array.
    void process (const float* input, float* output, size_t len);

    // Back to the empty state, all memory released.
    void reset();

    // Convolves one whole block of B samples in getBlockStepCount() steps of similar
    // cost (a part of a transform, or a multiply-accumulate over a range of bins), so
    // that the cost of a large block can be spread evenly over time. Run steps 0, 1, ...
    // in order with the same arrays; the last step writes the B output samples, exactly
    // what process gives for the block. Only for a convolver that is fed whole blocks
    // this way, never through process.
    size_t getBlockStepCount() const;
    void processBlockStep (size_t step, const float* block, float* output);

    size_t getBlockSize() const { return blockSize; }
    size_t getSegmentCount() const { return segmentCount; }

private:
    // B samples, zero-padded to S, transformed into the newest input spectrum.
    void transformNewest (const float* samples);
    // Response segment `segment` times the input block that many blocks ago, added to
    // the pre-multiplied sum.
    void accumulateOlder (size_t segment);
    // The pre-multiplied sum over all older blocks, at a new block's first pass.
    void accumulateAllOlder();
    // The pre-multiplied sum plus the newest block's share, back into the transform buffer.
    void inverseTransform();
    // After a block's last pass: its second half becomes the overlap, the ring steps on.
    void finishBlock();
    // Ranges of bins a block's multiply-accumulate of one segment is cut into, in steps.
    size_t binRangeCount() const;

    size_t blockSize = 0;    // B, the partition length
    size_t segmentSize = 0;  // S = 2B, the transform size
    size_t segmentCount = 0; // P, the number of response segments
    size_t spectrumSize = 0; // S/2 + 1 bins

    // Ring of the spectra of the last P input blocks; the block k blocks ago sits at
    // (currentIndex + k) modulo P, because the index steps backwards.
    std::vector<std::unique_ptr<SplitComplex>> inputSpectra;
    // Entry i: spectrum of response samples iB .. iB + B - 1, zero-padded to S.
    std::vector<std::unique_ptr<SplitComplex>> irSpectra;

    Buffer<float> transformBuffer;
    audiofft::AudioFFT fft;
    SplitComplex preMultiplied; // the older blocks' share, computed once per block
    SplitComplex accumulator;
    Buffer<float> overlap;      // second half of the previous block's result
    size_t currentIndex = 0;
    Buffer<float> inputBuffer;  // the block under way
    size_t inputFill = 0;
};

} // namespace fftconvolver
