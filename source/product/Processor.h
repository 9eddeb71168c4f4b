#pragma once

#include "framework/base_processor/BaseProcessor.h"

namespace OVL
{
class KT650Dsp;

// The KT-650 processor: the framework processor with the tape echo engine, the
// product's parameters and factory programs, and the host tempo hand-off.
class KT650Processor : public BaseProcessor
{
public:
    KT650Processor();
    ~KT650Processor() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;

    void createParameters() override;
    void createPresets() override;

private:
    // One input bus "Input" and one output bus "Output", both stereo and enabled.
    static BusesProperties stereoInOut();
    void handOverHostTempo();

    // The engine as its own type, for the tempo it reads; owned by `engine`.
    KT650Dsp& tapeEngine;
};

} // namespace OVL
