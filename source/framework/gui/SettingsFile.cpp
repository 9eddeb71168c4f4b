#include "framework/gui/SettingsFile.h"

#include "framework/gui/FileReplacement.h"

namespace OVL::SettingsFile
{
namespace
{
// A real settings file is under a hundred bytes; anything far larger is not ours and is
// not worth reading into memory.
constexpr juce::int64 maximumFileSize = 64 * 1024;

// Whether no bracket or brace outside a string lies deeper than maxNesting: what
// JUCE's parser would reach before it could fail. Strings are quoted either way and
// a backslash escapes the next character, as JUCE reads them.
bool nestsWithinLimit (const juce::String& text)
{
    int depth = 0;
    char quote = 0;

    for (auto* c = text.toRawUTF8(); *c != 0; ++c)
    {
        if (quote != 0)
        {
            if (*c == '\\' && c[1] != 0)
                ++c;
            else if (*c == quote)
                quote = 0;
        }
        else if (*c == '"' || *c == '\'')
        {
            quote = *c;
        }
        else if (*c == '[' || *c == '{')
        {
            if (++depth > maxNesting)
                return false;
        }
        else if ((*c == ']' || *c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return true;
}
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

    const auto text = file.loadFileAsString();

    if (! nestsWithinLimit (text))
        return {};

    return juce::JSON::parse (text);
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
