#pragma once

#include "product/stages/Shape.h"

#include <array>

namespace OVL::KT650Stages
{
// The oscillators that move the machine: the 60 Hz hum, the three flutter oscillators
// that sweep the wow delay, and the 4 Hz clock whose crests time the dropouts. Every
// channel hears the same values.
class Modulation
{
public:
    // Oscillator values of one oversampled sample.
    struct Values
    {
        double hum;
        double wowDelay;     // W * wow depth, oversampled samples
        double dropoutLevel; // the dropout clock's sine limited to 0..1
    };
    using PerPhase = std::array<Values, maxOversampling>; // one base sample's

    Modulation();

    void prepare (double processingRate, int oversampling) noexcept;
    // The clocks back to 0.
    void reset() noexcept;

    // The oscillators for the oversampled samples of one base sample. Sines that would
    // only be multiplied by 0 (no noise floor, no wow, dropouts off) read as 0 and are not
    // evaluated.
    PerPhase step (double flutterFrequency, double wowDepth, bool humUsed, bool dropoutsOn) noexcept;

private:
    static constexpr int numOscillators = 3; // hum, flutter, dropout clock

    int oversampling = 0;
    // Room for whole simd::Lanes of oscillators: lane o for oscillator o.
    static constexpr int paddedOscillators = 4;
    // The oscillators' clocks (see SineLfo.h), side by side: seconds since the reset,
    // wrapped at each period. Every channel hears the same values, so one clock per
    // oscillator serves them all.
    double clock[paddedOscillators] {}, clockStep[paddedOscillators] {};
    double frequency[paddedOscillators] {}, period[paddedOscillators] { 1.0, 1.0, 1.0, 1.0 };
    // Each oscillator's turn over one oversampled step, as sine and cosine, and the
    // flutter frequency the flutter's was worked out for.
    double rotationSine[paddedOscillators] {}, rotationCosine[paddedOscillators] { 1.0, 1.0, 1.0, 1.0 };
    double rotatedFrequency = 0.0;
    void setRotation (int oscillator) noexcept;
    // The sines and cosines of the next oversampled sample, carried on by the rotations;
    // worked out exactly from the clocks again every anchorInterval base samples and
    // whenever the flutter frequency moves (its phase follows its clock, not a sum of
    // its steps), so the rotations' rounding never builds up.
    static constexpr int anchorInterval = 32;
    double nextSine[paddedOscillators] {}, nextCosine[paddedOscillators] {};
    int baseSamplesToAnchor = 0; // 0: the next step anchors
    // The three flutter oscillators share one clock and frequency and differ only by their
    // fixed phases, so their sum is one sinusoid: W = 1.5 + 0.5 * (sin(theta) * sum of
    // cos(phase) + cos(theta) * sum of sin(phase)).
    double flutterCosineSum = 0.0, flutterSineSum = 0.0;
};

} // namespace OVL::KT650Stages
