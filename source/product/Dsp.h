#pragma once

#include "framework/dsp/BaseDsp.h"

#include <array>
#include <atomic>
#include <vector>

namespace OVL
{
// The KT-650 engine. For now it only keeps its preparation data, reports its latency
// and passes the input through its 32-sample dry delay line; the tape echo model
// replaces the processing.
class KT650Dsp : public BaseDsp
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int dryDelayLength = 32;

    explicit KT650Dsp (BaseProcessor& owner);

    void prepareToPlay (double sampleRate, int maxBlockSize, int numInputChannels, int numOutputChannels) override;
    void releaseResources() override {}
    void parameterChanged (int index, float value) override;
    void processFloat (int numSamples, const float* const* input, float* const* output) override;
    void processDouble (int numSamples, const double* const* input, double* const* output) override;
    void processBypassedFloat (int numSamples, const float* const* input, float* const* output) override;
    void processBypassedDouble (int numSamples, const double* const* input, double* const* output) override;
    double getMeterValue (int index) override;

    // Host tempo in beats per minute, written by the processor before every block.
    double hostTempo = 120.0;

private:
    template <typename Sample>
    void delayThroughDryLine (int numSamples, const Sample* const* input, Sample* const* output);

    int numChannels = 0;
    std::array<std::array<double, dryDelayLength>, maxChannels> dryDelay {};
    int dryDelayPosition = 0;
    std::atomic<double> meterValue { 0.0 };
};

} // namespace OVL
