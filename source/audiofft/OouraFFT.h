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

private:
    void forwardInPlace();
    void inverseInPlace();

    size_t size = 0;

    // Entry 0: length of the twiddle table, entry 1: length of the cosine table;
    // from entry 2 on, the work space of the bit reversal (2 + floor(sqrt(N)) entries).
    std::vector<int32_t> workArea;

    // N/2 entries: N/4 twiddle factors of the complex FFT (bit-reversed order), then
    // N/4 entries of the cosine table of the split step.
    std::vector<double> table;

    // N entries; the transform runs here in place.
    std::vector<double> buffer;
};

} // namespace audiofft
