#pragma once

// Helpers for driving the real KT-650 processor the way a host does.

#include "product/Processor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kt650test
{
using Forwarded = std::pair<int, float>;

// The product processor, recording every (index, value) the poll hands the engine
// through the framework's hook that follows each engine call. onForward, when set, runs
// inside the poll like an engine that writes parameters back.
class RecordingProcessor : public OVL::KT650Processor
{
public:
    void parameterChanged (int index, float value) override
    {
        forwarded.emplace_back (index, value);
        if (onForward)
            onForward (index, value);
    }

    std::vector<Forwarded> forwarded;
    std::function<void (int, float)> onForward;
};

inline std::unique_ptr<juce::AudioProcessor> createPlugin()
{
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

// The processor as the given format's wrapper creates it.
inline std::unique_ptr<juce::AudioProcessor> createPluginFor (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = createPlugin();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

inline juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            return *ranged;

    ADD_FAILURE() << "no parameter " << id;
    throw std::runtime_error ("missing parameter");
}

// What a host sets: the normalised value, with the host notified.
inline void setNormalised (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    parameter (processor, id).setValueNotifyingHost (value);
}

inline float normalised (juce::AudioProcessor& processor, const juce::String& id)
{
    return parameter (processor, id).getValue();
}

template <typename Sample = float>
void processSilence (juce::AudioProcessor& processor, int numSamples = 64)
{
    juce::AudioBuffer<Sample> buffer (processor.getTotalNumOutputChannels(), numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// A deterministic test signal, different on every channel and never silent.
template <typename Sample>
Sample testSample (int channel, int index)
{
    return static_cast<Sample> (0.5 * std::sin (0.05 * (index + 1) * (channel + 1)) + 0.001 * (index % 7));
}

// Runs numBlocks blocks of the test signal through processor (processed or bypassed)
// and returns the output, channel by channel.
template <typename Sample>
std::vector<std::vector<Sample>> runTestSignal (juce::AudioProcessor& processor, int numChannels, int blockSize,
                                               int numBlocks, bool bypassed)
{
    std::vector<std::vector<Sample>> output ((size_t) numChannels);
    juce::AudioBuffer<Sample> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, testSample<Sample> (ch, block * blockSize + i));

        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            output[(size_t) ch].insert (output[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }

    return output;
}

// Largest difference between output and the test signal delayed by `delay` samples.
template <typename Sample>
double maxDeviationFromDelayedInput (const std::vector<std::vector<Sample>>& output, int delay, int fromSample = 0)
{
    double deviation = 0.0;

    for (size_t ch = 0; ch < output.size(); ++ch)
        for (int i = fromSample; i < (int) output[ch].size(); ++i)
        {
            const auto expected = i < delay ? Sample (0) : testSample<Sample> ((int) ch, i - delay);
            deviation = std::max (deviation, std::abs ((double) output[ch][(size_t) i] - (double) expected));
        }

    return deviation;
}

} // namespace kt650test
