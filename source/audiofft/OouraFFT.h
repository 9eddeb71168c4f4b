#pragma once

#include "audiofft/AudioFFT.h"

#include <cstdint>
#include <vector>

namespace audiofft
{
// Real FFT in the style of Ooura's radix-4 real DFT, computed in double precision.
//
// A real transform of N samples runs as a complex FFT of N/2 points on the samples
// taken in pairs, followed by a split step that separates the spectra of the even
// and odd samples and recombines them. Inside, the spectrum is packed as Ooura's
// routines pack it: b[2k] = sum x[n] cos(2 pi k n / N), b[2k+1] = sum x[n]
// sin(2 pi k n / N) for 0 < k < N/2, b[0] the DC value and b[1] the Nyquist value.
class OouraFFT final : public detail::AudioFFTImpl
{
public:
    void init (size_t size) override;
    void fft (const float* data, float* re, float* im) override;
    void ifft (float* data, const float* re, const float* im) override;
    size_t partCount() const override;
    void fftPart (size_t part, const float* data, float* re, float* im) override;
    void ifftPart (size_t part, float* data, const float* re, const float* im) override;

private:
    // A pass of the complex FFT over all its values.
    enum class PassKind
    {
        firstRadix4,      // span 1, each group with its own twiddles
        radix4,           // span 4, 16, ...
        lastRadix4,       // one group, no twiddles
        lastRadix4Single, // the same for the 4-point FFT
        lastRadix2        // one group of two halves, when log2 (N/2) is odd
    };

    struct Pass
    {
        PassKind kind;
        size_t span;
    };

    // A transform runs in stages: reading the input, the passes of the complex FFT, and
    // writing the output; each stage in one or more chunks, one part each.
    struct Part
    {
        size_t stage, chunk, chunks;
    };

    void planPasses (size_t count);
    void planParts();
    template <bool backward>
    void runPass (const Pass& pass, size_t chunk, size_t chunks);

    size_t size = 0;
    std::vector<Pass> passes;
    std::vector<Part> parts;

    // N/2 entries: the bit-reversed place of each value of the complex FFT.
    std::vector<uint32_t> bitReversed;

    // Twiddle factors of the complex FFT, per group of its radix-4 passes: N/8 values
    // w1 (bit-reversed order), then their squares w2, then their cubes w3, as (re, im).
    std::vector<double> twiddles;

    // N/4 entries: the cosine table of the split step.
    std::vector<double> cosines;

    // N entries: the N/2 values of the complex FFT, which runs here in place.
    std::vector<double> buffer;
    // N entries at large sizes: the inverse split step's values in order, before they go
    // to their bit-reversed places in `buffer`.
    std::vector<double> inverseEntry;
};

} // namespace audiofft
