/*
 * Maps a format name to JUCE's hosting for that format and lists the plug-ins in a bundle folder.
 * A VST3 bundle is queried by its path. For LV2, the URIs bracketed in manifest.ttl are matched
 * against those JUCE finds in the bundle's parent folder.
 */
#include "PluginBundle.h"

namespace kt650hosts
{
std::unique_ptr<juce::AudioPluginFormat> createPluginFormat (const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    if (name == "LV2")
        return std::make_unique<juce::LV2PluginFormat>();
    return {};
}

namespace
{
// The plug-in URIs an LV2 bundle's manifest names, in the order they appear.
juce::StringArray urisInManifest (const juce::File& bundle)
{
    juce::StringArray uris;
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();

    // Takes every text between '<' and the next '>', whether or not it names a plug-in. Entries
    // that name no plug-in fail the known-URI test later.
    for (int start = manifest.indexOfChar ('<'); start >= 0; start = manifest.indexOfChar (start + 1, '<'))
        uris.addIfNotAlreadyThere (manifest.substring (start + 1, manifest.indexOfChar (start, '>')));

    return uris;
}
} // namespace

juce::OwnedArray<juce::PluginDescription> findPluginsInBundle (juce::AudioPluginFormat& format, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (format.getName() == "VST3")
    {
        format.findAllTypesForFile (found, bundle.getFullPathName());
        return found;
    }

    // Recursive search that leaves out plug-ins needing asynchronous instantiation.
    const auto known = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);

    // Following the manifest's order makes found[0] the first plug-in the manifest names.
    for (const auto& uri : urisInManifest (bundle))
        if (known.contains (uri))
            format.findAllTypesForFile (found, uri);

    return found;
}
} // namespace kt650hosts
