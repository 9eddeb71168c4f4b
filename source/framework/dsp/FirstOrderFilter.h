#pragma once

#include "framework/dsp/simd/Lanes.h"

namespace OVL::DSP
{
// Five coefficients in the order b0, b1, a1, b2, a2 (a0 = 1). The designs below are all
// first order (b2 = a2 = 0); the layout is shared with the smoothed coefficient banks.
struct BiquadCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double b2 = 0.0;
    double a2 = 0.0;
};

// First-order designs by the bilinear transform. Every design limits its frequency to
// 0.4975 * rate (0.995 of Nyquist) so the prewarped tangent stays finite.
BiquadCoefficients lowPass (double frequency, double rate, double gain);
BiquadCoefficients highPass (double frequency, double rate, double gain);
BiquadCoefficients lowShelf (double frequency, double rate, double k);    // k >= 1: gain k at 0 Hz, 1 at Nyquist
BiquadCoefficients highShelf (double frequency, double rate, double k);   // k >= 1: gain 1 at 0 Hz, k at Nyquist
BiquadCoefficients hissShelf (double frequency, double rate, double level, double ratio); // level at 0 Hz, level * ratio at Nyquist

// Exchanges numerator and denominator (normalised): the exact inverse of a first-order
// filter. A boost shelf inverted this way is the cut of the same depth.
BiquadCoefficients invert (const BiquadCoefficients& c);

// Shelf of any linear gain g > 0: boosts are designed directly, cuts as the inverse of
// the boost by 1/g.
BiquadCoefficients lowShelfGain (double frequency, double rate, double g);
BiquadCoefficients highShelfGain (double frequency, double rate, double g);

// Transposed direct form II for a first-order filter (b2 = a2 = 0, so the second state
// stays 0): y = b0 x + s1; s1 = b1 x - a1 y. Value is a double, or a simd::Lanes of
// filters that share the coefficients.
template <typename Value>
OVL_LANE_INLINE Value processFirstOrder (const BiquadCoefficients& c, Value& s1, Value x) noexcept
{
    const Value y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y;
    return y;
}

// The same filter for the two designs whose b1 is +-b0, lowPass (b1 = b0) and highPass
// (b1 = -b0), with one multiply fewer and the same result bit for bit: b1 x is b0 x or
// its negation exactly. Smoothing keeps the relation, as a glide moves b0 and b1 alike.
template <typename Value>
OVL_LANE_INLINE Value processLowPass (const BiquadCoefficients& c, Value& s1, Value x) noexcept
{
    const Value scaled = c.b0 * x;
    const Value y = scaled + s1;
    s1 = scaled - c.a1 * y;
    return y;
}

template <typename Value>
OVL_LANE_INLINE Value processHighPass (const BiquadCoefficients& c, Value& s1, Value x) noexcept
{
    const Value scaled = c.b0 * x;
    const Value y = scaled + s1;
    s1 = -(scaled + c.a1 * y);
    return y;
}

} // namespace OVL::DSP
