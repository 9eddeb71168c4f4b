#include "framework/base_processor/ParameterText.h"

#include <cmath>
#include <cstdlib>

namespace OVL
{
juce::String twoDecimalText (double x, int maxLength)
{
    // Beyond this the hundredths no longer fit a 64-bit integer; no display gets near it.
    constexpr double largestShown = 1.0e15;

    if (! std::isfinite (x) || std::abs (x) > largestShown)
        return {};

    const auto hundredths = static_cast<long long> (std::round (x * 100.0));
    auto digits = juce::String (std::llabs (hundredths)).paddedLeft ('0', 3);
    auto text = digits.dropLastCharacters (2) + "." + digits.getLastCharacters (2);

    if (hundredths < 0)
        text = "-" + text;

    return text.substring (0, maxLength);
}

float readLeadingNumber (const juce::String& text)
{
    const auto number = static_cast<float> (text.getDoubleValue());
    return std::isnan (number) ? 0.0f : number;
}

} // namespace OVL
