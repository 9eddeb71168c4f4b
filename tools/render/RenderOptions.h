#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kt650render
{
// A parameter setting ("ID=value") applied at a moment of the input's timeline.
struct TimedSetting
{
    double seconds;
    juce::String setting;
};

// What one run of kt650-render is asked to do.
struct RenderOptions
{
    juce::File input;            // empty when rendering the demo
    juce::File output;
    juce::String program;        // name or number; empty: the parameters' defaults
    juce::StringArray settings;  // "Parameter ID=value", in the order given
    std::vector<TimedSetting> automation; // in the order given
    double tailSeconds = 4.0;
    double settleSeconds = 0.0;
    int blockSize = 512;
    double demoSampleRate = 48000.0;
    bool listOnly = false;
    bool printTiming = false;

    bool rendersDemo() const { return input == juce::File(); }
};

struct ParsedArguments
{
    std::optional<RenderOptions> options; // empty: see error
    juce::String error;                   // empty with no options: help was asked for
};

ParsedArguments parseArguments (const juce::StringArray& args);

juce::String usageText();

} // namespace kt650render
