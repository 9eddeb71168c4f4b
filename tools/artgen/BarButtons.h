#pragma once

// The two buttons of the editor's black bottom bar, shared by the maker's products:
// the maker's banner and the settings gear. Frame 0 up, frame 1 pressed.

#include "ArtKit.h"

namespace artgen
{
juce::Image makeBannerStrip (const Typefaces& typefaces, int width, int frameHeight);
juce::Image makeSettingsStrip (int width, int frameHeight);

/** The maker's emblem: a white ring, the O of Orvalen, on a red disc filling `area`. */
void drawMakerEmblem (juce::Graphics& g, juce::Rectangle<float> area);

} // namespace artgen
