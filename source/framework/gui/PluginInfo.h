#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace OVL
{
class BaseProcessor;

// What the plug-in tells the user about itself and its surroundings, and the ways out
// to the maker's pages and the manual.
namespace PluginInfo
{
// Everything the information box reports, gathered in one place so the text can be
// built (and checked) without a host.
struct Facts
{
    int wrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::String operatingSystem;
    juce::String cpuModel;
    juce::String cpuVendor;
    juce::String hostName;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    int blockSize = 0;
    double sampleRate = 0.0;
};

// "VERSION 3.0.0 BUILD 336"
juce::String versionText();

// The "Plugin/DAW Info..." text, a pure function of its inputs.
juce::String infoText (const Facts& facts);

// The facts of this moment: system, host, wrapper and the processor's last preparation.
Facts collectFacts (const BaseProcessor& processor);

// Shows the information text in a non-blocking message box.
void showInfoBox (const BaseProcessor& processor, juce::Component* associatedComponent);

// The manual installed beside the maker's other products, and its address online.
juce::File localManualFile();
juce::URL onlineManualAddress();

// Opens the local manual when there is one, the online manual otherwise.
void openManual();
void openHomePage();
void openAccountPage();
} // namespace PluginInfo
} // namespace OVL
