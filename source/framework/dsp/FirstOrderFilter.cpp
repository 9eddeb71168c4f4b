/*
 * Designs first-order bilinear-transform filters as BiquadCoefficients, each built from one
 * Prewarp of the corner frequency. Low pass, high pass and the shelves differ only in their
 * numerators and share the denominator 1 + a1 z^-1. Shelf cuts are made by inverting the boost
 * design.
 */
#include "framework/dsp/FirstOrderFilter.h"

#include <algorithm>
#include <cmath>

namespace OVL::DSP
{
namespace
{
constexpr double pi = 3.141592653589793;

// The shared prewarped terms of every first-order design.
struct Prewarp
{
    // s / (1 + c) is tan (w / 2); the coefficients are scaled by 1 + c, which leaves D as the
    // common normaliser.
    double s, c, D;

    Prewarp (double frequency, double rate)
    {
        // The clamp keeps w below pi, where D would reach sin pi + cos pi + 1 = 0. At f = rate /
        // 4: w = pi / 2, s = 1, c = 0, D = 2.
        const double w = 2.0 * pi * std::min (frequency, 0.4975 * rate) / rate;
        s = std::sin (w);
        c = std::cos (w);
        D = s + c + 1.0;
    }

    double a1() const { return (s - c - 1.0) / D; }
};
} // namespace

BiquadCoefficients lowPass (double frequency, double rate, double gain)
{
    const Prewarp p (frequency, rate);
    // In that quarter-rate example, b0 = b1 = 0.5 and a1 = 0.
    const double b = gain * p.s / p.D;
    return { b, b, p.a1(), 0.0, 0.0 };
}

BiquadCoefficients highPass (double frequency, double rate, double gain)
{
    const Prewarp p (frequency, rate);
    const double b = gain * (p.c + 1.0) / p.D;
    return { b, -b, p.a1(), 0.0, 0.0 };
}

BiquadCoefficients lowShelf (double frequency, double rate, double k)
{
    const Prewarp p (frequency, rate);
    return { (k * p.s + p.c + 1.0) / p.D, (k * p.s - p.c - 1.0) / p.D, p.a1(), 0.0, 0.0 };
}

BiquadCoefficients highShelf (double frequency, double rate, double k)
{
    const Prewarp p (frequency, rate);
    return { (p.s + k * (p.c + 1.0)) / p.D, (p.s - k * (p.c + 1.0)) / p.D, p.a1(), 0.0, 0.0 };
}

BiquadCoefficients hissShelf (double frequency, double rate, double level, double ratio)
{
    const Prewarp p (frequency, rate);
    return { level * (p.s + ratio * (p.c + 1.0)) / p.D, level * (p.s - ratio * (p.c + 1.0)) / p.D, p.a1(), 0.0, 0.0 };
}

BiquadCoefficients invert (const BiquadCoefficients& c)
{
    return { 1.0 / c.b0, c.a1 / c.b0, c.b1 / c.b0, 0.0, 0.0 };
}

namespace
{
template <typename ShelfDesign>
BiquadCoefficients shelfOfGain (ShelfDesign design, double frequency, double rate, double g)
{
    // For g = 1 the design uses k = 1, which is flat: b0 = D / D = 1 and b1 = a1, so the numerator
    // cancels the denominator.
    if (g > 1.0)
        return design (frequency, rate, g);
    const auto boost = design (frequency, rate, 1.0 / g);
    return g < 1.0 ? invert (boost) : boost;
}
} // namespace

BiquadCoefficients lowShelfGain (double frequency, double rate, double g)
{
    return shelfOfGain (lowShelf, frequency, rate, g);
}

BiquadCoefficients highShelfGain (double frequency, double rate, double g)
{
    return shelfOfGain (highShelf, frequency, rate, g);
}

} // namespace OVL::DSP
