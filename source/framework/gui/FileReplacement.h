#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace OVL
{
// Writes a file's new content into a temporary file beside it and then moves that over
// the file, so a write that fails half-way (full disk, read-only folder) leaves the old
// file exactly as it was. Returns whether the file now holds the new content.
bool replaceFileContent (const juce::File& target, const std::function<void (juce::OutputStream&)>& writeContent);
} // namespace OVL
