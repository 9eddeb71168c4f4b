#include "framework/base_processor/BaseProcessor.h"

#include "framework/base_processor/PluginMessageThread.h"
#include "framework/gui/ApproximatelyEqual.h"

#include <type_traits>

namespace OVL
{
BaseProcessor::BaseProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      parameters (*this, nullptr)
{
    relaxPluginMessageThread();
}

BaseProcessor::~BaseProcessor() = default;

const juce::String BaseProcessor::getName() const { return JucePlugin_Name; }

void BaseProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();

    if (lastSampleRate.load() == 0.0)
        programReselectionExpected = wrapperType != wrapperType_LV2;
    else if (! OVL::approximatelyEqual (sampleRate, lastSampleRate.load())
             || samplesPerBlock != lastBlockSize.load()
             || numInputs != lastNumInputChannels.load()
             || numOutputs != lastNumOutputChannels.load())
        resendAllParameters = true;

    lastSampleRate = sampleRate;
    lastBlockSize = samplesPerBlock;
    lastNumInputChannels = numInputs;
    lastNumOutputChannels = numOutputs;

    engine->prepareToPlay (sampleRate, samplesPerBlock, numInputs, numOutputs);
    reportEngineLatency();

    // An LV2 host cannot ask for parameter values: it knows only the values the plug-in
    // sends it. JUCE's LV2 wrapper starts listening after construction and prepares the
    // plug-in right after, so this is where the host learns the values it starts with.
    if (wrapperType == wrapperType_LV2)
        announceParameterValues();
}

// Tells every listener (the host's wrapper, the editor) each parameter's current value,
// changed or not.
void BaseProcessor::announceParameterValues()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void BaseProcessor::reportEngineLatency()
{
    if (engine->latency != getLatencySamples())
        setLatencySamples (engine->latency);
}

// The engine keeps its buffers until the next preparation.
void BaseProcessor::releaseResources() {}

template <typename Sample>
void BaseProcessor::runEngine (juce::AudioBuffer<Sample>& buffer)
{
    restoredStateUnplayed = false;
    programReselectionExpected = false;
    updateParameters();

    auto* const* channels = buffer.getArrayOfWritePointers();
    if constexpr (std::is_same_v<Sample, float>)
        engine->processFloat (buffer.getNumSamples(), channels, channels);
    else
        engine->processDouble (buffer.getNumSamples(), channels, channels);
}

template <typename Sample>
void BaseProcessor::runEngineBypassed (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    if (getLatencySamples() == 0)
    {
        juce::AudioProcessor::processBlockBypassed (buffer, midi);
        return;
    }

    // The engine delays the input by its latency, so the host's delay compensation
    // stays right while the plug-in is bypassed.
    auto* const* channels = buffer.getArrayOfWritePointers();
    if constexpr (std::is_same_v<Sample, float>)
        engine->processBypassedFloat (buffer.getNumSamples(), channels, channels);
    else
        engine->processBypassedDouble (buffer.getNumSamples(), channels, channels);
}

void BaseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { runEngine (buffer); }
void BaseProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { runEngine (buffer); }
void BaseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { runEngineBypassed (buffer, midi); }
void BaseProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) { runEngineBypassed (buffer, midi); }

bool BaseProcessor::supportsDoublePrecisionProcessing() const { return true; }

// Mono to mono or stereo to stereo, both buses enabled.
bool BaseProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();

    return ! input.isDisabled() && ! output.isDisabled()
        && input.size() <= 2 && output.size() <= 2
        && input == output;
}

// Echoes and reverberation ring on after the input stops: hosts that end an export or
// stop processing when the input ends ask how long.
double BaseProcessor::getTailLengthSeconds() const { return engine->getTailSeconds(); }
bool BaseProcessor::acceptsMidi() const { return false; }
bool BaseProcessor::producesMidi() const { return false; }
bool BaseProcessor::isMidiEffect() const { return false; }

bool BaseProcessor::hasEditor() const { return true; }
juce::AudioProcessorEditor* BaseProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }

void BaseProcessor::createPresets() {}

} // namespace OVL
