/*
 * Fills the table with erf(x) / x at 2048 evenly spaced points up to about 16, then pairs each
 * value with its step to the next.
 */
#include "framework/dsp/Saturation.h"

#include <cmath>

namespace OVL::DSP
{
void SaturationTable::fill() noexcept
{
    range = 16.0;
    inverseRange = 0.0625;
    const double step = range / double (size - 1);
    double x = 2.220446049250313e-16; // 2^-52: erf(x) / x is 2 / sqrt(pi) there
    for (auto& v : values)
    {
        v = std::erf (x) / x;
        x += step;
    }
    for (std::size_t k = 0; k < (std::size_t) size; ++k)
    {
        entries[2 * k] = values[k];
        // The last step is 0, so positions clamped to the end read the last value flat.
        entries[2 * k + 1] = k + 1 < (std::size_t) size ? values[k + 1] - values[k] : 0.0;
    }
}

} // namespace OVL::DSP
