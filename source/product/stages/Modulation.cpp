#include "product/stages/Modulation.h"

#include "framework/dsp/SinCos.h"
#include "framework/dsp/SineLfo.h"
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
    for (int o = 0; o < numOscillators; ++o)
        clockStep[o] = 1.0 / processingRate;
    frequency[0] = humHz;
    period[0] = 1.0 / humHz;
    frequency[2] = dropoutClockHz;
    period[2] = 1.0 / dropoutClockHz;

    // The fixed oscillators' rotations; the flutter's follows its frequency.
    setRotation (0);
    setRotation (2);
    rotatedFrequency = 0.0;
    baseSamplesToAnchor = 0;
}

void Modulation::reset() noexcept
{
    std::fill (std::begin (clock), std::end (clock), 0.0);
    baseSamplesToAnchor = 0;
}

OVL_AVX2_CLONES Modulation::PerPhase Modulation::step (double flutterFrequency, double wowDepth, bool humUsed, bool dropoutsOn) noexcept
{
    // The three oscillators go side by side: lane o for oscillator o.
    using V = simd::Lanes;
    const bool used[] { humUsed, wowDepth != 0.0, dropoutsOn };

    // The flutter glides with the repeat rate.
    const bool newRotation = flutterFrequency != rotatedFrequency;
    if (newRotation)
    {
        rotatedFrequency = flutterFrequency;
        frequency[1] = flutterFrequency;
        period[1] = 1.0 / flutterFrequency;
        baseSamplesToAnchor = 0;
    }
    const bool anchor = baseSamplesToAnchor == 0;
    baseSamplesToAnchor = anchor ? anchorInterval - 1 : baseSamplesToAnchor - 1;

    // Exact at an anchor, then turned on by one step's rotation from one oversampled
    // sample to the next: exact to a few units in the last place over anchorInterval base
    // samples, at a fraction of the cost. A new flutter rotation is worked out in the
    // anchor's spare lane where the oscillators leave one.
    constexpr bool rotationInSpareLane = simd::width > numOscillators;
    if (newRotation && ! rotationInSpareLane)
        setRotation (1);
    double sine[maxOversampling][paddedOscillators], cosine[maxOversampling][paddedOscillators];
    for (int group = 0; group < numOscillators; group += simd::width)
    {
        // The clocks advance for each oversampled sample of the base sample.
        const V clockAtStart = simd::load<V> (clock + group);
        const V step = simd::load<V> (clockStep + group), wrap = simd::load<V> (period + group);
        V t = clockAtStart;
        for (int p = 0; p < oversampling; ++p)
            t = DSP::advanceClock (t, step, wrap);
        simd::store (clock + group, t);

        V s, c;
        if (anchor)
        {
            const V arguments = simd::make<V> ([&] (int k) {
                const int o = group + k;
                return o < numOscillators ? DSP::sineArgument (frequency[o], simd::lane (clockAtStart, k))
                                          : DSP::sineArgument (frequency[1], clockStep[1]);
            });
            DSP::sinCos (arguments, s, c);
            if (rotationInSpareLane && newRotation)
            {
                rotationSine[1] = simd::lane (s, numOscillators - group);
                rotationCosine[1] = simd::lane (c, numOscillators - group);
            }
        }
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
    DSP::sinCos (DSP::sineArgument (frequency[oscillator], clockStep[oscillator]), rotationSine[oscillator], rotationCosine[oscillator]);
}

} // namespace OVL::KT650Stages
