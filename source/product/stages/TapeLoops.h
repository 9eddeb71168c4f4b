#pragma once

#include "framework/dsp/LaneDelayLine.h"
#include "framework/dsp/Saturation.h"
#include "product/stages/InputStage.h"
#include "product/stages/Modulation.h"
#include "product/stages/SmoothedValues.h"

namespace OVL::KT650Stages
{
// The three tape loops of every channel, one lane each: the record head saturates the
// loop's feedback plus the record signal onto the tape through its band limits; the
// playback head reads it back at its delay through the tape treble and tape bass filters,
// feeds it back and sends it, panned and at its level, to the channel; each channel's sum
// of heads then passes the wow delay, swept by the flutter oscillators.
class TapeLoops
{
public:
    // False when there is no memory for the loops.
    bool prepare (double processingRate, int oversampling, int numChannels, const RecordFilters& recordFilters,
                  const DSP::SaturationTable& saturation);
    // Silent tape, filters and feedback at 0.
    void reset() noexcept;

    // The wow delay's span, oversampled samples: trunc(5 ms * rate); 0 until prepared.
    int getWowLength() const noexcept { return wowLength; }

    // One base sample's oversampled samples: record in, the channels' wowed echoes out.
    template <int Channels>
    void process (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept;

private:
    // The kernel on a vector type V, and its forms: the generic clones for any channel
    // count, and stereo on eight-lane vectors or on four-lane ones in AVX-512's encoding.
    template <int Channels, typename V>
    void run (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept;
    template <int Channels>
    void processLanes (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept;
    void processStereoAvx512Lanes (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept;
    void processStereoWide (const PhaseValues& record, PhaseValues& echo, const Frame& frame, const Modulation::PerPhase& modulation) noexcept;

    int oversampling = 0;
    int numChannels = 0;
    int wowLength = 0;
    RecordFilters recordFilters;
    const DSP::SaturationTable* saturation = nullptr;

    DSP::LaneDelayLine<float> loops; // trunc(8 s * rate) samples per lane
    DSP::LaneDelayLine<double> wow;  // one lane per channel, trunc(5 ms * rate) + 1 samples

    // Per lane: filter states and the feedback value.
    std::array<double, maxLanes> recordLowPassState {}, recordHighPassState {}, trebleState {}, bassState {}, feedback {};
};

} // namespace OVL::KT650Stages
