#pragma once

// The About picture: the same unit front, lettered with what the product is and who
// made it. The version label is drawn over it by the plug-in, in the dark case rim
// at the top right.

#include "ArtKit.h"

namespace artgen
{
juce::Image makeAboutPicture (const Typefaces& typefaces);
}
