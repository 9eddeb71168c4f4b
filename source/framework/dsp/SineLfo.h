#pragma once

#include "framework/dsp/simd/Lanes.h"

namespace OVL::DSP
{
// The clocks of sine oscillators, for one oscillator (V = double) or several side by side
// (simd::Lanes, one per lane). A clock counts seconds and wraps at its oscillator's
// period, which keeps the phase argument small for long runs.

// The clock one timeStep on from `time`.
template <typename V>
OVL_LANE_INLINE V advanceClock (V time, V timeStep, V period) noexcept
{
    const V t = time + timeStep;
    return t >= period ? t - period : t;
}

// The sine's argument at clock time t: 2 pi f t.
template <typename V>
OVL_LANE_INLINE V sineArgument (V frequency, V t) noexcept
{
    return 2.0 * 3.141592653589793 * frequency * t;
}

} // namespace OVL::DSP
