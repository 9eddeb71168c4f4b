#pragma once

// Application and folder icons, written as Windows ICO and macOS ICNS files whose
// entries are PNG images.

#include "ArtKit.h"

namespace artgen
{
using IconDrawing = std::function<juce::Image (int size)>;

/** ICO with one PNG entry per size (sizes up to 256). */
juce::MemoryBlock makeIco (const IconDrawing& draw, std::initializer_list<int> sizes);
/** ICNS with PNG entries of 16 to 1024 pixels. */
juce::MemoryBlock makeIcns (const IconDrawing& draw);

juce::Image drawProductIcon (const Typefaces& typefaces, int size);
juce::Image drawMakerIcon (int size);
juce::Image drawFolderIcon (int size);

} // namespace artgen
