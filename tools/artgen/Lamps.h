#pragma once

// Jewel lamps in chrome bezels: the power pilot lamp and the peak lamp.

#include "ArtKit.h"

namespace artgen
{
enum class LampColour { amber, red };

/** A strip of square frames in which the lamp brightens evenly from dark (frame 0)
    to fully lit (the last frame). */
juce::Image makeLampStrip (int size, int numFrames, LampColour colour);

} // namespace artgen
