#pragma once

// Finding the plug-in of a built bundle through JUCE's own VST3 and LV2 hosting, as the
// host programs (kt650-host, kt650-stress) load it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kt650hosts
{
// JUCE's hosting of the format named "VST3" or "LV2"; null for any other name.
std::unique_ptr<juce::AudioPluginFormat> createPluginFormat (const juce::String& name);

// The plug-ins of a bundle folder as `format` knows them. A VST3 bundle is loaded by its
// path. JUCE knows LV2 plug-ins by URI only, so the bundle's folder is added to its search
// path and the plug-ins the bundle's manifest names are taken. On the message thread.
juce::OwnedArray<juce::PluginDescription> findPluginsInBundle (juce::AudioPluginFormat& format, const juce::File& bundle);
} // namespace kt650hosts
