#include "framework/gui/SettingsFile.h"

#include "framework/gui/FileReplacement.h"

namespace OVL::SettingsFile
{
namespace
{
// A real settings file is under a hundred bytes; anything far larger is not ours and is
// not worth reading into memory.
constexpr juce::int64 maximumFileSize = 64 * 1024;
} // namespace

juce::String defaultPath()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
         + "/Orvalen/settings.json";
}

juce::var read (const juce::File& file)
{
    // An empty size also covers pipes and devices, which must not be read from.
    if (! file.existsAsFile())
        return {};

    const auto size = file.getSize();

    if (size <= 0 || size > maximumFileSize)
        return {};

    return juce::JSON::parse (file.loadFileAsString());
}

bool write (const juce::File& file, const juce::var& settings)
{
    const auto folder = file.getParentDirectory();

    if (folder.existsAsFile() || ! folder.createDirectory().wasOk())
        return false;

    return replaceFileContent (file, [&settings] (juce::OutputStream& out)
    {
        juce::JSON::writeToStream (out, settings);
    });
}
} // namespace OVL::SettingsFile
