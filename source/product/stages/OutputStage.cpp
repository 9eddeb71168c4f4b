/*
 * Builds the output in two rates. mix runs per oversampled phase: it tones the echoes with bass
 * and treble shelves and adds the dry path. finish runs once per base sample on the decimated
 * signal: it adds the reverb return, applies the output gain, a clamped cubic shaper and a DC
 * blocker, cross-fades with the latency-delayed input, and returns a signed meter reading.
 * stepMeter smooths that reading and publishes it atomically for getMeterValue on any thread.
 * prepare must come first; at factor 0 it sets up only the latency line used by delayDry.
 */
#include "product/stages/OutputStage.h"

#include "framework/dsp/Waveshaper.h"
#include "framework/dsp/simd/TargetClones.h"
#include "product/DspTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace OVL::KT650Stages
{
using namespace KT650Tables;

void OutputStage::prepare (double sampleRate, int factor, int channels)
{
    oversampling = factor;
    numChannels = channels;
    // This is done before the early return, so the delay line is ready even at factor 0.
    dryDelay.realloc (numChannels, latency);
    if (factor == 0)
        return; // latency only

    dcBlocker = DSP::highPass (dcBlockerHz, sampleRate, 1.0);

    // These four coefficients are what finish evaluates. The limits are where finish clamps its
    // input before the cubic.
    DSP::chebyWaveshaper ((int) shaper.size(), shaper.data(), HARMONICS.data(), 1.0);
    const auto limits = DSP::findShaperLimits (shaper.data());
    shaperLower = limits.lower;
    shaperUpper = limits.upper;

    // Meter ballistics: second-order low-pass at 2 Hz.
    const double w = 2.0 * juce::MathConstants<double>::pi * std::min (meterLowPassHz, 0.4975 * sampleRate) / sampleRate;
    // Capping the frequency at 0.4975 of the rate keeps w below pi. At 2 Hz and 48000 Hz, w is
    // about 2.6e-4.
    const double alpha = std::sin (w) / meterLowPassQ;
    const double a0 = 1.0 + alpha;
    const double cw = std::cos (w);
    // Each coefficient is divided by a0, so stepMeter takes a0 as 1. The b terms sum to 2(1 -
    // cw)/a0, as does 1 + a1 + a2, which gives a DC gain of exactly 1.
    meterLowPass.b0 = meterLowPass.b2 = (1.0 - cw) / (2.0 * a0);
    meterLowPass.b1 = (1.0 - cw) / a0;
    meterLowPass.a1 = -2.0 * cw / a0;
    meterLowPass.a2 = (1.0 - alpha) / a0;
}

void OutputStage::reset() noexcept
{
    dryDelay.clear();
    bassShelfState.fill (0.0);
    trebleShelfState.fill (0.0);
    dcBlockerState.fill (0.0);
    resetMeter();
}

template <int Channels>
OVL_AVX2_CLONES void OutputStage::mix (const PhaseValues& dry, const PhaseValues& echo, PhaseValues& out, const Frame& frame) noexcept
{
    namespace simd = DSP::simd;
    using V = ChannelLanes<Channels>;
    constexpr int width = simd::lanesOf<V>;
    const int channels = channelCount<Channels> (numChannels);
    const int groups = (channels + width - 1) / width;
    const int phases = oversampling;
    const auto bass = frame.bassShelf, treble = frame.trebleShelf;
    const double dryGain = frame.dryGain, echoVolume = frame.echoVolume;
    // The shelf states chain from phase to phase within a channel, so each group runs all of its
    // phases before the states are stored.
    for (int g = 0; g < groups; ++g)
    {
        const int first = width * g;
        V bassState = simd::load<V> (bassShelfState.data() + first), trebleState = simd::load<V> (trebleShelfState.data() + first);
        for (int phase = 0; phase < phases; ++phase)
        {
            // Lanes past the last channel compute from zeros and are never read.
            const V echoIn = simd::loadUpTo<V> (echo[(size_t) phase].data(), first, channels);
            const V dryIn = simd::loadUpTo<V> (dry[(size_t) phase].data(), first, channels);
            // Only the echoes are toned, bass shelf first, and the dry path goes in untouched.
            const V toned = DSP::processFirstOrder (treble, trebleState, DSP::processFirstOrder (bass, bassState, echoIn));
            simd::store (out[(size_t) phase].data() + first, dryIn * dryGain + toned * echoVolume);
        }
        simd::store (bassShelfState.data() + first, bassState);
        simd::store (trebleShelfState.data() + first, trebleState);
    }
}

template void OutputStage::mix<0> (const PhaseValues&, const PhaseValues&, PhaseValues&, const Frame&) noexcept;
template void OutputStage::mix<1> (const PhaseValues&, const PhaseValues&, PhaseValues&, const Frame&) noexcept;
template void OutputStage::mix<2> (const PhaseValues&, const PhaseValues&, PhaseValues&, const Frame&) noexcept;

template <int Channels>
OVL_AVX2_CLONES double OutputStage::finish (const double* decimated, const double* reverb, const double* delayedInput, const Frame& frame,
                                            double* out) noexcept
{
    namespace simd = DSP::simd;
    using V = ChannelLanes<Channels>;
    constexpr int width = simd::lanesOf<V>;
    const int channels = channelCount<Channels> (numChannels);
    // The output level glides as its reciprocal; its one division comes before the
    // samples', which then only multiply.
    const double reverbGain = frame.reverbReturnGain, outputGain = 1.0 / frame.outputReciprocalGain, on = frame.outputOn,
                 powerGain = frame.powerGain;
    double reading = 0.0;
    for (int first = 0; first < channels; first += width)
    {
        // Lanes past the last channel compute from zeros and are never read.
        const auto in = [&] (const double* values) { return simd::loadUpTo<V> (values, first, channels); };
        // When on is 0 the shaper sees 0, and its constant output shaper[0] is then left for the
        // DC blocker to remove.
        V v = (in (decimated) + in (reverb) * reverbGain) * outputGain * on;
        v = v < shaperLower ? simd::broadcast<V> (shaperLower) : (shaperUpper < v ? simd::broadcast<V> (shaperUpper) : v);
        const V v2 = v * v;
        // The cubic is evaluated from v and v squared, which saves one multiply over separate
        // powers.
        const V shaped = shaper[0] + shaper[1] * v + shaper[2] * v2 + shaper[3] * (v2 * v);
        V state = simd::load<V> (dcBlockerState.data() + first);
        const V q = DSP::processHighPass (dcBlocker, state, shaped);
        simd::store (dcBlockerState.data() + first, state);

        const V dry = in (delayedInput);
        // A powerGain of 1 gives the processed q and 0 gives the delayed input. The meter reads q
        // whatever the switch.
        const V result = dry + (q - dry) * powerGain, meter = q * meterScale;
        // The meter follows the loudest channel, a later channel winning a tie.
        for (int k = 0; k < width && first + k < channels; ++k)
        {
            out[first + k] = simd::lane (result, k);
            // Because of >=, readings of 0.5 and then -0.5 return -0.5. The sign is kept here, and
            // stepMeter takes the absolute value.
            if (std::abs (simd::lane (meter, k)) >= std::abs (reading))
                reading = simd::lane (meter, k);
        }
    }
    return reading;
}

template double OutputStage::finish<0> (const double*, const double*, const double*, const Frame&, double*) noexcept;
template double OutputStage::finish<1> (const double*, const double*, const double*, const Frame&, double*) noexcept;
template double OutputStage::finish<2> (const double*, const double*, const double*, const Frame&, double*) noexcept;

void OutputStage::stepMeter (double reading) noexcept
{
    const double x = std::abs (reading);
    const auto& c = meterLowPass;
    // The feedback terms use the clamped previous outputs, while the value published below is this
    // y before clamping.
    const double y = c.b0 * x + c.b1 * meterX1 + c.b2 * meterX2 - c.a1 * meterY1 - c.a2 * meterY2;
    meterX2 = meterX1;
    meterX1 = x;
    meterY2 = meterY1;
    meterY1 = std::clamp (y, 0.0, 1.0);
    meterValue.store (y, std::memory_order_relaxed);
}

double OutputStage::getMeterValue() const noexcept
{
    // The value is clamped to 0..1 and then rounded through float, so readers see float precision.
    return (double) (float) std::clamp (meterValue.load (std::memory_order_relaxed), 0.0, 1.0);
}

void OutputStage::resetMeter() noexcept
{
    meterX1 = meterX2 = meterY1 = meterY2 = 0.0;
    meterValue.store (0.0, std::memory_order_relaxed);
}

} // namespace OVL::KT650Stages
