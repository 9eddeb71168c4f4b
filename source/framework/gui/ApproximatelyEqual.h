#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace OVL
{
// Equality within rounding error: two finite values are equal when they differ by at
// most the smallest normal number or by at most epsilon times the larger magnitude.
// Non-finite values are only equal when they are identical. (JUCE 8's definition;
// JUCE 7's version differs for negative and denormal values, so we keep our own.)
template <typename Type>
bool approximatelyEqual (Type a, Type b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<Type>::min()
        || difference <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace OVL
