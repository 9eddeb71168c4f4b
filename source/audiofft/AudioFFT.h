#pragma once

#include <cstddef>
#include <memory>

namespace audiofft
{
namespace detail
{
// A real FFT back end. Sizes are powers of two from 2; the spectrum is the half spectrum
// in split form, ComplexSize (size) bins of real and imaginary parts.
class AudioFFTImpl
{
public:
    AudioFFTImpl() = default;
    virtual ~AudioFFTImpl() = default;

    AudioFFTImpl (const AudioFFTImpl&) = delete;
    AudioFFTImpl& operator= (const AudioFFTImpl&) = delete;

    virtual void init (size_t size) = 0;
    virtual void fft (const float* data, float* re, float* im) = 0;
    virtual void ifft (float* data, const float* re, const float* im) = 0;
    virtual size_t partCount() const = 0;
    virtual void fftPart (size_t part, const float* data, float* re, float* im) = 0;
    virtual void ifftPart (size_t part, float* data, const float* re, const float* im) = 0;
};
} // namespace detail

// Forward and inverse FFT of real signals whose length is a power of two.
//
// Forward: X[k] = sum x[n] exp(-2 pi i k n / N) for k = 0..N/2, unscaled; re[k] and
// im[k] receive its parts, im[0] and im[N/2] are always 0.
// Inverse: the exact inverse (scaled by 1/N), reading re[0..N/2] and im[1..N/2-1];
// whatever im[0] and im[N/2] hold is ignored.
//
// init must come first; a size of 0 releases everything. A size that is not a power
// of two, or is 1, is treated like 0 (the transforms then do nothing). fft and ifft never
// allocate. One object serves one thread at a time.
class AudioFFT
{
public:
    AudioFFT();
    ~AudioFFT();

    AudioFFT (const AudioFFT&) = delete;
    AudioFFT& operator= (const AudioFFT&) = delete;

    void init (size_t size);
    void fft (const float* data, float* re, float* im);
    void ifft (float* data, const float* re, const float* im);

    // The same transforms in parts of similar cost, so that a large transform can be
    // spread over time: run every part, from 0 to getPartCount() - 1, in order, all with the same
    // arrays and no other transform on this object in between. After the last part the
    // result is exactly what fft or ifft gives. One part per stage of the transform up
    // to size 4096, proportionally more above; 0 before init.
    size_t getPartCount() const;
    void fftPart (size_t part, const float* data, float* re, float* im);
    void ifftPart (size_t part, float* data, const float* re, const float* im);

    // Number of bins of the half spectrum of a transform of this size.
    static size_t ComplexSize (size_t size) { return size / 2 + 1; }

private:
    std::unique_ptr<detail::AudioFFTImpl> impl;
};

} // namespace audiofft
