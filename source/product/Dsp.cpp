#include "product/Dsp.h"

#include <algorithm>

namespace OVL
{
KT650Dsp::KT650Dsp (BaseProcessor& owner) : BaseDsp (owner)
{
    latency = dryDelayLength;
}

void KT650Dsp::prepareToPlay (double newSampleRate, int newMaxBlockSize, int newNumInputChannels, int newNumOutputChannels)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
    numInputChannels = newNumInputChannels;
    numOutputChannels = newNumOutputChannels;
    numChannels = std::clamp (std::min (numInputChannels, numOutputChannels), 0, maxChannels);

    for (auto& line : dryDelay)
        line.fill (0.0);
    dryDelayPosition = 0;
}

void KT650Dsp::parameterChanged (int, float) {}

template <typename Sample>
void KT650Dsp::delayThroughDryLine (int numSamples, const Sample* const* input, Sample* const* output)
{
    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double in = static_cast<double> (input[ch][i]);
            output[ch][i] = static_cast<Sample> (dryDelay[(size_t) ch][(size_t) dryDelayPosition]);
            dryDelay[(size_t) ch][(size_t) dryDelayPosition] = in;
        }
        dryDelayPosition = (dryDelayPosition + 1) % dryDelayLength;
    }
}

void KT650Dsp::processFloat (int n, const float* const* in, float* const* out) { delayThroughDryLine (n, in, out); }
void KT650Dsp::processDouble (int n, const double* const* in, double* const* out) { delayThroughDryLine (n, in, out); }
void KT650Dsp::processBypassedFloat (int n, const float* const* in, float* const* out) { delayThroughDryLine (n, in, out); }
void KT650Dsp::processBypassedDouble (int n, const double* const* in, double* const* out) { delayThroughDryLine (n, in, out); }

double KT650Dsp::getMeterValue (int)
{
    return std::clamp (meterValue.load (std::memory_order_relaxed), 0.0, 1.0);
}

} // namespace OVL
