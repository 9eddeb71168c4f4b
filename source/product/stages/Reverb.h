#pragma once

#include "fftconvolver/TwoStageFFTConvolver.h"
#include "framework/dsp/ImpulseResponseRate.h"
#include "product/stages/Shape.h"

#include <array>
#include <cstdint>
#include <vector>

namespace OVL::KT650Stages
{
// The spring reverb: the embedded spring response prepared for the running rate and one
// zero-latency convolver per channel, run on whole blocks of the input at the tape path's
// input gain. Its reverberation carries on through a preparation with unchanged settings.
class Reverb
{
public:
    // The embedded response for the rate: the 44.1 or 48 kHz table, and the conversion
    // that turns it into the rate's.
    void loadResponse (double sampleRate);
    const DSP::ImpulseResponseConversion& getConversion() const noexcept { return conversion; }
    // The loaded response resampled by the conversion's L / M.
    void convertResponse();

    // The response trimmed where it falls below -120 dB for good, and a convolver per
    // channel for host blocks up to maxBlockSize; block buffers of blockCapacity samples.
    void prepare (int maxBlockSize, int blockCapacity, int numChannels);

    // The input of each channel's convolver, written before process().
    float* input (int channel) noexcept { return inputs[(size_t) channel].data(); }
    void process (int numSamples) noexcept;
    float output (int channel, int index) const noexcept { return outputs[(size_t) channel][(size_t) index]; }

    const std::vector<float>& getResponse() const noexcept { return response; }
    std::uint64_t getHeadBlockSize() const noexcept { return headBlockSize; }
    std::uint64_t getTailBlockSize() const noexcept { return tailBlockSize; }

private:
    DSP::ImpulseResponseConversion conversion;
    std::vector<float> response;
    std::uint64_t headBlockSize = 0, tailBlockSize = 0;
    int numChannels = 0;
    std::array<fftconvolver::TwoStageFFTConvolver, maxChannels> convolvers;
    std::array<std::vector<float>, maxChannels> inputs, outputs;
};

} // namespace OVL::KT650Stages
