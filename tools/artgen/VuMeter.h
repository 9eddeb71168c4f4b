#pragma once

// The VU meter: its printed face (part of the panel picture) and the needle strip
// that moves over it. Both are drawn from the same pivot and scale law so that the
// needle points at the printed marks.

#include "ArtKit.h"

namespace artgen
{
/** Needle angle, in degrees clockwise from straight up, at a deflection of 0 (rest)
    to 1 (full scale, +3 VU). */
float vuNeedleAngle (float deflection);
/** Deflection of a VU reading: the needle moves in proportion to the signal's
    voltage, full scale at +3 VU. */
float vuDeflection (float vu);

/** Draws the meter's bezel and face in logical panel coordinates; `lit` turns the
    lamp behind the face on. */
void drawVuFace (juce::Graphics& g, const Typefaces& typefaces, bool lit);

/** The needle over its frames, from rest (frame 0) to full scale (the last frame). */
juce::Image makeVuNeedleStrip (int width, int frameHeight, int numFrames);

} // namespace artgen
