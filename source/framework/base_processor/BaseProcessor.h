#pragma once

#include "framework/dsp/BaseDsp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace OVL
{
// One factory program: normalised (0..1) values by parameter index. A choice
// parameter's entry is its index / (number of choices - 1).
struct FactoryProgram
{
    static constexpr int maxValues = 64;

    int number = 0;
    juce::String name;
    std::array<float, maxValues> values {};
    int numValues = 0;
};

// The framework's host-facing processor. It answers every host call, owns the DSP
// engine and the parameters, and hands parameter changes to the engine at the start of
// every block. A product derives from it, creates its engine in its constructor and
// fills in createParameters (and createPresets).
//
// Parameters are known to the engine by a small index (0..63) chosen by the product;
// the host numbers them in registration order instead.
//
// Threads: construction, programs, state and the editor run on the message thread;
// processing, the parameter poll and setParameterValue on the audio thread. They share
// only atomics: the parameters' plain values, the last-preparation fields and the
// program-change guard.
class BaseProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxParameters = 64;
    static constexpr int maxPrograms = 32;
    static constexpr int parameterVersionHint = 1;

    // A value that moved less than this since it was last forwarded is not forwarded.
    static constexpr float parameterChangeThreshold = 1.0e-4f;

    using ValueToText = std::function<juce::String (float value, int maximumLength)>;
    using TextToValue = std::function<float (const juce::String& text)>;

    explicit BaseProcessor (const BusesProperties& buses);
    ~BaseProcessor() override;

    //==============================================================================
    // Host operations.
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Framework hooks, in this order after juce::AudioProcessor's.

    // Registers the product's parameters (construction only).
    virtual void createParameters() = 0;

    // Called by the poll right after the engine has been told of a change.
    virtual void parameterChanged (int index, float value);

    // Fills the program table (construction only).
    virtual void createPresets();

    // Sets the parameter registered at index to a normalised value as one complete user
    // gesture, so the host records it as one automation event. The engine calls this on
    // the audio thread (tap tempo, tempo sync); the poll forwards the new value.
    virtual void setParameterValue (int index, float value);

    //==============================================================================
    // Read by the editor.
    std::unique_ptr<BaseDsp> engine;
    juce::AudioProcessorValueTreeState parameters;
    std::array<juce::String, maxParameters> parameterIds;
    int numParameters = 0;

    std::array<FactoryProgram, maxPrograms> programs;
    int numPrograms = 0;

    // Settings of the last preparation (0 until the first one).
    std::atomic<double> lastSampleRate { 0.0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<int> lastNumInputChannels { 0 };
    std::atomic<int> lastNumOutputChannels { 0 };

protected:
    //==============================================================================
    // Registration, called from createParameters. Each index from 0 to n - 1 must be
    // registered exactly once; the order of the calls is the order the host lists them.

    // A 0..1 parameter shown and typed through the given functions.
    void createFloatParameter (int index, const juce::String& id, float defaultValue,
                               ValueToText valueToText, TextToValue textToValue);

    // A 0..1 parameter shown as minimum..maximum with two decimals, cut to five
    // characters, followed by label (0.5 on 0..100 "dB" reads "50.00dB").
    void createFloatParameter (int index, const juce::String& id, float defaultValue,
                               float minimum, float maximum, const juce::String& label);

    void createChoicesParameter (int index, const juce::String& id, const juce::StringArray& choices, int defaultIndex);

    // The step both float forms share.
    void createFloatParameter_ (int index, const juce::String& id, float defaultValue,
                                const juce::AudioParameterFloatAttributes& attributes);

    // Appends a program (createPresets only); values are normalised, by parameter index.
    void addProgram (const juce::String& name, const float* values, int numValues);

    // Forwards every parameter that moved by at least parameterChangeThreshold since it
    // was last forwarded (or all of them after a preparation with new settings).
    void updateParameters();

    // Tells the host the engine's latency when it differs from the one reported.
    void reportEngineLatency();

private:
    void registerParameter (int index, std::unique_ptr<juce::RangedAudioParameter> parameter, float plainDefault);
    juce::RangedAudioParameter* parameterAt (int index) const;
    int limitProgramIndex (int index) const;
    void appendChildrenForMissingParameters (juce::ValueTree& state) const;
    void announceParameterValues();

    template <typename Sample>
    void runEngine (juce::AudioBuffer<Sample>& buffer);
    template <typename Sample>
    void runEngineBypassed (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi);

    // Set by every accepted state restore, cleared by every processed block. While set,
    // setCurrentProgram changes nothing: hosts select the program they believe current
    // while they set up a restored instance, and that must not overwrite the state.
    std::atomic<bool> restoredStateUnplayed { false };

    // Set by the first preparation in every format but LV2; cleared by the first processed
    // block and by the one program change it holds back. Hosts that keep a program number
    // select it again when they reload an instance, after preparing it and before they
    // restore its state (Ardour with the VST3). The state would overwrite that program's
    // values, but JUCE's VST3 wrapper still reports them to the host with the first block,
    // and the host sets them back. LV2 hosts keep no program number, and JUCE's LV2 wrapper
    // prepares the instance as it creates it: there a program change is a chosen preset.
    std::atomic<bool> programReselectionExpected { false };

    // Set by a preparation with changed settings: the next poll sends the engine every
    // parameter again.
    bool resendAllParameters = false;

    std::array<std::atomic<float>*, maxParameters> rawParameterValues {};
    std::array<float, maxParameters> lastSentValues {};
    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseProcessor)
};

} // namespace OVL
