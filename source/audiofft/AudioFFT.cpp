/*
 * Forwards each call of AudioFFT to an OouraFFT back end that the constructor creates and owns
 * through a unique pointer, so sizes, parts and results are all the back end's.
 */
#include "audiofft/AudioFFT.h"

#include "audiofft/OouraFFT.h"

namespace audiofft
{
// The back end exists from construction on; init only sizes it.
AudioFFT::AudioFFT() : impl (std::make_unique<OouraFFT>()) {}

AudioFFT::~AudioFFT() = default;

void AudioFFT::init (size_t size) { impl->init (size); }

void AudioFFT::fft (const float* data, float* re, float* im) { impl->fft (data, re, im); }

void AudioFFT::ifft (float* data, const float* re, const float* im) { impl->ifft (data, re, im); }

size_t AudioFFT::getPartCount() const { return impl->partCount(); }

void AudioFFT::fftPart (size_t part, const float* data, float* re, float* im) { impl->fftPart (part, data, re, im); }

void AudioFFT::ifftPart (size_t part, float* data, const float* re, const float* im) { impl->ifftPart (part, data, re, im); }

} // namespace audiofft
