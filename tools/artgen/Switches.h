#pragma once

// Two-frame switch strips: chrome toggle switches, the dry-path slide switch and the
// tap push button.

#include "ArtKit.h"

namespace artgen
{
/** Bat-lever toggle: frame 0 lever up, frame 1 lever down. */
juce::Image makeToggleStrip (int width, int frameHeight);
/** Slide switch: frame 0 slider to the right, frame 1 slider to the left. */
juce::Image makeSlideSwitchStrip (int width, int frameHeight);
/** Momentary push button: frame 0 up, frame 1 pressed. */
juce::Image makePushButtonStrip (int width, int frameHeight);

} // namespace artgen
