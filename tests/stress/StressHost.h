#pragma once

// The host side of kt650-stress: loading the built plug-in through JUCE's VST3 or LV2
// hosting, calling it the way hosts do, and reporting what was seen.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kt650stress
{
// The runs work on their own thread while the main thread runs JUCE's message loop, as
// in a host: this runs `task` on the message thread and waits for it.
void onMessageThread (const std::function<void()>& task);

// One line per check ("PASS ..." or "FAIL ...: detail") and per measured figure, then
// "N passed, N failed".
class Report
{
public:
    void expect (bool passed, const juce::String& what, const juce::String& detail = {});
    void figure (const juce::String& what, double value, const juce::String& unit);
    int finish() const;

private:
    int numPassed = 0, numFailed = 0;
};

// What came out of the plug-in: NaN, infinite and subnormal samples, and the peak.
struct SignalStats
{
    juce::int64 numSamples = 0, numNotFinite = 0, numSubnormal = 0;
    double peak = 0.0;

    void add (const juce::AudioBuffer<float>& buffer);
    void add (const SignalStats& other);
    bool isClean() const { return numSamples > 0 && numNotFinite == 0 && numSubnormal == 0; }
    juce::String describe() const;
};

// Instances are created and deleted on the message thread, as hosts do.
struct DeleteOnMessageThread
{
    void operator() (juce::AudioPluginInstance* instance) const;
};

using Instance = std::unique_ptr<juce::AudioPluginInstance, DeleteOnMessageThread>;

// The built plug-in in one format.
class PluginUnderTest
{
public:
    PluginUnderTest (const juce::String& formatName, const juce::File& bundle);

    bool isLoadable() const { return description != nullptr; }
    const juce::String& formatName() const { return format; }

    // A new instance; null (with `error` set) on failure.
    Instance create (double sampleRate, int blockSize, juce::String& error) const;

    // The host state that makes the plug-in restore `pluginBlock`, its own state bytes,
    // in this format's wrapping. `someHostState` is any state the host saved.
    juce::MemoryBlock wrapPluginState (const juce::MemoryBlock& someHostState, const std::string& pluginBlock) const;

private:
    juce::String format;
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    std::unique_ptr<juce::PluginDescription> description;
};

// The parameters of the product, by the names in the hosts' expectations file ("parameter
// NAME = DEFAULT" lines), in the instance's order; format parameters (bypass, program) are
// left out.
juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance,
                                                               const juce::StringArray& names);

juce::StringArray expectedParameterNames (const juce::File& expectationsFile);

// Fills `buffer` with noise at a modest level.
void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, int numSamples);

// Processes `numSamples` samples of noise in blocks whose sizes `nextBlockSize` picks,
// calling `beforeBlock` (if any) before each block; `output` (if any) receives what came
// out, channels interleaved block by block.
SignalStats processNoise (juce::AudioPluginInstance& instance, int numSamples, const std::function<int()>& nextBlockSize,
                          juce::Random& random, const std::function<void()>& beforeBlock = {},
                          std::vector<float>* output = nullptr);

// The process's resident memory.
double residentMegabytes();

bool isBuiltWithAddressSanitizer();
} // namespace kt650stress
