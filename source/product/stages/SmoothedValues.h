#pragma once

#include "framework/dsp/FirstOrderFilter.h"
#include "product/stages/Shape.h"

#include <array>

namespace OVL::KT650Stages
{
// Every value that glides: a target written by the controls and a current value that
// follows it once per base sample with a 50 ms time constant. Filters glide by their
// five coefficients (b0, b1, a1, b2, a2).
class SmoothedValues
{
public:
    enum Index : int
    {
        powerGain,
        inputGain,
        outputReciprocalGain,
        outputOn,
        noiseFloor,
        wowDepth,     // oversampled samples
        motorRate,    // head delay change per oversampled sample
        dryPreampMix,
        headDelay,                            // 3, oversampled samples
        headGain = headDelay + numHeads,      // 3 x 8 channels
        headPan = headGain + numHeads * maxChannels,
        feedback = headPan + numHeads * maxChannels,
        dryGain,
        recordSend,
        echoVolume,
        reverbReturnGain,
        headroom,
        trebleCutoff, // Hz
        trebleLowPass,                        // 5 coefficients each
        tapeBassHighPass = trebleLowPass + 5,
        bassShelf = tapeBassHighPass + 5,
        trebleShelf = bassShelf + 5,
        head1Active = trebleShelf + 5,
        flutterFrequency,
        count
    };

    // The step's share of the way to the target: 1 - exp(-1 / (0.05 s * rate)).
    void prepare (double sampleRate) noexcept;

    // Targets of one value, of n values from first on, of a filter's coefficients.
    void set (int index, double value) noexcept
    {
        auto& t = target[(size_t) index];
        if (t == value)
            return;
        t = value;
        if (! moving[(size_t) index])
        {
            moving[(size_t) index] = true;
            movingIndices[(size_t) numMoving++] = index;
        }
    }
    void set (int first, int n, double value) noexcept;
    void setCoefficients (int first, const DSP::BiquadCoefficients& c) noexcept;

    // Every value toward its target: current += (target - current) * k. Only values
    // still moving are visited; returns whether any current value changed.
    bool step() noexcept;
    // Whether the last step changed a head's delay, gain or pan, or head 1 active: the
    // values the frame spreads over the tape lanes.
    bool headValuesMoved() const noexcept { return headsMoved; }
    // Every current value to its target.
    void settle() noexcept;
    // The values one index takes over the next n steps, as step() will make them.
    void glide (int index, int n, double* values) const noexcept;

    double current (int index) const noexcept { return currentValues[(size_t) index]; }
    DSP::BiquadCoefficients currentCoefficients (int first) const noexcept;

private:
    double k = 0.0;
    std::array<double, count> currentValues {}, target {};
    // The values a step may still change: those whose target changed since they last
    // stood still, listed in movingIndices.
    std::array<bool, count> moving {};
    std::array<int, count> movingIndices {};
    int numMoving = 0;
    bool headsMoved = false;
};

// The smoothed values one base sample works with, copied out of the bank once they move
// (they change only at a smoother step).
struct Frame
{
    double powerGain, inputGain, outputReciprocalGain, outputOn, noiseFloor, wowDepth, motorRate,
        dryPreampMix, feedback, dryGain, recordSend, echoVolume, reverbReturnGain, headroom,
        trebleCutoff, head1Active, flutterFrequency;
    DSP::BiquadCoefficients trebleLowPass, tapeBassHighPass, bassShelf, trebleShelf;
    // Per tape lane, head by head (lane head * channels + channel): the head's delay (0 or
    // above), its pan and level gains into the channel, and the factor on its feedback
    // (head 1: head 1 active, else 1).
    std::array<double, maxLanes> laneDelay, lanePan, laneGain, laneFeed;

    // The current values of the bank, for the given channels; the per-lane values only
    // when withLanes is true (they are the costly part and rarely move).
    void update (const SmoothedValues& smoothed, int numChannels, bool withLanes = true) noexcept;
};

} // namespace OVL::KT650Stages
