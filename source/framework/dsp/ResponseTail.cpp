#include "framework/dsp/ResponseTail.h"

#include <algorithm>
#include <cmath>

namespace OVL::DSP
{
void trimTailBelow (std::vector<float>& response, double floorDecibels)
{
    if (response.empty() || ! std::isfinite (floorDecibels))
        return;

    double peak = 0.0;
    for (const float x : response)
        peak = std::max (peak, (double) std::abs (x));
    if (peak == 0.0)
    {
        response.clear(); // silent: nothing to keep
        return;
    }
    const double floorAmplitude = peak * std::pow (10.0, floorDecibels / 20.0);
    const double floorSumOfSquares = floorAmplitude * floorAmplitude * (double) tailLevelWindow;

    // From the end backwards, the window ending at sample `last` sliding one sample
    // earlier at a time (samples before the start count as zeros). Summed this way, the
    // running sum only ever holds the quiet samples, so its rounding stays far below the
    // floor; summed from the start, it would carry the rounding of the loud beginning.
    const auto square = [&] (std::size_t i) { return (double) response[i] * (double) response[i]; };
    const std::size_t n = response.size();
    double sumOfSquares = 0.0;
    for (std::size_t i = n - std::min (n, tailLevelWindow); i < n; ++i)
        sumOfSquares += square (i);

    std::size_t end = n; // one past the last sample of the window under test
    while (end > 0 && ! (sumOfSquares >= floorSumOfSquares))
    {
        --end;
        sumOfSquares -= square (end);
        if (end >= tailLevelWindow)
            sumOfSquares += square (end - tailLevelWindow);
    }
    response.resize (end);
}

} // namespace OVL::DSP
