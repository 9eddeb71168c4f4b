/*
 * Convolves a stream with an impulse response by uniformly partitioned overlap-add in the
 * frequency domain. init cuts the response into blocks of B samples, zero-pads each to 2B and
 * keeps its spectrum, while a ring of input spectra holds the last P input blocks. process
 * transforms the partly filled block again on every call, adds the older blocks' products
 * (computed once per block) and inverse-transforms, so output leaves with its input.
 * processBlockStep instead does one whole block in small steps, using the same ring, overlap and
 * finishBlock, so a caller uses one path and never both.
 */
#include "fftconvolver/FFTConvolver.h"

#include "fftconvolver/Arithmetic.h"

#include <algorithm>

namespace fftconvolver
{
namespace
{
// Bins of one multiply-accumulate step of a whole block: about the work of one part of a
// transform.
constexpr size_t binsPerStep = 2048;
} // namespace

FFTConvolver::FFTConvolver() = default;

FFTConvolver::~FFTConvolver() = default;

void FFTConvolver::reset()
{
    inputSpectra.clear();
    irSpectra.clear();
    blockSize = 0;
    segmentSize = 0;
    segmentCount = 0;
    spectrumSize = 0;
    transformBuffer.clear();
    preMultiplied.clear();
    accumulator.clear();
    overlap.clear();
    inputBuffer.clear();
    fft.init (0);
    currentIndex = 0;
    inputFill = 0;
}

bool FFTConvolver::init (size_t requestedBlockSize, const float* ir, size_t irLen)
{
    reset();

    const size_t block = BlockSizeFor (requestedBlockSize);
    if (block == 0)
        return false;
    // With no response, segmentCount stays 0, so process writes silence and getBlockStepCount
    // returns 0.
    if (irLen == 0)
        return true;
    if (ir == nullptr)
        return false;

    blockSize = block;
    segmentSize = 2 * block;
    // Ceiling division: irLen 1000 with B 256 gives 4 segments, the last of them holding 232
    // samples.
    segmentCount = (irLen + block - 1) / block;
    spectrumSize = audiofft::AudioFFT::ComplexSize (segmentSize);

    fft.init (segmentSize);
    transformBuffer.resize (segmentSize);

    inputSpectra.reserve (segmentCount);
    irSpectra.reserve (segmentCount);
    for (size_t i = 0; i < segmentCount; ++i)
    {
        inputSpectra.push_back (std::make_unique<SplitComplex> (spectrumSize));

        const size_t start = i * blockSize;
        const size_t count = std::min (irLen - start, blockSize);
        // Zeroing first pads each segment to 2B, and pads the short last segment beyond its count
        // as well.
        transformBuffer.setZero();
        std::copy_n (ir + start, count, transformBuffer.data());
        auto spectrum = std::make_unique<SplitComplex> (spectrumSize);
        fft.fft (transformBuffer.data(), spectrum->re(), spectrum->im());
        irSpectra.push_back (std::move (spectrum));
    }

    preMultiplied.resize (spectrumSize);
    accumulator.resize (spectrumSize);
    overlap.resize (blockSize);
    inputBuffer.resize (blockSize);
    return true;
}

void FFTConvolver::process (const float* input, float* output, size_t len)
{
    if (segmentCount == 0)
    {
        std::fill_n (output, len, 0.0f);
        return;
    }

    size_t done = 0;
    while (done < len)
    {
        const bool newBlock = inputFill == 0;
        const size_t position = inputFill;
        // n stops at the block's end: with B 256, inputFill 200 and 100 samples left, n is 56 and
        // the other 44 start the next block.
        const size_t n = std::min (len - done, blockSize - inputFill);

        // Take the input first: output may be the same array.
        std::copy_n (input + done, n, inputBuffer.data() + position);
        // Samples past inputFill are still zero, so a partial block transforms as if it were
        // zero-padded.
        transformNewest (inputBuffer.data());

        // The older blocks do not change while this block fills: multiply them once.
        if (newBlock)
            accumulateAllOlder();

        inverseTransform();
        // The inverse result from position on, plus the previous block's second half at the same
        // place, gives these n output samples.
        Sum (output + done, transformBuffer.data() + position, overlap.data() + position, n);

        inputFill += n;
        if (inputFill == blockSize)
        {
            // Clearing keeps the next block's unfilled part zero for its partial transforms.
            inputBuffer.setZero();
            inputFill = 0;
            finishBlock();
        }
        done += n;
    }
}

// The steps of a whole block: the block into the transform buffer and the accumulator
// cleared; the forward transform's parts; the products of every segment (the older
// blocks' first, the newest block's last, as process sums them), each cut into ranges
// of bins; the inverse transform's parts; the output.
size_t FFTConvolver::getBlockStepCount() const
{
    return segmentCount > 0 ? 2 + 2 * fft.getPartCount() + segmentCount * binRangeCount() : 0;
}

void FFTConvolver::processBlockStep (size_t step, const float* block, float* output)
{
    float* transformed = transformBuffer.data();
    SplitComplex& newest = *inputSpectra[currentIndex];
    if (step == 0)
    {
        std::copy_n (block, blockSize, transformed);
        std::fill_n (transformed + blockSize, blockSize, 0.0f);
        accumulator.setZero();
        return;
    }

    const size_t transformParts = fft.getPartCount();
    size_t index = step - 1; // within the current kind of step
    if (index < transformParts)
    {
        fft.fftPart (index, transformed, newest.re(), newest.im());
        return;
    }

    index -= transformParts;
    const size_t ranges = binRangeCount();
    if (index < segmentCount * ranges)
    {
        // Adding 1 puts segment 0, the newest block's product, last: with P 3 the segments run 1,
        // 2, 0.
        const size_t segment = (index / ranges + 1) % segmentCount;
        // Integer division splits the bins evenly and without gaps: 4097 bins in 2 ranges give
        // 0..2048 and 2048..4097.
        const size_t begin = spectrumSize * (index % ranges) / ranges;
        const size_t end = spectrumSize * (index % ranges + 1) / ranges;
        const SplitComplex& ir = *irSpectra[segment];
        const SplitComplex& in = *inputSpectra[(currentIndex + segment) % segmentCount];
        ComplexMultiplyAccumulate (accumulator.re() + begin, accumulator.im() + begin, ir.re() + begin, ir.im() + begin,
                                   in.re() + begin, in.im() + begin, end - begin);
        return;
    }

    index -= segmentCount * ranges;
    if (index < transformParts)
    {
        fft.ifftPart (index, transformed, accumulator.re(), accumulator.im());
        return;
    }

    Sum (output, transformed, overlap.data(), blockSize);
    finishBlock();
}

// B 8192 gives 4 ranges of bins; any B below 4096 gives 1.
size_t FFTConvolver::binRangeCount() const { return std::max<size_t> (1, blockSize / binsPerStep); }

void FFTConvolver::transformNewest (const float* samples)
{
    float* transformed = transformBuffer.data();
    std::copy_n (samples, blockSize, transformed);
    std::fill_n (transformed + blockSize, blockSize, 0.0f);
    SplitComplex& newest = *inputSpectra[currentIndex];
    fft.fft (transformed, newest.re(), newest.im());
}

void FFTConvolver::accumulateOlder (size_t segment)
{
    ComplexMultiplyAccumulate (preMultiplied, *irSpectra[segment], *inputSpectra[(currentIndex + segment) % segmentCount]);
}

void FFTConvolver::accumulateAllOlder()
{
    preMultiplied.setZero();
    for (size_t segment = 1; segment < segmentCount; ++segment)
        accumulateOlder (segment);
}

void FFTConvolver::inverseTransform()
{
    accumulator.copyFrom (preMultiplied);
    ComplexMultiplyAccumulate (accumulator, *inputSpectra[currentIndex], *irSpectra[0]);
    fft.ifft (transformBuffer.data(), accumulator.re(), accumulator.im());
}

void FFTConvolver::finishBlock()
{
    std::copy_n (transformBuffer.data() + blockSize, blockSize, overlap.data());
    // Stepping backwards means the slot just filled is found at (currentIndex + 1) mod P for the
    // next block, as the block one ago.
    currentIndex = currentIndex > 0 ? currentIndex - 1 : segmentCount - 1;
}

} // namespace fftconvolver
