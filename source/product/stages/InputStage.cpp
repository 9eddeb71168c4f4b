/*
 * Turns each base sample's oversampled input into a dry signal and a record signal for every
 * channel. prepare keeps the oversampling factor, the channel count, a pointer to the saturation
 * table and the record filters, and must run before process. process sends stereo to a kernel that
 * saturates all phases in one wide vector when the processor runs the wide forms, and sends every
 * other case to the per-channel-lane kernel. run draws all hiss and dropout values first, then
 * saturates every phase into a scratch array, then filters phase by phase. Filter states carry
 * over between calls, and only reset zeroes them.
 */
#include "product/stages/InputStage.h"

#include "framework/dsp/simd/TargetClones.h"
#include "product/DspTables.h"

#include <juce_core/juce_core.h>

namespace OVL::KT650Stages
{
using namespace KT650Tables;
namespace simd = DSP::simd;

RecordFilters RecordFilters::at (double processingRate)
{
    return { DSP::lowPass (recordLowPassHz, processingRate, recordFilterGain), DSP::highPass (recordHighPassHz, processingRate, recordFilterGain) };
}

InputStage::InputStage()
{
    // The noise starts from the millisecond counter, so it differs from one construction to the
    // next unless seedRandom is later called with a fixed value.
    seedRandom (juce::Time::getMillisecondCounter());
}

void InputStage::seedRandom (std::uint32_t value) noexcept
{
    noiseStream.restart (DSP::seedFrom (value));
}

void InputStage::prepare (double processingRate, int factor, int channels, const DSP::SaturationTable& table)
{
    oversampling = factor;
    numChannels = channels;
    // Only the address is kept, and run dereferences it with no check. The table must therefore
    // outlive the stage's processing.
    saturation = &table;
    recordFilters = RecordFilters::at (processingRate);
    // This also clears values left by a larger channel count, because the hiss filter loads whole
    // vectors from noise.
    noise = {};
}

// The noise stream and the drawn hiss are left alone, so the random sequence goes on from where it
// was.
void InputStage::reset() noexcept
{
    preampLowPassState.fill (0.0);
    preampHighPassState.fill (0.0);
    hissState.fill (0.0);
}

template <int Channels, typename Batch>
OVL_LANE_INLINE void InputStage::run (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                                      const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept
{
    // Stereo in two lanes: four would read saturation table entries for two empty ones.
    using V = ChannelLanes<Channels>;
    constexpr int width = simd::lanesOf<V>;
    const int channels = channelCount<Channels> (numChannels);
    // This rounds up to whole vectors: 3 channels at width 2 give (3 + 1) / 2 = 2 groups, and the
    // second group's upper lane is padding.
    const int groups = (channels + width - 1) / width;
    // Read once: as far as the compiler knows, the stores below could change them.
    const int phases = oversampling;
    const auto& table = *saturation;
    const double inputGain = frame.inputGain, dryPreampMix = frame.dryPreampMix, noiseFloor = frame.noiseFloor, recordSend = frame.recordSend;

    // One stream feeds both hiss and dropouts, so this phase-then-channel order fixes which draw
    // each gets. Reordering it would change the output for a given seed.
    for (int phase = 0; phase < phases; ++phase)
        for (int ch = 0; ch < channels; ++ch)
        {
            noise[(size_t) phase][(size_t) ch] = noiseStream.nrand();
            dropouts.step (ch, modulation[(size_t) phase].dropoutLevel, noiseStream);
        }

    // The preamp's saturation does not depend on the filters after it, so every phase's
    // comes first, in vectors of type Batch: groups of `width` lanes phase after phase, or
    // in the AVX-512 form stereo's four phases side by side. saturated[] holds them as the
    // filters read them: phase after phase, group after group.
    constexpr int piecesPerBatch = simd::lanesOf<Batch> / width;
    // For stereo at factor 4 with eight-lane batches, 4 pieces fit one batch. At factor 2, the
    // batch's pieces 2 and 3 are zero vectors, and their results are stored but never read.
    const int pieces = phases * groups;
    // This is sized for the largest factor and channel count, so every piece of any layout fits.
    alignas (64) double saturated[(size_t) (maxOversampling * maxChannels)];
    for (int first = 0; first < pieces; first += piecesPerBatch)
    {
        const Batch in = simd::fromPieces<Batch, width> (
            [&] (int piece) { return piece < pieces ? simd::loadUpTo<V> (input[(size_t) (piece / groups)].data(), width * (piece % groups), channels) : V {}; },
            first);
        // The saturation input is the sample times inputGain times preampDrive. The result is
        // stored at the piece's own offset, width * first.
        simd::store (saturated + width * first, table.saturate (preampDrive * (in * inputGain), preampHeadroom));
    }

    constexpr auto maxGroups = (std::size_t) (maxChannels / width);
    // These are register copies of the member states for the loop below, and they are written back
    // once at the end.
    V lowPassState[maxGroups], highPassState[maxGroups], hiss[maxGroups];
    for (int g = 0; g < groups; ++g)
    {
        lowPassState[g] = simd::load<V> (preampLowPassState.data() + width * g);
        highPassState[g] = simd::load<V> (preampHighPassState.data() + width * g);
        hiss[g] = simd::load<V> (hissState.data() + width * g);
    }
    const auto lowPass = recordFilters.lowPass, highPass = recordFilters.highPass, hissFilter = hissShelf;
    for (int phase = 0; phase < phases; ++phase)
        for (int g = 0; g < groups; ++g)
        {
            const V in = simd::loadUpTo<V> (input[(size_t) phase].data(), width * g, channels);

            // Dry path: clean, or through the preamp model.
            const V a = in * inputGain;
            // The saturated sample passes through the record low-pass and then the high-pass, each
            // with its own per-group state.
            const V preamp = DSP::processHighPass (highPass, highPassState[g],
                                                   DSP::processLowPass (lowPass, lowPassState[g], simd::load<V> (saturated + width * (phase * groups + g))));
            // A dryPreampMix of 0 gives the clean a and 1 gives the preamp. At 0.25 the result is
            // a + 0.25 * (preamp - a).
            const V dryOut = a + (preamp - a) * dryPreampMix;

            // Hiss and hum, recorded with the input.
            const V hissOut = DSP::processFirstOrder (hissFilter, hiss[g], simd::load<V> (noise[(size_t) phase].data() + width * g));
            // The hum sine is already 0 when hum is unused, and a noiseFloor of 0 removes both
            // hiss and hum.
            const V n = (hissOut + humAmplitude * modulation[(size_t) phase].hum) * noiseFloor;
            // The noise is added before the gains, so it is scaled by the same inputGain *
            // recordSend as the signal.
            const V recordOut = (in + n) * inputGain * recordSend;

            simd::store (dry[(size_t) phase].data() + width * g, dryOut);
            simd::store (record[(size_t) phase].data() + width * g, recordOut);
        }
    for (int g = 0; g < groups; ++g)
    {
        simd::store (preampLowPassState.data() + width * g, lowPassState[g]);
        simd::store (preampHighPassState.data() + width * g, highPassState[g]);
        simd::store (hissState.data() + width * g, hiss[g]);
    }
}

template <int Channels>
void InputStage::process (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                          const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept
{
    // Only stereo has the wide form, and any other channel count, or a processor without the wide
    // forms, falls through to the lane kernel.
    if constexpr (Channels == 2)
        if (simd::runsWideForms())
            return processStereoWide (input, dry, record, frame, modulation, dropouts);
    processLanes<Channels> (input, dry, record, frame, modulation, dropouts);
}

template <int Channels>
OVL_AVX2_CLONES void InputStage::processLanes (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                                               const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept
{
    run<Channels, ChannelLanes<Channels>> (input, dry, record, frame, modulation, dropouts);
}

OVL_WIDE_TARGET void InputStage::processStereoWide (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                                                    const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept
{
    run<2, simd::WideLanes> (input, dry, record, frame, modulation, dropouts);
}

// The channel counts the engine renders with.
template void InputStage::process<0> (const PhaseValues&, PhaseValues&, PhaseValues&, const Frame&, const Modulation::PerPhase&, Dropouts&) noexcept;
template void InputStage::process<1> (const PhaseValues&, PhaseValues&, PhaseValues&, const Frame&, const Modulation::PerPhase&, Dropouts&) noexcept;
template void InputStage::process<2> (const PhaseValues&, PhaseValues&, PhaseValues&, const Frame&, const Modulation::PerPhase&, Dropouts&) noexcept;

} // namespace OVL::KT650Stages
