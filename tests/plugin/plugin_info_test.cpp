// What the plug-in tells about itself: the version, the "Plugin/DAW Info..." text and
// where the manual is looked for.

#include "framework/gui/PluginInfo.h"
#include "product/Processor.h"
#include "product/ProductInfo.h"

#include <gtest/gtest.h>

namespace
{
// Fixed facts, so infoText gives the same text on any machine. Each test changes only the field it
// is about.
OVL::PluginInfo::Facts recordedFacts()
{
    OVL::PluginInfo::Facts facts;
    facts.wrapperType = juce::AudioProcessor::wrapperType_VST3;
    facts.operatingSystem = "Linux";
    facts.cpuModel = "Example CPU 3000";
    facts.cpuVendor = "GenuineIntel";
    facts.hostName = "Unknown";
    facts.numInputChannels = 2;
    facts.numOutputChannels = 2;
    facts.blockSize = 512;
    facts.sampleRate = 48000.0;
    return facts;
}

TEST (PluginInfoText, WholeText)
{
    // Sections are separated by empty lines, and the OS line puts the CPU model and vendor in
    // brackets after the system name.
    EXPECT_EQ (OVL::PluginInfo::infoText (recordedFacts()),
               "Plugin: KT-650\n"
               "Version: 3.0.0 BUILD 336\n"
               "Format: VST3\n"
               "\n"
               "OS: Linux (Example CPU 3000 GenuineIntel)\n"
               "\n"
               "Host: Unknown\n"
               "\n"
               "Channel Config: 2-2\n"
               "Blocksize: 512 Samples\n"
               "Samplerate: 48000 Hz");
}

TEST (PluginInfoText, FormatNamesByWrapperType)
{
    // Wrapper types 0 to 8 map to format names. 9 and -1 fall outside that range and leave nothing
    // after "Format: ".
    const std::pair<int, const char*> cases[] = {
        { 0, "Undefined" }, { 1, "VST" }, { 2, "VST3" }, { 3, "AU" }, { 4, "AUv3" },
        { 5, "AAX" }, { 6, "Standalone" }, { 7, "Unity" }, { 8, "LV2" }, { 9, "" }, { -1, "" },
    };

    for (const auto& [type, name] : cases)
    {
        auto facts = recordedFacts();
        facts.wrapperType = type;
        const auto lines = juce::StringArray::fromLines (OVL::PluginInfo::infoText (facts));
        EXPECT_EQ (lines[2], juce::String ("Format: ") + name) << "wrapper type " << type;
    }
}

TEST (PluginInfoText, SampleRateIsTruncatedToWholeHertz)
{
    // The rate is cut, not rounded: 44100.9 gives 44100, and NaN gives 0.
    const std::pair<double, const char*> cases[] = {
        { 44100.9, "Samplerate: 44100 Hz" },
        { 0.0, "Samplerate: 0 Hz" },
        { 192000.0, "Samplerate: 192000 Hz" },
        { std::numeric_limits<double>::quiet_NaN(), "Samplerate: 0 Hz" },
    };

    for (const auto& [rate, line] : cases)
    {
        auto facts = recordedFacts();
        facts.sampleRate = rate;
        EXPECT_EQ (juce::StringArray::fromLines (OVL::PluginInfo::infoText (facts)).strings.getLast(), line);
    }
}

TEST (PluginInfoText, ReportsTheLastPreparation)
{
    OVL::KT650Processor processor;

    auto before = OVL::PluginInfo::infoText (OVL::PluginInfo::collectFacts (processor));
    // Before any preparation, the processor reports zero channels, a zero block size and a zero
    // rate.
    EXPECT_TRUE (before.endsWith ("Channel Config: 0-0\nBlocksize: 0 Samples\nSamplerate: 0 Hz")) << before;

    // Both calls are made as a host makes them, and then the facts are collected again.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    const auto facts = OVL::PluginInfo::collectFacts (processor);
    const auto text = OVL::PluginInfo::infoText (facts);

    // No wrapper type was set for this processor, so the format reads Undefined.
    EXPECT_TRUE (text.startsWith ("Plugin: KT-650\nVersion: 3.0.0 BUILD 336\nFormat: Undefined\n\nOS: ")) << text;
    EXPECT_TRUE (text.endsWith ("\n\nChannel Config: 2-2\nBlocksize: 512 Samples\nSamplerate: 48000 Hz")) << text;
    // Only the OS name is checked against the live system, because the CPU and host parts vary by
    // machine.
    EXPECT_EQ (facts.operatingSystem, juce::SystemStats::getOperatingSystemName());
    EXPECT_TRUE (text.contains ("\n\nHost: " + facts.hostName + "\n\n"));
}

// The format line names the wrapper the processor was created by, as each format's
// wrapper announces itself to JUCE before creating the plug-in.
TEST (PluginInfoText, FormatIsTheWrapperThatCreatedTheProcessor)
{
    const std::pair<juce::AudioProcessor::WrapperType, const char*> cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, "Format: VST3" },
        { juce::AudioProcessor::wrapperType_LV2, "Format: LV2" },
        { juce::AudioProcessor::wrapperType_Standalone, "Format: Standalone" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "Format: AU" },
    };

    for (const auto& [wrapper, line] : cases)
    {
        // The type is set only around the construction and reset straight after, so processors
        // created later are not marked with this wrapper.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        OVL::KT650Processor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        const auto lines = juce::StringArray::fromLines (OVL::PluginInfo::infoText (OVL::PluginInfo::collectFacts (processor)));
        EXPECT_EQ (lines[2], line);
    }
}

TEST (PluginInfoText, VersionMatchesTheBuild)
{
    // The version text is upper case and carries the build number, and ProductInfo must agree with
    // the build's JucePlugin macros.
    EXPECT_EQ (OVL::PluginInfo::versionText(), "VERSION 3.0.0 BUILD 336");
    EXPECT_STREQ (OVL::ProductInfo::version, JucePlugin_VersionString);
    EXPECT_STREQ (OVL::ProductInfo::name, JucePlugin_Name);
}

TEST (Manual, LocalFileBesideTheMakersProductsElseOnline)
{
    // The local manual path sits under the system's global applications folder, in the maker's
    // Manuals folder. The online address is checked as well.
    const auto expectedLocal = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                   .getFullPathName() + "/Orvalen/Manuals/KT-650.pdf";
    EXPECT_EQ (OVL::PluginInfo::localManualFile().getFullPathName(), expectedLocal);
    EXPECT_EQ (OVL::PluginInfo::onlineManualAddress().toString (false), "https://orvalen.com/manuals/KT-650_Manual.pdf");
}
} // namespace
