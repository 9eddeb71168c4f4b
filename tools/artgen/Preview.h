#pragma once

// Composite previews: the panel with every control's film-strip frame placed where
// the editor puts it, to check the art by eye.

#include "ArtSet.h"

namespace artgen
{
/** Writes FILE (powered on, 1x), FILE_off (powered off, 1x), FILE_detail, FILE_detail2 and FILE_detail3 (2x crops)
    and FILE_about (the About picture with the bar, 1x). */
bool writePreviews (const ArtSet& art, const juce::File& file);
}
