#pragma once

#include <juce_core/juce_core.h>

namespace OVL
{
// The fixed-point text the parameter displays are built from: x rounded to hundredths
// (halves away from zero), at least one digit before the point, then cut to the first
// maxLength characters. Rounding comes first, so 99.999 cut to 5 reads "100.0".
// A value that is not a finite number gives an empty text.
juce::String twoDecimalText (double x, int maxLength);

// Reads the number at the start of a typed text the way JUCE reads numbers (leading
// white space skipped, anything after the number ignored) and rounds it to single
// precision. A text without a number, and "nan", read as 0, so typed text can never
// give a parameter a value that is not a number.
float readLeadingNumber (const juce::String& text);

} // namespace OVL
