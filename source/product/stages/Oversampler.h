#pragma once

#include "framework/dsp/ResamplingFIR.h"
#include "framework/dsp/SlidingHistory.h"
#include "product/stages/Shape.h"

#include <array>

namespace OVL::KT650Stages
{
// Up to the processing rate and back: each base sample of each channel becomes `factor`
// oversampled samples through a 33-tap polyphase interpolator, and each base sample's
// processed samples return through a (32 factor + 1)-tap decimator. With the
// interpolator's centre, the round trip puts the processed signal 32 base samples late.
class Oversampler
{
public:
    static constexpr int interpolationTaps = DSP::firTapsPerPhase;

    void prepare (int factor, int numChannels);
    void reset() noexcept;

    int getFactor() const noexcept { return factor; }

    // The oversampled samples of one base sample (input[ch] for each channel).
    void upsample (const double* input, int numChannels, PhaseValues& out) noexcept;

    // Each channel's decimated base sample from the history as it stands, then this base
    // sample's processed samples pushed.
    void decimate (const PhaseValues& processed, int numChannels, double* out) noexcept;

private:
    int factor = 0;
    // The interpolation table by tap (oldest sample first) with the phases of a tap side
    // by side (zero for phases beyond the factor): one multiply-add across the phases per
    // tap. The decimation table one coefficient per history sample, in the order of the
    // history (oldest first).
    std::array<double, interpolationTaps * maxOversampling> interpolationTable {};
    std::array<double, DSP::firOrderPerFactor * maxOversampling + 1> decimationTable {};
    // Room for this many base samples' pushes before a history's window moves back. The
    // interpolation history holds each input sample as firBank4 reads it (Fir.h).
    static constexpr int baseSamplesPerSlide = 64;
    DSP::SlidingHistory interpolationHistory, decimationHistory;
};

} // namespace OVL::KT650Stages
