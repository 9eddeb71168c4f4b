#pragma once

#include "framework/dsp/CircularBuffer.h"
#include "framework/dsp/FirstOrderFilter.h"
#include "product/stages/SmoothedValues.h"

#include <array>
#include <atomic>

namespace OVL::KT650Stages
{
// From the heads to the output: the echoes through the bass and treble shelves, mixed
// with the dry path (oversampled); then, at the host rate, the reverb return, the output
// gain, the output shaper, the DC blocker, the power switch's cross-fade with the input
// delayed by the latency, and the meter.
class OutputStage
{
public:
    static constexpr int latency = 32; // samples at the host rate

    void prepare (double sampleRate, int oversampling, int numChannels);
    // Filters, the latency line and the meter to 0.
    void reset() noexcept;

    // The latency line alone (bypass and power off): the input `latency` samples late.
    double delayDry (int channel, double x) noexcept { return dryDelay.readThenPush (channel, x); }

    // The echoes (per oversampled sample and channel) toned and mixed with the dry path.
    template <int Channels>
    void mix (const PhaseValues& dry, const PhaseValues& echo, PhaseValues& out, const Frame& frame) noexcept;

    // One base sample of every channel: the decimated mix plus the reverb's output, through
    // the output stage, cross-faded with the delayed input by the power switch, into out.
    // Returns what the meter reads: the loudest channel's value, a later channel winning
    // a tie.
    template <int Channels>
    double finish (const double* decimated, const double* reverb, const double* delayedInput, const Frame& frame, double* out) noexcept;

    // The meter's ballistics, once per base sample, from the loudest channel's reading.
    void stepMeter (double reading) noexcept;
    // The meter, 0..1 (any thread).
    double getMeterValue() const noexcept;
    // The meter with no channels processed.
    void resetMeter() noexcept;

private:
    int oversampling = 0;
    int numChannels = 0;
    DSP::CircularBuffer dryDelay;
    std::array<double, maxChannels> bassShelfState {}, trebleShelfState {}, dcBlockerState {};

    DSP::BiquadCoefficients dcBlocker; // at the host rate
    // Output shaper: a cubic limited to its monotonic range.
    std::array<double, 4> shaper {};
    double shaperLower = 0.0, shaperUpper = 0.0;

    // Meter: second-order low-pass of the output peak (direct form I).
    DSP::BiquadCoefficients meterLowPass;
    double meterX1 = 0.0, meterX2 = 0.0, meterY1 = 0.0, meterY2 = 0.0;
    std::atomic<double> meterValue { 0.0 };
};

} // namespace OVL::KT650Stages
