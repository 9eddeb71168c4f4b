#pragma once

#include <juce_core/juce_core.h>

namespace OVL
{
// The editor settings that all instances share, kept as one small JSON object.
namespace SettingsFile
{
// JUCE's JSON parser recurses once per level of nesting, so a file of a few thousand '['
// would overflow the stack of every editor that opens. Ours is one flat object; a file
// nested deeper than this is not read.
constexpr int maxNesting = 8;

// Where the settings live: the user's application-data folder + "/Orvalen/settings.json".
juce::String defaultPath();

// The parsed content, or a void var when there is nothing usable: no file, a folder,
// an unreadable, empty or implausibly large file, or text that is not a JSON object or
// array. Never writes.
juce::var read (const juce::File& file);

// Writes `settings` in JUCE's multi-line JSON layout (CR LF line ends, no line break
// after the closing brace), creating the folder if needed. The old file survives any
// failure. A plain file standing where the folder should be is left alone and nothing
// is written: it is not ours to delete.
bool write (const juce::File& file, const juce::var& settings);
} // namespace SettingsFile
} // namespace OVL
