#pragma once

// The complete set of files the plug-in embeds, drawn in memory.

#include "ArtKit.h"

#include <map>

namespace artgen
{
struct ArtFile
{
    juce::String path; // relative: "product/Knob_Mode.png", "common/banner.png", ...
    juce::MemoryBlock data;
};

struct ArtSet
{
    std::vector<ArtFile> files;
    std::map<juce::String, juce::Image> images; // every picture, by its path

    juce::Image image (const juce::String& path) const;
};

ArtSet drawArtSet (const Typefaces& typefaces);

} // namespace artgen
