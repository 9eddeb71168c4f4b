#include "product/stages/TapeLoops.h"

#include "framework/dsp/simd/TargetClones.h"
#include "product/DspTables.h"

namespace OVL::KT650Stages
{
using namespace KT650Tables;
namespace simd = DSP::simd;

bool TapeLoops::prepare (double processingRate, int factor, int channels, const RecordFilters& filters, const DSP::SaturationTable& table)
{
    oversampling = factor;
    numChannels = channels;
    recordFilters = filters;
    saturation = &table;
    wowLength = (int) (wowSeconds * processingRate);
    return loops.realloc (numHeads * numChannels, (int) (tapeLoopSeconds * processingRate))
        && wow.realloc (numChannels, wowLength + 1);
}

void TapeLoops::reset() noexcept
{
    loops.clear();
    wow.clear();
    for (auto* states : { &recordLowPassState, &recordHighPassState, &trebleState, &bassState, &feedback })
        states->fill (0.0);
}

template <int Channels, typename V>
OVL_LANE_INLINE void TapeLoops::run (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept
{
    // Stage by stage across all lanes, a vector of lanes at a time: each head of each
    // channel has its own loop, feedback and filter states, and shares the filters'
    // coefficients. Lanes go head by head (lane head * channels + channel), so the lanes
    // of one head, which share its delay, read the tape side by side. Lanes past the last
    // hold zeros throughout.
    constexpr int width = simd::lanesOf<V>;
    const int channels = channelCount<Channels> (numChannels);
    constexpr int knownLanes = numHeads * Channels;
    // Stereo's pairs of lanes fill whole vectors; other counts read lane by lane.
    constexpr int lanesPerDelay = Channels == 2 ? 2 : 1;
    const int lanes = numHeads * channels;
    const int groups = (lanes + width - 1) / width;
    constexpr auto maxGroups = (std::size_t) ((maxLanes + width - 1) / width);

    // Per lane: filter states, the feedback, the head's delay, the factor from the playback
    // to the next recording (feedback times the lane's share of it) and from the playback
    // to the channel (pan times level).
    V lowState[maxGroups], highState[maxGroups], treble[maxGroups], bass[maxGroups], feedbackLanes[maxGroups];
    V toFeedback[maxGroups], toChannel[maxGroups], isLive[maxGroups];
    DSP::LaneDelayLine<float>::Taps<V> delays[maxGroups];
    const double feedbackGain = frame.feedback;
    for (int g = 0; g < groups; ++g)
    {
        const int first = width * g;
        lowState[g] = simd::load<V> (recordLowPassState.data() + first);
        highState[g] = simd::load<V> (recordHighPassState.data() + first);
        treble[g] = simd::load<V> (trebleState.data() + first);
        bass[g] = simd::load<V> (bassState.data() + first);
        feedbackLanes[g] = simd::load<V> (feedback.data() + first);
        delays[g] = loops.taps (simd::load<V> (frame.laneDelay.data() + first));
        toFeedback[g] = feedbackGain * simd::load<V> (frame.laneFeed.data() + first);
        toChannel[g] = simd::load<V> (frame.lanePan.data() + first) * simd::load<V> (frame.laneGain.data() + first);
        isLive[g] = simd::make<V> ([&] (int k) { return first + k < lanes ? 1.0 : 0.0; });
    }
    // Local copies: the tape writes below could otherwise alias them and force reloads.
    const auto recordLow = recordFilters.lowPass, recordHigh = recordFilters.highPass, trebleFilter = frame.trebleLowPass,
               bassFilter = frame.tapeBassHighPass;
    const double headroom = frame.headroom, head1Active = frame.head1Active;
    const bool head1Gliding = head1Active != 1.0;

    for (int phase = 0; phase < oversampling; ++phase)
    {
        const auto& recordSignal = record[(size_t) phase];
        double recorded[maxLanes], played[maxLanes];

        OVL_UNROLL (8)
        for (int g = 0; g < groups; ++g)
        {
            // Record: the loop's feedback plus the record signal, saturated onto the tape
            // through the record head's band limits.
            // Lanes past the last are masked to 0 (a mask, not zeros in the vector's make,
            // which compiles to a vmovq valgrind cannot run). Stereo's lanes alternate
            // between the channels from an even lane on; other counts give lanes past the
            // last the last lane's channel.
            V channelSignal;
            if constexpr (Channels == 2 && simd::lanesOf<V> % 2 == 0)
                channelSignal = simd::repeat<V, 2> (recordSignal.data());
            else
                channelSignal = simd::make<V> ([&, first = width * g] (int k) { return recordSignal[(size_t) (std::min (first + k, lanes - 1) % channels)]; });
            const V signal = isLive[g] != 0.0 ? channelSignal : 0.0;
            V r = saturation->saturate (feedbackLanes[g] + signal, headroom, lanes - width * g);
            r = DSP::processLowPass (recordLow, lowState[g], r);
            simd::store (recorded + width * g, DSP::processHighPass (recordHigh, highState[g], r));
        }
        loops.push<knownLanes> (recorded);

        OVL_UNROLL (8)
        for (int g = 0; g < groups; ++g)
        {
            // Play back through the tape treble and tape bass filters. Head 1 at zero delay
            // plays the record chain, gliding between the two as it arrives or leaves; away
            // from zero the playback stands alone, so the playback of one oversampled
            // sample need not wait for its recording.
            V p = loops.read<knownLanes, lanesPerDelay> (width * g, delays[g]);
            if (head1Gliding)
            {
                const V r = simd::load<V> (recorded + width * g);
                const V isHead1 = simd::make<V> ([&, first = width * g] (int k) { return first + k < channels ? 1.0 : 0.0; });
                p = isHead1 != 0.0 ? r + (p - r) * head1Active : p;
            }
            p = DSP::processLowPass (trebleFilter, treble[g], p);
            p = DSP::processHighPass (bassFilter, bass[g], p);
            feedbackLanes[g] = p * toFeedback[g];
            simd::store (played + width * g, p * toChannel[g]);
        }

        // Wow and flutter: each channel's sum of heads through a delay swept by the
        // flutter oscillators.
        double heads[maxChannels] {};
        for (int ch = 0; ch < channels; ++ch)
            for (int head = 0; head < numHeads; ++head)
                heads[ch] += played[head * channels + ch];
        wow.push<Channels> (heads);
        wow.read<Channels> (modulation[(size_t) phase].wowDelay, echo[(size_t) phase].data());
    }

    for (int g = 0; g < groups; ++g)
    {
        const int first = width * g;
        simd::store (recordLowPassState.data() + first, lowState[g]);
        simd::store (recordHighPassState.data() + first, highState[g]);
        simd::store (trebleState.data() + first, treble[g]);
        simd::store (bassState.data() + first, bass[g]);
        simd::store (feedback.data() + first, feedbackLanes[g]);
    }
}

template <int Channels>
void TapeLoops::process (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept
{
    // Stereo's six lanes fit one eight-lane vector where the wide forms run. Elsewhere they
    // take two four-lane vectors, in AVX-512's encoding where the processor has it: the
    // two groups' filter states and coefficients then stay in registers.
    if constexpr (Channels == 2)
    {
        if (simd::runsWideForms())
            return processStereoWide (record, echo, frame, modulation);
        if (simd::hasAvx512Lanes())
            return processStereoAvx512Lanes (record, echo, frame, modulation);
    }
    processLanes<Channels> (record, echo, frame, modulation);
}

template <int Channels>
OVL_AVX2_CLONES void TapeLoops::processLanes (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept
{
    run<Channels, simd::Lanes> (record, echo, frame, modulation);
}

OVL_WIDE_TARGET void TapeLoops::processStereoWide (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept
{
    run<2, simd::WideLanes> (record, echo, frame, modulation);
}

OVL_AVX512_LANES_TARGET void TapeLoops::processStereoAvx512Lanes (const PhaseValues& record, PhaseValues& echo, const Frame& frame,
                                                                  const Modulation::PerPhase& modulation) noexcept
{
    run<2, simd::Lanes> (record, echo, frame, modulation);
}

// The channel counts the engine renders with.
template void TapeLoops::process<0> (const PhaseValues&, PhaseValues&, const Frame&, const Modulation::PerPhase&) noexcept;
template void TapeLoops::process<1> (const PhaseValues&, PhaseValues&, const Frame&, const Modulation::PerPhase&) noexcept;
template void TapeLoops::process<2> (const PhaseValues&, PhaseValues&, const Frame&, const Modulation::PerPhase&) noexcept;

} // namespace OVL::KT650Stages
