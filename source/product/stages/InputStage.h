#pragma once

#include "framework/dsp/FirstOrderFilter.h"
#include "framework/dsp/Random.h"
#include "framework/dsp/Saturation.h"
#include "product/stages/Dropouts.h"
#include "product/stages/Modulation.h"
#include "product/stages/SmoothedValues.h"

#include <cstdint>

namespace OVL::KT650Stages
{
// The record amplifier's band limits, shared by the preamp and each tape loop's record head.
struct RecordFilters
{
    DSP::BiquadCoefficients lowPass, highPass;

    static RecordFilters at (double processingRate);
};

// The input, oversampled: the dry path (clean, or through the preamp model) and the
// record signal, which carries the tape's hiss and the 60 Hz hum onto the tape.
class InputStage
{
public:
    InputStage();

    void prepare (double processingRate, int oversampling, int numChannels, const DSP::SaturationTable& saturation);
    // Filter states to 0.
    void reset() noexcept;

    // Restarts the noise (hiss and dropouts) from a given state.
    void seedRandom (std::uint32_t value) noexcept;

    // The hiss shelf follows the tape speed (set by the tape update).
    void setHissShelf (const DSP::BiquadCoefficients& c) noexcept { hissShelf = c; }

    const RecordFilters& getRecordFilters() const noexcept { return recordFilters; }

    // One base sample: the random draws first (each channel's hiss, then its dropout
    // step), then the dry path and the record signal of each oversampled sample.
    template <int Channels>
    void process (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                  const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept;

private:
    // The kernel, with the vector type its saturation runs on, and its forms: the generic
    // clones for any channel count, and stereo with the saturation of all phases in one
    // eight-lane vector where the processor has them.
    template <int Channels, typename Batch>
    void run (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
              const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept;
    template <int Channels>
    void processLanes (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                       const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept;
    void processStereoWide (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame,
                            const Modulation::PerPhase& modulation, Dropouts& dropouts) noexcept;

    int oversampling = 0;
    int numChannels = 0;
    const DSP::SaturationTable* saturation = nullptr;
    RecordFilters recordFilters;
    DSP::BiquadCoefficients hissShelf;
    std::array<double, maxChannels> preampLowPassState {}, preampHighPassState {}, hissState {};

    // The hiss and dropout draws, made ahead (Random.h).
    DSP::XorshiftStream noiseStream;
    // A base sample's hiss values; the lanes past the last channel stay 0.
    PhaseValues noise {};
};

} // namespace OVL::KT650Stages
