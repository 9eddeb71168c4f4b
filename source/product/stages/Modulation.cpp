#include "product/stages/Modulation.h"

#include "framework/dsp/SinCos.h"
#include "framework/dsp/simd/TargetClones.h"
#include "product/DspTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace OVL::KT650Stages
{
using namespace KT650Tables;
namespace simd = DSP::simd;

Modulation::Modulation()
{
    constexpr double pi = juce::MathConstants<double>::pi;
    for (const double phase : { 1.5 * pi - flutterPhaseSpread, 1.5 * pi, 1.5 * pi + flutterPhaseSpread })
    {
        flutterCosineSum += std::cos (phase);
        flutterSineSum += std::sin (phase);
    }
}

void Modulation::prepare (double processingRate, int factor) noexcept
{
    oversampling = factor;
    for (auto* oscillator : { &hum, &flutter, &dropoutClock })
    {
        oscillator->timeStep = 1.0 / processingRate;
        oscillator->phaseOffset = 0.0;
    }
    hum.period = 1.0 / humHz;
    hum.frequency = humHz;
    dropoutClock.period = 1.0 / dropoutClockHz;
    dropoutClock.frequency = dropoutClockHz;

    // The fixed oscillators' rotations; the flutter's follows its frequency.
    setRotation (0);
    setRotation (2);
    rotatedFrequency = 0.0;
    baseSamplesToAnchor = 0;
}

void Modulation::reset() noexcept
{
    hum.resetClocks();
    flutter.resetClocks();
    dropoutClock.resetClocks();
    baseSamplesToAnchor = 0;
}

OVL_AVX2_CLONES Modulation::PerPhase Modulation::step (double flutterFrequency, double wowDepth, bool humUsed, bool dropoutsOn) noexcept
{
    // Every channel's clock of an oscillator starts at 0 at the reset and advances by the
    // same step, so channel 0's clock stands for all. The clocks advance for each
    // oversampled sample of the base sample. The three oscillators' sines and cosines go
    // side by side: lane o for oscillator o.
    using V = simd::Lanes;
    flutter.frequency = flutterFrequency;
    flutter.period = 1.0 / flutterFrequency;
    DSP::SineLfo* const oscillators[] { &hum, &flutter, &dropoutClock };
    const bool used[] { humUsed, wowDepth != 0.0, dropoutsOn };

    double first[numOscillators];
    for (int o = 0; o < numOscillators; ++o)
    {
        auto& oscillator = *oscillators[o];
        first[o] = oscillator.argument (oscillator.advance (0));
        for (int p = 1; p < oversampling; ++p)
            oscillator.advance (0);
    }
    if (flutter.frequency != rotatedFrequency)
    {
        // The flutter glides with the repeat rate.
        rotatedFrequency = flutter.frequency;
        setRotation (1);
        baseSamplesToAnchor = 0;
    }
    const bool anchor = baseSamplesToAnchor == 0;
    baseSamplesToAnchor = anchor ? anchorInterval - 1 : baseSamplesToAnchor - 1;

    // Exact at an anchor, then turned on by one step's rotation from one oversampled
    // sample to the next: exact to a few units in the last place over anchorInterval base
    // samples, at a fraction of the cost.
    double sine[maxOversampling][paddedOscillators], cosine[maxOversampling][paddedOscillators];
    for (int group = 0; group < numOscillators; group += simd::width)
    {
        V s, c;
        if (anchor)
            DSP::sinCos (simd::loadUpTo<V> (first, group, numOscillators), s, c);
        else
        {
            s = simd::load<V> (nextSine + group);
            c = simd::load<V> (nextCosine + group);
        }
        const V rs = simd::load<V> (rotationSine + group), rc = simd::load<V> (rotationCosine + group);
        for (int p = 0; p < oversampling; ++p)
        {
            simd::store (sine[p] + group, s);
            simd::store (cosine[p] + group, c);
            const V turned = s * rc + c * rs;
            c = c * rc - s * rs;
            s = turned;
        }
        simd::store (nextSine + group, s);
        simd::store (nextCosine + group, c);
    }

    // Sines that would only be multiplied by 0 read as 0.
    PerPhase m; // phases past the oversampling factor are never read
    for (int p = 0; p < oversampling; ++p)
    {
        auto& mp = m[(size_t) p];
        mp.hum = used[0] ? sine[p][0] : 0.0;
        const double w = used[1] ? 1.5 + 0.5 * (sine[p][1] * flutterCosineSum + cosine[p][1] * flutterSineSum) : 1.5;
        mp.wowDelay = w * wowDepth;
        mp.dropoutLevel = used[2] ? std::clamp (sine[p][2], 0.0, 1.0) : 0.0;
    }
    return m;
}

void Modulation::setRotation (int oscillator) noexcept
{
    const DSP::SineLfo& o = oscillator == 0 ? hum : (oscillator == 1 ? flutter : dropoutClock);
    DSP::sinCos (2.0 * juce::MathConstants<double>::pi * o.frequency * o.timeStep, rotationSine[oscillator], rotationCosine[oscillator]);
}

} // namespace OVL::KT650Stages
