#pragma once

// Knob film strips: a fluted black knob on a spun-chrome skirt, and the mode
// selector's chicken-head pointer. The knob turns from frame to frame; the studio
// light, and so every highlight and shadow, stays where it is.

#include "ArtKit.h"

namespace artgen
{
/** Every knob turns over the same 300-degree sweep, from 7 o'clock to 5 o'clock.
    Angles are in degrees clockwise from 12 o'clock. */
constexpr float knobSweepStart = -150.0f;
constexpr float knobSweep = 300.0f;

/** Angle of frame `frame` of a strip of `numFrames` frames, in degrees. */
inline float knobAngle (int frame, int numFrames)
{
    return knobSweepStart + knobSweep * static_cast<float> (frame) / static_cast<float> (numFrames - 1);
}

/** Radius of a knob's skirt as a fraction of its frame size; the printed scale
    starts just outside it. */
constexpr float knobRadius = 0.40f;
/** Reach of the mode selector's pointer as a fraction of its frame size. */
constexpr float modePointerReach = 0.44f;

/** Which of the photographed knobs a strip shows: they differ slightly in how the
    light catches them. */
enum class KnobVariant { left, centre, right };

juce::Image makeKnobStrip (int width, int frameHeight, int numFrames, KnobVariant variant);
juce::Image makeModeSelectorStrip (int size, int numFrames);

} // namespace artgen
