#include "product/stages/Modulation.h"

#include "framework/dsp/SinCos.h"
#include "framework/dsp/simd/Lanes.h"
#include "framework/dsp/simd/TargetClones.h"
#include "product/DspTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OVL::KT650Stages
{
using namespace KT650Tables;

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
}

void Modulation::reset() noexcept
{
    hum.resetClocks();
    flutter.resetClocks();
    dropoutClock.resetClocks();
}

namespace
{
// The sine arguments of an oscillator's next `count` (at most four) steps, 0 past them.
OVL_LANE_INLINE DSP::simd::Lanes oscillatorArguments (DSP::SineLfo& oscillator, int count) noexcept
{
    double a[maxOversampling];
    for (int p = 0; p < maxOversampling; ++p)
        a[p] = p < count ? oscillator.argument (oscillator.advance (0)) : 0.0;
    return DSP::simd::load<DSP::simd::Lanes> (a);
}
} // namespace

OVL_AVX2_CLONES Modulation::PerPhase Modulation::step (double flutterFrequency, double wowDepth, bool humUsed, bool dropoutsOn) noexcept
{
    // Every channel's clock of an oscillator starts at 0 at the reset and advances by the
    // same step, so channel 0's clock stands for all. The clocks advance for each
    // oversampled sample of the base sample; then the sines of the oscillators in use are
    // evaluated in one vectorised pass (and left out when they are at either end).
    flutter.frequency = flutterFrequency;
    flutter.period = 1.0 / flutterFrequency;
    enum { humSines, flutterSines = maxOversampling, dropoutSines = 2 * maxOversampling, numSines = 3 * maxOversampling };
    // Each oscillator's arguments go in as one block, which the vectorised pass can read
    // without waiting for single stores to reach memory.
    std::array<double, numSines> x, sine, cosine;
    const DSP::simd::Lanes arguments[] { oscillatorArguments (hum, oversampling), oscillatorArguments (flutter, oversampling),
                                         oscillatorArguments (dropoutClock, oversampling) };
    static_assert (sizeof arguments == sizeof x);
    std::memcpy (x.data(), arguments, sizeof x);
    const bool used[] { humUsed, wowDepth != 0.0, dropoutsOn };
    int first = 0, last = 3; // oscillators first .. last - 1
    while (first < last && ! used[first])
        ++first;
    while (last > first && ! used[last - 1])
        --last;
    for (int i = first * maxOversampling; i < last * maxOversampling; ++i)
        DSP::sinCos (x[(size_t) i], sine[(size_t) i], cosine[(size_t) i]);

    auto sineOf = [&] (int oscillatorFirst, int p) { return used[oscillatorFirst / maxOversampling] ? sine[(size_t) (oscillatorFirst + p)] : 0.0; };
    auto cosineOf = [&] (int oscillatorFirst, int p) { return used[oscillatorFirst / maxOversampling] ? cosine[(size_t) (oscillatorFirst + p)] : 0.0; };
    PerPhase m; // phases past the oversampling factor are never read
    for (int p = 0; p < oversampling; ++p)
    {
        auto& mp = m[(size_t) p];
        mp.hum = sineOf (humSines, p);
        const double w = 1.5 + 0.5 * (sineOf (flutterSines, p) * flutterCosineSum + cosineOf (flutterSines, p) * flutterSineSum);
        mp.wowDelay = w * wowDepth;
        mp.dropoutLevel = std::clamp (sineOf (dropoutSines, p), 0.0, 1.0);
    }
    return m;
}

} // namespace OVL::KT650Stages
